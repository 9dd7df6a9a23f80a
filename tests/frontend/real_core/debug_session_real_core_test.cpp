// The debug session against the real core on the emulation thread: a
// breakpoint the session sets halts the 68000 as the session's own halt, a
// step halts before the next instruction, resume runs on, a release lets a
// reload through and the breakpoints are armed again, and break-at-boot
// halts before the first instruction, after a reset too.
#include "shell/app.h"

#include "tests/frontend/real_core/debug_real_core_fixture.h"
#include "tests/support/content_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class DebugSessionRealCoreThreads : public DebugRealCoreThreadsTest
{
protected:
    // The cartridge whose entry at $802000 branches to itself.
    void StartAndOpen(cx::App &app, bool breakAtBoot = false)
    {
        DebugRealCoreThreadsTest::StartAndOpen(app, content_test::CartImage(), breakAtBoot);
    }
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

// --break-at-boot switches the halt on for this run without the saved
// setting; a reset halts at the first instruction as a load does.
TEST_F(DebugSessionRealCoreThreads, BreakAtBootFromTheCommandLineHaltsAfterAResetToo)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(app));
    app.devFlow.breakAtBoot = true; // what --break-at-boot sets
    ASSERT_FALSE(app.config.getBool("debug.break_at_boot", false));
    testing::internal::CaptureStderr();
    AdvanceInBackground(app);
    advancer.join(); // no halt: the load came before the switch
    EXPECT_FALSE(app.debug.halted);

    const uint64_t epoch = app.debug.haltEpoch;
    ASSERT_TRUE(app.reset());
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, epoch)) << "the reset armed no halt at boot";
    EXPECT_EQ(app.debug.shown.target, 0);
    EXPECT_EQ(app.debug.shown.pc, 0x802000u);
    EXPECT_EQ(app.debug.shown.reason, 3);
    app.debug.detach();
    advancer.join();
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
