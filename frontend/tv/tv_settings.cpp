// The Settings screen's state and navigation: how it follows the catalogue,
// moves between the rail and the rows, steps choices, remembers its focus
// and names its hints. Its drawing is in tv_settings_draw.
#include "tv/tv_settings_screen.h"

#include "tv/screens.h"

#include "tv/focus.h"
#include "tv/host.h"
#include "tv/shell.h"
#include "tv/tv_settings_model.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

// The list flag holds 0 while the rail has the focus and 1 while the rows do; the first refresh
// reads it to pick the starting pane. The rail entry holds the selected group's key, not its
// position.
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

// Index 0, a locked row, a row without choices or an out-of-range index all give false, and
// rowsIntent then sends a fresh Left back to the rail instead of stepping.
bool canStepLeft(const SettingRow &r)
{
    return !r.locked && !r.choices.empty() && r.index > 0 && r.index < (int)r.choices.size();
}

}  // namespace

SettingsScreen::SettingsScreen(Host &host, Shell &shell) : host(host), shell(shell)
{
    groupTweens.focused = -1;
    groupTweens.key = -1;
    rowTweens.focused = -1;
    rowTweens.key = -1;
}

// Refreshing first makes the rows and indices match the host's current catalogue before the intent
// acts on them. A fresh, non-repeating press clears enteredRight, so only the held Right that
// entered the rows is swallowed.
void SettingsScreen::intent(Intent i)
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

// An empty group gives an empty label even while the rail has the focus.
std::string SettingsScreen::focusLabel()
{
    refresh();
    if (groupKey.empty() || rows.empty())
        return {};
    if (railActive)
        return groups[(size_t)rail.index].label;
    return rows[(size_t)list.index].label;
}

std::string SettingsScreen::focusGroup()
{
    refresh();
    return groupKey;
}

// On the rail, false lets the caller leave the screen. From the rows, Back returns to the rail and
// reports that it handled the press.
bool SettingsScreen::back()
{
    refresh();
    if (railActive)
        return false;
    railActive = true;
    remember();
    return true;
}

std::vector<widgets::Hint> SettingsScreen::hints() const
{
    std::vector<widgets::Hint> out;
    // From the rail, Back leaves to the menu or home; from the rows it returns to the groups.
    const widgets::Hint backHint{host.glyph(Intent::Back), railActive ? (inMenu ? "Menu" : "Home") : "Groups"};
    if (railActive) {
        if (!rows.empty())
            out.push_back({host.glyph(Intent::Confirm), "Open"});
        // railPage is the number of visible rail entries that the last draw found, so the Page
        // hint appears only when some groups do not fit.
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
    // A "more" row opens further settings. A choice row that is not locked offers both Left/Right
    // changes and Confirm, which steps forward.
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

void SettingsScreen::pageHint(std::vector<widgets::Hint> &out, bool show) const
{
    // The Page hint is dropped when the host has no glyph for either paging intent.
    const std::string glyph = joinGlyphs(host.glyph(Intent::PagePrev), host.glyph(Intent::PageNext));
    if (show && !glyph.empty())
        out.push_back({glyph, "Page"});
}

// Rebuilds everything from the host on every call. A row whose groupKey matches no group is
// counted nowhere.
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

    // Runs only on the first refresh. The in-game menu always opens on the rail; otherwise the
    // rail is chosen unless the saved flag is nonzero.
    if (!started) {
        started = true;
        railActive = inMenu || shell.focus.get(kListKey, 0) == 0;
    }

    rail.count = (int32_t)groups.size();
    // Finds the rail position from the remembered key, falling back to 0 when no key is saved or
    // its group is gone.
    rail.index = 0;
    const std::string wanted = shell.focus.getItem(kRailKey);
    for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g].key == wanted) {
            rail.index = (int32_t)g;
            break;
        }
    // Clamps first to [0, count-1]. With 0 groups, max(-1, 0) keeps it at 0.
    rail.first = std::max(0, std::min(rail.first, std::max(rail.count - 1, 0)));

    const std::string key = groups.empty() ? std::string() : groups[(size_t)rail.index].key;
    // generation changes only when a different group is shown; draw passes it to rowTweens.update.
    if (key != groupKey)
        generation++;
    groupKey = key;

    rows.clear();
    // The rows are moved out of `all`, which is not read after this loop.
    for (SettingRow &r : all)
        if (r.groupKey == groupKey)
            rows.push_back(std::move(r));
    list.count = (int32_t)rows.size();

    const std::string memory = "settings/" + groupKey;
    // The saved index comes first. The saved row key then overrides it if that row still exists,
    // so the focus follows a row that moved. A saved 7 with 5 rows clamps to 4, and 0 rows give 0.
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
    // The menu never writes the flag; it always starts on the rail anyway.
    if (!inMenu)
        shell.focus.put(kListKey, railActive ? 0 : 1);
    // Group and row memory need a row to index into.
    if (groupKey.empty() || rows.empty())
        return;
    shell.focus.putItem(kRailKey, groupKey);
    shell.focus.put("settings/" + groupKey, list.index);
    shell.focus.putItem("settings/" + groupKey, rows[(size_t)list.index].key);
}

