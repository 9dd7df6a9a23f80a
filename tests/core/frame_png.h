// The visible frame (videoBuffer, game_width x game_height) written as an
// RGB PNG through miniz, when the program links it.
#pragma once

#include "libretro_core.h"

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#if __has_include("miniz.h")
#include "miniz.h"
#define CORVANE_HAVE_FRAME_PNG 1
#endif

// False without miniz, without a frame or when the file cannot be written.
inline bool WriteFramePng(const std::string &path)
{
#ifdef CORVANE_HAVE_FRAME_PNG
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
    void *png = tdefl_write_image_to_png_file_in_memory(rgb.data(), (int)game_width, (int)game_height, 3, &len);
    if (!png)
        return false;
    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(png, 1, len, f) == len;
    if (f)
        ok = fclose(f) == 0 && ok;
    mz_free(png);
    return ok;
#else
    (void)path;
    return false;
#endif
}
