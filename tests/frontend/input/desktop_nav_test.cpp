// The desktop gamepad focus model: the states rule, moves between the
// strips and the grid, focus kept per screen and region across rebuilds,
// commands from a batch of intents, letter jumps, and the two scrolling
// helpers of the library window.
#include "input/desktop_nav.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using cx::DeskCmd;
using cx::DeskItem;
using cx::DeskLists;
using cx::DesktopNav;
using cx::tv::Intent;

// n items keyed prefix0, prefix1 ...
std::vector<DeskItem> deskNavItems(const std::string &prefix, int n)
{
    // Titles are "Game " followed by the key, so a key never equals its title.
    std::vector<DeskItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back({prefix + std::to_string(i), "Game " + prefix + std::to_string(i)});
    return items;
}

// Items whose key and title are the same string, so a rebuilt list can be written as a plain list
// of keys.
std::vector<DeskItem> deskNavKeyed(const std::vector<std::string> &keys)
{
    std::vector<DeskItem> items;
    for (const std::string &k : keys)
        items.push_back({k, k});
    return items;
}

// Lists holding the given numbers of favourites, recent games, grid games and states, keyed f, r,
// g and s with numbers; cols defaults to 5.
DeskLists deskNavLists(int fav, int recent, int grid, int states, int cols = 5)
{
    DeskLists l;
    l.favorites = deskNavItems("f", fav);
    l.recent = deskNavItems("r", recent);
    l.grid = deskNavItems("g", grid);
    l.states = deskNavItems("s", states);
    l.cols = cols;
    return l;
}

// Commands match when their kinds and keys agree in order; no other field is compared.
bool deskNavSameCmds(const std::vector<DeskCmd> &got, const std::vector<DeskCmd> &want)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].kind != want[i].kind || got[i].key != want[i].key)
            return false;
    return true;
}

// Renders the commands as kind:key pairs for failure messages.
std::string deskNavCmdText(const std::vector<DeskCmd> &cmds)
{
    std::string s;
    for (const DeskCmd &c : cmds)
        s += std::to_string(c.kind) + ":" + c.key + " ";
    return s;
}

TEST(DesktopNav, ActiveFollowsTheStatesRule)
{
    // Taking the regions in the order favourites, recent, grid, states: a region is active only if
    // its list has items, except that any states make the other three inactive. Indices outside
    // 0..3 are never active, and list(4) is empty.
    const struct {
        int fav, recent, grid, states;
        bool active[4];
    } cases[] = {
        {2, 2, 2, 0, {true, true, true, false}},  {2, 2, 2, 3, {false, false, false, true}},
        {0, 1, 0, 0, {false, true, false, false}}, {0, 0, 0, 0, {false, false, false, false}},
        {0, 0, 4, 0, {false, false, true, false}},
    };
    // A new nav for each row, so earlier rows leave no memory behind.
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("1", deskNavLists(c.fav, c.recent, c.grid, c.states));
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(nav.active(r), c.active[r]) << c.fav << c.recent << c.grid << c.states << " region " << r;
        EXPECT_FALSE(nav.active(-1));
        EXPECT_FALSE(nav.active(4));
        EXPECT_TRUE(nav.list(4).empty());
    }
}

TEST(DesktopNav, WithStatesTheGridIsNeitherFocusedNorConfirmed)
{
    DesktopNav nav;
    // With states present, the focus starts on the first state.
    nav.setLists("7", deskNavLists(0, 0, 6, 3));
    EXPECT_EQ(nav.region, cx::DeskStates);
    EXPECT_TRUE(nav.focused(cx::DeskStates, 0));

    // Force the focus onto the grid, as a stale region would be.
    EXPECT_TRUE(nav.go(cx::DeskGrid, 2));
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(nav.focused(cx::DeskGrid, i)) << i;
    EXPECT_EQ(nav.focusedKey(), "");
    EXPECT_TRUE(nav.apply({Intent::Confirm, Intent::TileMenu, Intent::Favorite, Intent::Right}).empty());
    EXPECT_EQ(nav.index[cx::DeskGrid], 2);  // no grid moves either

    // settle returns the focus to the states, after which A activates s0.
    nav.settle();
    EXPECT_EQ(nav.region, cx::DeskStates);
    EXPECT_TRUE(deskNavSameCmds(nav.apply({Intent::Confirm}), {{DeskCmd::Activate, "s0"}}));
}

