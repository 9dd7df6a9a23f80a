// ADD, SUB, ADDA, SUBA, ADDX and SUBX handlers (opcode lines 9 and D) on the
// recording test bus: results, flags, cycles, access order, address errors
// and the pc seen by the final write.
#include "tests/core/m68k/handler_cases.h"

using namespace m68ktest;

namespace {


// Checks the 68000 add and subtract handlers against table-driven cases on a recording bus. Each
// HandlerCase gives opcode words and the starting registers, memory and flags. It then lists the
// registers, flags and cycle count expected afterward, along with the ordered bus reads and
// writes. The test hands each case to runCase. Rows ending in true expect an address error, with
// the recorded fault address and pc, and list only what happens before the fault. Odd-address
// cases are run again in the Unchecked handler table, where they complete instead, and a cycle
// table sweeps every form over twelve addressing modes.
class AddSubTest : public HandlerCaseTest, public ::testing::WithParamInterface<HandlerCase> {};

// Each parameter is one entry of kArithmetic, and runCase does all of the setup and comparison.
TEST_P(AddSubTest, Runs) { runCase(GetParam()); }

// Fields in order: name; opcode and extension words; starting registers; starting memory as
// address, size, value; starting flags; cycle count; a second number; expected registers; expected
// flags; and expected accesses as address, size, R or W, value. Fault rows add true, the fault
// address and the pc. Example: ADD.W #$8000 with D0's low word $8000 gives $10000, so the word
// becomes 0 with a carry, and two negatives summing to a positive set V. SUBX.B -(A7),-(A7) steps
// A7 by 2 per byte operand, then computes 5 - 1 - X = 3.
const HandlerCase kArithmetic[] = {
    { "SUB.B D1,D0: 0 - 1 borrows, upper bits of D0 kept", { 0x9001 },
      { { D0, 0x12345600 }, { D1, 1 } }, {}, fZ | fV, 4, 7,
      { { D0, 0x123456FF } }, fX | fN | fC, {} },
    { "ADD.W #$8000 to $8000: zero with carry and overflow", { 0xD07C, 0x8000 },
      { { D0, 0xABCD8000 } }, {}, fN, 8, 11,
      { { D0, 0xABCD0000 } }, fX | fZ | fV | fC, { { P + 2, 2, R, 0x8000 } } },
    { "ADD.B D0,(xxx).W: $7F + 1 overflows, odd byte address, negative abs.W", { 0xD138, 0x8001 },
      { { D0, 1 } }, { { 0xFF8001, 1, 0x7F } }, fX | fC, 16, 11,
      {}, fN | fV,
      { { P + 2, 2, R, 0x8001 }, { 0xFFFF8001, 1, R, 0x7F }, { 0xFFFF8001, 1, W, 0x80 } } },
    { "SUB.W A1,D0: word of an address register", { 0x9049 },
      { { D0, 0x00000005 }, { A1, 0xFFFF0003 } }, {}, fAll, 4, 7,
      { { D0, 0x00000002 } }, 0, {} },
    { "ADD.L A1,D0", { 0xD089 },
      { { D0, 0x80000000 }, { A1, 0x80000000 } }, {}, 0, 8, 11,
      { { D0, 0 } }, fX | fZ | fV | fC, {} },

    // Extended forms: X in, Z only cleared.
    { "ADDX.L D1,D0: zero result keeps Z set", { 0xD181 },
      { { D0, 0xFFFFFFFF }, { D1, 0 } }, {}, fX | fZ, 8, 13,
      { { D0, 0 } }, fX | fZ | fC, {} },
    { "ADDX.L D1,D0: zero result keeps Z clear", { 0xD181 },
      { { D0, 0xFFFFFFFF }, { D1, 0 } }, {}, fX, 8, 13,
      { { D0, 0 } }, fX | fC, {} },
    { "ADDX.L D1,D0: non-zero result clears Z", { 0xD181 },
      { { D0, 1 }, { D1, 1 } }, {}, fZ, 8, 13,
      { { D0, 2 } }, 0, {} },
    { "ADDX.B D1,D0: $7F + 0 + X overflows", { 0xD101 },
      { { D0, 0xAAAA007F }, { D1, 0 } }, {}, fX | fZ, 4, 13,
      { { D0, 0xAAAA0080 } }, fN | fV, {} },
    { "SUBX.W D1,D0: 0 - 0 - X borrows", { 0x9141 },
      { { D0, 0x11110000 }, { D1, 0x22220000 } }, {}, fX | fZ, 4, 9,
      { { D0, 0x1111FFFF } }, fX | fN | fC, {} },
    { "SUBX.L D1,D0: $80000000 - 0 - X overflows", { 0x9181 },
      { { D0, 0x80000000 }, { D1, 0 } }, {}, fX, 8, 9,
      { { D0, 0x7FFFFFFF } }, fV, {} },
    { "SUBX.L D1,D0: $FFFFFFFF - $FFFFFFFF - X borrows the whole range", { 0x9181 },
      { { D0, 0xFFFFFFFF }, { D1, 0xFFFFFFFF } }, {}, fX | fZ, 8, 9,
      { { D0, 0xFFFFFFFF } }, fX | fN | fC, {} },
    { "SUBX.B -(A7),-(A7): source at A7-2, destination at A7-4", { 0x9F0F },
      { { A7, 0x5000 } }, { { 0x4FFE, 1, 0x01 }, { 0x4FFC, 1, 0x05 } }, fX | fZ, 18, 9,
      { { A7, 0x4FFC } }, 0,
      { { 0x4FFE, 1, R, 0x01 }, { 0x4FFC, 1, R, 0x05 }, { 0x4FFC, 1, W, 0x03 } } },
    { "ADDX.W -(A0),-(A0): source at A0-2, destination at A0-4", { 0xD148 },
      { { A0, 0x3000 } }, { { 0x2FFE, 2, 0x1234 }, { 0x2FFC, 2, 0x1111 } }, fZ, 18, 13,
      { { A0, 0x2FFC } }, 0,
      { { 0x2FFE, 2, R, 0x1234 }, { 0x2FFC, 2, R, 0x1111 }, { 0x2FFC, 2, W, 0x2345 } } },
    { "ADDX.L -(A1),-(A2): carry, overflow, zero keeps Z", { 0xD589 },
      { { A1, 0x3008 }, { A2, 0x4008 } }, { { 0x3004, 4, 0x80000000 }, { 0x4004, 4, 0x80000000 } }, fZ, 30, 13,
      { { A1, 0x3004 }, { A2, 0x4004 } }, fX | fZ | fV | fC,
      { { 0x3004, 4, R, 0x80000000 }, { 0x4004, 4, R, 0x80000000 }, { 0x4004, 4, W, 0 } } },

    { "SUB.W D1,D0: 0 - 1 borrows", { 0x9041 },
      { { D0, 0xAAAA0000 }, { D1, 1 } }, {}, fZ, 4, 7,
      { { D0, 0xAAAAFFFF } }, fX | fN | fC, {} },
    { "SUBX.B D1,D0: 5 - 5 - X borrows, Z cleared", { 0x9101 },
      { { D0, 5 }, { D1, 5 } }, {}, fX | fZ, 4, 9,
      { { D0, 0xFF } }, fX | fN | fC, {} },
    { "ADD.W D0,(A0)+ reads and writes the old A0", { 0xD158 },
      { { D0, 1 }, { A0, 0x3000 } }, { { 0x3000, 2, 0x7FFF } }, fX | fC, 12, 11,
      { { A0, 0x3002 } }, fN | fV, { { 0x3000, 2, R, 0x7FFF }, { 0x3000, 2, W, 0x8000 } } },

    // Address forms: long arithmetic, no flags.
    { "ADDA.W #$FFFF,A0 subtracts 1, flags kept", { 0xD0FC, 0xFFFF },
      { { A0, 0x00010000 } }, {}, fAll, 12, 12,
      { { A0, 0x0000FFFF } }, fAll, { { P + 2, 2, R, 0xFFFF } } },
    { "SUBA.W A1,A0 takes the sign-extended low word of A1", { 0x90C9 },
      { { A0, 0x100 }, { A1, 0x1234FFFE } }, {}, 0, 8, 8,
      { { A0, 0x102 } }, 0, {} },
    { "SUBA.W D0,A0 with D0 = $00018000 adds $8000", { 0x90C0 },
      { { A0, 0x1000 }, { D0, 0x00018000 } }, {}, fV, 8, 8,
      { { A0, 0x9000 } }, fV, {} },
    { "ADDA.W (A0)+,A0 adds to the stepped register", { 0xD0D8 },
      { { A0, 0x1000 } }, { { 0x1000, 2, 0x0010 } }, 0, 12, 12,
      { { A0, 0x1012 } }, 0, { { 0x1000, 2, R, 0x0010 } } },
    { "ADDA.L D1,A2 wraps, flags kept", { 0xD5C1 },
      { { A2, 0xFFFFFFF0 }, { D1, 0x20 } }, {}, fN | fC, 8, 12,
      { { A2, 0x10 } }, fN | fC, {} },
    { "SUBA.L (A3)+,A3 subtracts from the stepped register", { 0x97DB },
      { { A3, 0x3000 } }, { { 0x3000, 4, 0x10 } }, 0, 14, 8,
      { { A3, 0x2FF4 } }, 0, { { 0x3000, 4, R, 0x10 } } },
    { "SUBA.L #imm,A0", { 0x91FC, 0x0001, 0x0000 },
      { { A0, 0x00030000 } }, {}, fZ, 16, 8,
      { { A0, 0x00020000 } }, fZ, { { P + 2, 4, R, 0x00010000 } } },

    // Cycle counts of the examples.
    { "SUB.L #imm,D0", { 0x90BC, 0x0001, 0x0000 },
      { { D0, 0x00010005 } }, {}, fAll, 16, 7,
      { { D0, 0x00000005 } }, 0, { { P + 2, 4, R, 0x00010000 } } },
    { "SUB.L D1,D0", { 0x9081 },
      { { D0, 5 }, { D1, 7 } }, {}, 0, 8, 7,
      { { D0, 0xFFFFFFFE } }, fX | fN | fC, {} },
    { "SUB.L (A0),D0", { 0x9090 },
      { { D0, 0xFFFFFFFF }, { A0, 0x3000 } }, { { 0x3000, 4, 0x7FFFFFFF } }, fX | fC, 14, 7,
      { { D0, 0x80000000 } }, fN, { { 0x3000, 4, R, 0x7FFFFFFF } } },
    { "SUB.W D1,D0: $8000 - 1 overflows", { 0x9041 },
      { { D0, 0x00008000 }, { D1, 1 } }, {}, 0, 4, 7,
      { { D0, 0x00007FFF } }, fV, {} },
    { "ADD.L D0,(xxx).L", { 0xD1B9, 0x0000, 0x3000 },
      { { D0, 1 } }, { { 0x3000, 4, 0xFFFFFFFF } }, 0, 28, 11,
      {}, fX | fZ | fC,
      { { P + 2, 4, R, 0x3000 }, { 0x3000, 4, R, 0xFFFFFFFF }, { 0x3000, 4, W, 0 } } },
    { "SUB.W D0,(d16,A0): the write sees pc on the next instruction", { 0x9168, 0x0010 },
      { { D0, 1 }, { A0, 0x3000 } }, { { 0x3010, 2, 3 } }, 0, 16, 7,
      {}, 0,
      { { P + 2, 2, R, 0x0010 }, { 0x3010, 2, R, 3 }, { 0x3010, 2, W, 2 } } },

    // Operand fetch details.
    { "SUB.B (A7)+,D0 steps A7 by 2", { 0x901F },
      { { D0, 3 }, { A7, 0x5000 } }, { { 0x5000, 1, 1 } }, 0, 8, 7,
      { { D0, 2 }, { A7, 0x5002 } }, 0, { { 0x5000, 1, R, 1 } } },
    { "SUB.B (A6)+,D0 steps A6 by 1 and reads an odd byte", { 0x901E },
      { { D0, 0 }, { A6, 0x5001 } }, { { 0x5001, 1, 0x80 } }, 0, 8, 7,
      { { D0, 0x80 }, { A6, 0x5002 } }, fX | fN | fV | fC, { { 0x5001, 1, R, 0x80 } } },
    { "SUB.B #imm,D0 reads the immediate at pc+3", { 0x903C, 0xFF10 },
      { { D0, 0x20 } }, {}, 0, 8, 7,
      { { D0, 0x10 } }, 0, { { P + 3, 1, R, 0x10 } } },
    { "ADD.W (2,A0,D1.W),D0: index is the sign-extended low word", { 0xD070, 0x1002 },
      { { D0, 1 }, { D1, 0x0001FFFE }, { A0, 0x3000 } }, { { 0x3000, 2, 0x0100 } }, 0, 14, 11,
      { { D0, 0x0101 } }, 0, { { P + 2, 2, R, 0x1002 }, { 0x3000, 2, R, 0x0100 } } },
    { "SUB.W (d16,PC),D0: base is the displacement word", { 0x907A, 0x0010 },
      { { D0, 5 } }, { { P + 0x12, 2, 5 } }, fN, 12, 7,
      { { D0, 0 } }, fZ, { { P + 2, 2, R, 0x0010 }, { P + 0x12, 2, R, 5 } } },

    // Address errors: nothing of the instruction happens after the test.
    { "SUB.W (A0)+,D0 with A0 odd", { 0x9058 },
      { { D0, 0x1234 }, { A0, 0x3001 } }, {}, fX | fC, 8, 7,
      {}, 0, {}, true, 0x3001, P + 2 },
    { "SUB.L -(A1),D1 with A1 odd records A1-4", { 0x92A1 },
      { { A1, 0x3005 } }, {}, fZ, 16, 7,
      {}, 0, {}, true, 0x3001, P + 2 },
    { "ADD.L D0,(A0)+ with A0 odd writes nothing", { 0xD198 },
      { { D0, 1 }, { A0, 0x3001 } }, {}, 0, 20, 11,
      {}, 0, {}, true, 0x3001, P + 2 },
    { "ADD.L D0,(xxx).L odd records the pc after both address words", { 0xD1B9, 0x0000, 0x3003 },
      { { D0, 1 } }, {}, 0, 28, 11,
      {}, 0, { { P + 2, 4, R, 0x3003 } }, true, 0x3003, P + 6 },
    { "ADDX.W -(A0),-(A1) with A1 odd: source stepped and read", { 0xD348 },
      { { A0, 0x3000 }, { A1, 0x4001 } }, { { 0x2FFE, 2, 0xBEEF } }, fX, 18, 13,
      { { A0, 0x2FFE } }, 0, { { 0x2FFE, 2, R, 0xBEEF } }, true, 0x3FFF, P + 2 },
    { "SUBX.W -(A0),-(A1) with A1 odd: source stepped and read", { 0x9348 },
      { { A0, 0x3000 }, { A1, 0x4001 } }, { { 0x2FFE, 2, 0xBEEF } }, fZ, 18, 9,
      { { A0, 0x2FFE } }, 0, { { 0x2FFE, 2, R, 0xBEEF } }, true, 0x3FFF, P + 2 },
    { "SUBX.L -(A0),-(A1) with A0 odd: nothing stepped", { 0x9388 },
      { { A0, 0x3001 }, { A1, 0x4000 } }, {}, 0, 30, 9,
      {}, 0, {}, true, 0x2FFD, P + 2 },
    { "ADDA.W (A2),A0 with A2 odd", { 0xD0D2 },
      { { A0, 0x100 }, { A2, 0x3001 } }, {}, 0, 12, 12,
      {}, 0, {}, true, 0x3001, P + 2 },
};

// Every entry of kArithmetic becomes its own test, named through CaseTestName. In the fault rows,
// SUB.L -(A1),D1 with A1 = $3005 records $3005 - 4 = $3001. ADD.L D0,(xxx).L records pc P + 6,
// past the opcode and both address words.
INSTANTIATE_TEST_SUITE_P(Cases, AddSubTest, ::testing::ValuesIn(kArithmetic), CaseTestName());

// Odd word and long addresses in the unchecked set: read and written there,
// and the instruction completes.
const HandlerCase kOddUnchecked[] = {
    { "ADD.W D0,(A0) with A0 odd", { 0xD150 },
      { { D0, 1 }, { A0, 0x3001 } }, { { 0x3001, 2, 0x00FF } }, 0, 12, 11,
      {}, 0, { { 0x3001, 2, R, 0x00FF }, { 0x3001, 2, W, 0x0100 } } },
    { "SUB.L -(A1),D1 with A1 odd reads at A1-4", { 0x92A1 },
      { { A1, 0x3005 }, { D1, 10 } }, { { 0x3001, 4, 3 } }, fZ, 16, 7,
      { { A1, 0x3001 }, { D1, 7 } }, 0, { { 0x3001, 4, R, 3 } } },
    { "ADDX.W -(A0),-(A1) with A1 odd", { 0xD348 },
      { { A0, 0x3000 }, { A1, 0x4001 } }, { { 0x2FFE, 2, 0x0001 }, { 0x3FFF, 2, 0x0002 } }, fX, 18, 13,
      { { A0, 0x2FFE }, { A1, 0x3FFF } }, 0,
      { { 0x2FFE, 2, R, 0x0001 }, { 0x3FFF, 2, R, 0x0002 }, { 0x3FFF, 2, W, 0x0004 } } },
};

// Uses the same fixture as AddSubTest but takes no parameter, since its cases go through runCaseIn
// with an explicit table.
class AddSubOddUnchecked : public HandlerCaseTest {};

// These cases reuse odd addresses that fault in kArithmetic. In the Unchecked table, ADD.W D0,(A0)
// with A0 = $3001 reads $00FF there and writes $0100. SUB.L -(A1),D1 leaves A1 = $3001 and D1 = 10
// - 3 = 7. ADDX.W ends with 2 + 1 + X = 4 written at $3FFF.
TEST_F(AddSubOddUnchecked, Complete)
{
    // All three cases run in order inside one test body, each in the table named here.
    for (const HandlerCase &c : kOddUnchecked)
        runCaseIn(HandlerTable::Unchecked, c);
}

// The cycle tables of both groups: every form over every addressing mode.
class AddSubCycles : public CycleTableTest {};

// The twelve columns are checked against the single cases above. In order they are: data register,
// address register, (An), (An)+, -(An), (d16,An), indexed, (xxx).W, (xxx).L, (d16,PC), its indexed
// form and immediate. For example, ADD.L D0,(xxx).L costs 28 in column nine, and SUB.W (2,A0,D1.W)
// costs 14 in column seven.
TEST_F(AddSubCycles, EveryFormAndMode)
{
    // Zeros mark slots a form does not have: byte forms cannot read an address register, and
    // D0,<ea> forms cannot target a register, PC-relative or immediate operand. The ADDX and SUBX
    // rows reuse the D0,<ea> base opcodes because their register slots hold the extended forms, as
    // 0xD181 for ADDX.L D1,D0 shows. Column one is the register form and column two is the
    // -(An),-(An) form, matching the cases above: 4 and 18 for byte and word, 8 and 30 for long.
    const CycleRow rows[] = {
        { "ADD.B <ea>,D0", 0xD000, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "ADD.W <ea>,D0", 0xD040, { 4, 4, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "ADD.L <ea>,D0", 0xD080, { 8, 8, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16 } },
        { "ADD.B D0,<ea>", 0xD100, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "ADD.W D0,<ea>", 0xD140, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "ADD.L D0,<ea>", 0xD180, { 0, 0, 20, 20, 22, 24, 26, 24, 28, 0, 0, 0 } },
        { "ADDA.W <ea>,A0", 0xD0C0, { 8, 8, 12, 12, 14, 16, 18, 16, 20, 16, 18, 12 } },
        { "ADDA.L <ea>,A0", 0xD1C0, { 8, 8, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16 } },
        { "ADDX.B", 0xD100, { 4, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "ADDX.W", 0xD140, { 4, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "ADDX.L", 0xD180, { 8, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "SUB.B <ea>,D0", 0x9000, { 4, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "SUB.W <ea>,D0", 0x9040, { 4, 4, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8 } },
        { "SUB.L <ea>,D0", 0x9080, { 8, 8, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16 } },
        { "SUB.B D0,<ea>", 0x9100, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "SUB.W D0,<ea>", 0x9140, { 0, 0, 12, 12, 14, 16, 18, 16, 20, 0, 0, 0 } },
        { "SUB.L D0,<ea>", 0x9180, { 0, 0, 20, 20, 22, 24, 26, 24, 28, 0, 0, 0 } },
        { "SUBA.W <ea>,A0", 0x90C0, { 8, 8, 12, 12, 14, 16, 18, 16, 20, 16, 18, 12 } },
        { "SUBA.L <ea>,A0", 0x91C0, { 8, 8, 14, 14, 16, 18, 20, 18, 22, 18, 20, 16 } },
        { "SUBX.B", 0x9100, { 4, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "SUBX.W", 0x9140, { 4, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "SUBX.L", 0x9180, { 8, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    // The rows are checked one after another inside this single test.
    for (const CycleRow &row : rows)
        expectCycles(row);
}

} // namespace
