// The native tray command with the real core: a two-session disc image boots
// through the core's own CD service with an empty system folder, and
// ToggleDiscTray opens and closes the tray through the core's disc control,
// inline and with the emulation thread; the tray is in its new state when
// the command returns.
#include "desktop/desktop.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class NativeCommandsRealCore : public TempDirTest, public testing::WithParamInterface<bool>
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // The tray as the interface sees it: the newest publication when the
    // thread owns the core.
    static bool NativeRealTrayOpen(cx::App &app)
    {
        app.host.pinSnapshot();
        return app.host.discInfo().ejected;
    }
};

}  // namespace

TEST_P(NativeCommandsRealCore, TheTrayToggleGoesThroughTheCoresDiscControl)
{
    const bool threaded = GetParam();
    const std::string cue = disc_fixture::WriteTwoSessionBootCue(dir, "twosession");
    std::filesystem::create_directories(Path("data/system"));

    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    testing::internal::CaptureStderr();
    app.host.probeOptions();
    if (threaded) {
        app.emu.realTimePriority = false;
        app.startEmuThread();
    }
    const bool opened = app.openContent(cue);
    app.runHeadlessFrames(30);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.emu.active(), threaded) << err;
    ASSERT_TRUE(opened) << err;
    app.host.pinSnapshot();
    const cx::CoreHost::DiscInfo info = app.host.discInfo();
    ASSERT_TRUE(info.active) << err;
    ASSERT_EQ(info.count, 1u);
    ASSERT_FALSE(info.ejected);

    app.debug.syncCore();
    app.debug.setContentLoaded(true);
    // Never reached: the disc commands must leave it armed.
    ASSERT_TRUE(app.debug.addBreakpoint(0, 0x1FFFFE));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.runNativeCommand(cx::platform::Cmd::ToggleDiscTray, 0));
    const bool openAfterFirst = NativeRealTrayOpen(app);
    EXPECT_TRUE(app.runNativeCommand(cx::platform::Cmd::ToggleDiscTray, 0));
    const bool openAfterSecond = NativeRealTrayOpen(app);
    app.runHeadlessFrames(10);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(openAfterFirst);
    EXPECT_FALSE(openAfterSecond);
    EXPECT_TRUE(app.debug.hasBreakpoint(0, 0x1FFFFE));
    EXPECT_TRUE(app.debug.core.attached());
    EXPECT_FALSE(app.debug.released) << "re-armed after the commands";
    app.host.pinSnapshot();
    EXPECT_EQ(app.host.discInfo().count, 1u);
    EXPECT_FALSE(app.host.discInfo().ejected);
    if (threaded)
        app.stopEmuThread();
    app.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Modes, NativeCommandsRealCore, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "EmulationThread" : "Inline");
                         });
