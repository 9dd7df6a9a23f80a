// Pictures the program reads from disk or a server (covers, thumbnails,
// state shots) over arbitrary bytes: the full-size reader over stb_image and
// the cover decode that scales down. Whatever either accepts has the stated
// size, within its limits (sides and pixels), four bytes a pixel.
#include "host/png_read.h"
#include "library/library_art.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (cx::readPngRgbaMemory(data, size, rgba, width, height) &&
        (!cx::pngSizeFits(width, height) || rgba.size() != (size_t)width * height * 4))
        abort();
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> cover;
    if (cx::lib::decodePng(bytes, width, height, cover) &&
        (width < 1 || height < 1 || std::max(width, height) > cx::lib::kCoverMaxSide ||
         cover.size() != (size_t)width * height * 4))
        abort();
    return 0;
}
