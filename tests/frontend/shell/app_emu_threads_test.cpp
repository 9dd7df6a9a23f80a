// The application's emulation thread with the scripted core: frames run on
// the thread that owns the core and reach the UI through the frame slots,
// commands that fail become messages, and a thread whose frame never returns
// ends the process with code 3 instead of being unloaded under it.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

class AppEmuThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
    }

    // SDL headless, a game loaded on this thread, then the thread started;
    // the thread runs frames only when asked (a headless run).
    void Start(cx::App &app)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        testing::internal::GetCapturedStderr();
        std::string error;
        ASSERT_TRUE(app.host.loadContent(cartridge("game.j64"), error)) << error;
        app.emu.realTimePriority = false;
        testing::internal::CaptureStderr();
        app.startEmuThread();
        startLine = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(app.emu.active()) << startLine;
    }

    std::string startLine;
};

TEST_F(AppEmuThreads, FramesRunOnTheThreadAndReachTheUi)
{
    cx::App app;
    Start(app);
    EXPECT_EQ(startLine, "[emu] emulation thread on; scheduling " + app.emu.scheduling + "\n");
    EXPECT_TRUE(app.emu.paused.load()) << "headless: frames run only when asked for";
    // The thread owns the core now: this thread may not call it.
    EXPECT_FALSE(app.host.onOwner());
    EXPECT_TRUE(app.host.poster);
    EXPECT_TRUE(app.debug.haltServeHook);

    // A command turn publishes the option snapshot before any frame ran.
    app.emu.submit([] {});
    {
        std::lock_guard<std::mutex> lock(app.host.snapshotMutex);
        EXPECT_GT(app.host.published.fps, 0.0);
    }
    EXPECT_EQ(app.shownFrame().width, 0u);

    ASSERT_TRUE(app.emu.advance(2));
    EXPECT_EQ(app.framesSinceOpen.load(), 2u);
    const cx::Frame &first = app.shownFrame();
    EXPECT_EQ(first.width, 320u);
    EXPECT_EQ(first.height, 224u);
    EXPECT_EQ(first.pixels[7 * 320 + 11], scripted::pixel(2, 11, 7));
    const uint64_t serial = first.serial;

    ASSERT_TRUE(app.emu.advance(1));
    const cx::Frame &next = app.shownFrame();
    EXPECT_GT(next.serial, serial);
    EXPECT_EQ(next.pixels[0], scripted::pixel(3, 0, 0));

    // The UI turn collects the frames the thread ran.
    app.threadedFrame();
    EXPECT_EQ(app.framesSeen, 3u);
    EXPECT_EQ(app.titleFrames, 3u);

    // A new game's epoch hides the old pictures until its first frame.
    app.frameEpoch++;
    EXPECT_EQ(app.shownFrame().width, 0u);
    ASSERT_TRUE(app.emu.advance(1));
    EXPECT_EQ(app.shownFrame().epoch, 1u);
    EXPECT_EQ(app.shownFrame().width, 320u);

    app.stopEmuThread();
    EXPECT_EQ(app.emu.state.load(), cx::EmuThread::StateJoined);
    EXPECT_TRUE(app.host.onOwner()) << "the owner was cleared as the thread stopped";
    EXPECT_FALSE(app.host.poster);
}

TEST_F(AppEmuThreads, ACommandThatFailsBecomesAMessage)
{
    struct Case {
        std::function<void()> command;
        std::string text;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("x"); }, "Emulation command failed: x"},
        {[] { throw 5; }, "Emulation command failed: unknown error"},
    };
    cx::App app;
    Start(app);
    for (const Case &c : cases) {
        app.emu.post(c.command);
        // Commands of one lane run in order: this one runs after the failure.
        app.emu.submit([] {});
        const std::vector<cx::OsdMessage> messages = app.host.takeMessages();
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].durationMs, 5000u);
        EXPECT_EQ(messages[0].level, 3);
    }
    app.stopEmuThread();
}

TEST_F(AppEmuThreads, AThreadThatDoesNotStopEndsTheProcessWithThree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> entered{false};
            cx::App app;
            // The frame never returns.
            scripted::script().onRun = [] {
                entered = true;
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            };
            Start(app);
            app.headless = false; // frames run on their own now
            app.syncEmuFlags();
            if (!bounded::Until([] { return entered.load(); })) {
                fputs("the frame never began\n", stderr);
                exit(1);
            }
            app.stopEmuThread();
            fputs("stopped\n", stderr);
            exit(0);
        },
        testing::ExitedWithCode(3),
        "\\[emu\\] the emulation thread did not stop within 3 s \\(the core is blocked\\); exiting without unloading");
}

}  // namespace
