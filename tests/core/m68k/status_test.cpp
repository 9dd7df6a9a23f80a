// Status-register, privileged, trap and stack-frame instructions through
// both handler sets on the recording test bus; the address errors through
// the installed set.
#include "tests/core/m68k/group4_fixture.h"

using namespace m68ktest;

namespace {

// Each TEST_P here runs once per handler set in kBothTables. table_ says which set is running, and
// the branches on it hold the cases where the installed set takes an address error while the
// unchecked set carries on.
class StatusTest : public Group4BothSetsTest {
protected:
    // User mode with the user stack at 0x5000 and the supervisor stack at
    // 0x8000.
    static void enterUserMode()
    {
        regs.supervisorBit = 0;
        regs.superSp = 0x8000;
        regs.reg[15] = 0x5000;
        // The saved user slot is zeroed while A7 holds the live user stack, so a later userSp of
        // $5000 proves that the switch to supervisor mode copied A7 out.
        regs.userSp = 0;
    }
};

// Not parameterized: its tests run in the fixture's default set unless a test assigns table_
// itself.
class StatusAddressErrorTest : public Group4Test {};

INSTANTIATE_TEST_SUITE_P(, StatusTest, ::testing::ValuesIn(kBothTables), HandlerTableName());

// ---- Status register ------------------------------------------------------------

TEST_P(StatusTest, MoveToSrKeepsOnlyTheImplementedBits)
{
    program({ 0x46FC, 0xFFFF, 0x40C0 });  // MOVE #$FFFF,SR; MOVE SR,D0
    regs.reg[0] = 0xAAAA5555;
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(OpcodeFamily, 33);
    EXPECT_EQ(regs.pc, kPc + 4);
    EXPECT_EQ(run(), 6);
    EXPECT_EQ(OpcodeFamily, 32);
    // Of $FFFF only $271F comes back, which is S, the three mask bits and X N Z V C. MOVE SR,D0
    // replaces only the low word of D0, so $AAAA5555 becomes $AAAA271F.
    EXPECT_EQ(regs.reg[0], 0xAAAA271Fu);
    EXPECT_EQ(regs.pc, kPc + 6);
}

TEST_P(StatusTest, MoveToCcrChangesOnlyTheConditionCodes)
{
    for (uint16_t word : { 0x00FF, 0xFF1F }) {  // MOVE #word,CCR: only bits 0-4 count
        SCOPED_TRACE(word);
        // SetUp is called again so that each word starts from the fixture's fresh state.
        SetUp();
        program({ 0x44FC, word });
        regs.irqMask = 2;
        EXPECT_EQ(run(), 16);
        // Both words have $1F as their low five bits, so all five flags come out set while S, the
        // mask and A7 stay as they were.
        expectFlags({ 1, 1, 1, 1, 1 });
        EXPECT_EQ(regs.supervisorBit, 1);
        EXPECT_EQ(regs.irqMask, 2);
        EXPECT_EQ(regs.reg[15], 0x8000u);
        EXPECT_EQ(regs.pc, kPc + 4);
    }

    SetUp();
    program({ 0x44D8 });  // MOVE (A0)+,CCR: a word read, upper byte ignored
    enterUserMode();      // not privileged
    regs.irqMask = 3;
    regs.reg[8] = 0x3000;
    // The low byte $04 is Z alone, so the flags come out 0 0 1 0 0 in X N Z V C order. The $27 in
    // the upper byte must not reach S or the mask.
    testbus::poke16(0x3000, 0x2704);
    setFlags(1, 1, 0, 1, 1);
    EXPECT_EQ(run(), 16);
    expectFlags({ 0, 0, 1, 0, 0 });
    EXPECT_EQ(regs.supervisorBit, 0);
    EXPECT_EQ(regs.irqMask, 3);
    EXPECT_EQ(regs.reg[8], 0x3002u);
    expectAccesses({ { 0x3000, 2, false, 0x2704, kPc } });
}

TEST_P(StatusTest, MoveToSrClearingSSwitchesToTheUserStackAtOnce)
{
    program({ 0x46FC, 0x0000, 0x40E7 });  // MOVE #0,SR; MOVE SR,-(A7)
    // MOVE #0,SR swaps this slot into A7 and saves the old A7, $8000, in superSp.
    regs.userSp = 0x5000;
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(regs.supervisorBit, 0);
    EXPECT_EQ(regs.reg[15], 0x5000u);
    EXPECT_EQ(regs.superSp, 0x8000u);
    EXPECT_EQ(regs.irqMask, 0);

    setFlags(0, 1, 0, 0, 1);
    // Clearing the log leaves only the second instruction's push to check.
    testbus::log.clear();
    EXPECT_EQ(run(), 14);  // MOVE from SR is allowed in user mode
    EXPECT_EQ(regs.reg[15], 0x4FFEu);
    // With N and C set and S and the mask clear, the stored SR is $0009.
    expectAccesses({ { 0x4FFE, 2, true, 0x0009, writePc(2, kPc + 4) } });
}

TEST_P(StatusTest, MoveFromSrToMemoryWritesWithoutReading)
{
    program({ 0x40D0 });  // MOVE SR,(A0)
    regs.reg[8] = 0x3000;
    regs.irqMask = 5;
    setFlags(1, 0, 1, 0, 0);
    // Mask 5 with X and Z set gives $2000 + $0500 + $10 + $04 = $2514. The log holds that write
    // alone, with no read of (A0) first.
    EXPECT_EQ(run(), 12);
    expectAccesses({ { 0x3000, 2, true, 0x2514, writePc(2) } });

    SetUp();
    program({ 0x40E0 });  // MOVE SR,-(A0) at an odd address
    regs.reg[8] = 0x3001;
    // Predecrementing $3001 by 2 gives the odd address $2FFF.
    EXPECT_EQ(run(), 14);
    if (table_ == HandlerTable::Installed) {
        // The installed set faults on $2FFF before writing anything, and A0 keeps its
        // undecremented value.
        expectAddressError(0x8000, 0x2FFF, 0x40E0, kPc + 2);
        EXPECT_EQ(regs.reg[8], 0x3001u);
        EXPECT_FALSE(touched(0x2FF0, 0x3010));
    } else {
        // The unchecked set writes the SR, here $2700 (supervisor, mask 7, no flags), at the odd
        // address and keeps the decrement.
        expectAccesses({ { 0x2FFF, 2, true, 0x2700, kPc } });
        EXPECT_EQ(regs.reg[8], 0x2FFFu);
        EXPECT_EQ(regs.pc, kPc + 2);
    }
}

// ---- Privilege ----------------------------------------------------------------

TEST_P(StatusTest, SupervisorInstructionsInUserModeChangeNothingButTheFrame)
{
    const struct {
        const char *name;
        std::initializer_list<uint16_t> words;
        int32_t cycles;
    } cases[] = {
        { "RESET", { 0x4E70 }, 132 },
        { "STOP #$2000", { 0x4E72, 0x2000 }, 4 },
        { "STOP #$FFFF", { 0x4E72, 0xFFFF }, 4 },
        { "RTE", { 0x4E73 }, 20 },
        { "MOVE #$2700,SR", { 0x46FC, 0x2700 }, 16 },
        { "MOVE (A0)+,SR", { 0x46D8 }, 16 },
        { "MOVE -(A0),SR", { 0x46E0 }, 18 },
        { "MOVE ($1235,A0),SR", { 0x46E8, 0x1235 }, 20 },
        { "MOVE ($3001).L,SR", { 0x46F9, 0x0000, 0x3001 }, 24 },
        { "MOVE A0,USP", { 0x4E60 }, 4 },
        { "MOVE USP,A1", { 0x4E69 }, 4 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program(c.words);
        enterUserMode();
        regs.irqMask = 3;
        setFlags(1, 0, 1, 0, 1);
        // A0 ends up at $3000 and the other address registers stay in RAM. The cases' operand
        // forms, including the odd ($1235,A0) = $4235 and ($3001).L, would therefore point at
        // readable memory, and the log check below shows that none of them is read.
        for (int i = 0; i < 7; i++) {
            regs.reg[i] = 0x11110000u * uint32_t(i + 1);
            regs.reg[8 + i] = 0x3000u + 0x100u * uint32_t(i);
        }
        // A7 is left out of the later comparison because the exception frame moves it.
        M68KRegs before = regs;

        EXPECT_EQ(run(), c.cycles);
        // Vector 8 takes these cases, with the instruction's own address as the stacked pc.
        expectException(0x8000, 8, kPc);
        // $0315 is S clear, mask 3, and X, Z and C set, as set up before the run.
        EXPECT_EQ(testbus::peek16(0x7FFA), 0x0315);  // the user SR
        EXPECT_EQ(regs.supervisorBit, 1);
        EXPECT_EQ(regs.userSp, 0x5000u);
        // A STOP that traps must not leave the processor halted.
        EXPECT_EQ(regs.haltedByStop, 0);
        EXPECT_EQ(regs.irqMask, 3);
        expectFlags({ 1, 0, 1, 0, 1 });
        for (int i = 0; i < 15; i++)
            EXPECT_EQ(regs.reg[i], before.reg[i]) << "register " << i;
        // Only the frame is written and the vector read.
        for (const auto &a : testbus::log) {
            SCOPED_TRACE(a.address);
            // Writes may only land in the six-byte frame just below $8000, and the only read
            // allowed is vector 8's long at $20.
            if (a.write)
                EXPECT_TRUE(a.address >= 0x7FFA && a.address < 0x8000);
            else
                EXPECT_EQ(a.address, 8u * 4);
        }
    }
}

TEST_P(StatusTest, ResetTouchesNothing)
{
    program({ 0x4E70 });
    regs.reg[3] = 0x12345678;
    EXPECT_EQ(run(), 132);
    EXPECT_EQ(OpcodeFamily, 42);
    EXPECT_EQ(regs.pc, kPc + 2);
    EXPECT_EQ(regs.reg[3], 0x12345678u);
    // RESET costs 132 cycles yet makes no bus access and changes no register.
    EXPECT_TRUE(testbus::log.empty());
}

TEST_P(StatusTest, NopOnlyMovesOn)
{
    program({ 0x4E71 });
    setFlags(1, 1, 1, 1, 1);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(regs.pc, kPc + 2);
    expectFlags({ 1, 1, 1, 1, 1 });
    EXPECT_TRUE(testbus::log.empty());
}

TEST_P(StatusTest, MoveUspBothWays)
{
    program({ 0x4E63, 0x4E6D, 0x4E6F });  // MOVE A3,USP; MOVE USP,A5; MOVE USP,A7
    regs.reg[11] = 0x4444;
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(regs.userSp, 0x4444u);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(regs.reg[13], 0x4444u);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(regs.reg[15], 0x4444u);  // overwrites the active supervisor stack
    EXPECT_EQ(regs.pc, kPc + 6);
    EXPECT_EQ(OpcodeFamily, 41);
}

TEST_P(StatusTest, StopLoadsSrAndEndsTheSlice)
{
    program({ 0x4E72, 0x2013 });  // STOP #$2013
    // A nonzero slice shows that STOP zeroes it to end the run.
    regs.sliceRemaining = 500;
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(OpcodeFamily, 44);
    EXPECT_EQ(regs.pc, kPc + 4);
    EXPECT_EQ(regs.haltedByStop, 1);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(regs.irqMask, 0);
    // $2013 keeps S, sets mask 0 and sets X, V and C.
    expectFlags({ 1, 0, 0, 1, 1 });

    SetUp();
    program({ 0x4E72, 0x0700 });  // STOP clearing S swaps the stacks
    // Clearing S swaps this value into A7 and saves $8000 in superSp.
    regs.userSp = 0x5000;
    run();
    EXPECT_EQ(regs.supervisorBit, 0);
    EXPECT_EQ(regs.reg[15], 0x5000u);
    EXPECT_EQ(regs.superSp, 0x8000u);
    EXPECT_EQ(regs.irqMask, 7);
}

// ---- CHK, TRAP, TRAPV -----------------------------------------------------------

TEST_P(StatusTest, ChkTrapsOnNegativeOrAboveTheBound)
{
    // n is the N flag after the run: 1 when the value's low word is negative, 0 when it is above
    // the bound, and left at 1 when nothing traps. Only low words count, so $80000003 is 3 and
    // $7FFF0002 is 2. $FFFF against the bound $FFFF still traps, because -1 is negative.
    const struct {
        const char *name;
        uint32_t value, bound;
        bool trap;
        uint32_t n;
    } cases[] = {
        { "negative value, negative bound", 0x00008000, 0xFFFF8000, true, 1 },
        { "negative value, positive bound", 0x0000FFFF, 0x00000100, true, 1 },
        { "equal to the bound", 0x00000005, 0x00000005, false, 1 },
        { "zero, bound zero", 0x00000000, 0x00000000, false, 1 },
        { "above the bound", 0x00000006, 0x00000005, true, 0 },
        { "zero above a negative bound", 0x00000000, 0x0000FFFF, true, 0 },
        { "upper word ignored", 0x80000003, 0x00000005, false, 1 },
        { "$FFFF against the bound $FFFF", 0x0000FFFF, 0x0000FFFF, true, 1 },
        { "zero against the bound -2", 0x00000000, 0x0000FFFE, true, 0 },
        { "bound's upper word ignored", 0x00000003, 0x7FFF0002, true, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program({ 0x4D81 });  // CHK.W D1,D6
        regs.reg[6] = c.value;
        regs.reg[1] = c.bound;
        setFlags(1, 1, 1, 1, 1);  // N = 1 shows whether CHK wrote it
        EXPECT_EQ(run(), 10);
        EXPECT_EQ(OpcodeFamily, 80);
        if (c.trap) {
            // Vector 6, stacked with the pc just past the one-word instruction.
            expectException(0x8000, 6, kPc + 2);
        } else {
            EXPECT_EQ(regs.pc, kPc + 2);
            EXPECT_EQ(regs.reg[15], 0x8000u);
        }
        expectFlags({ 1, c.n, 1, 1, 1 });
    }
}

TEST_P(StatusTest, ChkMemoryAndImmediateBounds)
{
    program({ 0x41BC, 0x0010 });  // CHK.W #$10,D0
    regs.reg[0] = 0x20;
    EXPECT_EQ(run(), 14);
    // $20 is above $10, so CHK traps, and the stacked pc lies past the extension word.
    expectException(0x8000, 6, kPc + 4);

    SetUp();
    program({ 0x4390 });  // CHK.W (A0),D1 with A0 odd
    regs.reg[8] = 0x3001;
    testbus::poke16(0x3001, 0x0010);
    EXPECT_EQ(run(), 14);
    if (table_ == HandlerTable::Installed) {
        expectAddressError(0x8000, 0x3001, 0x4390, kPc + 2);
    } else {
        EXPECT_EQ(regs.pc, kPc + 2);  // the bound $0010 read at the odd address
    }

    SetUp();
    program({ 0x43A8, 0x0010 });  // CHK.W ($10,A0),D1
    regs.reg[8] = 0x3000;
    testbus::poke16(0x3010, 0x0100);
    // $FF is not above $0100, so nothing traps and pc moves past the displacement word.
    regs.reg[1] = 0x00FF;
    EXPECT_EQ(run(), 18);
    EXPECT_EQ(regs.pc, kPc + 4);
}

TEST_P(StatusTest, TrapUsesVector32PlusItsNumber)
{
    for (uint16_t n : { 0, 15 }) {
        SCOPED_TRACE(n);
        SetUp();
        // TRAP #0 uses vector 32 and TRAP #15 uses vector 47.
        program({ uint16_t(0x4E40 | n) });
        EXPECT_EQ(run(), 4);
        EXPECT_EQ(OpcodeFamily, 39);
        expectException(0x8000, 32 + n, kPc + 2);
    }
}

TEST_P(StatusTest, TrapvTrapsOnlyWithOverflow)
{
    program({ 0x4E76 });
    regs.vFlag = 1;
    EXPECT_EQ(run(), 4);
    expectException(0x8000, 7, kPc + 2);

    SetUp();
    program({ 0x4E76 });
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(regs.pc, kPc + 2);
    EXPECT_EQ(regs.reg[15], 0x8000u);
}

// ---- LINK and UNLK --------------------------------------------------------------

TEST_P(StatusTest, LinkPushesBeforeReadingItsDisplacement)
{
    program({ 0x4E56, 0xFFF8 });  // LINK A6,#-8
    regs.reg[15] = 0x1000;
    regs.reg[14] = 0xCAFEBABE;
    EXPECT_EQ(run(), 18);
    EXPECT_EQ(OpcodeFamily, 47);
    EXPECT_EQ(testbus::peek32(0x0FFC), 0xCAFEBABEu);
    // A7 $1000 less 4 is $0FFC. A6's old value is pushed there and A6 takes $0FFC, then A7 adds -8
    // to reach $0FF4.
    EXPECT_EQ(regs.reg[14], 0x0FFCu);
    EXPECT_EQ(regs.reg[15], 0x0FF4u);
    EXPECT_EQ(regs.pc, kPc + 4);
    // The installed set moves pc past the opcode before its push.
    const uint32_t pcSeen = table_ == HandlerTable::Installed ? kPc + 2 : kPc;
    expectAccesses({
        { 0x0FFC, 4, true, 0xCAFEBABE, pcSeen },
        { kPc + 2, 2, false, 0xFFF8, pcSeen },
    });
}

TEST_P(StatusTest, LinkA7PushesTheDecrementedValue)
{
    program({ 0x4E57, 0x0000 });  // LINK A7,#0
    regs.reg[15] = 0x1000;
    run();
    // A7 is decremented before it is pushed, so the stored long is $0FFC.
    EXPECT_EQ(testbus::peek32(0x0FFC), 0x0FFCu);
    EXPECT_EQ(regs.reg[15], 0x0FFCu);
}

TEST_P(StatusTest, LinkWithOddStack)
{
    program({ 0x4E56, 0x0010 });
    regs.reg[15] = 0x1001;
    regs.reg[14] = 0x1234;
    EXPECT_EQ(run(), 18);
    if (table_ == HandlerTable::Installed) {
        // The push at $1001 - 4 = $0FFD faults, so A6 keeps its value and the displacement word is
        // never fetched.
        expectAddressError(0x1001, 0x0FFD, 0x4E56, kPc + 2);
        EXPECT_EQ(regs.reg[14], 0x1234u);
        EXPECT_FALSE(touched(kPc + 2, kPc + 4));
    } else {
        EXPECT_EQ(testbus::peek32(0x0FFD), 0x1234u);
        EXPECT_EQ(regs.reg[14], 0x0FFDu);
        // The unchecked set pushes at $0FFD and adds $10 to A6's new value, giving A7 = $100D.
        EXPECT_EQ(regs.reg[15], 0x0FFDu + 0x10);
        EXPECT_EQ(regs.pc, kPc + 4);
    }
}

TEST_P(StatusTest, Unlk)
{
    program({ 0x4E5E });  // UNLK A6
    regs.reg[14] = 0x3000;
    testbus::poke32(0x3000, 0x12345678);
    EXPECT_EQ(run(), 12);
    EXPECT_EQ(OpcodeFamily, 48);
    // A7 becomes A6 + 4, and the long read from A6 goes into A6.
    EXPECT_EQ(regs.reg[15], 0x3004u);
    EXPECT_EQ(regs.reg[14], 0x12345678u);
    EXPECT_EQ(regs.pc, kPc + 2);

    SetUp();
    program({ 0x4E5F });  // UNLK A7: the long read wins
    regs.reg[15] = 0x3000;
    testbus::poke32(0x3000, 0x00006000);
    run();
    // The popped long overwrites A7 after the increment, so A7 ends at $6000 rather than $3004 or
    // $6004.
    EXPECT_EQ(regs.reg[15], 0x6000u);
}

TEST_P(StatusTest, UnlkOddFrameLeavesA7AtAn)
{
    program({ 0x4E58 });  // UNLK A0
    regs.reg[8] = 0x3001;
    testbus::poke32(0x3001, 0x00004444);
    EXPECT_EQ(run(), 12);
    if (table_ == HandlerTable::Installed) {
        expectAddressError(0x3001, 0x3001, 0x4E58, kPc + 2);  // frame pushed below A0
        EXPECT_EQ(regs.reg[8], 0x3001u);
        EXPECT_FALSE(touched(0x3001, 0x3005));
    } else {
        EXPECT_EQ(regs.reg[8], 0x4444u);
        // The unchecked set loads A0 from $3001 and leaves A7 at $3001 + 4.
        EXPECT_EQ(regs.reg[15], 0x3005u);
        EXPECT_EQ(regs.pc, kPc + 2);
    }
}

// ---- Returns ---------------------------------------------------------------------

TEST_P(StatusTest, RteToUserModeSwapsStacksAfterBothReads)
{
    program({ 0x4E73 });
    regs.reg[15] = 0x7000;
    regs.userSp = 0x5000;
    // $0313 is S clear, mask 3, and X, V and C set.
    testbus::poke16(0x7000, 0x0313);
    testbus::poke32(0x7002, 0x00004001);  // an odd PC is not tested
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(OpcodeFamily, 45);
    EXPECT_EQ(regs.pc, 0x4001u);
    EXPECT_EQ(regs.supervisorBit, 0);
    EXPECT_EQ(regs.irqMask, 3);
    EXPECT_EQ(regs.reg[15], 0x5000u);
    // superSp takes the popped supervisor stack, $7000 + 6, and A7 takes userSp. Both logged reads
    // come from the supervisor stack, which shows the swap happens after them.
    EXPECT_EQ(regs.superSp, 0x7006u);
    expectFlags({ 1, 0, 0, 1, 1 });
    expectAccesses({
        { 0x7000, 2, false, 0x0313, kPc },
        { 0x7002, 4, false, 0x4001, kPc },
    });
}

TEST_F(StatusAddressErrorTest, OddStackFaultsBeforeAnyRead)
{
    const struct {
        const char *name;
        std::initializer_list<uint16_t> words;
        int32_t cycles;
    } cases[] = {
        { "RTE", { 0x4E73 }, 20 },
        { "RTR", { 0x4E77 }, 20 },
        { "RTD #8", { 0x4E74, 0x0008 }, 16 },  // frame PC + 2, not + 4
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program(c.words);
        regs.reg[15] = 0x7001;
        EXPECT_EQ(run(), c.cycles);
        // The odd A7 serves both as the frame's stack and as the fault address. Neither the return
        // frame nor an RTD displacement word is read.
        expectAddressError(0x7001, 0x7001, *c.words.begin(), kPc + 2);
        EXPECT_FALSE(touched(0x7001, 0x7010));
        EXPECT_FALSE(touched(kPc + 2, kPc + 4));
    }
}

// The unchecked set pops from an odd stack as it is.
TEST_F(StatusAddressErrorTest, UncheckedSetPopsFromAnOddStack)
{
    table_ = HandlerTable::Unchecked;
    program({ 0x4E73 });  // RTE
    regs.reg[15] = 0x7001;
    testbus::poke16(0x7001, 0x2700);
    testbus::poke32(0x7003, 0x00004000);
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(regs.pc, 0x4000u);
    // Popping six bytes from $7001 leaves A7 at $7007.
    EXPECT_EQ(regs.reg[15], 0x7007u);

    SetUp();
    program({ 0x4E74, 0x0008 });  // RTD #8
    regs.reg[15] = 0x7001;
    testbus::poke32(0x7001, 0x00004002);
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(regs.pc, 0x4002u);
    // $7001 plus 4 for the pop plus 8 gives $700D.
    EXPECT_EQ(regs.reg[15], 0x700Du);
}

TEST_P(StatusTest, RtrRestoresOnlyTheConditionCodes)
{
    program({ 0x4E77 });
    regs.reg[15] = 0x7000;
    regs.irqMask = 7;
    testbus::poke16(0x7000, 0x0011);  // upper byte ignored: S and mask stay
    testbus::poke32(0x7002, 0x00004000);
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(OpcodeFamily, 51);
    EXPECT_EQ(regs.pc, 0x4000u);
    EXPECT_EQ(regs.reg[15], 0x7006u);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.irqMask, 7);
    // $11 is X and C.
    expectFlags({ 1, 0, 0, 0, 1 });

    SetUp();
    program({ 0x4E77 });
    regs.reg[15] = 0x7000;
    regs.irqMask = 4;
    setFlags(1, 1, 1, 1, 1);
    testbus::poke16(0x7000, 0xFF00);  // every flag cleared, S and mask kept
    testbus::poke32(0x7002, 0x00004000);
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.irqMask, 4);
    expectFlags({ 0, 0, 0, 0, 0 });
}

TEST_P(StatusTest, RtdPopsThenAddsItsDisplacement)
{
    program({ 0x4E74, 0x0008 });  // RTD #8
    regs.reg[15] = 0x7000;
    testbus::poke32(0x7000, 0x00004000);
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(OpcodeFamily, 46);
    EXPECT_EQ(regs.pc, 0x4000u);
    // $7000 + 4 + 8 = $700C. The pop is logged before the displacement read, and both show the
    // instruction's own pc.
    EXPECT_EQ(regs.reg[15], 0x700Cu);
    expectAccesses({
        { 0x7000, 4, false, 0x4000, kPc },
        { kPc + 2, 2, false, 0x0008, kPc },
    });

    SetUp();
    program({ 0x4E74, 0xFFFC });  // RTD #-4
    regs.reg[15] = 0x7000;
    run();
    // $7004 - 4 brings A7 back to $7000.
    EXPECT_EQ(regs.reg[15], 0x7000u);
}

TEST_P(StatusTest, RtsTestsNothing)
{
    program({ 0x4E75 });
    // In both sets RTS pops from an odd A7 and jumps to an odd pc without an address error.
    regs.reg[15] = 0x7001;
    testbus::poke32(0x7001, 0x00004001);
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(OpcodeFamily, 49);
    EXPECT_EQ(regs.pc, 0x4001u);
    EXPECT_EQ(regs.reg[15], 0x7005u);
    expectAccesses({ { 0x7001, 4, false, 0x4001, kPc } });
}

} // namespace
