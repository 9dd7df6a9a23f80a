// The App's display pacing fed with synthetic swap times: the late latch and
// the match-display lock wired to the settings, the log lines, the notices,
// the display grid and take grid the emulation thread reads, the resets of a
// display change, and the swap interval without a window.
#include "shell/app.h"

#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kPacingAppMs = 1000000;
// Steady swaps until match display locks: the latch on the 31st, P 120
// refreshes later, then 120 checks with the same k (the last one locks).
constexpr uint32_t kPacingLockTurns = 31 + 120 + 119;

class AppDisplayPacing : public CoreHostTest
{
protected:
    // SDL with its dummy drivers (no window, so no display period) and a
    // game of 60 frames a second loaded on this thread.
    void Start(cx::App &app)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        testing::internal::GetCapturedStderr();
        std::string error;
        ASSERT_TRUE(app.host.loadContent(cartridge("game.j64"), error)) << error;
        ASSERT_EQ(app.host.avInfo.timing.fps, 60.0);
        app.settings.vsync = true;
        app.settings.displayPacing = true;
    }

    // Threaded turns on a display refreshing every periodNs, starting a
    // second ahead of SDL's clock so the published grid is fresh: each turn
    // works 2 ms from its wake, swaps for 3 ms and runs the swap bookkeeping.
    // Returns the log lines of the turns (the notices are in the App's list).
    std::vector<std::string> Turns(cx::App &app, uint32_t count, uint64_t periodNs)
    {
        if (next == 0)
            next = SDL_GetTicksNS() + 1000 * kPacingAppMs;
        testing::internal::CaptureStderr();
        for (uint32_t i = 0; i < count; ++i) {
            next += periodNs;
            const uint64_t t1 = next;
            const uint64_t t0 = t1 - 3 * kPacingAppMs;
            app.waitEndNs = t0 - 2 * kPacingAppMs;
            app.latchAfterSwap(t0, t1);
            app.displayLockAfterSwap(t0, t1);
        }
        std::istringstream err(testing::internal::GetCapturedStderr());
        std::vector<std::string> lines;
        for (std::string line; std::getline(err, line);)
            if (line.rfind("[osd] ", 0) != 0) // a headless App echoes its notices
                lines.push_back(line);
        return lines;
    }

    cx::DisplayGridPublication Shared(cx::App &app)
    {
        std::lock_guard<std::mutex> lock(app.displayShare.mutex);
        cx::DisplayGridPublication copy;
        copy.active = app.displayShare.active;
        copy.refreshCount = app.displayShare.refreshCount;
        copy.gridTimeNs = app.displayShare.lastSwapNs;
        copy.periodNs = app.displayShare.periodNs;
        copy.refreshesPerFrame = app.displayShare.refreshesPerFrame;
        copy.ratio = app.displayShare.ratio;
        return copy;
    }

    uint64_t next = 0;
};

