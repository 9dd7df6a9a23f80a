// The library service's start, settings and stop.
#include "tests/frontend/library/library_service_fixture.h"

#include "library/library_lists.h"

#include <cmath>
#include <filesystem>

namespace {

using LibraryServiceStart = LibraryServiceFixture;

TEST_F(LibraryServiceStart, MakesItsFoldersAndPathsFromTheDataFolder)
{
    cx::LibraryService library;
    library.start(paths, config, false);
    EXPECT_TRUE(library.started);
    // Every service path is built from the fixture's data folder, and the per-user files live
    // under library/.
    EXPECT_EQ(library.libraryDir, dir + "/library/");
    EXPECT_EQ(library.dbDir, dir + "/library/db/");
    EXPECT_EQ(library.cachePath, dir + "/library/scan.tsv");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/library/db"));
    EXPECT_EQ(library.systemDir, paths.systemDir);
    EXPECT_EQ(library.statesDir, paths.statesDir);
    EXPECT_EQ(library.store.path, dir + "/library/user.tsv");
    // The program's own DATs lie beside the executable.
    const char *base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(library.programDbDir, std::string(base) + "libretro-db/");
    library.stop();
}

// A file named library blocks every folder below it, yet start still completes and marks the
// service started.
TEST_F(LibraryServiceStart, AFolderThatCannotBeMadeDoesNotStopTheStart)
{
    // "library" is a file, so no folder can be made below it.
    WriteFile(Path("library"), "in the way");
    cx::LibraryService library;
    library.start(paths, config, false);
    EXPECT_TRUE(library.started);
    EXPECT_FALSE(std::filesystem::is_directory(dir + "/library/db"));
    library.stop();
}

TEST_F(LibraryServiceStart, TheWindowOpensOnlyWithAFolder)
{
    const struct {
        bool withFolder;
        bool openLibrary;
        bool visible;
    } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}, {false, false, false}};
    for (const auto &c : cases) {
        cx::Config settings;
        if (c.withFolder)
            settings.set("library.dir.3", dir + "/games/");
        cx::LibraryService library;
        library.start(paths, settings, c.openLibrary);
        EXPECT_EQ(library.visible, c.visible) << c.withFolder << " " << c.openLibrary;
        library.stop();
    }
}

TEST_F(LibraryServiceStart, StoredValuesAreClampedOrDefaulted)
{
    // Each row stores one key (or none) and reads the member it sets.
    const struct {
        const char *key;
        const char *value;
        float tileScale;
        int section;
        int favoritesShow;
        int recentsShow;
        bool downloadArt;
        bool hideOnLaunch;
    } cases[] = {
        {nullptr, nullptr, 1.0f, 0, 3, 3, true, true},
        {"library.section", "9", 1.0f, 5, 3, 3, true, true},
        {"library.section", "-2", 1.0f, 0, 3, 3, true, true},
        {"library.section", "4", 1.0f, 4, 3, 3, true, true},
        {"library.section", "tab", 1.0f, 0, 3, 3, true, true},
        {"library.size", "0.1", 0.5f, 0, 3, 3, true, true},
        {"library.size", "7", 2.5f, 0, 3, 3, true, true},
        {"library.size", "nan", 1.0f, 0, 3, 3, true, true},
        {"library.size", "1.75", 1.75f, 0, 3, 3, true, true},
        {"library.favorites.show", "4", 1.0f, 0, 3, 3, true, true},
        {"library.favorites.show", "1", 1.0f, 0, 1, 3, true, true},
        {"library.recents.show", "-1", 1.0f, 0, 3, 3, true, true},
        {"library.recents.show", "0", 1.0f, 0, 3, 0, true, true},
        {"library.art", "0", 1.0f, 0, 3, 3, false, true},
        {"library.art", "yes", 1.0f, 0, 3, 3, false, true},
        {"library.hide_on_launch", "false", 1.0f, 0, 3, 3, true, false},
    };
    for (const auto &c : cases) {
        cx::Config settings;
        if (c.key)
            settings.set(c.key, c.value);
        cx::LibraryService library;
        library.start(paths, settings, false);
        const std::string row = std::string(c.key ? c.key : "(none)") + "=" + (c.value ? c.value : "");
        EXPECT_FLOAT_EQ(library.tileScale, c.tileScale) << row;
        EXPECT_EQ(library.section, c.section) << row;
        EXPECT_EQ(library.favoritesShow, c.favoritesShow) << row;
        EXPECT_EQ(library.recentsShow, c.recentsShow) << row;
        EXPECT_EQ(library.downloadArt.load(), c.downloadArt) << row;
        EXPECT_EQ(library.hideOnLaunch, c.hideOnLaunch) << row;
        library.stop();
    }
}

