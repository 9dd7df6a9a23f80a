// The favourites and recently played as values: matching, marking, plays,
// the text of "user.tsv", and resolution against library entries.
#include "library/library_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fills the five fields the list functions read; time defaults to 0 and title to "T" so cases that
// only care about matching need give just key, path and crc.
cx::lib::UserItem userListsItem(const std::string &key, const std::string &path, uint32_t crc, int64_t time = 0,
                                const std::string &title = "T")
{
    cx::lib::UserItem item;
    item.key = key;
    item.path = path;
    item.title = title;
    item.crc = crc;
    item.time = time;
    return item;
}

// Builds a library entry with the fields resolution and sorting read; the section defaults to Cart
// and datName to empty, so such an entry has nothing for an item's key to match.
cx::lib::Entry userListsEntry(const std::string &path, uint32_t crc, const std::string &title,
                              cx::lib::Section section = cx::lib::Cart, const std::string &datName = "")
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.file.crc = crc;
    entry.title = title;
    entry.section = section;
    entry.datName = datName;
    return entry;
}

// Keeps list order, so a comparison of the result checks both which rows remain and where they
// sit.
std::vector<std::string> userListsKeys(const std::vector<cx::lib::UserItem> &items)
{
    std::vector<std::string> keys;
    for (const cx::lib::UserItem &item : items)
        keys.push_back(item.key);
    return keys;
}

// A row whose entry pointer is null maps to "<null>" instead of being dereferenced, so a
// comparison shows such a row rather than crashing on it.
std::vector<std::string> userListsTitles(const std::vector<cx::lib::Resolved> &rows)
{
    std::vector<std::string> titles;
    for (const cx::lib::Resolved &row : rows)
        titles.push_back(row.entry ? row.entry->title : "<null>");
    return titles;
}

// The first three cases each share exactly one clue: the same path with different crcs, the same
// crc with different paths, or the same key with different paths and crcs. Any one shared clue
// makes the items the same game. The last two show that a crc of 0, an empty path and an empty key
// never count as a shared clue.
TEST(LibraryUserLists, SameGameByPathThenCrcThenKey)
{
    const struct {
        cx::lib::UserItem a;
        cx::lib::UserItem b;
        bool same;
    } cases[] = {
        {userListsItem("k1", "/p", 1), userListsItem("k2", "/p", 2), true},
        {userListsItem("k1", "/p", 7), userListsItem("k2", "/q", 7), true},
        {userListsItem("k", "/p", 1), userListsItem("k", "/q", 2), true},
        {userListsItem("k1", "/p", 1), userListsItem("k2", "/q", 2), false},
        // Exact bytes: no case folding of paths or keys.
        {userListsItem("K", "/P", 0), userListsItem("k", "/p", 0), false},
        // Nothing known matches nothing, not even itself.
        {userListsItem("", "", 0), userListsItem("", "", 0), false},
    };
    // The message names both items' key and path, so a failing row can be told apart from the
    // others.
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::sameGame(c.a, c.b), c.same) << c.a.key << c.a.path << " / " << c.b.key << c.b.path;
}

// Each case matches the stored "ka" row by one clue only: its path, its crc 0x11 or its key.
// Marking replaces key, path and title in place, keeps the row's place and its first time of 100
// rather than the new 500, and takes the new crc unless that is 0. In the last case the crc 0
// leaves 0x11 in place.
TEST(LibraryUserLists, MarkingAFavouriteUpdatesTheMatchInPlace)
{
    const struct {
        const char *by;
        cx::lib::UserItem item;
        uint32_t crc; // the stored crc afterwards
    } cases[] = {
        {"path", userListsItem("new", "/g/a.j64", 0x99, 500, "New"), 0x99},
        {"crc", userListsItem("new", "/moved/a.j64", 0x11, 500, "New"), 0x11},
        {"key", userListsItem("ka", "/moved/a.j64", 0x99, 500, "New"), 0x99},
        {"key, crc 0 keeps the stored crc", userListsItem("ka", "/moved/a.j64", 0, 500, "New"), 0x11},
    };
    for (const auto &c : cases) {
        // A fresh pair of favourites for each case keeps one case's change out of the next.
        cx::lib::UserLists lists;
        lists.favorites = {userListsItem("ka", "/g/a.j64", 0x11, 100, "Old"),
                           userListsItem("kb", "/g/b.j64", 0x22, 200)};
        cx::lib::setFavoriteIn(lists, c.item, true);
        // The size stays 2, so a matching mark updates a row and never appends one.
        ASSERT_EQ(lists.favorites.size(), 2u) << c.by;
        const cx::lib::UserItem &first = lists.favorites[0];
        EXPECT_EQ(first.key, c.item.key) << c.by;
        EXPECT_EQ(first.path, c.item.path) << c.by;
        EXPECT_EQ(first.title, "New") << c.by;
        EXPECT_EQ(first.crc, c.crc) << c.by;
        EXPECT_EQ(first.time, 100) << c.by;
        // The row that matched nothing is left as it was.
        EXPECT_EQ(lists.favorites[1].key, "kb") << c.by;
    }
}