TEST_F(AppDisplayPacing, A60HzDisplayLocksMatchDisplayAndPublishesTheGrid)
{
    cx::App app;
    Start(app);
    const uint64_t period = 16666667;
    app.lateLatch.updatePeriod(period);

    // The latch locks on the 31st swap; P is measured 120 refreshes later
    // and k must then be steady for 120 checks.
    const std::vector<std::string> lines = Turns(app, kPacingLockTurns, period);
    const std::vector<std::string> expected = {
        "[emu] frame pacing: mode A (unlocked), display 0.000 Hz, k=0, base ratio 1.00000",
        "[emu] late latch locked: period 16.667 ms, budget 3.00 ms, pad 1.0 ms, misses 0, releases 0",
        "[emu] frame pacing: mode A (settling), display 60.000 Hz, k=1, base ratio 1.00000",
        "[emu] frame pacing: mode B (locked), display 60.000 Hz, k=1, base ratio 1.00000",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(app.displayLock.locked());
    EXPECT_EQ(app.lockReasonCopy.load(), 0u);
    // While P was being measured the reason stayed "not steady" for 120
    // checks, which is announced; locking is announced only 120 checks on.
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "Match display: using Jaguar rate (the display's refresh is not steady)");

    const cx::DisplayGridPublication grid = Shared(app);
    EXPECT_TRUE(grid.active);
    EXPECT_EQ(grid.refreshCount, 1u);
    EXPECT_EQ(grid.gridTimeNs, next);
    EXPECT_EQ(grid.periodNs, period);
    EXPECT_EQ(grid.refreshesPerFrame, 1u);
    EXPECT_NEAR(grid.ratio, 1.0, 1e-6);

    // The emulation thread's reading of it.
    cx::App::EmuClient client(app);
    cx::EmuThread::Client::DisplayGrid read;
    ASSERT_TRUE(client.displayGrid(100.0, read));
    EXPECT_EQ(read.swapSerial, 1u);
    EXPECT_EQ(read.refreshesPerFrame, 1u);
    EXPECT_NEAR(read.refreshPeriod, 1.0 / 60.0, 1e-9);

    // Without the emulation thread the status line says what is missing.
    EXPECT_EQ(app.pacingStatus(), "Match display needs the emulation thread: running at the Jaguar rate");

    // Tab held leaves the lock at once and unpublishes the grid.
    app.fastForward = true;
    EXPECT_EQ(Turns(app, 1, period),
              std::vector<std::string>{"[emu] frame pacing: mode A (fast_forward), display 60.000 Hz, k=1, base ratio "
                                       "1.00000"});
    EXPECT_FALSE(Shared(app).active);
    EXPECT_EQ(Shared(app).refreshesPerFrame, 1u);
    EXPECT_FALSE(client.displayGrid(100.0, read));
    EXPECT_EQ(app.lockReasonCopy.load(), 6u);
    app.fastForward = false;
    Turns(app, 1, period);
    EXPECT_TRUE(Shared(app).active);
    EXPECT_EQ(Shared(app).refreshCount, 2u);
    Turns(app, 120, period);
    ASSERT_EQ(app.notices.size(), 2u);
    EXPECT_EQ(app.notices[1].text, "Match display: following the display again (60.00 Hz)");
    EXPECT_EQ(app.pacingStatus(), "Match display needs the emulation thread: running at the Jaguar rate");
}

TEST_F(AppDisplayPacing, A144HzDisplayStaysAtTheJaguarRateWithANotice)
{
    cx::App app;
    Start(app);
    const uint64_t period = 6944444;
    app.lateLatch.updatePeriod(period);
    const std::vector<std::string> lines = Turns(app, kPacingLockTurns, period);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[emu] frame pacing: mode A (ratio), display 144.000 Hz, k=0, base ratio 1.00000");
    EXPECT_FALSE(Shared(app).active);
    ASSERT_EQ(app.notices.size(), 2u) << "first the measuring, then the ratio";
    EXPECT_EQ(app.notices[1].text, "Match display: using Jaguar rate (144.00 Hz is not a multiple of 60.00 Hz)");
    EXPECT_EQ(app.notices[1].duration, 4.0);
    EXPECT_EQ(app.notices[1].kind, 1);
}

