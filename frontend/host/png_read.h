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
// The most pixels readPngRgba accepts (16 megapixels, 4096 x 4096): a
// picture of that size takes 64 MiB as RGBA and about twice that while
// stb_image decodes it.
constexpr int64_t kPngReadMaxPixels = 4096 * 4096;
// The most memory stb_image may hold at once for one decode. Its buffers
// grow with what the image data inflates to, not with the picture's stated
// size (pngDataFits refuses data much longer than the picture needs first).
// Every picture within kPngReadMaxPixels decodes within it, except 16-bit
// ones close to that limit.
constexpr size_t kPngDecodeMaxBytes = (size_t)256 << 20;

// Decodes the PNG file into tight RGBA rows (bytes R, G, B, A; 4 x width
// bytes per row, top to bottom). False, with the outputs left as they were,
// when the file cannot be read, is no PNG stb_image decodes, is larger than
// kPngReadMaxSide on a side or kPngReadMaxPixels in all (pngSizeFits), holds
// image data that inflates to less or far more than the picture needs
// (pngDataFits), or needs more than kPngDecodeMaxBytes to decode. Peak memory is at most
// kPngDecodeMaxBytes beside the file's bytes.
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
// Whether the image data, inflated, is as long as the header's picture needs
// and at most twice that (counted through a small window, before any memory
// is taken for it). The chunks must fit (pngChunksFit).
bool pngDataFits(const uint8_t *data, size_t size);
// Whether a width x height picture is within kPngReadMaxSide and
// kPngReadMaxPixels.
bool pngSizeFits(int64_t width, int64_t height);

}  // namespace cx
