// Interrupt request lines (latching, stopped processor, level-7 edge, masked
// requests held by TOM) and interrupt entry (acknowledge, vectors, frame,
// owed cycles).
#include "tests/core/m68k/cpu_fixture.h"

using namespace m68ktest;

namespace {

class IrqTest : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        distinctVectors();
        fill(kResetPc, kStep4, 64);
        for (uint32_t v = 24; v < 32; v++)
            fill(vectorTarget(v), kStep4, 64);
        fill(vectorTarget(64), kStep4, 64);
    }
    static uint32_t autovectorTarget(int32_t level) { return vectorTarget(24 + uint32_t(level)); }
};

// ---- Request lines ---------------------------------------------------------

TEST_F(IrqTest, RunningProcessorLatchesUntilTheNextBoundary)
{
    regs.irqMask = 0;
    m68k_set_irq(5);
    EXPECT_EQ(checkForIRQToHandle, 1);
    EXPECT_EQ(IRQLevelToHandle, 5);
    EXPECT_EQ(regs.irqLevel, 0);
    EXPECT_EQ(testbus::ackCalls, 0);
    EXPECT_EQ(regs.pc, kResetPc);

    m68k_set_irq(3);  // replaces the first request before the boundary
    EXPECT_EQ(IRQLevelToHandle, 3);

    m68k_execute(1);
    EXPECT_EQ(testbus::ackCalls, 1);
    EXPECT_EQ(testbus::lastAckLevel, 3);
    EXPECT_EQ(checkForIRQToHandle, 0);
    EXPECT_EQ(regs.irqLevel, 3);
    EXPECT_EQ(regs.irqMask, 3);
    ASSERT_EQ(executedPcs.size(), 1u);
    EXPECT_EQ(executedPcs[0], autovectorTarget(3));
}

struct LevelCase {
    int32_t mask;
    int32_t oldLevel;
    int32_t level;
    bool entered;
};

void PrintTo(const LevelCase &c, std::ostream *os) { *os << "mask " << c.mask << " old " << c.oldLevel << " new " << c.level; }

// The same rule decides for a latched request at a boundary and for a
// request reaching a stopped processor: a level above the mask, or a new 7.
const LevelCase kLevelCases[] = {
    {3, 0, 4, true},  {3, 0, 3, false}, {3, 0, 2, false}, {0, 0, 1, true},
    {7, 0, 7, true},  {7, 6, 7, true},  {7, 7, 7, false}, {7, 0, 6, false},
    {6, 0, 7, true},  {0, 7, 7, true},  {5, 7, 6, true},  {5, 6, 0, false},
};

class LevelTest : public IrqTest, public ::testing::WithParamInterface<std::tuple<LevelCase, bool>> {};

