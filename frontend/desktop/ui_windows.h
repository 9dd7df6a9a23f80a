// The desktop's windows that a flag of the application opens. The frame
// draws them from this one list and every "is a desktop window open"
// question reads it, so a window added here counts everywhere.
#pragma once

#include <cstddef>

namespace cx {

class App;

struct DesktopWindow {
    const char *name;
    // The flag that opens the window; its close box clears it.
    bool &(*flag)(App &app);
    // Drawn by the frame while open, in the list's order; nullptr for a
    // window that its subsystem's per-frame step draws itself.
    void (*draw)(App &app);
    // The desktop gamepad works this window (the library), so it does not
    // take the pad away.
    bool padDriven;
};

// Every desktop window, in the order the frame draws them.
const DesktopWindow *desktopWindows(size_t &count);
// Whether any listed window is open; a pad-driven one counts only when asked.
bool anyDesktopWindowOpen(const App &app, bool countPadDriven);

}  // namespace cx
