// The desktop interface and the platform's shell services the application
// calls each frame: the interface drawing, the native command set with its
// menus and tray, recent documents and the portable build's update check.
// The command set, its events and the menu models are in commands.h,
// events.h and commands_menu.h, the update check in platform_windows.h, the
// interface frame's helpers and rules in ui.h, the platform layer in
// platform.h and the tray in tray.h.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/commands.h"
#include "desktop/events.h"
#include "desktop/platform.h"
#include "desktop/platform_windows.h"

union SDL_Event;

namespace cx {

class App;

// Draws the whole desktop interface for one frame, between Dear ImGui's new
// frame and its render; stores Dear ImGui's keyboard-capture flag of the
// frame into wantKeyboard as its last act.
void drawUi(App &app, bool &wantKeyboard);

// The Desktop section of the Settings window: the tray, the menu bar in
// full screen, windows outside the main window and keeping the display
// awake; each box edits the application's setting directly.
void drawDesktopSettings(App &app);

}  // namespace cx
