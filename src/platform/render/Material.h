#pragma once
// Material: how a mesh's surface looks. Shared as an asset ("materials/Road.json", one object for every
// renderer naming the file) or owned by one renderer (MeshRenderer::material() makes the copy).
//
// Shading: lit (ambient + directional and point lights, linear distance fog) or unlit; colour ×
// texture (sampled at uv × textureScale + textureOffset; "textureSmooth" mipmaps it), plus emission
// (unaffected by lights, but fogged). Named float properties are kept for game code and effects; the renderer
// reads three:
// "_Metallic" and "_Glossiness" (highlights and reflections) and "_Intensity" (a lamp's glow).
//
// Material file (JSON, every key optional):
//   {"color": [1, 1, 1, 1], "texture": "sprites/road.png", "textureOffset": [0, 0],
//    "textureScale": [1, 1], "textureSmooth": false, "emission": [0, 0, 0], "unlit": false, "transparent":
//    false, "doubleSided": false, "renderQueue": 2000, "floats": {"_Intensity": 1.0}}
#include <map>
#include <memory>
#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace eng {

class Texture2D;

class Material {
  public:
    std::string name;
    Color color = Color::white();           ///< base colour (linear 0..1; alpha used when transparent)
    std::shared_ptr<Texture2D> mainTexture; ///< null: plain colour
    Vector2 mainTextureOffset{0, 0};        ///< added to uv (texture widths)
    Vector2 mainTextureScale{1, 1};         ///< uv multiplier (tiling)
    Color emissionColor = Color::black();   ///< added light (0..1 per channel, more glows under bloom)
    bool unlit = false;                     ///< colour × texture only, no lighting
    bool transparent = false;               ///< alpha-blended, drawn after opaque surfaces
    bool doubleSided = false;               ///< draw back faces too
    /// Opaque surfaces are drawn in ascending order of this (0..5000; 2000 for most). Ground that
    /// everything else stands on gets a later one: the road and props in front of it are drawn first,
    /// so the depth test rejects its hidden pixels before they are shaded.
    int renderQueue = kGeometryQueue;
    static constexpr int kGeometryQueue = 2000;

    void SetFloat(const std::string& property, float value);
    /// The property's value, or `fallback` (0) when it was never set.
    float GetFloat(const std::string& property, float fallback = 0.0f) const {
        auto it = m_floats.find(property);
        return it != m_floats.end() ? it->second : fallback;
    }
    const std::map<std::string, float>& floats() const { return m_floats; }

    // The properties the renderer reads (kept from SetFloat, so a frame looks nothing up by name):
    /// "_Metallic" 0..1: a metal mirrors in its own colour; with "_Glossiness" 0..1 (smooth) a surface
    /// shows the sun's highlight and the sky mirrored in it (paint, chrome, glass).
    float metallic() const { return m_metallic; }
    float glossiness() const { return m_glossiness; }
    /// "_Intensity" >= 0: a lamp lit up: the emission grows by 10 × the value (0.1: twice as bright).
    float emissionBoost() const { return m_emissionBoost; }

    void SetColor(const Color& c) { color = c; }
    void SetTexture(std::shared_ptr<Texture2D> t) { mainTexture = std::move(t); }
    void SetTextureOffset(const Vector2& o) { mainTextureOffset = o; }

    /// A copy of every value (for a renderer's own instance).
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
    /// Asset path ("" for materials made in code).
    const std::string& path() const { return m_path; }
    void SetPath(std::string p) { m_path = std::move(p); }

    /// Reads a material file's text. Null with `error` on bad data.
    static std::shared_ptr<Material> FromJson(const std::string& text, std::string& error);

  private:
    std::map<std::string, float> m_floats;
    std::string m_path;
    float m_metallic = 0, m_glossiness = 0, m_emissionBoost = 1;
};
using MaterialPtr = std::shared_ptr<Material>;

namespace detail {
template <>
struct AssetLoader<Material> {
    static std::shared_ptr<Material> Load(const std::string& path, std::string& error);
    static std::string PathOf(const Material& m) { return m.path(); }
};
} // namespace detail

} // namespace eng