TEST(DesktopNav, SettleTakesTheNearestActiveRegionHigherFirst)
{
    // From the given region, settle picks the nearest active one. When two are equally near, the
    // larger index wins: from recent, with favourites and grid both active, it picks the grid.
    // With nothing active, the region stays where it was.
    const struct {
        int from;
        int fav, recent, grid;
        int want;
    } cases[] = {
        {2, 1, 1, 0, 1}, {2, 1, 0, 0, 0}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 2}, {1, 1, 0, 1, 2},
        {3, 1, 1, 1, 2}, {2, 0, 0, 0, 2}, {1, 1, 1, 1, 1},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        // The lists and region are set directly, bypassing setLists, so the starting region is not
        // chosen for the case.
        nav.lists = deskNavLists(c.fav, c.recent, c.grid, 0);
        nav.region = c.from;
        nav.settle();
        EXPECT_EQ(nav.region, c.want) << "from " << c.from << " " << c.fav << c.recent << c.grid;
    }
}

TEST(DesktopNav, UpFromTheGridsTopRow)
{
    // The grid holds 12 items in 4 columns, and the focus starts on index 3, the last column of
    // the top row. Up goes to recent if it has items, else to favourites, else nowhere. It lands
    // on that strip's own index clamped to its length, so 9 in three favourites gives 2.
    const struct {
        const char *what;
        int fav, recent;
        int favIndex, recentIndex;
        int wantRegion, wantIndex;
        bool scroll;
    } cases[] = {
        {"no strips", 0, 0, 0, 0, cx::DeskGrid, 3, false},
        {"only favourites", 6, 0, 4, 0, cx::DeskFav, 4, true},
        {"favourites clamped", 3, 0, 9, 0, cx::DeskFav, 2, true},
        {"recent first", 6, 5, 4, 2, cx::DeskRecent, 2, true},
        {"only recent", 0, 5, 0, 1, cx::DeskRecent, 1, true},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("2", deskNavLists(c.fav, c.recent, 12, 0, 4));
        nav.focusIndex(cx::DeskGrid, 3);
        nav.index[cx::DeskFav] = c.favIndex;
        nav.index[cx::DeskRecent] = c.recentIndex;
        // The scroll request from focusing is cleared, so only the request from the move is
        // checked.
        nav.takeScroll();
        nav.move(Intent::Up);
        EXPECT_EQ(nav.region, c.wantRegion) << c.what;
        EXPECT_EQ(nav.index[nav.region], c.wantIndex) << c.what;
        EXPECT_EQ(nav.takeScroll(), c.scroll) << c.what;
    }
}

TEST(DesktopNav, OnlyFavouritesRemembersItsIndexAcrossVisits)
{
    // The focus is left on the grid at 1, with favourites at 4. After a visit to another screen
    // both are restored, so Up lands on f4.
    DesktopNav nav;
    nav.setLists("3", deskNavLists(6, 0, 12, 0, 4));
    nav.focusIndex(cx::DeskFav, 4);
    nav.focusIndex(cx::DeskGrid, 1);
    nav.setLists("other", deskNavLists(0, 0, 2, 0));
    nav.setLists("3", deskNavLists(6, 0, 12, 0, 4));
    EXPECT_EQ(nav.region, cx::DeskGrid);
    EXPECT_EQ(nav.index[cx::DeskGrid], 1);
    nav.apply({Intent::Up});
    EXPECT_EQ(nav.region, cx::DeskFav);
    EXPECT_EQ(nav.focusedKey(), "f4");
}

