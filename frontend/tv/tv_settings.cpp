// TV mode's Settings screen: the groups of the host's settings catalogue as a
// rail and the rows of the selected group as a list. Left and right step the
// focused row through its choices and every step goes to the host at once;
// the rows are read again before every intent and draw, so a change made
// anywhere shows at once. In the base layer both panes stand side by side,
// inside the in-game menu one at a time (first the groups, then the rows).
// The focus is kept per group in the shell's focus memory, the row both by
// position and by key so the same row is found after rows were added before
// it. UI thread only.
#include "tv/screens.h"

#include "tv/focus.h"
#include "tv/host.h"
#include "tv/shell.h"
#include "tv/tv_settings_model.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

const char kListKey[] = "settings/list";
const char kRailKey[] = "settings/rail";

// Two glyphs for one hint: one of them when the other is empty or equal,
// else both with a space between.
std::string joinGlyphs(const std::string &a, const std::string &b)
{
    if (a.empty())
        return b;
    if (b.empty() || a == b)
        return a;
    return a + " " + b;
}

bool canStepLeft(const SettingRow &r)
{
    return !r.locked && !r.choices.empty() && r.index > 0 && r.index < (int)r.choices.size();
}

class SettingsScreen : public Screen
{
public:
    SettingsScreen(Host &host, Shell &shell) : host(host), shell(shell)
    {
        groupTweens.focused = -1;
        groupTweens.key = -1;
        rowTweens.focused = -1;
        rowTweens.key = -1;
    }

    const char *id() const override { return "settings"; }

    void intent(Intent i) override
    {
        refresh();
        if (!shell.repeating)
            enteredRight = false;
        if (railActive)
            railIntent(i);
        else if (!rows.empty())
            rowsIntent(i);
        remember();
    }

    std::string focusLabel() override
    {
        refresh();
        if (groupKey.empty() || rows.empty())
            return {};
        if (railActive)
            return groups[(size_t)rail.index].label;
        return rows[(size_t)list.index].label;
    }

    std::string focusGroup() override
    {
        refresh();
        return groupKey;
    }

    bool back() override
    {
        refresh();
        if (railActive)
            return false;
        railActive = true;
        remember();
        return true;
    }

    void draw(const DrawCtx &ctx) override;

    std::vector<widgets::Hint> hints() const override
    {
        std::vector<widgets::Hint> out;
        const widgets::Hint backHint{host.glyph(Intent::Back), railActive ? (inMenu ? "Menu" : "Home") : "Groups"};
        if (railActive) {
            if (!rows.empty())
                out.push_back({host.glyph(Intent::Confirm), "Open"});
            pageHint(out, railPage < (int)groups.size());
            out.push_back(backHint);
            return out;
        }
        if (rows.empty()) {
            pageHint(out, railPage < (int)groups.size());
            out.push_back({host.glyph(Intent::Back), inMenu ? "Menu" : "Home"});
            return out;
        }
        const SettingRow &r = rows[(size_t)list.index];
        if (r.key == "more") {
            out.push_back({host.glyph(Intent::Confirm), "Open"});
        } else if (!r.choices.empty() && !r.locked) {
            out.push_back({joinGlyphs(host.glyph(Intent::Left), host.glyph(Intent::Right)), "Change"});
            out.push_back({host.glyph(Intent::Confirm), "Next"});
        }
        pageHint(out, (int)rows.size() > listPage);
        out.push_back(backHint);
        return out;
    }

    bool wide() const override { return inMenu; }

private:
    void refresh();
    void remember();
    void selectGroup(int g);
    void accept();
    void step(const SettingRow &r, int delta);
    void railIntent(Intent i);
    void rowsIntent(Intent i);
    void pageHint(std::vector<widgets::Hint> &out, bool show) const
    {
        const std::string glyph = joinGlyphs(host.glyph(Intent::PagePrev), host.glyph(Intent::PageNext));
        if (show && !glyph.empty())
            out.push_back({glyph, "Page"});
    }
    void drawRail(const DrawCtx &ctx, ImVec2 pos, ImVec2 size);
    void drawRows(const DrawCtx &ctx, ImVec2 pos, ImVec2 size);

