// CMP, CMPA, CMPM, EOR, OR, AND and EXG handlers (opcode lines 8, B and C) on
// the recording test bus: flags (X never touched), cycles, access order and
// address errors.
#include "tests/core/m68k/handler_cases.h"

using namespace m68ktest;

namespace {


// Instantiated from kCompareLogic; each case is handed to runCase on its own.
class CompareLogicTest : public HandlerCaseTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(CompareLogicTest, Runs) { runCase(GetParam()); }

// Each case gives: a label, the instruction words, the registers and memory to load, flags in,
// cycles, family, registers out, flags out and the bus accesses in order. It may then add a fault
// flag with the address and pc that the fault records. CMP leaves the flags of destination minus
// source and never touches X, so 0 - 1 borrows to N and C. CMPA.W sign-extends, so D0's low word
// $8000 compares as $FFFF8000. With A0 = 0, that borrows without going negative. Byte immediates
// are read at pc + 3, the low byte of the word.
const HandlerCase kCompareLogic[] = {
    // CMP: flags of dst - src, X kept, nothing written.
    { "CMP.B D1,D0 equal low bytes", { 0xB001 },
      { { D0, 0x12345678 }, { D1, 0xAAAAAA78 } }, {}, fX | fN | fV | fC, 4, 25,
      {}, fX | fZ, {} },
    { "CMP.L D1,D0: 0 - 1 borrows, X kept clear", { 0xB081 },
      { { D0, 0 }, { D1, 1 } }, {}, fZ, 6, 25,
      {}, fN | fC, {} },
    { "CMP.L D1,D0: 0 - 1 borrows, X kept set", { 0xB081 },
      { { D0, 0 }, { D1, 1 } }, {}, fX | fZ, 6, 25,
      {}, fX | fN | fC, {} },
    { "CMP.W (A0)+,D0: $7FFF - $8000 overflows", { 0xB058 },
      { { D0, 0x7FFF }, { A0, 0x3000 } }, { { 0x3000, 2, 0x8000 } }, 0, 8, 25,
      { { A0, 0x3002 } }, fN | fV | fC, { { 0x3000, 2, R, 0x8000 } } },
    { "CMP.W A1,D0", { 0xB049 },
      { { D0, 0x00000003 }, { A1, 0x12340003 } }, {}, 0, 4, 25,
      {}, fZ, {} },
    { "CMP.B #imm,D0 reads the immediate at pc+3", { 0xB03C, 0x7F80 },
      { { D0, 0x80 } }, {}, 0, 8, 25,
      {}, fZ, { { P + 3, 1, R, 0x80 } } },
    { "CMP.L #imm,D0", { 0xB0BC, 0x0000, 0x0001 },
      { { D0, 2 } }, {}, fAll, 14, 25,
      {}, fX, { { P + 2, 4, R, 1 } } },

    // CMPA: long compare with a sign-extended word source.
    { "CMPA.W D0,A0: $8000 compares as $FFFF8000", { 0xB0C0 },
      { { D0, 0x12348000 }, { A0, 0 } }, {}, fX | fN | fZ | fV, 6, 27,
      {}, fX | fC, {} },
    { "CMPA.W #$8000,A0 with A0 = $FFFF8000", { 0xB0FC, 0x8000 },
      { { A0, 0xFFFF8000 } }, {}, fN | fC, 10, 27,
      {}, fZ, { { P + 2, 2, R, 0x8000 } } },
    { "CMPA.W #$FFFF,A0 with A0 = $FFFFFFFF", { 0xB0FC, 0xFFFF },
      { { A0, 0xFFFFFFFF } }, {}, 0, 10, 27,
      {}, fZ, { { P + 2, 2, R, 0xFFFF } } },
    { "CMPA.L (A1),A2 overflows", { 0xB5D1 },
      { { A1, 0x3000 }, { A2, 0x7FFFFFFF } }, { { 0x3000, 4, 0x80000000 } }, 0, 14, 27,
      {}, fN | fV | fC, { { 0x3000, 4, R, 0x80000000 } } },
    { "CMPA.W (A1),A2 with A1 odd", { 0xB4D1 },
      { { A1, 0x3001 } }, {}, fX, 10, 27,
      {}, 0, {}, true, 0x3001, P + 2 },

    // CMPM: source (Ay)+ first, then (Ax)+ from the stepped register.
    { "CMPM.B (A7)+,(A7)+ reads A7 and A7+2", { 0xBF0F },
      { { A7, 0x5000 } }, { { 0x5000, 1, 0x10 }, { 0x5002, 1, 0x20 } }, fX | fZ, 12, 26,
      { { A7, 0x5004 } }, fX, { { 0x5000, 1, R, 0x10 }, { 0x5002, 1, R, 0x20 } } },
    { "CMPM.B (A0)+,(A0)+ reads A0 and A0+1", { 0xB108 },
      { { A0, 0x3001 } }, { { 0x3001, 1, 0x33 }, { 0x3002, 1, 0x33 } }, 0, 12, 26,
      { { A0, 0x3003 } }, fZ, { { 0x3001, 1, R, 0x33 }, { 0x3002, 1, R, 0x33 } } },
    { "CMPM.W (A1)+,(A2)+: destination minus source", { 0xB549 },
      { { A1, 0x3000 }, { A2, 0x4000 } }, { { 0x3000, 2, 0x0001 }, { 0x4000, 2, 0x0000 } }, 0, 12, 26,
      { { A1, 0x3002 }, { A2, 0x4002 } }, fN | fC, { { 0x3000, 2, R, 1 }, { 0x4000, 2, R, 0 } } },
    { "CMPM.L (A0)+,(A1)+", { 0xB388 },
      { { A0, 0x3000 }, { A1, 0x4000 } }, { { 0x3000, 4, 0x11223344 }, { 0x4000, 4, 0x11223344 } }, 0, 20, 26,
      { { A0, 0x3004 }, { A1, 0x4004 } }, fZ, { { 0x3000, 4, R, 0x11223344 }, { 0x4000, 4, R, 0x11223344 } } },
    { "CMPM.L (A0)+,(A1)+ with A1 odd: A0 stepped, fault on A1", { 0xB388 },
      { { A0, 0x3000 }, { A1, 0x4001 } }, { { 0x3000, 4, 0x11223344 } }, 0, 20, 26,
      { { A0, 0x3004 } }, 0, { { 0x3000, 4, R, 0x11223344 } }, true, 0x4001, P + 2 },
    { "CMPM.W (A0)+,(A1)+ with A0 odd: nothing stepped", { 0xB348 },
      { { A0, 0x3001 }, { A1, 0x4000 } }, {}, 0, 12, 26,
      {}, 0, {}, true, 0x3001, P + 2 },

    // EOR: source register in bits 11-9, X kept.
    { "EOR.L D0,D0 clears D0", { 0xB180 },
      { { D0, 0xDEADBEEF } }, {}, fX | fN | fV | fC, 8, 3,
      { { D0, 0 } }, fX | fZ, {} },
    { "EOR.W D1,D2 changes only the low word of D2", { 0xB342 },
      { { D1, 0xFFFF00FF }, { D2, 0x12340F0F } }, {}, fZ, 4, 3,
      { { D2, 0x12340FF0 } }, 0, {} },
    { "EOR.B D0,(A7)+ steps A7 by 2", { 0xB11F },
      { { D0, 0xFF }, { A7, 0x5000 } }, { { 0x5000, 1, 0xF0 } }, 0, 12, 3,
      { { A7, 0x5002 } }, 0, { { 0x5000, 1, R, 0xF0 }, { 0x5000, 1, W, 0x0F } } },
    { "EOR.L D3,-(A4)", { 0xB7A4 },
      { { D3, 0x80000000 }, { A4, 0x3004 } }, { { 0x3000, 4, 0x00000001 } }, 0, 22, 3,
      { { A4, 0x3000 } }, fN, { { 0x3000, 4, R, 1 }, { 0x3000, 4, W, 0x80000001 } } },
    { "EOR.W D0,(A0)+ with A0 odd", { 0xB158 },
      { { D0, 0xFFFF }, { A0, 0x3001 } }, {}, fZ, 12, 3,
      {}, 0, {}, true, 0x3001, P + 2 },

    // OR and AND: both directions, X kept.
    { "OR.B D1,D0 changes only the low byte", { 0x8001 },
      { { D0, 0x12345600 }, { D1, 0xFFFFFF0F } }, {}, fZ | fV | fC, 4, 1,
      { { D0, 0x1234560F } }, 0, {} },
    { "OR.B (A7)+,D0 steps A7 by 2", { 0x801F },
      { { D0, 0x01 }, { A7, 0x5000 } }, { { 0x5000, 1, 0x80 } }, fX, 8, 1,
      { { D0, 0x81 }, { A7, 0x5002 } }, fX | fN, { { 0x5000, 1, R, 0x80 } } },
    { "OR.B (A0)+,D0 steps A0 by 1", { 0x8018 },
      { { A0, 0x3000 } }, { { 0x3000, 1, 0 } }, 0, 8, 1,
      { { A0, 0x3001 } }, fZ, { { 0x3000, 1, R, 0 } } },
    { "OR.L (A0)+,D0 steps A0 by 4", { 0x8098 },
      { { D0, 0 }, { A0, 0x3000 } }, { { 0x3000, 4, 0 } }, 0, 14, 1,
      { { A0, 0x3004 } }, fZ, { { 0x3000, 4, R, 0 } } },
    { "OR.L #imm,D0", { 0x80BC, 0x8000, 0x0001 },
      { { D0, 0x10 } }, {}, 0, 16, 1,
      { { D0, 0x80000011 } }, fN, { { P + 2, 4, R, 0x80000001 } } },
    { "OR.W D0,(A0)+ reads and writes the old A0", { 0x8158 },
      { { D0, 0x00F0 }, { A0, 0x3000 } }, { { 0x3000, 2, 0x0F00 } }, 0, 12, 1,
      { { A0, 0x3002 } }, 0, { { 0x3000, 2, R, 0x0F00 }, { 0x3000, 2, W, 0x0FF0 } } },
    { "OR.B D0,-(A7) lowers A7 by 2", { 0x8127 },
      { { D0, 0x01 }, { A7, 0x5000 } }, { { 0x4FFE, 1, 0x80 } }, 0, 14, 1,
      { { A7, 0x4FFE } }, fN, { { 0x4FFE, 1, R, 0x80 }, { 0x4FFE, 1, W, 0x81 } } },
    { "OR.B D0,-(A6) lowers A6 by 1", { 0x8126 },
      { { D0, 0 }, { A6, 0x5000 } }, { { 0x4FFF, 1, 0 } }, fN, 14, 1,
      { { A6, 0x4FFF } }, fZ, { { 0x4FFF, 1, R, 0 }, { 0x4FFF, 1, W, 0 } } },
    { "AND.B #imm,D1 reads the byte at pc+3", { 0xC23C, 0xFF0F },
      { { D1, 0xFFFFFFF3 } }, {}, fX | fV | fC, 8, 2,
      { { D1, 0xFFFFFF03 } }, fX, { { P + 3, 1, R, 0x0F } } },
    { "AND.L #imm,D1 reads one long at pc+2", { 0xC2BC, 0x8000, 0x00FF },
      { { D1, 0xFFFFFFFF } }, {}, fZ, 16, 2,
      { { D1, 0x800000FF } }, fN, { { P + 2, 4, R, 0x800000FF } } },
    { "AND.W D1,D0 changes only the low word", { 0xC041 },
      { { D0, 0xFFFFFFFF }, { D1, 0x00008001 } }, {}, fZ, 4, 2,
      { { D0, 0xFFFF8001 } }, fN, {} },
    { "AND.L #0,D3", { 0xC6BC, 0, 0 },
      { { D3, 0xFFFFFFFF } }, {}, fX | fN | fV | fC, 16, 2,
      { { D3, 0 } }, fX | fZ, { { P + 2, 4, R, 0 } } },
    { "AND.B D0,(4,A1,A2.L): whole index register", { 0xC131, 0xA804 },
      { { D0, 0x3C }, { A1, 0x3000 }, { A2, 0x00010000 } }, { { 0x13004, 1, 0xFF } }, 0, 18, 2,
      {}, 0, { { P + 2, 2, R, 0xA804 }, { 0x13004, 1, R, 0xFF }, { 0x13004, 1, W, 0x3C } } },
    { "OR.W (A1),D0 with A1 odd", { 0x8051 },
      { { D0, 5 }, { A1, 0x3001 } }, {}, fX | fZ, 8, 1,
      {}, 0, {}, true, 0x3001, P + 2 },
    { "OR.W -(A1),D0 with A1 odd records A1-2", { 0x8061 },
      { { A1, 0x3001 } }, {}, 0, 10, 1,
      {}, 0, {}, true, 0x2FFF, P + 2 },
    { "OR.L D0,-(A1) with A1 odd records A1-4", { 0x81A1 },
      { { A1, 0x3001 } }, {}, 0, 22, 1,
      {}, 0, {}, true, 0x2FFD, P + 2 },
    { "OR.L D0,(xxx).L odd records pc+6", { 0x81B9, 0x0000, 0x3001 },
      {}, {}, fN, 28, 1,
      {}, 0, { { P + 2, 4, R, 0x3001 } }, true, 0x3001, P + 6 },
    { "AND.W (d16,A0),D1 odd records pc+4", { 0xC268, 0xFFFF },
      { { A0, 0x3000 } }, {}, 0, 12, 2,
      {}, 0, { { P + 2, 2, R, 0xFFFF } }, true, 0x2FFF, P + 4 },

    // EXG: whole registers, no flags.
    { "EXG D0,A0 swaps all 32 bits", { 0xC188 },
      { { D0, 0x11111111 }, { A0, 0x22222222 } }, {}, fX | fC, 6, 35,
      { { D0, 0x22222222 }, { A0, 0x11111111 } }, fX | fC, {} },
    { "EXG D3,A3 swaps the data and address register of one number", { 0xC78B },
      { { D3, 0x80000001 }, { A3, 0x00C0FFEE } }, {}, fAll, 6, 35,
      { { D3, 0x00C0FFEE }, { A3, 0x80000001 } }, fAll, {} },
    { "EXG D3,D3", { 0xC743 },
      { { D3, 0x12345678 } }, {}, fZ, 6, 35,
      {}, fZ, {} },
    { "EXG D1,D2", { 0xC342 },
      { { D1, 0xAAAAAAAA }, { D2, 0x55555555 } }, {}, 0, 6, 35,
      { { D1, 0x55555555 }, { D2, 0xAAAAAAAA } }, 0, {} },
    { "EXG A1,A2", { 0xC34A },
      { { A1, 1 }, { A2, 0xFFFFFFFF } }, {}, fN | fV, 6, 35,
      { { A1, 0xFFFFFFFF }, { A2, 1 } }, fN | fV, {} },
};

// In the cases above, an odd word or long address faults with the address after any predecrement:
// 0x3001 - 2 for a word, 0x3001 - 4 for a long. The recorded pc is past the extension words read
// so far, for example pc + 6 after an absolute long. CMPM steps its source register before the
// destination faults. The indexed AND adds all of A2: 0x3000 + 4 + 0x10000 = 0x13004. EXG swaps
// all 32 bits and leaves every flag as it was.
INSTANTIATE_TEST_SUITE_P(Cases, CompareLogicTest, ::testing::ValuesIn(kCompareLogic), CaseTestName());

class CompareLogicCycles : public CycleTableTest {};

TEST_F(CompareLogicCycles, EveryFormAndMode)
{
    // Each row gives a form, its opcode with D0 and A0 as registers, and twelve counts. Their
    // order is Dn, An, (An), (An)+, -(An), (d16,An), (d8,An,Xn), (xxx).W, (xxx).L, (d16,PC),
    // (d8,PC,Xn), #imm. A 0 stands where the form has no such mode. Where one opcode pattern
    // serves two instructions, the row holds both. In the 0xB100 rows the An column is CMPM and
    // the rest EOR. In the 0xC140 row the Dn and An columns are EXG, and in the 0xC180 row the An
    // column. OR.L and AND.L immediates cost 16, against 14 for CMP.L.
    const CycleRow rows[] = {
        { "CMP.B <ea>,D0", 0xB000, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "CMP.W <ea>,D0", 0xB040, { 4, 4, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "CMP.L <ea>,D0", 0xB080, { 6, 6, 14, 14, 16, 18, 20, 18, 22, 18, 20, 14 } },
        { "CMPA.W <ea>,A0", 0xB0C0, { 6, 6, 10, 10, 12, 14, 16, 14, 18, 14, 16, 10 } },
        { "CMPA.L <ea>,A0", 0xB1C0, { 6, 6, 14, 14, 16, 18, 20, 18, 22, 18, 20, 14 } },
        { "CMPM.B / EOR.B D0,<ea>", 0xB100, { 4, 12, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "CMPM.W / EOR.W D0,<ea>", 0xB140, { 4, 12, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "CMPM.L / EOR.L D0,<ea>", 0xB180, { 8, 20, 20, 20, 22, 24, 26, 24, 28, 0, 0, 0 } },
        { "OR.B <ea>,D0", 0x8000, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "OR.W <ea>,D0", 0x8040, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "OR.L <ea>,D0", 0x8080, { 8, 0, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16 } },
        { "OR.B D0,<ea>", 0x8100, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "OR.W D0,<ea>", 0x8140, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "OR.L D0,<ea>", 0x8180, { 0, 0, 20, 20, 22, 24, 26, 24, 28, 0, 0, 0 } },
        { "AND.B <ea>,D0", 0xC000, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "AND.W <ea>,D0", 0xC040, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "AND.L <ea>,D0", 0xC080, { 8, 0, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16 } },
        { "AND.B D0,<ea>", 0xC100, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "AND.W D0,<ea> / EXG D0,D1 / EXG A0,A1", 0xC140, { 6, 6, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "AND.L D0,<ea> / EXG D0,A1", 0xC180, { 0, 6, 20, 20, 22, 24, 26, 24, 28, 0, 0, 0 } },
    };
    // Each row goes to expectCycles, which checks it against the handlers.
    for (const CycleRow &row : rows)
        expectCycles(row);
}

} // namespace
