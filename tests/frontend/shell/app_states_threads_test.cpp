// Save-state slots while the emulation thread owns the core: the state, its
// frame and the thumbnail come from that thread, loads run there, and a
// pending load waits for the thread's frame count to reach its mark.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "host/png_read.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

class AppStatesThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        scripted::script().stateSize = 64;
    }
    void TearDown() override
    {
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // A headless App (frames run only when advanced) with the thread up.
    void Start(cx::App &app)
    {
        StartHeadlessAppThread(app, Path("data"));
    }
};

TEST_F(AppStatesThreads, SaveLoadAndAPendingLoadRunOnTheThread)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    const std::string other = cartridge("Other.j64");
    ASSERT_TRUE(app.openContent(other));
    ASSERT_TRUE(app.emu.advance(3));
    ASSERT_TRUE(app.saveState(1, false, {}));
    EXPECT_EQ(app.notices.back().text, "State saved to Slot 1");
    EXPECT_FALSE(app.host.onOwner()) << "the thread still owns the core";
    EXPECT_EQ(app.statePath(1), app.paths.statesDir + "Other.slot1.state");

    // The thumbnail shows the frame the state was saved at.
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(cx::readPngRgba(app.thumbPath(1), rgba, width, height));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 224);
    EXPECT_EQ(rgba[0], 3) << "red holds the frame number";

    ASSERT_TRUE(app.emu.advance(4));
    EXPECT_TRUE(app.loadState(1));
    EXPECT_EQ(app.notices.back().text, "State loaded from Slot 1");
    EXPECT_EQ(scripted::record().frame, 3u);

    // Another game, then the first one opened with its state.
    ASSERT_TRUE(app.openContent(cartridge("Game.j64")));
    ASSERT_TRUE(app.emu.advance(2));
    app.threadedFrame();
    app.openAndLoadState(other, 1, "");
    EXPECT_EQ(scripted::record().lastPath, other);
    ASSERT_TRUE(app.pendingLoad.active);
    EXPECT_EQ(app.pendingLoad.frameMark, app.emu.framesRun.load() + 2);
    app.threadedFrame();
    EXPECT_TRUE(app.pendingLoad.active);
    ASSERT_TRUE(app.emu.advance(1));
    app.threadedFrame();
    EXPECT_TRUE(app.pendingLoad.active) << "one frame of two";
    ASSERT_TRUE(app.emu.advance(1));
    app.threadedFrame();
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_EQ(app.notices.back().text, "State loaded from Slot 1");
    EXPECT_EQ(scripted::record().frame, 3u);
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
