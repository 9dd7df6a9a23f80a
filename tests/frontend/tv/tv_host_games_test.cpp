// TV mode's game lists over an in-memory library (a service whose entries
// the test fills, never started): which entries each list holds and in
// which order, the favourites and recents of files that left the library,
// and the way back from a GameRef to its entry.
#include "tv/host_games.h"

#include "library/library.h"
#include "library/library_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::tv::GameRef;
using cx::tv::List;

// GamesEntry fills only the path, section, title and region of an entry. The region defaults to
// empty, which the two BIOS entries and the untitled-region games below rely on.
cx::lib::Entry GamesEntry(const std::string &path, cx::lib::Section section, const std::string &title,
                          const std::string &region = std::string())
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.section = section;
    entry.title = title;
    entry.region = region;
    return entry;
}

// GamesItem builds a favourites or recents record from a path and a time. The tests give every
// record a different time, so order by time and order by title can be told apart.
cx::lib::UserItem GamesItem(const std::string &path, long long time)
{
    cx::lib::UserItem item;
    item.path = path;
    item.time = time;
    return item;
}

// GamesPaths reduces a list to its paths in order, so one EXPECT_EQ checks both the members and
// their order.
std::vector<std::string> GamesPaths(const std::vector<GameRef> &games)
{
    std::vector<std::string> paths;
    for (const GameRef &game : games)
        paths.push_back(game.path);
    return paths;
}

// The fixture interleaves two BIOS entries (at positions 1 and 4) among cartridges and CDs.
// Because of this, the listed games' positions in library.entries are not consecutive.
class TvHostGames : public testing::Test
{
protected:
    void SetUp() override
    {
        library.entries = {
            GamesEntry("/g/Ball.j64", cx::lib::Cart, "Ball", "World"),
            GamesEntry("/g/boot.rom", cx::lib::Bios, "Boot ROM"),
            GamesEntry("/g/Saga.cue", cx::lib::Cd, "Saga", "Europe"),
            GamesEntry("/g/Zap.j64", cx::lib::Cart, "Zap"),
            GamesEntry("/g/cd.bin", cx::lib::Bios, "CD BIOS"),
            GamesEntry("/g/Quest.chd", cx::lib::Cd, "Quest"),
        };
        // The entries are assigned directly, so the version counter is raised by hand alongside
        // them.
        library.entriesVersion++;
    }

    cx::LibraryService library;
};

TEST_F(TvHostGames, AllListsEveryGameButBiosFilesWithItsPosition)
{
    const std::vector<GameRef> all = cx::tv::gamesOf(library, List::All);
    ASSERT_EQ(GamesPaths(all), (std::vector<std::string>{"/g/Ball.j64", "/g/Saga.cue", "/g/Zap.j64", "/g/Quest.chd"}));
    // These positions are indices into library.entries, not into the list. Ball is 0, Saga 2, Zap
    // 3 and Quest 5; positions 1 and 4 are the skipped BIOS files.
    const int32_t positions[] = {0, 2, 3, 5};
    for (size_t i = 0; i < all.size(); i++)
        EXPECT_EQ(all[i].index, positions[i]) << all[i].path;
    EXPECT_EQ(all[0].title, "Ball");
    EXPECT_EQ(all[0].region, "World");
    // disc follows the section: false for the Cart entry Ball, true for the Cd entry Saga.
    EXPECT_FALSE(all[0].disc);
    EXPECT_EQ(all[1].title, "Saga");
    EXPECT_EQ(all[1].region, "Europe");
    EXPECT_TRUE(all[1].disc);

    // A value outside the enumeration lists like All.
    EXPECT_EQ(GamesPaths(cx::tv::gamesOf(library, (List)7)), GamesPaths(all));
    // The out-of-range values cover both a value past the last enumerator and a negative one.
    EXPECT_EQ(GamesPaths(cx::tv::gamesOf(library, (List)-3)), GamesPaths(all));
}

// The Disc list holds only the Cd-section entries, and their indices (2 and 5) still point into
// the full entry vector.
TEST_F(TvHostGames, DiscListsOnlyJaguarCdGames)
{
    const std::vector<GameRef> discs = cx::tv::gamesOf(library, List::Disc);
    EXPECT_EQ(GamesPaths(discs), (std::vector<std::string>{"/g/Saga.cue", "/g/Quest.chd"}));
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].index, 2);
    EXPECT_EQ(discs[1].index, 5);
}