TEST_P(LevelTest, EntersWhenAboveMaskOrNewLevelSeven)
{
    const auto &[c, stopped] = GetParam();
    regs.irqMask = c.mask;
    regs.irqLevel = c.oldLevel;
    if (stopped) {
        regs.haltedByStop = 1;
        m68k_set_irq(c.level);
        EXPECT_EQ(checkForIRQToHandle, 0);
    } else {
        m68k_set_irq(c.level);
        m68k_execute(4);
    }
    EXPECT_EQ(regs.irqLevel, c.level);
    if (c.entered) {
        EXPECT_EQ(m68kInterruptsServiced, 1);
        EXPECT_EQ(testbus::lastAckLevel, c.level);
        EXPECT_EQ(regs.haltedByStop, 0);
        EXPECT_EQ(regs.irqMask, c.level);
        if (stopped)
            EXPECT_EQ(regs.pc, autovectorTarget(c.level));
        else
            EXPECT_EQ(executedPcs, std::vector<uint32_t>{autovectorTarget(c.level)});
    } else {
        EXPECT_EQ(m68kInterruptsServiced, 0);
        EXPECT_EQ(testbus::ackCalls, 0);
        EXPECT_EQ(regs.irqMask, c.mask);
        EXPECT_EQ(regs.haltedByStop, stopped ? 1 : 0);
        if (stopped)
            EXPECT_EQ(regs.pc, kResetPc);
        else
            EXPECT_EQ(executedPcs, std::vector<uint32_t>{kResetPc});
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest,
                         ::testing::Combine(::testing::ValuesIn(kLevelCases), ::testing::Bool()));

TEST_F(IrqTest, LevelSevenTwiceInARowEntersOnce)
{
    regs.irqMask = 7;
    m68k_set_irq(7);
    m68k_execute(4);
    EXPECT_EQ(m68kInterruptsServiced, 1);
    EXPECT_EQ(executedPcs.back(), autovectorTarget(7));

    m68k_set_irq(7);
    m68k_execute(4);
    EXPECT_EQ(m68kInterruptsServiced, 1);
    EXPECT_EQ(executedPcs.back(), autovectorTarget(7) + 2);

    // Once the line drops, the next 7 is a new edge.
    m68k_set_irq(0);
    m68k_execute(4);
    m68k_set_irq(7);
    m68k_execute(4);
    EXPECT_EQ(m68kInterruptsServiced, 2);
}

TEST_F(IrqTest, LevelSevenWhileStoppedWakesOnceOnItsEdge)
{
    regs.irqMask = 7;
    regs.haltedByStop = 1;
    m68k_set_irq(7);
    EXPECT_EQ(regs.haltedByStop, 0);
    EXPECT_EQ(m68kInterruptsServiced, 1);

    regs.haltedByStop = 1;  // STOP again while 7 is held
    m68k_set_irq(7);
    EXPECT_EQ(regs.haltedByStop, 1);
    EXPECT_EQ(m68kInterruptsServiced, 1);
}

TEST_F(IrqTest, RequestLatchedBeforeStopDoesNotWakeTheProcessor)
{
    regs.irqMask = 3;
    m68k_set_irq(5);        // latched while running
    regs.haltedByStop = 1;  // STOP ends the slice before the boundary
    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(regs.haltedByStop, 1);
    EXPECT_EQ(testbus::ackCalls, 0);
    EXPECT_EQ(testbus::hookCalls, 0);
    EXPECT_EQ(checkForIRQToHandle, 1);
}

// A level-2 request masked at 3 waits; once the mask drops it is taken only
// while TOM still reports the request.
class MaskedLevelTwoTest : public IrqTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MaskedLevelTwoTest, TakenAfterMaskDropsOnlyWhileTomHoldsIt)
{
    const bool tomActive = GetParam();
    testbus::ackVector[2] = 64;
    testbus::tomIrqActive = tomActive;
    testbus::poke16(kResetPc + 2, kScript);
    script = [] {
        regs.irqMask = 1;  // as MOVE to SR would
        return 4;
    };
    regs.irqMask = 3;
    m68k_set_irq(2);

    m68k_execute(8);  // the boundary sees level 2 under mask 3; the script lowers the mask
    EXPECT_EQ(m68kInterruptsServiced, 0);
    EXPECT_EQ(regs.irqLevel, 2);
    EXPECT_EQ(regs.irqMask, 1);

    m68k_execute(4);
    if (tomActive) {
        EXPECT_EQ(m68kInterruptsServiced, 1);
        EXPECT_EQ(testbus::lastAckLevel, 2);
        EXPECT_EQ(executedPcs.back(), vectorTarget(64));
        EXPECT_EQ(regs.irqMask, 2);
    } else {
        EXPECT_EQ(m68kInterruptsServiced, 0);
        EXPECT_EQ(executedPcs.back(), kResetPc + 4);
        EXPECT_EQ(regs.irqMask, 1);
        // The source raises it again later: taken at the next boundary.
        testbus::tomIrqActive = 1;
        m68k_execute(4);
        EXPECT_EQ(m68kInterruptsServiced, 1);
        EXPECT_EQ(executedPcs.back(), vectorTarget(64));
    }

    // The mask is now 2: the held request is not taken again.
    m68k_execute(40);
    EXPECT_EQ(m68kInterruptsServiced, 1);
}

INSTANTIATE_TEST_SUITE_P(Tom, MaskedLevelTwoTest, ::testing::Bool());

