// Gamepad navigation of the desktop library window: when the pad drives it,
// how SDL gamepad events become navigation intents, and the per-frame step
// that turns them into focus moves and library commands, or, while a
// library popup opened by the pad is up, into Dear ImGui's own gamepad keys.
// The library window takes the pending commands each frame and carries them
// out by item key. UI thread only.
#pragma once

#include "input/desktop_nav.h"
#include "tv/nav_input.h"

#include <SDL3/SDL_events.h>

#include <cstdint>
#include <vector>

namespace cx {

class App;

// The application's desktop gamepad state; one, living as long as the App.
class DesktopPad
{
public:
    tv::NavInput input;             // intents with auto-repeat and long press
    DesktopNav nav;                 // the focus model
    std::vector<DeskCmd> commands;  // produced, not yet taken by the library window
    bool active = false;            // the pad drove the desktop in the latest frame
    // The pad works an open popup of the library window: intents go to Dear
    // ImGui instead of the focus model. Set by the library window when a pad
    // command of its own opened the popup.
    bool popup = false;
    int32_t activity = 0;           // pad presses and deflections that reached the desktop
    float stick = 0.0f;             // right stick, vertical, -1..1 (down positive)
    // The previous frame's values, to notice a change of context.
    bool lastPopup = false;
    bool lastLibraryShown = false;
    int32_t lastTab = 0;
};

// Whether the gamepad drives the desktop now: TV mode and its menu off, no
// binding capture, the library on screen (its window, or the home screen
// without a game), a loaded game paused with the window shown, none of the
// Settings, Save states, Cheats, About and keypad windows open, and no Dear
// ImGui popup open unless the pad works it.
bool deskPadActive(App &app);
// True when the event was used and must not reach later handlers.
bool deskPadHandleEvent(App &app, const SDL_Event &event, uint64_t nowMs);
// Dear ImGui's navigation flags for the coming frame: its gamepad navigation
// only in library popups the pad works and in the Settings window shown from
// TV mode, its keyboard navigation only in the latter.
void deskPadBeforeNewFrame(App &app);
// The per-frame step, run by the TV half of the input step.
void deskPadFrame(App &app, uint64_t nowMs);
// The focus ring is to be drawn: the pad was active in the latest frame and
// the pad, not the mouse, was used last.
bool deskPadShown(App &app);

}  // namespace cx
