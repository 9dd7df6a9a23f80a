// The application's emulation paths without a second thread: one frame and
// its hand-over, the display-paced frame's event, the audio queue rules, the
// flags the thread reads, the UI thread's turn with messages and counts,
// inline stepping and the start-up of the thread when it cannot start.
#include "shell/app.h"

#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Each test builds its own App on this fixture; SetUp and TearDown both clear the two test
// variables, because the start-failure test leaves them set on its last case and they would
// otherwise change how a later App starts its thread and delays its calls.
class AppEmu : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
    }
    void TearDown() override
    {
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        CoreHostTest::TearDown();
    }

    // SDL up with its dummy drivers, as in a headless run, and a game loaded.
    void Start(cx::App &app, bool load = true)
    {
        cx::CliArgs args;
        args.headless = true;
        // SDL's start-up lines are captured and dropped; no test here checks them.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        testing::internal::GetCapturedStderr();
        // The UI-turn test passes false: it needs messages and counts, not a running game.
        if (load) {
            std::string error;
            ASSERT_TRUE(app.host.loadContent(cartridge("game.j64"), error)) << error;
        }
    }

    // The program's own events waiting in SDL's queue, by code.
    static std::vector<uint32_t> UserEvents()
    {
        std::vector<uint32_t> codes;
        SDL_PumpEvents();
        SDL_Event event;
        // Only SDL_EVENT_USER events are taken, so other events stay queued; calling this also
        // empties the program's events, which is how a test starts from a clean queue.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1)
            codes.push_back((uint32_t)event.user.code);
        return codes;
    }
};

TEST_F(AppEmu, OneFrameIsHandedOverWithItsStampAndEpoch)
{
    cx::App app;
    Start(app);
    // Arbitrary values, chosen so the handed-over frame can be seen to carry them.
    app.frameEpoch = 4;
    app.lastInputStamp = 77;
    app.emuRunOneFrame();
    EXPECT_EQ(scripted::record().runCalls, 1);
    EXPECT_EQ(app.framesSinceOpen.load(), 1u);
    EXPECT_GT(app.coreTicks.load(), 0u);
    EXPECT_EQ(app.lastPublishedSerial, app.host.frameSerial);

    ASSERT_TRUE(app.frames.take());
    // The frame is asked for under the epoch it was published with.
    const cx::Frame &frame = app.frames.shown(4);
    EXPECT_EQ(frame.width, 320u);
    EXPECT_EQ(frame.height, 224u);
    EXPECT_EQ(frame.serial, app.host.frameSerial);
    EXPECT_EQ(frame.epoch, 4u);
    EXPECT_EQ(frame.inputStamp, 77u);
    EXPECT_EQ(frame.displayTick, 0u);
    // Row 5, column 9 of a 320-wide picture is index 5 * 320 + 9 = 1609, compared with the
    // scripted core's pattern for the frame it drew.
    EXPECT_EQ(frame.pixels[5 * 320 + 9], scripted::pixel(scripted::record().frame, 9, 5));
    // Only frames paced by the display grid end the UI's wait.
    EXPECT_TRUE(UserEvents().empty());
    EXPECT_EQ(app.lastDisplayTick.load(), 0u);
}

TEST_F(AppEmu, AFramePacedByTheDisplayPushesItsEvent)
{
    cx::App app;
    Start(app);
    UserEvents();
    // Set as the display grid would before a paced frame: the frame carries tick 9, the event is
    // pushed, and pacedTick returns to 0 so the next frame does not reuse it.
    app.pacedTick = 9;
    app.pacedLocked = true;
    app.emuRunOneFrame();
    EXPECT_EQ(UserEvents(), std::vector<uint32_t>{cx::fourCC("CXFR")});
    // The event code is pinned to its number, so a change in how fourCC packs its characters shows
    // here.
    EXPECT_EQ(cx::kEventFrameReady, 0x43584652u);
    EXPECT_EQ(app.lastDisplayTick.load(), 9u);
    EXPECT_EQ(app.pacedTick, 0u);
    ASSERT_TRUE(app.frames.take());
    EXPECT_EQ(app.frames.shown(0).displayTick, 9u);
}

