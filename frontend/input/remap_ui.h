// The "Jaguar keypad" window of the keypad overlay (KeypadOverlay in
// remap.h): the twelve keys in the console's layout, clicked with the mouse
// while the game keeps running, and the player whose port receives them. It
// shrinks on short screens, keeps inside the main viewport's work area and
// takes no focus or navigation, so the game keeps the keyboard and pads.
// UI thread only.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace cx {

class App;
struct KeypadOverlay;

// The keys' scale for a work area h high with font size f:
// min(1, 0.5 h / (2.6 f x 5.4)); never above 1.
float keypadScale(float workHeight, float fontSize);
// One key button: 3.4 f s wide, 2.6 f s high.
ImVec2 keypadButtonSize(float fontSize, float scale);
// A key's label: "*", "#" or its digit.
const char *keypadKeyLabel(int32_t row, int32_t col);

// Draws the window while the overlay is open; its close box closes it.
void drawKeypadOverlay(KeypadOverlay &overlay);
void drawKeypadOverlay(App &app);

}  // namespace cx
