// How many handler groups of the 68000 each instruction family has: 1580 in
// all. A family is the mnemonic number a handler stores in OpcodeFamily.
#pragma once

#include <map>

#include "m68k/readcpu.h"

namespace m68ktest {

// Returns one map built on the first call, keyed by OpcodeFamily number. Families not listed have
// no entry, so at() on this const map throws std::out_of_range for them. The counts add to 1580:
// for example, the eight register shift and rotate families at 6 groups each give 48, and their
// eight memory forms at 7 each give 56.
inline const std::map<int, int> &groupsPerFamily()
{
    // A function-local static is initialised only once, so every caller shares the same object,
    // and the returned reference stays valid after the call.
    static const std::map<int, int> census = {
        { i_OR, 78 }, { i_AND, 78 }, { i_EOR, 48 }, { i_ORSR, 2 }, { i_ANDSR, 2 }, { i_EORSR, 2 },
        { i_SUB, 104 }, { i_SUBA, 26 }, { i_SUBX, 6 }, { i_SBCD, 2 }, { i_ADD, 104 }, { i_ADDA, 26 },
        { i_ADDX, 6 }, { i_ABCD, 2 }, { i_NEG, 24 }, { i_NEGX, 24 }, { i_NBCD, 8 }, { i_CLR, 24 },
        { i_NOT, 24 }, { i_TST, 35 }, { i_BTST, 22 }, { i_BCHG, 20 }, { i_BCLR, 20 }, { i_BSET, 20 },
        { i_CMP, 65 }, { i_CMPM, 3 }, { i_CMPA, 24 }, { i_MVPRM, 2 }, { i_MVPMR, 2 }, { i_MOVE, 289 },
        { i_MOVEA, 24 }, { i_MVSR2, 8 }, { i_MV2SR, 22 }, { i_SWAP, 1 }, { i_EXG, 3 }, { i_EXT, 2 },
        { i_MVMEL, 16 }, { i_MVMLE, 12 }, { i_TRAP, 1 }, { i_MVR2USP, 1 }, { i_MVUSP2R, 1 }, { i_RESET, 1 },
        { i_NOP, 1 }, { i_STOP, 1 }, { i_RTE, 1 }, { i_RTD, 1 }, { i_LINK, 1 }, { i_UNLK, 1 },
        { i_RTS, 1 }, { i_TRAPV, 1 }, { i_RTR, 1 }, { i_JSR, 7 }, { i_JMP, 7 }, { i_BSR, 3 },
        { i_Bcc, 45 }, { i_LEA, 7 }, { i_PEA, 7 }, { i_DBcc, 16 }, { i_Scc, 128 }, { i_DIVU, 11 },
        { i_DIVS, 11 }, { i_MULU, 11 }, { i_MULS, 11 },
        { i_ASR, 6 }, { i_ASL, 6 }, { i_LSR, 6 }, { i_LSL, 6 }, { i_ROL, 6 }, { i_ROR, 6 }, { i_ROXL, 6 },
        { i_ROXR, 6 },
        { i_ASRW, 7 }, { i_ASLW, 7 }, { i_LSRW, 7 }, { i_LSLW, 7 }, { i_ROLW, 7 }, { i_RORW, 7 },
        { i_ROXLW, 7 }, { i_ROXRW, 7 },
        { i_CHK, 11 }, { i_TAS, 8 },
    };
    return census;
}

} // namespace m68ktest
