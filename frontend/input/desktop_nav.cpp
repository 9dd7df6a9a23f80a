/*
 * Keeps keyboard and gamepad focus on a desktop of four regions: favourites, recent, grid and save
 * states. It turns tv intents into focus moves and DeskCmd commands. While the states list is
 * non-empty it is the only active region; otherwise every non-empty other region is active.
 * setLists installs each screen's lists and restores focus from `memory`, by item key first and
 * stored index second. apply and focusIndex write the focus back. Any focus change raises
 * scrollRequest, which takeScroll reads once.
 */
#include "input/desktop_nav.h"

#include <algorithm>
#include <utility>

namespace cx {

namespace {

// Indexed by region; forms memory keys such as "<screen>/grid".
const char *const kDeskRegionWords[kDeskRegions] = {"fav", "recent", "grid", "states"};

bool deskRegionValid(int region)
{
    return region >= 0 && region < kDeskRegions;
}

// Example: 9 in a list of 5 gives 4, and -3 gives 0; an empty list gives 0.
int deskClampIndex(int index, size_t size)
{
    if (size == 0)
        return 0;
    return std::clamp(index, 0, static_cast<int>(size) - 1);
}

}  // namespace

const std::vector<DeskItem> &DesktopNav::list(int r) const
{
    // An invalid region gets an empty list, so callers only need to test empty().
    static const std::vector<DeskItem> none;
    switch (r) {
    case DeskFav:
        return lists.favorites;
    case DeskRecent:
        return lists.recent;
    case DeskGrid:
        return lists.grid;
    case DeskStates:
        return lists.states;
    default:
        return none;
    }
}

bool DesktopNav::active(int r) const
{
    // With states present only DeskStates qualifies; without them any non-empty region other than
    // states does.
    if (!deskRegionValid(r) || list(r).empty())
        return false;
    return lists.states.empty() ? r != DeskStates : r == DeskStates;
}

std::string DesktopNav::memKey(int r) const
{
    return screen + "/" + (deskRegionValid(r) ? kDeskRegionWords[r] : "");
}

int DesktopNav::resolve(int r) const
{
    // The stored item key wins, so focus follows an item that moved within a changed list.
    // Otherwise the stored index is used, clamped; it is 0 when nothing is stored.
    const std::vector<DeskItem> &items = list(r);
    if (items.empty())
        return 0;
    const std::string key = memKey(r);
    const std::string item = memory.getItem(key);
    if (!item.empty()) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].key == item)
                return static_cast<int>(i);
    }
    return deskClampIndex(memory.get(key, 0), items.size());
}

void DesktopNav::remember()
{
    // Inactive regions keep whatever was stored before, while the current region is stored even
    // when inactive.
    for (int r = 0; r < kDeskRegions; ++r) {
        if (!active(r))
            continue;
        const std::vector<DeskItem> &items = list(r);
        const int i = deskClampIndex(index[r], items.size());
        memory.put(memKey(r), i);
        memory.putItem(memKey(r), items[static_cast<size_t>(i)].key);
    }
    memory.put(screen + "/region", region);
}

void DesktopNav::settle()
{
    // When no region is active, region stays as it was.
    if (active(region))
        return;
    // Nearest first; at equal distance the region further down the screen.
    for (int d = 1; d < kDeskRegions; ++d) {
        for (int r : {region + d, region - d}) {
            if (active(r)) {
                region = r;
                return;
            }
        }
    }
}

void DesktopNav::focusIndex(int r, int i)
{
    // Requests for an inactive region are ignored; an accepted one is stored at once.
    if (!active(r))
        return;
    region = r;
    index[r] = deskClampIndex(i, list(r).size());
    remember();
}

std::string DesktopNav::focusedKey() const
{
    if (!active(region))
        return std::string();
    const std::vector<DeskItem> &items = list(region);
    return items[static_cast<size_t>(deskClampIndex(index[region], items.size()))].key;
}

