// The native command runner while the emulation thread owns the core: the
// disc commands run there and are complete when the command returns, a
// command whose give-up already holds is dropped and never runs later, and a
// command from the emulation thread itself runs at once.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "desktop/desktop.h"
#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>

namespace {

using NativeThreadCmd = cx::platform::Cmd;

class NativeCommandsThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        scripted::script().discControl = true;
        fakedebug::reset();
    }

    void TearDown() override
    {
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
        fakedebug::reset();
    }

    std::string NativeThreadPlaylist()
    {
        cartridge("disc1.cue", "FILE disc1.bin BINARY");
        cartridge("disc2.cue", "FILE disc2.bin BINARY");
        return cartridge("Saga.m3u", "disc1.cue\ndisc2.cue\n");
    }

    // The discs as the interface sees them after the newest publication.
    static cx::CoreHost::DiscInfo NativeThreadDiscs(cx::App &app)
    {
        app.host.pinSnapshot();
        return app.host.discInfo();
    }
};

TEST_F(NativeCommandsThreads, TheTrayAndDiscCommandsRunOnTheThread)
{
    scripted::script().debugTable = &fakedebug::state().table;
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(NativeThreadPlaylist()));
    ASSERT_FALSE(app.host.onOwner());
    ASSERT_EQ(NativeThreadDiscs(app).count, 2u);

    app.debug.syncCore();
    app.debug.setContentLoaded(true);
    ASSERT_TRUE(app.debug.addBreakpoint(0, 0x802000)) << "jobs reach the fake table on the thread";
    EXPECT_TRUE(app.runNativeCommand(NativeThreadCmd::ToggleDiscTray, 0));
    EXPECT_TRUE(NativeThreadDiscs(app).ejected) << "open when the command returns";
    EXPECT_TRUE(app.runNativeCommand(NativeThreadCmd::SelectDisc, 1));
    EXPECT_EQ(NativeThreadDiscs(app).index, 1u);
    EXPECT_TRUE(app.runNativeCommand(NativeThreadCmd::ToggleDiscTray, 0));
    const cx::CoreHost::DiscInfo info = NativeThreadDiscs(app);
    EXPECT_FALSE(info.ejected);
    EXPECT_EQ(info.index, 1u);
    EXPECT_EQ(app.host.pinned.mountedPath, Path("disc2.cue"));
    EXPECT_TRUE(app.debug.hasBreakpoint(0, 0x802000));
    EXPECT_FALSE(app.debug.released) << "re-armed after every command";
    EXPECT_TRUE(app.emu.submit([] { return fakedebug::state().breakpoints.count({0, 0x802000}) == 1; },
                               cx::EmuCommands::Debug))
        << "still armed on the core";

    // The open tray toggles back the other way even before a frame
    // published it: the state is read where it changes.
    EXPECT_TRUE(app.runNativeCommand(NativeThreadCmd::ToggleDiscTray, 0));
    EXPECT_TRUE(app.runNativeCommand(NativeThreadCmd::ToggleDiscTray, 0));
    EXPECT_FALSE(NativeThreadDiscs(app).ejected);
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

TEST_F(NativeCommandsThreads, ACommandGivenUpBeforeTheThreadTookItNeverRuns)
{
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(NativeThreadPlaylist()));
    // The core halted again after the halt the debugger knows of: the
    // give-up holds before the thread can claim the command.
    app.debug.halted = true;
    cx::debug_core_test::noteHalt(app.debug.core, 0, 0x802000, 1);
    const size_t notices = app.notices.size();
    EXPECT_TRUE(app.runNativeCommand(NativeThreadCmd::SelectDisc, 1));
    EXPECT_FALSE(app.debug.released) << "the caller re-armed";
    EXPECT_EQ(app.notices.size(), notices) << "a dropped command is silent";
    cx::debug_core_test::noteResume(app.debug.core);
    app.debug.halted = false;
    // Whatever runs on the thread from now on, the dropped change is not
    // among it.
    app.emu.submit([] {});
    app.emu.submit([] {});
    EXPECT_EQ(NativeThreadDiscs(app).index, 0u);
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

TEST_F(NativeCommandsThreads, ACommandFromTheEmulationThreadRunsAtOnce)
{
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(NativeThreadPlaylist()));
    bool ran = false;
    std::thread::id where;
    app.emu.submit([&] {
        ran = app.runNativeCommand(NativeThreadCmd::SelectDisc, 1);
        where = std::this_thread::get_id();
    });
    EXPECT_TRUE(ran);
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(NativeThreadDiscs(app).index, 1u);
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