// Marked favourites are appended in call order. The pushes bypass setFavoriteIn to plant rows that
// match "a" by path ("a2"), by crc 1 ("a3") and by key ("a" at "/a4"). Unmarking then removes all
// of them with the original, leaving only "b" and "c".
TEST(LibraryUserLists, NewFavouritesGoLastAndUnmarkingRemovesEveryMatch)
{
    cx::lib::UserLists lists;
    cx::lib::setFavoriteIn(lists, userListsItem("a", "/a", 1), true);
    cx::lib::setFavoriteIn(lists, userListsItem("b", "/b", 2), true);
    // Hand-edited duplicates of "a" by path, by crc and by key.
    lists.favorites.push_back(userListsItem("a2", "/a", 0));
    lists.favorites.push_back(userListsItem("c", "/c", 3));
    lists.favorites.push_back(userListsItem("a3", "/a3", 1));
    lists.favorites.push_back(userListsItem("a", "/a4", 0));
    EXPECT_EQ(userListsKeys(lists.favorites), (std::vector<std::string>{"a", "b", "a2", "c", "a3", "a"}));

    cx::lib::setFavoriteIn(lists, userListsItem("a", "/a", 1), false);
    EXPECT_EQ(userListsKeys(lists.favorites), (std::vector<std::string>{"b", "c"}));
    // A bare path is enough to find a favourite. Key "a" is no longer found because every row with
    // it went. The recents list is separate and still empty here.
    EXPECT_TRUE(cx::lib::hasFavorite(lists, userListsItem("", "/c", 0)));
    EXPECT_FALSE(cx::lib::hasFavorite(lists, userListsItem("a", "", 0)));
    EXPECT_FALSE(cx::lib::hasRecent(lists, userListsItem("", "/c", 0)));
}

// Playing "a" (crc 2, time 40) removes both older rows of that game, "a" by key and path and
// "a-old" by crc 2. It puts the new row first with the new time, and the other rows keep their
// order.
TEST(LibraryUserLists, APlayMovesTheGameToTheFrontAndDropsItsOtherRows)
{
    cx::lib::UserLists lists;
    lists.recents = {userListsItem("x", "/x", 1, 30), userListsItem("a", "/a", 2, 20),
                     userListsItem("y", "/y", 3, 10), userListsItem("a-old", "/a-old", 2, 5)};
    cx::lib::recordPlayIn(lists, userListsItem("a", "/a", 2, 40), cx::lib::kRecentLimit);
    EXPECT_EQ(userListsKeys(lists.recents), (std::vector<std::string>{"a", "x", "y"}));
    EXPECT_EQ(lists.recents[0].time, 40);
    EXPECT_TRUE(cx::lib::hasRecent(lists, userListsItem("", "/y", 0)));

    // An item with only crc 1 removes "x", the sole row with that crc.
    cx::lib::removeRecentIn(lists, userListsItem("", "", 1));
    EXPECT_EQ(userListsKeys(lists.recents), (std::vector<std::string>{"a", "y"}));
}

// Every play has its own key and path and a crc of 0, so no play replaces another. The size check
// shows that kRecentLimit caps the list at 20, newest first, so the 21st play pushes "g0" off the
// end.
TEST(LibraryUserLists, TheTwentyFirstPlayDropsTheOldest)
{
    cx::lib::UserLists lists;
    for (int i = 0; i < 21; ++i) {
        cx::lib::recordPlayIn(lists, userListsItem("g" + std::to_string(i), "/g" + std::to_string(i), 0, i),
                              cx::lib::kRecentLimit);
        EXPECT_EQ(lists.recents.size(), (size_t)std::min(i + 1, 20));
    }
    EXPECT_EQ(lists.recents.front().key, "g20");
    EXPECT_EQ(lists.recents.back().key, "g1");
    EXPECT_FALSE(cx::lib::hasRecent(lists, userListsItem("g0", "", 0)));
}

