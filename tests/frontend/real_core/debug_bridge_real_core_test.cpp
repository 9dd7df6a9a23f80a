// The debugger bridge against the real core on the emulation thread: a view
// slot filled after a frame reads what the table's peek reads, and a
// breakpoint set through the table halts the 68000 where the interface sees
// it and answers it.
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/content_helpers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class DebugBridgeRealCoreThreads : public TempDirTest
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // The cartridge whose entry at $802000 branches to itself.
    void OpenLoop(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(Path("loop.j64"), std::string(image.begin(), image.end()));
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("loop.j64")));
        ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
    }

    // A halt newer than `after`; bounded only so that a fault cannot hang
    // the suite.
    static bool WaitForHalt(cx::App &app, uint64_t after, cx::DebugHalt &out)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            out = app.debug.core.halt();
            if (out.halted && out.epoch > after)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

TEST_F(DebugBridgeRealCoreThreads, ASlotFilledAfterAFrameReadsWhatPeekReads)
{
    cx::App app;
    OpenLoop(app);
    cx::ViewRequest request;
    request.kind = cx::ViewRequest::Memory;
    request.address = 0;
    request.length = 0x100;
    const uint32_t id = app.debug.views.set(0, request);
    ASSERT_TRUE(app.emu.advance(1));

    cx::ViewBuffer buffer;
    ASSERT_TRUE(app.debug.views.read(id, buffer));
    EXPECT_TRUE(buffer.ok);
    std::vector<uint8_t> peeked(0x100);
    const int read = app.emu.submit([&] { return app.debug.core.peek(0, peeked.data(), 0x100); },
                                    cx::EmuCommands::Debug);
    EXPECT_EQ(read, 0x100);
    EXPECT_EQ(buffer.bytes, peeked);
    EXPECT_EQ(buffer.frame, app.emu.submit([&] { return app.debug.core.frameNumber(); }, cx::EmuCommands::Debug));
    app.stopEmuThread();
    app.shutdown();
}

TEST_F(DebugBridgeRealCoreThreads, ABreakpointHaltsTheFrameUntilTheInterfaceAnswers)
{
    cx::App app;
    OpenLoop(app);
    ASSERT_TRUE(app.emu.submit([&] { return app.debug.core.attach() && app.debug.core.breakSet(0, 0x802000); },
                               cx::EmuCommands::Debug));
    testing::internal::CaptureStderr();
    // Read before the frame starts: the halt may come before this thread looks again.
    const uint64_t before = app.debug.core.halt().epoch;
    std::atomic<bool> frameDone{false};
    bounded::Thread advancer("the halted frame", [&] {
        app.emu.advance(1);
        frameDone = true;
    });
    // A failed assertion still lets the frame finish and joins it.
    struct Finish {
        cx::App &app;
        bounded::Thread &advancer;
        ~Finish()
        {
            if (!advancer.joinable())
                return;
            app.debug.core.offerVerdict(3, app.debug.core.halt().epoch);
            advancer.join();
        }
    } finish{app, advancer};

    cx::DebugHalt first;
    ASSERT_TRUE(WaitForHalt(app, before, first));
    EXPECT_EQ(first.target, 0);
    EXPECT_EQ(first.pc, 0x802000u);
    EXPECT_EQ(first.reason, 1);
    EXPECT_FALSE(frameDone.load());

    // Resumed, the loop comes back to its breakpoint: a newer halt.
    app.debug.core.offerVerdict(1, first.epoch);
    cx::DebugHalt second;
    EXPECT_TRUE(WaitForHalt(app, first.epoch, second));
    EXPECT_EQ(second.pc, 0x802000u);
    // Detached, the core drops the breakpoint and the frame finishes.
    app.debug.core.offerVerdict(3, second.epoch);
    advancer.join();
    EXPECT_TRUE(frameDone.load());
    EXPECT_FALSE(app.debug.core.halt().halted);
    EXPECT_FALSE(app.debug.core.attached());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[debug] halt: 68000 at $802000 (breakpoint)"), std::string::npos) << err;
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
