// The 68000 driver: reset, the time-slice loop, register access by index and
// the small query operations.
#include <limits.h>

#include "tests/core/m68k/cpu_fixture.h"

using namespace m68ktest;

namespace {

// ---- Reset -----------------------------------------------------------------

TEST_F(CpuTest, ResetLoadsStackAndPcThroughTheBusAndKeepsTheRest)
{
    // Only D0 to A6 are seeded, because reset overwrites A7 from the bus. Each gets a distinct
    // repeating byte, so a mixed-up register shows up: index 2 holds 0x03030303, index 14 holds
    // 0x0F0F0F0F.
    for (int i = 0; i < 15; i++)
        regs.reg[i] = 0x01010101u * uint32_t(i + 1);
    regs.userSp = 0x1111;
    regs.superSp = 0x2222;
    regs.cFlag = 1, regs.zFlag = 0, regs.nFlag = 1, regs.vFlag = 0, regs.xFlag = 1;
    regs.irqLevel = 5;
    regs.irqCyclesOwed = 56;
    // A request latched before reset must survive it, as the checks after the call confirm.
    checkForIRQToHandle = 1;
    IRQLevelToHandle = 6;
    // Both special flags are set so the check that specialFlags ends at 0 proves reset clears
    // every bit, not just one.
    regs.specialFlags = M68K_SPCFLAG_DEBUG_HALT | M68K_SPCFLAG_PREFETCH;
    regs.sliceRemaining = -7;
    regs.haltedByStop = 1;
    regs.irqMask = 0;
    regs.supervisorBit = 0;
    m68kInterruptsServiced = 3;
    pfCount = 1;
    // A pending prefetch entry at the reset pc shows that reset empties the queue, leaving pfCount
    // at 0.
    pfEntry[0] = {kResetPc, 0x4E71, 0, 2, 0, 0};

    // Reset takes the initial A7 from the long at address 0 and the initial pc from the long at
    // address 4.
    testbus::poke32(0, 0x00ABCDE0);
    testbus::poke32(4, 0x00123456);
    // Recording is on only around the reset, so the log holds exactly its bus traffic: two 4-byte
    // reads, at 0 and then at 4.
    testbus::recording = true;
    m68k_pulse_reset();
    testbus::recording = false;

    EXPECT_EQ(regs.reg[15], 0x00ABCDE0u);
    EXPECT_EQ(regs.pc, 0x00123456u);
    // Reset forces supervisor mode with interrupt mask 7 and clears the stop, the slice count and
    // the serviced-interrupt counter.
    EXPECT_EQ(regs.irqMask, 7);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.haltedByStop, 0);
    EXPECT_EQ(regs.specialFlags, 0u);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(m68kInterruptsServiced, 0);
    EXPECT_EQ(pfCount, 0);

    // Kept: data and address registers, both stack copies, the flags, the
    // request level, owed cycles and a latched request.
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(regs.reg[i], 0x01010101u * uint32_t(i + 1)) << "register " << i;
    EXPECT_EQ(regs.userSp, 0x1111u);
    EXPECT_EQ(regs.superSp, 0x2222u);
    EXPECT_EQ(regs.cFlag, 1u);
    EXPECT_EQ(regs.zFlag, 0u);
    EXPECT_EQ(regs.nFlag, 1u);
    EXPECT_EQ(regs.vFlag, 0u);
    EXPECT_EQ(regs.xFlag, 1u);
    EXPECT_EQ(regs.irqLevel, 5);
    EXPECT_EQ(regs.irqCyclesOwed, 56);
    EXPECT_EQ(checkForIRQToHandle, 1);
    EXPECT_EQ(IRQLevelToHandle, 6);

    // ASSERT rather than EXPECT, so the indexed checks below never read past the end of the log.
    ASSERT_EQ(testbus::log.size(), 2u);
    EXPECT_EQ(testbus::log[0].address, 0u);
    EXPECT_EQ(testbus::log[0].size, 4);
    EXPECT_FALSE(testbus::log[0].write);
    EXPECT_EQ(testbus::log[1].address, 4u);
    EXPECT_EQ(testbus::log[1].size, 4);
    EXPECT_FALSE(testbus::log[1].write);
}

