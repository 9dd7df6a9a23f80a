// The PNG decoding itself, which needs no SDL (the fuzz targets build it alone).
#include "host/png_read.h"

#include <limits.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

namespace {

// stb_image's allocations, counted per thread so that one decode never
// holds more than kPngDecodeMaxBytes: a refused allocation is stb_image's
// "out of memory" failure, which it handles by freeing what it holds. Each
// block carries its size in front.
constexpr size_t kPngBlockHead = alignof(max_align_t);
thread_local size_t pngHeld = 0;

void *pngMalloc(size_t size)
{
    if (size > cx::kPngDecodeMaxBytes - pngHeld)
        return nullptr;
    auto *block = static_cast<unsigned char *>(malloc(kPngBlockHead + size));
    if (!block)
        return nullptr;
    *reinterpret_cast<size_t *>(block) = size;
    pngHeld += size;
    return block + kPngBlockHead;
}

void pngFree(void *p)
{
    if (!p)
        return;
    unsigned char *block = static_cast<unsigned char *>(p) - kPngBlockHead;
    pngHeld -= *reinterpret_cast<size_t *>(block);
    free(block);
}

void *pngRealloc(void *p, size_t size)
{
    if (!p)
        return pngMalloc(size);
    unsigned char *block = static_cast<unsigned char *>(p) - kPngBlockHead;
    const size_t was = *reinterpret_cast<size_t *>(block);
    if (size > was && size - was > cx::kPngDecodeMaxBytes - pngHeld)
        return nullptr;
    auto *grown = static_cast<unsigned char *>(realloc(block, kPngBlockHead + size));
    if (!grown)
        return nullptr;
    *reinterpret_cast<size_t *>(grown) = size;
    pngHeld = pngHeld - was + size;
    return grown + kPngBlockHead;
}

}  // namespace

#define STBI_MALLOC(size) pngMalloc(size)
#define STBI_REALLOC(p, size) pngRealloc(p, size)
#define STBI_FREE(p) pngFree(p)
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

namespace {

uint32_t pngBe32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The bytes the image data of this header inflates to: per row (per row of
// each of the seven passes when interlaced) a filter byte and the row's
// pixels packed at their bit depth. 0 for a header no decoder takes.
uint64_t pngRawBytes(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace)
{
    uint64_t channels = 0;
    switch (colourType) {
    case 0: case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
    }
    const uint64_t bits = channels * depth;
    const auto rows = [bits](uint64_t w, uint64_t h) { return w && h ? h * ((w * bits + 7) / 8 + 1) : 0; };
    if (!interlace)
        return rows(width, height);
    static const uint8_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint8_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass)
        total += rows(((uint64_t)width + dx[pass] - 1 - x0[pass]) / dx[pass],
                      ((uint64_t)height + dy[pass] - 1 - y0[pass]) / dy[pass]);
    return total;
}

}  // namespace

bool pngDataFits(const uint8_t *data, size_t size)
{
    // Apple's CgBI files carry raw deflate data without the zlib header.
    size_t at = 8;
    const bool apple = size >= 20 && memcmp(data + 12, "CgBI", 4) == 0;
    if (apple)
        at += 12 + pngBe32(data + 8);
    if (size < at + 8 + 13 || memcmp(data + at + 4, "IHDR", 4) != 0 || pngBe32(data + at) != 13)
        return false;
    const uint8_t *ihdr = data + at + 8;
    const uint64_t expected = pngRawBytes(pngBe32(ihdr), pngBe32(ihdr + 4), ihdr[8], ihdr[9], ihdr[12]);
    if (expected == 0)
        return false;
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, apple ? -MAX_WBITS : MAX_WBITS) != Z_OK)
        return false;
    // The data is inflated into a small window and only counted.
    unsigned char window[16384];
    int result = Z_OK;
    while (result == Z_OK && at + 12 <= size && memcmp(data + at + 4, "IEND", 4) != 0) {
        const uint32_t length = pngBe32(data + at);
        if (length > size - at - 12)
            break;
        if (memcmp(data + at + 4, "IDAT", 4) == 0) {
            stream.next_in = const_cast<Bytef *>(data + at + 8);
            stream.avail_in = length;
            while (result == Z_OK && stream.avail_in > 0 && stream.total_out <= 2 * expected) {
                stream.next_out = window;
                stream.avail_out = sizeof window;
                result = inflate(&stream, Z_NO_FLUSH);
                if (result == Z_BUF_ERROR)
                    result = Z_OK;  // no progress without more input
            }
        }
        at += 12 + (size_t)length;
    }
    const uint64_t inflated = stream.total_out;
    inflateEnd(&stream);
    // Less than the picture needs is refused by the decoder as well; more is
    // what it would otherwise keep growing its buffer for.
    return inflated >= expected && inflated <= 2 * expected && result != Z_DATA_ERROR && result != Z_MEM_ERROR &&
           result != Z_NEED_DICT && result != Z_STREAM_ERROR;
}

bool pngSizeFits(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kPngReadMaxSide && height <= kPngReadMaxSide &&
           width * height <= kPngReadMaxPixels;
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
    if (!pngSizeFits(w, h) || !pngChunksFit(data, size) || !pngDataFits(data, size))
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
