// The service's view members: the delayed save after zooming and the tile
// under a point of the grid last drawn.
#include "library/library_service.h"
#include "library/library_tabs.h"
#include "tests/frontend/library/library_service_fixture.h"
#include "tests/frontend/library/library_states_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

namespace {

// Adds nothing to the fixture; the tests use its config and SavedSettings under their own suite
// name.
class LibraryServiceView : public LibraryServiceFixture
{
};

// The clock moves only through clockShift. Ten zoom changes 50 ms apart end at 100.45 s. A flush
// at 101.00 s, 0.55 s after the last change, must still write nothing. One at 101.07 s, 0.62 s
// after, writes the settings once and clears zoomSaveAt.
TEST_F(LibraryServiceView, ZoomBurstWritesTheSettingsOnceAfterTheLastChange)
{
    cx::LibraryService library;
    library.config = &config;
    library.clockShift.store(100.0);
    // Removing the settings file first lets each existence check see only what this test's flushes
    // wrote.
    std::filesystem::remove(config.path);

    // Ten changes within half a second, the frame's flush after each.
    for (int i = 0; i < 10; ++i) {
        library.clockShift.store(100.0 + 0.05 * i);
        library.tileScale = cx::lib::zoomTileScale(library.tileScale, 1.0f);
        library.zoomChanged();
        library.flushZoom();
        EXPECT_FALSE(StatesFileExists(config.path)) << "written during the burst, change " << i;
    }
    library.clockShift.store(100.45 + 0.55);
    library.flushZoom();
    EXPECT_FALSE(StatesFileExists(config.path)) << "written before 600 ms had passed";

    library.clockShift.store(100.45 + 0.62);
    library.flushZoom();
    ASSERT_TRUE(StatesFileExists(config.path));
    EXPECT_EQ(library.zoomSaveAt, 0u);
    // The ten zoom steps from the service's starting scale must have left 2.5 as the saved size.
    EXPECT_FLOAT_EQ(SavedSettings().getFloat("library.size", 0.0f), 2.5f);

    std::filesystem::remove(config.path);
    // Long after the write, a further flush with nothing pending must not write again.
    library.clockShift.store(103.0);
    library.flushZoom();
    EXPECT_FALSE(StatesFileExists(config.path)) << "a second write for one burst";
}

// Every display setting is moved off its default and a save is left pending; the reset must
// restore the defaults, drop the pending save and write them at once.
TEST_F(LibraryServiceView, ResetShowsCartridgesAtScaleOneWithBothLists)
{
    cx::LibraryService library;
    library.config = &config;
    library.tileScale = 2.2f;
    library.section = 4;
    library.favoritesShow = 0;
    library.recentsShow = 1;
    library.zoomSaveAt = 5;
    library.resetDisplaySettings();

    EXPECT_EQ(cx::lib::effectiveTab(library.section, library.favoritesShow, library.recentsShow), 0);
    EXPECT_EQ(library.tileScale, 1.0f);
    EXPECT_TRUE(cx::lib::showsTab(library.favoritesShow) && cx::lib::showsStrip(library.favoritesShow));
    EXPECT_TRUE(cx::lib::showsTab(library.recentsShow) && cx::lib::showsStrip(library.recentsShow));
    EXPECT_EQ(library.zoomSaveAt, 0u);
    const cx::Config saved = SavedSettings();
    EXPECT_FLOAT_EQ(saved.getFloat("library.size", 0.0f), 1.0f);
    EXPECT_EQ(saved.getInt("library.section", -1), 0);
    // 3 is the saved value for which showsTab and showsStrip both held above.
    EXPECT_EQ(saved.getInt("library.favorites.show", -1), 3);
    EXPECT_EQ(saved.getInt("library.recents.show", -1), 3);
}

cx::LibraryService::CoverTile ViewTestTile(float left, float top, float right, float bottom, const char *key)
{
    cx::LibraryService::CoverTile tile;
    tile.left = left;
    tile.top = top;
    tile.right = right;
    tile.bottom = bottom;
    tile.coverKey = key;
    return tile;
}

// Left and top edges are inside a tile, right and bottom outside, so x 110 falls in b and not in
// a. With tilesFrame 50, frames 49 to 52 find tiles and frame 53 does not.
TEST_F(LibraryServiceView, TileAtFindsTilesOfARecentGridOnly)
{
    cx::LibraryService library;
    EXPECT_EQ(library.tileAt(0.0f, 0.0f, 0), nullptr) << "no grid was ever drawn";

    library.tiles.push_back(ViewTestTile(10, 10, 110, 160, "a"));
    library.tiles.push_back(ViewTestTile(110, 10, 210, 160, "b"));
    library.tilesFrame = 50;

    const struct { float x, y; int frame; const char *key; } cases[] = {
        {10, 10, 50, "a"},    {60, 80, 51, "a"},  {109.9f, 159.9f, 52, "a"}, {110, 80, 51, "b"},
        {60, 80, 53, nullptr}, {209.99f, 20, 51, "b"}, {210, 20, 51, nullptr}, {60, 160, 51, nullptr},
        {9.99f, 80, 51, nullptr}, {60, 80, 49, "a"},
    };
    for (const auto &c : cases) {
        const cx::LibraryService::CoverTile *tile = library.tileAt(c.x, c.y, c.frame);
        if (!c.key) {
            EXPECT_EQ(tile, nullptr) << c.x << "," << c.y << " in frame " << c.frame;
            continue;
        }
        ASSERT_NE(tile, nullptr) << c.x << "," << c.y << " in frame " << c.frame;
        EXPECT_EQ(tile->coverKey, c.key) << c.x << "," << c.y << " in frame " << c.frame;
    }
    // A NaN coordinate fails every comparison and must match no tile.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(library.tileAt(nan, 80, 51), nullptr);
    EXPECT_EQ(library.tileAt(60, nan, 51), nullptr);
    // INT_MAX minus INT_MIN does not fit in an int; the distance between these frames must still
    // count as stale.
    library.tilesFrame = INT_MIN;
    EXPECT_EQ(library.tileAt(60, 80, INT_MAX), nullptr) << "a stale frame far away must not wrap round";
}

}  // namespace