TEST_F(IrqTest, MachineAcknowledgeLoweringTheLineIsLatched)
{
    // The machine's level-2 acknowledge calls m68k_set_irq(0) from inside the
    // entry; the processor is already unstopped then, so that is latched.
    testbus::ackVector[2] = 64;
    testbus::onAck = [](int32_t level) {
        if (level == 2)
            m68k_set_irq(0);
    };
    regs.irqMask = 0;
    regs.haltedByStop = 1;
    m68k_set_irq(2);
    EXPECT_EQ(regs.pc, vectorTarget(64));
    EXPECT_EQ(regs.haltedByStop, 0);
    EXPECT_EQ(checkForIRQToHandle, 1);
    EXPECT_EQ(IRQLevelToHandle, 0);
    EXPECT_EQ(regs.irqLevel, 2);

    m68k_execute(4);
    EXPECT_EQ(regs.irqLevel, 0);
    EXPECT_EQ(m68kInterruptsServiced, 1);
}

TEST_F(IrqTest, SetIrq2EntersAtOnceEvenWhileRunning)
{
    regs.irqMask = 3;
    m68k_set_irq2(4);
    EXPECT_EQ(regs.pc, autovectorTarget(4));
    EXPECT_EQ(regs.irqLevel, 4);
    EXPECT_EQ(regs.irqMask, 4);
    EXPECT_EQ(checkForIRQToHandle, 0);

    m68k_set_irq2(2);  // below the mask
    EXPECT_EQ(regs.irqLevel, 2);
    EXPECT_EQ(m68kInterruptsServiced, 1);

    regs.irqMask = 7;
    m68k_set_irq2(7);
    EXPECT_EQ(m68kInterruptsServiced, 2);
    m68k_set_irq2(7);
    EXPECT_EQ(m68kInterruptsServiced, 2);
}

// ---- Interrupt entry -------------------------------------------------------

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct EntryCase {
    const char *name;
    int32_t level;
    uint32_t ack;
    uint32_t zeroLong;      // vector-table address cleared first, or kNone
    uint32_t vectorAddress; // address the new pc is read from, or kNone: abandoned
};

void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.name; }

class EntryTest : public IrqTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, AcknowledgeSelectsTheVector)
{
    const EntryCase &c = GetParam();
    testbus::ackVector[c.level] = c.ack;
    if (c.zeroLong != kNone)
        testbus::poke32(c.zeroLong, 0);
    regs.supervisorBit = 1;
    regs.reg[15] = 0x8000;
    regs.pc = 0x2468;
    regs.irqMask = 0;
    regs.xFlag = 1;
    regs.zFlag = 1;
    regs.haltedByStop = 1;
    regs.irqCyclesOwed = 10;
    pfCount = 1;
    pfEntry[0] = {0x2468, 0x4E71, 0, 2, 0, 0};
    regs.specialFlags = M68K_SPCFLAG_PREFETCH;

    m68ki_exception_interrupt(c.level);

    EXPECT_EQ(m68kInterruptsServiced, 1);
    EXPECT_EQ(regs.haltedByStop, 0);
    EXPECT_EQ(testbus::lastAckLevel, c.level);
    if (c.vectorAddress == kNone) {
        EXPECT_EQ(regs.pc, 0x2468u);
        EXPECT_EQ(regs.reg[15], 0x8000u);
        EXPECT_EQ(regs.irqMask, 0);
        EXPECT_EQ(regs.irqCyclesOwed, 10);
        EXPECT_EQ(testbus::peek32(0x7FFC), 0u);
        EXPECT_EQ(pfCount, 1);
        return;
    }
    EXPECT_EQ(regs.pc, testbus::peek32(c.vectorAddress));
    EXPECT_NE(regs.pc, 0u);
    EXPECT_EQ(regs.irqMask, c.level);
    EXPECT_EQ(regs.reg[15], 0x7FFAu);
    EXPECT_EQ(testbus::peek16(0x7FFA), 0x2014);  // S, mask 0, X, Z from before
    EXPECT_EQ(testbus::peek32(0x7FFC), 0x2468u);
    EXPECT_EQ(regs.irqCyclesOwed, 66);
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_PREFETCH, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, EntryTest,
    ::testing::Values(
        EntryCase{"level2Vector64", 2, 64, kNone, 256},
        EntryCase{"level4Autovector28", 4, 0xFFFFFFFF, kNone, 112},
        EntryCase{"level1Autovector25", 1, 0xFFFFFFFF, kNone, 100},
        EntryCase{"level7Autovector31", 7, 0xFFFFFFFF, kNone, 124},
        EntryCase{"spuriousVector24", 3, 0xFFFFFFFE, kNone, 96},
        EntryCase{"vector0", 5, 0, kNone, 0},
        EntryCase{"vector255", 5, 255, kNone, 1020},
        // a zero long in the table goes through vector 15 (address 60)
        EntryCase{"zeroAutovectorUses15", 4, 0xFFFFFFFF, 112, 60},
        EntryCase{"zeroVector64Uses15", 2, 64, 256, 60},
        EntryCase{"zeroSpuriousUses15", 6, 0xFFFFFFFE, 96, 60},
        EntryCase{"vector256Abandoned", 6, 256, kNone, kNone},
        EntryCase{"minus3Abandoned", 6, 0xFFFFFFFD, kNone, kNone},
        EntryCase{"hugeAbandoned", 6, 0x7FFFFFFF, kNone, kNone},
        EntryCase{"mostNegativeAbandoned", 6, 0x80000000, kNone, kNone}),
    [](const ::testing::TestParamInfo<EntryCase> &i) { return std::string(i.param.name); });

