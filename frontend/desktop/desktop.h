// The desktop interface and the platform's shell services the application
// calls each frame: the interface drawing, the native command set with its
// menus and tray, recent documents and the portable build's update check.
// The command set, its events and the menu models are in commands.h,
// events.h and commands_menu.h; the interface drawing and the tray are not
// in this build yet: only the game picture and the notices are drawn.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/commands.h"
#include "desktop/events.h"

union SDL_Event;

namespace cx {

class App;

namespace platform {

// False: there are no native menus.
bool nativeMenuActive();
// Adds an opened file to the system's recent-documents list.
void noteRecent(const std::string &path);

}  // namespace platform

namespace windows_portable_updates {

// Stops a running update check and waits for it; nothing when none runs.
void stop();
// The check's one message once finished, else empty.
std::string poll();

}  // namespace windows_portable_updates

// Draws the whole desktop interface for one frame. Until the interface
// exists: the game picture over the whole main viewport, the notices and
// the library window's per-frame step.
void drawUi(App &app, bool &quit);

}  // namespace cx
