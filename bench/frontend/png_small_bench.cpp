// Decoding and shrinking downloaded pictures as covers and achievement
// pictures are made on their workers: 1,000 generated 512 x 512 PNGs (16
// distinct gradients, cycled) through the shared decoder down to 128 x 128.
#include "bench/bench.h"

#include "common/png.h"
#include "host/png_small.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {

// Builds an opaque 512 × 512 RGBA gradient and encodes it as a PNG. The seed shifts every channel,
// so pixel (0, 0) is (0, 0, 0, 255) for seed 0 and (16, 7, 1, 255) for seed 1.
std::vector<uint8_t> gradientPng(uint32_t seed)
{
    const uint32_t side = 512;
    std::vector<uint8_t> pixels((size_t)side * side * 4);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t *p = &pixels[((size_t)y * side + x) * 4];
            p[0] = (uint8_t)(x + seed * 16);
            p[1] = (uint8_t)(y + seed * 7);
            p[2] = (uint8_t)((x ^ y) + seed);
            p[3] = 0xFF;
        }
    size_t size = 0;
    // PngEncode returns a buffer that is released with free below. When it returns null, the
    // function returns an empty vector.
    uint8_t *file = PngEncode(pixels.data(), side, side, 4, &size);
    std::vector<uint8_t> bytes;
    if (file)
        bytes.assign(file, file + size);
    free(file);
    return bytes;
}

void png_small_decode()
{
    const int kPictures = 1000, kDistinct = 16;
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < kDistinct; ++i)
        files.push_back(gradientPng((uint32_t)i));
    int decoded = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPictures; ++i) {
        // i % 16 cycles through the 16 files, so each is decoded 62 or 63 times.
        const std::vector<uint8_t> &file = files[(size_t)i % files.size()];
        cx::SmallPng picture;
        // A picture counts only when decodeSmallPng succeeds and the result is 128 wide.
        decoded += cx::decodeSmallPng(file.data(), file.size(), 2048, 128, picture) && picture.width == 128;
    }
    const double seconds = benchSeconds(start);
    // The rate divides by all 1,000 attempts, including any that failed.
    printf("  decodeSmallPng 512x512 -> 128x128: %.0f pictures per second (%d of %d decoded)\n",
           kPictures / seconds, decoded, kPictures);
}

}  // namespace

CORVANE_BENCH(png_small_decode);
