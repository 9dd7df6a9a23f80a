// BTST, BCHG, BCLR and BSET: the bit number in a data register (dynamic) or
// in an extension word (static). A data register is a long (bit number
// modulo 32), anything else a byte in memory (modulo 8), so nothing faults.
// Only Z changes.
#include "m68k/gen/gen.h"

bool matchBits(const HandlerSpec &h)
{
    return h.mnemonic == i_BTST || h.mnemonic == i_BCHG || h.mnemonic == i_BCLR || h.mnemonic == i_BSET;
}

void emitBits(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool isStatic = h.smode != Dreg;
    const bool test = h.mnemonic == i_BTST;
    const bool reg = h.dmode == Dreg;
    int cycles;
    if (reg)
        cycles = (isStatic ? 4 : 0) + (test ? 6 : 8);  // BCLR: 2 more from bit 16 up
    else
        cycles = (isStatic ? 4 : 0) + (test ? 4 : 8) + eaTime(h.dmode, sz_byte);
    g.begin(h.mnemonic, cycles);

    Operand src = g.source(sz_long);
    g.read(src);
    Operand dst = g.dest(reg ? sz_long : sz_byte);
    g.read(dst);
    g.step(dst);
    g.line("const uint32_t bit = %s & %d;", src.value.c_str(), reg ? 31 : 7);
    g.line("regs.zFlag = ((dst >> bit) & 1) ^ 1;");

    std::string changed;
    switch (h.mnemonic) {
    case i_BCHG: changed = "dst ^ (1u << bit)"; break;
    case i_BCLR: changed = "dst & ~(1u << bit)"; break;
    case i_BSET: changed = "dst | (1u << bit)"; break;
    default: break;
    }
    if (test)
        g.advancePC();
    else
        g.store(dst, changed);
    if (reg && h.mnemonic == i_BCLR)
        g.ret("bit < 16 ? " + std::to_string(cycles) + " : " + std::to_string(cycles + 2));
    else
        g.ret();
}
