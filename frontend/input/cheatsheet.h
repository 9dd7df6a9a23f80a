// The controls overlay: the panel that shows Player 1's controls over the
// game picture. Its state is a small machine of plain data: shown on request,
// by itself at game start (the auto-show rule), hidden on request, on a
// click, touch or Escape, or by itself 8 seconds after an automatic showing.
// UI thread only; times are seconds on the application's clock, passed in.
//
// What the overlay shows is the controls cheat sheet: Player 1's controls
// for the device kind in console port 1, each with what it is bound to,
// built on demand from a resolved profile. The same sheet in plain text is
// what the headless runner prints for --print-controls. The drawing and the
// choice of profile are in cheatsheet_ui.h.
#pragma once

#include "input/devices.h"
#include "input/profile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

struct ControlsOverlayState {
    bool shown = false;
    // When an automatic showing ends; 0 while no timer runs.
    double hideTime = 0.0;
    // The showing was started by overlayAutoShow: only such a showing hides
    // by itself.
    bool autoShown = false;
};

enum class OverlayEvent : int32_t {
    Toggle = 0,
    Click = 1,  // a mouse button press
    Touch = 2,  // a finger down
    Escape = 3,
};

// What the game-start step knows when it decides about the overlay.
struct AutoShowInput {
    bool settingOn = false;  // kControlsAutoshowKey
    bool gameLoaded = false;
    bool padPlayer = false;  // Player 1 plays on a gamepad
    bool padSeen = false;    // that pad's model is in the stored list of models seen
    bool hintGiven = false;  // "Press F3 for the controls" was shown this run
};

// The setting that shows the overlay by itself at game start, and the one
// notice a keyboard player gets instead while it is off.
constexpr const char *kControlsAutoshowKey = "ui.controls.autoshow";
constexpr const char *kControlsHintNotice = "Press F3 for the controls";

// The decisions of autoShowDecision.
constexpr int32_t kAutoShowNothing = 0;
constexpr int32_t kAutoShowShow = 1;
constexpr int32_t kAutoShowShowAndRemember = 2; // show, and add the pad's model to the seen list
constexpr int32_t kAutoShowHint = 3;            // give the hint notice instead

// With the setting on, keyboard players see the overlay at every game start
// and pad players once per controller model; with it off, keyboard players
// get one hint per run and the overlay never shows by itself.
int32_t autoShowDecision(const AutoShowInput &input);

// Shows the overlay as an automatic showing that ends 8 seconds after now.
void overlayAutoShow(ControlsOverlayState &state, double now);
// A toggle flips the overlay (a toggled-on overlay stays until hidden) and
// returns false. A click, touch or Escape hides a shown overlay and returns
// true, so the caller consumes the event; while hidden it changes nothing
// and returns false. Any other value changes nothing and returns false.
bool overlayEvent(ControlsOverlayState &state, OverlayEvent event);
// True when it hid an automatic showing whose time has come.
bool overlayTick(ControlsOverlayState &state, double now);

// One row of the cheat sheet: a section heading (label only), or a label
// and what it is bound to.
struct SheetLine {
    std::string label;
    std::string value;
    bool heading = false;
};

struct Sheet {
    std::string title;
    std::vector<SheetLine> rows; // in display order

    // The title line, then per row: a heading after an empty line, or
    // "  label: value". Every line ends in a newline; nothing follows the last.
    std::string text() const;
};

// Where the described bindings come from.
enum class SheetSource : int32_t { Keyboard = 0, Gamepad = 1 };

// "(unbound)" for no binding, else the bindings' display texts joined by ", ".
std::string bindingsLabel(const std::vector<Binding> &bindings);

// Player 1's sheet for a device kind: the title "Player 1: <kind> - <source>"
// (the pad's name, "gamepad" when it has none, or "keyboard"), the kind's
// own sections and the App section. A kind outside the table gets the title
// and the App section only. Pure.
Sheet buildSheet(const Profile &profile, DevKind kind, SheetSource source, const std::string &padName);

}  // namespace cx