TEST_F(TvHostGames, AnEmptyLibraryListsNothing)
{
    // A fresh service with no entries, separate from the fixture's library, so every list comes
    // back empty.
    cx::LibraryService empty;
    for (const List list : {List::All, List::Favorites, List::Recent, List::Disc})
        EXPECT_TRUE(cx::tv::gamesOf(empty, list).empty()) << (int)list;
}

TEST_F(TvHostGames, FavouritesOfFilesThatLeftTheLibraryAreSkippedButKept)
{
    // Two records must be dropped: one path is not in the library at all, and the other is a BIOS
    // file. Zap's time (10) is older than Ball's (40), yet Ball comes first, so neither time nor
    // stored order decides the result.
    library.store.lists.favorites = {GamesItem("/g/Zap.j64", 10), GamesItem("/gone/Old.j64", 20),
                                     GamesItem("/g/boot.rom", 30), GamesItem("/g/Ball.j64", 40)};
    // The store is written directly, so its revision is raised by hand as well.
    library.store.revision++;
    const std::vector<GameRef> favorites = cx::tv::gamesOf(library, List::Favorites);
    // The service keeps its favourites by title.
    EXPECT_EQ(GamesPaths(favorites), (std::vector<std::string>{"/g/Ball.j64", "/g/Zap.j64"}));
    ASSERT_EQ(favorites.size(), 2u);
    EXPECT_EQ(favorites[0].index, 0);
    EXPECT_EQ(favorites[1].index, 3);
    // Skipping is done only on the returned list; the stored favourites keep all four records.
    EXPECT_EQ(library.store.lists.favorites.size(), 4u) << "nothing is removed from the list";
}

TEST_F(TvHostGames, RecentsKeepTheServicesOrder)
{
    // The recents are stored as Quest, Old, Ball. The result keeps that order minus the missing
    // file; unlike favourites, it is not re-sorted by title.
    library.store.lists.recents = {GamesItem("/g/Quest.chd", 50), GamesItem("/gone/Old.j64", 40),
                                   GamesItem("/g/Ball.j64", 30)};
    library.store.revision++;
    const std::vector<GameRef> recents = cx::tv::gamesOf(library, List::Recent);
    EXPECT_EQ(GamesPaths(recents), (std::vector<std::string>{"/g/Quest.chd", "/g/Ball.j64"}));
    ASSERT_EQ(recents.size(), 2u);
    // index and disc come from the matching library entry, not from the stored record.
    EXPECT_EQ(recents[0].index, 5);
    EXPECT_TRUE(recents[0].disc);
    EXPECT_EQ(recents[1].index, 0);
}

TEST_F(TvHostGames, AGameIsFoundByItsIndexOrElseByItsPath)
{
    const std::vector<cx::lib::Entry> &entries = library.entries;
    // gameRefOf takes the entry and its position; the position becomes the index hint that
    // findGameEntry tries first.
    GameRef game = cx::tv::gameRefOf(entries[3], 3);
    EXPECT_EQ(cx::tv::findGameEntry(entries, game), &entries[3]);

    // A stale hint (another entry there after a rescan), none, or one
    // outside the list: the search by path still finds it.
    for (const int32_t hint : {0, 2, -1, 6, 1000}) {
        game.index = hint;
        EXPECT_EQ(cx::tv::findGameEntry(entries, game), &entries[3]) << hint;
    }

    // The path must match byte for byte.
    game.index = 3;
    // The hint 3 is correct here, yet a path differing only in case finds nothing. So the entry at
    // the hint is accepted only if its path matches.
    game.path = "/g/zap.j64";
    EXPECT_EQ(cx::tv::findGameEntry(entries, game), nullptr);
    // A trailing space is enough to miss.
    game.path = "/g/Zap.j64 ";
    EXPECT_EQ(cx::tv::findGameEntry(entries, game), nullptr);
    game.path.clear();
    EXPECT_EQ(cx::tv::findGameEntry(entries, game), nullptr);
    // An empty entry vector finds nothing, even for a ref built from a real entry.
    EXPECT_EQ(cx::tv::findGameEntry(std::vector<cx::lib::Entry>(), cx::tv::gameRefOf(entries[0], 0)), nullptr);
}

}  // namespace
