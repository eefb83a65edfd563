#pragma once
// Texture2D: an RGBA8 picture in memory (top row first), decoded from PNG or JPEG bytes and encoded
// back to them, with the sampling settings the renderer uses when it uploads it. A coverage texture
// (SetAlpha: one byte a pixel, drawn as white with that alpha, as font atlases are) keeps a quarter of
// the memory on both sides.
//
// The GPU copy is made lazily by the renderer on first use (window runs only); headless runs never
// create one. Pixel edits through SetPixels/mutablePixels bump `version()`, so the renderer uploads
// again.
//
// A picture loaded from an asset file keeps its encoded bytes and is decoded when its pixels are first
// needed (pixelsPending()): pixels() and the other pixel calls decode it in memory then, and a
// renderer takes its rows band by band straight into the GPU copy (DecodeRows), so a picture that is
// only drawn never has a whole copy in memory, and one that is never shown is never decoded.
//
// Only PNG and JPEG are decoded (platform/image/ImageCodec). Decoding refuses other formats, bad data
// and pictures larger than kMaxSize × kMaxSize with an error string; it never crashes and leaves the
// texture as it was on failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace eng {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

template <>
struct EnumNames<FilterMode> {
    static constexpr const char* names[] = {"Point", "Bilinear", "Trilinear"};
};
template <>
struct EnumNames<TextureWrapMode> {
    static constexpr const char* names[] = {"Repeat", "Clamp"};
};

class Texture2D {
  public:
    /// Largest width or height accepted by LoadImage (pixels).
    static constexpr int kMaxSize = 4096;

    Texture2D() = default;
    /// A blank (transparent black) texture of `width` × `height` pixels, each clamped to 0..kMaxSize.
    Texture2D(int width, int height);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    /// RGBA8, row by row from the top row, width*height*4 bytes (a coverage texture: width*height alpha
    /// bytes, see channels()).
    const std::vector<uint8_t>& pixels() const {
        DecodePending();
        return m_pixels;
    }
    /// Bytes per pixel: 4 (RGBA8) or 1 (coverage: white with this alpha).
    int channels() const { return m_channels; }
    /// Writable pixels; call Apply() after changing them so the GPU copy follows.
    std::vector<uint8_t>& mutablePixels() {
        DecodePending();
        return m_pixels;
    }
    /// Replaces the picture. `rgba` must hold width*height*4 bytes (false otherwise, nothing changed).
    bool SetPixels(int width, int height, std::span<const uint8_t> rgba);
    /// Makes it a coverage texture: `alpha` holds width*height bytes (false otherwise, nothing changed).
    bool SetAlpha(int width, int height, std::span<const uint8_t> alpha);
    /// Pixel at (x, y), y from the top; out-of-range coordinates give Color::clear().
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    /// Marks the pixels changed (the renderer uploads them again before the next draw).
    void Apply() { ++m_version; }

    /// Decodes PNG or JPEG bytes (told apart by their signature). On failure returns false, keeps the
    /// old picture and sets error().
    bool LoadImage(std::span<const uint8_t> bytes);
    const std::string& error() const { return m_error; }
    /// Like LoadImage, but only the header is read now (size and format checked, false with error()
    /// when they are bad); the pixels are decoded when first needed (see above). A picture whose data
    /// turns out to be damaged then reads as blank and its error() says why.
    bool LoadImageLater(std::vector<uint8_t> bytes);
    /// True while the pixels of a LoadImageLater picture have not been decoded in memory.
    bool pixelsPending() const { return !m_encoded.empty(); }
    /// Decodes a pending picture band by band, RGBA8, top row first, without keeping its pixels (it
    /// stays pending). False when nothing is pending or the data is damaged (error() says why).
    bool DecodeRows(const std::function<void(int firstRow, int rows, const uint8_t* rgba)>& band) const;
    /// The same at 1/`shrink` of the size (1, 2, 4 or 8; other values are taken as the next of
    /// those below): each `shrink` × `shrink` block becomes one pixel, its colour weighted by alpha,
    /// so a picture drawn small keeps a small GPU copy. The result is ShrunkSize() pixels a side.
    bool DecodeRows(int shrink,
                    const std::function<void(int firstRow, int rows, const uint8_t* rgba)>& band) const;
    /// A side of `size` pixels at 1/`shrink` (the last block may be partial: rounded up).
    static int ShrunkSize(int size, int shrink) {
        return (size + ValidShrink(shrink) - 1) / ValidShrink(shrink);
    }
    static int ValidShrink(int shrink) { return shrink >= 8 ? 8 : shrink >= 4 ? 4 : shrink >= 2 ? 2 : 1; }

    /// PNG bytes of the picture (empty when there is no picture).
    std::vector<uint8_t> EncodeToPNG() const;
    /// JPEG bytes, quality 1..100 (clamped); alpha is dropped.
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    /// Asset path this texture was loaded from ("" for textures made in code).
    const std::string& path() const { return m_path; }
    void SetPath(std::string p) { m_path = std::move(p); }
    std::string name;

    // Renderer side (window runs only). A GPU copy belongs to one renderer context; 0: none yet.
    unsigned gpuId() const { return m_gpuId; }
    uint32_t gpuContext() const { return m_gpuContext; }
    uint64_t version() const { return m_version; }
    uint64_t uploadedVersion() const { return m_uploadedVersion; }
    /// Called by the renderer after it uploads the pixels to GPU texture `id` of context `context`.
    void SetGpu(unsigned id, uint64_t uploadedVersion, uint32_t context, int shrink = 1) {
        m_gpuId = id;
        m_uploadedVersion = uploadedVersion;
        m_gpuContext = context;
        m_gpuShrink = shrink;
    }
    /// The GPU copy is the picture at 1/gpuShrink() of its size (see DecodeRows).
    int gpuShrink() const { return m_gpuShrink; }
    /// The renderer context alive now (0: none) and its hook that frees a GPU texture.
    static inline uint32_t s_liveContext = 0;
    static inline void (*s_releaseGpu)(unsigned id) = nullptr;

  private:
    std::vector<uint8_t> Rgba() const; ///< the pixels as RGBA8
    void DecodePending() const;        ///< decodes a pending picture into m_pixels

    int m_width = 0;
    int m_height = 0;
    // Decoding a pending picture on first use changes nothing a caller sees but the memory held.
    mutable std::vector<uint8_t> m_pixels;
    mutable std::vector<uint8_t> m_encoded; ///< a pending picture's file bytes
    int m_channels = 4;
    mutable std::string m_error;
    std::string m_path;
    unsigned m_gpuId = 0;
    uint32_t m_gpuContext = 0;
    uint64_t m_version = 1;
    uint64_t m_uploadedVersion = 0;
    int m_gpuShrink = 1;
};
using Texture2DPtr = std::shared_ptr<Texture2D>;

namespace detail {
/// Scene fields `std::shared_ptr<Texture2D>` load "sprites/x.png" (relative to the asset folder);
/// loaded textures are shared while in use.
template <>
struct AssetLoader<Texture2D> {
    static std::shared_ptr<Texture2D> Load(const std::string& path, std::string& error);
    static std::string PathOf(const Texture2D& t) { return t.path(); }
};
} // namespace detail

} // namespace eng
