// Single-operand instructions of opcode line 4: NEGX, CLR, NEG, NOT, NBCD,
// TST, TAS, SWAP and EXT. A memory operand is read (CLR too, discarding the
// value), its register stepped, the result computed, pc advanced and the
// result written back at the same address; TST only reads.
#include "m68k/gen/gen.h"

bool matchSingle(const HandlerSpec &h)
{
    switch (h.mnemonic) {
    case i_NEGX: case i_CLR: case i_NEG: case i_NOT: case i_NBCD:
    case i_TST: case i_TAS: case i_SWAP: case i_EXT:
        return true;
    default:
        return false;
    }
}

static int singleCycles(const HandlerSpec &h)
{
    const bool reg = h.smode == Dreg || h.smode == Areg;
    const bool isLong = h.size == sz_long;
    switch (h.mnemonic) {
    case i_NBCD: return reg ? 6 : 8 + eaTime(h.smode, sz_byte);
    case i_TAS: return reg ? 4 : 10 + eaTime(h.smode, sz_byte);
    case i_TST: return reg ? 4 : 4 + eaTime(h.smode, h.size);
    case i_SWAP: case i_EXT: return 4;
    default:  // NEGX, NEG, NOT, CLR
        if (isLong)
            return reg ? 6 : 12 + eaTime(h.smode, sz_long);
        return reg ? 4 : 8 + eaTime(h.smode, h.size);
    }
}

// Result and flags from the operand value `src`; leaves the result in `res`.
static void emitOperation(Gen &g, int size)
{
    const HandlerSpec &h = g.spec();
    const int top = sizeBits(size) - 1;
    const char *mask = sizeMask(size);
    switch (h.mnemonic) {
    case i_NEGX:
        g.line("const uint32_t res = (0u - src - regs.xFlag) & %s;", mask);
        g.line("const uint32_t sm = (src >> %d) & 1, rm = (res >> %d) & 1;", top, top);
        g.line("regs.vFlag = sm & rm;");
        g.line("regs.cFlag = sm | rm;");
        g.line("regs.xFlag = regs.cFlag;");
        g.line("regs.nFlag = rm;");
        g.line("if (res != 0)");
        g.line("\tregs.zFlag = 0;");
        break;
    case i_NEG:
        g.line("const uint32_t res = (0u - src) & %s;", mask);
        g.line("const uint32_t sm = (src >> %d) & 1, rm = (res >> %d) & 1;", top, top);
        g.line("regs.vFlag = sm & rm;");
        g.line("regs.cFlag = src != 0;");
        g.line("regs.xFlag = regs.cFlag;");
        g.line("regs.nFlag = rm;");
        g.line("regs.zFlag = res == 0;");
        break;
    case i_NOT:
        g.line("const uint32_t res = ~src & %s;", mask);
        g.flagsLogic(size, "res");
        break;
    case i_CLR:
        if (g.spec().smode != Dreg)
            g.line("(void)src;  // read for its side effect only");
        g.line("const uint32_t res = 0;");
        g.line("regs.nFlag = 0;");
        g.line("regs.zFlag = 1;");
        g.line("regs.vFlag = 0;");
        g.line("regs.cFlag = 0;");
        break;
    case i_NBCD:
        // Decimal 0 - operand - X in unsigned 16-bit steps; V is left alone.
        g.line("uint16_t lo = uint16_t(0u - (src & 0x0Fu) - regs.xFlag);");
        g.line("const uint16_t hi = uint16_t(0u - (src & 0xF0u));");
        g.line("if (lo > 9)");
        g.line("\tlo = uint16_t(lo - 6);");
        g.line("uint16_t sum = uint16_t(hi + lo);");
        g.line("const uint32_t borrow = (sum & 0x1F0u) > 0x90u;");
        g.line("if (borrow)");
        g.line("\tsum = uint16_t(sum - 0x60);");
        g.line("const uint32_t res = sum & 0xFFu;");
        g.line("regs.cFlag = borrow;");
        g.line("regs.xFlag = borrow;");
        g.line("regs.nFlag = (res >> 7) & 1;");
        g.line("if (res != 0)");
        g.line("\tregs.zFlag = 0;");
        break;
    case i_TAS:
        g.line("const uint32_t res = src | 0x80u;");
        g.flagsLogic(sz_byte, "src");
        break;
    case i_TST:
        g.flagsLogic(size, "src");
        break;
    case i_SWAP:
        g.line("const uint32_t res = (src >> 16) | (src << 16);");
        g.flagsLogic(sz_long, "res");
        break;
    case i_EXT:
        if (size == sz_word) {
            g.line("const uint32_t res = uint32_t(int32_t(int8_t(src))) & 0xFFFFu;");
            g.flagsLogic(sz_word, "res");
        } else {
            g.line("const uint32_t res = uint32_t(int32_t(int16_t(src)));");
            g.flagsLogic(sz_long, "res");
        }
        break;
    default:
        genFail(h, "not a single-operand instruction");
    }
}

void emitSingle(Gen &g)
{
    const HandlerSpec &h = g.spec();
    g.begin(h.mnemonic, singleCycles(h));

    // SWAP and EXT.W read the whole register or its low byte and replace
    // 32 bits or the low word.
    int readSize = h.size, writeSize = h.size;
    if (h.mnemonic == i_SWAP) {
        readSize = writeSize = sz_long;
    } else if (h.mnemonic == i_EXT) {
        readSize = h.size == sz_word ? sz_byte : sz_word;
        writeSize = h.size;
    }

    Operand op = g.source(readSize);
    g.checkAddress(op);
    if (h.mnemonic != i_CLR || op.memory())
        g.read(op);
    g.step(op);
    emitOperation(g, h.size);
    if (h.mnemonic == i_TST) {
        g.advancePC();
    } else {
        op.size = writeSize;
        g.store(op, "res");
    }
    g.ret();
}