TEST_F(CpuTest, FirstResetBuildsTablesAndDoneAsksForARebuild)
{
    emulation_initialized = 0;
    m68k_pulse_reset();
    EXPECT_EQ(emulation_initialized, 1);

    // The sentinel is planted just before m68k_done so the test can tell that done only clears the
    // initialized flag and leaves the table as it is.
    cpuFunctionTable[0x1234] = scripted;
    m68k_done();
    EXPECT_EQ(emulation_initialized, 0);
    EXPECT_EQ(cpuFunctionTable[0x1234], scripted);  // the table keeps its contents
}

// ---- Slice loop ------------------------------------------------------------

struct SliceCase {
    const char *name;
    int32_t budget;
    uint16_t opcode;
    int32_t owed;           // irqCyclesOwed before the slice
    // Count of instructions expected to run; the hook fires once for each of them.
    size_t instructions;
    // Value expected from both m68k_execute and m68k_cycles_run. In every row it equals budget
    // minus final sliceRemaining, for example 10 - (-2) = 12.
    int32_t returned;
    int32_t remaining;      // sliceRemaining afterwards
};

// Lets gtest name a failing parameter by its case name instead of dumping raw bytes.
void PrintTo(const SliceCase &c, std::ostream *os) { *os << c.name; }

class SliceTest : public CpuTest, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(SliceTest, RunsUntilBudgetIsSpent)
{
    const SliceCase &c = GetParam();
    // Sixty-four copies give more room than any case needs; the largest runs 11 instructions.
    fill(kResetPc, c.opcode, 64);
    regs.irqCyclesOwed = c.owed;

    EXPECT_EQ(m68k_execute(c.budget), c.returned);
    EXPECT_EQ(executedPcs.size(), c.instructions);
    EXPECT_EQ(size_t(testbus::hookCalls), c.instructions);
    EXPECT_EQ(regs.sliceRemaining, c.remaining);
    EXPECT_EQ(regs.irqCyclesOwed, 0);
    // initialCycles keeps the full budget even when owed cycles were taken off the start, which is
    // why owedAtStart still reports 100.
    EXPECT_EQ(initialCycles, c.budget);
    EXPECT_EQ(m68k_cycles_run(), c.returned);
    // Each instruction is a single word, so the n-th one runs at kResetPc + 2n.
    for (size_t i = 0; i < executedPcs.size(); i++)
        EXPECT_EQ(executedPcs[i], kResetPc + 2 * i);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, SliceTest,
    ::testing::Values(
        // 10 -> 6 -> 2 -> -2: the overshoot stays in sliceRemaining
        SliceCase{"overshoot", 10, kStep4, 0, 3, 12, -2},
        SliceCase{"exact", 12, kStep4, 0, 3, 12, 0},
        SliceCase{"tenCycleSteps", 100, kStep10, 0, 10, 100, 0},
        // a zero or negative budget still runs one instruction
        SliceCase{"zeroBudget", 0, kStep4, 0, 1, 4, -4},
        SliceCase{"negativeBudget", -5, kStep4, 0, 1, 4, -9},
        // owed interrupt cycles come off the start: 100 - 56 = 44 = 11 x 4
        SliceCase{"owedAtStart", 100, kStep4, 56, 11, 100, 0},
        // 50 - 56 = -6: still one instruction, -10 left, 50 + 10 reported
        SliceCase{"owedExceedsBudget", 50, kStep4, 56, 1, 60, -10}),
    [](const ::testing::TestParamInfo<SliceCase> &i) { return std::string(i.param.name); });

// The stopped path skips the loop entirely. It reports the whole budget as run and clears
// sliceRemaining and the owed cycles, but it leaves initialCycles alone.
TEST_F(CpuTest, StoppedProcessorReturnsItsBudgetAtOnce)
{
    fill(kResetPc, kStep4, 8);
    regs.haltedByStop = 1;
    regs.irqCyclesOwed = 56;
    regs.sliceRemaining = 17;
    // A preset initialCycles of 77 shows that the stopped path never stores the new budget.
    initialCycles = 77;

    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(testbus::hookCalls, 0);
    EXPECT_TRUE(executedPcs.empty());
    EXPECT_EQ(regs.pc, kResetPc);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(regs.irqCyclesOwed, 0);
    EXPECT_EQ(initialCycles, 77);
    EXPECT_EQ(m68k_is_stopped(), 1);
}

