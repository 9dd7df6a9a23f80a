// The desktop Settings window shown over TV mode, usable from the sofa: it
// is live while opened from TV mode and the TV menu (or TV mode without a
// game) stays, takes gamepad and keyboard events into a navigation source
// of its own, turns the intents into Dear ImGui gamepad keys so that Dear
// ImGui's own navigation moves through the widgets, closes on Back or
// Escape, and gives the window a TV-sized font scale. UI thread only.
#pragma once

#include "tv/nav_input.h"

#include <SDL3/SDL_events.h>

#include <cstdint>

namespace cx {

class App;

// The window's one navigation source (long press off), made on first use.
tv::NavInput &tvMoreSettingsNav();

// Opened from TV mode and shown, and either the TV menu open or TV mode on
// without a game.
bool tvMoreSettingsLive(App &app);
// Shows the Settings window as opened from TV mode.
void tvMoreSettingsOpen(App &app);
// Closes the live window; refused (false) while a Dear ImGui popup is open
// or a widget is active, so that Back reaches them first.
bool tvMoreSettingsClose(App &app);
// True when the event was used and must not reach later handlers.
bool tvMoreSettingsHandleEvent(App &app, const SDL_Event &event, uint64_t nowMs);
// The per-frame step, run by the TV half of the input step.
void tvMoreSettingsFrame(App &app, uint64_t nowMs);
// The window's font scale: 1 without a Dear ImGui context, else TV body
// size over the base font size for the main window's height.
float tvMoreSettingsFontScale(App &app);

}  // namespace cx
