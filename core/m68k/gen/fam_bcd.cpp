// ABCD and SBCD, Dy,Dx and -(Ay),-(Ax): packed-decimal bytes with extend.
// Bytes that are not decimal go through the same binary adjustment. Z is only
// ever cleared, so a multi-byte chain keeps it set while every byte is zero.
#include "m68k/gen/gen.h"

bool matchBcd(const HandlerSpec &h) { return h.mnemonic == i_ABCD || h.mnemonic == i_SBCD; }

void emitBcd(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool memory = h.smode == Apdi;
    g.begin(h.mnemonic, memory ? 18 : 6);
    // Byte accesses: nothing to test. The destination address is formed after
    // the source register has stepped, so -(A7),-(A7) reads A7-2 then A7-4.
    Operand src = g.source(sz_byte);
    g.fetch(src);
    Operand dst = g.dest(sz_byte);
    g.fetch(dst);

    g.line("const uint32_t x = regs.xFlag;");
    if (h.mnemonic == i_ABCD) {
        g.line("const uint32_t t = src + dst + x;");
        g.line("const uint32_t lo = (src & 0xFu) + (dst & 0xFu) + x;");
        g.line("uint32_t r = lo > 9 ? t + 6 : t;");
        g.line("regs.cFlag = r >= 0xA0u;");
        g.line("if (regs.cFlag)");
        g.line("\tr += 0x60;");
        g.line("regs.vFlag = !((t >> 7) & 1) && ((r >> 7) & 1);");
    } else {
        g.line("const int32_t t = int32_t(dst) - int32_t(src) - int32_t(x);");
        g.line("const int32_t lo = int32_t(dst & 0xFu) - int32_t(src & 0xFu) - int32_t(x);");
        g.line("const int32_t adjusted = lo < 0 ? t - 6 : t;");
        g.line("const uint32_t r = uint32_t(t < 0 ? adjusted - 0x60 : adjusted);");
        g.line("regs.cFlag = adjusted < 0;");
        g.line("regs.vFlag = ((uint32_t(t) >> 7) & 1) && !((r >> 7) & 1);");
    }
    g.line("regs.xFlag = regs.cFlag;");
    g.line("regs.zFlag = regs.zFlag && (r & 0xFFu) == 0;");
    g.line("regs.nFlag = (r >> 7) & 1;");
    g.store(dst, "r & 0xFFu");
    g.ret();
}
