// BRA, BSR, Bcc in their word, byte and 0xFF forms, and MOVEQ, on the
// recording test bus.
#include "tests/core/m68k/flow_case.h"

using namespace m68ktest;
using namespace m68ktest::flow;

namespace {

// The family numbers the handlers must report: one shared by BRA and the conditional forms, one
// for BSR and one for MOVEQ.
constexpr int kBcc = 55, kBsr = 54, kMoveq = 30;
// Flags are listed as X, N, Z, V, C. kSome has X, Z and V set, so under it BEQ is taken and BNE is
// not.
constexpr Flags kSome = { 1, 0, 1, 1, 0 };  // flags no branch may change

// Targets are pc + 2 plus the displacement: BEQ.S $06 taken goes to P + 8, BRA.S $F0 to P + 2 -
// 16, BNE.W $0100 to P + 0x102. The byte form takes 10 cycles taken and 8 not taken. The word form
// takes 10 taken and 12 not taken, and still reads its displacement. An odd target sets faults
// instead of giving pcOut. BSR pushes the address after its last word as a long at A7 - 4, which
// is 0x7FFC from the fixture's A7 of 0x8000. MOVEQ sign-extends its byte, keeps X and clears V and
// C.
const FlowCase kBranchCases[] = {
    { .what = "BEQ.S not taken",
      .words = { 0x6706 }, .flagsIn = { 0, 0, 0, 0, 0 }, .family = kBcc, .cycles = 8,
      .pcOut = P + 2, .flagsOut = { 0, 0, 0, 0, 0 } },
    { .what = "BEQ.S taken",
      .words = { 0x6706 }, .flagsIn = { 0, 0, 1, 0, 0 }, .family = kBcc, .cycles = 10,
      .pcOut = P + 8, .flagsOut = { 0, 0, 1, 0, 0 } },
    { .what = "BNE.W not taken still reads its displacement",
      .words = { 0x6600, 0x0100 }, .flagsIn = kSome, .family = kBcc, .cycles = 12,
      .bus = { { P + 2, 2, kFlowRead, 0x0100, P } },
      .pcOut = P + 4, .flagsOut = kSome },
    { .what = "BNE.W taken",
      .words = { 0x6600, 0x0100 }, .flagsIn = { 1, 1, 0, 1, 1 }, .family = kBcc, .cycles = 10,
      .bus = { { P + 2, 2, kFlowRead, 0x0100, P } },
      .pcOut = P + 0x102, .flagsOut = { 1, 1, 0, 1, 1 } },
    { .what = "BRA.S +2",
      .words = { 0x6002 }, .flagsIn = kSome, .family = kBcc, .cycles = 10,
      .pcOut = P + 4, .flagsOut = kSome },
    { .what = "BRA.S backward",
      .words = { 0x60F0 }, .flagsIn = kSome, .family = kBcc, .cycles = 10,
      .pcOut = P + 2 - 16, .flagsOut = kSome },
    { .what = "BRA.W displacement 0",
      .words = { 0x6000, 0x0000 }, .flagsIn = kSome, .family = kBcc, .cycles = 10,
      .bus = { { P + 2, 2, kFlowRead, 0x0000, P } },
      .pcOut = P + 2, .flagsOut = kSome },
    { .what = "BRA.W to itself",
      .words = { 0x6000, 0xFFFE }, .flagsIn = kSome, .family = kBcc, .cycles = 10,
      .bus = { { P + 2, 2, kFlowRead, 0xFFFE, P } },
      .pcOut = P, .flagsOut = kSome },
    { .what = "$6001: odd byte displacement",
      .words = { 0x6001 }, .flagsIn = kSome, .family = kBcc, .cycles = 8,
      .faults = true, .fault = { P + 3, P + 2 } },
    { .what = "BEQ.W odd displacement, taken",
      .words = { 0x6700, 0x0011 }, .flagsIn = kSome, .family = kBcc, .cycles = 12,
      .bus = { { P + 2, 2, kFlowRead, 0x0011, P } },
      .faults = true, .fault = { P + 0x13, P + 2 } },
    { .what = "BEQ.W odd displacement, not taken: no fault",
      .words = { 0x6700, 0x0011 }, .flagsIn = { 0, 1, 0, 1, 1 }, .family = kBcc, .cycles = 12,
      .bus = { { P + 2, 2, kFlowRead, 0x0011, P } },
      .pcOut = P + 4, .flagsOut = { 0, 1, 0, 1, 1 } },
    { .what = "$60FF: pc advanced first, fault at opcode + 3",
      .words = { 0x60FF, 0x1234 }, .flagsIn = kSome, .family = kBcc, .cycles = 12,
      .faults = true, .bothFault = true, .fault = { P + 3, P + 4, P + 2 } },
    { .what = "$67FF with Z = 0: falls through to the next word",
      .words = { 0x67FF, 0x1234 }, .flagsIn = { 1, 1, 0, 1, 1 }, .family = kBcc, .cycles = 12,
      .pcOut = P + 2, .flagsOut = { 1, 1, 0, 1, 1 } },
    { .what = "$67FF with Z = 1",
      .words = { 0x67FF }, .flagsIn = kSome, .family = kBcc, .cycles = 12,
      .faults = true, .bothFault = true, .fault = { P + 3, P + 4, P + 2 } },

    { .what = "BSR.S pushes the next address",
      .words = { 0x6110 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { 0x7FFC, 4, kFlowWrite, P + 2, P } },
      .pcOut = P + 0x12, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
    { .what = "BSR.S backward",
      .words = { 0x61FE }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { 0x7FFC, 4, kFlowWrite, P + 2, P } },
      .pcOut = P, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
    { .what = "BSR.S with A7 odd: pushed at A7-4 without a fault",
      .words = { 0x6110 }, .regsIn = { { 15, 0x7001 } }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { 0x6FFD, 4, kFlowWrite, P + 2, P } },
      .pcOut = P + 0x12, .regsOut = { { 15, 0x6FFD } }, .flagsOut = kSome },
    { .what = "BSR.W",
      .words = { 0x6100, 0x0100 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { P + 2, 2, kFlowRead, 0x0100, P }, { 0x7FFC, 4, kFlowWrite, P + 4, P } },
      .pcOut = P + 0x102, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
    { .what = "BSR.W odd: A7 unchanged, nothing pushed",
      .words = { 0x6100, 0x0101 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { P + 2, 2, kFlowRead, 0x0101, P } },
      .faults = true, .fault = { P + 0x103, P + 2 } },
    { .what = "BSR.S odd",
      .words = { 0x6103 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .faults = true, .fault = { P + 5, P + 2 } },
    { .what = "$61FF + $00001000: absolute target",
      .words = { 0x61FF, 0x0000, 0x1000 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { P + 2, 4, kFlowRead, 0x1000, P }, { 0x7FFC, 4, kFlowWrite, P + 6, P } },
      .pcOut = 0x1000, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
    { .what = "$61FF with an odd long",
      .words = { 0x61FF, 0x0000, 0x1001 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { P + 2, 4, kFlowRead, 0x1001, P } },
      .faults = true, .fault = { 0x1001, P + 2 } },

    { .what = "MOVEQ #$FF,D3, X set",
      .words = { 0x76FF }, .regsIn = { { 3, 0 } }, .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMoveq, .cycles = 4,
      .pcOut = P + 2, .regsOut = { { 3, 0xFFFFFFFF } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVEQ #$FF,D3, X clear",
      .words = { 0x76FF }, .regsIn = { { 3, 0 } }, .flagsIn = { 0, 0, 1, 1, 1 }, .family = kMoveq, .cycles = 4,
      .pcOut = P + 2, .regsOut = { { 3, 0xFFFFFFFF } }, .flagsOut = { 0, 1, 0, 0, 0 } },
    { .what = "MOVEQ #0,D0",
      .words = { 0x7000 }, .regsIn = { { 0, 0xFFFFFFFF } }, .flagsIn = { 1, 1, 0, 1, 1 }, .family = kMoveq,
      .cycles = 4, .pcOut = P + 2, .regsOut = { { 0, 0 } }, .flagsOut = { 1, 0, 1, 0, 0 } },
    { .what = "MOVEQ #$80,D3 sign-extends, X kept",
      .words = { 0x7680 }, .regsIn = { { 3, 0x12345678 } }, .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMoveq,
      .cycles = 4, .pcOut = P + 2, .regsOut = { { 3, 0xFFFFFF80 } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVEQ #$7F,D7",
      .words = { 0x7E7F }, .regsIn = { { 7, 0x80000000 } }, .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMoveq,
      .cycles = 4, .pcOut = P + 2, .regsOut = { { 7, 0x7F } }, .flagsOut = { 0, 0, 0, 0, 0 } },
};

// Where the installed set takes an address error on an odd target, the
// unchecked set branches there: pc odd, no exception, the normal count.
const FlowCase kOddTargetsUnchecked[] = {
    { .what = "$6001: BRA.S to opcode + 3",
      .words = { 0x6001 }, .flagsIn = kSome, .family = kBcc, .cycles = 10,
      .pcOut = P + 3, .flagsOut = kSome },
    { .what = "BNE.S +3 with Z = 0: to opcode + 5",
      .words = { 0x6603 }, .flagsIn = { 1, 1, 0, 1, 1 }, .family = kBcc, .cycles = 10,
      .pcOut = P + 5, .flagsOut = { 1, 1, 0, 1, 1 } },
    { .what = "BEQ.W odd displacement, taken",
      .words = { 0x6700, 0x0011 }, .flagsIn = kSome, .family = kBcc, .cycles = 10,
      .bus = { { P + 2, 2, kFlowRead, 0x0011, P } },
      .pcOut = P + 0x13, .flagsOut = kSome },
    { .what = "BSR.W odd: pushes opcode + 4, then branches",
      .words = { 0x6100, 0x0101 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { P + 2, 2, kFlowRead, 0x0101, P }, { 0x7FFC, 4, kFlowWrite, P + 4, P } },
      .pcOut = P + 0x103, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
    { .what = "BSR.S odd: pushes opcode + 2",
      .words = { 0x6103 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { 0x7FFC, 4, kFlowWrite, P + 2, P } },
      .pcOut = P + 5, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
    { .what = "$61FF with an odd long: pushes opcode + 6, continues at the long",
      .words = { 0x61FF, 0x0000, 0x1001 }, .flagsIn = kSome, .family = kBsr, .cycles = 18,
      .bus = { { P + 2, 4, kFlowRead, 0x1001, P }, { 0x7FFC, 4, kFlowWrite, P + 6, P } },
      .pcOut = 0x1001, .regsOut = { { 15, 0x7FFC } }, .flagsOut = kSome },
};

// Takes run and runIn from FlowCaseTest.
class BranchTest : public FlowCaseTest {};

TEST_F(BranchTest, EdgeCases)
{
    // The odd-target cases not marked bothFault have their unchecked-set outcome listed
    // separately, in kOddTargetsUnchecked.
    for (const FlowCase &c : kBranchCases)
        run(c);
}

TEST_F(BranchTest, UncheckedSetBranchesToOddTargets)
{
    // runIn limits each case to the unchecked table. There the odd target is reached with no
    // exception, and BSR still pushes before branching, so A7 ends at 0x7FFC.
    for (const FlowCase &c : kOddTargetsUnchecked)
        runIn(HandlerTable::Unchecked, c);
}

// Every condition on every combination of N, Z, V, C, in all three forms.
TEST_F(BranchTest, ConditionsInAllThreeForms)
{
    // Covers all 16 condition codes in bits 11-8 except 1, whose opcodes are BSR and are covered
    // by kBranchCases.
    for (int cc = 0; cc < 16; cc++) {
        if (cc == 1)
            continue;  // BSR
        for (int f = 0; f < 16; f++) {
            // f enumerates every N, Z, V, C combination, from N in bit 3 down to C in bit 0.
            const bool n = f & 8, z = f & 4, v = f & 2, c = f & 1;
            // conditionHolds gives the expected outcome without going through any handler.
            const bool taken = conditionHolds(cc, n, z, v, c);
            SCOPED_TRACE(testing::Message() << "cc " << cc << " NZVC " << n << z << v << c);
            // base has displacement byte 0, which is exactly the word form's opcode.
            const uint16_t base = uint16_t(0x6000 | cc << 8);
            const Flags in = { uint32_t(!c), n, z, v, c };  // X differs from C: never read
            // The byte displacement 0x10 lands at P + 0x12 when taken, and the word displacement
            // 0x20 at P + 0x22. The 0xFF form costs 12 cycles either way and faults only when
            // taken; otherwise it falls through to P + 2.
            const FlowCase cases[] = {
                { .what = "byte form", .words = { uint16_t(base | 0x10) }, .flagsIn = in, .family = kBcc,
                  .cycles = taken ? 10 : 8, .pcOut = taken ? P + 0x12 : P + 2, .flagsOut = in },
                { .what = "word form", .words = { base, 0x0020 }, .flagsIn = in, .family = kBcc,
                  .cycles = taken ? 10 : 12, .bus = { { P + 2, 2, kFlowRead, 0x0020, P } },
                  .pcOut = taken ? P + 0x22 : P + 4, .flagsOut = in },
                { .what = "0xFF form", .words = { uint16_t(base | 0xFF) }, .flagsIn = in, .family = kBcc,
                  .cycles = 12, .pcOut = P + 2, .flagsOut = in, .faults = taken,
                  .bothFault = true, .fault = { P + 3, P + 4, P + 2 } },
            };
            for (const FlowCase &hc : cases)
                run(hc);
        }
    }
}

// Line 6 decodes by the displacement byte: $00 word form, $FF the 0xFF form,
// anything else the byte form; line 7 is MOVEQ with bit 8 clear only.
TEST_F(BranchTest, HandlerTableOfLines6And7)
{
    for (uint32_t op = 0x6000; op < 0x7000; op++) {
        const uint32_t d = op & 0xFF;
        const uint32_t leader = (op & 0xFF00) | (d == 0 ? 0 : d == 0xFF ? 0xFF : 1);
        ASSERT_EQ(leaderOf(op), leader) << std::hex << op;
        // Every opcode must share its leader's table entry.
        ASSERT_EQ(cpuFunctionTable[op], cpuFunctionTable[leader]) << std::hex << op;
    }
    int branchRows = 0;
    // The small table ends at the first row with no handler.
    for (int row = 0; op_smalltbl_5_ff[row].handler; row++) {
        const uint32_t op = op_smalltbl_5_ff[row].opcode;
        if ((op >> 12) == 6 || (op >> 12) == 7) {
            expectGeneratedHandler(op);
            branchRows += (op >> 12) == 6;
        }
    }
    EXPECT_EQ(branchRows, 48);
    for (uint32_t op = 0x7000; op < 0x8000; op++) {
        if (op & 0x100)
            ASSERT_EQ(cpuFunctionTable[op], IllegalOpcode) << std::hex << op;
        else
            ASSERT_EQ(cpuFunctionTable[op], cpuFunctionTable[0x7000]) << std::hex << op;
    }
    // Without this check, an illegal entry at 0x7000 would let the loop above pass with every
    // entry illegal.
    EXPECT_NE(cpuFunctionTable[0x7000], IllegalOpcode);
}

TEST_F(BranchTest, Line7WithBit8SetTakesTheIllegalInstructionVector)
{
    // All three opcodes have bit 8 set: the lowest, one with every low bit set, and one naming D7.
    for (uint16_t op : { 0x7100, 0x71FF, 0x7F80 }) {
        SCOPED_TRACE(testing::Message() << std::hex << op);
        SetUp();
        testbus::poke16(kPc, op);
        // The handler returns 4 and moves pc to the target of vector 4.
        EXPECT_EQ(cpuFunctionTable[op](op), 4);
        EXPECT_EQ(regs.pc, vectorTarget(4));
        // Bits 11-9 name the register MOVEQ would load, D7 for 0x7F80. It must still read zero, so
        // no MOVEQ result was written.
        EXPECT_EQ(regs.reg[op >> 9 & 7], 0u);
    }
}

} // namespace