void DesktopNav::setLists(const std::string &screenName, DeskLists newLists)
{
    // The old focus is captured before the lists are replaced, so a change can be detected after
    // re-resolving.
    const bool newScreen = !hasScreen || screenName != screen;
    const int oldRegion = region;
    const int oldIndex = deskRegionValid(region) ? index[region] : 0;
    const std::string oldKey = focusedKey();

    screen = screenName;
    hasScreen = true;
    lists = std::move(newLists);
    // At least one column keeps the grid-entry column, min(from, cols - 1), from going negative.
    if (lists.cols < 1)
        lists.cols = 1;
    // Each region is re-resolved from memory, which remember keeps current, so the focused item
    // keeps focus by key.
    for (int r = 0; r < kDeskRegions; ++r)
        index[r] = resolve(r);

    if (newScreen) {
        const int stored = memory.get(screen + "/region", -1);
        // With no valid stored region the grid is tried first, and states whenever they are
        // present.
        int target = deskRegionValid(stored) ? stored : DeskGrid;
        if (list(target).empty() || !active(target))
            target = lists.states.empty() ? DeskGrid : DeskStates;
        region = target;
        settle();
        remember();
        scrollRequest = true;
        return;
    }

    settle();
    remember();
    // On the same screen a scroll is asked for only when focus actually changed.
    if (region != oldRegion || index[region] != oldIndex || focusedKey() != oldKey)
        scrollRequest = true;
}

bool DesktopNav::focused(int r, int i) const
{
    return r == region && active(r) && index[r] == i;
}

bool DesktopNav::takeScroll()
{
    const bool request = scrollRequest;
    scrollRequest = false;
    return request;
}

bool DesktopNav::go(int r, int i)
{
    // Active status is not checked and nothing is stored here; apply stores everything after the
    // batch.
    if (!deskRegionValid(r) || list(r).empty())
        return false;
    const int clamped = deskClampIndex(i, list(r).size());
    const bool changed = r != region || clamped != index[r];
    region = r;
    index[r] = clamped;
    return changed;
}

void DesktopNav::enter(int target, int targetIndex)
{
    // go's result is ignored: entering a region always asks for a scroll, even at the same index.
    go(target, targetIndex);
    scrollRequest = true;
}

void DesktopNav::moveGrid(tv::Intent intent)
{
    // move only passes directions, so the default branch means Right.
    tv::GridFocus g{static_cast<int32_t>(lists.grid.size()), lists.cols, index[DeskGrid], 0};
    int dx = 0, dy = 0;
    switch (intent) {
    case tv::Intent::Up:
        dy = -1;
        break;
    case tv::Intent::Down:
        dy = 1;
        break;
    case tv::Intent::Left:
        dx = -1;
        break;
    default:
        dx = 1;
        break;
    }
    const int edge = g.move(dx, dy);
    if (edge == tv::GridFocus::Moved) {
        index[DeskGrid] = g.index;
        scrollRequest = true;
        return;
    }
    // Only the top edge leads somewhere: to the strip right above the grid.
    if (edge != tv::GridFocus::TopEdge)
        return;
    // Each strip keeps its own remembered index instead of taking the grid column.
    if (!lists.recent.empty())
        enter(DeskRecent, index[DeskRecent]);
    else if (!lists.favorites.empty())
        enter(DeskFav, index[DeskFav]);
}

void DesktopNav::moveStates(tv::Intent intent)
{
    // States form one list: Up and Left step back, Down and Right forward.
    const bool back = intent == tv::Intent::Up || intent == tv::Intent::Left;
    tv::LinearFocus f{static_cast<int32_t>(lists.states.size()), index[DeskStates], 0};
    if (f.move(back ? -1 : 1)) {
        index[DeskStates] = f.index;
        scrollRequest = true;
    }
}

void DesktopNav::moveStrip(tv::Intent intent)
{
    const int r = region;
    switch (intent) {
    case tv::Intent::Left:
    case tv::Intent::Right: {
        tv::LinearFocus f{static_cast<int32_t>(list(r).size()), index[r], 0};
        if (f.move(intent == tv::Intent::Left ? -1 : 1)) {
            index[r] = f.index;
            scrollRequest = true;
        }
        return;
    }
    case tv::Intent::Up:
        // Up from favourites does nothing, since nothing is above it.
        if (r == DeskRecent && !lists.favorites.empty())
            enter(DeskFav, index[DeskFav]);
        return;
    default: {
        // Down carries the position across: the same index into the strip
        // below, the same column of the first row into the grid.
        const int from = index[r];
        // Example: index 7 with 5 columns enters the grid at 4; go then clamps further if the grid
        // is shorter.
        if (r == DeskFav && !lists.recent.empty())
            enter(DeskRecent, from);
        else if (!lists.grid.empty())
            enter(DeskGrid, std::min(from, lists.cols - 1));
        return;
    }
    }
}

void DesktopNav::move(tv::Intent intent)
{
    if (!tv::isDirection(intent))
        return;
    const bool statesShown = !lists.states.empty();
    if (region == DeskStates) {
        if (statesShown)
            moveStates(intent);
        return;
    }
    // While states are shown, only the states region can move.
    if (statesShown || !deskRegionValid(region) || list(region).empty())
        return;
    if (region == DeskGrid)
        moveGrid(intent);
    else
        moveStrip(intent);
}

