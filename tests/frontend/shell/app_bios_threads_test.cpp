// BIOS-only boots while the emulation thread owns the core: the boot runs on
// the thread, a halted game refuses bootBios even then, and the open road of
// a BIOS-only session releases the halt instead.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

class AppBiosThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
    }

    void Start(cx::App &app)
    {
        StartHeadlessAppThread(app, Path("data"));
    }
};

TEST_F(AppBiosThreads, TheBootRunsOnTheThreadAndAHaltRefusesIt)
{
    cx::App app;
    Start(app);
    app.settings.bios.cd = "/chosen/cd.bin";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.bootBios(2, ""));
    EXPECT_FALSE(app.host.onOwner()) << "the thread still owns the core";
    EXPECT_FALSE(scripted::record().lastLoadHadGame);
    EXPECT_EQ(app.notices.back().text, "Booted the CD BIOS with no disc");
    EXPECT_EQ(app.adoptedEpoch, app.frameEpoch.load()) << "the UI adopted the new epoch";
    ASSERT_TRUE(app.emu.advance(2));
    EXPECT_EQ(scripted::record().frame, 2u);

    // Refused even with the thread running; nothing was booted again.
    app.debug.halted = true;
    EXPECT_FALSE(app.bootBios(1, ""));
    EXPECT_EQ(app.notices.back().text, "The debugger has the game halted - resume it first (F9)");
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_EQ(app.bootRole, 0);

    // The open road itself releases a halt of a running thread.
    EXPECT_TRUE(app.openNoContent());
    EXPECT_EQ(scripted::record().loadCalls, 2);
    EXPECT_EQ(app.notices.back().text, "Booted the CD BIOS with no disc");
    app.debug.halted = false;
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
