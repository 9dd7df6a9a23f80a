// The library service's favourites and recently played: entries marked and
// played, the lists resolved against the entries, other copies' changes
// taken in by the pump, and failed writes on the status line.
#include "tests/frontend/library/library_service_fixture.h"

#include "library/library_lists.h"

#include <filesystem>

namespace {

cx::lib::Entry serviceListsEntry(const std::string &path, uint32_t crc, const std::string &title,
                                 cx::lib::Section section = cx::lib::Cart)
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.file.crc = crc;
    entry.title = title;
    entry.section = section;
    return entry;
}

std::vector<std::string> serviceListsTitles(const std::vector<cx::lib::Resolved> &rows)
{
    std::vector<std::string> titles;
    for (const cx::lib::Resolved &row : rows)
        titles.push_back(row.entry->title);
    return titles;
}

class LibraryServiceLists : public LibraryServiceFixture
{
protected:
    // A started service whose first scan has ended, holding the given
    // entries as a rebuilt entry list.
    void StartWith(cx::LibraryService &library, std::vector<cx::lib::Entry> entries)
    {
        library.start(paths, config, false);
        WaitForScan(library);
        library.entries = std::move(entries);
        ++library.entriesVersion;
    }

    std::string UserFile() const { return dir + "/library/user.tsv"; }
};

TEST_F(LibraryServiceLists, FavouritesAreMarkedResolvedAndSortedByTitle)
{
    cx::LibraryService library;
    StartWith(library, {serviceListsEntry("/g/zoo.j64", 0x1, "Zoo"), serviceListsEntry("/g/ant.j64", 0x2, "ant"),
                        serviceListsEntry("/g/bee.j64", 0x3, "Bee")});
    const std::vector<cx::lib::Entry> &e = library.entries;
    library.setFavorite(e[0], true);
    library.setFavorite(e[2], true);
    library.setFavorite(e[1], true);
    EXPECT_TRUE(library.isFavorite(e[0]));
    EXPECT_EQ(serviceListsTitles(library.favoriteEntries()), (std::vector<std::string>{"ant", "Bee", "Zoo"}));
    // The file keeps the order of marking.
    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(UserFile()));
    ASSERT_EQ(onDisk.favorites.size(), 3u);
    EXPECT_EQ(onDisk.favorites[0].path, "/g/zoo.j64");
    EXPECT_EQ(onDisk.favorites[0].key, "crc-00000001");

    library.setFavorite(e[2], false);
    EXPECT_FALSE(library.isFavorite(e[2]));
    EXPECT_EQ(serviceListsTitles(library.favoriteEntries()), (std::vector<std::string>{"ant", "Zoo"}));
    EXPECT_EQ(library.status().find("Could not"), std::string::npos);
    library.stop();
}

TEST_F(LibraryServiceLists, ABiosFileNeverBecomesAFavourite)
{
    cx::LibraryService library;
    StartWith(library, {serviceListsEntry("/sys/boot.rom", 0xB005, "Boot ROM", cx::lib::Bios)});
    const std::string status = library.status();
    library.setFavorite(library.entries[0], true);
    EXPECT_FALSE(library.isFavorite(library.entries[0]));
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
    EXPECT_EQ(library.status(), status);

    // A hand-edited favourite of it is not shown either.
    cx::lib::UserStore other;
    ASSERT_TRUE(other.open(UserFile()));
    ASSERT_TRUE(other.setFavorite(cx::lib::userItemFor(library.entries[0], 1), true));
    library.pump();
    EXPECT_TRUE(library.favoriteEntries().empty());
    library.stop();
}

