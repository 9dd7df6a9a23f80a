// Display pacing on the UI thread: the display's refresh period, the swap
// interval with its sleep guard and its adaptive control in inline mode, the
// waits between loop turns (the present nap and the late latch's wait), the
// take point published for the emulation thread, and the inline step grid.
// The rules live in the pure state machines of host/; this file feeds them
// the clock, the display and the events. The match-display lock and the
// latch's swap bookkeeping are in app_display_lock.cpp.
#include "shell/app.h"

#include "desktop/platform.h"
#include "host/swap_pacing.h"
#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <stdio.h>

namespace cx {

namespace {

constexpr uint64_t kSleepCheckNs = 250000000; // the display's sleep is asked at most this often
constexpr uint32_t kLatchPeriodWaits = 60;   // latch waits between period reads

// The waits' view of the App: SDL's clock and events, the App's quit flags
// and the emulation thread's report of the frame for a refresh.
class PacingAppWaitHost : public PacingWaitHost
{
public:
    PacingAppWaitHost(App &app, uint64_t refreshCount) : app_(app), refreshCount_(refreshCount) {}

    uint64_t clockNs() override { return SDL_GetTicksNS(); }
    bool waitEvent(uint64_t deadlineNs, int32_t timeoutMs) override
    {
        return app_.waitEventUntil(event_, deadlineNs, timeoutMs);
    }
    uint32_t drainEvents() override
    {
        uint32_t handled = 0;
        do {
            if (event_.type == SDL_EVENT_USER &&
                ((uint32_t)event_.user.code == kEventEndWait || (uint32_t)event_.user.code == kEventFrameReady))
                continue;
            app_.handleEvent(event_, false);
            ++handled;
        } while (!quitRequested() && SDL_PollEvent(&event_));
        app_.publishInput();
        return handled;
    }
    void delayPreciseNs(uint64_t ns) override { SDL_DelayPrecise(ns); }
    bool quitRequested() override { return app_.quitRequested || g_signalQuit.load(); }
    bool frameReported() override { return refreshCount_ != 0 && app_.lastDisplayTick.load() >= refreshCount_; }

private:
    App &app_;
    uint64_t refreshCount_;
    SDL_Event event_{};
};

}  // namespace

uint64_t App::displayPeriodNs()
{
    if (!napPeriodValid) {
        napPeriodNs = 0;
        napTargetNs = 0;
        const SDL_DisplayID display = window ? SDL_GetDisplayForWindow(window) : 0;
        const SDL_DisplayMode *mode = display ? SDL_GetCurrentDisplayMode(display) : nullptr;
        if (mode && mode->refresh_rate > 1.0f)
            napPeriodNs = (uint64_t)(1e9 / (double)mode->refresh_rate);
        napPeriodValid = true;
    }
    return napPeriodNs;
}

uint64_t App::displayModePeriodNs()
{
    const SDL_DisplayID display = window ? SDL_GetDisplayForWindow(window) : 0;
    const SDL_DisplayMode *mode = display ? SDL_GetCurrentDisplayMode(display) : nullptr;
    if (!mode)
        return 0;
    return refreshPeriodNs(mode->refresh_rate_numerator, mode->refresh_rate_denominator, mode->refresh_rate);
}

void App::applyVsync()
{
    const int32_t interval = swapIntervalFor(settings.vsync, displayAsleep, displayAsleepAtStart);
    vsyncActive = interval != 0;
    swapInterval = interval != 0;
    swapIntervalChangedAt = inlineClock.runningTime;
    inlineClock.lateShare = 0.0;
    inlineClock.load = 0.0;
    if (!glContext)
        return;
    // A driver that cannot wait for the refresh leaves the swap unpaced; the
    // inline loop then paces itself.
    const bool set = SDL_GL_SetSwapInterval(interval);
    int actual = 0;
    if (interval != 0 && !(set && SDL_GL_GetSwapInterval(&actual) && actual != 0))
        swapInterval = false;
}

void App::guardSwap()
{
    if (!window)
        return;
    const uint64_t now = SDL_GetTicksNS();
    if (now < nextSleepCheckNs)
        return;
    nextSleepCheckNs = now + kSleepCheckNs;
    const bool asleep = platform::displayAsleep(window);
    if (asleep == displayAsleep)
        return;
    displayAsleep = asleep;
    fprintf(stderr, "[gl] the display %s: swap interval %d\n", asleep ? "went to sleep" : "woke",
            (int)swapIntervalFor(settings.vsync, displayAsleep, displayAsleepAtStart));
    applyVsync();
}

bool App::swapWindow()
{
    guardSwap();
    return SDL_GL_SwapWindow(window);
}

void App::syncSwapInterval()
{
    if (!glContext)
        return;
    SwapIntervalInput in;
    in.vsync = settings.vsync;
    in.displayAsleep = displayAsleep;
    in.asleepAtStart = displayAsleepAtStart;
    in.runningTime = inlineClock.runningTime;
    in.lateShare = inlineClock.lateShare;
    in.load = inlineClock.load;
    const bool want = wantSwapInterval(swapInterval, swapIntervalChangedAt, in);
    if (want == swapInterval)
        return;
    // A switch the driver refuses leaves the interval as it was; the change
    // time still moves, so it is not asked again every turn.
    if (SDL_GL_SetSwapInterval(want ? 1 : 0))
        swapInterval = want;
    swapIntervalChangedAt = inlineClock.runningTime;
}

void App::presentNap()
{
    const uint64_t period = displayPeriodNs();
    const uint64_t now = SDL_GetTicksNS();
    const uint64_t nap = planNap(napTargetNs, period, now);
    PacingAppWaitHost waitHost(*this, 0);
    runPresentNap(waitHost, now + nap);
}

bool App::waitEventUntil(SDL_Event &event, uint64_t, int timeoutMs)
{
    // No waker thread on this platform: SDL's own timed wait ends it.
    return SDL_WaitEventTimeout(&event, timeoutMs);
}

void App::latchWait()
{
    if (latchWaits++ % kLatchPeriodWaits == 0)
        latchUpdatePeriod();
    const uint64_t now = SDL_GetTicksNS();
    waitEndNs = 0;
    latchRecord = LatchWaitRecord();
    const uint64_t refreshes = displayLock.locked() ? displayLock.grid().refreshCount : 0;
    const LatchPlan plan = lateLatch.planWait(now, refreshes != 0);
    latchRecord.wakeNs = plan.wakeNs;
    latchRecord.targetNs = plan.targetNs;
    if (!plan.wait)
        return;
    PacingAppWaitHost waitHost(*this, plan.untilFrame ? refreshes : 0);
    runLatchWait(waitHost, plan.wakeNs, plan.untilFrame, latchRecord);
}

void App::publishTakeGrid(uint64_t takeNs)
{
    takeTimeNs.store(takeNs);
    const bool steer = paceSteerOn && settings.vsync && !displayAsleep && !displayAsleepAtStart && lateLatch.latched();
    takePeriodNs.store(steer ? lateLatch.modePeriodNs() : 0);
}

void App::inlineStepGrid(uint64_t swapStartNs, uint64_t swapEndNs)
{
    inlineGrid.afterSwap(swapInterval, swapStartNs, swapEndNs, [this] { return displayModePeriodNs(); });
    inlineGridValid = inlineGrid.gridValid();
    inlineGridPhase = inlineGrid.phase();
    if (inlineGrid.steppingCleared())
        inlineClock.stepping = false;
    if (inlineGrid.logDue()) {
        char line[96];
        inlineGrid.formatLog(line, sizeof line);
        fputs(line, stderr);
    }
}

}  // namespace cx