TEST_F(AppDisplayPacing, TheJaguarRateChoiceNeverLocksAndSaysNothing)
{
    cx::App app;
    Start(app);
    app.settings.displayPacing = false;
    const uint64_t period = 16666667;
    app.lateLatch.updatePeriod(period);
    const std::vector<std::string> lines = Turns(app, 400, period);
    // Only the latch changes; the pacing reason stays the setting.
    const std::vector<std::string> expected = {
        "[emu] frame pacing: mode A (setting), display 0.000 Hz, k=0, base ratio 1.00000",
        "[emu] late latch locked: period 16.667 ms, budget 3.00 ms, pad 1.0 ms, misses 0, releases 0",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(Shared(app).active);
    EXPECT_TRUE(app.notices.empty());
    EXPECT_EQ(app.lockReasonCopy.load(), 1u);
}

TEST_F(AppDisplayPacing, TheTakeGridFollowsTheLatchAndPaceSteering)
{
    cx::App app;
    Start(app);
    const uint64_t period = 16666667;
    app.lateLatch.updatePeriod(period);
    cx::App::EmuClient client(app);
    double takeTime = 0.0, takePeriod = 0.0;

    app.publishTakeGrid(SDL_GetTicksNS());
    EXPECT_EQ(app.takePeriodNs.load(), 0u) << "not latched yet";
    EXPECT_FALSE(client.takeGrid(10.0, takeTime, takePeriod));

    Turns(app, 40, period);
    ASSERT_TRUE(app.lateLatch.latched());
    const uint64_t take = SDL_GetTicksNS();
    app.publishTakeGrid(take);
    EXPECT_EQ(app.takeTimeNs.load(), take);
    EXPECT_EQ(app.takePeriodNs.load(), period);
    ASSERT_TRUE(client.takeGrid(10.0, takeTime, takePeriod));
    EXPECT_NEAR(takePeriod, period / 1e9, 1e-12);
    EXPECT_LE(takeTime, 10.0);

    struct Case {
        const char *name;
        void (*change)(cx::App &);
    };
    const Case cases[] = {
        {"--pace-steer off", [](cx::App &a) { a.paceSteerOn = false; }},
        {"vsync off", [](cx::App &a) { a.settings.vsync = false; }},
        {"display asleep", [](cx::App &a) { a.displayAsleep = true; }},
        {"asleep at start", [](cx::App &a) { a.displayAsleepAtStart = true; }},
    };
    for (const Case &c : cases) {
        cx::App::Settings saved = app.settings;
        c.change(app);
        app.publishTakeGrid(SDL_GetTicksNS());
        EXPECT_EQ(app.takePeriodNs.load(), 0u) << c.name;
        EXPECT_FALSE(client.takeGrid(10.0, takeTime, takePeriod)) << c.name;
        app.settings = saved;
        app.paceSteerOn = true;
        app.displayAsleep = false;
        app.displayAsleepAtStart = false;
    }
}

TEST_F(AppDisplayPacing, ADisplayChangeStartsTheMeasurementAgain)
{
    cx::App app;
    Start(app);
    const uint64_t period = 16666667;
    app.lateLatch.updatePeriod(period);
    Turns(app, kPacingLockTurns, period);
    ASSERT_TRUE(app.displayLock.locked());
    app.napPeriodValid = true;

    app.displayChanged();
    EXPECT_FALSE(app.napPeriodValid);
    EXPECT_EQ(app.lateLatch.measuredPeriodNs(), 0u);
    EXPECT_EQ(app.displayLock.stableCount(), 0u);
    EXPECT_TRUE(app.lateLatch.latched()) << "the latch keeps its phase; only its estimate restarts";
    const std::vector<std::string> lines = Turns(app, 1, period);
    EXPECT_EQ(lines, std::vector<std::string>{"[emu] frame pacing: mode A (unlocked), display 0.000 Hz, k=0, base "
                                              "ratio 1.00000"});

    // Full screen: the same, but the nap keeps its period.
    app.napPeriodValid = true;
    app.displayChanged(true);
    EXPECT_TRUE(app.napPeriodValid);
    EXPECT_EQ(app.displayLock.stableCount(), 0u);
}

TEST_F(AppDisplayPacing, WithoutAWindowThereIsNoDisplayPeriod)
{
    cx::App app;
    Start(app);
    EXPECT_EQ(app.displayPeriodNs(), 0u);
    EXPECT_TRUE(app.napPeriodValid);
    EXPECT_EQ(app.displayModePeriodNs(), 0u);
    app.latchUpdatePeriod();
    EXPECT_EQ(app.lateLatch.modePeriodNs(), 0u);
    // Swaps then only sample the work: no phase, no lock, reason 3.
    const std::vector<std::string> lines = Turns(app, 300, 16666667);
    EXPECT_EQ(lines, std::vector<std::string>{"[emu] frame pacing: mode A (unlocked), display 0.000 Hz, k=0, base "
                                              "ratio 1.00000"});
    EXPECT_FALSE(app.lateLatch.phaseValid());
    // The inline step grid has nothing to follow either.
    app.swapInterval = true;
    for (int i = 0; i < 100; ++i) {
        const uint64_t t1 = next + (uint64_t)i * 16666667;
        app.inlineStepGrid(t1 - 3 * kPacingAppMs, t1);
    }
    EXPECT_FALSE(app.inlineGridValid);
    EXPECT_FALSE(app.inlineGrid.phaseValid());
    EXPECT_STREQ(cx::App::lockReasonText(cx::LockReason::Unlocked), "the display's refresh is not steady");
}

TEST_F(AppDisplayPacing, TheNapHandlesTheQueuedEventsInOneBatchAndPublishesTheInput)
{
    cx::App app;
    Start(app);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    auto pushUser = [](uint32_t code) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_USER;
        event.user.code = (Sint32)code;
        ASSERT_TRUE(SDL_PushEvent(&event));
    };
    pushUser(cx::kEventEndWait);
    pushUser(cx::kEventFrameReady);
    pushUser(cx::kEventAddDisc); // without a path: ignored
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));
    uint64_t published;
    {
        std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
        published = app.inputHandOver.publications;
    }
    // No window: the 4 ms nap. A nap whose thread was held up past its end
    // returns without looking at the queue (the next turn's poll takes it),
    // so naps are taken until one has handled the events: that one takes
    // them all in one batch and ends at the quit.
    for (int naps = 0; naps < 2000 && !app.quitRequested; ++naps)
        app.presentNap();
    EXPECT_TRUE(app.quitRequested);
    {
        std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
        EXPECT_EQ(app.inputHandOver.publications, published + 1);
    }
    SDL_Event left;
    EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 0)
        << "every queued event was taken";
    EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_EVENT_QUIT, SDL_EVENT_QUIT), 0);
    EXPECT_EQ(app.napTargetNs, 0u) << "no period, no grid";
}