TEST(DesktopNav, DownCarriesTheIndexAcross)
{
    // Down from a strip keeps the index into recent when recent has items, else into the grid's
    // first row. For example, 7 with 5 columns gives 4, the last column, and a 3-item grid gives
    // 2. With nothing below, the focus stays and no scroll is asked for.
    const struct {
        const char *what;
        int from, fromIndex;
        int recent, grid, cols;
        int wantRegion, wantIndex;
    } cases[] = {
        {"favourites 7 into 5 columns", cx::DeskFav, 7, 0, 20, 5, cx::DeskGrid, 4},
        {"favourites 2 into 5 columns", cx::DeskFav, 2, 0, 20, 5, cx::DeskGrid, 2},
        {"favourites into recent", cx::DeskFav, 7, 10, 20, 5, cx::DeskRecent, 7},
        {"recent clamped", cx::DeskFav, 7, 3, 20, 5, cx::DeskRecent, 2},
        {"recent into the grid", cx::DeskRecent, 6, 8, 20, 4, cx::DeskGrid, 3},
        {"a grid shorter than a row", cx::DeskFav, 7, 0, 3, 5, cx::DeskGrid, 2},
        {"nothing below", cx::DeskFav, 7, 0, 0, 5, cx::DeskFav, 7},
        {"nothing below recent", cx::DeskRecent, 2, 8, 0, 5, cx::DeskRecent, 2},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("4", deskNavLists(9, c.recent, c.grid, 0, c.cols));
        nav.focusIndex(c.from, c.fromIndex);
        nav.takeScroll();
        nav.move(Intent::Down);
        EXPECT_EQ(nav.region, c.wantRegion) << c.what;
        EXPECT_EQ(nav.index[nav.region], c.wantIndex) << c.what;
        EXPECT_EQ(nav.takeScroll(), c.wantRegion != c.from) << c.what;
    }
}

TEST(DesktopNav, MovesAlongTheStripsAndUpBetweenThem)
{
    // Left and Right step one along a strip and stop at its ends without a scroll. Up from recent
    // goes to favourites at favourites' own index, here 1, not recent's 4. An intent that is not a
    // direction changes nothing.
    const struct {
        const char *what;
        int from, fromIndex, fav;
        Intent intent;
        int wantRegion, wantIndex;
        bool scroll;
    } cases[] = {
        {"right along favourites", cx::DeskFav, 1, 4, Intent::Right, cx::DeskFav, 2, true},
        {"left along recent", cx::DeskRecent, 1, 4, Intent::Left, cx::DeskRecent, 0, true},
        {"left end", cx::DeskRecent, 0, 4, Intent::Left, cx::DeskRecent, 0, false},
        {"right end", cx::DeskFav, 3, 4, Intent::Right, cx::DeskFav, 3, false},
        {"up from favourites", cx::DeskFav, 2, 4, Intent::Up, cx::DeskFav, 2, false},
        {"up from recent", cx::DeskRecent, 4, 4, Intent::Up, cx::DeskFav, 1, true},
        {"up from recent without favourites", cx::DeskRecent, 4, 0, Intent::Up, cx::DeskRecent, 4, false},
        {"not a direction", cx::DeskRecent, 4, 4, Intent::Confirm, cx::DeskRecent, 4, false},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("5", deskNavLists(c.fav, 6, 10, 0));
        // Favourites' index is set to 1 first, so Up from recent has a known target.
        if (c.fav > 0)
            nav.focusIndex(cx::DeskFav, 1);
        nav.focusIndex(c.from, c.fromIndex);
        nav.takeScroll();
        nav.move(c.intent);
        EXPECT_EQ(nav.region, c.wantRegion) << c.what;
        EXPECT_EQ(nav.index[nav.region], c.wantIndex) << c.what;
        EXPECT_EQ(nav.takeScroll(), c.scroll) << c.what;
    }
}

TEST(DesktopNav, GridMovesStopAtTheOtherEdges)
{
    // 10 items in 4 columns.
    const struct {
        int from;
        Intent intent;
        int want;
        bool scroll;
    } cases[] = {
        {5, Intent::Down, 9, true},   {7, Intent::Down, 9, true}, {9, Intent::Right, 9, false},
        {4, Intent::Left, 4, false},  {3, Intent::Right, 3, false}, {8, Intent::Down, 8, false},
        {6, Intent::Up, 2, true},     {1, Intent::Right, 2, true},
    };
    // The rows are 0-3, 4-7 and 8-9. Down from 7 would reach 11, which does not exist, so it stops
    // on 9, the last item. Moves never wrap across a row end, so Right from 3 and Left from 4 stay
    // put, and Down from 8 has no row below.
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("6", deskNavLists(0, 0, 10, 0, 4));
        nav.focusIndex(cx::DeskGrid, c.from);
        nav.takeScroll();
        nav.move(c.intent);
        EXPECT_EQ(nav.region, cx::DeskGrid);
        EXPECT_EQ(nav.index[cx::DeskGrid], c.want) << c.from;
        EXPECT_EQ(nav.takeScroll(), c.scroll) << c.from;
    }
}

