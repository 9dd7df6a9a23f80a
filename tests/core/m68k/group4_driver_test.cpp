// The opcode-line-4 handlers together with the driver: STOP and the
// interrupt that ends it through m68k_execute and m68k_set_irq, and the
// words of line 4 that have no 68000 handler.
#include <set>

#include "tests/core/m68k/group4_fixture.h"

using namespace m68ktest;

namespace {

class Group4DriverTest : public Group4Test {
protected:
    void SetUp() override
    {
        Group4Test::SetUp();
        initialCycles = 0;
        IRQLevelToHandle = 0;
        checkForIRQToHandle = 0;
        m68kInterruptsServiced = 0;
        memset(pfEntry, 0, sizeof pfEntry);
        pfCount = 0;
    }
};

TEST_F(Group4DriverTest, StopWaitsForANewRequestAboveTheNewMask)
{
    const uint32_t handler = vectorTarget(28);  // autovector of level 4
    for (int i = 0; i < 32; i++)
        testbus::poke16(handler + 2 * i, 0x4E71);  // NOP
    program({ 0x4E72, 0x2000 });                   // STOP #$2000

    // Level 4 arrives while masked at 7 and is latched, not taken.
    m68k_set_irq(4);
    EXPECT_EQ(m68k_execute(1000), 1004);  // STOP empties the slice; its 4 cycles overshoot
    EXPECT_TRUE(m68k_is_stopped());
    EXPECT_EQ(regs.pc, kPc + 4);
    EXPECT_EQ(regs.irqMask, 0);
    EXPECT_EQ(regs.irqLevel, 4);
    EXPECT_EQ(testbus::hookCalls, 1);

    // Stopped: the level already seen above the new mask does not wake it,
    // even with the source still holding it. Each slice passes at once.
    testbus::tomIrqActive = 1;
    EXPECT_EQ(m68k_execute(500), 500);
    EXPECT_EQ(m68k_execute(300), 300);
    EXPECT_TRUE(m68k_is_stopped());
    EXPECT_EQ(testbus::hookCalls, 1);
    EXPECT_EQ(regs.pc, kPc + 4);
    EXPECT_EQ(m68kInterruptsServiced, 0);

    // The request wakes it at once, outside any slice.
    m68k_set_irq(4);
    EXPECT_FALSE(m68k_is_stopped());
    EXPECT_EQ(m68kInterruptsServiced, 1);
    EXPECT_EQ(regs.pc, handler);
    EXPECT_EQ(regs.irqMask, 4);
    EXPECT_EQ(regs.irqCyclesOwed, 56);
    EXPECT_EQ(regs.reg[15], 0x8000u - 6);
    EXPECT_EQ(testbus::peek32(0x8000 - 4), kPc + 4);  // returns after the STOP
    EXPECT_EQ(testbus::peek16(0x8000 - 6), 0x2000);   // the SR STOP loaded

    // The next slice pays the 56 cycles first: 100 - 56 leaves 11 NOPs.
    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(testbus::hookCalls, 1 + 11);
    EXPECT_EQ(regs.pc, handler + 22);
    EXPECT_EQ(regs.irqCyclesOwed, 0);
}

TEST_F(Group4DriverTest, StopStaysStoppedForALevelNotAboveTheMask)
{
    program({ 0x4E72, 0x2300 });  // STOP #$2300
    m68k_execute(100);
    ASSERT_TRUE(m68k_is_stopped());
    m68k_set_irq(2);
    EXPECT_TRUE(m68k_is_stopped());
    m68k_set_irq(3);
    EXPECT_TRUE(m68k_is_stopped());
    EXPECT_EQ(m68kInterruptsServiced, 0);
    m68k_set_irq(7);  // a new level 7 is taken whatever the mask
    EXPECT_FALSE(m68k_is_stopped());
    EXPECT_EQ(regs.pc, vectorTarget(31));
}

// ---- Words of line 4 without a 68000 handler ------------------------------------------

TEST_F(Group4DriverTest, UndefinedWordsReachTheIllegalInstructionPath)
{
    const struct {
        const char *name;
        uint32_t first, last;
    } ranges[] = {
        { "MOVE from CCR", 0x42C0, 0x42FF },
        { "MOVEC", 0x4E7A, 0x4E7B },
        { "BKPT", 0x4848, 0x484F },
        { "LINK.L", 0x4808, 0x480F },
        { "EXT.B", 0x49C0, 0x49C7 },
        { "TST.B An", 0x4A08, 0x4A0F },
        { "ILLEGAL", 0x4AFC, 0x4AFC },
        { "MULL, DIVL", 0x4C00, 0x4C7F },
        { "MOVEM registers to (An)+", 0x4898, 0x489F },
        { "MOVEM memory to -(An)", 0x4CE0, 0x4CE7 },
        { "MOVEM #imm", 0x4CBC, 0x4CBC },
        { "JMP (An)+", 0x4ED8, 0x4EDF },
        { "LEA An", 0x41C8, 0x41CF },
        { "PEA #imm", 0x487C, 0x487C },
        { "NEG An", 0x4448, 0x444F },
        { "CLR (d16,PC)", 0x427A, 0x427A },
        { "MOVE to SR An", 0x46C8, 0x46CF },
    };
    for (const auto &r : ranges)
        for (uint32_t op = r.first; op <= r.last; op++)
            EXPECT_EQ(cpuFunctionTable[op], IllegalOpcode) << r.name << " " << std::hex << op;
    // CHK.L: 0100 ddd1 00 mmm rrr for every register and mode.
    for (uint32_t d = 0; d < 8; d++)
        for (uint32_t ea = 0; ea < 0x40; ea++)
            EXPECT_EQ(cpuFunctionTable[0x4100 | d << 9 | ea], IllegalOpcode) << std::hex << (0x4100 | d << 9 | ea);
}

TEST_F(Group4DriverTest, EveryHandlerOfLine4IsReal)
{
    std::set<uint32_t> leaders;
    for (int i = 0; op_smalltbl_5_ff[i].handler; i++) {
        const uint32_t op = op_smalltbl_5_ff[i].opcode;
        if ((op & 0xF000) != 0x4000)
            continue;
        leaders.insert(op);
        expectGeneratedHandler(op);
    }
    // 150 single-operand, 54 status and stack-frame, 28 MOVEM, 28 LEA/PEA/JMP/JSR.
    EXPECT_EQ(leaders.size(), 260u);
}

TEST_F(Group4DriverTest, UndefinedWordsRaiseExceptionFourAtTheirOwnAddress)
{
    for (uint16_t op : { 0x4AFC, 0x4E7B, 0x49C0, 0x4A08 }) {
        SCOPED_TRACE(op);
        SetUp();
        program({ op, 0x0000 });
        EXPECT_EQ(run(), 4);
        expectException(0x8000, 4, kPc);
    }
}

TEST_F(Group4DriverTest, LongMultiplyTakesTheEmulatedPath)
{
    program({ 0x4C01, 0x0000 });  // MULU.L D1,D0
    regs.reg[0] = 3;
    regs.reg[1] = 5;
    EXPECT_EQ(run(), 40);
    EXPECT_EQ(regs.reg[0], 15u);
    EXPECT_EQ(regs.pc, kPc + 4);
}

} // namespace
