#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace eng {

struct FontInfoImpl {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; ///< font units
};

namespace {
constexpr char32_t kSigns[] = {0x20AC, 0x20B9, 0x2022, 0x2026, 0x2013,
                               0x2014, 0x2018, 0x2019, 0x201C, 0x201D};
constexpr int kSignCount = static_cast<int>(sizeof(kSigns) / sizeof(kSigns[0]));
} // namespace

char32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (b(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b(i++) & 0x3F);
    }
    return cp;
}

Font::Font() = default;
Font::~Font() = default;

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
    if (!stbtt_FindGlyphIndex(&m_info->info, static_cast<int>(cp))) cp = '?';
    stbtt_GetCodepointHMetrics(&m_info->info, static_cast<int>(cp), &adv, &lsb);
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

const Font::Glyph* Font::Atlas::Find(char32_t cp) const {
    if (auto it = glyphs.find(cp); it != glyphs.end()) return &it->second;
    if (auto it = glyphs.find(U'?'); it != glyphs.end()) return &it->second;
    return nullptr;
}

const Font::Atlas* Font::AtlasFor(int pixelSize) {
    if (!m_info) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (auto it = m_atlases.find(pixelSize); it != m_atlases.end()) return it->second.get();

    const int ascii = 95, latin = 224;
    const int count = ascii + latin + kSignCount;
    std::vector<stbtt_packedchar> asciiChars(ascii), latinChars(latin), signChars(kSignCount);
    int signCodes[kSignCount];
    for (int i = 0; i < kSignCount; ++i)
        signCodes[i] = static_cast<int>(kSigns[i]);
    const float cell = static_cast<float>(pixelSize) * 1.25f + 2.0f;
    int side = 64;
    while (static_cast<float>(side) * static_cast<float>(side) <
           cell * cell * static_cast<float>(count) * 1.2f)
        side *= 2;
    auto atlas = std::make_unique<Atlas>();
    atlas->pixelSize = pixelSize;
    for (; side <= 4096; side *= 2) {
        std::vector<unsigned char> alpha(static_cast<size_t>(side) * static_cast<size_t>(side));
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) return nullptr;
        stbtt_PackSetOversampling(&pc, 1, 1);
        stbtt_pack_range ranges[3] = {};
        ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
        ranges[0].first_unicode_codepoint_in_range = 32;
        ranges[0].num_chars = ascii;
        ranges[0].chardata_for_range = asciiChars.data();
        ranges[1] = ranges[0];
        ranges[1].first_unicode_codepoint_in_range = 160;
        ranges[1].num_chars = latin;
        ranges[1].chardata_for_range = latinChars.data();
        ranges[2] = ranges[0];
        ranges[2].first_unicode_codepoint_in_range = 0;
        ranges[2].array_of_unicode_codepoints = signCodes;
        ranges[2].num_chars = kSignCount;
        ranges[2].chardata_for_range = signChars.data();
        const int ok = stbtt_PackFontRanges(&pc, m_bytes.data(), 0, ranges, 3);
        stbtt_PackEnd(&pc);
        if (!ok) continue; // did not fit: a larger atlas
        auto add = [&](const std::vector<stbtt_packedchar>& chars, int index, char32_t cp) {
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(chars.data(), side, side, index, &x, &y, &q, 0);
            atlas->glyphs[cp] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, x};
        };
        for (int i = 0; i < ascii; ++i)
            add(asciiChars, i, static_cast<char32_t>(32 + i));
        for (int i = 0; i < latin; ++i)
            add(latinChars, i, static_cast<char32_t>(160 + i));
        for (int i = 0; i < kSignCount; ++i)
            add(signChars, i, kSigns[i]);
        std::vector<uint8_t> rgba(alpha.size() * 4);
        for (size_t i = 0; i < alpha.size(); ++i) {
            rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = alpha[i];
        }
        atlas->texture = std::make_shared<Texture2D>();
        atlas->texture->SetPixels(side, side, rgba);
        atlas->texture->filterMode = FilterMode::Bilinear;
        atlas->texture->wrapMode = TextureWrapMode::Clamp;
        atlas->texture->name = "font atlas " + std::to_string(pixelSize) + "px";
        auto* raw = atlas.get();
        m_atlases[pixelSize] = std::move(atlas);
        return raw;
    }
    Log::Error("Font '" + m_path + "': glyphs of " + std::to_string(pixelSize) + " px don't fit an atlas");
    return nullptr;
}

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
