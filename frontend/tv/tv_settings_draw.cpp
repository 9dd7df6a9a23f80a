// The Settings screen's drawing with the mouse and the wheel. The base layer
// shows the group rail and the rows of the selected group side by side, the
// in-game menu one pane at a time. All rows share one height, found from
// every row's wrapped label and note on every frame, so a changed value,
// font or window size needs no invalidation. A hover moves the focus only in
// a frame where the mouse moved or clicked: a resting pointer never takes
// the focus back from the gamepad. Counts of visible entries are never below
// one, and no size, however small or large, divides by zero.
#include "tv/tv_settings_screen.h"

#include "desktop/theme.h"
#include "tv/host.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace cx {
namespace tv {

using namespace settings_layout;

namespace {

// Entries `pitch` apart that fit in `room`, the last one without its
// trailing gap: at least 1, and bounded for absurd sizes.
int fitting(float room, float gap, float pitch)
{
    // The negated test also returns 1 for a NaN pitch. With room 100, gap 8 and pitch 36: 108/36
    // gives 3.
    if (!(pitch > 0.0f))
        return 1;
    const float n = (room + gap) / pitch;
    if (!(n >= 1.0f))
        return 1;
    return n >= 1.0e6f ? 1000000 : (int)n;
}

// As fitting, but a list with hidden entries leaves room for its arrows.
int visibleOf(float room, float gap, float pitch, int count, float arrowRoom)
{
    // When not every entry fits, the count is taken again with the arrows' room removed, and it
    // still stays at least 1.
    const int all = fitting(room, gap, pitch);
    return all < count ? fitting(room - arrowRoom, gap, pitch) : all;
}

std::string countText(size_t n, const char *noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

bool inSpan(float v, float lo, float hi)
{
    return v >= lo && v < hi;
}

// Whole wheel steps taken out of the rest, which keeps the fraction; a
// delta that is not a number is dropped, and a huge one stays bounded.
int takeWheelSteps(float &rest, float delta)
{
    // A non-finite delta is skipped. With rest 0.3 and delta 1.9, rest becomes 2.2, 2 steps are
    // returned and 0.2 stays. With -1.5, the step is -1 and -0.5 stays.
    if (std::isfinite(delta))
        rest = std::clamp(rest + delta, -1.0e6f, 1.0e6f);
    if (!std::isfinite(rest))
        rest = 0.0f;
    const float whole = std::trunc(rest);
    rest -= whole;
    return (int)whole;
}

// A chevron: an open polyline through three points.
void chevron(ImDrawList *list, ImVec2 a, ImVec2 b, ImVec2 c, ImU32 colour, float thickness)
{
    const ImVec2 points[3] = {a, b, c};
    list->AddPolyline(points, 3, colour, ImDrawFlags_None, thickness);
}

// Height of n lines of `size`, `gap` apart (one line's height for 0 or 1).
float labelBlockOf(size_t n, float size, float gap)
{
    // Two lines of size 20 with gap 4 give 44.
    return n <= 1 ? size : (float)n * size + (float)(n - 1) * gap;
}

float noteBlockOf(size_t n, float size, float s)
{
    // Adds 4*s above the first note line and 2*s between lines. Two lines of size 14 at s=1 give
    // 28+4+2=34.
    return n == 0 ? 0.0f : (float)n * size + 4.0f * s + (float)(n - 1) * 2.0f * s;
}

}  // namespace

// Snaps to the target without gliding on the first call, after a change of scale or pitch, or on a
// jump. Otherwise it retargets only when the target moved, and returns the position at `now`.
float ScrollTween::follow(float target, float atScale, float atPitch, bool jump, double now)
{
    if (!set || atScale != scale || atPitch != pitch || jump) {
        tween = Tween{target, target, now};
        set = true;
        scale = atScale;
        pitch = atPitch;
    } else if (target != tween.to) {
        tween.retarget(target, now);
    }
    return tween.at(now);
}

// Refreshes every frame, so drawing always follows the host's catalogue.
void SettingsScreen::draw(const DrawCtx &ctx)
{
    refresh();
    if (!ctx.drawList)
        return;
    const Metrics &m = ctx.metrics;
    const float x0 = ctx.origin.x;
    const float W = ctx.size.x;
    float left = x0 + m.marginX;
    float right = x0 + W - m.marginX;
    if (inMenu) {
        // In the menu the margin leaves room for a zoomed row plus its ring. Zoom 1.05, W 800 and
        // ring 3 give 20+6=26.
        const float e = (m.focusZoom - 1.0f) * 0.5f * W + 2.0f * m.focusRing;
        left = x0 + e;
        right = x0 + W - e;
    }

    // On the first frame the pointer counts as still, so it acts only once it moves or clicks.
    if (!mouseSeen) {
        lastMouse = ctx.mouse;
        mouseSeen = true;
    }
    const bool still = ctx.mouse.x == lastMouse.x && ctx.mouse.y == lastMouse.y;
    const bool pointerActs = ctx.hovered && (!still || ctx.clicked);
    lastMouse = ctx.mouse;

    if (inMenu) {
        if (railActive)
            drawGroups(ctx, left, std::max(right - left, 1.0f), pointerActs);
        else if (!rows.empty())
            drawRowsPane(ctx, left, right, pointerActs, -1);
        return;
    }

    // In the base layer, a hover that acts on a rail entry selects it and moves the focus to the
    // rail.
    const int hoveredGroup = drawRail(ctx, left);
    if (pointerActs && hoveredGroup >= 0) {
        selectGroup(hoveredGroup);
        railActive = true;
    }
    if (!rows.empty()) {
        drawRowsPane(ctx, left + kRowsLeft * m.scale, right, pointerActs, hoveredGroup);
        return;
    }
    // With an empty group drawRowsPane does not run, so this branch remembers the focus and
    // handles a click on a group itself.
    remember();
    if (ctx.clicked && hoveredGroup >= 0)
        confirmGroup();
}

int SettingsScreen::drawRail(const DrawCtx &ctx, float left)
{
    ImDrawList *dl = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const theme::Palette &pal = theme::pal();
    const float s = m.scale;
    const float x0 = ctx.origin.x;
    const float y0 = ctx.origin.y;
    const float pitch = kRailPitch * s;
    const int count = (int)groups.size();

    const int visible = visibleOf(ctx.size.y, 8.0f * s, pitch, count, kArrowRoom * s);
    // This value is kept for rail paging and the Page hint.
    railPage = visible;
    // first is clamped so that the last page is full, and scrollToShow is then asked to keep
    // rail.index in view.
    rail.first = std::clamp(rail.first, 0, std::max(count - visible, 0));
    rail.scrollToShow(visible);
    const float offset = railScroll.follow((float)rail.first * pitch, s, pitch, false, ctx.now);
    // The bottom of the last visible box, without its trailing gap.
    const float bottom = y0 + (float)visible * pitch - 8.0f * s;
    const float clipTop = y0 - m.focusRing;
    const float clipBottom = bottom + m.focusRing;

    int hovered = -1;
    dl->PushClipRect(ImVec2(x0, clipTop), ImVec2(x0 + ctx.size.x, clipBottom), true);
    for (int k = 0; k < count; ++k) {
        const float top = y0 + (float)k * pitch - offset;
        const float boxBottom = top + kRailBoxH * s;
        if (boxBottom < clipTop || top > clipBottom)
            continue;
        const bool selected = k == rail.index;
        const ImVec2 boxMin(left, top);
        const ImVec2 boxMax(left + kRailBoxW * s, boxBottom);
        if (selected) {
            dl->AddRectFilled(boxMin, boxMax, pal.cardHover, 10.0f * s);
            if (railActive)
                dl->AddRect(boxMin, boxMax, pal.text, 10.0f * s, 0, m.focusRing);
        }
        widgets::text(dl, m.body, ImVec2(left + kRailLabelX * s, top + kRailLabelY * s),
                      selected ? pal.text : pal.muted, groups[(size_t)k].label, kRailLabelW * s);
        // Hover counts only inside the visible band, so a box cut off by the clip cannot be
        // hovered outside it.
        if (ctx.hovered && inSpan(ctx.mouse.x, boxMin.x, boxMax.x) &&
            inSpan(ctx.mouse.y, std::max(y0, top), std::min(bottom, boxBottom)))
            hovered = k;
    }
    dl->PopClipRect();
    if (rail.first > 0)
        widgets::moreArrow(dl, m, ImVec2(left + 0.5f * kRailBoxW * s, y0 - 16.0f * s), true);
    if (rail.first + visible < count)
        widgets::moreArrow(dl, m, ImVec2(left + 0.5f * kRailBoxW * s, bottom + 16.0f * s), false);
    return hovered;
}

void SettingsScreen::layoutRows(const Metrics &m, float paneW)
{
    const float s = m.scale;
    // contentW is at least 1. A choice row's value box is its widest choice, capped at half minus
    // chevronRoom, plus room for a chevron on each side; the label gets what is left.
    const float contentW = std::max(1.0f, paneW - 2.0f * kInset * s);
    const float half = contentW * 0.5f;
    const float chevronRoom = (kChevron + kInset) * s;
    float need = 0.0f;
    layout.assign(rows.size(), RowLayout{});
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingRow &r = rows[i];
        float labelW = contentW;
        if (!r.choices.empty()) {
            float valueW = 0.0f;
            for (const std::string &c : r.choices)
                valueW = std::max(valueW, widgets::textWidth(m.body, c));
            const float valueBox = std::min(half - chevronRoom, valueW) + 2.0f * chevronRoom;
            labelW = contentW - valueBox - kInset * s;
        } else if (!r.locked) {
            // An unlocked row without choices reserves room for its single right chevron.
            labelW -= chevronRoom;
        }
        RowLayout &l = layout[i];
        // Labels wrap to at most two lines, at a width of at least 40% of the content.
        l.labelLines = widgets::wrapLines(m.body, r.label, std::max(0.4f * contentW, labelW), 2);
        if (!r.choices.empty() && !r.note.empty())
            l.noteLines = widgets::wrapLines(m.caption, r.note, half, 3);  // the longest notes take three
        const float labelBlock = labelBlockOf(l.labelLines.size(), m.body, 4.0f * s);
        const float noteBlock = noteBlockOf(l.noteLines.size(), m.caption, s);
        // The row height is the largest need of any row, so every row shares it. A labelBlock of
        // 44 against body 20 plus noteBlock 34 needs 54+14*s.
        need = std::max(need, std::max(labelBlock, m.body + noteBlock) + 14.0f * s);
    }
    rowHeight = std::max(need, kMinRowHeight * s);
}

void SettingsScreen::drawRowsPane(const DrawCtx &ctx, float paneLeft, float right, bool pointerActs,
                                  int hoveredGroup)
{
    ImDrawList *dl = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float x0 = ctx.origin.x;
    const float y0 = ctx.origin.y;
    const float H = ctx.size.y;
    const float paneW = std::max(right - paneLeft, 1.0f);
    const int count = (int)rows.size();

    const std::string group = groupKey.empty() ? std::string() : groups[(size_t)rail.index].label;
    widgets::text(dl, m.small, ImVec2(paneLeft, y0), theme::pal().muted,
                  group + " \xC2\xB7 " + countText(rows.size(), "setting"), paneW);

    layoutRows(m, paneW);
    // The list starts kListTop below the header line. Its bottom is the end of the last visible
    // row, without its gap.
    const float listTop = y0 + kListTop * s;
    const float avail = std::max(1.0f, y0 + H - listTop);
    const float pitch = rowHeight + kRowGap * s;
    const int visible = visibleOf(avail, kRowGap * s, pitch, count, kArrowRoom * s);
    listPage = visible;
    const float listBottom = listTop + (float)visible * pitch - kRowGap * s;

    // Another group is shown from its top at once; the focus scroll glides.
    const bool newGroup = groupKey != drawnGroupKey;
    if (newGroup)
        list.first = 0;
    else
        list.first = std::clamp(list.first, 0, std::max(count - visible, 0));
    list.scrollToShow(visible);
    const float offset = listScroll.follow((float)list.first * pitch, s, pitch, newGroup, ctx.now);
    drawnGroupKey = groupKey;
    // rowTweens get the row count, the focused index and the group generation on every frame.
    rowTweens.update(count, list.index, generation, ctx.now);

    const float clipTop = listTop - 12.0f * s;
    const float clipBottom = listBottom + 8.0f * s;
    // Widens the horizontal hover span by the zoom, so a focused row that grew still catches the
    // pointer at its edges.
    const float pad = (m.focusZoom - 1.0f) * 0.5f * paneW;
    int hovered = -1;
    dl->PushClipRect(ImVec2(x0, clipTop), ImVec2(x0 + ctx.size.x, clipBottom), true);
    // Only the rows that can reach the clip rectangle are visited: the row
    // a whole pitch above the offset already ends above the clip.
    const int from = std::max(0, (int)std::floor(offset / pitch) - 1);
    for (int i = from; i < count; ++i) {
        const float y = listTop + (float)i * pitch - offset;
        // Rows go downward, so the first row below the clip ends the loop.
        if (y > clipBottom)
            break;
        if (y + rowHeight < clipTop)
            continue;
        // While the rail has the focus, every row is drawn unfocused.
        const float focus = !railActive && i == list.index ? rowTweens.at(i, ctx.now) : 0.0f;
        widgets::RowArgs args;
        args.focus = focus;
        widgets::row(dl, m, ImVec2(paneLeft, y), ImVec2(paneW, rowHeight), args);
        drawRow(ctx, i, ImVec2(paneLeft, y), ImVec2(paneW, rowHeight), focus);
        if (ctx.hovered && inSpan(ctx.mouse.x, paneLeft - pad, paneLeft + paneW + pad) &&
            inSpan(ctx.mouse.y, y, y + rowHeight) && inSpan(ctx.mouse.y, listTop, listBottom))
            hovered = i;
    }
    dl->PopClipRect();
    if (list.first > 0)
        widgets::moreArrow(dl, m, ImVec2(paneLeft + paneW * 0.5f, listTop - 19.0f * s), true);
    if (list.first + visible < count)
        widgets::moreArrow(dl, m, ImVec2(paneLeft + paneW * 0.5f, listBottom + 19.0f * s), false);

    // A hover moves the focus only in a frame where the pointer acts.
    if (pointerActs && hovered >= 0) {
        list.index = hovered;
        railActive = false;
    }
    // A positive wheel moves up. Moves are capped at the row count per frame, and a scroll also
    // moves the focus into the rows.
    const bool overList = ctx.hovered && inSpan(ctx.mouse.x, paneLeft, right) && inSpan(ctx.mouse.y, listTop, y0 + H);
    const int steps = takeWheelSteps(wheelRest, overList ? ctx.wheel : 0.0f);
    if (steps != 0) {
        for (int k = 0; k < std::min(std::abs(steps), count); ++k)
            list.move(steps > 0 ? -1 : 1);
        railActive = false;
    }
    remember();

    if (!ctx.clicked)
        return;
    if (hovered >= 0) {
        // The hovered row of this frame; the check keeps a catalogue that
        // shrank meanwhile from being read past its end.
        if (hovered >= (int)rows.size() || list.index != hovered)
            return;
        const SettingRow r = rows[(size_t)hovered];
        // A click on the left half, or on a row without choices, accepts. On the right half it
        // steps toward the side of the value's centre that was clicked.
        if (r.choices.empty() || ctx.mouse.x < paneLeft + paneW * 0.5f) {
            accept();
        } else if (!r.locked) {
            // A row with no recorded centre falls back to the pane's right edge, so such a click
            // steps back.
            const float centre = (size_t)hovered < valueCenters.size() ? valueCenters[(size_t)hovered] : right;
            const int n = stepIndex(r, centre > ctx.mouse.x ? -1 : 1, false);
            if (n != r.index)
                host.setSetting(r.key, n);
        }
    } else if (hoveredGroup >= 0) {
        confirmGroup();
    }
}

void SettingsScreen::drawRow(const DrawCtx &ctx, int i, ImVec2 pos, ImVec2 size, float f)
{
    if (i < 0 || i >= (int)rows.size())
        return;
    ImDrawList *dl = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const theme::Palette &pal = theme::pal();
    const float s = m.scale;
    const SettingRow &r = rows[(size_t)i];

    // k grows with the focus f from 1 at f=0 to focusZoom at f=1; L, R and T grow the box about
    // its centre.
    const float k = 1.0f + (m.focusZoom - 1.0f) * f;
    const float L = pos.x + size.x * 0.5f - size.x * k * 0.5f;
    const float R = pos.x + size.x * 0.5f + size.x * k * 0.5f;
    const float T = pos.y + size.y * 0.5f - size.y * k * 0.5f;
    const float Hk = size.y * k;
    // New entries default to R until this row's value is drawn.
    valueCenters.resize(rows.size(), R);

    const float t = m.body * (1.0f + 0.08f * f);
    const float c = m.caption * (1.0f + 0.08f * f);
    const ImU32 colour = r.locked ? pal.muted : pal.text;
    // The inset grows with k: at k=1 it is kInset*s.
    const float h = (0.4f * k + 0.6f) * kInset * s;
    const float arrowW = kChevron * s * k;
    const float stroke = 3.0f * s;

    static const RowLayout kNoLayout;
    const RowLayout &l = (size_t)i < layout.size() ? layout[(size_t)i] : kNoLayout;
    const float labelBlock = labelBlockOf(l.labelLines.size(), t, 4.0f * s);
    widgets::textLines(dl, t, ImVec2(L + h, T + (Hk - labelBlock) * 0.5f), colour, l.labelLines, 4.0f * s, false);

    const float noteBlock = noteBlockOf(l.noteLines.size(), c, s);
    // Centres the value line and its note block together in the zoomed height.
    const float V = T + (Hk - (t + noteBlock)) * 0.5f;
    const float middle = V + t * 0.5f;
    const float a = R - h - arrowW;
    const auto rightChevron = [&] {
        chevron(dl, ImVec2(a, middle - arrowW), ImVec2(a + arrowW, middle), ImVec2(a, middle + arrowW), pal.muted,
                stroke);
    };

    if (r.choices.empty()) {
        if (!r.locked)
            rightChevron();
        return;
    }
    const int count = (int)r.choices.size();
    // The index is clamped only for the shown value. The chevrons test the raw index, so each
    // appears only when a neighbouring choice exists.
    const int index = std::clamp(r.index, 0, count - 1);
    const std::string &value = r.choices[(size_t)index];
    // The value gets half the inner width, minus its chevron and a gap.
    const float room = std::max(((R - L) - 2.0f * h) * 0.5f - arrowW - kInset * s * k, 0.0f);
    const float width = std::min(widgets::textWidth(t, value), room);
    const float valueLeft = a - kInset * s * k - width;
    widgets::text(dl, t, ImVec2(valueLeft, V), colour, value, std::max(width, 1.0f));
    valueCenters[(size_t)i] = valueLeft + width * 0.5f;

    if (!r.locked) {
        if (r.index - 1 >= 0 && r.index - 1 < count) {
            const float b = valueLeft - kInset * s * k;
            chevron(dl, ImVec2(b, middle - arrowW), ImVec2(b - arrowW, middle), ImVec2(b, middle + arrowW), pal.muted,
                    stroke);
        }
        if (r.index + 1 >= 0 && r.index + 1 < count)
            rightChevron();
    }
    // Notes start at R - h, below the value line.
    if (!l.noteLines.empty())
        widgets::textLines(dl, c, ImVec2(R - h, V + t + 4.0f * s), pal.muted, l.noteLines, 2.0f * s, true);
}

// Draws the groups as full rows of the in-game menu, each with its count of settings.
void SettingsScreen::drawGroups(const DrawCtx &ctx, float x, float w, bool pointerActs)
{
    ImDrawList *dl = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float x0 = ctx.origin.x;
    const float y0 = ctx.origin.y;
    const float H = ctx.size.y;
    const int count = (int)groups.size();

    widgets::text(dl, m.small, ImVec2(x, y0), theme::pal().muted, "Settings \xC2\xB7 " + countText(groups.size(), "group"),
                  w);
    const float listTop = y0 + kListTop * s;
    const float avail = std::max(1.0f, y0 + H - listTop);
    const float pitch = kGroupPitch * s;
    const int visible = visibleOf(avail, kRowGap * s, pitch, count, kArrowRoom * s);
    railPage = visible;
    rail.first = std::clamp(rail.first, 0, std::max(count - visible, 0));
    rail.scrollToShow(visible);
    const float offset = railScroll.follow((float)rail.first * pitch, s, pitch, false, ctx.now);
    const float listBottom = listTop + (float)visible * pitch - kRowGap * s;
    // The key is always 0 here, unlike the rows, which pass the group generation.
    groupTweens.update(count, rail.index, 0, ctx.now);

    const float clipTop = listTop - 12.0f * s;
    const float clipBottom = listBottom + 8.0f * s;
    int hovered = -1;
    dl->PushClipRect(ImVec2(x0, clipTop), ImVec2(x0 + ctx.size.x, clipBottom), true);
    for (int k = 0; k < count; ++k) {
        const float y = listTop + (float)k * pitch - offset;
        if (y + kGroupHeight * s < clipTop || y > clipBottom)
            continue;
        widgets::RowArgs args;
        args.label = groups[(size_t)k].label;
        args.value = countText((size_t)((size_t)k < groupCounts.size() ? groupCounts[(size_t)k] : 0), "setting");
        args.focus = k == rail.index ? groupTweens.at(k, ctx.now) : 0.0f;
        // The hover comes from widgets::row and is kept only inside the visible band.
        const bool over = widgets::row(dl, m, ImVec2(x, y), ImVec2(w, kGroupHeight * s), args);
        if (over && inSpan(ctx.mouse.y, listTop, listBottom))
            hovered = k;
    }
    dl->PopClipRect();
    if (rail.first > 0)
        widgets::moreArrow(dl, m, ImVec2(x + w * 0.5f, listTop - 19.0f * s), true);
    if (rail.first + visible < count)
        widgets::moreArrow(dl, m, ImVec2(x + w * 0.5f, listBottom + 19.0f * s), false);

    const bool overList = ctx.hovered && inSpan(ctx.mouse.x, x, x + w) && inSpan(ctx.mouse.y, y0, y0 + H);
    const int steps = takeWheelSteps(wheelRest, overList ? ctx.wheel : 0.0f);
    // Each wheel step moves one group through selectGroup, so the old focus is saved on every
    // move.
    for (int k = 0; k < std::min(std::abs(steps), count); ++k) {
        LinearFocus moved = rail;
        if (moved.move(steps > 0 ? -1 : 1))
            selectGroup(moved.index);
    }
    if (pointerActs && hovered >= 0)
        selectGroup(hovered);
    remember();
    // A click on a group selects it above, then confirmGroup opens its rows if it has any.
    if (ctx.clicked && hovered >= 0)
        confirmGroup();
}

}  // namespace tv
}  // namespace cx
