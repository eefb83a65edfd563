#pragma once
// Sprite: a rectangle of a texture with a pivot, what an Image shows. Scene fields of type
// std::shared_ptr<Sprite> load "sprites/x.png" as a sprite of the whole picture, pivot at its centre.
#include <memory>
#include <string>

#include "platform/image/Texture2D.h"
#include "platform/ui/Rect.h"

namespace eng {

class Sprite {
  public:
    /// A sprite of `rect` (texture pixels, origin at the texture's bottom-left) with `pivot` a fraction
    /// of the rect (0..1). The rect is clamped to the texture. Null when `texture` is null.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f);
    /// The whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Vector2 pivot = {0.5f, 0.5f});

    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    const Rect& rect() const { return m_rect; }
    const Vector2& pivot() const { return m_pivot; }
    float pixelsPerUnit() const { return m_pixelsPerUnit; }
    /// Texture coordinates of the rect for the draw list (v = 0 at the top row).
    void Uv(float& u0, float& v0, float& u1, float& v1) const;

    std::string name;
    const std::string& path() const { return m_path; }
    void SetPath(std::string p) { m_path = std::move(p); }

  private:
    std::shared_ptr<Texture2D> m_texture;
    Rect m_rect;
    Vector2 m_pivot{0.5f, 0.5f};
    float m_pixelsPerUnit = 100.0f;
    std::string m_path;
};
using SpritePtr = std::shared_ptr<Sprite>;

namespace detail {
template <>
struct AssetLoader<Sprite> {
    static std::shared_ptr<Sprite> Load(const std::string& path, std::string& error);
    static std::string PathOf(const Sprite& s) { return s.path(); }
};
} // namespace detail

} // namespace eng
