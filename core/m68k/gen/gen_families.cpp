// The family emitters the generator knows. Every 68000 handler group must
// belong to one of them; a group that does not stops the build.
#include "m68k/gen/gen.h"

static const Family kFamilies[] = {
    { "MOVEP", matchMovep, emitMovep },
    { "immediate", matchImmediate, emitImmediate },
    { "multiply", matchMultiply, emitMultiply },
    { "divide", matchDivide, emitDivide },
    { "BCD", matchBcd, emitBcd },
    { "shift", matchShift, emitShift },
    { "single operand", matchSingle, emitSingle },
    { "status register and stack frame", matchStatus, emitStatus },
    { "MOVEM", matchMovem, emitMovem },
    { "LEA, PEA, JMP, JSR", matchAddress, emitAddress },
    { "immediate to CCR/SR", matchImmediateSR, emitImmediateSR },
    { "ADDQ/SUBQ", matchQuick, emitQuick },
    { "Scc", matchScc, emitScc },
    { "DBcc", matchDbcc, emitDbcc },
    { "bit test and change", matchBits, emitBits },
    { "two-operand", matchTwoOperand, emitTwoOperand },
    { "EXG", matchExg, emitExg },
    { "MOVE", matchMove, emitMove },
    { "branch", matchBranch, emitBranch },
};

const Family *findFamily(const HandlerSpec &h)
{
    for (const Family &f : kFamilies)
        if (f.matches(h))
            return &f;
    return nullptr;
}

const Family &familyOf(const HandlerSpec &h)
{
    const Family *f = findFamily(h);
    if (!f)
        genFail(h, "no emitter for this 68000 handler group");
    return *f;
}
