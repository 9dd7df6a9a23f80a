// The console's memory regions as the core's debugger table lists them,
// written out for the memory tools' tests and fuzz target (the real-core
// tests check the core's own list against the same rules).
#pragma once

#include "debug/cxdebug.h"

#include <vector>

namespace memview_test {

inline const std::vector<cx_debug_region> &consoleRegions()
{
    static const std::vector<cx_debug_region> regions = {
        {"DRAM", 0x000000, 0x200000, CX_DEBUG_REGION_RAM, 0},
        {"Cartridge", 0x800000, 0x5FFF00, CX_DEBUG_REGION_ROM, 0},
        {"BUTCH", 0xDFFF00, 0x100, CX_DEBUG_REGION_REGISTERS | CX_DEBUG_REGION_NEVER_WRITABLE, 0},
        {"BIOS", 0xE00000, 0x20000, CX_DEBUG_REGION_ROM, 0},
        {"TOM regs", 0xF00000, 0x400, CX_DEBUG_REGION_REGISTERS, 0},
        {"CLUT", 0xF00400, 0x400, CX_DEBUG_REGION_RAM, 0},
        {"TOM LBUF", 0xF00800, 0x1800, CX_DEBUG_REGION_RAM, 0},
        {"GPU/blitter regs", 0xF02000, 0x1000, CX_DEBUG_REGION_REGISTERS, 0},
        {"GPU RAM", 0xF03000, 0x1000, CX_DEBUG_REGION_RAM, 0},
        {"JERRY regs", 0xF10000, 0xB000, CX_DEBUG_REGION_REGISTERS, 0},
        {"DSP RAM", 0xF1B000, 0x2000, CX_DEBUG_REGION_RAM, 0},
    };
    return regions;
}

}  // namespace memview_test
