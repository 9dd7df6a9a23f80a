// The small-picture decoder's header check and decode over arbitrary bytes:
// whatever it accepts must match the size its header states, lie within the
// edge limit and hold exactly four bytes per pixel.
#include "host/png_small.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint32_t kMaxSide = 2048;
    uint32_t width = 0, height = 0;
    const bool header = cx::pngHeaderEdges(data, size, width, height);
    cx::SmallPng picture;
    if (!cx::decodePngWithin(data, size, kMaxSide, picture))
        return 0;
    if (!header || picture.width < 1 || picture.height < 1 || (uint32_t)picture.width != width ||
        (uint32_t)picture.height != height || width > kMaxSide || height > kMaxSide ||
        picture.rgba.size() != (size_t)width * height * 4)
        abort();
    return 0;
}
