// PNG files written by the program (save-state thumbnails, frame dumps and
// window screenshots), through the core's PNG encoder.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

// Writes width x height XRGB8888 pixels (rows packed, top to bottom) as an
// RGB PNG file of that size. The file is replaced as a whole
// (writeFileAtomic): a failed encode or write leaves an existing file as it
// was. False when nothing was written.
bool writePngXrgb(const std::string &path, const uint32_t *pixels, uint32_t width, uint32_t height);

// The same for width x height RGBA8 pixels (four bytes each, red first),
// written as an RGBA PNG file.
bool writePngRgba(const std::string &path, const uint8_t *pixels, uint32_t width, uint32_t height);

}  // namespace cx
