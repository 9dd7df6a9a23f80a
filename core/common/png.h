// PNG files of the texture dump and texture packs: an 8-bit writer, and a
// reader for the subset packs use (8-bit samples, no interlace, colour types
// 0, 2, 3, 4 and 6). Writing goes through miniz; reading inflates with zlib
// into a buffer of exactly the size the header implies.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define PNG_MAX_PIXELS 0x100000u
#define PNG_MAX_SIDE 65535u

struct PngImage
{
    uint32_t width;
    uint32_t height;
    uint8_t colorType;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    uint8_t channels;   // samples per pixel: 1, 3, 1, 2, 4
    uint8_t *rows;      // width * channels * height bytes, rows top to bottom, unfiltered
    uint8_t *palette;   // 768 bytes (PLTE copied in, the rest zero), or null
};

// Encodes width x height pixels of `channels` 8-bit samples (1 grey, 2 grey +
// alpha, 3 RGB, 4 RGBA), rows top to bottom. Returns a malloc'd file image
// and its size, or null.
uint8_t *PngEncode(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels, size_t *size);

// Decodes a file image into `out` (free it with PngImageFree). Returns null
// on success, else the reason: "corrupt", "bit depth != 8", "interlaced",
// "unsupported color type" or "bad dimensions". Chunk CRCs are not checked.
// The image data is inflated into a buffer of exactly the expected size.
const char *PngDecode(const uint8_t *data, size_t size, PngImage *out);
void PngImageFree(PngImage *image);
