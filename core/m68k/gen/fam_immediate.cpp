// ORI, ANDI, EORI, SUBI, ADDI and CMPI with a data destination (opcode
// line 0): the immediate, then the destination's words; the destination is
// read, combined and (except CMPI) written back at the same address.
#include "m68k/gen/gen.h"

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
    g.fetch(dst);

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

// ORI, ANDI and EORI to CCR (any privilege; only the low byte of SR can
// change) and to SR (supervisor only: in user mode exception 8 is taken
// before the immediate word is read, with pc still on the instruction).
bool matchImmediateSR(const HandlerSpec &h)
{
    return h.mnemonic == i_ORSR || h.mnemonic == i_ANDSR || h.mnemonic == i_EORSR;
}

void emitImmediateSR(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool toSR = h.size == sz_word;
    g.begin(h.mnemonic, 20);
    if (toSR) {
        g.open("if (!regs.supervisorBit)");
        g.line("Exception(8);");
        g.line("return %d;", g.baseCycles());
        g.close();
    }
    g.line("MakeSR();");
    Operand src = g.source(sz_word);
    const char *v = src.value.c_str();
    switch (h.mnemonic) {
    case i_ORSR:
        g.line("regs.srImage = uint16_t(regs.srImage | (%s & %s));", v, toSR ? "0xFFFFu" : "0xFFu");
        break;
    case i_ANDSR:
        g.line("regs.srImage = uint16_t(regs.srImage & (%s | %s));", v, toSR ? "0u" : "0xFF00u");
        break;
    default:
        g.line("regs.srImage = uint16_t(regs.srImage ^ (%s & %s));", v, toSR ? "0xFFFFu" : "0xFFu");
        break;
    }
    g.line("MakeFromSR();");
    g.advancePC();
    g.ret();
}
