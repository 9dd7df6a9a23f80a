// Whether interface windows may leave the main window and become windows of
// their own (Dear ImGui's viewports): a pure decision over the user's
// setting, SDL's video driver name and the main window's full screen, with
// a reason in words when they may not.
#pragma once

#include <cstdint>

namespace cx {
namespace viewports {

enum class Why : uint32_t {
    None = 0,           // allowed
    UserOff = 1,        // the user turned the setting off
    Wayland = 2,        // the video driver is Wayland
    Fullscreen = 3,     // the main window is full screen
    NoWindowSystem = 4, // no driver name, or a driver without real windows
};

struct Decision {
    bool allowed = false; // exactly when why is None
    Why why = Why::UserOff;
};

// The default of ui.viewports: on.
bool defaultEnabled();
// The driver name is "wayland" (exact, case-sensitive).
bool driverIsWayland(const char *driver);
// No name, an empty one, or "dummy", "offscreen" or "evdev".
bool driverIsDummy(const char *driver);
// The user's choice first, then the window system, then full screen.
Decision decide(bool enabled, const char *driver, bool fullscreen);
// The reason in words; empty for None and UserOff (a user who turned the
// feature off needs no explanation). Never null.
const char *explain(Why why);

}  // namespace viewports
}  // namespace cx
