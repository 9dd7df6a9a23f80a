/*
 * Encodes pixel buffers as PNG with PngEncode and writes them through writeFileAtomic.
 * writePngXrgb first repacks each 32-bit XRGB pixel into three bytes R, G, B. writePngRgba hands
 * its bytes to the encoder as they are. Both refuse null pixels or a zero edge before encoding
 * anything.
 */
#include "host/png_write.h"

#include "common/png.h"
#include "host/paths.h"

#include <stdlib.h>

#include <vector>

namespace cx {

namespace {

// Encodes and replaces the file as a whole.
bool writeEncoded(const std::string &path, const uint8_t *samples, uint32_t width, uint32_t height,
                  uint32_t channels)
{
    size_t size = 0;
    uint8_t *file = PngEncode(samples, width, height, channels, &size);
    if (!file)
        return false;
    const bool written = writeFileAtomic(path, file, size);
    // The encoded buffer is released with free whether or not the write went through.
    free(file);
    return written;
}

}  // namespace

bool writePngXrgb(const std::string &path, const uint32_t *pixels, uint32_t width, uint32_t height)
{
    if (!pixels || width == 0 || height == 0)
        return false;
    // Counted in size_t, so a large width times height does not wrap in 32 bits.
    const size_t count = (size_t)width * height;
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        // For example 0x00FF8040 gives the bytes FF, 80, 40; the top byte is dropped.
        rgb[i * 3 + 0] = (uint8_t)(p >> 16);
        rgb[i * 3 + 1] = (uint8_t)(p >> 8);
        rgb[i * 3 + 2] = (uint8_t)p;
    }
    return writeEncoded(path, rgb.data(), width, height, 3);
}

bool writePngRgba(const std::string &path, const uint8_t *pixels, uint32_t width, uint32_t height)
{
    if (!pixels || width == 0 || height == 0)
        return false;
    return writeEncoded(path, pixels, width, height, 4);
}

}  // namespace cx
