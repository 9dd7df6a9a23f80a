// MOVEP: a word or long between a data register and every other byte of
// memory. Byte accesses only, so neither set tests an address; the
// register-to-memory forms change pc after their writes in both sets.
#include "m68k/gen/gen.h"

bool matchMovep(const HandlerSpec &h) { return h.mnemonic == i_MVPMR || h.mnemonic == i_MVPRM; }

void emitMovep(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool isLong = h.size == sz_long;
    const int bytes = isLong ? 4 : 2;
    g.begin(h.mnemonic, isLong ? 24 : 16);
    Operand src = g.source(h.size);
    Operand dst = g.dest(h.size);

    if (h.mnemonic == i_MVPMR) {
        for (int i = 0; i < bytes; i++)
            g.line("const uint32_t b%d = m68k_read_memory_8(%s + %d);", i, src.addr.c_str(), 2 * i);
        g.advancePC();
        g.write(dst, isLong ? "(b0 << 24) | (b1 << 16) | (b2 << 8) | b3" : "(b0 << 8) | b1");
    } else {
        g.pcAfterWrites();
        g.read(src);
        for (int i = 0; i < bytes; i++)
            g.line("m68k_write_memory_8(%s + %d, (src >> %d) & 0xFFu);", dst.addr.c_str(), 2 * i,
                   8 * (bytes - 1 - i));
        g.advancePC();
    }
    g.ret();
}