TEST(DesktopNav, StatesMoveAsOneList)
{
    // The states form one vertical list: Up and Left step back one, Down and Right step forward
    // one, clamped to 0..2. A scroll is asked for only when the index changes.
    const struct {
        int from;
        Intent intent;
        int want;
    } cases[] = {
        {1, Intent::Up, 0},   {1, Intent::Left, 0},  {1, Intent::Down, 2}, {1, Intent::Right, 2},
        {0, Intent::Up, 0},   {2, Intent::Down, 2},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("7", deskNavLists(2, 2, 8, 3));
        nav.focusIndex(cx::DeskStates, c.from);
        nav.takeScroll();
        nav.move(c.intent);
        EXPECT_EQ(nav.region, cx::DeskStates);
        EXPECT_EQ(nav.index[cx::DeskStates], c.want) << c.from;
        EXPECT_EQ(nav.takeScroll(), c.want != c.from) << c.from;
    }
}

TEST(DesktopNav, ARebuildKeepsTheFocusedItem)
{
    const std::vector<std::string> before = {"a", "b", "c", "x", "d", "e", "f", "g", "h", "i", "j", "k"};
    const struct {
        const char *what;
        std::vector<std::string> after;
        int wantIndex;
        const char *wantKey;
        bool scroll;
    } cases[] = {
        {"unchanged", before, 3, "x", false},
        {"moved to 10", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "x", "k"}, 10, "x", true},
        {"removed", {"a", "b", "c", "d", "e", "f", "g", "h"}, 3, "d", true},
        {"removed, short list", {"a", "b"}, 1, "b", true},
        {"replaced in place", {"a", "b", "c", "y", "d"}, 3, "y", true},
        {"others moved", {"z", "a", "b", "x", "c"}, 3, "x", false},
    };
    // After a rebuild the focus follows the key x to its new index. If x is gone, the index is
    // kept and clamped: 3 stays 3, and 3 in a two-item list gives 1. A scroll is asked for
    // whenever the index or the focused key changed, so other items moving around an unchanged x
    // at 3 ask for none.
    for (const auto &c : cases) {
        DesktopNav nav;
        DeskLists l;
        l.grid = deskNavKeyed(before);
        l.cols = 4;
        nav.setLists("8", l);
        nav.focusIndex(cx::DeskGrid, 3);
        nav.takeScroll();

        l.grid = deskNavKeyed(c.after);
        nav.setLists("8", l);
        EXPECT_EQ(nav.region, cx::DeskGrid) << c.what;
        EXPECT_EQ(nav.index[cx::DeskGrid], c.wantIndex) << c.what;
        EXPECT_EQ(nav.focusedKey(), c.wantKey) << c.what;
        EXPECT_EQ(nav.takeScroll(), c.scroll) << c.what;
        // The new position is what memory gives from now on.
        EXPECT_EQ(nav.resolve(cx::DeskGrid), c.wantIndex) << c.what;
    }
}

TEST(DesktopNav, ARebuildThatEmptiesTheFocusedRegionSettles)
{
    // Emptying recent while it is focused settles onto the grid, which wins the tie with
    // favourites. New states then take the focus, and both changes ask for a scroll.
    DesktopNav nav;
    nav.setLists("9", deskNavLists(3, 3, 10, 0));
    nav.focusIndex(cx::DeskRecent, 2);
    nav.takeScroll();
    nav.setLists("9", deskNavLists(3, 0, 10, 0));
    EXPECT_EQ(nav.region, cx::DeskGrid);  // nearest, lower first
    EXPECT_TRUE(nav.takeScroll());
    nav.setLists("9", deskNavLists(3, 0, 10, 2));
    EXPECT_EQ(nav.region, cx::DeskStates);
    EXPECT_TRUE(nav.takeScroll());
}

