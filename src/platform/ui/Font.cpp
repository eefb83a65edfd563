/*
 * Parses TrueType data, answers metric queries in pixels, and packs glyph bitmaps into one growing
 * texture per pixel size. A successful LoadFromBytes has to come first: until then widths are zero
 * and AtlasFor returns null. For drawing, AtlasFor hands out an atlas, and its Find looks a glyph
 * up, bakes it on a miss, and doubles the texture when the shelves are full. The font owns its
 * atlases and each points back to it, so an atlas pointer is good only while the font lives and is
 * not reloaded.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>

#include <stb_truetype.h>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace eng {

// Defined here so the header needs only a forward declaration and does not pull in stb_truetype.
struct FontInfoImpl {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; ///< font units
};

// Needs i < s.size(), because the lead byte is read unchecked. At least one byte is consumed on
// each call, so loops over a string end even on malformed input.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask 0x0F leaves
    // 2; the two loop steps then give 0x82 and 0x20AC, the euro sign.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so decoding resumes with it: C3 41 gives U+FFFD and
        // then 'A'.
        if (i >= s.size() || (b(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b(i++) & 0x3F);
    }
    return cp;
}

// Constructor and destructor live where FontInfoImpl is complete, as the unique_ptr needs the full
// type to delete it.
Font::Font() = default;
Font::~Font() = default;

// Parses into a local first, so a failed load leaves the previous font and its atlases untouched.
// Success destroys every atlas, which invalidates Atlas and Glyph pointers handed out earlier.
bool Font::LoadFromBytes(std::vector<uint8_t> bytes, std::string& error) {
    auto info = std::make_unique<FontInfoImpl>();
    if (bytes.size() < 12) {
        error = "not a TrueType font (too short)";
        return false;
    }
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->info, bytes.data(), offset)) {
        error = "not a TrueType font";
        return false;
    }
    stbtt_GetFontVMetrics(&info->info, &info->ascent, &info->descent, &info->lineGap);
    m_bytes = std::move(bytes); // stb keeps a pointer into the bytes: a vector move keeps the buffer
    m_info = std::move(info);
    m_atlases.clear();
    return true;
}

// Makes a single attempt per process; after a failure every later call returns null without
// touching the disk. The static pointer keeps the font alive, which the loader's weak cache would
// not.
std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font;
    static bool tried = false;
    if (!font && !tried) {
        tried = true;
        std::string error;
        font = detail::AssetLoader<Font>::Load("fonts/DejaVuSans.ttf", error);
        if (!font) Log::Error("Default font: " + error);
    }
    return font;
}

float Font::Advance(char32_t cp, float size) const {
    if (!m_info) return 0;
    int adv = 0, lsb = 0;
    // Measures a missing character as '?', matching what Atlas::Find draws in its place.
    if (!stbtt_FindGlyphIndex(&m_info->info, static_cast<int>(cp))) cp = '?';
    stbtt_GetCodepointHMetrics(&m_info->info, static_cast<int>(cp), &adv, &lsb);
    // Scales by size over units per em: 1024 units in a 2048-unit font at size 20 are 10 pixels.
    return static_cast<float>(adv) * stbtt_ScaleForMappingEmToPixels(&m_info->info, size);
}

float Font::Ascent(float size) const {
    return m_info ? static_cast<float>(m_info->ascent) * stbtt_ScaleForMappingEmToPixels(&m_info->info, size)
                  : 0;
}

float Font::Descent(float size) const {
    return m_info
               ? -static_cast<float>(m_info->descent) * stbtt_ScaleForMappingEmToPixels(&m_info->info, size)
               : 0;
}

float Font::LineHeight(float size) const {
    if (!m_info) return size;
    // The font's descent is normally negative, so subtracting it adds height: 1900 - (-500) + 0 is
    // 2400 units.
    return static_cast<float>(m_info->ascent - m_info->descent + m_info->lineGap) *
           stbtt_ScaleForMappingEmToPixels(&m_info->info, size);
}

float Font::MeasureWidth(std::string_view s, float size) const {
    float w = 0;
    for (size_t i = 0; i < s.size();) {
        char32_t cp = NextCodepoint(s, i);
        if (cp == '\n') break;
        w += Advance(cp, size);
    }
    return w;
}

// Falls back to '?' through one recursive call, which cannot recurse again. Failures are not
// stored, so a missing character is looked up anew each time. Pointers survive later insertions
// because unordered_map never moves its elements.
const Font::Glyph* Font::Atlas::Find(char32_t cp) const {
    if (auto it = m_glyphs.find(cp); it != m_glyphs.end()) return &it->second;
    if (const Glyph* g = Bake(cp)) return g;
    if (cp == U'?') return nullptr;
    return Find(U'?');
}

void Font::Atlas::Prepare(std::string_view utf8) const {
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodepoint(utf8, i);
        if (cp != '\n') Find(cp);
    }
}

// Doubles the side and keeps the pen where it is, so packing goes on along the current shelf; the
// new space to the right of earlier shelves stays unused.
bool Font::Atlas::Grow() const {
    if (m_side >= kMaxAtlasSide) return false;
    const int side = m_side * 2;
    std::vector<uint8_t> bigger(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    const std::vector<uint8_t>& old = texture->pixels();
    // Copied row by row because the row stride changes with the side.
    for (int y = 0; y < m_side; ++y)
        std::copy_n(old.begin() + static_cast<ptrdiff_t>(y) * m_side, m_side,
                    bigger.begin() + static_cast<ptrdiff_t>(y) * side);
    texture->SetAlpha(side, side, bigger);
    // Same pixels, a texture twice as wide and high: every coordinate halves.
    for (auto& [cp, g] : m_glyphs) {
        // A left edge at pixel 16 was 16/64 = 0.25 and becomes 16/128 = 0.125.
        g.u0 *= 0.5f;
        g.v0 *= 0.5f;
        g.u1 *= 0.5f;
        g.v1 *= 0.5f;
    }
    // Updated only now, since the copy above relies on the old side.
    m_side = side;
    ++m_version;
    return true;
}

const Font::Glyph* Font::Atlas::Bake(char32_t cp) const {
    const stbtt_fontinfo* info = m_font && m_font->m_info ? &m_font->m_info->info : nullptr;
    if (!info) return nullptr;
    const int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    if (index == 0 && cp != 0) return nullptr; // not in the font
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, lsb = 0;
    // The box is relative to the pen on the baseline with y down, so y0 is negative for parts
    // above the baseline.
    stbtt_GetGlyphBitmapBox(info, index, m_scale, m_scale, &x0, &y0, &x1, &y1);
    stbtt_GetGlyphHMetrics(info, index, &advance, &lsb);
    const int w = x1 - x0, h = y1 - y0;
    Glyph g;
    g.advance = static_cast<float>(advance) * m_scale;
    // A glyph without pixels, such as a space, skips packing but is still stored, with its advance
    // and an empty quad.
    if (w > 0 && h > 0) {
        // Shelf packing with a pixel of clear border around each glyph (bilinear filtering).
        for (;;) {
            // Starts a new shelf when the row is full: with side 64 and cells 22 wide, pens 0 and
            // 22 fit, but 44 + 22 = 66 does not. Repeating this after Grow skips no rows, as the
            // row height is already zero.
            if (m_penX + w + 2 > m_side) {
                m_penX = 0;
                m_penY += m_rowHeight;
                m_rowHeight = 0;
            }
            if (m_penY + h + 2 <= m_side && w + 2 <= m_side) break;
            // At the size limit this glyph is given up, but the atlas stays open: a smaller one
            // may still fit later.
            if (!Grow()) {
                if (!m_warned)
                    Log::Warning("Font '" + m_font->m_path + "': the " + std::to_string(pixelSize) +
                                 " px atlas is full; further characters draw as '?'");
                m_warned = true;
                return nullptr;
            }
        }
        const int gx = m_penX + 1, gy = m_penY + 1;
        // Fetched after the loop because Grow replaces the texture's pixels.
        std::vector<uint8_t>& pixels = texture->mutablePixels();
        stbtt_MakeGlyphBitmap(info, pixels.data() + static_cast<size_t>(gy) * m_side + gx, w, h, m_side,
                              m_scale, m_scale, index);
        texture->Apply();
        m_penX += w + 2;
        m_rowHeight = std::max(m_rowHeight, h + 2);
        const float side = static_cast<float>(m_side);
        g.x0 = static_cast<float>(x0);
        g.y0 = static_cast<float>(y0);
        g.x1 = static_cast<float>(x1);
        g.y1 = static_cast<float>(y1);
        g.u0 = static_cast<float>(gx) / side;
        g.v0 = static_cast<float>(gy) / side;
        g.u1 = static_cast<float>(gx + w) / side;
        g.v1 = static_cast<float>(gy + h) / side;
    }
    return &m_glyphs.emplace(cp, g).first->second;
}

// The pointer stays valid while other sizes are added, because the map holds each atlas by
// unique_ptr.
const Font::Atlas* Font::AtlasFor(int pixelSize) {
    if (!m_info) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (auto it = m_atlases.find(pixelSize); it != m_atlases.end()) return it->second.get();
    // Room for a dozen and a half glyphs to start with; most texts use few distinct characters.
    const float cell = static_cast<float>(pixelSize) * 1.25f + 2.0f;
    // Doubles until the area holds 16 cells: at 32 px a cell is 42, 42 * 42 * 16 = 28224, and 128
    // squared is too small, so the side becomes 256.
    int side = 64;
    while (side < kMaxAtlasSide && static_cast<float>(side) * static_cast<float>(side) < cell * cell * 16.0f)
        side *= 2;
    auto atlas = std::make_unique<Atlas>();
    atlas->pixelSize = pixelSize;
    atlas->m_font = this;
    atlas->m_scale = stbtt_ScaleForMappingEmToPixels(&m_info->info, static_cast<float>(pixelSize));
    atlas->m_side = side;
    atlas->texture = std::make_shared<Texture2D>();
    atlas->texture->SetAlpha(side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side, 0));
    atlas->texture->filterMode = FilterMode::Bilinear;
    atlas->texture->wrapMode = TextureWrapMode::Clamp;
    atlas->texture->name = "font atlas " + std::to_string(pixelSize) + "px";
    auto* raw = atlas.get();
    m_atlases[pixelSize] = std::move(atlas);
    return raw;
}

// Shares one Font per path while somebody holds it. The cache keeps weak pointers, so an unused
// font is freed and read again on the next request; failures are not cached and can be retried.
std::shared_ptr<Font> detail::AssetLoader<Font>::Load(const std::string& path, std::string& error) {
    static std::map<std::string, std::weak_ptr<Font>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto f = it->second.lock()) return f;
    auto bytes = Assets::ReadBytes(path);
    if (!bytes) {
        error = "file not found";
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    if (!font->LoadFromBytes(std::move(*bytes), error)) return nullptr;
    font->SetPath(path);
    cache[path] = font;
    return font;
}

} // namespace eng
