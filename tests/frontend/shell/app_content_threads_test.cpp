// The content session while the emulation thread owns the core: opening,
// resetting and closing run as commands on that thread, a debugger halt is
// no refusal there, and a core whose frame never returns cannot hold the
// exit.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

class AppContentThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        unsetenv("CX_TEST_RESTART_GIVEUPS");
    }
    void TearDown() override
    {
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // Headless App with its hooks wired and the emulation thread running,
    // nothing loaded yet.
    void Start(cx::App &app)
    {
        StartHeadlessAppThread(app, Path("data"));
    }
};

TEST_F(AppContentThreads, OpenResetAndCloseRunOnTheEmulationThread)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(game));
    EXPECT_FALSE(app.host.onOwner()) << "the thread still owns the core";
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_EQ(app.notices.back().text, "Loaded game");
    EXPECT_EQ(app.adoptedEpoch, app.frameEpoch.load()) << "the UI adopted the new epoch";
    EXPECT_EQ(app.settings.recent, std::vector<std::string>{game});

    EXPECT_TRUE(app.reset());
    EXPECT_EQ(scripted::record().resetCalls, 1);
    EXPECT_EQ(app.notices.back().text, "Reset");

    // With the thread running a halt is released for the call, not refused.
    app.debug.halted = true;
    EXPECT_TRUE(app.reloadContent());
    EXPECT_EQ(scripted::record().loadCalls, 2);
    app.debug.halted = false;

    const uint64_t epoch = app.frameEpoch.load();
    app.closeContent();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().unloadCalls, 2);
    EXPECT_EQ(app.frameEpoch.load(), epoch + 1);
    EXPECT_EQ(app.adoptedEpoch, epoch + 1);
    app.stopEmuThread();
    EXPECT_FALSE(app.host.isLoaded());
}

TEST_F(AppContentThreads, ABlockedCoreEndsTheExitWithThree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> entered{false};
            cx::App app;
            Start(app);
            ASSERT_TRUE(app.openContent(cartridge("game.j64")));
            // The frame never returns.
            scripted::script().onRun = [] {
                entered = true;
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            };
            app.headless = false; // frames run on their own now
            app.syncEmuFlags();
            if (!bounded::Until([] { return entered.load(); })) {
                fputs("the frame never began\n", stderr);
                exit(1);
            }
            app.shutdown();
            fputs("shut down\n", stderr);
            exit(0);
        },
        testing::ExitedWithCode(3),
        "\\[emu\\] the emulation thread did not answer within 3 s \\(the core is blocked\\); exiting without "
        "unloading");
}

}  // namespace