void DesktopNav::jump(int direction)
{
    // Only the grid in a screen without states jumps; the new index comes from the items' names
    // via tv::jumpInitial.
    if (region != DeskGrid || lists.grid.empty() || !lists.states.empty())
        return;
    std::vector<std::string> names;
    names.reserve(lists.grid.size());
    for (const DeskItem &item : lists.grid)
        names.push_back(item.name);
    const int to = tv::jumpInitial(names, index[DeskGrid], direction);
    if (to != index[DeskGrid]) {
        index[DeskGrid] = to;
        scrollRequest = true;
    }
}

std::vector<DeskCmd> DesktopNav::apply(const std::vector<tv::Intent> &intents)
{
    std::vector<DeskCmd> out;
    // The key is read at the time the intent is handled, so a move earlier in the same batch is
    // taken into account.
    auto onItem = [&](int32_t kind) {
        if (active(region))
            out.push_back({kind, focusedKey()});
    };
    for (tv::Intent intent : intents) {
        switch (intent) {
        case tv::Intent::Up:
        case tv::Intent::Down:
        case tv::Intent::Left:
        case tv::Intent::Right:
            move(intent);
            break;
        case tv::Intent::Confirm:
            onItem(DeskCmd::Activate);
            break;
        case tv::Intent::Back:
            out.push_back({DeskCmd::Back, std::string()});
            break;
        case tv::Intent::TileMenu:
        case tv::Intent::LongConfirm:
            onItem(DeskCmd::Menu);
            break;
        case tv::Intent::Favorite:
            // Save states have no favourite flag.
            if (region != DeskStates && active(region))
                out.push_back({DeskCmd::Favorite, focusedKey()});
            break;
        case tv::Intent::TabPrev:
            out.push_back({DeskCmd::TabPrev, std::string()});
            break;
        case tv::Intent::TabNext:
            out.push_back({DeskCmd::TabNext, std::string()});
            break;
        case tv::Intent::PagePrev:
            jump(-1);
            break;
        case tv::Intent::PageNext:
            jump(1);
            break;
        case tv::Intent::Search:
            out.push_back({DeskCmd::Search, std::string()});
            break;
        default:  // None, Start and anything unknown
            break;
        }
    }
    // Stored once per batch, with the final focus.
    remember();
    return out;
}

float deskScrollToShow(float itemStart, float itemEnd, float viewStart, float viewEnd, float margin)
{
    // Returns the scroll delta: 0 when the item is fully visible. Example: item 300..340, view
    // 0..320, margin 8 gives 340 + 8 - 320 = 28.
    if (itemStart >= viewStart && itemEnd <= viewEnd)
        return 0.0f;
    // An item above the view, or one too tall to fit, is aligned at its top. Example: item
    // -20..10, view 0..320, margin 8 gives -28.
    if (itemStart < viewStart || itemEnd - itemStart >= viewEnd - viewStart)
        return itemStart - margin - viewStart;
    return itemEnd + margin - viewEnd;
}

int deskNearestVisibleIndex(int index, int columns, int count, float top, float pitch, float itemHeight, float viewTop,
                            float viewBottom)
{
    // !(pitch > 0) also rejects NaN; bad input returns the index unchanged.
    if (count <= 0 || columns <= 0 || !(pitch > 0.0f) || index < 0 || index >= count)
        return index;
    const int row = index / columns;
    const int col = index % columns;
    const int lastRow = (count - 1) / columns;
    auto rowTop = [&](int r) { return top + static_cast<float>(r) * pitch; };
    auto rowBottom = [&](int r) { return rowTop(r) + itemHeight; };
    auto inside = [&](int r) { return rowTop(r) >= viewTop && rowBottom(r) <= viewBottom; };

    if (inside(row))
        return index;
    // Example: top 0, pitch 100, item height 90, view 50..260, 4 columns, index 9. Row 2 spans
    // 200..290 and sticks out below, so row 1 (100..190) fits and the result is 5.
    if (rowTop(row) >= viewTop) {
        // The row hangs below the view: the nearest row above that fits.
        for (int r = row - 1; r >= 0; --r) {
            // Once a row lies wholly above the view, no row above it can fit.
            if (rowBottom(r) <= viewTop)
                return index;
            if (inside(r))
                return r * columns + col;
        }
        return index;
    }
    // The row starts above the view: the nearest row below that fits.
    for (int r = row + 1; r <= lastRow; ++r) {
        if (rowTop(r) >= viewBottom)
            return index;
        if (inside(r))
            return std::min(r * columns + col, count - 1);
    }
    return index;
}

}  // namespace cx