    Host &host;
    Shell &shell;
    std::vector<SettingGroup> groups;
    std::vector<int32_t> groupCounts;
    widgets::FocusTweens groupTweens;
    std::vector<SettingRow> rows;
    float rowHeight = 0.0f;
    LinearFocus rail;
    LinearFocus list;
    std::string groupKey;
    std::string drawnGroupKey;
    int32_t generation = 0;
    bool started = false;
    bool railActive = true;
    int32_t railPage = 8;
    int32_t listPage = 8;
    bool enteredRight = false;
    widgets::FocusTweens rowTweens;
};

void SettingsScreen::refresh()
{
    std::vector<SettingRow> all = host.settingRows();
    groups = groupsOf(all);
    groupCounts.assign(groups.size(), 0);
    for (const SettingRow &r : all)
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].key == r.groupKey) {
                groupCounts[g]++;
                break;
            }

    if (!started) {
        started = true;
        railActive = inMenu || shell.focus.get(kListKey, 0) == 0;
    }

    rail.count = (int32_t)groups.size();
    rail.index = 0;
    const std::string wanted = shell.focus.getItem(kRailKey);
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].key == wanted) {
            rail.index = (int32_t)g;
            break;
        }
    rail.first = std::max(0, std::min(rail.first, std::max(rail.count - 1, 0)));

    const std::string key = groups.empty() ? std::string() : groups[(size_t)rail.index].key;
    if (key != groupKey)
        generation++;
    groupKey = key;

    rows.clear();
    for (SettingRow &r : all)
        if (r.groupKey == groupKey)
            rows.push_back(std::move(r));
    list.count = (int32_t)rows.size();

    const std::string memory = "settings/" + groupKey;
    list.index = shell.focus.get(memory, 0);
    const std::string item = shell.focus.getItem(memory);
    if (!item.empty())
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].key == item)
                list.index = (int32_t)r;
    list.index = std::max(0, std::min(list.index, std::max(list.count - 1, 0)));
    list.first = std::max(0, std::min(list.first, std::max(list.count - 1, 0)));
}

void SettingsScreen::remember()
{
    if (!inMenu)
        shell.focus.put(kListKey, railActive ? 0 : 1);
    if (groupKey.empty() || rows.empty())
        return;
    shell.focus.putItem(kRailKey, groupKey);
    shell.focus.put("settings/" + groupKey, list.index);
    shell.focus.putItem("settings/" + groupKey, rows[(size_t)list.index].key);
}

void SettingsScreen::selectGroup(int g)
{
    if (g < 0 || g >= (int)groups.size() || g == rail.index)
        return;
    remember();
    shell.focus.putItem(kRailKey, groups[(size_t)g].key);
    refresh();
}

void SettingsScreen::step(const SettingRow &r, int delta)
{
    const int n = stepIndex(r, delta, false);
    if (n != r.index)
        host.setSetting(r.key, n);
}

void SettingsScreen::accept()
{
    const SettingRow &r = rows[(size_t)list.index];
    if (r.locked)
        return;
    if (r.key == "more") {
        host.openMoreSettings();
        return;
    }
    if (r.choices.empty())
        return;
    const int n = stepIndex(r, 1, true);
    if (n != r.index)
        host.setSetting(r.key, n);
}

void SettingsScreen::railIntent(Intent i)
{
    switch (i) {
    case Intent::Up:
    case Intent::Down: {
        LinearFocus moved = rail;
        if (moved.move(i == Intent::Up ? -1 : 1))
            selectGroup(moved.index);
        break;
    }
    case Intent::Right:
    case Intent::Confirm:
        if (!rows.empty()) {
            railActive = false;
            enteredRight = i == Intent::Right;
        }
        break;
    case Intent::PagePrev:
    case Intent::PageNext: {
        const int stepBy = std::max(railPage, 1) * (i == Intent::PagePrev ? -1 : 1);
        const int count = (int)groups.size();
        const int target = std::max(0, std::min(rail.index + stepBy, std::max(count - 1, 0)));
        rail.first = std::max(0, std::min(rail.first + stepBy, std::max(count - railPage, 0)));
        if (target != rail.index)
            selectGroup(target);
        break;
    }
    default:
        break;
    }
}

