// Starting, stopping and steering the emulation thread from the UI thread,
// the give-up predicates of commands, and the frames the UI thread draws
// while it waits on the thread or the debugger holds the core.
#include "shell/app.h"

#include <SDL3/SDL.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace cx {

namespace {

constexpr long kSlowCallLimitMs = 5000;

// CX_TEST_SLOW_CALL_MS as a decimal number held to 0..5000; 0 when unset.
int32_t slowCallDelayFromEnv()
{
    const char *text = getenv("CX_TEST_SLOW_CALL_MS");
    if (!text)
        return 0;
    const long value = strtol(text, nullptr, 10);
    return (int32_t)std::clamp(value, 0L, kSlowCallLimitMs);
}

}  // namespace

void App::startEmuThread()
{
    if (!emuClient)
        emuClient = std::make_unique<EmuClient>(*this);
    host.poster = [this](std::function<void()> fn) { emu.post(std::move(fn)); };
    emu.busy = [this](double seconds, uint32_t count) { busyFrame(seconds, count); };
    slowCallMs = slowCallDelayFromEnv();
    debug.haltServeHook = [this] { haltWait(); };
    // The flags are in place before the thread's first turn: a paused or
    // headless run must not run a frame nobody asked for.
    syncEmuFlags();

    if (getenv("CX_TEST_EMU_START_FAIL") || !emu.start(EmuThread::Threaded, *emuClient)) {
        host.poster = nullptr;
        useEmuThread = false;
        debug.haltServeHook = nullptr;
        fputs("[emu] could not start the emulation thread; running emulation on the UI thread\n", stderr);
        return;
    }
    syncEmuFlags();
    fprintf(stderr, "[emu] emulation thread on; scheduling %s\n", emu.scheduling.c_str());
}

void App::stopEmuThread()
{
    if (!emu.active())
        return;
    if (emu.stop(3000)) {
        host.poster = nullptr;
        return;
    }
    // The core still runs on the thread: unloading it or freeing what the
    // thread uses would pull memory from under it.
    fputs("[emu] the emulation thread did not stop within 3 s (the core is blocked); exiting without unloading\n",
          stderr);
    fflush(stderr);
    _Exit(3);
}

void App::syncEmuFlags()
{
    fastForwardCopy.store(fastForward, std::memory_order_relaxed);
    muteCopy.store(settings.mute, std::memory_order_relaxed);
    bool wake = emu.fastForward.exchange(fastForward) != fastForward;
    // A headless run runs frames only when asked for them.
    const bool hold = paused || headless;
    wake |= emu.paused.exchange(hold) != hold;
    if (wake)
        emu.commands.wakeAll();
    emu.audioTargetMs.store((double)settings.audioTargetMs);
}

EmuThread::GiveUp App::releaseForCall()
{
    if (emu.active() && debug.halted) {
        const uint64_t epoch = debug.haltEpoch;
        debug.releaseHalt();
        DebugCore *core = &debug.core;
        return [core, epoch] {
            const uint64_t released = core->releasedEpoch();
            if (released < epoch)
                return false;
            const DebugHalt halt = core->halt();
            return halt.halted && halt.epoch > released;
        };
    }
    return haltGiveUp();
}

EmuThread::GiveUp App::haltGiveUp() const
{
    const DebugCore *core = &debug.core;
    return [core] { return core->halt().halted; };
}

void App::busyFrame(double seconds, unsigned count)
{
    if (count == 0)
        fputs("[emu] busy: a call has taken over 250 ms\n", stderr);
    if (!window || !glContext)
        return;
    host.uiWaiting = true;
    SDL_PumpEvents();
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (width > 0 && height > 0) {
        video.drawBusy(width, height, seconds);
        swapWindow();
    }
    host.uiWaiting = false;
}

void App::haltedFrame()
{
    debug.syncHalt();
    if (!window || !glContext || emu.active()) {
        // This thread must not draw: either quit or let the game go on.
        if (g_signalQuit.load()) {
            quitRequested = true;
            return;
        }
        // Without a window, a halt with the GDB stub open belongs to its
        // client: the client, the halt time-out or quitting ends it.
        if (!window && gdbStubEnabled.load())
            return;
        debug.detach();
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_EVENT_QUIT)
            quitRequested = true;
    inputFrame(*this);
    achievements.pump();
    cheatsPump(*this);
    syncDebug();
    pollContentChange();
    if (!host.noteOffOwner("frame"))
        video.upload(shownFrame());
    swapWindow();
    updateTitle();
    if (!settings.vsync)
        SDL_DelayNS(8000000);
}

}  // namespace cx
