// The CPU view against the real core: the listing of a cartridge's code is
// the core's 68000 disassembler's, and a step over a BSR halts after the
// subroutine has returned.
#include "debug/cpu_view.h"
#include "debug/cx_m68kdasm.h"
#include "shell/app.h"

#include "tests/frontend/real_core/debug_real_core_fixture.h"
#include "tests/support/content_helpers.h"

#include <gtest/gtest.h>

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

}  // namespace
