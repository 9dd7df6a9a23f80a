// The header check and the full decode of a small picture; no SDL here, so
// the fuzz build compiles this file alone.
#include "host/png_small.h"

#include "host/png_read.h"

#include <algorithm>
#include <cstring>

namespace cx {

const uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

namespace {

const uint8_t kPngSmallIhdr[8] = {0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R'};

uint32_t bigEndian32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

}  // namespace

bool pngHeaderEdges(const uint8_t *data, size_t size, uint32_t &width, uint32_t &height)
{
    if (!data || size < 24 || std::memcmp(data, kPngSignature, 8) != 0 ||
        std::memcmp(data + 8, kPngSmallIhdr, 8) != 0)
        return false;
    width = bigEndian32(data + 16);
    height = bigEndian32(data + 20);
    return true;
}

bool decodePngWithin(const uint8_t *data, size_t size, uint32_t maxSide, SmallPng &out)
{
    uint32_t w = 0, h = 0;
    if (!pngHeaderEdges(data, size, w, h) || w < 1 || h < 1 || w > maxSide || h > maxSide)
        return false;
    SmallPng decoded;
    // The reader checks the header again itself and stops at its own limit.
    if (!readPngRgbaMemory(data, size, decoded.rgba, decoded.width, decoded.height) ||
        (uint32_t)decoded.width != w || (uint32_t)decoded.height != h)
        return false;
    out = std::move(decoded);
    return true;
}

void fitPngEdges(int width, int height, int maxEdge, int &fitWidth, int &fitHeight)
{
    const int64_t longest = std::max<int64_t>({width, height, maxEdge, 1});
    const int64_t edge = std::max(maxEdge, 1);
    fitWidth = (int)std::max<int64_t>((int64_t)width * edge / longest, 1);
    fitHeight = (int)std::max<int64_t>((int64_t)height * edge / longest, 1);
}

}  // namespace cx
