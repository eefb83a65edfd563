/*
 * Turns PNG and JPEG bytes into RGBA8 pixels and back. Decoding starts with Sniff, which picks the
 * library by signature; the decoder then reads the header, checks the size against the caller's
 * limit and only after that allocates pixels. DecodeRows tries StreamPngRows first for a PNG and
 * falls back to Decode, handing over one big band, when the file is not a plain one. Decoding
 * failures travel as text in Decoded::error or the error argument, while the encoders answer with
 * an empty vector. No state is kept between calls.
 */
#include "platform/image/ImageCodec.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

namespace eng::image {
namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr uint8_t kJpegSignature[] = {0xff, 0xd8, 0xff};

// The length test comes first, so data shorter than the prefix, even empty data, is never compared
// past its end.
bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

std::string TooLarge(long long w, long long h, int maxSize) {
    return "image is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than the limit of " +
           std::to_string(maxSize) + "x" + std::to_string(maxSize);
}

bool SizeOk(long long w, long long h, int maxSize) {
    return w > 0 && h > 0 && w <= maxSize && h <= maxSize;
}

/// libpng's simplified API: it handles its own error jumps inside the library and reports through
/// image.message, so no longjmp crosses our frames.
Decoded DecodePng(std::span<const uint8_t> bytes, int maxSize) {
    Decoded out;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
        out.error = std::string("not a readable PNG image (") + img.message + ")";
        png_image_free(&img);
        return out;
    }
    if (!SizeOk(img.width, img.height, maxSize)) {
        out.error = TooLarge(img.width, img.height, maxSize);
        png_image_free(&img);
        return out;
    }
    // Set before the size is computed, because PNG_IMAGE_SIZE depends on the format. With four
    // bytes per pixel a 2x3 picture takes 24 bytes, and libpng converts palette, grey or 16-bit
    // files to match.
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        out.error = std::string("damaged PNG image data (") + img.message + ")";
        png_image_free(&img);
        return out;
    }
    // Frees only libpng's internal state; width and height stay readable in img.
    png_image_free(&img);
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgba = std::move(pixels);
    return out;
}

struct TjDeleter {
    void operator()(void* h) const {
        if (h) tjDestroy(h);
    }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

Decoded DecodeJpeg(std::span<const uint8_t> bytes, int maxSize) {
    Decoded out;
    // The TurboJPEG calls take the length as unsigned long, which is narrower than size_t on some
    // platforms, so a length that the casts below would cut short is refused.
    if (bytes.size() > ULONG_MAX) {
        out.error = "image data too large";
        return out;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj) {
        out.error = std::string("JPEG decoder unavailable (") + tjGetErrorStr2(nullptr) + ")";
        return out;
    }
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                            &subsampling, &colorspace) != 0) {
        out.error = std::string("not a readable JPEG image (") + tjGetErrorStr2(tj.get()) + ")";
        return out;
    }
    // Handled apart from the limit so that a missing size isn't reported as too large.
    if (w <= 0 || h <= 0) {
        out.error = "not a readable JPEG image (no picture size in its header)";
        return out;
    }
    if (!SizeOk(w, h, maxSize)) {
        out.error = TooLarge(w, h, maxSize);
        return out;
    }
    // Widened to size_t before multiplying: 30000x30000 pixels need 3,600,000,000 bytes, more than
    // a 32-bit int holds.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    // A warning (a truncated file, a bad marker) is a failure too; the scan limit stops a
    // progressive file built to take forever.
    const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    // Pitch 0 means rows of exactly w * 4 bytes. JPEG has no alpha, so TurboJPEG fills the fourth
    // byte with 255.
    if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), w, 0,
                      h, TJPF_RGBA, flags) != 0) {
        out.error = std::string("damaged JPEG image data (") + tjGetErrorStr2(tj.get()) + ")";
        return out;
    }
    out.width = w;
    out.height = h;
    out.rgba = std::move(pixels);
    return out;
}

// ---- PNG rows in bands (libpng's row API) ----
//
// libpng reports errors by longjmp. Everything between the setjmp and libpng's calls is plain C: no
// object with a destructor lives in that frame, and the caller's band function runs between rows,
// never inside libpng.

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};
struct PngFailure {
    char message[200];
};

void PngRead(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Subtracting can't wrap, since at never passes size, whereas at + n could. png_error doesn't
    // return, so the copy below runs only when n bytes are left.
    if (src->size - src->at < n) png_error(png, "the data ends early");
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}
// libpng requires that an error handler never return. The text is copied into the caller's
// PngFailure, cut to 199 characters, so that it outlives the jump back to the setjmp in
// StreamPngRows.
void PngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which prints to stderr; a warning doesn't stop the read.
void PngWarning(png_structp, png_const_charp) {}

constexpr int kBandRows = 32;