TEST_F(CpuTest, DebugHaltReturnsAtTheFirstBoundary)
{
    fill(kResetPc, kStep4, 8);
    M68KDebugHalt();
    EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_DEBUG_HALT, M68K_SPCFLAG_DEBUG_HALT);

    // With the halt flag set, nothing runs and nothing is reported.
    EXPECT_EQ(m68k_execute(100), 0);
    EXPECT_EQ(testbus::hookCalls, 0);
    EXPECT_TRUE(executedPcs.empty());
    EXPECT_EQ(regs.sliceRemaining, 0);

    // Owed interrupt cycles already taken off the budget are reported as run.
    regs.irqCyclesOwed = 56;
    // The 56 owed cycles are taken off the budget before the halt check, so they still come back
    // as run.
    EXPECT_EQ(m68k_execute(100), 56);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(regs.irqCyclesOwed, 0);

    M68KDebugResume();
    EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_DEBUG_HALT, 0u);
    // After resume, a budget of 8 runs exactly two 4-cycle steps.
    EXPECT_EQ(m68k_execute(8), 8);
    EXPECT_EQ(executedPcs.size(), 2u);
}

TEST_F(CpuTest, DebugHaltRequestedByAnInstructionStopsAfterIt)
{
    fill(kResetPc, kScript, 16);
    int n = 0;
    // The halt is requested during the second instruction, so two instructions run (8 cycles) and
    // pc stops at kResetPc + 4.
    script = [&] {
        if (++n == 2)
            M68KDebugHalt();
        return 4;
    };
    EXPECT_EQ(m68k_execute(100), 8);
    EXPECT_EQ(executedPcs.size(), 2u);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(regs.pc, kResetPc + 4);
}

TEST_F(CpuTest, HookRunsBeforeEachInstructionAndMayMovePc)
{
    fill(kResetPc, kStep4, 8);
    fill(0x3000, kStep4, 8);
    std::vector<uint32_t> seen;
    // The hook runs before each fetch. Moving pc on the first call makes the step at 0x3000 run in
    // place of the one at kResetPc, so the second call sees 0x3002.
    testbus::hook = [&] {
        seen.push_back(regs.pc);
        if (seen.size() == 1)
            regs.pc = 0x3000;  // as a high-level BIOS hook would
    };
    EXPECT_EQ(m68k_execute(8), 8);
    EXPECT_EQ(seen, (std::vector<uint32_t>{kResetPc, 0x3002}));
    EXPECT_EQ(executedPcs, (std::vector<uint32_t>{0x3000, 0x3002}));
}

TEST_F(CpuTest, EndTimesliceInsideAnInstructionEndsTheSliceAfterIt)
{
    testbus::poke16(kResetPc, kStep10);
    fill(kResetPc + 2, kScript, 1);
    fill(kResetPc + 4, kStep4, 16);
    int32_t runInside = 0;
    script = [&] {
        // The first instruction took 10 of 100 cycles. end_timeslice moves the 90 left into
        // initialCycles and zeroes sliceRemaining, so cycles run reads as initialCycles -
        // sliceRemaining: 90 - (-3) = 93 here.
        m68k_end_timeslice();      // 90 left at this point
        EXPECT_EQ(initialCycles, 90);
        EXPECT_EQ(regs.sliceRemaining, 0);
        regs.sliceRemaining -= 3;  // a bus-time charge after the call
        runInside = m68k_cycles_run();
        return 6;
    };
    // Remaining at the call (90) plus what was subtracted since (3 + 6).
    EXPECT_EQ(m68k_execute(100), 99);
    // After the 6 returned by the script, sliceRemaining is -9, giving 90 - (-9) = 99.
    EXPECT_EQ(runInside, 93);
    EXPECT_EQ(executedPcs.size(), 2u);
    EXPECT_EQ(regs.pc, kResetPc + 4);
    EXPECT_EQ(regs.sliceRemaining, -9);
    EXPECT_EQ(m68k_cycles_run(), 99);
}

TEST_F(CpuTest, CyclesRunCountsBusChargesInsideTheSlice)
{
    fill(kResetPc, kStep4, 2);
    fill(kResetPc + 4, kScript, 1);
    fill(kResetPc + 6, kStep4, 8);
    int32_t runInside = 0;
    script = [&] {
        // After two steps, 12 cycles remain; the charge leaves 10, so cycles run is 20 - 10 = 10.
        // Two more steps bring the count to -2, giving 22.
        regs.sliceRemaining -= 2;  // bus accessors charge the slice directly
        runInside = m68k_cycles_run();
        return 4;
    };
    EXPECT_EQ(m68k_execute(20), 22);  // 4 + 4 + 2 + 4 + 4 + 4 = 22 >= 20
    EXPECT_EQ(runInside, 10);
    EXPECT_EQ(executedPcs.size(), 5u);
    EXPECT_EQ(m68k_cycles_remaining(), 0);
}

