// The application's debugger bridge with the emulation thread: the scripted
// core hands over the fake debugger table and halts inside a frame, as the
// core's halt loop does; the interface sees the halt, reads view slots the
// halt wait filled, and answers it.
#include "shell/app.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The scripted core hands over the fake debugger table, and the next frame after haltNext is set
// stops inside the fake halt loop until the interface answers. The fake's state is reset on both
// sides of the test.
class AppDebugBridgeThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        fakedebug::reset();
        scripted::script().debugTable = &fakedebug::state().table;
        // The next frame halts at $802000 until the host's pump lets it go.
        scripted::script().onRun = [this] {
            // exchange(false) consumes the request, so only one frame halts and later frames run
            // straight through.
            if (haltNext.exchange(false))
                loopAnswer = fakedebug::haltLoop(0, 0x802000);
        };
    }
    void TearDown() override
    {
        CoreHostTest::TearDown();
        fakedebug::reset();
    }

    // Opens a game on the thread and attaches the bridge there.
    void StartAttached(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        ASSERT_TRUE(app.openContent(cartridge("game.j64")));
        ASSERT_EQ(app.debug.core.table(), &fakedebug::state().table) << "handed over by the core host";
        // Attaching is submitted as a debug command, so it runs on the emulation thread, which
        // owns the core.
        ASSERT_TRUE(app.emu.submit([&app] { return app.debug.core.attach(); }, cx::EmuCommands::Debug));
    }

    // Polls until the bridge shows a halt and `also` holds; bounded only so
    // that a fault cannot hang the suite.
    template <typename F> bool WaitHalted(cx::App &app, F also)
    {
        // The check polls every millisecond for up to 5 seconds.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (app.debug.core.halt().halted && also())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    // haltNext is written by the test thread and read inside the frame on the emulation thread,
    // hence the atomics; loopAnswer stays -1 until a halt loop returns.
    std::atomic<bool> haltNext{false};
    std::atomic<int> loopAnswer{-1};
};

TEST_F(AppDebugBridgeThreads, AHaltIsShownFilledDuringTheWaitAndAnsweredFromTheInterface)
{
    cx::App app;
    StartAttached(app);
    testing::internal::CaptureStderr();
    cx::ViewRequest request;
    request.kind = cx::ViewRequest::Memory;
    request.address = 0x400;
    request.length = 64;
    // View slot 0 asks for 64 bytes of memory from $400; its id is later used to read the filled
    // buffer.
    const uint32_t id = app.debug.views.set(0, request);
    const uint64_t frames = app.framesSinceOpen.load();

    haltNext = true;
    std::atomic<bool> frameDone{false};
    // The advance blocks for as long as the frame is halted, so it runs on its own bounded thread.
    bounded::Thread advancer("the halted frame", [&] {
        app.emu.advance(1);
        frameDone = true;
    });
    cx::ViewBuffer buffer;
    // The wait ends only when the halt is visible and the view can be read, which shows the slot
    // was filled during the halt.
    const bool seen = WaitHalted(app, [&] { return app.debug.views.read(id, buffer); });
    EXPECT_TRUE(seen);
    const cx::DebugHalt h = app.debug.core.halt();
    EXPECT_FALSE(frameDone.load()) << "filled inside the halted frame";
    EXPECT_EQ(app.framesSinceOpen.load(), frames);
    EXPECT_EQ(h.target, 0);
    EXPECT_EQ(h.pc, 0x802000u);
    // Reason 1 with target 0 is logged as a 68000 breakpoint.
    EXPECT_EQ(h.reason, 1);
    EXPECT_TRUE(buffer.ok);
    EXPECT_EQ(buffer.serial, app.debug.viewSerial.load());
    ASSERT_EQ(buffer.bytes.size(), 64u);
    EXPECT_EQ(buffer.bytes[0], fakedebug::state().memory[0x400]);

    // The verdict carries the halt's epoch. Once the loop resumes, the halt clears, the epoch
    // moves on by one and the frame finally counts.
    app.debug.core.offerVerdict(1, h.epoch);
    fakedebug::joinHaltLoop(advancer, "the halted frame");
    EXPECT_EQ(loopAnswer.load(), cx::DebugCore::PumpResume);
    EXPECT_FALSE(app.debug.core.halt().halted);
    EXPECT_EQ(app.debug.core.halt().epoch, h.epoch + 1);
    EXPECT_EQ(app.framesSinceOpen.load(), frames + 1);
    app.stopEmuThread();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[debug] halt: 68000 at $802000 (breakpoint)\n"), std::string::npos) << err;
    app.shutdown();
}

TEST_F(AppDebugBridgeThreads, QuittingEndsAHaltNobodyAnswers)
{
    cx::App app;
    StartAttached(app);
    testing::internal::CaptureStderr();
    haltNext = true;
    bounded::Thread advancer("the halted frame", [&] { app.emu.advance(1); });
    EXPECT_TRUE(WaitHalted(app, [] { return true; }));
    // Setting quitting ends a halt nobody answers, with the same resume answer a verdict would
    // give.
    app.quitting = true;
    fakedebug::joinHaltLoop(advancer, "the halted frame");
    EXPECT_EQ(loopAnswer.load(), cx::DebugCore::PumpResume);
    EXPECT_FALSE(app.debug.core.halt().halted);
    app.quitting = false;
    app.stopEmuThread();
    testing::internal::GetCapturedStderr();
    app.shutdown();
}

TEST_F(AppDebugBridgeThreads, TheTableLeavesWithTheCoreSession)
{
    cx::App app;
    StartAttached(app);
    testing::internal::CaptureStderr();
    const uint64_t generation = app.debug.core.generation();
    const uint64_t epoch = app.debug.views.epoch();
    app.stopEmuThread();
    app.shutdown();
    testing::internal::GetCapturedStderr();
    // Stopping the thread and shutting down detach the bridge and drop the table, stepping the
    // bridge's generation and the views' epoch by one each.
    EXPECT_EQ(app.debug.core.table(), nullptr);
    EXPECT_FALSE(app.debug.core.attached());
    EXPECT_EQ(app.debug.core.generation(), generation + 1);
    EXPECT_EQ(app.debug.views.epoch(), epoch + 1);
}

}  // namespace
