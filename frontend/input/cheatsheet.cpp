#include "input/cheatsheet.h"

namespace cx {

namespace {

constexpr double kOverlayAutoShowSeconds = 8.0;

void controlsOverlayHide(ControlsOverlayState &state)
{
    state.shown = false;
    state.hideTime = 0.0;
    state.autoShown = false;
}

}  // namespace

int32_t autoShowDecision(const AutoShowInput &input)
{
    if (!input.gameLoaded)
        return kAutoShowNothing;
    if (input.settingOn) {
        if (input.padPlayer)
            return input.padSeen ? kAutoShowNothing : kAutoShowShowAndRemember;
        return kAutoShowShow;
    }
    if (input.padPlayer || input.hintGiven)
        return kAutoShowNothing;
    return kAutoShowHint;
}

void overlayAutoShow(ControlsOverlayState &state, double now)
{
    state.shown = true;
    state.autoShown = true;
    state.hideTime = now + kOverlayAutoShowSeconds;
}

bool overlayEvent(ControlsOverlayState &state, OverlayEvent event)
{
    if (event == OverlayEvent::Toggle) {
        // The hide time stays, but only an automatic showing hides by itself.
        state.shown = !state.shown;
        state.autoShown = false;
        return false;
    }
    const bool dismiss = event == OverlayEvent::Click || event == OverlayEvent::Touch || event == OverlayEvent::Escape;
    if (!dismiss || !state.shown)
        return false;
    controlsOverlayHide(state);
    return true;
}

bool overlayTick(ControlsOverlayState &state, double now)
{
    if (!state.shown || !state.autoShown || !(state.hideTime > 0.0) || now < state.hideTime)
        return false;
    controlsOverlayHide(state);
    return true;
}

}  // namespace cx
