// A failure that ends the program before its window, told where a person
// sees it. Standard error has it already, but a program started from a
// desktop menu has nobody reading that: a copy started by "New window"
// sends it to the copy that started it (start_report.h), and any other
// windowed run with a display shows it in SDL's simple message box, which
// needs no window. A headless run, and a run without a display, show no
// box: nothing waits there for a click (the tests that start the program
// windowed into a failure take the display away, as for the graphics
// failure's box).
#pragma once

#include <SDL3/SDL_messagebox.h>

#include <string>

namespace cx {

// SDL_ShowSimpleMessageBox's form; tests record the call instead.
using MessageBoxCall = bool(SDLCALL *)(SDL_MessageBoxFlags flags, const char *title, const char *message,
                                       SDL_Window *window);

inline constexpr char kGraphicsFailureTitle[] = "Corvane graphics initialization";
inline constexpr char kStartupFailureTitle[] = "Corvane could not start";

// A display a box can be shown on: DISPLAY or WAYLAND_DISPLAY is set and
// not empty.
bool displayPresent();
// Tells the failure as above: to a copy that started this one when one
// waits for the word, else in an error box when the run is windowed and a
// display is present. True when the box was asked for.
bool tellFailure(const char *title, const std::string &text, bool headless,
                 MessageBoxCall show = SDL_ShowSimpleMessageBox);

}  // namespace cx