TEST(DesktopNav, WhichRegionANewScreenFocuses)
{
    // On entering a screen, a stored region is used if it is active. Otherwise the grid is used,
    // or the nearest active region when the grid is empty, so an empty favourites strip falls back
    // to the grid, and to recent if the grid is empty too. Any states win, and in each case the
    // choice asks for a scroll and is stored under the screen key and "region".
    const struct {
        const char *what;
        int storedRegion;  // -1: nothing stored
        DeskLists lists;
        int want;
    } cases[] = {
        {"first visit", -1, deskNavLists(3, 3, 10, 0), cx::DeskGrid},
        {"remembered favourites", cx::DeskFav, deskNavLists(3, 3, 10, 0), cx::DeskFav},
        {"remembered recent", cx::DeskRecent, deskNavLists(3, 3, 10, 0), cx::DeskRecent},
        {"remembered but empty", cx::DeskFav, deskNavLists(0, 3, 10, 0), cx::DeskGrid},
        {"remembered, states shown", cx::DeskFav, deskNavLists(3, 3, 10, 2), cx::DeskStates},
        {"remembered states, none left", cx::DeskStates, deskNavLists(3, 3, 10, 0), cx::DeskGrid},
        {"remembered, empty grid too", cx::DeskFav, deskNavLists(0, 3, 0, 0), cx::DeskRecent},
        {"out of range", 9, deskNavLists(3, 3, 10, 0), cx::DeskGrid},
        {"first visit, only states", -1, deskNavLists(0, 0, 0, 2), cx::DeskStates},
        {"first visit, nothing", -1, deskNavLists(0, 0, 0, 0), cx::DeskGrid},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        if (c.storedRegion != -1)
            nav.memory.put("lib/region", c.storedRegion);
        nav.setLists("lib", c.lists);
        EXPECT_EQ(nav.region, c.want) << c.what;
        EXPECT_TRUE(nav.takeScroll()) << c.what;
        EXPECT_EQ(nav.memory.get("lib/region", -1), c.want) << c.what;
    }
}

TEST(DesktopNav, ScreensKeepTheirOwnFocus)
{
    // Each screen key keeps its own region and positions, so screen 1 returns to f3 and screen 2
    // to g7. Memory keys are the screen, a slash and the region name, and each holds both a
    // position and an item key.
    DesktopNav nav;
    nav.setLists("1", deskNavLists(4, 4, 10, 0));
    nav.focusIndex(cx::DeskFav, 3);
    nav.setLists("2", deskNavLists(4, 4, 10, 0));
    EXPECT_EQ(nav.region, cx::DeskGrid);
    nav.focusIndex(cx::DeskGrid, 7);
    nav.setLists("1", deskNavLists(4, 4, 10, 0));
    EXPECT_EQ(nav.region, cx::DeskFav);
    EXPECT_EQ(nav.focusedKey(), "f3");
    nav.setLists("2", deskNavLists(4, 4, 10, 0));
    EXPECT_EQ(nav.focusedKey(), "g7");
    EXPECT_EQ(nav.memKey(cx::DeskStates), "2/states");
    EXPECT_EQ(nav.memory.getItem("1/fav"), "f3");
    EXPECT_EQ(nav.memory.get("2/grid", -1), 7);
}

TEST(DesktopNav, ResolvePrefersTheRememberedItem)
{
    // resolve prefers the stored item key while it is still in the list, so k5 gives 5 over the
    // stored position 1. Otherwise it uses the stored position clamped to the list, where 40 gives
    // 7 and -3 gives 0. With nothing stored it gives 0.
    const struct {
        const char *what;
        const char *item;  // nullptr: none stored
        int position;      // -100: none stored
        int want;
    } cases[] = {
        {"item found", "k5", 1, 5},  {"item gone", "zz", 2, 2},     {"position only", nullptr, 4, 4},
        {"nothing", nullptr, -100, 0}, {"position too high", nullptr, 40, 7}, {"negative", nullptr, -3, 0},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        // The screen and lists are set directly, so no setLists call writes memory before the
        // case's own entries.
        nav.screen = "r";
        nav.lists.grid = deskNavItems("k", 8);
        if (c.item)
            nav.memory.putItem("r/grid", c.item);
        if (c.position != -100)
            nav.memory.put("r/grid", c.position);
        EXPECT_EQ(nav.resolve(cx::DeskGrid), c.want) << c.what;
    }
    // An empty screen key with an empty favourites list resolves to 0, whatever is stored.
    DesktopNav empty;
    empty.memory.put("/fav", 5);
    EXPECT_EQ(empty.resolve(cx::DeskFav), 0);
}

