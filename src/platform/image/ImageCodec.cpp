#include "platform/image/ImageCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

namespace eng::image {
namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr uint8_t kJpegSignature[] = {0xff, 0xd8, 0xff};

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
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        out.error = std::string("damaged PNG image data (") + img.message + ")";
        png_image_free(&img);
        return out;
    }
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
    if (w <= 0 || h <= 0) {
        out.error = "not a readable JPEG image (no picture size in its header)";
        return out;
    }
    if (!SizeOk(w, h, maxSize)) {
        out.error = TooLarge(w, h, maxSize);
        return out;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    // A warning (a truncated file, a bad marker) is a failure too; the scan limit stops a
    // progressive file built to take forever.
    const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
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

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
    std::vector<uint8_t> out;
    if (!PixelsOk(width, height, rgba)) return out;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGBA;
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
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.get(), rgba.data(), width, 0, height, TJPF_RGBA, &jpeg, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    return out;
}

} // namespace eng::image
