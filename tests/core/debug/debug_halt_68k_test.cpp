// Halts of the real 68000 inside retro_run: breakpoints, the halt at boot,
// the watchpoint after a MOVE.W and a MOVEM, and the polling fast-forward
// that a debugger turns off. The synthetic cartridge enters at $802000 and
// loops from $80200E, writing the field count to $2000.
#include "debug/gdbstub.h"
#include "tests/support/debug_host.h"
#include "tests/support/libretro_fixture.h"
#include "tests/support/synthetic_cart.h"

namespace {

using debughost::RecordingHost;

class Debug68KTest : public libretrotest::LibretroTest
{
protected:
    uint32_t Pc() const { return m68k_get_reg(nullptr, 16); }
};

TEST_F(Debug68KTest, BreakpointStopsWithThePcAtItsAddress)
{
    START_WITH_CART();
    RecordingHost host;
    std::vector<uint32_t> pcs;
    host.onPump = [&](int, uint32_t) {
        pcs.push_back(Pc());
        GDBTargetBreakClear(0, 0x80200E);  // once is enough
    };
    host.Attach();
    ASSERT_EQ(GDBTargetBreakSet(0, 0x80200E), 0);
    retro_run();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, 0);
    EXPECT_EQ(host.calls[0].pc, 0x80200Eu);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAKPOINT);
    EXPECT_EQ(pcs, std::vector<uint32_t>{0x80200E});
    EXPECT_EQ(pcQueue[(pcQPtr + M68K_PC_HISTORY - 1) % M68K_PC_HISTORY], 0x80200Eu)
        << "recorded in the history before the check";
    EXPECT_EQ(fe.frames.size(), 1u) << "the field completes after the halt";
}

TEST_F(Debug68KTest, WaitAtBootStopsBeforeTheFirstInstruction)
{
    START_WITH_CART();
    RecordingHost host;
    uint32_t pc = 0;
    host.onPump = [&](int, uint32_t) { pc = Pc(); };
    host.Attach();
    GDBTargetArmWaitAtBoot();
    retro_run();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].pc, synthcart::kCode);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAK);
    EXPECT_EQ(pc, synthcart::kCode);
    EXPECT_EQ(GetBE16(jaguarMainRAM + synthcart::kCounter), 1u) << "then the cartridge runs";
}

// The halt comes after the writing instruction, with the new value in RAM
// and the 68000 at the next instruction, so a debugger sees what was written.
TEST_F(Debug68KTest, WatchedWriteHaltsAfterTheInstructionWithTheNewValue)
{
    START_WITH_CART();
    RecordingHost host;
    uint32_t pc = 0, value = 0;
    host.onPump = [&](int, uint32_t) {
        pc = Pc();
        value = GetBE16(jaguarMainRAM + synthcart::kCounter);
        GDBTargetWatchClear();
    };
    host.Attach();
    ASSERT_EQ(GDBTargetWatchSet(synthcart::kCounter, 2, GDB_WATCH_WRITE), 0);
    retro_run();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].pc, synthcart::kCounter) << "the watch address";
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_WATCH);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(pc, 0x802022u) << "after MOVE.W D3,$2000.W at $80201E";
}

TEST_F(Debug68KTest, MovemTouchingTheWatchTwiceHaltsOnce)
{
    START_WITH_CART();
    // At $802100:  MOVEQ #1,D0 / MOVEQ #2,D1 / MOVEM.W D0-D1,$1000.W / NOP /
    //              BRA.S *
    const uint16_t program[] = {0x7001, 0x7202, 0x48B8, 0x0003, 0x1000, 0x4E71, 0x60FE};
    for (size_t i = 0; i < sizeof program / sizeof program[0]; i++)
        SetBE16(jaguarMainROM + 0x2100 + 2 * i, program[i]);
    m68k_set_reg(16, 0x802100);
    RecordingHost host;
    uint32_t pc = 0;
    host.onPump = [&](int, uint32_t) { pc = Pc(); };
    host.Attach();
    ASSERT_EQ(GDBTargetWatchSet(0x1000, 4, GDB_WATCH_WRITE), 0);
    retro_run();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].pc, 0x1000u);
    EXPECT_EQ(pc, 0x80210Au) << "at the NOP";
    EXPECT_EQ(GetBE16(jaguarMainRAM + 0x1000), 1u);
    EXPECT_EQ(GetBE16(jaguarMainRAM + 0x1002), 2u);
}

// Breakpoints far from the running code and watchpoints nothing touches
// still switch the 68000's polling fast-forward off: it would skip polling
// iterations without the instruction hook or the bus checks.
TEST_F(Debug68KTest, DebuggerTurnsThePollingFastForwardOff)
{
    struct Case { const char *name; bool breakpoint, watch; bool skips; };
    const Case cases[] = {
        {"nothing armed", false, false, true},
        {"a breakpoint", true, false, false},
        {"a watchpoint", false, true, false},
    };
    START_WITH_CART();
    // At $802100: a loop that polls main RAM, which the fast-forward skips:
    //   MOVE.L $1000,D0 / BRA.S *-6
    const uint16_t program[] = {0x2039, 0x0000, 0x1000, 0x60F8};
    for (size_t i = 0; i < sizeof program / sizeof program[0]; i++)
        SetBE16(jaguarMainROM + 0x2100 + 2 * i, program[i]);
    m68k_set_reg(16, 0x802100);
    cxs.riscIdleSkip = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GDBTargetClose();
        if (c.breakpoint) {
            ASSERT_EQ(GDBTargetBreakSet(0, 0x900000), 0);
        }
        if (c.watch) {
            ASSERT_EQ(GDBTargetWatchSet(0x100000, 1, 3), 0);
        }
        m68kPollSkipFires = 0;
        retro_run();
        retro_run();
        EXPECT_EQ(m68kPollSkipFires != 0, c.skips);
    }
}

}  // namespace
