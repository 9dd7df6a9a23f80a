// The program's screenshots read back for pixel checks.
#pragma once

#include "common/png.h"

#include <stdint.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// A decoded screenshot, rows top to bottom.
struct Screenshot {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> rows;

    const uint8_t *At(uint32_t x, uint32_t y) const { return rows.data() + ((size_t)y * width + x) * channels; }

    // The number of colours in a band of rows.
    size_t Colours(uint32_t top, uint32_t bottom) const
    {
        std::set<uint32_t> seen;
        for (uint32_t y = top; y < bottom && y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t *p = At(x, y);
                seen.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
            }
        return seen.size();
    }
};

// False when the file is missing, does not decode or has no colour.
inline bool ReadScreenshot(const std::string &path, Screenshot &shot)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngImage image{};
    if (bytes.empty() || PngDecode(bytes.data(), bytes.size(), &image) != nullptr)
        return false;
    shot.width = image.width;
    shot.height = image.height;
    shot.channels = image.channels;
    shot.rows.assign(image.rows, image.rows + (size_t)image.width * image.height * image.channels);
    PngImageFree(&image);
    return shot.channels >= 3;
}

inline bool NearRgb(const uint8_t *pixel, int r, int g, int b, int tolerance)
{
    return abs(pixel[0] - r) <= tolerance && abs(pixel[1] - g) <= tolerance && abs(pixel[2] - b) <= tolerance;
}

inline std::string RgbText(const uint8_t *pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}
