// Display pacing on the UI thread: the waits between loop turns and the
// bookkeeping after each swap. The match-display lock, the late latch, the
// inline step grid, the adaptive swap interval and the pacing trace are not
// in this build yet: the only wait is the present nap, which ends at the
// next SDL event or after 4 ms, and the rest keep no state.
#include "shell/app.h"

#include <SDL3/SDL_events.h>

namespace cx {

namespace {

constexpr Sint32 kNapMs = 4;

}  // namespace

void App::presentNap()
{
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, kNapMs))
        return;
    // The event that ended the nap and everything queued behind it are
    // handled now, so input reaches the next frame.
    do
        handleEvent(event, false);
    while (!quitRequested && SDL_PollEvent(&event));
}

void App::latchWait() {}

void App::publishTakeGrid(uint64_t) {}

void App::displayLockAfterSwap(uint64_t, uint64_t) {}

void App::inlineStepGrid(uint64_t, uint64_t) {}

void App::syncSwapInterval() {}

void App::notePresented(uint64_t) {}

void App::traceUi(uint64_t, uint64_t, uint64_t, uint64_t) {}

}  // namespace cx