void SettingsScreen::selectGroup(int g)
{
    // Out-of-range indices and the current group are ignored. The old group's focus is saved
    // first. The new key is then written so that refresh resolves it to rail.index.
    if (g < 0 || g >= (int)groups.size() || g == rail.index)
        return;
    remember();
    shell.focus.putItem(kRailKey, groups[(size_t)g].key);
    refresh();
}

// The host is called only when stepIndex yields a different index, so a step that stays put sets
// nothing.
void SettingsScreen::step(const SettingRow &r, int delta)
{
    const int n = stepIndex(r, delta, false);
    if (n != r.index)
        host.setSetting(r.key, n);
}

void SettingsScreen::accept()
{
    if (rows.empty())
        return;
    const SettingRow &r = rows[(size_t)list.index];
    if (r.locked)
        return;
    if (r.key == "more") {
        host.openMoreSettings();
        return;
    }
    if (r.choices.empty())
        return;
    // Confirm calls stepIndex with its last argument true, where Left/Right pass false.
    const int n = stepIndex(r, 1, true);
    if (n != r.index)
        host.setSetting(r.key, n);
}

void SettingsScreen::confirmGroup()
{
    refresh();
    if (!shell.repeating)
        enteredRight = false;
    // The rows are entered only when the selected group has any.
    if (railActive) {
        if (!rows.empty())
            railActive = false;
    } else if (!rows.empty()) {
        accept();
    }
    remember();
}

void SettingsScreen::railIntent(Intent i)
{
    switch (i) {
    case Intent::Up:
    case Intent::Down: {
        // A copy is moved, so rail.index changes only through selectGroup, which saves the old
        // focus and refreshes.
        LinearFocus moved = rail;
        if (moved.move(i == Intent::Up ? -1 : 1))
            selectGroup(moved.index);
        break;
    }
    case Intent::Right:
    case Intent::Confirm:
        if (!rows.empty()) {
            railActive = false;
            // Marks entry by Right rather than Confirm, so auto-repeats of that same held Right do
            // not step the first row.
            enteredRight = i == Intent::Right;
        }
        break;
    case Intent::PagePrev:
    case Intent::PageNext: {
        // Pages by the visible count, at least 1. With railPage 5, index 2 and 12 groups, PageNext
        // targets 7 and moves first by 5, capped at 12-5=7.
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
        // A held Left only steps and never leaves to the rail, and it does not repeat on the
        // "shader" row. A fresh Left that cannot step returns to the rail.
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
        // A held Right does not repeat on the "shader" row, nor after it entered the rows from the
        // rail.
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
        // Pages the rows by listPage, clamping the index to the last row and first to
        // count-listPage.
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

std::unique_ptr<Screen> makeSettingsScreen(Host &host, Shell &shell)
{
    return std::make_unique<SettingsScreen>(host, shell);
}

}  // namespace tv
}  // namespace cx
