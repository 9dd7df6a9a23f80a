// Synthetic cartridge images for the content-id tests: sizes around the
// 1 MiB multiples with the 0x04 0x04 0x04 0x04 marker at the offset a plain
// image carries it (1024) and where a 512-byte header moves it (1536), each
// with the header length the id must leave out. The bytes are a fixed
// pseudo-random pattern, so every byte of the hashed range changes the CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cartidtest {

constexpr size_t kMiB = 1048576;

struct ImageCase {
    const char *name;
    size_t size;
    bool markAt1024;
    bool markAt1536; // at 1539 bytes only the three bytes that fit
    size_t skip;     // the header the id leaves out: 0 or 512
};

inline const std::vector<ImageCase> &imageCases()
{
    static const std::vector<ImageCase> cases = {
        {"exactly 2 MiB, marker at 1536", 2 * kMiB, false, true, 0},
        {"2 MiB + 512, marker at 1536", 2 * kMiB + 512, false, true, 512},
        {"2 MiB + 512, no marker", 2 * kMiB + 512, false, false, 0},
        {"3 MiB + 100, marker at 1536", 3 * kMiB + 100, false, true, 0},
        {"800 KiB, markers at 1024 and 1536", 800 * 1024, true, true, 0},
        {"800 KiB, marker at 1536 only", 800 * 1024, false, true, 512},
        {"1539 bytes", 1539, false, true, 0},
        {"1540 bytes, marker at 1536", 1540, false, true, 512},
    };
    return cases;
}

inline void fillPattern(uint8_t *out, size_t size, uint32_t seed)
{
    uint32_t x = seed ? seed : 0x9E3779B9u;
    for (size_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Never 0x04, so no marker appears by chance.
        const uint8_t b = (uint8_t)(x >> 24);
        out[i] = b == 4 ? 5 : b;
    }
}

inline void placeMarker(std::vector<uint8_t> &image, size_t offset)
{
    for (size_t i = offset; i < offset + 4 && i < image.size(); i++)
        image[i] = 4;
}

inline std::vector<uint8_t> makeImage(const ImageCase &c, uint32_t seed = 1)
{
    std::vector<uint8_t> image(c.size);
    fillPattern(image.data(), image.size(), seed);
    if (c.markAt1024)
        placeMarker(image, 1024);
    if (c.markAt1536)
        placeMarker(image, 1536);
    return image;
}

}  // namespace cartidtest
