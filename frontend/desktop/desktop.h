// The desktop interface and the platform's shell services the application
// calls each frame: the interface drawing, the native command set with its
// menus and tray, recent documents and the portable build's update check.
// The command set, its events and the menu models are in commands.h,
// events.h and commands_menu.h, the update check in platform_windows.h, the
// interface frame's helpers and rules in ui.h; the tray is not in this build
// yet.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/commands.h"
#include "desktop/events.h"
#include "desktop/platform_windows.h"

union SDL_Event;

namespace cx {

class App;

namespace platform {

// False: there are no native menus.
bool nativeMenuActive();
// Adds an opened file to the system's recent-documents list.
void noteRecent(const std::string &path);

}  // namespace platform

// Draws the whole desktop interface for one frame, between Dear ImGui's new
// frame and its render; stores Dear ImGui's keyboard-capture flag of the
// frame into wantKeyboard as its last act.
void drawUi(App &app, bool &wantKeyboard);

}  // namespace cx
