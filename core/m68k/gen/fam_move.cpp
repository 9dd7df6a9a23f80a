// MOVE.B/.W/.L, MOVEA.W/.L (opcode lines 1-3) and MOVEQ (line 7). The source
// is fully handled (words, address, test, read, step) before the
// destination is decoded, so a register named by both operands is seen
// stepped by the destination. The memory write comes last.
#include "m68k/gen/gen.h"

bool matchMove(const HandlerSpec &h) { return h.mnemonic == i_MOVE || h.mnemonic == i_MOVEA; }

// 4 + source time + destination time; -(An) as a destination costs what
// (An) does, as the 68000 computes it during the read.
static int moveCycles(const HandlerSpec &h)
{
    const int dmode = h.dmode == Apdi ? Aind : h.dmode;
    return 4 + eaTime(h.smode, h.size) + eaTime(dmode, h.size);
}

static void emitMoveq(Gen &g)
{
    g.begin(i_MOVE, 4);
    Operand src = g.source(sz_long);  // the data byte, sign-extended
    Operand dst = g.dest(sz_long);
    g.flagsLogic(sz_long, src.value);
    g.store(dst, src.value);
    g.ret();
}

void emitMove(Gen &g)
{
    const HandlerSpec &h = g.spec();
    if ((h.opcode >> 12) == 7) {
        emitMoveq(g);
        return;
    }
    const bool movea = h.mnemonic == i_MOVEA;
    g.begin(h.mnemonic, moveCycles(h));

    Operand src = g.source(h.size);
    g.fetch(src);

    Operand dst = g.dest(h.size);
    g.checkAddress(dst);
    g.step(dst);

    if (movea) {
        g.store(dst, h.size == sz_word ? "uint32_t(int32_t(int16_t(src)))" : "src");
    } else {
        g.flagsLogic(h.size, src.value);
        g.store(dst, src.value);
    }
    g.ret();
}
