// Window placement and hint helpers that windows all over the interface use,
// and the pure rules of the desktop interface frame (cx::drawUi in
// desktop.h): when the menu bar shows, how notices fade and stack, how the
// save-state grid is laid out and what the About box says.
#pragma once

#include "desktop/theme.h"

#include <imgui.h>

#include <cstdint>
#include <string>

namespace cx {
namespace ui {

// Fit: first-use size and size limits; Width: a fixed width and a height
// that follows the contents.
enum class WinFit : int { Fit = 0, Width = 1 };

// Sets the next window's first-use position (the work area's centre),
// first-use size and size limits, all in font sizes. topInset (pixels)
// takes a band off the top of the work area: the window's area starts below
// it.
void nextWindow(float widthEm, float heightEm, float minWidthEm, float minHeightEm, WinFit fit,
                float topInset = 0.0f);
// ImGui::Begin that keeps the window on screen, within the work area less
// topInset; the caller always ends it. A window whose open flag showWindow
// asked for comes to the front, uncollapsed.
bool beginWindow(const char *name, bool *open, int flags, float topInset = 0.0f);
// What a menu entry, command or jump that opens a window does: it sets the
// window's open flag, and beginWindow brings the window to the front,
// uncollapsed, with the focus at its next draw, so an entry never seems to
// do nothing because another window covers it or it was folded to its title.
void showWindow(bool &open);
// A wrapped line of secondary text in the disabled-text colour (at most
// 1023 characters).
void hint(const char *fmt, ...) IM_FMTARGS(1);
// A wrapped text in a palette colour, for warnings and errors.
void wrappedIn(theme::Color color, const char *text);
// The wrap width of explanatory tooltips: 0.6 of the main viewport's work
// area, at most 30 font sizes.
float tooltipWrap();
// A tooltip of one text wrapped at tooltipWrap.
void wrappedTooltip(const char *text);
// ImGui::BeginCombo whose preview, when the box is too narrow to show it
// whole, is shown whole in a tooltip while the closed box is hovered (the
// open list is as wide as its longest choice).
bool beginCombo(const char *label, const char *preview, int flags = 0);
// Whether a combo box of the given width cuts the preview text.
bool comboCutsPreview(float boxWidth, const char *preview, int flags);

// One axis of the keep-on-screen rule: the window's edge moved into the
// work area; a window larger than the area keeps its left or top edge at the
// area's.
float clampIntoWork(float pos, float size, float workPos, float workSize);
// Both axes of that rule: where a window at pos with that size goes so that
// it lies inside the work area at workPos, workWidth by workHeight.
ImVec2 keepInView(ImVec2 pos, ImVec2 size, ImVec2 workPos, float workWidth, float workHeight);

// The menu-bar rule. autoHide is whether auto-hide is active now.
bool menuBarShown(bool nativeMenu, bool fullscreen, bool autoHide, bool menuBarInWindow, bool pinnedByKey,
                  bool menuHot, bool menuPinned, bool tvBase);

// The menu-bar fields the auto-hide transition changes.
struct AutoHideState {
    bool &menuPinned;
    bool &autoHideActive;
    bool &pinBeforeAutoHide;
    bool &pinnedByKey;
};
// Brings auto-hide up to date with active (full screen with the auto-hide
// setting): becoming active keeps the pin and hides the bar, ending puts the
// pin back; either change forgets an F1 pin. No change, no effect.
void applyAutoHide(bool active, const AutoHideState &state);

// Fade of a notice t seconds into its life of the given seconds: in from
// 30 % over 70 ms, out over its last half second, never above 1.
float noticeAlpha(double t, double seconds);
// The notices' text wrap width in a work area w wide.
float noticeWrapWidth(float w, float fontSize);
// Erases the notices that have expired, keeping the order of the rest.
template <class Notices>
void expireNotices(Notices &notices, double now)
{
    for (auto it = notices.begin(); it != notices.end();) {
        if (now - it->created > it->duration)
            it = notices.erase(it);
        else
            ++it;
    }
}
// The overlay colour for a notice of the kind (3 and more error, 2 warning).
theme::Color noticeTextColor(const theme::OverlayColors &overlay, int kind);
// The colour with its alpha byte times factor, rounded and held to 0..255.
ImU32 colorWithAlpha(theme::Color color, float factor);
// The colour as Dear ImGui's float colour: every byte, the alpha included,
// over 255.
ImVec4 colorVec(theme::Color color);

// The save-state grid: columns for an available width aw with item spacing
// sp, and the picture width for a cell cw wide (4:3 pictures).
int slotColumns(float aw, float sp, float fontSize);
float slotPictureWidth(float cellWidth, float fontSize);
// "Slot N", with "  <" for the current slot.
std::string slotLabel(int slot, int currentSlot);
// "YYYY-MM-DD HH:MM" in local time; empty when the time cannot be converted.
std::string stateTimeText(int64_t sdlTime);

// The frame-rate readout ("  >>" while fast-forwarding).
std::string fpsText(float fps, bool fastForward);

// The About box's lines.
std::string aboutCoreLine(const char *name, const char *version);
std::string aboutSdlLine(int version);
const char *aboutF1Action(bool fullscreen, bool autoHideMenu, bool nativeMenu);
struct AboutKey {
    const char *key;
    const char *action; // null: the F1 action
};
constexpr int kAboutKeyCount = 11;
extern const AboutKey kAboutKeys[kAboutKeyCount];

// The empty window's two lines.
extern const char *const kEmptyTitle;
extern const char *const kEmptyHint;

}  // namespace ui
}  // namespace cx