TEST_F(CpuTest, ModifyTimesliceSetsTheRemainingCount)
{
    fill(kResetPc, kStep4, 1);
    fill(kResetPc + 2, kScript, 1);
    fill(kResetPc + 4, kStep4, 8);
    script = [] {
        // modify_timeslice changes only sliceRemaining, so initialCycles stays at 100 and the 4
        // that follow give 100 - (-4) = 104.
        m68k_modify_timeslice(0);
        return 4;
    };
    // The slice ends after the instruction: remaining 0 - 4, run 100 + 4.
    EXPECT_EQ(m68k_execute(100), 104);
    EXPECT_EQ(executedPcs.size(), 2u);
    // Outside a slice the count is set as given, even when it is negative.
    m68k_modify_timeslice(-12);
    EXPECT_EQ(regs.sliceRemaining, -12);
}

// ---- Registers by index ----------------------------------------------------

class RegisterTest : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        for (int i = 0; i < 16; i++)
            regs.reg[i] = 0xA0000000u + uint32_t(i) * 0x111;
        regs.pc = 0x00246800;
        regs.userSp = 0x5000;
        regs.superSp = 0x6000;
    }
};

struct GetCase {
    int32_t index;
    uint32_t expected;
};

TEST_F(RegisterTest, GetByIndex)
{
    // Indexes 0 to 15 are D0 to A7, 16 is pc and 18 is A7 again. Every other index, including 19,
    // negatives and the int extremes, reads 0; index 17 is tested on its own.
    const GetCase cases[] = {
        {0, 0xA0000000}, {7, 0xA0000777}, {8, 0xA0000888}, {14, 0xA0000EEE},
        {15, 0xA0000FFF}, {16, 0x00246800}, {18, 0xA0000FFF},
        {19, 0}, {-1, 0}, {1000, 0}, {INT_MIN, 0}, {INT_MAX, 0},
    };
    for (const GetCase &c : cases)
        EXPECT_EQ(m68k_get_reg(nullptr, c.index), c.expected) << "index " << c.index;
}

TEST_F(RegisterTest, GetSrPacksTheSeparateFlagsFirst)
{
    // S = 1, mask 3, only the separate flag fields changed since the last pack.
    regs.srImage = 0;
    regs.supervisorBit = 1;
    regs.irqMask = 3;
    regs.nFlag = 1;
    regs.cFlag = 1;
    // S gives 0x2000, mask 3 gives 0x0300, N gives 0x8 and C gives 0x1, for 0x2309. Swapping C for
    // X (0x10) gives 0x2318.
    EXPECT_EQ(m68k_get_reg(nullptr, 17), 0x2309u);
    regs.cFlag = 0;
    regs.xFlag = 1;
    EXPECT_EQ(m68k_get_reg(nullptr, 17), 0x2318u);
}

TEST_F(RegisterTest, SetByIndexChangesOnlyItsRegister)
{
    struct Case {
        int32_t index;
        uint32_t *(*field)(M68KRegs &);
    } cases[] = {
        {0, [](M68KRegs &r) { return &r.reg[0]; }},
        {5, [](M68KRegs &r) { return &r.reg[5]; }},
        {8, [](M68KRegs &r) { return &r.reg[8]; }},
        {15, [](M68KRegs &r) { return &r.reg[15]; }},
        {16, [](M68KRegs &r) { return &r.pc; }},
        {18, [](M68KRegs &r) { return &r.reg[15]; }},
    };
    for (const Case &c : cases) {
        // The copy is taken afresh each round, so earlier writes carry over and only the current
        // field may differ; memcmp over the whole struct catches any other change.
        M68KRegs expected = regs;
        *c.field(expected) = 0x13579BDF;
        m68k_set_reg(c.index, 0x13579BDF);
        EXPECT_EQ(memcmp(&expected, &regs, sizeof regs), 0) << "index " << c.index;
    }
}

