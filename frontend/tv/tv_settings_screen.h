// TV mode's Settings screen: the groups of the host's settings catalogue as a
// rail and the rows of the selected group as a list. Left and right step the
// focused row through its choices and every step goes to the host at once;
// the rows are read again before every intent and draw, so a change made
// anywhere shows at once. In the base layer both panes stand side by side,
// inside the in-game menu one at a time (first the groups, then the rows).
// The focus is kept per group in the shell's focus memory, the row both by
// position and by key so the same row is found after rows were added before
// it. The state and navigation live in tv_settings, the drawing with the
// mouse and the wheel in tv_settings_draw. UI thread only.
#pragma once

#include "tv/focus.h"
#include "tv/screen.h"
#include "tv/style.h"
#include "tv/tv_settings_model.h"
#include "tv/widgets.h"

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace tv {

class Host;
class Shell;

// The screen's layout on the 1080-line grid (times the metrics' scale).
namespace settings_layout {
constexpr float kRailPitch = 62.0f;    // one rail group to the next
constexpr float kRailBoxW = 344.0f;
constexpr float kRailBoxH = 54.0f;
constexpr float kRailLabelX = 20.0f;   // label inset in its box
constexpr float kRailLabelY = 12.0f;
constexpr float kRailLabelW = 304.0f;  // labels are shortened to this
constexpr float kRowsLeft = 408.0f;    // the rows pane from the rail's left
constexpr float kListTop = 46.0f;      // the list below the pane's header
constexpr float kRowGap = 14.0f;       // between rows
constexpr float kMinRowHeight = 72.0f;
constexpr float kInset = 24.0f;        // row content from the card's edges
constexpr float kChevron = 9.0f;       // a chevron's width, half its height
constexpr float kArrowRoom = 26.0f;    // kept for the more arrows of a long list
constexpr float kGroupPitch = 86.0f;   // the group list inside the menu
constexpr float kGroupHeight = 72.0f;
}  // namespace settings_layout

// A list's animated vertical offset: restarted at its target on the first
// use, after a change of scale or of the pitch, or on a jump; otherwise it
// turns towards a changed target.
struct ScrollTween {
    Tween tween;
    bool set = false;
    float scale = 0.0f;
    float pitch = 0.0f;

    // Aims at the target and returns the offset to draw at `now`.
    float follow(float target, float atScale, float atPitch, bool jump, double now);
};

class SettingsScreen : public Screen
{
public:
    // The wrapped texts of one row at the last draw.
    struct RowLayout {
        std::vector<std::string> labelLines;
        std::vector<std::string> noteLines;
    };

    SettingsScreen(Host &host, Shell &shell);

    const char *id() const override { return "settings"; }
    void intent(Intent i) override;
    std::string focusLabel() override;
    std::string focusGroup() override;
    bool back() override;
    void draw(const DrawCtx &ctx) override;
    std::vector<widgets::Hint> hints() const override;
    bool wide() const override { return inMenu; }

    void refresh();
    void remember();
    void selectGroup(int g);
    void accept();
    void step(const SettingRow &r, int delta);
    void railIntent(Intent i);
    void rowsIntent(Intent i);
    void pageHint(std::vector<widgets::Hint> &out, bool show) const;
    // What Confirm does in the rail or the group list: the focus enters the
    // selected group's rows when it has rows.
    void confirmGroup();

    // Drawing (tv_settings_draw).
    void drawGroups(const DrawCtx &ctx, float x, float width, bool pointerActs);
    void drawRow(const DrawCtx &ctx, int i, ImVec2 pos, ImVec2 size, float focus);
    // The base layer's rail; returns the hovered group or -1.
    int drawRail(const DrawCtx &ctx, float left);
    // The rows pane with its pointer and wheel handling and clicks.
    void drawRowsPane(const DrawCtx &ctx, float paneLeft, float right, bool pointerActs, int hoveredGroup);
    // Wraps every row's texts and sets rowHeight.
    void layoutRows(const Metrics &m, float paneW);

    Host &host;
    Shell &shell;
    std::vector<SettingGroup> groups;
    std::vector<int32_t> groupCounts;
    widgets::FocusTweens groupTweens;
    std::vector<SettingRow> rows;
    std::vector<RowLayout> layout;
    float rowHeight = 0.0f;
    LinearFocus rail;
    LinearFocus list;
    std::vector<float> valueCenters;
    std::string groupKey;
    std::string drawnGroupKey;
    int32_t generation = 0;
    bool started = false;
    bool railActive = true;
    ScrollTween railScroll;
    ScrollTween listScroll;
    int32_t railPage = 8;
    int32_t listPage = 8;
    bool enteredRight = false;
    widgets::FocusTweens rowTweens;
    ImVec2 lastMouse{-FLT_MAX, -FLT_MAX};
    bool mouseSeen = false;
    float wheelRest = 0.0f;
};

}  // namespace tv
}  // namespace cx
