// The "Jaguar keypad" window of the keypad overlay (KeypadOverlay in
// remap.h): the twelve keys in the console's layout, clicked with the mouse
// while the game keeps running, and the player whose port receives them. It
// shrinks on short screens, keeps inside the main viewport's work area and
// takes no focus or navigation, so the game keeps the keyboard and pads.
// UI thread only.
#pragma once

#include "input/binding_store.h"
#include "input/pad_profile.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------------------
// The "Key / button bindings" tab (remap_ui_tab.cpp): which device and scope
// is edited, the bindings of every control with where they come from, and a
// pad model's menu buttons. Its choices live for the run; the decisions are
// plain functions below.

namespace controlstab {

// A connected pad as the tab sees it.
struct TabPad {
    std::string name;
    std::string guid;
    bool hasShare = false;
};

// Device 0 is the keyboard, 1 every gamepad, 2 + n the model of pad n: a
// device past the pads (its pad went away) falls back to every gamepad.
int clampDevice(int device, size_t padCount);
// The edited layer: this game's only with scope 1 and a content id.
LayerId editedLayer(int device, int scope, const std::string &contentId, const std::vector<TabPad> &pads);
std::string devicePreview(int device, const std::vector<TabPad> &pads);
// "Keyboard", "Gamepads (every controller)", then per pad
// "<name> (this model, port N)".
std::vector<std::string> deviceItems(const std::vector<TabPad> &pads);
// The source column's short text ("" for an unknown source).
const char *sourceShort(Source source);
// The "Bound to" text: the bindings joined by ", " or "(unbound)"; on the
// TV-menu row with every gamepad a held Share reads as what pads without
// one get.
std::string boundText(const std::vector<Binding> &bindings, bool tvMenuRow, int device);
// Whether the warning about a held Guide shows under the TV-menu row.
bool guideWarning(int device, const std::vector<TabPad> &pads, const std::vector<Binding> &rowBindings);
// The capture prompt (at most 191 characters).
std::string capturePrompt(bool navCapture, const char *label, bool keyboard);
// The family combo: item 0 is "Auto (...)", 1..4 the families 0..3. The key
// text to store, or "" when the choice changes nothing.
std::string familyChoice(const NavProfile &profile, PadFamily detected, int item);
// Whether a choice of the item would change something (its tooltip shows).
bool familyChoiceChanges(const NavProfile &profile, PadFamily detected, int item);
// The model's menu-button keys: any at all, one intent's.
bool navKeysStored(const Config &config, const std::string &guid);
bool navKeyStored(const Config &config, const std::string &guid, tv::Intent intent);

// Widths for the available width a and font size f.
float deviceWidth(float avail, float fontSize);
float keyboardPortWidth(float avail, float fontSize);
float familyWidth(float avail, float fontSize);
float bindsHeight(float availHeight, float fontSize);

}  // namespace controlstab

// Draws the tab into the current window; nothing without a binding store.
void drawControlsTab(App &app);

}  // namespace cx
