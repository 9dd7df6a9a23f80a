// The PNG decoding itself, which needs no SDL (the fuzz targets build it alone).
#include "host/png_read.h"

#include <limits.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cx {

bool pngChunksFit(const uint8_t *data, size_t size)
{
    // The signature, then chunks of length, type, data and CRC.
    size_t at = 8;
    bool imageBytes = false;
    if (!data || size < at)
        return false;
    while (at < size) {
        if (size - at < 12)
            return false;
        const uint64_t length = (uint64_t)data[at] << 24 | (uint64_t)data[at + 1] << 16 |
                                (uint64_t)data[at + 2] << 8 | data[at + 3];
        if (length > size - at - 12)
            return false;
        const bool end = data[at + 4] == 'I' && data[at + 5] == 'E' && data[at + 6] == 'N' && data[at + 7] == 'D';
        const bool image = data[at + 4] == 'I' && data[at + 5] == 'D' && data[at + 6] == 'A' && data[at + 7] == 'T';
        // stb_image copies an empty first IDAT into a buffer it has not made
        // yet; no writer starts the image data with one.
        if (image && length == 0 && !imageBytes)
            return false;
        imageBytes = imageBytes || image;
        at += 12 + (size_t)length;
        if (end)
            break;
    }
    return true;
}

bool readPngRgbaMemory(const uint8_t *data, size_t size, std::vector<uint8_t> &rgba, int &width, int &height)
{
    if (!data || size == 0 || size > (size_t)INT_MAX)
        return false;
    int w = 0, h = 0, channels = 0;
    // The header first: a picture too large is refused before any memory
    // is taken for it.
    if (!stbi_info_from_memory(data, (int)size, &w, &h, &channels))
        return false;
    if (w <= 0 || h <= 0 || w > kPngReadMaxSide || h > kPngReadMaxSide || !pngChunksFit(data, size))
        return false;
    stbi_uc *pixels = stbi_load_from_memory(data, (int)size, &w, &h, &channels, 4);
    if (!pixels)
        return false;
    rgba.assign(pixels, pixels + (size_t)w * (size_t)h * 4);
    stbi_image_free(pixels);
    width = w;
    height = h;
    return true;
}

}  // namespace cx
