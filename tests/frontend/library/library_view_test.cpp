// The library window's view rules: tabs, how the lists show, tile zoom and
// pinch, and the folder URL of a game.
#include "library/library.h"
#include "library/library_lists.h"
#include "library/library_tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Non-finite inputs check that the tile scale functions never pass on NaN or infinity.
const float kViewTestNaN = std::numeric_limits<float>::quiet_NaN();
const float kViewTestInf = std::numeric_limits<float>::infinity();

// Tabs 0 to 5 have names; any other index gives an empty string, not a null pointer.
TEST(LibraryView, TabNamesAndShowAsLabels)
{
    const char *const names[] = {"Cartridges",      "Jaguar CD", "BIOS & system", "Favorites",
                                 "Recently played", "Save states"};
    for (int tab = 0; tab < 6; ++tab)
        EXPECT_STREQ(cx::lib::tabName(tab), names[tab]);
    EXPECT_STREQ(cx::lib::tabName(6), "");
    EXPECT_STREQ(cx::lib::tabName(-1), "");

    const char *const labels[] = {"Hidden", "Its own tab", "In the Cartridges and Jaguar CD tabs",
                                  "Tab, and in the Cartridges and Jaguar CD tabs"};
    for (int v = 0; v < 4; ++v)
        EXPECT_STREQ(cx::lib::showAsLabel(v), labels[v]);
    EXPECT_STREQ(cx::lib::showAsLabel(4), "");
    EXPECT_STREQ(cx::lib::showAsLabel(-1), "");
}

TEST(LibraryView, ShowAsValuesSplitIntoTabAndStrip)
{
    // Value 1 shows a tab, 2 a strip, and 3 both. Values outside 0 to 3 show neither.
    const struct { int v; bool tab, strip; } cases[] = {
        {0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, false, false}, {-1, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cx::lib::showsTab(c.v), c.tab) << c.v;
        EXPECT_EQ(cx::lib::showsStrip(c.v), c.strip) << c.v;
    }
    // A strip appears only on tab 0 or tab 1, and only for a value that shows a strip.
    const struct { int tab, v; bool out; } strips[] = {
        {1, 3, true}, {0, 2, true}, {2, 3, false}, {0, 1, false}, {5, 3, false}, {-1, 3, false}, {3, 3, false},
    };
    for (const auto &c : strips)
        EXPECT_EQ(cx::lib::stripOnTab(c.tab, c.v), c.out) << c.tab << " " << c.v;
    // An out-of-range value gives the second argument; a valid one is kept.
    EXPECT_EQ(cx::lib::clampShowAs(-1, 3), 3);
    EXPECT_EQ(cx::lib::clampShowAs(4, 3), 3);
    EXPECT_EQ(cx::lib::clampShowAs(0, 3), 0);
}

TEST(LibraryView, VisibleTabsKeepTheBiosTabLast)
{
    // Tabs 0 and 1 come first. Tab 3 follows if the favourites value shows a tab, then tab 4 if
    // the recents value does, then 5, and tab 2 is always last.
    EXPECT_EQ(cx::lib::visibleTabs(0, 0), (std::vector<int>{0, 1, 5, 2}));
    EXPECT_EQ(cx::lib::visibleTabs(3, 1), (std::vector<int>{0, 1, 3, 4, 5, 2}));
    EXPECT_EQ(cx::lib::visibleTabs(2, 2), (std::vector<int>{0, 1, 5, 2}));
    EXPECT_EQ(cx::lib::visibleTabs(0, 3), (std::vector<int>{0, 1, 4, 5, 2}));
    EXPECT_EQ(cx::lib::visibleTabs(9, -4), (std::vector<int>{0, 1, 5, 2}));
}

