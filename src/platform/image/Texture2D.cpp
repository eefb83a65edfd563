/*
 * Holds a picture either as pixels, with one or four bytes each, or as encoded bytes that are
 * decoded when someone needs them. LoadImageLater stores the bytes with only the size read from
 * the header; pixel access and encoding go through DecodePending, which swaps the bytes for
 * pixels, while DecodeRows reads them in bands and leaves them in place. The bulk setters and the
 * loaders replace size, channel count, pixels and encoded bytes together and then call Apply. The
 * asset loader at the end shares live textures by path.
 */
#include "platform/image/Texture2D.h"

#include <algorithm>
#include <map>

#include "platform/core/Assets.h"
#include "platform/image/ImageCodec.h"

namespace eng {

namespace {
// Adding 0.5 rounds to nearest, so 0.5 becomes 128; the clamp keeps the result within 0 to 255.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

Texture2D::Texture2D(int width, int height)
    : m_width(std::clamp(width, 0, kMaxSize)), m_height(std::clamp(height, 0, kMaxSize)),
      m_pixels(static_cast<size_t>(m_width) * m_height * 4, 0) {}

Texture2D::~Texture2D() {
    // An id means something only in the context that made it, so it is released only while that
    // context is still the live one and a release hook is set.
    if (m_gpuId != 0 && m_gpuContext == s_liveContext && s_releaseGpu) s_releaseGpu(m_gpuId);
}

bool Texture2D::SetPixels(int width, int height, std::span<const uint8_t> rgba) {
    if (width < 0 || height < 0 || width > kMaxSize || height > kMaxSize) return false;
    if (rgba.size() != static_cast<size_t>(width) * height * 4) return false;
    m_width = width;
    m_height = height;
    m_channels = 4;
    m_encoded.clear();
    m_pixels.assign(rgba.begin(), rgba.end());
    Apply();
    return true;
}

bool Texture2D::SetAlpha(int width, int height, std::span<const uint8_t> alpha) {
    if (width < 0 || height < 0 || width > kMaxSize || height > kMaxSize) return false;
    if (alpha.size() != static_cast<size_t>(width) * height) return false;
    m_width = width;
    m_height = height;
    m_channels = 1;
    m_encoded.clear();
    m_pixels.assign(alpha.begin(), alpha.end());
    Apply();
    return true;
}

// Expects one-channel pixels: each byte becomes the alpha of a white pixel, so 2 bytes give 8. The
// encoders call it only after DecodePending and only when m_channels isn't 4.
std::vector<uint8_t> Texture2D::Rgba() const {
    std::vector<uint8_t> rgba(m_pixels.size() * 4, 255);
    for (size_t i = 0; i < m_pixels.size(); ++i)
        rgba[i * 4 + 3] = m_pixels[i];
    return rgba;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Color::clear();
    DecodePending();
    // The bounds test above knows only the stated size; this one covers a buffer that holds fewer
    // bytes than that.
    if (m_pixels.size() < static_cast<size_t>(m_width) * m_height * m_channels) return Color::clear();
    if (m_channels == 1) return {1, 1, 1, m_pixels[static_cast<size_t>(y) * m_width + x] / 255.0f};
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Changes memory only, without the Apply call that the bulk setters make. A one-channel texture
// keeps just the alpha of c.
void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    DecodePending();
    if (m_pixels.size() < static_cast<size_t>(m_width) * m_height * m_channels) return;
    if (m_channels == 1) {
        m_pixels[static_cast<size_t>(y) * m_width + x] = ToByte(c.a);
        return;
    }
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    // Decoded into a temporary first, so a failure leaves the old picture in place and sets only
    // m_error.
    image::Decoded d = image::Decode(bytes, kMaxSize);
    if (!d.ok()) {
        m_error = std::move(d.error);
        return false;
    }
    m_width = d.width;
    m_height = d.height;
    m_channels = 4;
    m_pixels = std::move(d.rgba);
    m_encoded.clear();
    m_error.clear();
    Apply();
    return true;
}

bool Texture2D::LoadImageLater(std::vector<uint8_t> bytes) {
    image::Decoded d = image::ReadHeader(bytes, kMaxSize);
    if (!d.ok()) {
        m_error = std::move(d.error);
        return false;
    }
    m_width = d.width;
    m_height = d.height;
    m_channels = 4;
    m_pixels.clear();
    m_encoded = std::move(bytes);
    m_error.clear();
    Apply();
    return true;
}

void Texture2D::DecodePending() const {
    if (m_encoded.empty()) return;
    image::Decoded d = image::Decode(m_encoded, kMaxSize);
    // Dropped before the result is checked, so a damaged picture is tried once and not on every
    // pixel read. shrink_to_fit asks for the memory back, which clear alone keeps.
    m_encoded.clear();
    m_encoded.shrink_to_fit();
    if (!d.ok() || d.width != m_width || d.height != m_height) {
        m_error = d.ok() ? "the picture's size changed" : std::move(d.error);
        m_pixels.assign(static_cast<size_t>(m_width) * m_height * 4, 0); // blank
        return;
    }
    m_pixels = std::move(d.rgba);
}

bool Texture2D::DecodeRows(const std::function<void(int, int, const uint8_t*)>& band) const {
    if (m_encoded.empty()) return false;
    std::string error;
    if (image::DecodeRows(m_encoded, kMaxSize, band, error)) return true;
    m_error = error;
    return false;
}

bool Texture2D::DecodeRows(int shrink, const std::function<void(int, int, const uint8_t*)>& band) const {
    shrink = ValidShrink(shrink);
    if (shrink == 1) return DecodeRows(band);
    const int w = m_width, outW = ShrunkSize(m_width, shrink), outH = ShrunkSize(m_height, shrink);
    if (w <= 0 || outH <= 0) return false;
    // Per output pixel of the block row being gathered: sums of alpha, of each colour times alpha, and
    // the pixel count (a block at the right or bottom edge may be partial).
    struct Sum {
        uint32_t a = 0, r = 0, g = 0, b = 0, n = 0;
    };
    std::vector<Sum> sums(static_cast<size_t>(outW));
    constexpr int kBandRows = 32;
    std::vector<uint8_t> out(static_cast<size_t>(outW) * 4 * kBandRows);
    int outRow = 0, bandFirst = 0, bandRows = 0;
    auto flushRow = [&] {
        uint8_t* o = out.data() + static_cast<size_t>(bandRows) * outW * 4;
        for (int x = 0; x < outW; ++x, o += 4) {
            Sum& s = sums[static_cast<size_t>(x)];
            const uint32_t n = std::max<uint32_t>(s.n, 1);
            // Dividing by the alpha sum keeps transparent pixels from tinting the block. One
            // opaque red pixel among three clear ones gives red (65025 + 127) / 255 = 255 and
            // alpha (255 + 2) / 4 = 64; the added halves round to nearest.
            o[0] = static_cast<uint8_t>(s.a ? (s.r + s.a / 2) / s.a : 0);
            o[1] = static_cast<uint8_t>(s.a ? (s.g + s.a / 2) / s.a : 0);
            o[2] = static_cast<uint8_t>(s.a ? (s.b + s.a / 2) / s.a : 0);
            o[3] = static_cast<uint8_t>((s.a + n / 2) / n);
            s = {};
        }
        ++outRow;
        // A band goes out when full or at the last output row; out is then reused, so the callback
        // must not keep the pointer.
        if (++bandRows == kBandRows || outRow == outH) {
            band(bandFirst, bandRows, out.data());
            bandFirst = outRow;
            bandRows = 0;
        }
    };
    int rowsIn = 0;
    const bool ok = DecodeRows([&](int, int rows, const uint8_t* rgba) {
        for (int r = 0; r < rows; ++r, rgba += static_cast<size_t>(w) * 4) {
            const uint8_t* p = rgba;
            // x and p run on across the output pixels. With w = 5 and shrink = 2 the blocks end at
            // 2, 4 and 5, the last one counting a single column.
            for (int o = 0, x = 0; o < outW; ++o) {
                Sum& s = sums[static_cast<size_t>(o)];
                const int end = std::min(x + shrink, w);
                s.n += static_cast<uint32_t>(end - x);
                // Summed in locals: stores through `s` could alias the bytes read (they are chars), so
                // adding to it pixel by pixel made every pixel a store and a reload.
                uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
                for (; x < end; ++x, p += 4) {
                    const uint32_t a = p[3];
                    sa += a;
                    sr += p[0] * a;
                    sg += p[1] * a;
                    sb += p[2] * a;
                }
                s.a += sa;
                s.r += sr;
                s.g += sg;
                s.b += sb;
            }
            // Closes a block row after every shrink input rows, or early at the bottom edge: 5
            // rows at shrink 2 flush after rows 2, 4 and 5.
            if (++rowsIn % shrink == 0 || rowsIn == m_height) flushRow();
        }
    });
    return ok && outRow == outH;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    DecodePending();
    return m_channels == 4 ? image::EncodePng(m_width, m_height, m_pixels)
                           : image::EncodePng(m_width, m_height, Rgba());
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    DecodePending();
    return m_channels == 4 ? image::EncodeJpeg(m_width, m_height, m_pixels, quality)
                           : image::EncodeJpeg(m_width, m_height, Rgba(), quality);
}

namespace detail {
std::shared_ptr<Texture2D> AssetLoader<Texture2D>::Load(const std::string& path, std::string& error) {
    // Weak pointers let a texture go when its last user drops it; a later Load then reads the file
    // again and replaces the entry.
    static std::map<std::string, std::weak_ptr<Texture2D>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto t = it->second.lock()) return t;
    auto bytes = Assets::ReadBytes(path);
    if (!bytes) {
        error = "no such file under " + Assets::Root();
        return nullptr;
    }
    auto tex = std::make_shared<Texture2D>();
    if (!tex->LoadImageLater(std::move(*bytes))) {
        error = tex->error();
        return nullptr;
    }
    tex->SetPath(path);
    auto slash = path.find_last_of('/');
    auto stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts the last extension only: "ui/a.b.png" gives "a.b", and a name without a dot stays
    // whole.
    tex->name = stem.substr(0, stem.find_last_of('.'));
    cache[path] = tex;
    return tex;
}
} // namespace detail

} // namespace eng
