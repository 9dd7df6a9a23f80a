// The controls overlay panel: Player 1's controls cheat sheet (cheatsheet.h)
// in a translucent panel hanging from the top centre of the picture area
// while the overlay is shown and a game runs. It never takes input or focus:
// clicks, taps and Escape reach the input manager, which hides it.
//
// The sheet describes the device Player 1 used last: the pad in Player 1's
// slot when the latest press came from a gamepad, else the keyboard. It is
// rebuilt every frame it is drawn, so rebinding shows at once. The overlay's
// settings rows are here as well.
// UI thread only.
#pragma once

#include "input/cheatsheet.h"

#include <imgui.h>

#include <string>

namespace cx {

class App;
class InputManager;

// Player 1's sheet as the input state stands now (the routes are updated
// first). The kind is port 1's.
Sheet currentControlsSheet(InputManager &input);
Sheet currentControlsSheet(App &app);
// The text form of currentControlsSheet, printed by --print-controls.
std::string controlsOverlayText(App &app);

// The keypad sections of a sheet folded into one row each ("Keypad" and
// where the full list is), for a sheet too tall for the picture. Other rows
// keep their order.
Sheet compactControlsSheet(const Sheet &sheet);
// Where the second of two columns starts: the heading other than row 0
// whose index j makes |n - 2j| smallest (the first on a tie), else n.
size_t controlsSheetSplit(const Sheet &sheet);

// The panel's measures for an area w x h, with U the font size and the
// style's vertical item spacing.
struct ControlsOverlayLayout {
    bool wide = false;      // w is at least 52 U
    float maxWidth = 0.0f;  // 0.62 w wide, else 0.94 w; then at most 0.96 w and at least 14 U
    int columns = 1;        // 2 only when wide with more than 16 rows
    bool compact = false;   // the keypad sections were folded
    float scale = 1.0f;     // font scale, 0.5 to 1
    float width = 0.0f;     // the window's width
};
// The measures for a sheet of `rows` rows that has `compactRows` rows once
// its keypad sections are folded.
ControlsOverlayLayout controlsOverlayLayout(float w, float h, float fontSize, float spacingY, size_t rows,
                                            size_t compactRows);

// The panel's window flags: no title, resize, scrollbar, collapse, saved
// settings, mouse input, focus or navigation.
ImGuiWindowFlags controlsOverlayFlags();

// Draws the panel inside the area (pos, size) of the current frame; nothing
// while the overlay is hidden or no game is loaded.
void drawControlsOverlay(InputManager &input, bool gameLoaded, ImVec2 pos, ImVec2 size);
void drawControlsOverlay(App &app, ImVec2 pos, ImVec2 size);

// The overlay's rows of the settings window: the automatic-showing checkbox
// (saved at once), its hint, and a button that shows or hides the overlay
// now, also without a game (it is drawn only while one runs).
void drawControlsOverlaySettings(App &app);

}  // namespace cx
