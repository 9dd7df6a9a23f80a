// The desktop's windows that a flag of the application opens. The frame
// draws them from this one list, every "is a desktop window open" question
// reads it, `--show-window` and its help take the windows' names from it
// and the code drawing each window its title, so a window added here counts
// everywhere.
#pragma once

#include "shell/app.h"

#include <cstddef>
#include <string>

namespace cx {

// Each listed window, in the list's order; the code that draws a window
// takes its title from the list through this.
enum class DesktopWindowId {
    Settings,
    States,
    Cheats,
    Netplay,
    About,
    ThemeEditor,
    Library,
    ServerLibrary,
    Keypad,
    SignIn,
    Achievements,
    ControlsOverlay,
};

struct DesktopWindow {
    DesktopWindowId id;
    // How the window counts when the application asks whether a desktop
    // window is open (input goes to the interface then).
    enum class Counts {
        Always,
        // The desktop gamepad works this window (the library), so it does
        // not take the pad away; it counts for every other question.
        NotForPad,
        Never,
    };

    // The name its window is drawn under (its title).
    const char *name;
    // The `--show-window` name that opens it at start-up.
    const char *show;
    // The flag that opens the window; its close box clears it.
    bool &(*flag)(App &app);
    // Drawn by the frame while open, in the list's order; nullptr for a
    // window that its subsystem's per-frame step draws itself.
    void (*draw)(App &app);
    Counts counts;
    // Opened by its name only once the library and the content servers
    // have started.
    bool afterServices = false;
    // A window whose name may go on: it takes the rest of the name (the
    // Settings window, its page and filter); nullptr: only the exact name.
    void (*openAt)(App &app, const std::string &rest) = nullptr;
    // What the help writes after its name for the rest; nullptr for none.
    std::string (*showSuffixes)() = nullptr;
};

// Every desktop window, in the order the frame draws them.
const DesktopWindow *desktopWindows(size_t &count);
// The name (title) the window is drawn under.
const char *desktopWindowTitle(DesktopWindowId id);
// Whether any listed window is open; a pad-driven one counts only when asked.
bool anyDesktopWindowOpen(const App &app, bool countPadDriven);
// The window a `--show-window` name opens; nullptr for none.
const DesktopWindow *desktopWindowNamed(const std::string &show);
// Opens the window as `--show-window` asks: its flag and, for a window
// taking the rest of its name, that rest.
void showDesktopWindow(App &app, const DesktopWindow &window, const std::string &show);
// "settings[-video|...]|states|..." for the help: every window's name.
std::string desktopWindowsHelp();

}  // namespace cx