// Parsing keeps all 30 rows; the limit is applied only by the next play. That play yields "new"
// plus k0 through k18, which is 20 rows, so index 19 is "k18".
TEST(LibraryUserLists, AHandEditedFileKeepsThirtyRecentsUntilTheNextPlay)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "rec\t" + std::to_string(1000 - i) + "\t00000000\tk" + std::to_string(i) + "\t/p" +
                std::to_string(i) + "\tT\n";
    cx::lib::UserLists lists = cx::lib::parseUserLists(text);
    EXPECT_EQ(lists.recents.size(), 30u);
    cx::lib::recordPlayIn(lists, userListsItem("new", "/new", 0, 2000), cx::lib::kRecentLimit);
    ASSERT_EQ(lists.recents.size(), 20u);
    EXPECT_EQ(lists.recents[0].key, "new");
    EXPECT_EQ(lists.recents[19].key, "k18");
}

// The output has two header comment lines, then the favourite rows, then the recent rows. The crc
// is written as eight upper-case hex digits, zero padded, and an empty key or title stays an empty
// field. Each tab, CR or LF inside a field becomes one space, so "\r\n" in the title turns into
// two spaces and the line structure survives.
TEST(LibraryUserLists, TheFileTextHasItsHeaderAndRows)
{
    cx::lib::UserLists lists;
    lists.favorites = {userListsItem("Doom (World)", "/g/doom.j64", 0x1234ABCD, 1700000000, "Doom")};
    lists.recents = {userListsItem("", "/g/a\tb.j64", 0, -5, "Line\r\nbreak\ttab"),
                     userListsItem("crc-00000001", "/g/c.j64", 1, 0, "")};
    const std::string text = cx::lib::serializeUserLists(lists);
    EXPECT_EQ(text,
              "# Corvane library lists: favorites and recently played.\n"
              "# kind <TAB> time <TAB> crc <TAB> key <TAB> path <TAB> title\n"
              "fav\t1700000000\t1234ABCD\tDoom (World)\t/g/doom.j64\tDoom\n"
              "rec\t-5\t00000000\t\t/g/a b.j64\tLine  break tab\n"
              "rec\t0\t00000001\tcrc-00000001\t/g/c.j64\t\n");
    // Reading the written text and writing it again must give the same bytes, and the crc and time
    // must read back as their numbers.
    const cx::lib::UserLists back = cx::lib::parseUserLists(text);
    EXPECT_EQ(cx::lib::serializeUserLists(back), text);
    ASSERT_EQ(back.favorites.size(), 1u);
    EXPECT_EQ(back.favorites[0].crc, 0x1234ABCDu);
    EXPECT_EQ(back.favorites[0].time, 1700000000);
}

// Lines may end in LF or CRLF, and a last line without LF is still read. Lines starting with '#'
// and blank lines are skipped. The kind must be exactly "fav" or "rec" in lower case. A row needs
// at least five tabs, and it is dropped when it has no key, no path and a crc of 0. A key alone or
// a nonzero crc alone is enough. Note that "1" and "ff" are accepted as crcs without padding.
TEST(LibraryUserLists, ReadingSkipsMalformedRows)
{
    const struct {
        const char *what;
        std::string text;
        size_t favorites;
        size_t recents;
    } cases[] = {
        {"LF", "fav\t1\t00000001\tk\t/p\tT\nrec\t2\t00000002\tk2\t/q\tU\n", 1, 1},
        {"CRLF", "fav\t1\t00000001\tk\t/p\tT\r\nrec\t2\t00000002\tk2\t/q\tU\r\n", 1, 1},
        {"no final LF", "fav\t1\t00000001\tk\t/p\tT", 1, 0},
        {"comments and blank lines", "# x\n\n\r\n#fav\t1\t1\tk\t/p\tT\nfav\t1\t1\tk\t/p\tT\n", 1, 0},
        {"kind in capitals", "FAV\t1\t00000001\tk\t/p\tT\nRec\t1\t1\tk\t/p\tT\n", 0, 0},
        {"unknown kind", "favs\t1\t1\tk\t/p\tT\n", 0, 0},
        {"nothing to match by", "fav\t1\t00000000\t\t\tTitle only\n", 0, 0},
        {"four tabs", "fav\t1\t00000001\tk\t/p\n", 0, 0},
        {"only the key", "rec\t1\t\tk\t\t\n", 0, 1},
        {"only the crc", "rec\tx\tff\t\t\t\n", 0, 1},
    };
    for (const auto &c : cases) {
        const cx::lib::UserLists lists = cx::lib::parseUserLists(c.text);
        EXPECT_EQ(lists.favorites.size(), c.favorites) << c.what;
        EXPECT_EQ(lists.recents.size(), c.recents) << c.what;
    }
}