TEST_F(AppEmu, ARepeatedFrameIsNotPublishedAgain)
{
    cx::App app;
    Start(app);
    app.emuRunOneFrame();
    ASSERT_TRUE(app.frames.take());
    // The second frame still counts toward framesSinceOpen, but nothing new is handed over, so
    // take() finds no fresh frame.
    scripted::script().nullFrames = true; // the core repeats its last picture
    app.emuRunOneFrame();
    EXPECT_FALSE(app.frames.take());
    EXPECT_EQ(app.framesSinceOpen.load(), 2u);
}

TEST_F(AppEmu, AudioQueueRules)
{
    cx::App app;
    Start(app);
    // -1 means the queue is not measured: with no stream, and again while muted, fast-forwarding
    // or paused.
    EXPECT_EQ(app.emuAudioQueuedMs(), -1.0) << "no stream";
    if (!app.audio.open(48000))
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    EXPECT_GE(app.emuAudioQueuedMs(), 0.0);
    app.muteCopy = true;
    EXPECT_EQ(app.emuAudioQueuedMs(), -1.0) << "muted";
    app.muteCopy = false;
    app.fastForwardCopy = true;
    EXPECT_EQ(app.emuAudioQueuedMs(), -1.0) << "fast-forward";
    app.fastForwardCopy = false;
    app.audio.setPaused(true);
    EXPECT_EQ(app.emuAudioQueuedMs(), -1.0) << "paused";
    app.audio.setPaused(false);

    // Two seconds queued: a stalled device; cleared after the frame.
    std::vector<int16_t> sound(96000 * 2, 0);
    app.audio.push(sound.data(), 96000);
    ASSERT_GT(app.audio.queuedMs(), 1000.0f);
    app.emuRunOneFrame();
    EXPECT_LT(app.audio.queuedMs(), 100.0f);
    // Half a second stays.
    app.audio.push(sound.data(), 24000);
    app.emuRunOneFrame();
    EXPECT_GT(app.audio.queuedMs(), 250.0f);
    app.audio.close();
}

TEST_F(AppEmu, FlagsForTheThreadAndItsWake)
{
    // The thread's paused flag follows paused or headless, and a wake is expected only when a
    // thread flag changes: in the third case only mute changes and nothing wakes, in the sixth
    // nothing changes at all.
    struct Case {
        bool fastForward, paused, headless, mute;
        bool threadFast, threadPaused;
        bool wakes;
    };
    // Each case follows the previous one on the same App.
    const Case cases[] = {
        {false, false, false, false, false, false, false},
        {true, false, false, false, true, false, true},
        {true, false, false, true, true, false, false},
        {true, true, false, false, true, true, true},
        {false, false, true, false, false, true, true},
        {false, false, true, false, false, true, false},
        {false, false, false, false, false, false, true},
    };
    cx::App app;
    // Copied to the thread on every sync, so each case checks 80.
    app.settings.audioTargetMs = 80.0f;
    using Clock = cx::EmuCommands::Clock;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fastForward << c.paused << c.headless << c.mute);
        app.fastForward = c.fastForward;
        app.paused = c.paused;
        app.headless = c.headless;
        app.settings.mute = c.mute;
        // Both wakes are cleared first, so what waitUntil then reports is only the wake this sync
        // caused.
        app.emu.commands.clearWake();
        app.emu.commands.clearDebugWake();
        app.syncEmuFlags();
        EXPECT_EQ(app.emu.fastForward.load(), c.threadFast);
        EXPECT_EQ(app.emu.paused.load(), c.threadPaused);
        EXPECT_EQ(app.fastForwardCopy.load(), c.fastForward);
        EXPECT_EQ(app.muteCopy.load(), c.mute);
        EXPECT_EQ(app.emu.audioTargetMs.load(), 80.0);
        // With a deadline of now, waitUntil returns at once; true means a wake was pending on that
        // lane.
        EXPECT_EQ(app.emu.commands.waitUntil(Clock::now(), cx::EmuCommands::Watch::Any), c.wakes);
        EXPECT_EQ(app.emu.commands.waitUntil(Clock::now(), cx::EmuCommands::Watch::DebugOnly), c.wakes);
    }
}

