#pragma once
// Turns a frame read back from the GL (rows bottom first, RGBA) into a PNG file, written with the
// data folder's durable replace (a reader sees the old file or the whole new one).
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

/// `rgba` holds width × height × 4 bytes, bottom row first, as glReadPixels gives them; it is used as
/// scratch. False with `error` set when the frame is too large or the file can't be written.
bool WriteScreenshotPng(const std::string& path, int width, int height, std::vector<uint8_t>& rgba,
                        std::string& error);

} // namespace eng
