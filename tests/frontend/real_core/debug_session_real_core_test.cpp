// The debug session against the real core on the emulation thread: a
// breakpoint the session sets halts the 68000 as the session's own halt, a
// step halts before the next instruction, resume runs on, a release lets a
// reload through and the breakpoints are armed again, and break-at-boot
// halts before the first instruction.
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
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

class DebugSessionRealCoreThreads : public TempDirTest
{
protected:
    void TearDown() override
    {
        if (advancer.joinable())
            advancer.join();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // The cartridge whose entry at $802000 branches to itself.
    void StartAndOpen(cx::App &app, bool breakAtBoot = false)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        if (breakAtBoot)
            app.setBreakAtBoot(true);
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(Path("loop.j64"), std::string(image.begin(), image.end()));
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("loop.j64")));
        ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
    }

    // Runs one frame on another thread (it stays inside while halted).
    void AdvanceInBackground(cx::App &app)
    {
        if (advancer.joinable())
            advancer.join();
        advancer = std::thread([&app] { app.emu.advance(1); });
    }

    // Follows the record on this (interface) thread until the session shows
    // a halt newer than `after`; bounded only so that a fault cannot hang.
    static bool WaitShown(cx::App &app, uint64_t after)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            app.debug.syncHalt();
            if (app.debug.halted && app.debug.haltEpoch > after)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::thread advancer;
};

TEST_F(DebugSessionRealCoreThreads, ABreakpointHaltsStepAndResumeAnswerIt)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(app));
    ASSERT_TRUE(app.debug.addBreakpoint(0, 0x802000));
    testing::internal::CaptureStderr();
    AdvanceInBackground(app);

    ASSERT_TRUE(WaitShown(app, 0));
    EXPECT_EQ(app.debug.shown.pc, 0x802000u);
    EXPECT_EQ(app.debug.shown.reason, 1);
    EXPECT_FALSE(app.debug.foreignHalt) << "the session's own breakpoint";

    uint64_t epoch = app.debug.haltEpoch;
    app.debug.step();
    ASSERT_TRUE(WaitShown(app, epoch));
    EXPECT_EQ(app.debug.shown.reason, 2) << "halted before the next instruction";
    EXPECT_EQ(app.debug.shown.pc, 0x802000u) << "the branch to itself";
    EXPECT_FALSE(app.debug.foreignHalt);

    epoch = app.debug.haltEpoch;
    app.debug.resume();
    ASSERT_TRUE(WaitShown(app, epoch)) << "the loop comes back to its breakpoint";
    EXPECT_EQ(app.debug.shown.reason, 1);

    // Released, the frame finishes; re-armed, the breakpoint halts again.
    app.debug.releaseHalt();
    advancer.join();
    EXPECT_TRUE(app.debug.released);
    app.debug.rearmBreakpoints();
    EXPECT_FALSE(app.debug.released);
    epoch = app.debug.core.halt().epoch;
    app.debug.syncHalt();
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, epoch)) << "armed again";
    EXPECT_EQ(app.debug.shown.pc, 0x802000u);

    app.debug.detach();
    advancer.join();
    app.debug.syncHalt();
    EXPECT_FALSE(app.debug.halted);
    EXPECT_FALSE(app.debug.core.attached());
    EXPECT_TRUE(app.debug.breakpoints.empty());
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

TEST_F(DebugSessionRealCoreThreads, BreakAtBootHaltsBeforeTheFirstInstructionAsTheSessionsOwn)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(app, true));
    testing::internal::CaptureStderr();
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, 0));
    EXPECT_EQ(app.debug.shown.target, 0);
    EXPECT_EQ(app.debug.shown.pc, 0x802000u);
    EXPECT_EQ(app.debug.shown.reason, 3);
    EXPECT_FALSE(app.debug.foreignHalt);
    app.debug.detach();
    advancer.join();
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