TEST_F(AppEmu, TheUiTurnTurnsMessagesIntoNoticesAndCountsFrames)
{
    cx::App app;
    Start(app, false);
    app.host.pushMessage("[CD] tray open", 2500, 2);
    app.host.pushMessage("second", 1000, 1);
    // Set as the thread would; the UI turn turns these 3 frames into framesSeen, the perf counts
    // and the title counter.
    app.emu.framesRun = 3;
    app.perf.active = true;
    app.perf.frameIndex = app.perf.warmupFrames; // measuring
    // A hundredth of the counter's frequency is 10 ms, added to the retro-run phase; coreTicks is
    // then reset to 0 for the next turn.
    app.coreTicks = app.perfFrequency / 100; // 10 ms in the core
    app.pendingLoad.active = true;
    // With 3 frames run the mark of 5 is not reached; the second turn, at 5, ends the pending
    // load.
    app.pendingLoad.frameMark = 5;
    app.inputHandOver.framesPolled = 4;
    testing::internal::CaptureStderr();
    app.threadedFrame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[osd] [CD] tray open\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[osd] second\n"), std::string::npos) << err;
    EXPECT_EQ(app.toastCount, 2u);
    EXPECT_TRUE(app.host.takeMessages().empty());
    EXPECT_EQ(app.framesSeen, 3u);
    EXPECT_EQ(app.perf.framesThisTurn, 3u);
    EXPECT_EQ(app.perf.framesInWindow, 3u);
    EXPECT_EQ(app.titleFrames, 3u);
    EXPECT_EQ(app.coreTicks.load(), 0u);
    EXPECT_NEAR(app.perf.phaseSum[cx::Perf::PhaseRetroRun], 10.0, 0.01);
    EXPECT_NEAR(app.perf.phaseMax[cx::Perf::PhaseRetroRun], 10.0, 0.01);
    EXPECT_TRUE(app.pendingLoad.active) << "its frame mark is not reached";
    // The thread's use of the input was collected for the overlay timers.
    EXPECT_EQ(app.inputHandOver.framesPolled, 0);

    app.emu.framesRun = 5;
    app.threadedFrame();
    EXPECT_EQ(app.perf.framesThisTurn, 5u);
    EXPECT_FALSE(app.pendingLoad.active) << "due at frame 5";
}

TEST_F(AppEmu, InlineSteppingRunsFramesOnlyWhenItMay)
{
    cx::App app;
    Start(app);
    // A step a whole second late still runs a single frame, so a long block does not turn into a
    // burst of sixty.
    app.inlineClock.lastStep = app.now() - 1.0;
    // After a long block: one frame, not sixty.
    app.stepEmulation();
    EXPECT_EQ(scripted::record().runCalls, 1);
    EXPECT_EQ(app.titleFrames, 1u);
    EXPECT_EQ(app.framesSinceOpen.load(), 1u);
    EXPECT_TRUE(app.host.videoEnabled);

    app.paused = true;
    app.inlineClock.lastStep = app.now() - 1.0;
    app.stepEmulation();
    EXPECT_EQ(scripted::record().runCalls, 1) << "paused";
    // Credit is dropped while paused, so the paused time is not run off later.
    EXPECT_EQ(app.inlineClock.credit, 0.0);

    app.paused = false;
    app.fastForward = true;
    app.host.pushMessage("fast", 1000, 1);
    testing::internal::CaptureStderr();
    app.stepEmulation();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[osd] fast"), std::string::npos);
    // From 1 to 5 calls: a fast-forward step runs four frames, and the queued message is echoed in
    // the same step.
    EXPECT_EQ(scripted::record().runCalls, 5) << "fast-forward runs four";
    EXPECT_TRUE(app.host.videoEnabled);

    app.fastForward = false;
    app.pendingLoad.active = true;
    // A countdown of 1 ends the pending load within one step.
    app.pendingLoad.countdown = 1;
    app.inlineClock.lastStep = app.now() - 1.0;
    app.stepEmulation();
    EXPECT_FALSE(app.pendingLoad.active);

    app.host.unloadContent();
    app.inlineClock.lastStep = app.now() - 1.0;
    app.stepEmulation();
    // The pending-load step made the count 6; with no content nothing more runs.
    EXPECT_EQ(scripted::record().runCalls, 6) << "nothing without content";
}