TEST(LibraryView, EffectiveTabFallsBackToCartridges)
{
    // Tab 3 survives only if the favourites value shows a tab, and tab 4 only if the recents value
    // does. An index out of range falls back to 0, and tabs 0, 1, 2 and 5 stay.
    const struct { int tab, fav, rec, out; } cases[] = {
        {3, 2, 3, 0}, {4, 0, 1, 4}, {7, 3, 3, 0}, {-1, 3, 3, 0}, {3, 1, 0, 3}, {5, 0, 0, 5}, {2, 0, 0, 2}, {1, 0, 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::effectiveTab(c.tab, c.fav, c.rec), c.out) << c.tab << " " << c.fav << " " << c.rec;
}

TEST(LibraryView, TileScaleClampZoomAndPinch)
{
    // The scale is held to 0.5 to 2.5, and a non-finite value gives 1.0.
    EXPECT_EQ(cx::lib::clampTileScale(kViewTestNaN), 1.0f);
    EXPECT_EQ(cx::lib::clampTileScale(kViewTestInf), 1.0f);
    EXPECT_EQ(cx::lib::clampTileScale(0.1f), 0.5f);
    EXPECT_EQ(cx::lib::clampTileScale(3.0f), 2.5f);

    // Zooming multiplies by 1.1 per step and then clamps. NaN steps keep the scale, and a NaN
    // scale starts from 1.0, so one step gives 1.1.
    const struct { float scale, steps, out; } zooms[] = {
        {1.0f, 1.0f, 1.1f},        {1.0f, -1.0f, 1.0f / 1.1f}, {2.4f, 5.0f, 2.5f},  {1.0f, 100.0f, 2.5f},
        {1.7f, kViewTestNaN, 1.7f}, {1.0f, 7.0f, powf(1.1f, 7.0f)}, {1.0f, -100.0f, 0.5f},
        {kViewTestNaN, 1.0f, 1.1f}, {9.0f, kViewTestInf, 2.5f}, {kViewTestNaN, kViewTestNaN, 1.0f},
    };
    for (const auto &c : zooms)
        EXPECT_FLOAT_EQ(cx::lib::zoomTileScale(c.scale, c.steps), c.out) << c.scale << " by " << c.steps;

    // A factor of zero, a negative, NaN or infinite factor keeps the scale. One pinch changes the
    // scale at most twofold, so 1.0 times 3 gives 2.0. A non-finite scale starts from 1.0.
    const struct { float scale, factor, out; } pinches[] = {
        {1.0f, 3.0f, 2.0f}, {1.0f, 0.25f, 0.5f}, {1.2f, 0.0f, 1.2f}, {2.0f, 1.5f, 2.5f},
        {1.2f, -2.0f, 1.2f}, {1.2f, kViewTestNaN, 1.2f}, {1.2f, kViewTestInf, 1.2f}, {kViewTestNaN, 1.5f, 1.5f},
        {kViewTestInf, 0.0f, 1.0f},
    };
    for (const auto &c : pinches)
        EXPECT_FLOAT_EQ(cx::lib::pinchTileScale(c.scale, c.factor), c.out) << c.scale << " x " << c.factor;
}

TEST(LibraryView, FolderUrlOfAGamesFolder)
{
    // The file name is dropped and backslashes become slashes. Spaces, parentheses and non-ASCII
    // bytes become upper-case percent escapes, while "-", ".", "_", "~" and ":" stay. A path
    // without any folder gives an empty string.
    const struct { const char *path, *out; } cases[] = {
        {"C:\\Games\\Jaguar\\Doom (World).j64", "file:///C:/Games/Jaguar/"},
        {"C:\\My Games\\x.cue", "file:///C:/My%20Games/"},
        {"/home/u/roms/x.jag", "file:///home/u/roms/"},
        {"/home/u/(roms)/x.jag", "file:///home/u/%28roms%29/"},
        {"/home/u/r\xC3\xA9tro/x.jag", "file:///home/u/r%C3%A9tro/"},
        {"/a-b.c_d~e:f/x", "file:///a-b.c_d~e:f/"},
        {"/x.jag", "file:///"},
        {"x.jag", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::folderUrlOf(c.path), c.out) << c.path;
}

}  // namespace
