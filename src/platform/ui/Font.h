#pragma once
// Font: a TrueType font (stb_truetype) with glyph atlases per pixel size.
//
// Measuring (advances, line height) reads the font's metrics directly and needs no atlas, so text
// layout works headless. Drawing uses one atlas per pixel size: a coverage texture (one byte a pixel,
// drawn as white with that alpha) that starts small and gets each glyph the first time it is drawn,
// doubling in size when it is full, up to kMaxAtlasSide. Characters the font lacks, or that no longer fit
// a full atlas, draw as '?'. Sizes are em sizes in pixels, clamped to 1..kMaxPixelSize. Kerning is not
// applied.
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
    static constexpr int kMaxAtlasSide = 2048; ///< pixels: an atlas never grows past this (4 MB)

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
    class Atlas {
      public:
        int pixelSize = 0;
        std::shared_ptr<Texture2D> texture; ///< coverage; grows as glyphs are added

        /// The glyph of `cp`, added on first use, or '?' when the font lacks it or the atlas is full
        /// (null only on a broken font). A pointer stays valid; its coordinates change when the atlas
        /// grows (version()).
        const Glyph* Find(char32_t cp) const;
        /// Adds every glyph of `utf8` now, so laying it out afterwards does not grow the atlas midway.
        void Prepare(std::string_view utf8) const;
        /// Counts growths: texture coordinates taken before a change are stale.
        uint64_t version() const { return m_version; }
        size_t glyphCount() const { return m_glyphs.size(); }

      private:
        friend class Font;
        const Glyph* Bake(char32_t cp) const;
        bool Grow() const;

        const Font* m_font = nullptr;
        float m_scale = 0; ///< font units to pixels
        mutable std::unordered_map<char32_t, Glyph> m_glyphs;
        mutable int m_side = 0;                              ///< pixels, the texture is m_side²
        mutable int m_penX = 0, m_penY = 0, m_rowHeight = 0; ///< shelf packing
        mutable uint64_t m_version = 0;
        mutable bool m_warned = false;
    };
    /// The atlas for em size `pixelSize` (rounded and clamped), made on first use. Null without a font.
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
