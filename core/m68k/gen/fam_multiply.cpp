// MULU.W and MULS.W <ea>,Dn: 16 x 16 -> 32 bits. The time grows with the
// source: MULU by its one bits, MULS by the bit pairs that differ in the
// source sign-extended to 32 bits and shifted left by one.
#include "m68k/gen/gen.h"

bool matchMultiply(const HandlerSpec &h) { return h.mnemonic == i_MULU || h.mnemonic == i_MULS; }

void emitMultiply(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool isSigned = h.mnemonic == i_MULS;
    const int base = 38 + eaTime(h.smode, sz_word);
    g.begin(h.mnemonic, base);
    Operand src = g.source(sz_word);
    g.fetch(src);
    Operand dst = g.dest(sz_word);
    g.read(dst);
    if (isSigned)
        g.line("const uint32_t res = uint32_t(int32_t(int16_t(dst)) * int32_t(int16_t(src)));");
    else
        g.line("const uint32_t res = dst * src;");
    g.flagsLogic(sz_long, "res");
    dst.size = sz_long;
    g.write(dst, "res");
    g.advancePC();
    if (isSigned) {
        g.line("const uint32_t pairs = uint32_t(int32_t(int16_t(src))) << 1;");
        g.ret(std::to_string(base) + " + 2 * std::popcount(pairs ^ (pairs >> 1))");
    } else {
        g.ret(std::to_string(base) + " + 2 * std::popcount(src)");
    }
}
