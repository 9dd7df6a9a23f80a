// PNG files read by the program (save-state thumbnails, the tray icon), decoded with
// stb_image.
#pragma once

#include <cstddef>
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
// readPngRgba over PNG bytes in memory (a picture compiled into the program).
// A chunk whose stated length runs past the end of the bytes refuses the
// picture (stb_image would take memory for that length before finding the
// bytes missing), as does an empty first IDAT chunk (pngChunksFit).
bool readPngRgbaMemory(const uint8_t *data, size_t size, std::vector<uint8_t> &rgba, int &width, int &height);
// Whether every chunk from the signature on to IEND (or to the end of the
// bytes, when they end between chunks) lies within the bytes, and the image
// data does not start with an empty IDAT chunk.
bool pngChunksFit(const uint8_t *data, size_t size);

}  // namespace cx
