/*
 * Checks a frame's dimensions and byte count, flips and opaques it in place, then encodes it and
 * hands the PNG to the durable write; a failure after the flip leaves the caller's buffer altered.
 */
#include "platform/render/ScreenshotWriter.h"

#include <algorithm>

#include "platform/image/Texture2D.h"
#include "platform/os/DataFolder.h"

namespace eng {

bool WriteScreenshotPng(const std::string& path, int width, int height, std::vector<uint8_t>& rgba,
                        std::string& error) {
    if (width <= 0 || height <= 0 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize) {
        error = "frame larger than an image may be";
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    // The loops below index without further checks, so the size must match exactly. A 2 × 3 frame
    // needs 24 bytes: bytes 0..7 swap with 16..23 and the middle row stays.
    if (rgba.size() != row * static_cast<size_t>(height)) {
        error = "frame data of the wrong size";
        return false;
    }
    // Top row first, opaque.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<ptrdiff_t>(y * row),
                         rgba.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                         rgba.begin() + static_cast<ptrdiff_t>((height - 1 - y) * row));
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    Texture2D img;
    if (!img.SetPixels(width, height, rgba)) {
        error = "frame not accepted as an image";
        return false;
    }
    const std::vector<uint8_t> png = img.EncodeToPNG();
    if (png.empty()) {
        error = "PNG encoding failed";
        return false;
    }
    return Files::WriteDurably(path, png, error);
}

} // namespace eng