TEST(DesktopNav, ApplyTurnsIntentsIntoCommands)
{
    // Confirm activates the focused item, and TileMenu and LongConfirm both open its menu.
    // Favorite works on games but not on states. With nothing focused these give nothing, while
    // Back, the tab commands and Search carry no key and are given regardless. Start, None and an
    // unknown value give nothing.
    const struct {
        const char *what;
        DeskLists lists;
        Intent intent;
        std::vector<DeskCmd> want;
    } cases[] = {
        {"confirm on the grid", deskNavLists(0, 0, 3, 0), Intent::Confirm, {{DeskCmd::Activate, "g0"}}},
        {"menu", deskNavLists(0, 0, 3, 0), Intent::TileMenu, {{DeskCmd::Menu, "g0"}}},
        {"long press", deskNavLists(0, 0, 3, 0), Intent::LongConfirm, {{DeskCmd::Menu, "g0"}}},
        {"favourite on the grid", deskNavLists(0, 0, 3, 0), Intent::Favorite, {{DeskCmd::Favorite, "g0"}}},
        {"favourite on a state", deskNavLists(0, 0, 3, 2), Intent::Favorite, {}},
        {"menu on a state", deskNavLists(0, 0, 3, 2), Intent::TileMenu, {{DeskCmd::Menu, "s0"}}},
        {"start", deskNavLists(0, 0, 3, 0), Intent::Start, {}},
        {"none", deskNavLists(0, 0, 3, 0), Intent::None, {}},
        {"confirm on nothing", deskNavLists(0, 0, 0, 0), Intent::Confirm, {}},
        {"favourite on nothing", deskNavLists(0, 0, 0, 0), Intent::Favorite, {}},
        {"back on nothing", deskNavLists(0, 0, 0, 0), Intent::Back, {{DeskCmd::Back, ""}}},
        {"previous tab on nothing", deskNavLists(0, 0, 0, 0), Intent::TabPrev, {{DeskCmd::TabPrev, ""}}},
        {"next tab on nothing", deskNavLists(0, 0, 0, 0), Intent::TabNext, {{DeskCmd::TabNext, ""}}},
        {"search on nothing", deskNavLists(0, 0, 0, 0), Intent::Search, {{DeskCmd::Search, ""}}},
        {"back on a state", deskNavLists(0, 0, 0, 2), Intent::Back, {{DeskCmd::Back, ""}}},
        {"an unknown intent", deskNavLists(0, 0, 3, 0), static_cast<Intent>(99), {}},
    };
    for (const auto &c : cases) {
        DesktopNav nav;
        nav.setLists("c", c.lists);
        const auto got = nav.apply({c.intent});
        EXPECT_TRUE(deskNavSameCmds(got, c.want)) << c.what << ": " << deskNavCmdText(got);
    }
}

TEST(DesktopNav, ABatchRunsInOrderAndIsRemembered)
{
    // Twelve grid items in 4 columns under three favourites: Right goes to g1, Down to g5, Up back
    // to g1, and a second Up to f0.
    DesktopNav nav;
    nav.setLists("b", deskNavLists(3, 0, 12, 0, 4));
    const auto got = nav.apply({Intent::Confirm, Intent::Right, Intent::Confirm, Intent::Search, Intent::Down,
                                Intent::Favorite, Intent::Up, Intent::Up, Intent::TileMenu, Intent::Back});
    const std::vector<DeskCmd> want = {
        {DeskCmd::Activate, "g0"}, {DeskCmd::Activate, "g1"}, {DeskCmd::Search, ""},
        {DeskCmd::Favorite, "g5"}, {DeskCmd::Menu, "f0"},     {DeskCmd::Back, ""},
    };
    EXPECT_TRUE(deskNavSameCmds(got, want)) << deskNavCmdText(got);
    // After the batch, memory holds the favourites region and the grid's last position, g1, and a
    // scroll is pending from the moves.
    EXPECT_EQ(nav.memory.get("b/region", -1), cx::DeskFav);
    EXPECT_EQ(nav.memory.get("b/grid", -1), 1);
    EXPECT_EQ(nav.memory.getItem("b/grid"), "g1");
    EXPECT_TRUE(nav.takeScroll());
}