TEST_F(LibraryServiceStart, TheMirrorSettingReplacesTheBuiltInOneOnlyWhenPresent)
{
    const std::string before = "https://mirror.invalid/thumbnails/";
    const struct {
        bool present;
        const char *value;
        std::string mirror;
    } cases[] = {
        {false, "", before},
        {true, "", ""},
        {true, "https://other.invalid/thumbnails/", "https://other.invalid/thumbnails/"},
    };
    for (const auto &c : cases) {
        cx::Config settings;
        if (c.present)
            settings.set("library.art_mirror", c.value);
        cx::LibraryService library;
        EXPECT_EQ(library.mirrorBase, cx::lib::kMirrorBase);
        // A stand-in value shows whether start touched the member at all.
        library.mirrorBase = before;
        library.start(paths, settings, false);
        EXPECT_EQ(library.mirrorBase, c.mirror) << c.present << " '" << c.value << "'";
        library.stop();
    }
}

TEST_F(LibraryServiceStart, FoldersAreReadInKeyOrderAndSavedRenumbered)
{
    config.set("library.dir.5", "/games/b/");
    config.set("library.dir.0", "/games/a/");
    config.set("library.dir.2", ""); // an empty value is a gap
    config.set("library.dir.32", "/games/beyond/");
    cx::LibraryService library;
    library.start(paths, config, false);
    EXPECT_EQ(library.folders, (std::vector<std::string>{"/games/a/", "/games/b/"}));

    library.saveSettings();
    const cx::Config saved = SavedSettings();
    EXPECT_EQ(saved.get("library.dir.0"), "/games/a/");
    EXPECT_EQ(saved.get("library.dir.1"), "/games/b/");
    // Saving renumbers the folders from 0 with no gaps and writes no key for the unused indexes.
    for (int i = 2; i < 32; ++i)
        EXPECT_FALSE(saved.has("library.dir." + std::to_string(i))) << i;
    library.stop();
}

TEST_F(LibraryServiceStart, SaveWritesEveryLibrarySettingButTheMirror)
{
    cx::LibraryService library;
    library.start(paths, config, false);
    library.downloadArt.store(false);
    library.hideOnLaunch = false;
    library.tileScale = 1.5f;
    library.section = 4;
    library.favoritesShow = 1;
    library.recentsShow = 2;
    library.mirrorBase = "https://mirror.invalid/thumbnails/";
    library.zoomSaveAt = 1234;
    library.saveSettings();
    // Saving clears the pending zoom deadline, so stop will not write the settings a second time.
    EXPECT_EQ(library.zoomSaveAt, 0u);

    const cx::Config saved = SavedSettings();
    EXPECT_FALSE(saved.getBool("library.art", true));
    EXPECT_FALSE(saved.getBool("library.hide_on_launch", true));
    EXPECT_FLOAT_EQ(saved.getFloat("library.size", 0.0f), 1.5f);
    EXPECT_EQ(saved.getInt("library.section", -1), 4);
    EXPECT_EQ(saved.getInt("library.favorites.show", -1), 1);
    EXPECT_EQ(saved.getInt("library.recents.show", -1), 2);
    // The mirror is never written back, even when it was changed after start.
    EXPECT_FALSE(saved.has("library.art_mirror"));
    library.stop();
}

TEST_F(LibraryServiceStart, TabsAndShowModesOutOfRangeAreWrittenBackClamped)
{
    const struct {
        const char *key;
        const char *value;
        int saved; // -1: nothing is written
    } cases[] = {
        {"library.section", "9", 5},
        {"library.section", "-3", 0},
        {"library.favorites.show", "7", 3},
        {"library.recents.show", "-1", 3},
        {"library.section", "4", -1},
    };
    for (const auto &c : cases) {
        // Each row starts with no settings file, so any file found afterwards was written by this
        // start and stop.
        std::filesystem::remove(config.path);
        cx::Config settings;
        settings.path = config.path;
        settings.set(c.key, c.value);
        cx::LibraryService library;
        library.start(paths, settings, false);
        library.stop();
        // A tab already in range is left as it was, so no file is written at all.
        if (c.saved < 0) {
            EXPECT_FALSE(Exists(config.path)) << c.key << "=" << c.value;
            continue;
        }
        EXPECT_EQ(SavedSettings().getInt(c.key, -100), c.saved) << c.key << "=" << c.value;
    }
}

TEST_F(LibraryServiceStart, SaveBeforeStartWritesNothing)
{
    cx::LibraryService library;
    // Before start the deadline is still cleared, but with no settings to write the file is not
    // made.
    library.zoomSaveAt = 99;
    library.saveSettings();
    EXPECT_EQ(library.zoomSaveAt, 0u);
    EXPECT_FALSE(Exists(config.path));
}

TEST_F(LibraryServiceStart, ASecondStartChangesNothing)
{
    config.set("library.section", "2");
    cx::LibraryService library;
    library.start(paths, config, false);
    cx::Config other;
    other.set("library.section", "4");
    other.set("library.dir.0", "/games/");
    // The second start is ignored whole: the tab, the folders and the config pointer all stay as
    // the first start set them.
    library.start(paths, other, true);
    EXPECT_EQ(library.section, 2);
    EXPECT_TRUE(library.folders.empty());
    EXPECT_EQ(library.config, &config);
    library.stop();
}

