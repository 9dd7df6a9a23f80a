// The in-window main menu bar: File, Emulation, View, the debugger's Tools,
// Settings, Achievements, Netplay and Help. Every entry calls the application
// directly; the disc tray and disc choice run as short tasks on the thread
// that owns the core. The rules that decide labels, enabled and checked
// states are pure functions here so they can be checked without drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cx {

class App;

namespace ui {

// What the enabled states of the game entries depend on.
struct MenuFacts {
    bool loaded = false;         // the core host has a game loaded
    bool emuThreadActive = false; // the emulation thread runs or is stopping
    bool debuggerHalted = false; // the debugger holds the game halted
};

struct MenuConditions {
    // The game can be paused, reset, closed: loaded, and either the
    // emulation thread runs (it can let a halt go) or nothing is halted.
    bool controllable = false;
    // Frames can run for a save or load: loaded and not halted.
    bool running = false;
};

MenuConditions menuConditions(const MenuFacts &facts);
// The facts as the application has them now (UI thread).
MenuFacts menuFactsOf(App &app);

// What the check of "Game library..." depends on.
struct LibraryCheckFacts {
    bool libraryWindow = false;   // the library window flag
    bool homeLibrary = false;     // the library shows on the home screen
    bool loaded = false;
    bool tvOn = false;
    bool tvShowsLibrary = false;  // TV mode shows its library screen
};

// The library is on screen: its window (unless it is the home screen's
// library with no game and no TV mode), or TV mode's library.
bool libraryChecked(const LibraryCheckFacts &facts);

// "Open recent" entry i: the path's stem with the hidden id "##r<i>".
std::string recentLabel(const std::string &path, size_t index);
// "Slot N", with "  (used)" when the slot holds a state.
std::string slotLabel(int32_t slot, bool used);

// The tooltip of the state entries while the debugger holds the game.
inline constexpr const char kResumeDebuggerFirst[] = "Resume the debugger first (F9)";
inline constexpr const char kCheckingForUpdate[] = "Checking for a Corvane update\u2026";
inline constexpr const char kNoSecondUpdateCheck[] = "Could not start another update check.";

// The Emulation menu (ui_menu_emulation.cpp).
void drawEmulationMenu(App &app);
// The disc tasks: the tray toggled, or the disc with this index put in the
// drive, on the thread that owns the core; then breakpoints are armed again
// here. True when the task ran.
bool menuToggleTray(App &app);
bool menuSelectDisc(App &app, uint32_t index);

}  // namespace ui

// Draws the main menu bar; nothing when Dear ImGui does not open it.
void drawMenuBar(App &app);

}  // namespace cx
