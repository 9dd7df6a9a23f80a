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

// The pixels whose colour differs between two pictures of one size (more
// than all of them when the sizes differ).
inline size_t DifferingPixels(const Screenshot &a, const Screenshot &b)
{
    if (a.width != b.width || a.height != b.height)
        return (size_t)a.width * a.height + (size_t)b.width * b.height + 1;
    size_t n = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return n;
}

inline bool NearRgb(const uint8_t *pixel, int r, int g, int b, int tolerance)
{
    return abs(pixel[0] - r) <= tolerance && abs(pixel[1] - g) <= tolerance && abs(pixel[2] - b) <= tolerance;
}

inline std::string RgbText(const uint8_t *pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// A rectangle of a screenshot: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct ShotArea {
    uint32_t x0, y0, x1, y1;
};

inline ShotArea WholeShot(const Screenshot &shot)
{
    return {0, 0, shot.width, shot.height};
}

// Pixels of the area whose colours in two shots of one size are further
// apart than the tolerance; the most a size_t holds when the sizes differ.
inline size_t DifferingPixels(const Screenshot &a, const Screenshot &b, ShotArea area, int tolerance = 0)
{
    if (a.width != b.width || a.height != b.height || area.x1 > a.width || area.y1 > a.height)
        return (size_t)-1;
    size_t n = 0;
    for (uint32_t y = area.y0; y < area.y1; ++y)
        for (uint32_t x = area.x0; x < area.x1; ++x) {
            const uint8_t *q = b.At(x, y);
            n += !NearRgb(a.At(x, y), q[0], q[1], q[2], tolerance);
        }
    return n;
}
