// EXG Dx,Dy, EXG Ax,Ay and EXG Dx,Ay: swap two whole registers, no flags.
#include "m68k/gen/gen.h"

bool matchExg(const HandlerSpec &h) { return h.mnemonic == i_EXG; }

void emitExg(Gen &g)
{
    const HandlerSpec &h = g.spec();
    g.begin(h.mnemonic, 6);
    Operand src = g.source(sz_long);
    Operand dst = g.dest(sz_long);
    g.read(src);
    g.read(dst);
    g.advancePC();
    g.write(src, "dst");
    g.write(dst, "src");
    g.ret();
}
