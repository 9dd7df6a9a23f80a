// PNG files read by the program (save-state thumbnails), decoded with
// stb_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// The largest width or height readPngRgba accepts.
constexpr int kPngReadMaxSide = 8192;

// Decodes the PNG file into tight RGBA rows (bytes R, G, B, A; 4 x width
// bytes per row, top to bottom). False, with the outputs left as they were,
// when the file cannot be read, is no PNG stb_image decodes, or is larger
// than kPngReadMaxSide on a side.
bool readPngRgba(const std::string &path, std::vector<uint8_t> &rgba, int &width, int &height);

}  // namespace cx