TEST_F(RegisterTest, OutOfRangeIndexesAreIgnoredOnWrite)
{
    pfCount = 1;
    pfEntry[0] = {0x00246800, 0x4E75, 0, 2, 0, 0};
    regs.specialFlags = M68K_SPCFLAG_PREFETCH;
    const int32_t bad[] = {19, 20, -1, -16, 1000, INT_MIN, INT_MAX};
    for (int32_t index : bad) {
        M68KRegs before = regs;
        m68k_set_reg(index, 0xFFFFFFFF);
        EXPECT_EQ(memcmp(&before, &regs, sizeof regs), 0) << "index " << index;
        // Writing pc would flush the queue, so an unchanged pfCount shows the bad index reached no
        // write path at all.
        EXPECT_EQ(pfCount, 1) << "index " << index;
    }
}

TEST_F(RegisterTest, SetPcFlushesPrefetchEntries)
{
    pfCount = 2;
    pfEntry[0] = {0x00246800, 0x4E75, 0, 2, 0, 0};
    pfEntry[1] = {0x00246802, 0x4E71, 0, 2, 1, 0};
    regs.specialFlags = M68K_SPCFLAG_PREFETCH | M68K_SPCFLAG_DEBUG_HALT;
    m68k_set_reg(16, 0x8000);
    EXPECT_EQ(regs.pc, 0x8000u);
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(pfEntry[0].state, 0);
    EXPECT_EQ(pfEntry[1].state, 0);
    // Only the prefetch flag is cleared; the debug-halt flag survives.
    EXPECT_EQ(regs.specialFlags, M68K_SPCFLAG_DEBUG_HALT);
}

TEST_F(RegisterTest, SetSrSwapsStacksWhenSupervisorBitChanges)
{
    regs.supervisorBit = 1;
    regs.reg[15] = 0x8000;  // supervisor stack in A7
    regs.userSp = 0x5000;

    // Dropping S stores the current A7 as superSp and loads userSp into A7.
    m68k_set_reg(17, 0x0000);  // to user mode
    EXPECT_EQ(regs.supervisorBit, 0);
    EXPECT_EQ(regs.reg[15], 0x5000u);
    EXPECT_EQ(regs.superSp, 0x8000u);

    regs.reg[15] = 0x4FF0;     // user stack moved meanwhile
    // Raising S saves the current A7, which the user stack moved, as userSp and restores superSp.
    m68k_set_reg(17, 0x2700);  // back to supervisor
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.irqMask, 7);
    EXPECT_EQ(regs.reg[15], 0x8000u);
    EXPECT_EQ(regs.userSp, 0x4FF0u);

    // S unchanged: no stack moves. Only the low 16 bits of the value count.
    m68k_set_reg(17, 0xABCD2005);
    EXPECT_EQ(regs.srImage, 0x2005);
    EXPECT_EQ(regs.reg[15], 0x8000u);
    EXPECT_EQ(regs.userSp, 0x4FF0u);
    EXPECT_EQ(regs.irqMask, 0);
    EXPECT_EQ(regs.zFlag, 1u);
    EXPECT_EQ(regs.cFlag, 1u);
    EXPECT_EQ(regs.nFlag, 0u);
}

// ---- Queries ---------------------------------------------------------------

TEST_F(CpuTest, ValidInstructionIsAnythingButIllegalOpcode)
{
    EXPECT_EQ(m68k_is_valid_instruction(kStep4), 1);
    EXPECT_EQ(m68k_is_valid_instruction(0x4AFC), 0);
    EXPECT_EQ(m68k_is_valid_instruction(0xF000), 0);
    EXPECT_EQ(m68k_is_valid_instruction(0x10000u | kStep4), 1);  // low 16 bits only
    EXPECT_EQ(m68k_is_valid_instruction(0xFFFF0000u), 0);
}

TEST_F(CpuTest, StoppedAndInterruptCountQueries)
{
    EXPECT_EQ(m68k_is_stopped(), 0);
    regs.haltedByStop = 1;
    EXPECT_EQ(m68k_is_stopped(), 1);
    // A level-7 request reaching the stopped processor clears the stop and counts as one serviced
    // interrupt.
    m68k_set_irq(7);  // a new level 7 wakes it
    EXPECT_EQ(m68k_is_stopped(), 0);
    EXPECT_EQ(m68k_diag_interrupt_count(), 1);
}

} // namespace
