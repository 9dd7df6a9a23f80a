// The CPU view against the real core: the listing of a cartridge's code is
// the core's 68000 disassembler's, a step over a BSR halts after the
// subroutine has returned, and with jag_ball halted in its wait for the GPU
// the rows before the PC are the instructions its assembler wrote.
#include "debug/cpu_view.h"
#include "debug/cx_m68kdasm.h"
#include "shell/app.h"

#include "tests/frontend/real_core/debug_real_core_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// At $802000: bsr to $80200A, then a loop; the subroutine adds 1 to D0.
const uint16_t kCpuViewProgram[] = {
    0x6100, 0x0008, // $802000 bsr.w $80200A
    0x4E71,         // $802004 nop
    0x60FE,         // $802006 bra.s $802006
    0x4E71,         // $802008 nop
    0x5280,         // $80200A addq.l #1, D0
    0x4E75,         // $80200C rts
};

class CpuViewRealCoreThreads : public DebugRealCoreThreadsTest
{
protected:
    void StartAndOpen(cx::App &app)
    {
        image = content_test::CartImage();
        for (size_t i = 0; i < sizeof kCpuViewProgram / sizeof kCpuViewProgram[0]; ++i)
            content_test::PutBE16(image, 0x2000 + 2 * i, kCpuViewProgram[i]);
        DebugRealCoreThreadsTest::StartAndOpen(app, image);
    }

    std::vector<uint8_t> image;
};

TEST_F(CpuViewRealCoreThreads, TheListingOfCartridgeCodeIsTheCoresDisassembly)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(app));
    const std::vector<cx::DisasmLine> rows = app.emu.submit(
        [&app] { return cx::cpuview::disasmRows(app.debug.core.table(), 0, 0x802000, 6); }, cx::EmuCommands::Debug);
    ASSERT_EQ(rows.size(), 6u);
    uint32_t addr = 0x802000;
    for (const cx::DisasmLine &row : rows) {
        const uint32_t offset = addr - 0x800000;
        char text[128] = {};
        const int len = cx_m68k_disasm(image.data() + offset, addr, text, sizeof text, image.size() - offset);
        EXPECT_EQ(row.addr, addr);
        EXPECT_EQ(row.len, (uint32_t)len) << text;
        EXPECT_EQ(row.text, text);
        addr += (uint32_t)len;
    }
    EXPECT_EQ(rows[0].text, "bsr     $80200a");
    EXPECT_EQ(rows[0].bytes, "6100 0008");
    EXPECT_EQ(rows[5].text, "rts");
    app.stopEmuThread();
    app.shutdown();
}

TEST_F(CpuViewRealCoreThreads, StepOverABsrHaltsAfterTheSubroutineReturned)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(app));
    cx::cpuview::CpuControl control(&app.debug);
    app.debug.breakpointFilter = [&control](int32_t target, uint32_t pc) {
        return control.temp.armed && control.temp.target == target && control.temp.addr == pc;
    };
    ASSERT_TRUE(app.debug.addBreakpoint(0, 0x802000));
    testing::internal::CaptureStderr();
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, 0));
    ASSERT_EQ(app.debug.shown.pc, 0x802000u);
    cx_debug_regs before = {};
    ASSERT_TRUE(app.debug.getRegsNow(0, before));

    uint64_t epoch = app.debug.haltEpoch;
    EXPECT_TRUE(control.stepOver(0));
    EXPECT_EQ(control.status, "");
    ASSERT_TRUE(WaitShown(app, epoch));
    EXPECT_EQ(app.debug.shown.pc, 0x802004u) << "just after the bsr";
    EXPECT_EQ(app.debug.shown.reason, 1);
    EXPECT_FALSE(app.debug.foreignHalt) << "the temporary breakpoint is the session's own";
    cx_debug_regs after = {};
    ASSERT_TRUE(app.debug.getRegsNow(0, after));
    EXPECT_EQ(after.d[0], before.d[0] + 1) << "the subroutine ran";
    EXPECT_EQ(after.a[7], before.a[7]) << "and returned";
    control.onHalt(app.debug.shown.target, app.debug.shown.pc, app.debug.shown.reason);
    EXPECT_FALSE(control.temp.armed);

    // A plain instruction steps.
    epoch = app.debug.haltEpoch;
    EXPECT_FALSE(control.stepOver(0));
    ASSERT_TRUE(WaitShown(app, epoch));
    EXPECT_EQ(app.debug.shown.pc, 0x802006u);
    EXPECT_EQ(app.debug.shown.reason, 2);

    app.debug.detach();
    advancer.join();
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

