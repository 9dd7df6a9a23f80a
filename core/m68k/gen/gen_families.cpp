// The family emitters the generator knows. A group whose family is missing
// here, or not yet ready for the checked set, gets a placeholder handler.
#include "gen.h"

static const Family kFamilies[] = {
    { "MOVEP", matchMovep, emitMovep, true },
    { "immediate", matchImmediate, emitImmediate, true },
    { "multiply", matchMultiply, emitMultiply, true },
    { "divide", matchDivide, emitDivide, true },
    { "BCD", matchBcd, emitBcd, true },
    { "shift", matchShift, emitShift, true },
    { "single operand", matchSingle, emitSingle, true },
    { "status register and stack frame", matchStatus, emitStatus, true },
    { "MOVEM", matchMovem, emitMovem, true },
    { "LEA, PEA, JMP, JSR", matchAddress, emitAddress, true },
    { "immediate to CCR/SR", matchImmediateSR, emitImmediateSR, true },
    { "ADDQ/SUBQ", matchQuick, emitQuick, true },
    { "Scc", matchScc, emitScc, true },
    { "DBcc", matchDbcc, emitDbcc, true },
    { "bit test and change", matchBits, emitBits, true },
    { "two-operand", matchTwoOperand, emitTwoOperand, true },
    { "EXG", matchExg, emitExg, true },
    { "MOVE", matchMove, emitMove, true },
    { "branch", matchBranch, emitBranch, true },
};

const Family *findFamily(const HandlerSpec &h)
{
    for (const Family &f : kFamilies)
        if (f.matches(h))
            return &f;
    return nullptr;
}
