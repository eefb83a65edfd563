#pragma once
// Picture decoding and encoding: PNG through libpng, JPEG through libjpeg-turbo, nothing else.
//
// Decoded bytes are outside input (downloaded icons and promotion pictures): the signature is checked
// before any decoder sees the data, the size in the header is checked against the caller's limit
// before any pixel memory is taken, and every failure comes back as a message, never a crash.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace eng::image {

enum class Format { Unknown, Png, Jpeg };

/// The format named by the signature at the start of `bytes` (PNG: 89 50 4E 47 0D 0A 1A 0A; JPEG:
/// FF D8 FF). Anything else, however readable by some other decoder, is Unknown.
Format Sniff(std::span<const uint8_t> bytes);

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; ///< width*height*4 bytes, top row first; empty on failure
    std::string error;         ///< why decoding failed; empty on success
    bool ok() const { return error.empty(); }
};

/// Decodes PNG or JPEG bytes to RGBA8. Pictures wider or taller than `maxSize` pixels are refused
/// from their header.
Decoded Decode(std::span<const uint8_t> bytes, int maxSize);

/// Checks the signature and the header like Decode, without decoding any pixel: the result has the
/// size (or the error) and no pixels.
Decoded ReadHeader(std::span<const uint8_t> bytes, int maxSize);

/// Receives decoded rows: `rows` rows from `firstRow` (top row 0), RGBA8, width*4 bytes each.
using RowBand = std::function<void(int firstRow, int rows, const uint8_t* rgba)>;
/// Decodes like Decode but hands the rows over in bands, so the whole picture is never held in memory
/// (8-bit RGB and RGBA PNG files without interlacing or colour chunks, the pictures we ship; any
/// other picture is decoded whole and handed over as one band). False with `error` set on failure;
/// bands already handed over stay delivered.
bool DecodeRows(std::span<const uint8_t> bytes, int maxSize, const RowBand& band, std::string& error);

/// PNG bytes of an RGBA8 picture (`rgba` holds width*height*4 bytes); empty on failure.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba);
/// JPEG bytes (4:2:0, quality 1..100, alpha dropped) of an RGBA8 picture; empty on failure.
std::vector<uint8_t> EncodeJpeg(int width, int height, std::span<const uint8_t> rgba, int quality);

} // namespace eng::image