// jag_ball's routine that starts the GPU and waits for it to stop: from
// $80258A to the loop at $8025AA, the instruction starts its assembler
// wrote. $8025A2 (FE66) is the displacement of the move.l at $8025A0 and
// $80259E (2110) the last word of the lea at $80259A.
const uint32_t kJagBallStarts[] = {0x80258A, 0x80258E, 0x802592, 0x802596, 0x80259A,
                                   0x8025A0, 0x8025A4, 0x8025A8, 0x8025AA};

TEST_F(CpuViewRealCoreThreads, HaltedInJagBallsWaitTheRowsBeforeThePcAreItsInstructions)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    std::ifstream in(kHomebrew + "/jag_ball.j64", std::ios::binary);
    const std::vector<uint8_t> cart((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(cart.size(), 0x100000u);
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(DebugRealCoreThreadsTest::StartAndOpen(app, cart));
    ASSERT_TRUE(app.debug.addBreakpoint(0, 0x8025AA));
    // Frames run until the breakpoint holds one (the wait runs at start-up).
    std::atomic<bool> done{false};
    advancer = bounded::Thread("jag_ball's frames up to the breakpoint", [&app, &done] {
        for (int frame = 0; frame < 600 && !done; ++frame)
            app.emu.advance(1);
    });
    testing::internal::CaptureStderr();
    const bool shown = WaitShown(app, 0);
    done = true;
    ASSERT_TRUE(shown) << "jag_ball reached $8025AA";
    EXPECT_EQ(app.debug.shown.pc, 0x8025AAu);

    const int32_t pc = (int32_t)(sizeof kJagBallStarts / sizeof kJagBallStarts[0]) - 1;
    const cx_debug_iface *table = app.debug.core.table();
    std::vector<uint32_t> back, prev;
    app.debug.callCore([&] {
        for (int32_t n = 1; n <= pc; ++n)
            back.push_back(cx::cpuview::backStart(table, 0, 0x8025AA, n));
        for (int32_t i = pc; i > 0; --i)
            prev.push_back(cx::cpuview::prevAddr(table, 0, kJagBallStarts[i]));
    });
    ASSERT_EQ(back.size(), (size_t)pc);
    ASSERT_EQ(prev.size(), (size_t)pc);
    for (int32_t n = 1; n <= pc; ++n) {
        EXPECT_EQ(back[(size_t)n - 1], kJagBallStarts[pc - n]) << "back " << n;
        EXPECT_EQ(prev[(size_t)n - 1], kJagBallStarts[pc - n]) << "one step back from $" << std::hex
                                                               << kJagBallStarts[pc - n + 1];
    }
    // The listing's rows from four instructions back, as the window gets them.
    const std::vector<cx::DisasmLine> rows =
        app.emu.submit([&] { return cx::cpuview::disasmRows(table, 0, back[3], 5); }, cx::EmuCommands::Debug);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].bytes, "41F9 00F0 2110");
    EXPECT_EQ(rows[1].bytes, "20FA FE66");
    EXPECT_EQ(rows[2].bytes, "303C 0001");
    EXPECT_EQ(rows[3].bytes, "2080");
    EXPECT_EQ(rows[4].addr, 0x8025AAu);

    app.debug.detach();
    advancer.join();
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
