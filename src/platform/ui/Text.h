#pragma once
// Text: a string drawn with a TrueType font inside a RectTransform's rectangle.
//
// Layout is in UI units: lines break at '\n' and, with horizontalOverflow Wrap, at the last space
// that keeps a line inside the rect's width (a word wider than the rect breaks between letters).
// With verticalOverflow Truncate, lines that don't fit the rect's height are dropped. Glyphs are
// rasterised at fontSize × the canvas scale, so text stays sharp at every window size.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace eng {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <>
struct EnumNames<TextAnchor> {
    static constexpr const char* names[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                            "MiddleLeft", "MiddleCenter", "MiddleRight",
                                            "LowerLeft",  "LowerCenter",  "LowerRight"};
};
enum class HorizontalWrapMode { Wrap, Overflow };
template <>
struct EnumNames<HorizontalWrapMode> {
    static constexpr const char* names[] = {"Wrap", "Overflow"};
};
enum class VerticalWrapMode { Truncate, Overflow };
template <>
struct EnumNames<VerticalWrapMode> {
    static constexpr const char* names[] = {"Truncate", "Overflow"};
};

/// Lines of laid-out text.
struct TextLayout {
    struct Line {
        std::u32string chars;
        float width = 0; ///< without trailing spaces (units of the size given)
    };
    std::vector<Line> lines;
    float lineHeight = 0; ///< baseline to baseline, line spacing included
    float width = 0;      ///< widest line
    float height() const { return lineHeight * static_cast<float>(lines.size()); }
};

class Text : public Graphic {
    COMPONENT(Text)
  public:
    Text();
    void Fields(FieldVisitor& v) override;
    void Draw(UiPainter& painter) override;

    // Authored.
    /// The string shown (UTF-8).
    std::string text;
    /// Null: the default font (DejaVu Sans).
    std::shared_ptr<Font> font;
    /// Em size in UI units (> 0).
    int fontSize = 14;
    /// Multiplies the font's line height (1 = normal).
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

    /// The font in use (the default when none is set; null only if the default is missing).
    std::shared_ptr<Font> activeFont() const { return font ? font : Font::Default(); }
    /// Width and height of the text on one line per '\n', at fontSize (UI units).
    float preferredWidth() const;
    /// The lines as they are drawn in the current rect (UI units).
    TextLayout CurrentLayout();

    /// Lays out `utf8` at em size `size`; `maxWidth` applies when `wrap` is set.
    static TextLayout Layout(const Font& font, std::string_view utf8, float size, float maxWidth, bool wrap,
                             float lineSpacing = 1.0f);

  private:
    /// What Draw laid out last, in the rect's local units: rebuilt only when something it depends on
    /// changes (the colour and the rect's place on screen are applied each frame).
    struct DrawCache {
        struct Quad {
            Rect rect;
            UvRect uv;
        };
        // The key.
        std::string text;
        std::shared_ptr<Font> font; ///< held, so a new font can't take the old one's address
        const Font::Atlas* atlas = nullptr;
        uint64_t atlasVersion = 0; ///< the atlas grew since: the texture coordinates moved
        int fontSize = 0;
        int pixelSize = 0;
        float scale = 0; ///< pixels per unit of the rect
        Rect rect;
        float lineSpacing = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
        VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
        // The result.
        bool valid = false;
        bool anyLine = false; ///< some line survived truncation (the texture is set then)
        std::vector<Quad> quads;
    };
    /// Lays the text out in rect `r` for `atlas` (em size `px` pixels, pixels per unit `s`) as quads; false
    /// when no line survives truncation.
    bool BuildQuads(const Font& font, const Font::Atlas& atlas, int px, float s, const Rect& r,
                    std::vector<DrawCache::Quad>& out) const;

    DrawCache m_drawCache;
};

} // namespace eng
