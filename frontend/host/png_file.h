// The program's PNG files (frame dumps, screenshots, save-state thumbnails):
// pixels are encoded by the core's PNG writer and the file is written whole
// through writeFileAtomic, so a reader never sees half a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cx {

// width x height pixels of `channels` 8-bit samples (3 RGB, 4 RGBA), rows
// packed top to bottom. False when the picture is empty or too large, or the
// file cannot be written.
bool writePng(const std::string &path, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels);

// 32-bit XRGB8888 pixels (the core's frame format) as an RGB picture; rows
// are `pitch` pixels apart (at least width). The top byte is dropped.
bool writePngXrgb(const std::string &path, const uint32_t *pixels, uint32_t width, uint32_t height, size_t pitch);

}  // namespace cx
