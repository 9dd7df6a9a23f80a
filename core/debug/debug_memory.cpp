#include "debug/debug_memory.h"

#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"

namespace {

struct PokeRange
{
    uint32_t first, last;
    int result;  // 1: a register space, see RegisterRule
};

const PokeRange kPokeRanges[] = {
    {0x000000, 0x1FFFFF, 0},   // main RAM
    {0x200000, 0x7FFFFF, -1},
    {0x800000, 0xDFFEFF, -3},  // cartridge
    {0xDFFF00, 0xDFFFFF, -2},  // BUTCH
    {0xE00000, 0xE1FFFF, -3},  // boot ROM
    {0xE20000, 0xEFFFFF, -1},
    {0xF00000, 0xF003FF, 1},   // TOM registers
    {0xF00400, 0xF01FFF, 0},   // CLUT, line buffers
    {0xF02000, 0xF02FFF, 1},   // GPU and blitter registers
    {0xF03000, 0xF03FFF, 0},   // GPU RAM
    {0xF04000, 0xF0FFFF, -1},
    {0xF10000, 0xF1AFFF, 1},   // JERRY registers
    {0xF1B000, 0xF1CFFF, 0},   // DSP RAM
    {0xF1D000, 0xFFFFFF, -1},
};

// Registers whose writes start or redirect something: the object list
// pointer, G_CTRL, B_CMD, D_CTRL and the DAC data registers.
const PokeRange kControlRanges[] = {
    {0xF00020, 0xF00023, 0}, {0xF02114, 0xF02117, 0}, {0xF02238, 0xF0223B, 0},
    {0xF1A114, 0xF1A117, 0}, {0xF1A148, 0xF1A14F, 0},
};

int RegisterRule(uint32_t a, uint32_t flags)
{
    if (!(flags & CXDBG_POKE_REGISTERS))
        return -2;
    for (const PokeRange &r : kControlRanges)
        if (a >= r.first && a <= r.last)
            return flags & CXDBG_POKE_CONTROL ? 0 : -2;
    return 0;
}

}  // namespace

int CXDbgPokeRule(uint32_t address, uint32_t flags)
{
    if (address > 0xFFFFFF)
        return -1;
    for (const PokeRange &r : kPokeRanges)
        if (address >= r.first && address <= r.last)
            return r.result == 1 ? RegisterRule(address, flags) : r.result;
    return -1;
}

void CXDbgWriteByte(uint32_t address, uint8_t value)
{
    const uint32_t a = address & 0xFFFFFF;
    if (a <= 0x1FFFFF && a + 16 - regs.pc <= 31)
        M68KPrefetchSnoop(a, 1);
    JaguarWriteByte(a, value, WHO_DEBUGGER);
}