// Leading spaces before the time are skipped and trailing junk is ignored, so "  -42xyz" gives
// -42. Text that is not a number gives 0. Hex digits may mix cases, and a crc wider than 32 bits
// gives 0xFFFFFFFF. The title takes everything after the fifth tab, tabs included.
TEST(LibraryUserLists, ReadingTakesNumbersAsTheCLibraryDoes)
{
    const cx::lib::UserLists lists = cx::lib::parseUserLists(
        "fav\t  -42xyz\tdeadBEEF\tk\t/p\tA\tB\tC\n"
        "fav\tnope\tzz\tk2\t/q\tT\n"
        "fav\t7\t1FFFFFFFF\tk3\t/r\tT\n");
    ASSERT_EQ(lists.favorites.size(), 3u);
    EXPECT_EQ(lists.favorites[0].time, -42);
    EXPECT_EQ(lists.favorites[0].crc, 0xDEADBEEFu);
    EXPECT_EQ(lists.favorites[0].title, "A\tB\tC");
    EXPECT_EQ(lists.favorites[1].time, 0);
    EXPECT_EQ(lists.favorites[1].crc, 0u);
    EXPECT_EQ(lists.favorites[2].crc, 0xFFFFFFFFu);
}

// Each case leaves exactly one clue that fits. A moved file is found by its unchanged crc. A moved
// and changed file is found by its key, matched against an entry's datName. A changed file still
// in place is found by its path. Entries in the Bios section never appear, whether reached by path
// or by crc. An item that fits nothing produces no row at all rather than a row with a null entry.
TEST(LibraryUserLists, ItemsResolveByPathCrcAndKey)
{
    const std::vector<cx::lib::Entry> entries = {
        userListsEntry("/new/moved.j64", 0xAAAA, "Moved"),
        userListsEntry("/new/changed.j64", 0xBBB2, "Changed", cx::lib::Cart, "Changed Game (World)"),
        userListsEntry("/g/patched.j64", 0xCCC2, "Patched"),
        userListsEntry("/sys/boot.rom", 0xDDDD, "Boot", cx::lib::Bios),
    };
    const struct {
        const char *what;
        cx::lib::UserItem item;
        std::string title; // empty: not shown
    } cases[] = {
        {"moved, unchanged: by crc", userListsItem("crc-0000AAAA", "/old/moved.j64", 0xAAAA), "Moved"},
        {"moved and changed: by key", userListsItem("Changed Game (World)", "/old/c.j64", 0xBBB1), "Changed"},
        {"still there, changed: by path", userListsItem("crc-0000CCC1", "/g/patched.j64", 0xCCC1), "Patched"},
        {"BIOS by path", userListsItem("", "/sys/boot.rom", 0), ""},
        {"BIOS by crc", userListsItem("", "/x.rom", 0xDDDD), ""},
        {"gone", userListsItem("k", "/gone.j64", 0x1234), ""},
    };
    for (const auto &c : cases) {
        const std::vector<cx::lib::Resolved> rows = cx::lib::resolveUserItems({c.item}, entries);
        if (c.title.empty()) {
            EXPECT_TRUE(rows.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].entry->title, c.title) << c.what;
        // A resolved row carries the item's time, not anything from the entry.
        EXPECT_EQ(rows[0].time, c.item.time) << c.what;
    }
}

