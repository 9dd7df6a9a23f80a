// The visible frame (videoBuffer, game_width x game_height) written as an
// RGB PNG, for a look by eye at what a test or corerun produced.
#pragma once

#include "common/png.h"
#include "libretro/libretro_core.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

// False without a frame or when the file cannot be written.
inline bool WriteFramePng(const std::string &path)
{
    if (!videoBuffer || !game_width || !game_height)
        return false;
    std::vector<uint8_t> rgb((size_t)game_width * game_height * 3);
    for (size_t i = 0, n = (size_t)game_width * game_height; i < n; i++) {
        const uint32_t p = videoBuffer[i];
        rgb[i * 3 + 0] = (uint8_t)(p >> 16);
        rgb[i * 3 + 1] = (uint8_t)(p >> 8);
        rgb[i * 3 + 2] = (uint8_t)p;
    }
    size_t len = 0;
    uint8_t *png = PngEncode(rgb.data(), game_width, game_height, 3, &len);
    if (!png)
        return false;
    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(png, 1, len, f) == len;
    if (f)
        ok = fclose(f) == 0 && ok;
    free(png);
    return ok;
}