TEST_F(LibraryServiceLists, PlaysAreRecordedForLibraryGamesOnly)
{
    cx::LibraryService library;
    StartWith(library, {serviceListsEntry("/g/a.j64", 0xA, "A"), serviceListsEntry("/g/b.j64", 0xB, "B"),
                        serviceListsEntry("/sys/boot.rom", 0xB005, "Boot ROM", cx::lib::Bios)});
    library.noteLaunched("/g/a.j64");
    library.noteLaunched("/g/b.j64");
    library.noteLaunched("/elsewhere/c.j64");
    library.noteLaunched("/sys/boot.rom");
    library.noteLaunched("");
    EXPECT_EQ(serviceListsTitles(library.recentEntries()), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(library.isRecent(library.entries[0]));
    EXPECT_EQ(library.store.lists.recents.size(), 2u);
    EXPECT_GT(library.recentEntries()[0].time, 1600000000);

    library.noteLaunched("/g/a.j64");
    EXPECT_EQ(serviceListsTitles(library.recentEntries()), (std::vector<std::string>{"A", "B"}));
    library.removeRecent(library.entries[0]);
    EXPECT_EQ(serviceListsTitles(library.recentEntries()), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(library.clearRecents());
    EXPECT_TRUE(library.recentEntries().empty());
    EXPECT_TRUE(cx::lib::parseUserLists(ReadFile(UserFile())).recents.empty());
    library.stop();
}

// However a library game is opened, its play is recorded: opened before the
// service starts (from the command line), or by another path to the same
// file (a link, a folder added through one).
TEST_F(LibraryServiceLists, PlaysFromTheCommandLineOrAnotherPathAreRecorded)
{
    std::filesystem::create_directories(dir + "/games");
    WriteFile(dir + "/games/Ball.j64", std::string(4096, 'B'));
    std::filesystem::create_directory_symlink(dir + "/games", dir + "/link");
    config.set("library.dir.0", dir + "/games");
    {
        // An earlier run scanned the folder.
        cx::LibraryService first;
        first.start(paths, config, false);
        WaitForScan(first);
        ASSERT_EQ(first.entries.size(), 1u);
        first.stop();
    }

    cx::LibraryService library;
    library.noteLaunched(dir + "/games/Ball.j64");
    EXPECT_FALSE(std::filesystem::exists(UserFile())) << "nothing is written before the start";
    library.start(paths, config, false);
    ASSERT_EQ(library.store.lists.recents.size(), 1u) << "the start records the early play";
    EXPECT_EQ(library.store.lists.recents[0].path, dir + "/games/Ball.j64");
    EXPECT_NE(library.store.lists.recents[0].crc, 0u) << "as the library's entry";
    WaitForScan(library);
    EXPECT_EQ(serviceListsTitles(library.recentEntries()), (std::vector<std::string>{"Ball"}));

    ASSERT_TRUE(library.clearRecents());
    library.noteLaunched(dir + "/link/Ball.j64");
    ASSERT_EQ(library.store.lists.recents.size(), 1u) << "the same file by a link";
    EXPECT_EQ(library.store.lists.recents[0].path, dir + "/games/Ball.j64");
    // A file of the same name that is another file is not the library's.
    std::filesystem::create_directories(dir + "/other");
    WriteFile(dir + "/other/Ball.j64", std::string(4096, 'C'));
    ASSERT_TRUE(library.clearRecents());
    library.noteLaunched(dir + "/other/Ball.j64");
    EXPECT_TRUE(library.store.lists.recents.empty());
    library.stop();

    // After the stop nothing is kept for a later start.
    library.noteLaunched(dir + "/games/Ball.j64");
    EXPECT_TRUE(library.launchedBeforeStart.empty());
}

TEST_F(LibraryServiceLists, WithoutEntriesAPlayIsRecordedByItsPath)
{
    cx::LibraryService library;
    StartWith(library, {});
    library.noteLaunched("/some/where/Iron Soldier.j64");
    ASSERT_EQ(library.store.lists.recents.size(), 1u);
    const cx::lib::UserItem &item = library.store.lists.recents[0];
    EXPECT_EQ(item.path, "/some/where/Iron Soldier.j64");
    EXPECT_EQ(item.title, "Iron Soldier");
    EXPECT_TRUE(item.key.empty());
    EXPECT_EQ(item.crc, 0u);
    EXPECT_GT(item.time, 1600000000);
    EXPECT_EQ(cx::lib::parseUserLists(ReadFile(UserFile())).recents.size(), 1u);

    // Once the game is in the library, the item finds it by its path.
    library.entries = {serviceListsEntry("/some/where/Iron Soldier.j64", 0x150, "Iron Soldier (Scanned)")};
    ++library.entriesVersion;
    EXPECT_EQ(serviceListsTitles(library.recentEntries()), (std::vector<std::string>{"Iron Soldier (Scanned)"}));
    library.stop();
}

// Before start a play is held for the start to record (a game from the
// command line opens first); after stop nothing is recorded.
TEST_F(LibraryServiceLists, BeforeStartAPlayWaitsAndAfterStopNothingIsRecorded)
{
    cx::LibraryService library;
    library.noteLaunched("/g/a.j64");
    EXPECT_TRUE(library.store.lists.recents.empty());
    EXPECT_TRUE(library.status().empty());
    EXPECT_FALSE(std::filesystem::exists(UserFile()));

    // Before start the store has no file: a favourite cannot be saved.
    library.setFavorite(serviceListsEntry("/g/a.j64", 0xA, "A"), true);
    EXPECT_EQ(library.status(), "Could not save the favorites list");

    StartWith(library, {serviceListsEntry("/g/a.j64", 0xA, "A")});
    ASSERT_EQ(cx::lib::parseUserLists(ReadFile(UserFile())).recents.size(), 1u);
    EXPECT_EQ(serviceListsTitles(library.recentEntries()), (std::vector<std::string>{"A"}));
    ASSERT_TRUE(library.clearRecents());
    library.stop();
    library.noteLaunched("/g/a.j64");
    EXPECT_TRUE(library.store.lists.recents.empty());
    EXPECT_TRUE(cx::lib::parseUserLists(ReadFile(UserFile())).recents.empty());
    EXPECT_TRUE(library.launchedBeforeStart.empty()) << "nothing waits for another start";
}

TEST_F(LibraryServiceLists, FailedWritesAreReportedOnTheStatusLine)
{
    cx::LibraryService library;
    StartWith(library, {serviceListsEntry("/g/a.j64", 0xA, "A")});
    const cx::lib::Entry &entry = library.entries[0];
    // The atomic write makes no folders, so this fails for every user.
    library.store.path = dir + "/missing/user.tsv";
    const struct {
        const char *what;
        std::function<void()> change;
        const char *status;
    } cases[] = {
        {"favourite", [&] { library.setFavorite(entry, true); }, "Could not save the favorites list"},
        {"unfavourite", [&] { library.setFavorite(entry, false); }, "Could not save the favorites list"},
        {"play", [&] { library.noteLaunched(entry.file.path); }, "Could not save the recently played list"},
        {"removal", [&] { library.removeRecent(entry); }, "Could not save the recently played list"},
        {"clearing", [&] { EXPECT_FALSE(library.clearRecents()); }, "Could not save the recently played list"},
    };
    for (const auto &c : cases) {
        library.setStatus("");
        c.change();
        EXPECT_EQ(library.status(), c.status) << c.what;
    }
    library.stop();
}

TEST_F(LibraryServiceLists, AnotherCopysChangeShowsAfterThePump)
{
    cx::LibraryService library;
    StartWith(library, {serviceListsEntry("/g/a.j64", 0xA, "A"), serviceListsEntry("/g/b.j64", 0xB, "B")});
    EXPECT_TRUE(library.favoriteEntries().empty());

    cx::lib::UserStore other;
    ASSERT_TRUE(other.open(UserFile()));
    ASSERT_TRUE(other.setFavorite(cx::lib::userItemFor(library.entries[1], 5), true));
    EXPECT_TRUE(library.favoriteEntries().empty());
    // The pump checks the file at most once a second; the next check is due
    // now.
    library.nextUserCheck = 0.0;
    library.pump();
    EXPECT_TRUE(library.isFavorite(library.entries[1]));
    EXPECT_EQ(serviceListsTitles(library.favoriteEntries()), (std::vector<std::string>{"B"}));

    // Deleting the file empties the lists at the next check.
    ASSERT_TRUE(std::filesystem::remove(UserFile()));
    library.nextUserCheck = 0.0;
    library.pump();
    EXPECT_TRUE(library.favoriteEntries().empty());
    library.stop();
}

}  // namespace