void SettingsScreen::rowsIntent(Intent i)
{
    // A copy: stepping may not change the row, but the host may be asked
    // for the rows again before this call returns.
    const SettingRow r = rows[(size_t)list.index];
    switch (i) {
    case Intent::Up:
        list.move(-1);
        break;
    case Intent::Down:
        list.move(1);
        break;
    case Intent::Left:
        if (shell.repeating) {
            if (r.key != "shader" && canStepLeft(r))
                step(r, -1);
        } else if (!canStepLeft(r)) {
            railActive = true;
        } else {
            step(r, -1);
        }
        break;
    case Intent::Right:
        if (shell.repeating && (r.key == "shader" || enteredRight))
            break;
        if (!r.locked && !r.choices.empty())
            step(r, 1);
        break;
    case Intent::Confirm:
        accept();
        break;
    case Intent::PagePrev:
    case Intent::PageNext: {
        const int stepBy = std::max(listPage, 1) * (i == Intent::PagePrev ? -1 : 1);
        const int count = (int)rows.size();
        list.index = std::max(0, std::min(list.index + stepBy, std::max(count - 1, 0)));
        list.first = std::max(0, std::min(list.first + stepBy, std::max(count - listPage, 0)));
        break;
    }
    default:
        break;
    }
}

// A plain drawing until the screen gets its own: kit rows, the focused one
// highlighted, each list scrolled to keep its focus in view.
void SettingsScreen::draw(const DrawCtx &ctx)
{
    refresh();
    if (!ctx.drawList)
        return;
    const Metrics &m = ctx.metrics;
    rowHeight = 2.4f * m.body;
    if (drawnGroupKey != groupKey) {
        drawnGroupKey = groupKey;
        list.first = 0;
    }
    if (inMenu) {
        if (railActive)
            drawRail(ctx, ctx.origin, ctx.size);
        else
            drawRows(ctx, ctx.origin, ctx.size);
        return;
    }
    const float railWidth = std::max(0.0f, ctx.size.x * 0.3f);
    drawRail(ctx, ctx.origin, ImVec2(railWidth, ctx.size.y));
    const float gap = m.marginX * 0.5f;
    drawRows(ctx, ImVec2(ctx.origin.x + railWidth + gap, ctx.origin.y),
             ImVec2(std::max(0.0f, ctx.size.x - railWidth - gap), ctx.size.y));
}

void SettingsScreen::drawRail(const DrawCtx &ctx, ImVec2 pos, ImVec2 size)
{
    const float pitch = rowHeight * 1.1f;
    railPage = std::max(1, (int)(size.y / pitch));
    rail.scrollToShow(railPage);
    groupTweens.update((int)groups.size(), railActive || !inMenu ? rail.index : -1, 0, ctx.now);
    for (int g = rail.first; g < (int)groups.size() && g < rail.first + railPage; ++g) {
        widgets::RowArgs args;
        args.label = groups[(size_t)g].label;
        args.focus = railActive ? groupTweens.at(g, ctx.now) : (g == rail.index ? 0.35f : 0.0f);
        widgets::row(ctx.drawList, ctx.metrics, ImVec2(pos.x, pos.y + (float)(g - rail.first) * pitch),
                     ImVec2(size.x, rowHeight), args);
    }
}

void SettingsScreen::drawRows(const DrawCtx &ctx, ImVec2 pos, ImVec2 size)
{
    const float pitch = rowHeight * 1.1f;
    listPage = std::max(1, (int)(size.y / pitch));
    list.scrollToShow(listPage);
    rowTweens.update((int)rows.size(), railActive ? -1 : list.index, generation, ctx.now);
    for (int r = list.first; r < (int)rows.size() && r < list.first + listPage; ++r) {
        const SettingRow &row = rows[(size_t)r];
        widgets::RowArgs args;
        args.label = row.label;
        args.note = row.note;
        args.enabled = !row.locked;
        if (row.index >= 0 && row.index < (int)row.choices.size())
            args.value = row.choices[(size_t)row.index];
        args.focus = rowTweens.at(r, ctx.now);
        widgets::row(ctx.drawList, ctx.metrics, ImVec2(pos.x, pos.y + (float)(r - list.first) * pitch),
                     ImVec2(size.x, rowHeight), args);
    }
}

}  // namespace

std::unique_ptr<Screen> makeSettingsScreen(Host &host, Shell &shell)
{
    return std::make_unique<SettingsScreen>(host, shell);
}

}  // namespace tv
}  // namespace cx
