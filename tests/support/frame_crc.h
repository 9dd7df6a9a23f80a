// CRC-32 of the visible frame and of main RAM as the test tools report them:
// the frame hashed row by row, each XRGB8888 pixel as 4 bytes, least
// significant first.
#pragma once

#include "machine/crc32.h"
#include "libretro/libretro.h"
#include "libretro/libretro_core.h"

#include <stdint.h>

#include <vector>

inline uint32_t FrameCRC(void)
{
    if (!videoBuffer || !game_width || !game_height)
        return 0;
    // Filled through a plain pointer: the test code is built unoptimised,
    // where a container call per pixel cost more than the emulation.
    std::vector<uint8_t> bytes((size_t)game_width * game_height * 4);
    uint8_t *out = bytes.data();
    for (uint32_t y = 0; y < game_height; y++) {
        const uint32_t *row = videoBuffer + (size_t)y * game_width;
        for (uint32_t x = 0; x < game_width; x++) {
            const uint32_t p = row[x];
            *out++ = (uint8_t)p;
            *out++ = (uint8_t)(p >> 8);
            *out++ = (uint8_t)(p >> 16);
            *out++ = (uint8_t)(p >> 24);
        }
    }
    return crc32_calcCheckSum(bytes.data(), (uint32_t)bytes.size());
}

inline uint32_t RamCRC(void)
{
    const uint8_t *ram = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SYSTEM_RAM);
    const size_t size = retro_get_memory_size(RETRO_MEMORY_SYSTEM_RAM);
    return ram ? crc32_calcCheckSum(ram, (uint32_t)size) : 0;
}