TEST_F(AppDisplayPacing, ALatchWaitWithoutALockedLatchDoesNotWait)
{
    cx::App app;
    Start(app);
    app.waitEndNs = 123;
    app.latchRecord.events = 5;
    app.latchWait();
    EXPECT_EQ(app.waitEndNs, 0u) << "the wake time is cleared for the loop to set";
    EXPECT_EQ(app.latchRecord.events, 0u);
    EXPECT_EQ(app.latchRecord.wakeNs, 0u);
    EXPECT_EQ(app.latchRecord.targetNs, 0u);
    EXPECT_EQ(app.latchWaits, 1u);
}

TEST_F(AppDisplayPacing, ApplyingVsyncSetsTheIntervalAndRestartsTheInlineStatistics)
{
    cx::App app;
    Start(app);
    struct Case {
        bool vsync, asleep, asleepAtStart;
        bool interval;
    };
    const Case cases[] = {
        {true, false, false, true}, {false, false, false, false}, {true, true, false, false}, {true, false, true, false},
    };
    for (const Case &c : cases) {
        app.settings.vsync = c.vsync;
        app.displayAsleep = c.asleep;
        app.displayAsleepAtStart = c.asleepAtStart;
        app.inlineClock.runningTime = 12.5;
        app.inlineClock.lateShare = 0.4;
        app.inlineClock.load = 0.9;
        app.applyVsync();
        EXPECT_EQ(app.swapInterval, c.interval) << c.vsync << c.asleep << c.asleepAtStart;
        EXPECT_EQ(app.vsyncActive, c.interval);
        EXPECT_EQ(app.swapIntervalChangedAt, 12.5);
        EXPECT_EQ(app.inlineClock.lateShare, 0.0);
        EXPECT_EQ(app.inlineClock.load, 0.0);
    }
}

}  // namespace
