// The CPU view's run control, view feed and navigation job with the
// application's emulation thread: the scripted core halts inside a frame on
// the fake debugger table, the interface steps over a JSR through
// synchronous jobs served by the halt, the feed is filled by the halt wait
// and the walk back runs as a posted job.
#include "debug/cpu_view.h"
#include "shell/app.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/debug/session_halt_wait.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

class CpuViewThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        fakedebug::reset();
        // jsr $2000.l at $1000, nops after it.
        const uint8_t code[] = {0x4E, 0xB9, 0x00, 0x00, 0x20, 0x00, 0x4E, 0x71, 0x4E, 0x71};
        std::copy(std::begin(code), std::end(code), fakedebug::state().memory.begin() + 0x1000);
        fakedebug::state().regs[0].pc = 0x1000;
        scripted::script().debugTable = &fakedebug::state().table;
        // The next frame halts where haltAt says, until the pump lets it go.
        scripted::script().onRun = [this] {
            const uint32_t at = haltAt.exchange(0);
            if (at != 0)
                loopAnswer = fakedebug::haltLoop(0, at);
        };
    }
    void TearDown() override
    {
        fakedebug::joinHaltLoop(advancer, "the halted frame");
        CoreHostTest::TearDown();
        fakedebug::reset();
    }

    void StartUsable(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        ASSERT_TRUE(app.openContent(cartridge("game.j64")));
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
        ASSERT_TRUE(app.debug.attach());
    }

    // One frame on another thread that halts at pc; true once the
    // interface shows that halt. Bounded only so that a fault cannot hang.
    bool HaltAt(cx::App &app, uint32_t pc)
    {
        fakedebug::joinHaltLoop(advancer, "the frame before");
        const uint64_t after = app.debug.haltEpoch;
        fakedebug::state().regs[0].pc = pc;
        haltAt = pc;
        advancer = bounded::Thread("the halted frame", [&app] { app.emu.advance(1); });
        return WaitSessionHalt(app.debug, after);
    }

    template <typename F> static bool WaitFor(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::atomic<uint32_t> haltAt{0};
    std::atomic<int> loopAnswer{-1};
    bounded::Thread advancer;
};

TEST_F(CpuViewThreads, StepOverAJsrArmsAfterItThroughTheHaltAndTheHaltThereDisarms)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartUsable(app));
    testing::internal::CaptureStderr();
    cx::cpuview::CpuControl control(&app.debug);
    ASSERT_TRUE(HaltAt(app, 0x1000));

    EXPECT_TRUE(control.stepOver(0));
    EXPECT_EQ(control.status, "");
    fakedebug::joinHaltLoop(advancer, "the halted frame");
    EXPECT_EQ(loopAnswer.load(), cx::DebugCore::PumpResume) << "resumed, not stepped";
    EXPECT_EQ(fakedebug::state().breakpoints, (std::set<std::pair<uint32_t, uint32_t>>{{0, 0x1006}}));

    ASSERT_TRUE(HaltAt(app, 0x1006));
    control.onHalt(0, 0x1006, 1);
    EXPECT_TRUE(fakedebug::state().breakpoints.empty()) << "removed by a job the halt served";
    EXPECT_TRUE(control.cont());
    fakedebug::joinHaltLoop(advancer, "the halted frame");
    EXPECT_EQ(loopAnswer.load(), cx::DebugCore::PumpResume);

    app.stopEmuThread();
    testing::internal::GetCapturedStderr();
    app.shutdown();
}

TEST_F(CpuViewThreads, TheFeedIsFilledDuringAHaltAndTheWalkBackRunsOnTheEmulationThread)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartUsable(app));
    testing::internal::CaptureStderr();
    app.debug.views.setDisasm(cx::cpuview::disasmRows);
    cx::cpuview::CpuFeed feed;
    feed.want(app.debug, 0, 0x1000, 3);
    ASSERT_TRUE(HaltAt(app, 0x1000));

    EXPECT_TRUE(WaitFor([&] {
        feed.update(app.debug);
        return feed.haveLines && feed.haveRegs;
    }));
    ASSERT_EQ(feed.lines.size(), 3u);
    EXPECT_EQ(feed.lines[0].text, "jsr     $2000.l");
    EXPECT_EQ(feed.lines[0].bytes, "4EB9 0000 2000");
    EXPECT_EQ(feed.lines[1].addr, 0x1006u);
    EXPECT_EQ(feed.lines[2].text, "nop");
    EXPECT_EQ(feed.regs.pc, 0x1000u);

    cx::cpuview::DisasmNav nav;
    ASSERT_TRUE(nav.back(app.debug, 0, 0x100A, 2, 7));
    cx::cpuview::DisasmNav::Result result;
    EXPECT_TRUE(WaitFor([&] { return nav.poll(app.debug, [](int32_t) { return 7u; }, result); }));
    EXPECT_TRUE(result.apply);
    EXPECT_EQ(result.addr, 0x1006u) << "the two nops before $100A";

    app.debug.resume();
    fakedebug::joinHaltLoop(advancer, "the halted frame");
    feed.release(app.debug);
    app.stopEmuThread();
    testing::internal::GetCapturedStderr();
    app.shutdown();
}

}  // namespace