// One call returns each entry at most once. The first item takes "A" by path, and the second,
// whose path is gone, falls back to crc 0xA and gets the other file of that crc, "A copy". The
// third finds both taken and is dropped.
TEST(LibraryUserLists, EachEntryIsShownOncePerList)
{
    const std::vector<cx::lib::Entry> entries = {
        userListsEntry("/g/a.j64", 0xA, "A"),
        userListsEntry("/g/a-copy.j64", 0xA, "A copy"),
        userListsEntry("/g/b.j64", 0xB, "B"),
    };
    // Two items of one game: the second finds the other file of that CRC.
    std::vector<cx::lib::Resolved> rows = cx::lib::resolveUserItems(
        {userListsItem("", "/g/a.j64", 0xA, 3), userListsItem("", "/old/a.j64", 0xA, 2),
         userListsItem("", "/older/a.j64", 0xA, 1)},
        entries);
    EXPECT_EQ(userListsTitles(rows), (std::vector<std::string>{"A", "A copy"}));

    // Two items leading to one entry: only the first is shown.
    rows = cx::lib::resolveUserItems({userListsItem("", "/g/b.j64", 0, 5), userListsItem("", "/g/b.j64", 0, 4)},
                                     entries);
    // Only the first item survives, which is why the kept time is 5 and not 4.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time, 5);

    // A path whose entry is taken decides alone: its crc and key are not tried.
    rows = cx::lib::resolveUserItems({userListsItem("", "/g/b.j64", 0), userListsItem("crc-0000000A", "/g/b.j64", 0xA)},
                                     entries);
    // The second item's path leads to "B", which is already taken. Its crc 0xA would reach "A",
    // yet it yields nothing.
    EXPECT_EQ(userListsTitles(rows), (std::vector<std::string>{"B"}));
}

// Letters compare without regard to case. "apple" and "APPLE" fold equal and keep their input
// order, and a title that is a prefix of another sorts before it. The title whose first bytes lie
// above ASCII sorts after "zoo".
TEST(LibraryUserLists, SortingByTitleFoldsLettersAndIsStable)
{
    const std::vector<cx::lib::Entry> entries = {
        userListsEntry("/1", 0, "Banana"),
        userListsEntry("/2", 0, "apple"),
        userListsEntry("/3", 0, "APPLE"),
        userListsEntry("/4", 0, "Apple pie"),
        userListsEntry("/5", 0, "\xC3\x89t\xC3\xA9"),
        userListsEntry("/6", 0, "zoo"),
    };
    // Rows hold pointers into entries, so the vector must outlive them and must not reallocate
    // while they are used.
    std::vector<cx::lib::Resolved> rows;
    for (const cx::lib::Entry &entry : entries)
        rows.push_back(cx::lib::Resolved{&entry, 0});
    cx::lib::sortByTitle(rows);
    EXPECT_EQ(userListsTitles(rows), (std::vector<std::string>{"apple", "APPLE", "Apple pie", "Banana", "zoo",
                                                                 "\xC3\x89t\xC3\xA9"}));
}

TEST(LibraryUserLists, FilteringBySection)
{
    const std::vector<cx::lib::Entry> entries = {userListsEntry("/a", 0, "A"),
                                                 userListsEntry("/b", 0, "B", cx::lib::Cd),
                                                 userListsEntry("/c", 0, "C")};
    // The null-entry row is dropped for every section, and the surviving rows keep their order. No
    // entry is in Bios, so that filter is empty.
    std::vector<cx::lib::Resolved> rows = {{&entries[0], 1}, {&entries[1], 2}, {nullptr, 3}, {&entries[2], 4}};
    EXPECT_EQ(userListsTitles(cx::lib::filterBySection(rows, cx::lib::Cart)), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(userListsTitles(cx::lib::filterBySection(rows, cx::lib::Cd)), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(cx::lib::filterBySection(rows, cx::lib::Bios).empty());
}

TEST(LibraryUserLists, AnItemForAnEntryCarriesItsClues)
{
    const cx::lib::Entry entry = userListsEntry("/g/doom.j64", 0x1234ABCD, "Doom", cx::lib::Cart, "Doom (World)");
    // The entry's datName becomes the key, and the path, title and crc are copied. The given time
    // is taken unchanged.
    const cx::lib::UserItem item = cx::lib::userItemFor(entry, 77);
    EXPECT_EQ(item.key, "Doom (World)");
    EXPECT_EQ(item.path, "/g/doom.j64");
    EXPECT_EQ(item.title, "Doom");
    EXPECT_EQ(item.crc, 0x1234ABCDu);
    EXPECT_EQ(item.time, 77);
}

}  // namespace
