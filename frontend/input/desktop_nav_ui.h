// What the library window draws and scrolls for gamepad navigation: the
// focused tile's shadow and ring, scrolling the focused item into view,
// right-stick scrolling with the focus following it, the hint line of pad
// buttons, and the Dear ImGui gamepad keys that navigation intents stand
// for. The geometry is in pure functions beside the drawing ones. UI thread
// only; every function that needs a Dear ImGui context or window does
// nothing (or returns its input) without one.
#pragma once

#include "tv/intent.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>

namespace cx {

class App;

// One rounded rectangle of the focus shadow.
struct DeskShadowLayer {
    ImVec2 min;
    ImVec2 max;
    float rounding = 0.0f;
};
// The shadow's three layers, n = 3, 2, 1 in drawing order, each grown by
// 2 n s on every side and moved down by 3 s, rounded by the growth plus the
// tile's rounding; s is the interface's DPI font scale.
std::array<DeskShadowLayer, 3> deskShadowLayers(ImVec2 min, ImVec2 max, float rounding, float scale);
// The shadow colour: black at alpha 40.
constexpr ImU32 kDeskShadowColor = IM_COL32(0, 0, 0, 40);
// The ring's thickness, 2.5 s, and the rectangle its line runs along: the
// tile grown by half the thickness.
float deskRingThickness(float scale);
DeskShadowLayer deskRingRect(ImVec2 min, ImVec2 max, float rounding, float scale);

void deskDrawFocusShadow(ImDrawList *draw, ImVec2 min, ImVec2 max, float rounding);
// In the active palette's text colour.
void deskDrawFocusRing(ImDrawList *draw, ImVec2 min, ImVec2 max, float rounding);

// Scrolls the current window so that a span (screen coordinates) shows,
// with the style's item spacing as the margin: vertically within the window
// less its scrollbar, horizontally within its full width.
void deskEnsureVisibleY(ImVec2 min, ImVec2 max);
void deskEnsureVisibleX(ImVec2 min, ImVec2 max);
// Makes Dear ImGui let go of its active widget (a text field that still
// holds the keyboard, say).
void deskLeaveTextInput();

// The right stick's scroll speed in font heights per second: nothing inside
// the dead zone of 0.25, then growing to 40 at full deflection; down is
// positive.
float deskStickScrollSpeed(float stick);
// Scrolls the current window with the right stick while the pad drives the
// desktop.
void deskStickScroll(App &app);
// The grid index the focus takes while the right stick scrolls: the same
// column in the nearest row fully inside the window; the index itself when
// the stick does not scroll.
int deskFollowStick(App &app, int index, int columns, int count, float top, float pitch, float itemHeight);

// The hint line from button labels: "A Play  |  hold A Menu  |  Y Favorite
// |  LB/RB Tabs", or for the save-state list "A Load  |  LB/RB Tabs"; an
// item without its label is left out, so the line may be empty.
std::string deskHintLineFor(const std::string &confirm, const std::string &favorite, const std::string &tabPrev,
                            const std::string &tabNext, bool states);
// The hint line with the buttons of the pad that gave the latest input.
std::string deskHintLine(App &app, bool states);

// The Dear ImGui gamepad key a navigation intent stands for (up, down, left,
// right, confirm and back); ImGuiKey_None for the others.
ImGuiKey deskImGuiKeyFor(tv::Intent intent);
// Sends Dear ImGui a press and a release of that key; false (nothing sent)
// for other intents or without a context.
bool deskSendImGuiNav(tv::Intent intent);

}  // namespace cx