TEST_F(LibraryServiceStart, StopWritesAPendingZoomSaveFirst)
{
    cx::LibraryService library;
    library.start(paths, config, false);
    library.tileScale = 2.25f;
    // A deadline 600 ms away has not passed yet when stop runs, so stop writes the new zoom
    // itself.
    library.zoomSaveAt = SDL_GetTicks() + 600;
    library.stop();
    EXPECT_EQ(library.zoomSaveAt, 0u);
    EXPECT_FLOAT_EQ(SavedSettings().getFloat("library.size", 0.0f), 2.25f);
    EXPECT_FALSE(library.started);
    EXPECT_TRUE(library.stopping.load());
    EXPECT_TRUE(library.cancelScan.load());
}

TEST_F(LibraryServiceStart, StopWithoutAPendingSaveWritesNoSettings)
{
    cx::LibraryService library;
    library.start(paths, config, false);
    library.stop();
    EXPECT_FALSE(Exists(config.path));
}

TEST_F(LibraryServiceStart, StopFreesEveryTextureExactlyOnce)
{
    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    // Six covers are published into loading slots, and the two pumps upload them as textures 1 to
    // 6.
    for (int i = 0; i < 6; ++i) {
        const std::string key = "cover" + std::to_string(i);
        library.slots[key].state = 1;
        library.publish(Cover(key, 8, 8));
    }
    // A slot that is loading but never got a texture gives nothing to release.
    library.slots["never-loaded"].state = 1;
    library.pump();
    library.pump();
    ASSERT_EQ(library.textureCount, 6u);
    library.stateThumbs["/s/a.slot1.state"].texture = 100;
    library.stateThumbs["/s/a.slot2.state"].texture = 101;
    library.stateThumbs["/s/a.slot3.state"].texture = 0; // missing: nothing to free

    library.stop();
    // Ids 1 to 6 are the covers and 100 and 101 the thumbnails; id 0 is skipped, and each id is
    // released once.
    EXPECT_EQ(freed, (std::map<unsigned, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {100, 1}, {101, 1}}));
    EXPECT_TRUE(library.slots.empty());
    EXPECT_TRUE(library.stateThumbs.empty());
    EXPECT_EQ(library.textureCount, 0u);
    EXPECT_FALSE(library.texturesLive);

    // A second stop finds empty tables and releases nothing more, so every count stays at one.
    library.stop();
    EXPECT_EQ(freed.size(), 8u);
    for (const auto &[texture, times] : freed)
        EXPECT_EQ(times, 1) << texture;
}

TEST_F(LibraryServiceStart, StopWithoutAFreeFunctionStillEmptiesTheTables)
{
    // InstallTextures is not called, so there is no release function; stop still empties the
    // tables and resets the count.
    cx::LibraryService library;
    library.start(paths, config, false);
    library.slots["a"].texture = 7;
    library.textureCount = 1;
    library.stateThumbs["/s/a.auto.state"].texture = 8;
    library.stop();
    EXPECT_TRUE(library.slots.empty());
    EXPECT_EQ(library.textureCount, 0u);
    EXPECT_TRUE(library.stateThumbs.empty());
}

TEST_F(LibraryServiceStart, TheStatusLineIsReplacedWhole)
{
    cx::LibraryService library;
    EXPECT_EQ(library.status(), "");
    library.setStatus("Cover image set.");
    EXPECT_EQ(library.status(), "Cover image set.");
    library.setStatus("");
    EXPECT_EQ(library.status(), "");
}

TEST_F(LibraryServiceStart, TheClockIsSdlsTicksInSeconds)
{
    cx::LibraryService library;
    // nowSec is taken between two readings of SDL's millisecond ticks, so it must lie between them
    // once both are turned into seconds.
    const double before = (double)SDL_GetTicks() / 1000.0;
    const double now = library.nowSec();
    const double after = (double)SDL_GetTicks() / 1000.0;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(LibraryViewValues, TileScaleAndShowAsAreHeldToTheirRanges)
{
    const struct {
        float in;
        float out;
    } scales[] = {{NAN, 1.0f}, {INFINITY, 1.0f}, {-INFINITY, 1.0f}, {0.1f, 0.5f}, {3.0f, 2.5f}, {1.3f, 1.3f}};
    for (const auto &c : scales)
        EXPECT_FLOAT_EQ(cx::lib::clampTileScale(c.in), c.out) << c.in;
    const struct {
        int in;
        int fallback;
        int out;
    } shows[] = {{-1, 3, 3}, {4, 3, 3}, {0, 3, 0}, {3, 1, 3}, {9, 2, 2}};
    for (const auto &c : shows)
        EXPECT_EQ(cx::lib::clampShowAs(c.in, c.fallback), c.out) << c.in;
}

}  // namespace
