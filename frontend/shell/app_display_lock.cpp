// The late latch's swap bookkeeping and the match-display lock after each
// swap in threaded mode: the state machines of host/ fed with this turn's
// swap times and the App's settings, their log lines and notices, and the
// display grid published for the emulation thread.
#include "shell/app.h"

#include "shell/events.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_events.h>

#include <stdio.h>

#include <mutex>

namespace cx {

namespace {

// The core's frame rate as this thread may read it: the published snapshot
// while the emulation thread owns the core, else the core host's own.
double displayLockCoreFps(const CoreHost &host)
{
    return host.ownerSet() && !host.onOwner() ? host.pinned.fps : host.avInfo.timing.fps;
}

}  // namespace

void App::latchUpdatePeriod()
{
    lateLatch.updatePeriod(displayModePeriodNs());
}

void App::latchAfterSwap(uint64_t swapStartNs, uint64_t swapEndNs)
{
    lateLatch.afterSwap(swapStartNs, swapEndNs, waitEndNs);
    // The wake time is judged once.
    if (lateLatch.modePeriodNs() != 0)
        waitEndNs = 0;
    latchLog();
}

void App::latchLog()
{
    if (!lateLatch.logDue())
        return;
    char line[160];
    lateLatch.formatLog(line, sizeof line);
    fputs(line, stderr);
}

void App::displayLockAfterSwap(uint64_t swapStartNs, uint64_t swapEndNs)
{
    DisplayLockInput in;
    in.swapStartNs = swapStartNs;
    in.swapEndNs = swapEndNs;
    in.measuredPeriodNs = lateLatch.measuredPeriodNs();
    in.modePeriodNs = lateLatch.modePeriodNs();
    in.latched = lateLatch.latched();
    in.phaseValid = lateLatch.phaseValid();
    in.anchorNs = lateLatch.anchorNs();
    in.matchDisplay = settings.displayPacing;
    in.vsync = settings.vsync;
    in.displayAsleep = displayAsleep;
    in.asleepAtStart = displayAsleepAtStart;
    in.loaded = hostGameLoaded(host);
    in.coreFps = displayLockCoreFps(host);
    in.fastForward = fastForward;
    in.linkState = netplay.link.load();
    displayLock.check(in);
    lockReasonCopy.store((uint32_t)displayLock.reason());

    if (displayLock.logDue()) {
        char line[160];
        displayLock.formatLog(line, sizeof line, in.measuredPeriodNs);
        fputs(line, stderr);
    }
    displayLockNotice();

    const bool locked = displayLock.locked();
    if (locked) {
        // What arrived during the swap reaches the frame the emulation
        // thread is about to start for this refresh.
        SDL_Event event;
        while (!quitRequested && SDL_PollEvent(&event)) {
            if (event.type == SDL_EVENT_USER &&
                ((uint32_t)event.user.code == kEventEndWait || (uint32_t)event.user.code == kEventFrameReady))
                continue;
            handleEvent(event, false);
        }
        publishInput();
    }
    const DisplayGridPublication &grid = displayLock.grid();
    {
        std::lock_guard<std::mutex> lock(displayShare.mutex);
        displayShare.active = grid.active;
        displayShare.refreshCount = grid.refreshCount;
        displayShare.lastSwapNs = grid.gridTimeNs;
        displayShare.periodNs = grid.periodNs;
        displayShare.refreshesPerFrame = grid.refreshesPerFrame;
        displayShare.ratio = grid.ratio;
    }
    // The emulation thread starts the frame for this refresh at once.
    if (locked)
        emu.commands.wakeAll();
}

void App::displayLockNotice()
{
    if (displayLock.notice(settings.displayPacing, lateLatch.measuredPeriodNs(), lateLatch.modePeriodNs(),
                           displayLockCoreFps(host)))
        toast(displayLock.noticeText(), 4.0, 1);
}

const char *App::lockReasonText(LockReason reason)
{
    return cx::lockReasonText(reason);
}

std::string App::pacingStatus() const
{
    PacingStatusInput in;
    in.threaded = emu.active();
    in.matchDisplay = settings.displayPacing;
    in.reason = displayLock.reason();
    in.refreshesPerFrame = displayLock.refreshesPerFrame();
    in.measuredPeriodNs = lateLatch.measuredPeriodNs();
    in.modePeriodNs = lateLatch.modePeriodNs();
    in.coreFps = displayLockCoreFps(host);
    return pacingStatusText(in);
}

}  // namespace cx
