// The gamepad focus model of the desktop library window: given the item
// lists of the screen the window shows (favourites and recently played
// strips over the game grid, or a list of save states), it keeps one focused
// item, moves it for navigation intents, remembers it per screen and region
// across list rebuilds and screen changes, and turns the other intents into
// commands the window carries out. It draws nothing and reads no device.
#pragma once

#include "tv/focus.h"
#include "tv/intent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// Which list an item is in.
enum DeskRegion : int32_t { DeskFav = 0, DeskRecent = 1, DeskGrid = 2, DeskStates = 3 };
constexpr int kDeskRegions = 4;

// One focusable item.
struct DeskItem {
    std::string key;   // stays the same across rebuilds; commands carry it
    std::string name;  // display text; its first character drives letter jumps
};

// The lists of one screen, in display order.
struct DeskLists {
    std::vector<DeskItem> favorites;
    std::vector<DeskItem> recent;
    std::vector<DeskItem> grid;
    std::vector<DeskItem> states;
    int32_t cols = 1;  // the grid's column count
};

// One command for the library window, acting on the item with that key.
struct DeskCmd {
    enum Kind : int32_t {
        Activate = 0,  // confirm
        Menu = 1,      // the item's menu (menu button or long press)
        Favorite = 2,  // toggle the item's favourite flag
        TabPrev = 3,
        TabNext = 4,
        Search = 5,
        Back = 6,
    };
    int32_t kind = Activate;
    std::string key;  // empty for commands that need no item
};

class DesktopNav
{
public:
    // The region's list; an empty one for numbers outside 0 to 3.
    const std::vector<DeskItem> &list(int region) const;
    // Not empty, and on the side of the states rule: a screen with save
    // states shows only them, one without shows only the game lists.
    bool active(int region) const;
    // screen + "/" + "fav", "recent", "grid" or "states".
    std::string memKey(int region) const;
    // The index memory gives a region: its remembered item where that is
    // still in the list, else its remembered position clamped to the list.
    int resolve(int region) const;
    // Stores the focus of every active region and the focused region.
    void remember();
    // Moves the focus to the nearest active region when its own is not.
    void settle();
    // Focuses an index of an active region (clamped) and remembers.
    void focusIndex(int region, int index);
    // Empty while the focused region is not active.
    std::string focusedKey() const;
    // Installs a screen's lists: a known item keeps the focus wherever it
    // moved, a vanished one falls back to the remembered position.
    void setLists(const std::string &screenName, DeskLists newLists);
    bool focused(int region, int index) const;
    // The request to scroll the focused item into view, cleared by taking.
    bool takeScroll();
    // Focuses an index (clamped) with no active check and no remembering;
    // false for an empty list, else whether region or index changed.
    bool go(int region, int index);
    // Up, down, left and right; other intents do nothing.
    void move(tv::Intent intent);
    // Letter jump in the grid, direction -1 or +1.
    void jump(int direction);
    // Handles a batch of intents in order and returns their commands in
    // that order; remembers the focus afterwards.
    std::vector<DeskCmd> apply(const std::vector<tv::Intent> &intents);

    std::string screen;
    bool hasScreen = false;
    DeskLists lists;
    int32_t region = DeskGrid;
    int32_t index[kDeskRegions] = {0, 0, 0, 0};
    tv::FocusMemory memory;  // its own, not TV mode's
    bool scrollRequest = false;
    // Set while the gamepad drives the window; kept for its owner, the model
    // never reads it.
    bool focusVisible = false;

private:
    void moveGrid(tv::Intent intent);
    void moveStates(tv::Intent intent);
    void moveStrip(tv::Intent intent);
    // Focuses another region at its own index clamped to its list.
    void enter(int target, int targetIndex);
};

// How far to scroll one axis so that the item [itemStart, itemEnd] shows in
// the view [viewStart, viewEnd] with a margin; 0 when it already does.
float deskScrollToShow(float itemStart, float itemEnd, float viewStart, float viewEnd, float margin);
// The item in the same column of the nearest grid row that lies fully inside
// the view, for keeping the focus visible while the view scrolls; the index
// itself when its row is inside or no row is.
int deskNearestVisibleIndex(int index, int columns, int count, float top, float pitch, float itemHeight, float viewTop,
                            float viewBottom);

}  // namespace cx