TEST_F(IrqTest, EntryFromUserModeSwitchesToTheSupervisorStack)
{
    regs.supervisorBit = 0;
    regs.reg[15] = 0x5000;
    regs.superSp = 0x8000;
    regs.irqMask = 1;
    regs.pc = 0x3456;
    regs.nFlag = 1;
    testbus::recording = true;
    m68ki_exception_interrupt(4);
    testbus::recording = false;

    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.userSp, 0x5000u);
    EXPECT_EQ(regs.reg[15], 0x7FFAu);
    EXPECT_EQ(regs.irqMask, 4);
    EXPECT_EQ(testbus::peek16(0x7FFA), 0x0108);  // user mode, mask 1, N
    EXPECT_EQ(testbus::peek32(0x7FFC), 0x3456u);
    EXPECT_EQ(regs.pc, autovectorTarget(4));

    // Vector read first, then pc and SR pushed with A7 moved before each write.
    ASSERT_EQ(testbus::log.size(), 3u);
    EXPECT_FALSE(testbus::log[0].write);
    EXPECT_EQ(testbus::log[0].address, 112u);
    EXPECT_TRUE(testbus::log[1].write);
    EXPECT_EQ(testbus::log[1].address, 0x7FFCu);
    EXPECT_EQ(testbus::log[1].size, 4);
    EXPECT_TRUE(testbus::log[2].write);
    EXPECT_EQ(testbus::log[2].address, 0x7FFAu);
    EXPECT_EQ(testbus::log[2].size, 2);
}

TEST_F(IrqTest, EntryWhileRunningIsChargedAtTheEndOfTheSlice)
{
    regs.irqMask = 0;
    m68k_set_irq(4);
    // 100 cycles of 4-cycle instructions, then the 56 owed by the entry.
    EXPECT_EQ(m68k_execute(100), 156);
    EXPECT_EQ(executedPcs.size(), 25u);
    EXPECT_EQ(regs.sliceRemaining, -56);
    EXPECT_EQ(regs.irqCyclesOwed, 0);
}

TEST_F(IrqTest, EntryWhileStoppedIsChargedAtTheStartOfTheNextSlice)
{
    regs.irqMask = 0;
    regs.haltedByStop = 1;
    m68k_set_irq(4);
    EXPECT_EQ(regs.irqCyclesOwed, 56);
    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(executedPcs.size(), 11u);  // (100 - 56) / 4
    EXPECT_EQ(executedPcs[0], autovectorTarget(4));
    EXPECT_EQ(regs.sliceRemaining, 0);
}

TEST_F(IrqTest, HookSeesTheHandlerAddressAfterEntryAtABoundary)
{
    regs.irqMask = 0;
    m68k_set_irq(6);
    std::vector<uint32_t> seen;
    testbus::hook = [&] { seen.push_back(regs.pc); };
    m68k_execute(4);
    EXPECT_EQ(seen, std::vector<uint32_t>{autovectorTarget(6)});
    EXPECT_EQ(testbus::peek32(regs.reg[15] + 2), kResetPc);  // interrupted pc pushed
}

} // namespace