TEST(DesktopNav, LetterJumpsInTheGrid)
{
    DeskLists l;
    l.favorites = deskNavItems("f", 3);
    // Titles group by their first letter, ignoring case: group a holds 0 and 1, b holds 2 and 3,
    // and c holds 4.
    l.grid = {{"k0", "alpha"}, {"k1", "Apple"}, {"k2", "bravo"}, {"k3", "Beta"}, {"k4", "charlie"}};
    l.cols = 2;
    const struct {
        const char *what;
        int region, from;
        Intent intent;
        bool withStates;
        int want;
        bool scroll;
    } cases[] = {
        {"next letter", cx::DeskGrid, 0, Intent::PageNext, false, 2, true},
        {"previous letter", cx::DeskGrid, 4, Intent::PagePrev, false, 2, true},
        {"last group", cx::DeskGrid, 4, Intent::PageNext, false, 4, false},
        {"first group", cx::DeskGrid, 1, Intent::PagePrev, false, 1, false},
        {"from favourites", cx::DeskFav, 0, Intent::PageNext, false, 0, false},
        {"under states", cx::DeskGrid, 0, Intent::PageNext, true, 0, false},
    };
    // PageNext goes to the start of the next group, and PagePrev to the start of the previous one,
    // so 4 gives 2. At the last or first group the focus stays put, even at 1 in group a. Jumps
    // act only in an active grid, not in favourites or under states.
    for (const auto &c : cases) {
        DesktopNav nav;
        DeskLists lists = l;
        if (c.withStates)
            lists.states = deskNavItems("s", 1);
        nav.setLists("j", lists);
        nav.go(c.region, c.from);
        nav.takeScroll();
        nav.apply({c.intent});
        EXPECT_EQ(nav.index[c.region], c.want) << c.what;
        EXPECT_EQ(nav.takeScroll(), c.scroll) << c.what;
    }
}

TEST(DesktopNav, GoAndFocusIndex)
{
    // go returns true only when it changes the region or the index, clamping the index into the
    // list. It refuses an empty list and any region outside 0..3.
    DesktopNav nav;
    nav.setLists("g", deskNavLists(2, 0, 6, 0));
    nav.takeScroll();
    EXPECT_FALSE(nav.go(cx::DeskGrid, 0));   // already there
    EXPECT_TRUE(nav.go(cx::DeskGrid, 40));   // clamped to 5
    EXPECT_EQ(nav.index[cx::DeskGrid], 5);
    EXPECT_FALSE(nav.go(cx::DeskGrid, 9));
    EXPECT_FALSE(nav.go(cx::DeskRecent, 0)); // empty list
    EXPECT_FALSE(nav.go(-1, 0));
    EXPECT_FALSE(nav.go(4, 0));
    EXPECT_EQ(nav.region, cx::DeskGrid);
    EXPECT_TRUE(nav.go(cx::DeskFav, -3));
    EXPECT_EQ(nav.index[cx::DeskFav], 0);
    // go neither remembers nor asks for a scroll.
    EXPECT_EQ(nav.memory.get("g/region", -1), cx::DeskGrid);
    EXPECT_FALSE(nav.takeScroll());

    nav.focusIndex(cx::DeskRecent, 0);  // not active: nothing
    EXPECT_EQ(nav.region, cx::DeskFav);
    // focusIndex clamps -7 to 0 and moves the focus to the grid without asking for a scroll.
    nav.focusIndex(cx::DeskGrid, -7);
    EXPECT_EQ(nav.index[cx::DeskGrid], 0);
    EXPECT_TRUE(nav.focused(cx::DeskGrid, 0));
    EXPECT_FALSE(nav.focused(cx::DeskFav, 0));
    EXPECT_EQ(nav.memory.get("g/region", -1), cx::DeskGrid);
    EXPECT_FALSE(nav.takeScroll());
}

TEST(DesktopNav, EmptyListsAndBadSizesNeverCrash)
{
    // Before any screen is set, Back is the only intent that gives a command.
    DesktopNav nav;
    // Before any screen.
    EXPECT_EQ(nav.focusedKey(), "");
    EXPECT_TRUE(deskNavSameCmds(nav.apply({Intent::Down, Intent::Confirm, Intent::PageNext, Intent::Back}),
                                {{DeskCmd::Back, ""}}));

    // A negative column count is stored as 1, and moves, jumps and apply on all-empty lists do
    // nothing.
    DeskLists l = deskNavLists(0, 0, 0, 0, -4);
    nav.setLists("e", l);
    EXPECT_EQ(nav.lists.cols, 1);
    EXPECT_EQ(nav.focusedKey(), "");
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(nav.focused(r, 0)) << r;
    for (Intent i : {Intent::Up, Intent::Down, Intent::Left, Intent::Right, Intent::PagePrev, Intent::PageNext}) {
        nav.move(i);
        nav.jump(1);
        EXPECT_TRUE(nav.apply({i}).empty());
    }
    EXPECT_EQ(nav.region, cx::DeskGrid);
    EXPECT_EQ(nav.index[cx::DeskGrid], 0);

    // A grid of one column with the index pushed out of range by hand.
    nav.setLists("e", deskNavLists(0, 0, 3, 0, 0));
    // With zero columns and an index of 77 set by hand, the focused key reads the last item,
    // remember stores 2, and Down stays on g2.
    nav.index[cx::DeskGrid] = 77;
    EXPECT_EQ(nav.focusedKey(), "g2");
    nav.remember();
    EXPECT_EQ(nav.memory.get("e/grid", -1), 2);
    nav.move(Intent::Down);
    EXPECT_EQ(nav.focusedKey(), "g2");
}

