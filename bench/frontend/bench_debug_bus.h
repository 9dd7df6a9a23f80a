// A 16 MiB bus of random bytes behind a debugger interface table, for the
// benchmarks of the debugger's pictures: reads past its end fail, and CRY
// colours come out as grey levels.
#pragma once

#include "debug/cxdebug.h"

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

inline std::vector<uint8_t> &benchBusBytes()
{
    static std::vector<uint8_t> bytes;
    return bytes;
}

inline int benchBusPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    const std::vector<uint8_t> &bus = benchBusBytes();
    if ((uint64_t)address + count > bus.size())
        return -1;
    memcpy(out, bus.data() + address, count);
    return (int)count;
}

inline uint32_t benchBusCry(uint32_t cry)
{
    const uint32_t y = cry & 0xFF;
    return y << 16 | ((cry >> 8) & 0xFF) << 8 | y;
}

// Fills the bus's first `filled` bytes from `rng` (the rest stay zero) and
// returns the table that reads it.
inline cx_debug_iface benchBusTable(std::mt19937 &rng, uint32_t filled)
{
    std::vector<uint8_t> &bus = benchBusBytes();
    bus.assign(0x1000000, 0);
    for (uint32_t i = 0; i < filled; ++i)
        bus[i] = (uint8_t)rng();
    cx_debug_iface table = {};
    table.size = sizeof table;
    table.version = 1;
    table.peek = benchBusPeek;
    table.cry_to_rgb = benchBusCry;
    return table;
}

// Gives the bus's memory back.
inline void benchBusRelease()
{
    benchBusBytes() = std::vector<uint8_t>();
}
