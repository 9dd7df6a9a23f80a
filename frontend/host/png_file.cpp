/*
 * writePngXrgb unpacks XRGB rows into packed RGB and passes them to writePng, which encodes
 * through PngEncode, writes the bytes with writeFileAtomic and frees the encoder's buffer.
 */
#include "host/png_file.h"

#include "common/png.h"
#include "host/paths.h"

#include <stdlib.h>

#include <vector>

namespace cx {

bool writePng(const std::string &path, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels)
{
    if (!pixels || width == 0 || height == 0)
        return false;
    size_t size = 0;
    uint8_t *file = PngEncode(pixels, width, height, channels, &size);
    if (!file)
        return false;
    const bool written = writeFileAtomic(path, file, size);
    // Freed whether or not the write succeeded.
    free(file);
    return written;
}

bool writePngXrgb(const std::string &path, const uint32_t *pixels, uint32_t width, uint32_t height, size_t pitch)
{
    if (!pixels || width == 0 || height == 0 || pitch < width)
        return false;
    // 320 x 240 pixels need 230,400 bytes.
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    uint8_t *out = rgb.data();
    for (uint32_t y = 0; y < height; ++y) {
        // pitch counts pixels, not bytes.
        const uint32_t *row = pixels + (size_t)y * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            // Bits 23-16, 15-8 and 7-0 become R, G, B.
            const uint32_t p = row[x];
            *out++ = (uint8_t)(p >> 16);
            *out++ = (uint8_t)(p >> 8);
            *out++ = (uint8_t)p;
        }
    }
    return writePng(path, rgb.data(), width, height, 3);
}

}  // namespace cx
