// The console's 16-bit colour words and 24-bit RGB (0xRRGGBB): RGB16 by
// bit moves, CRY through the core's table of all 65,536 words, fetched once
// per view epoch.
#pragma once

#include "debug/cxdebug.h"

#include <cstdint>
#include <vector>

namespace cx {
class DebugSession;
}

namespace cx::memview {

// How a colour word is read.
enum ColorMode : int { Cry = 0, Rgb16 = 1 };

// Red bits 15-11, blue 10-6, green 5-0, placed at the top of each component.
uint32_t rgb16ToRgb888(uint16_t word);
uint16_t rgb888ToRgb16(uint32_t rgb);

class CryCodec
{
public:
    static constexpr uint32_t kWords = 65536;

    // Entry i: the colour of CRY word i; empty when no table could be had.
    std::vector<uint32_t> table;
    // The core table `build` last read (may be null).
    const cx_debug_iface *source = nullptr;
    // The view epoch `buildFrom` last ran for.
    uint64_t epoch = ~0ull;
    bool failed = false;

    // Asks the session for the table once per view epoch; the table usable.
    bool buildFrom(DebugSession &session);
    // Reads the table straight from the core's debugger table; emulation
    // thread only.
    bool build(const cx_debug_iface *debugTable);
    // The CRY word nearest the colour (the lowest word of equally near
    // ones); 0 without a table.
    uint16_t encode(uint32_t rgb) const;
};

// The colour a word stands for; black for CRY without a table.
uint32_t swatchColor(ColorMode mode, uint16_t word, const CryCodec &codec);
// The word that stands for the colour.
uint16_t encodeSwatch(ColorMode mode, uint32_t rgb, const CryCodec &codec);

}  // namespace cx::memview