/// 1: streamed; 0: this file is not one that streams (nothing was handed over); -1: failed.
int StreamPngRows(const uint8_t* data, size_t size, int maxSize, const RowBand* band, PngFailure* failure) {
    PngSource src{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, PngError, PngWarning);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    // Volatile because it changes after setjmp: an ordinary local could hold a stale value after
    // the jump, and the cleanup would free the wrong pointer.
    uint8_t* volatile rows = nullptr;
    // setjmp returns 0 when first called and 1 when PngError jumps back, so this block cleans up
    // after the libpng errors below. Freeing rows is harmless while it is still null.
    if (!info || setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return info ? -1 : 0;
    }
    png_set_read_fn(png, &src, PngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info), colour = png_get_color_type(png, info);
    // Only files whose rows can be passed on as they come are streamed. Interlaced rows aren't
    // final until the last pass, tRNS carries transparency that the filler below would ignore, and
    // the simplified reader takes colour chunks into account where this path doesn't, so the
    // pixels could differ.
    const bool plain = depth == 8 && (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA) &&
                       png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
                       !png_get_valid(png, info,
                                      PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_iCCP |
                                          PNG_INFO_sRGB | PNG_INFO_sBIT);
    if (!plain || !SizeOk(w, h, maxSize)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0; // decoded whole (or refused) by the simplified reader, with its own checks
    }
    // Adds an opaque alpha byte after each RGB triple, so both colour types take four bytes per
    // pixel. It must come before png_read_update_info, which works out the new row size.
    if (colour == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const size_t stride = static_cast<size_t>(w) * 4;
    // png_read_row writes this many bytes per row, so a larger value would run over the buffer
    // sized from stride.
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");
    rows = static_cast<uint8_t*>(std::malloc(stride * kBandRows));
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < h;) {
        // The last band may be shorter: 70 rows go out as 32, 32 and 6. The buffer is reused, so
        // band must take what it needs before returning.
        const int n = static_cast<int>(std::min<png_uint_32>(kBandRows, h - y));
        for (int r = 0; r < n; ++r)
            png_read_row(png, rows + stride * static_cast<size_t>(r), nullptr);
        (*band)(static_cast<int>(y), n, rows);
        y += static_cast<png_uint_32>(n);
    }
    std::free(rows);
    // Cleared so that the error cleanup above could not free the buffer twice.
    rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

bool PixelsOk(int width, int height, std::span<const uint8_t> rgba) {
    return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * height * 4;
}

} // namespace

Format Sniff(std::span<const uint8_t> bytes) {
    if (StartsWith(bytes, kPngSignature)) return Format::Png;
    if (StartsWith(bytes, kJpegSignature)) return Format::Jpeg;
    return Format::Unknown;
}

Decoded Decode(std::span<const uint8_t> bytes, int maxSize) {
    Decoded refused;
    if (bytes.empty()) {
        refused.error = "no image data";
        return refused;
    }
    switch (Sniff(bytes)) {
    case Format::Png:
        return DecodePng(bytes, maxSize);
    case Format::Jpeg:
        return DecodeJpeg(bytes, maxSize);
    case Format::Unknown:
        break;
    }
    refused.error = "not a readable PNG or JPEG image (neither signature at the start of the data)";
    return refused;
}

Decoded ReadHeader(std::span<const uint8_t> bytes, int maxSize) {
    Decoded out;
    switch (bytes.empty() ? Format::Unknown : Sniff(bytes)) {
    case Format::Png: {
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
            out.error = std::string("not a readable PNG image (") + img.message + ")";
        else if (!SizeOk(img.width, img.height, maxSize))
            out.error = TooLarge(img.width, img.height, maxSize);
        out.width = static_cast<int>(img.width);
        out.height = static_cast<int>(img.height);
        png_image_free(&img);
        break;
    }
    case Format::Jpeg: {
        TjHandle tj(tjInitDecompress());
        int w = 0, h = 0, subsampling = 0, colorspace = 0;
        // The order matters: the handle is tested before it is used, and the length before it is
        // cast.
        if (!tj || bytes.size() > ULONG_MAX ||
            tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                                &subsampling, &colorspace) != 0 ||
            w <= 0 || h <= 0)
            out.error = std::string("not a readable JPEG image (") + tjGetErrorStr2(tj.get()) + ")";
        else if (!SizeOk(w, h, maxSize))
            out.error = TooLarge(w, h, maxSize);
        out.width = w;
        out.height = h;
        break;
    }
    case Format::Unknown:
        out.error = bytes.empty()
                        ? "no image data"
                        : "not a readable PNG or JPEG image (neither signature at the start of the data)";
        break;
    }
    // The cases above store the size even when they report an error; a failed result must not
    // carry it.
    if (!out.ok()) out.width = out.height = 0;
    return out;
}

bool DecodeRows(std::span<const uint8_t> bytes, int maxSize, const RowBand& band, std::string& error) {
    if (Sniff(bytes) == Format::Png) {
        PngFailure failure{};
        const int streamed = StreamPngRows(bytes.data(), bytes.size(), maxSize, &band, &failure);
        if (streamed > 0) return true;
        // No second try through Decode after a failure, since bands may already be out and their
        // rows would be delivered twice.
        if (streamed < 0) {
            error = std::string("damaged PNG image data (") + failure.message + ")";
            return false;
        }
    }
    Decoded d = Decode(bytes, maxSize);
    if (!d.ok()) {
        error = std::move(d.error);
        return false;
    }
    band(0, d.height, d.rgba.data());
    return true;
}

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
    std::vector<uint8_t> out;
    if (!PixelsOk(width, height, rgba)) return out;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGBA;
    // An upper bound for the compressed size. The write call takes it as the capacity and replaces
    // it with the bytes written, to which the vector is then cut.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(img);
    out.resize(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return {};
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, std::span<const uint8_t> rgba, int quality) {
    std::vector<uint8_t> out;
    if (!PixelsOk(width, height, rgba)) return out;
    TjHandle tj(tjInitCompress());
    if (!tj) return out;
    // Null and 0 let TurboJPEG allocate the output itself, so it must be released with tjFree, on
    // failure too.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.get(), rgba.data(), width, 0, height, TJPF_RGBA, &jpeg, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    return out;
}

} // namespace eng::image