TEST_F(AppEmu, WithoutAThreadTheUiShowsTheCoreHostsFrame)
{
    cx::App app;
    Start(app);
    // Before any frame ran the host's frame has no size.
    EXPECT_EQ(app.shownFrame().width, 0u);
    app.host.runFrame();
    const cx::Frame &frame = app.shownFrame();
    EXPECT_EQ(frame.width, 320u);
    EXPECT_EQ(frame.serial, app.host.frameSerial);
    EXPECT_EQ(frame.pixels[2 * 320 + 3], scripted::pixel(scripted::record().frame, 3, 2));
}

TEST_F(AppEmu, ANewEpochMakesTheVideoUploadInFull)
{
    cx::App app;
    app.video.texWidth = 320;
    app.video.texHeight = 224;
    app.video.lastSerial = 12;
    // The epoch matches adoptedEpoch, so nothing is reset; after the increment the texture size
    // and last serial go to 0, which makes the next upload a full one.
    app.adoptFrameEpoch();
    EXPECT_EQ(app.video.lastSerial, 12u) << "same epoch";
    app.frameEpoch++;
    app.adoptFrameEpoch();
    EXPECT_EQ(app.adoptedEpoch, 1u);
    EXPECT_EQ(app.video.texWidth, 0u);
    EXPECT_EQ(app.video.texHeight, 0u);
    EXPECT_EQ(app.video.lastSerial, 0u);
}

TEST_F(AppEmu, GivingUpFollowsTheDebuggerHalt)
{
    cx::App app;
    // Nothing halted: neither predicate gives up.
    EXPECT_FALSE(app.haltGiveUp()());
    EXPECT_FALSE(app.releaseForCall()());
}

TEST_F(AppEmu, AThreadThatCannotStartLeavesEmulationInline)
{
    struct Case {
        const char *slow;
        int32_t delay;
    };
    // Each value with the delay it should give: unset gives 0, 9000 is capped at 5000, -5 and text
    // that is not a number give 0, and 250 is kept.
    const Case cases[] = {{nullptr, 0}, {"9000", 5000}, {"-5", 0}, {"250", 250}, {"many", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slow ? c.slow : "unset");
        if (c.slow)
            setenv("CX_TEST_SLOW_CALL_MS", c.slow, 1);
        else
            unsetenv("CX_TEST_SLOW_CALL_MS");
        // The forced failure must leave emulation on the UI thread: no thread, no poster and no
        // halt hook, while emuClient is still set and emu.busy is true.
        setenv("CX_TEST_EMU_START_FAIL", "1", 1);
        cx::App app;
        app.useEmuThread = true;
        testing::internal::CaptureStderr();
        app.startEmuThread();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[emu] could not start the emulation thread; running emulation on the UI thread\n");
        EXPECT_EQ(app.slowCallMs, c.delay);
        EXPECT_FALSE(app.useEmuThread);
        EXPECT_FALSE(app.emu.active());
        EXPECT_FALSE(app.host.poster);
        EXPECT_FALSE(app.debug.haltServeHook);
        ASSERT_NE(app.emuClient, nullptr);
        EXPECT_TRUE(app.emu.busy);
    }
}

}  // namespace
