// ORI, ANDI, EORI, SUBI, ADDI and CMPI with a data destination (opcode
// line 0): the immediate, then the destination's words; the destination is
// read, combined and (except CMPI) written back at the same address.
#include "gen.h"

bool matchImmediate(const HandlerSpec &h)
{
    if ((h.opcode >> 12) != 0 || h.smode != Immd)
        return false;
    switch (h.mnemonic) {
    case i_OR: case i_AND: case i_EOR: case i_SUB: case i_ADD: case i_CMP: return true;
    default: return false;
    }
}

void emitImmediate(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const int size = h.size;
    const bool isLong = size == sz_long;
    const bool compare = h.mnemonic == i_CMP;
    int cycles;
    if (h.dmode == Dreg)
        cycles = compare ? (isLong ? 14 : 8) : (isLong ? 16 : 8);
    else
        cycles = (compare ? (isLong ? 12 : 8) : (isLong ? 20 : 12)) + eaTime(h.dmode, size);

    g.begin(h.mnemonic, cycles);
    Operand src = g.source(size);
    Operand dst = g.dest(size);
    g.checkAddress(dst);
    g.read(dst);
    g.step(dst);

    const char *mask = sizeMask(size);
    switch (h.mnemonic) {
    case i_OR: g.line("const uint32_t res = dst | src;"); break;
    case i_AND: g.line("const uint32_t res = dst & src;"); break;
    case i_EOR: g.line("const uint32_t res = dst ^ src;"); break;
    case i_ADD: g.line("const uint32_t res = (dst + src) & %s;", mask); break;
    default: g.line("const uint32_t res = (dst - src) & %s;", mask); break;
    }
    switch (h.mnemonic) {
    case i_ADD: g.flagsAdd(size, "src", "dst", "res", true); break;
    case i_SUB: g.flagsSub(size, "src", "dst", "res", true); break;
    case i_CMP: g.flagsSub(size, "src", "dst", "res", false); break;
    default: g.flagsLogic(size, "res"); break;
    }
    if (compare)
        g.advancePC();
    else
        g.store(dst, "res");
    g.ret();
}
