// The headless runner's frame operations with the scripted core: frames run
// inline or on the emulation thread without taking the core's messages, and
// the emulated time they add up to.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AppHeadlessFrames : public CoreHostTest
{
protected:
    // SDL with its dummy drivers and a game loaded through the open road.
    void Start(cx::App &app, bool thread)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        std::string error;
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
        app.wireHost();
        if (thread) {
            app.emu.realTimePriority = false;
            app.startEmuThread();
        }
        ASSERT_TRUE(app.openContent(cartridge("game.j64")));
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(app.emu.active(), thread);
        // Every frame has something to say.
        scripted::script().onRun = [] { scripted::message("frame", 1000, 1, 0); };
    }
};

using AppHeadlessFramesThreads = AppHeadlessFrames;

TEST_F(AppHeadlessFrames, FramesRunInlineAndLeaveTheMessagesQueued)
{
    cx::App app;
    Start(app, false);
    app.runHeadlessFrames(5);
    app.runHeadlessFrames60();
    EXPECT_EQ(scripted::record().runCalls, 65);
    EXPECT_EQ(app.framesSinceOpen.load(), 65u);
    EXPECT_EQ(app.shownFrame().pixels[0], scripted::pixel(65, 0, 0));
    EXPECT_EQ(app.host.takeMessages().size(), 65u);
    // The run's one F3 hint for a keyboard player, then the load's notice.
    EXPECT_TRUE(app.notices.size() == 2 && app.notices[0].text == "Press F3 for the controls" &&
                app.notices[1].text == "Loaded game")
        << "no notice per frame";
    // The scripted core runs at 60 frames per second.
    EXPECT_DOUBLE_EQ(app.runSeconds(), 65.0 / 60.0);
    // A rate below one frame per second counts as one.
    app.host.avInfo.timing.fps = 0.5;
    EXPECT_DOUBLE_EQ(app.runSeconds(), 65.0);
}

TEST_F(AppHeadlessFramesThreads, FramesRunOnTheThreadWhenOneRuns)
{
    cx::App app;
    Start(app, true);
    app.runHeadlessFrames(20);
    EXPECT_EQ(app.emu.framesAdvanced.load(), 20u);
    EXPECT_EQ(app.framesSinceOpen.load(), 20u);
    EXPECT_EQ(app.shownFrame().pixels[0], scripted::pixel(20, 0, 0));
    EXPECT_TRUE(app.headlessAdvance(3));
    EXPECT_EQ(app.framesSinceOpen.load(), 23u);
    // Off the thread the time comes from the published rate.
    app.host.pinSnapshot();
    EXPECT_DOUBLE_EQ(app.runSeconds(), 23.0 / 60.0);
    EXPECT_EQ(app.host.takeMessages().size(), 23u);
    app.stopEmuThread();
}

}  // namespace
