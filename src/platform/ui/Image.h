#pragma once
// Image: a sprite (or a plain colour) in a RectTransform's rectangle, optionally filled in part
// (horizontal, vertical or radial fill, for gauges and timers). RawImage: a whole texture.
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace eng {

class Image : public Graphic {
    COMPONENT(Image)
  public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    void Fields(FieldVisitor& v) override;
    void Draw(UiPainter& painter) override;

    // Authored.
    /// The picture (null: a plain rectangle of `color`).
    std::shared_ptr<Sprite> sprite;
    /// "imageType" in data ("type" names the component there).
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    /// Shown part, 0..1 (clamped when drawn).
    float fillAmount = 1.0f;
    /// Where the fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0 bottom,
    /// 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    /// Radial fill direction seen on screen.
    bool fillClockwise = true;
    /// Keeps the sprite's aspect ratio inside the rect (letterboxed, centred).
    bool preserveAspect = false;

  private:
    Rect DrawRect(const Rect& r) const;
};

class RawImage : public Graphic {
    COMPONENT(RawImage)
  public:
    void Fields(FieldVisitor& v) override;
    void Draw(UiPainter& painter) override;

    /// The picture (null: a plain rectangle of `color`).
    std::shared_ptr<Texture2D> texture;
    /// Part of the texture shown, in texture fractions (x, y from the bottom-left; set in code).
    Rect uvRect{0, 0, 1, 1};
};

} // namespace eng

template <>
struct eng::EnumNames<eng::Image::Type> {
    static constexpr const char* names[] = {"Simple", "Filled"};
};
template <>
struct eng::EnumNames<eng::Image::FillMethod> {
    static constexpr const char* names[] = {"Horizontal", "Vertical", "Radial360"};
};
