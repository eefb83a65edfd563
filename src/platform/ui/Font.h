#pragma once
// Font: a TrueType font (stb_truetype) with glyph atlases baked per pixel size.
//
// Measuring (advances, line height) reads the font's metrics directly and needs no atlas, so text
// layout works headless. Drawing bakes one atlas texture per pixel size on first use (white glyphs,
// coverage in alpha): printable ASCII, Latin-1, Latin Extended-A and a few signs (€ ₹ • … – — ‘ ’ “ ”).
// Other characters draw as '?'. Sizes are em sizes in pixels, clamped to 1..kMaxPixelSize. Kerning is
// not applied.
//
// Scene fields of type std::shared_ptr<Font> load "fonts/DejaVuSans.ttf"; Font::Default() is DejaVu
// Sans, shipped in assets/fonts with its licence.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/image/Texture2D.h"

namespace eng {

struct FontInfoImpl;

class Font {
  public:
    static constexpr int kMaxPixelSize = 160;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Reads TrueType bytes; false with `error` set on bad data.
    bool LoadFromBytes(std::vector<uint8_t> bytes, std::string& error);
    /// DejaVu Sans from the asset folder (null when the file is missing, with an error logged once).
    static std::shared_ptr<Font> Default();

    /// Horizontal advance of `codepoint` at em size `size` (pixels or UI units alike).
    float Advance(char32_t codepoint, float size) const;
    /// Distance from the baseline up to the top of the tallest letters / down (positive) at `size`.
    float Ascent(float size) const;
    float Descent(float size) const;
    /// Baseline-to-baseline distance at `size`.
    float LineHeight(float size) const;
    /// Width of one line of UTF-8 text at `size` (no wrapping; '\n' ends the measure).
    float MeasureWidth(std::string_view utf8, float size) const;

    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< quad from the pen position, pixels, y down
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0; ///< atlas coordinates (v from the top row)
        float advance = 0;
    };
    struct Atlas {
        int pixelSize = 0;
        std::shared_ptr<Texture2D> texture;
        std::unordered_map<char32_t, Glyph> glyphs;
        /// The glyph of `cp`, or of '?' when the atlas lacks it (null only on a broken font).
        const Glyph* Find(char32_t cp) const;
    };
    /// The atlas for em size `pixelSize` (rounded and clamped), baked on first use. Null on failure.
    const Atlas* AtlasFor(int pixelSize);

    const std::string& path() const { return m_path; }
    void SetPath(std::string p) { m_path = std::move(p); }

  private:
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<FontInfoImpl> m_info;
    std::map<int, std::unique_ptr<Atlas>> m_atlases;
    std::string m_path;
};
using FontPtr = std::shared_ptr<Font>;

/// Decodes one UTF-8 character at `i` (advancing it); malformed bytes give U+FFFD.
char32_t NextCodepoint(std::string_view s, size_t& i);

namespace detail {
template <>
struct AssetLoader<Font> {
    static std::shared_ptr<Font> Load(const std::string& path, std::string& error);
    static std::string PathOf(const Font& f) { return f.path(); }
};
} // namespace detail

} // namespace eng
