// DIVU.W and DIVS.W <ea>,Dn: 32 / 16 -> 16-bit quotient and remainder.
// pc moves past the instruction before the divisor is tested, so a divide by
// zero stacks the next instruction's address. An overflowing quotient only
// sets V and N; Dn and Z stay. The time beyond the base comes from the
// divider's own bit-by-bit model, in the overflow case as well.
#include "m68k/gen/gen.h"

bool matchDivide(const HandlerSpec &h) { return h.mnemonic == i_DIVU || h.mnemonic == i_DIVS; }

void emitDivide(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool isSigned = h.mnemonic == i_DIVS;
    const int base = 4 + eaTime(h.smode, sz_word);
    g.begin(h.mnemonic, base);
    Operand src = g.source(sz_word);
    g.fetch(src);
    Operand dst = g.dest(sz_long);
    g.read(dst);
    g.advancePC();

    g.open("if (src == 0)");
    g.line("regs.vFlag = 0;");
    g.line("Exception(5);");
    g.line("return %d;", base);
    g.close();

    if (isSigned) {
        // 64-bit quotient: $80000000 / -1 is an ordinary overflow here.
        g.line("const int64_t dividend = int32_t(dst);");
        g.line("const int64_t divisor = int16_t(src);");
        g.line("const int64_t quot = dividend / divisor;");
        g.line("const int64_t rem = dividend - quot * divisor;");
        g.open("if (quot < -32768 || quot > 32767)");
    } else {
        g.line("const uint32_t quot = dst / src;");
        g.line("const uint32_t rem = dst %% src;");
        g.open("if (quot > 0xFFFFu)");
    }
    g.line("regs.vFlag = 1;");
    g.line("regs.nFlag = 1;");
    g.line("regs.cFlag = 0;");
    g.close();
    g.open("else");
    g.line("const uint32_t q = uint32_t(quot) & 0xFFFFu;");
    g.line("regs.reg[dstreg] = (uint32_t(rem) << 16) | q;");
    g.line("regs.vFlag = 0;");
    g.line("regs.cFlag = 0;");
    g.line("regs.zFlag = q == 0;");
    g.line("regs.nFlag = (q >> 15) & 1;");
    g.close();
    if (isSigned)
        g.ret(std::to_string(base) + " + getDivs68kCycles(int32_t(dst), int16_t(src))");
    else
        g.ret(std::to_string(base) + " + getDivu68kCycles(dst, uint16_t(src))");
}
