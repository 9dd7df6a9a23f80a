#include "debug/debug_memory.h"

#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"

namespace {

struct PokeRange
{
    uint32_t first, last;
    int result;      // the refusal, or 0
    bool registers;  // a register space: writes need the flags (RegisterRule)
};

const PokeRange kPokeRanges[] = {
    {0x000000, 0x1FFFFF, 0, false},   // main RAM
    {0x200000, 0x7FFFFF, -1, false},
    {0x800000, 0xDFFEFF, -3, false},  // cartridge
    {0xDFFF00, 0xDFFFFF, -2, true},   // BUTCH
    {0xE00000, 0xE1FFFF, -3, false},  // boot ROM
    {0xE20000, 0xEFFFFF, -1, false},
    {0xF00000, 0xF003FF, 0, true},    // TOM registers
    {0xF00400, 0xF01FFF, 0, false},   // CLUT, line buffers
    {0xF02000, 0xF02FFF, 0, true},    // GPU and blitter registers
    {0xF03000, 0xF03FFF, 0, false},   // GPU RAM
    {0xF04000, 0xF0FFFF, -1, false},
    {0xF10000, 0xF1AFFF, 0, true},    // JERRY registers
    {0xF1B000, 0xF1CFFF, 0, false},   // DSP RAM
    {0xF1D000, 0xFFFFFF, -1, false},
};

// Registers whose writes start or redirect something: the object list
// pointer, G_CTRL, B_CMD, D_CTRL and the DAC data registers.
const PokeRange kControlRanges[] = {
    {0xF00020, 0xF00023, 0, true}, {0xF02114, 0xF02117, 0, true}, {0xF02238, 0xF0223B, 0, true},
    {0xF1A114, 0xF1A117, 0, true}, {0xF1A148, 0xF1A14F, 0, true},
};

// The row of a 24-bit address (every one has a row).
const PokeRange &RangeOf(uint32_t a)
{
    for (const PokeRange &r : kPokeRanges)
        if (a >= r.first && a <= r.last)
            return r;
    return kPokeRanges[sizeof kPokeRanges / sizeof kPokeRanges[0] - 1];
}

int RegisterRule(uint32_t a, uint32_t flags)
{
    if (!(flags & CX_DEBUG_POKE_REGISTERS))
        return -2;
    for (const PokeRange &r : kControlRanges)
        if (a >= r.first && a <= r.last)
            return flags & CX_DEBUG_POKE_CONTROL ? 0 : -2;
    return 0;
}

void WriteRegisterWord(uint32_t address, uint16_t value) { JaguarWriteWord(address, value, WHO_DEBUGGER); }

}  // namespace

int CXDbgPokeRule(uint32_t address, uint32_t flags)
{
    if (address > 0xFFFFFF)
        return -1;
    const PokeRange &r = RangeOf(address);
    if (r.result)
        return r.result;
    return r.registers ? RegisterRule(address, flags) : 0;
}

void CXDbgWriteByte(uint32_t address, uint8_t value)
{
    const uint32_t a = address & 0xFFFFFF;
    if (a <= 0x1FFFFF && a + 16 - regs.pc <= 31)
        M68KPrefetchSnoop(a, 1);
    JaguarWriteByte(a, value, WHO_DEBUGGER);
}

void (*cxDbgByteWriter)(uint32_t address, uint8_t value) = CXDbgWriteByte;
void (*cxDbgWordWriter)(uint32_t address, uint16_t value) = WriteRegisterWord;

void CXDbgWriteRange(uint32_t address, const uint8_t *bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count;) {
        const uint32_t a = (address + i) & 0xFFFFFF;
        if (!(a & 1) && count - i >= 2 && RangeOf(a).registers) {
            cxDbgWordWriter(a, (uint16_t)(bytes[i] << 8 | bytes[i + 1]));
            i += 2;
        } else {
            cxDbgByteWriter(a, bytes[i]);
            i++;
        }
    }
}
