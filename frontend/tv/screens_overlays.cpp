// The Overlays screen: the in-game menu's list of on/off switches for what
// is drawn over the running game (frame rate, keypad, controls, debug
// windows). The screen knows no overlay itself: the rows come from the host
// anew on every draw and intent, and a switch goes back to the host. Its
// focus lives in the shell's focus memory as a position and as the row's
// key, the key winning, so the menu reopens the list on the same switch
// even when rows came or went meanwhile. UI thread only.
#include "tv/screens.h"

#include "desktop/theme.h"
#include "tv/focus.h"
#include "tv/host.h"
#include "tv/list_scroll.h"
#include "tv/shell.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

const char kMemoryKey[] = "overlays";
constexpr float kRowHeight = 72.0f;
constexpr float kNoteRowHeight = 112.0f; // a note that needs a second line
constexpr float kRowGap = 14.0f;
constexpr float kPad = 24.0f;

// Switching these shows something over the game at once: the menu leaves.
bool closesMenu(const std::string &key)
{
    return key == "keypad" || key == "controls";
}

float rowHeight(const ToggleRow &row, float rowWidth, const Metrics &m)
{
    if (row.note.empty())
        return kRowHeight * m.scale;
    const float wrap = std::max(1.0f, rowWidth - 2.0f * kPad * m.scale);
    const bool twoLines = widgets::textSize(m.caption, row.note, wrap).y > 1.5f * m.caption;
    return (twoLines ? kNoteRowHeight : kRowHeight) * m.scale;
}

class OverlaysScreen : public Screen
{
public:
    OverlaysScreen(Host &host, Shell &shell) : host(host), shell(shell) {}

    const char *id() const override { return "overlays"; }

    void intent(Intent i) override
    {
        refresh();
        switch (i) {
        case Intent::Down:
            step(1);
            break;
        case Intent::Up:
            step(-1);
            break;
        case Intent::Confirm:
            toggle();
            break;
        default:
            break;
        }
    }

    // From the last refresh.
    std::vector<widgets::Hint> hints() const override
    {
        std::vector<widgets::Hint> out;
        if (focusValid() && rows[(size_t)focus].enabled)
            out.push_back({host.glyph(Intent::Confirm), "Toggle"});
        out.push_back({host.glyph(Intent::Back), "Menu"});
        return out;
    }

    void draw(const DrawCtx &ctx) override;

private:
    bool focusValid() const { return focus >= 0 && (size_t)focus < rows.size(); }

    void refresh()
    {
        rows = host.overlayRows();
        focus = -1;
        if (rows.empty())
            return;
        int wanted = shell.focus.get(kMemoryKey, 0);
        const std::string key = shell.focus.getItem(kMemoryKey);
        if (!key.empty())
            for (size_t i = 0; i < rows.size(); i++)
                if (rows[i].key == key)
                    wanted = (int)i;
        setFocus(std::clamp(wanted, 0, (int)rows.size() - 1));
    }

    void setFocus(int index)
    {
        focus = index;
        shell.focus.put(kMemoryKey, index);
        shell.focus.putItem(kMemoryKey, rows[(size_t)index].key);
    }

    // One row up (delta -1) or down; nothing at the ends.
    void step(int delta)
    {
        const int next = focus + delta;
        if (focus >= 0 && next >= 0 && (size_t)next < rows.size())
            setFocus(next);
    }

    void toggle()
    {
        if (!focusValid() || !rows[(size_t)focus].enabled)
            return;
        // A copy: closing the menu retires this screen.
        const std::string key = rows[(size_t)focus].key;
        host.toggleOverlay(key);
        if (closesMenu(key))
            shell.closeMenu();
    }

    void drawRow(const DrawCtx &ctx, const ToggleRow &row, ImVec2 pos, ImVec2 size, float f);

    Host &host;
    Shell &shell;
    std::vector<ToggleRow> rows;
    int32_t focus = -1;
    ListScroll scroll;
    widgets::FocusTweens tweens;
    PointerMemory pointer;
};