TEST(DesktopNav, ScrollToShow)
{
    const struct {
        float itemStart, itemEnd, viewStart, viewEnd, margin, want;
    } cases[] = {
        {120, 180, 100, 400, 8, 0},      // inside
        {100, 400, 100, 400, 8, 0},      // exactly the view
        {80, 140, 100, 400, 8, -28},     // starts above: its start one margin inside
        {-50, 10, 0, 300, 10, -60},
        {380, 440, 100, 400, 8, 48},     // below: its end one margin inside
        {350, 700, 100, 400, 8, 242},    // longer than the view: its start
        {500, 800, 100, 400, 8, 392},    // exactly as long, below: its start
        {50, 500, 100, 400, 0, -50},     // longer, starting above
        {120, 180, 100, 400, 0, 0},
    };
    // The result is the scroll change that brings the item into view, and 0 when it already fits.
    // An item above gives its start minus the margin minus the view start: 80-8-100 = -28. An item
    // below gives its end plus the margin minus the view end: 440+8-400 = 48. An item at least as
    // long as the view that does not fit shows its start: 350-8-100 = 242.
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(cx::deskScrollToShow(c.itemStart, c.itemEnd, c.viewStart, c.viewEnd, c.margin), c.want)
            << c.itemStart << ".." << c.itemEnd << " in " << c.viewStart << ".." << c.viewEnd;
}

TEST(DesktopNav, NearestVisibleIndex)
{
    // Rows start at 10 + 100 r and are 90 high; 4 columns of 18 items: rows 0..4, the last holds 16 and 17.
    const struct {
        const char *what;
        int index, columns, count;
        float pitch, viewTop, viewBottom;
        int want;
    } cases[] = {
        {"row inside", 5, 4, 18, 100, 100, 300, 5},
        {"row below the view", 13, 4, 18, 100, 100, 300, 9},       // row 3; row 2 is 210..300
        {"far below", 17, 4, 18, 100, 100, 300, 9},
        {"row above the view", 1, 4, 18, 100, 100, 300, 5},        // row 0; row 1 is 110..200
        {"above, into the short row", 11, 4, 18, 100, 405, 500, 17}, // row 2; row 4 is 410..500, column 3
        {"above, none fits below", 2, 4, 18, 100, 50, 120, 2},
        {"below, none fits above", 13, 4, 18, 100, 120, 290, 13},  // row 1 cut at 120, row 0 above
        {"view smaller than a row", 5, 4, 18, 100, 130, 180, 5},
        {"zero pitch", 13, 4, 18, 0, 100, 300, 13},
        {"negative pitch", 13, 4, 18, -100, 100, 300, 13},
        {"zero columns", 13, 0, 18, 100, 100, 300, 13},
        {"negative columns", 13, -4, 18, 100, 100, 300, 13},
        {"zero count", 13, 4, 0, 100, 100, 300, 13},
        {"index past the end", 18, 4, 18, 100, 100, 300, 18},
        {"negative index", -1, 4, 18, 100, 100, 300, -1},
        {"nan pitch", 13, 4, 18, std::numeric_limits<float>::quiet_NaN(), 100, 300, 13},
    };
    // An index outside the view moves to the same column of the nearest fully visible row, clamped
    // to the last item of a short row. For example, 13 in view 100..300 gives 9, and 11 in view
    // 405..500 gives 17. When no row fits, or any input is degenerate, the index comes back
    // unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(cx::deskNearestVisibleIndex(c.index, c.columns, c.count, 10, c.pitch, 90, c.viewTop, c.viewBottom),
                  c.want)
            << c.what;
}

}  // namespace
