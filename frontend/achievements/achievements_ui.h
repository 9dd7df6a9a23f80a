// The desktop face of the achievements client: the "Achievements" menu, the
// sign-in dialog, the "Achievements" window with its three tabs, and the
// notices drawn over the game picture (toasts, leaderboard trackers,
// challenge indicators, the progress indicator). Everything runs on the UI
// thread inside a Dear ImGui frame. The pure rules (fades, boxes, the
// lines that depend on the hardcore state) are open to tests.
#pragma once

#include "achievements/achievements.h"
#include "desktop/theme.h"

#include <imgui.h>

#include <string>
#include <vector>

namespace cx {

class App;

// The menu "Achievements" of the menu bar; nothing without a client.
void drawAchievementsMenu(App &app);
// The sign-in dialog and the window while they are shown, then the
// overlays; nothing without a client.
void drawAchievementsUi(App &app);

namespace achui {

// The shared drawing pieces (achievements_ui.cpp).
// One square picture of the cache at the cursor; the square is reserved
// whatever happens, the cache is asked only for a visible, non-empty URL.
void picture(Achievements &ach, const std::string &url, float size, const std::string &version = std::string());
// One line on the hardcore or softcore state.
void modeChip(Achievements &ach);
// The window body (achievements_window.cpp).
void drawList(App &app);
// The overlays (achievements_overlay.cpp).
void drawOverlays(App &app);

// A line's colour role.
enum class Tone : int { Gold = 0, Warning = 1, Disabled = 2 };
struct ChipLine {
    std::string text;
    Tone tone = Tone::Disabled;
};
// modeChip's line: hardcore now, paused with a reason, softcore, or waiting
// for a game.
ChipLine modeChipText(const Achievements::Snapshot &snapshot, bool hardcoreWanted, const std::string &reason);
// The line under "Hardcore mode" in the menu; "" when none is shown.
std::string menuHardcoreLine(bool hardcoreWanted, const std::string &reason, bool hardcoreActive, bool signedIn);
// Why hardcore is wanted but not in force: a core option hardcore refuses;
// "" when nothing holds it back.
std::string hardcorePauseReason(const Achievements &ach);
// The placeholder's alpha scale (out of 255) for a picture in that state:
// 90 while pending, 50 when empty or failed, 0 when ready.
int picturePlaceholderAlpha(ra::ImageCache::State state);
// Whether the token-storage hint shows: the token is kept for this session
// only, or the store keeps nothing beyond the run.
bool tokenSessionHint(const Achievements &ach);
// The text of the hint.
extern const char *const kTokenSessionHint;
// The service's web domain named by the dialog and the profile.
extern const char *const kRaWebDomain;

// The tab bar's rule: with requested tab r and the tab last applied p, tab
// v is brought to the front in this frame.
bool tabSelectNow(int r, int p, int v);

// The overlays' pure layout (achievements_overlay.cpp).
struct OverlayRect {
    ImVec2 min;
    ImVec2 max;
};
// The viewport as the overlays see it: top below an in-window menu bar.
struct OverlayArea {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float bottom = 0.0f;
    float fontSize = 13.0f;
};
OverlayArea overlayArea(ImVec2 viewportPos, ImVec2 viewportSize, float frameHeight, bool menuBarInWindow,
                        float fontSize);
// A toast's opacity age seconds into a life of duration seconds.
float toastAlpha(double age, double duration);
// What the layout needs of one toast: whether an icon area is reserved and
// its text heights (body 0 when it has no body).
struct ToastSize {
    bool icon = false;
    float titleHeight = 0.0f;
    float bodyHeight = 0.0f;
    bool hasBody = false;
};
struct ToastBox {
    OverlayRect box;
    OverlayRect icon;  // zero size without an icon area
    ImVec2 title;      // where the title starts
    ImVec2 body;       // where the body starts
};
// The width a toast's text wraps at.
float toastWrapWidth(const OverlayArea &area, bool icon);
// The toasts' boxes, stacked downward from the top right.
std::vector<ToastBox> toastBoxes(const OverlayArea &area, const std::vector<ToastSize> &toasts);
// The trackers' boxes for their text sizes, stacked upward from the bottom
// right; the text of each starts at box min + (0.5 F, 0.25 F).
std::vector<OverlayRect> trackerBoxes(const OverlayArea &area, const std::vector<ImVec2> &textSizes);
// The challenge indicators' boxes along the bottom left; fewer than given
// once the row passes 60 % of the width.
std::vector<OverlayRect> challengeBoxes(const OverlayArea &area, const std::vector<ImVec2> &labelSizes);
// The progress indicator's box at the bottom centre; its text starts at
// box min + (0.5 F, 0.25 F).
OverlayRect progressBox(const OverlayArea &area, ImVec2 textSize);
// How long the progress indicator stays after its last update.
constexpr double kProgressSeconds = 4.0;
// A toast's accent for its kind: 0 gold, 2 red, any other blue.
theme::Color toastAccent(const theme::OverlayColors &overlay, int kind);
// Removes the toasts older than their duration, keeping the others' order.
void expireToasts(std::vector<AchToast> &toasts, double now);
// Clears the progress text once it is older than kProgressSeconds; true
// when it is still shown.
bool keepProgress(std::string &text, double updatedAt, double now);

}  // namespace achui
}  // namespace cx