// The card is the kit's row; label, value and note are placed here so that
// the note may wrap under the label and the value keeps its height.
void OverlaysScreen::drawRow(const DrawCtx &ctx, const ToggleRow &row, ImVec2 pos, ImVec2 size, float f)
{
    const theme::Palette &pal = theme::pal();
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float z = 1.0f + (m.focusZoom - 1.0f) * f;
    const float labelSize = m.body * (1.0f + 0.08f * f);
    const float p = (0.4f * z + 0.6f) * kPad * s;
    const float zoomedW = size.x * z;
    const float left = pos.x + (size.x - zoomedW) * 0.5f;
    const float right = left + zoomedW;
    const std::string value = row.on ? "On" : "Off";
    const float valueW = widgets::textWidth(labelSize, value);
    const float wrap = std::max(1.0f, zoomedW - 2.0f * p);
    const float noteH = row.note.empty() ? 0.0f : widgets::textSize(m.caption, row.note, wrap).y + 4.0f * s;
    const float labelY = pos.y + size.y * 0.5f - (labelSize + noteH) * 0.5f;
    widgets::text(ctx.drawList, labelSize, ImVec2(left + p, labelY), row.enabled ? pal.text : pal.muted, row.label,
                  std::max(1.0f, zoomedW - 3.0f * p - valueW));
    widgets::text(ctx.drawList, labelSize, ImVec2(right - p - valueW, labelY),
                  row.enabled && row.on ? pal.text : pal.muted, value);
    if (!row.note.empty())
        widgets::text(ctx.drawList, m.caption, ImVec2(left + p, labelY + labelSize + 4.0f * s), pal.muted, row.note,
                      0.0f, wrap);
}

void OverlaysScreen::draw(const DrawCtx &ctx)
{
    refresh();
    if (rows.empty() || !ctx.drawList)
        return;
    ImDrawList *list = ctx.drawList;
    const Metrics &m = ctx.metrics;
    const float s = m.scale;
    const float x = ctx.origin.x;
    const float y = ctx.origin.y;
    const float w = ctx.size.x;
    const float h = ctx.size.y;
    const double now = ctx.now;

    // Room at the sides for a zoomed, outlined row.
    const float inset = (m.focusZoom - 1.0f) * 0.5f * w + 2.0f * m.focusRing;
    const float rw = std::max(1.0f, w - 2.0f * inset);
    const float rx = x + inset;

    std::vector<float> heights(rows.size());
    std::vector<float> offsets(rows.size());
    float total = 0.0f;
    for (size_t i = 0; i < rows.size(); i++) {
        heights[i] = rowHeight(rows[i], rw, m);
        offsets[i] = total;
        total += heights[i] + kRowGap * s;
    }
    total -= kRowGap * s;

    const float top = y + 12.0f * s;
    // A list that does not fit leaves room for the lower arrow.
    const float bandEnd = total > (y + h) - top ? y + h - 24.0f * s : y + h;
    const float visible = bandEnd - top;
    const size_t f = (size_t)focus;
    const float aim = ListScroll::keepInView(scroll.target, offsets[f], heights[f], visible, total);
    const float v = scroll.follow(aim, s, false, now);
    tweens.update((int)rows.size(), focus, 0, now);
    const bool moved = pointer.moved(ctx.mouse);

    int hovered = -1;
    const float clipTop = top - 12.0f * s;
    list->PushClipRect(ImVec2(x, clipTop), ImVec2(x + w, bandEnd), true);
    for (size_t i = 0; i < rows.size(); i++) {
        const float r = top + offsets[i] - v;
        if (r + heights[i] < clipTop || r > bandEnd)
            continue;
        widgets::RowArgs card;
        card.focus = i == f ? tweens.at((int)i, now) : 0.0f;
        const ImVec2 pos(rx, r);
        const ImVec2 size(rw, heights[i]);
        if (widgets::row(list, m, pos, size, card) && ctx.mouse.y >= top && ctx.mouse.y < bandEnd)
            hovered = (int)i;
        drawRow(ctx, rows[i], pos, size, card.focus);
    }
    list->PopClipRect();
    if (v > 0.5f)
        widgets::moreArrow(list, m, ImVec2(rx + rw * 0.5f, top - 4.0f * s), true);
    if (total - 0.5f > v + visible)
        widgets::moreArrow(list, m, ImVec2(rx + rw * 0.5f, y + h - 10.0f * s), false);

    if (hovered >= 0 && (moved || ctx.clicked))
        setFocus(hovered);
    const bool overRows = ctx.hovered && ctx.mouse.x >= rx && ctx.mouse.x < rx + rw && ctx.mouse.y >= top &&
                          ctx.mouse.y < bandEnd;
    const int steps = pointer.wheelSteps(overRows ? ctx.wheel : 0.0f);
    for (int k = 0; k < std::min(std::abs(steps), (int)rows.size()); k++)
        step(steps > 0 ? -1 : 1);
    if (hovered >= 0 && ctx.clicked)
        toggle();
}

}  // namespace

std::unique_ptr<Screen> makeOverlaysScreen(Host &host, Shell &shell)
{
    return std::make_unique<OverlaysScreen>(host, shell);
}

}  // namespace tv
}  // namespace cx
