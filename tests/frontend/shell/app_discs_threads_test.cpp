// Discs while the emulation thread owns the core: an add releases a halt of
// the running thread instead of refusing, and a disc change whose follow-up
// the debugger's halt stopped is followed at the next call.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

class AppDiscsThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        scripted::script().discControl = true;
    }

    void Start(cx::App &app)
    {
        StartHeadlessAppThread(app, Path("data"));
    }
};

TEST_F(AppDiscsThreads, AnAddRunsOnTheThreadThroughAHalt)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("a.cue", "FILE a.bin BINARY")));
    app.debug.halted = true;
    EXPECT_TRUE(app.addDisc(Path("b.cue")));
    app.debug.halted = false;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.notices.back().text, "Disc inserted: b");
    EXPECT_FALSE(app.host.onOwner()) << "the thread still owns the core";
    // Read from the pinned snapshot: the disc in the drive was followed.
    EXPECT_EQ(app.host.pinned.mountedPath, Path("b.cue"));
    EXPECT_EQ(app.discChangeSeen, app.host.pinned.discChangeCount);
    app.stopEmuThread();
    app.shutdown();
}

TEST_F(AppDiscsThreads, AFollowTheHaltStoppedIsMadeAtTheNextCall)
{
    scripted::script().discs = {Path("one.cue"), Path("two.cue")};
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("one.cue", "FILE one.bin BINARY")));
    const uint32_t seen = app.discChangeSeen;
    const uint64_t serial = app.debug.viewSerial.load();
    app.emu.submit([&app] { app.host.discSetIndex(1); });
    app.host.pinSnapshot();
    ASSERT_EQ(app.host.pinned.mountedPath, Path("two.cue"));

    cx::debug_core_test::noteHalt(app.debug.core, 0, 0x802000, 3);
    app.followDiscSwap();
    EXPECT_EQ(app.discChangeSeen, seen) << "given up: the change waits";
    EXPECT_EQ(app.debug.viewSerial.load(), serial);

    cx::debug_core_test::noteResume(app.debug.core);
    app.followDiscSwap();
    EXPECT_EQ(app.discChangeSeen, seen + 1);
    EXPECT_EQ(app.debug.viewSerial.load(), serial + 1);
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
