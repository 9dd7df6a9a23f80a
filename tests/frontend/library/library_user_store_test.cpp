// The favourites and recently played bound to "user.tsv": reading, writing,
// noticing other copies' changes, failed writes, and running copies that
// change the lists at the same time.
#include "library/library_lists.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

// The time is fixed at 1000 so the written row text can be compared byte for byte.
cx::lib::UserItem userStoreItem(const std::string &key, const std::string &path, uint32_t crc = 0,
                                const std::string &title = "T")
{
    cx::lib::UserItem item;
    item.key = key;
    item.path = path;
    item.crc = crc;
    item.title = title;
    item.time = 1000;
    return item;
}

// Sets the file's modification time to whole seconds plus nanoseconds.
bool userStoreSetTime(const std::string &path, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time and then the modification time; both are set to the same
    // value, and a flags value of 0 follows a symlink.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

using LibraryUserStore = TempDirTest;

// Opening a missing file succeeds with empty lists and revision 1. It uses -1 for both fileTime
// and fileSize to mean no file. With nothing on disk changed, refresh reports false.
TEST_F(LibraryUserStore, AMissingFileIsAnEmptyListAndTheFirstChangeMakesIt)
{
    const std::string file = Path("user.tsv");
    cx::lib::UserStore store;
    EXPECT_TRUE(store.open(file));
    EXPECT_EQ(store.revision, 1);
    EXPECT_EQ(store.fileTime, -1);
    EXPECT_EQ(store.fileSize, -1);
    EXPECT_TRUE(store.lists.favorites.empty());
    EXPECT_FALSE(store.refresh());

    // The first change creates the file and raises the revision to 2.
    ASSERT_TRUE(store.setFavorite(userStoreItem("Doom (World)", "/g/doom.j64", 0x1234ABCD, "Doom"), true));
    EXPECT_EQ(store.revision, 2);
    const std::string text = ReadFile(file);
    EXPECT_EQ(text, "# Corvane library lists: favorites and recently played.\n"
                    "# kind <TAB> time <TAB> crc <TAB> key <TAB> path <TAB> title\n"
                    "fav\t1000\t1234ABCD\tDoom (World)\t/g/doom.j64\tDoom\n");
    // The recorded size is the size just written, which is why the store's own write does not
    // count as a change at refresh.
    EXPECT_EQ(store.fileSize, (int64_t)text.size());
    // Its own write is not news.
    EXPECT_FALSE(store.refresh());
    EXPECT_EQ(store.revision, 2);

    cx::lib::UserStore other;
    ASSERT_TRUE(other.open(file));
    ASSERT_EQ(other.lists.favorites.size(), 1u);
    EXPECT_EQ(other.lists.favorites[0].crc, 0x1234ABCDu);
}

// A store never opened has no path. Each change and refresh then returns false, and the revision
// stays 0.
TEST_F(LibraryUserStore, WithoutAPathNothingChanges)
{
    cx::lib::UserStore store;
    EXPECT_FALSE(store.setFavorite(userStoreItem("k", "/p"), true));
    EXPECT_FALSE(store.recordPlay(userStoreItem("k", "/p")));
    EXPECT_FALSE(store.removeRecent(userStoreItem("k", "/p")));
    EXPECT_FALSE(store.clearFavorites());
    EXPECT_FALSE(store.clearRecents());
    EXPECT_FALSE(store.refresh());
    EXPECT_EQ(store.revision, 0);
    EXPECT_TRUE(store.lists.favorites.empty());
    EXPECT_TRUE(store.lists.recents.empty());
}

// Each change reads the file before writing. B's play therefore keeps A's favourite on disk even
// though B has never refreshed.
TEST_F(LibraryUserStore, TwoCopiesOnOneFileKeepEachOthersChanges)
{
    const std::string file = Path("user.tsv");
    cx::lib::UserStore a;
    cx::lib::UserStore b;
    ASSERT_TRUE(a.open(file));
    ASSERT_TRUE(b.open(file));
    ASSERT_TRUE(a.setFavorite(userStoreItem("fav", "/g/fav.j64"), true));
    // B has not refreshed: its change reads the file first.
    ASSERT_TRUE(b.recordPlay(userStoreItem("played", "/g/played.j64")));

    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(file));
    ASSERT_EQ(onDisk.favorites.size(), 1u);
    EXPECT_EQ(onDisk.favorites[0].key, "fav");
    ASSERT_EQ(onDisk.recents.size(), 1u);
    EXPECT_EQ(onDisk.recents[0].key, "played");

    // A sees B's play at its next refresh.
    const int32_t before = a.revision;
    // Refresh reports the outside change once and raises the revision by exactly 1; a second
    // refresh finds nothing new.
    EXPECT_TRUE(a.refresh());
    EXPECT_EQ(a.revision, before + 1);
    EXPECT_EQ(a.lists.recents.size(), 1u);
    EXPECT_FALSE(a.refresh());
}

// Both keys have four letters and share one path, so the second mark replaces the first row in
// place and the file keeps its size.
TEST_F(LibraryUserStore, ASameSizeRewriteWithinOneSecondIsNoticed)
{
    const std::string file = Path("user.tsv");
    cx::lib::UserStore a;
    cx::lib::UserStore b;
    ASSERT_TRUE(a.open(file));
    ASSERT_TRUE(a.setFavorite(userStoreItem("aaaa", "/g/x.j64"), true));
    // Forcing the time makes both writes fall in the same second, however fast the test runs.
    ASSERT_TRUE(userStoreSetTime(file, 1700000000, 100));
    ASSERT_TRUE(b.open(file));
    const int64_t sizeBefore = b.fileSize;

    // Another title of the same length, written later within the same second.
    ASSERT_TRUE(a.setFavorite(userStoreItem("bbbb", "/g/x.j64"), true));
    ASSERT_TRUE(userStoreSetTime(file, 1700000000, 200));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The size is unchanged, so only the nanoseconds of the file time can reveal the rewrite.
    ASSERT_EQ((int64_t)st.st_size, sizeBefore);
    if (st.st_mtim.tv_nsec != 200)
        GTEST_SKIP() << "the file system keeps no nanoseconds of file times";

    EXPECT_TRUE(b.refresh());
    ASSERT_EQ(b.lists.favorites.size(), 1u);
    EXPECT_EQ(b.lists.favorites[0].key, "bbbb");
}

// Once the file is deleted, refresh empties both lists, raises the revision and sets fileTime back
// to -1. The next change writes only its own row, not the lists that were lost.
TEST_F(LibraryUserStore, DeletingTheFileEmptiesTheListsAtTheNextRefresh)
{
    const std::string file = Path("user.tsv");
    cx::lib::UserStore store;
    ASSERT_TRUE(store.open(file));
    ASSERT_TRUE(store.setFavorite(userStoreItem("f", "/f"), true));
    ASSERT_TRUE(store.recordPlay(userStoreItem("r", "/r")));
    ASSERT_TRUE(std::filesystem::remove(file));

    const int32_t before = store.revision;
    EXPECT_TRUE(store.refresh());
    EXPECT_EQ(store.revision, before + 1);
    EXPECT_TRUE(store.lists.favorites.empty());
    EXPECT_TRUE(store.lists.recents.empty());
    EXPECT_EQ(store.fileTime, -1);
    EXPECT_FALSE(store.refresh());

    ASSERT_TRUE(store.recordPlay(userStoreItem("n", "/n")));
    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(file));
    EXPECT_TRUE(onDisk.favorites.empty());
    ASSERT_EQ(onDisk.recents.size(), 1u);
    EXPECT_EQ(onDisk.recents[0].key, "n");
}

TEST_F(LibraryUserStore, AChangeReadsTheFileFirst)
{
    const std::string file = Path("user.tsv");
    cx::lib::UserStore store;
    ASSERT_TRUE(store.open(file));
    // The hand-written rows use CRLF and arrive after open, so only the read done before each
    // change can see them.
    WriteFile(file, "fav\t1\t00000001\thand\t/hand\tHand\r\nrec\t2\t00000000\told\t/old\tOld\r\n");
    // An item with only a key removes the "old" row, and the unrelated favourite survives the
    // rewrite.
    ASSERT_TRUE(store.removeRecent(userStoreItem("old", "")));
    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(file));
    ASSERT_EQ(onDisk.favorites.size(), 1u);
    EXPECT_EQ(onDisk.favorites[0].key, "hand");
    EXPECT_TRUE(onDisk.recents.empty());

    ASSERT_TRUE(store.clearFavorites());
    EXPECT_TRUE(cx::lib::parseUserLists(ReadFile(file)).favorites.empty());
    ASSERT_TRUE(store.recordPlay(userStoreItem("p", "/p")));
    ASSERT_TRUE(store.clearRecents());
    EXPECT_TRUE(cx::lib::parseUserLists(ReadFile(file)).recents.empty());
}

TEST_F(LibraryUserStore, AHandEditedFileOfThirtyPlaysKeepsThemUntilTheNextPlay)
{
    const std::string file = Path("user.tsv");
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "rec\t" + std::to_string(100 - i) + "\t00000000\tk" + std::to_string(i) + "\t\t\n";
    WriteFile(file, text);
    cx::lib::UserStore store;
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(store.lists.recents.size(), 30u);
    // Marking a favourite does not trim the recents; all 30 rows are written back.
    ASSERT_TRUE(store.setFavorite(userStoreItem("f", "/f"), true));
    EXPECT_EQ(cx::lib::parseUserLists(ReadFile(file)).recents.size(), 30u);

    // "k29" matches by key and moves to the front. Trimming leaves it followed by k0 to k18.
    ASSERT_TRUE(store.recordPlay(userStoreItem("k29", "")));
    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(file));
    ASSERT_EQ(onDisk.recents.size(), 20u);
    EXPECT_EQ(onDisk.recents[0].key, "k29");
    EXPECT_EQ(onDisk.recents[19].key, "k18");
}

TEST_F(LibraryUserStore, AFailedWriteIsReportedAndTheChangeStaysInMemory)
{
    // The atomic write makes no folders, so this fails for every user.
    cx::lib::UserStore store;
    // Opening needs no folder; only the write fails.
    ASSERT_TRUE(store.open(Path("missing/user.tsv")));
    const int32_t before = store.revision;
    EXPECT_FALSE(store.setFavorite(userStoreItem("f", "/f"), true));
    EXPECT_FALSE(store.recordPlay(userStoreItem("r", "/r")));
    // Each failed change still raises the revision and keeps its row in memory, and no folder is
    // created.
    EXPECT_EQ(store.revision, before + 2);
    EXPECT_EQ(store.lists.favorites.size(), 1u);
    EXPECT_EQ(store.lists.recents.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));

    // Once the folder exists, the next change writes what was kept.
    ASSERT_TRUE(std::filesystem::create_directory(Path("missing")));
    // This write carries the favourite and the recent that failed earlier, so the file gets one
    // favourite and two recents.
    ASSERT_TRUE(store.recordPlay(userStoreItem("r2", "/r2")));
    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(Path("missing/user.tsv")));
    EXPECT_EQ(onDisk.favorites.size(), 1u);
    EXPECT_EQ(onDisk.recents.size(), 2u);
}

TEST_F(LibraryUserStore, AFolderInPlaceOfTheFileReadsAsNoFile)
{
    ASSERT_TRUE(std::filesystem::create_directory(Path("user.tsv")));
    cx::lib::UserStore store;
    // A directory at the path opens as if no file were there. The next write fails and leaves the
    // directory in place.
    EXPECT_TRUE(store.open(Path("user.tsv")));
    EXPECT_EQ(store.fileTime, -1);
    EXPECT_FALSE(store.setFavorite(userStoreItem("f", "/f"), true));
    EXPECT_TRUE(std::filesystem::is_directory(Path("user.tsv")));
}

// Two processes of this test binary mark 200 favourites each at the same
// time; with the lock around every read-modify-write none is lost.
TEST_F(LibraryUserStore, TwoRunningCopiesLoseNoChange)
{
    constexpr int kCopies = 2;
    constexpr int kChanges = 200;
    const std::string file = Path("user.tsv");
    // The pipe is a start gate: each child blocks in read until every write end is closed, and
    // then read returns end of file.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[kCopies] = {};
    for (int copy = 0; copy < kCopies; ++copy) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Both copies start together once the gate closes.
            close(gate[1]);
            char byte;
            // Only an interrupted read is retried; end of file or a byte ends the wait.
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            cx::lib::UserStore store;
            // _exit skips the parent's exit handlers and stdio flushing in the child. Code 2 marks
            // a failed open and code 3 a failed change.
            if (!store.open(file))
                _exit(2);
            for (int i = 0; i < kChanges; ++i) {
                // Names are unique per copy and index, so no mark replaces another and all 400
                // must remain.
                const std::string name = "copy" + std::to_string(copy) + "-" + std::to_string(i);
                if (!store.setFavorite(userStoreItem(name, "/g/" + name + ".j64"), true))
                    _exit(3);
            }
            _exit(0);
        }
        children[copy] = pid;
    }
    // The parent closes both ends only after forking every child, so the children are released
    // together.
    close(gate[0]);
    close(gate[1]);
    // Every copy is waited for (or killed) before any is judged.
    std::optional<int> statuses[kCopies];
    for (int copy = 0; copy < kCopies; ++copy)
        statuses[copy] = bounded::ChildEnded(children[copy], "copy " + std::to_string(copy) + "'s " +
                                                                 std::to_string(kChanges) + " favourites");
    for (const std::optional<int> &status : statuses) {
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    const cx::lib::UserLists onDisk = cx::lib::parseUserLists(ReadFile(file));
    std::set<std::string> keys;
    for (const cx::lib::UserItem &item : onDisk.favorites)
        keys.insert(item.key);
    // Exactly 400 rows with 400 distinct keys means no change was lost and none was written twice.
    EXPECT_EQ(onDisk.favorites.size(), (size_t)(kCopies * kChanges));
    EXPECT_EQ(keys.size(), (size_t)(kCopies * kChanges));
    // The lock is a separate file beside the list file, named with ".lock" appended, and it is
    // left in place.
    EXPECT_TRUE(std::filesystem::exists(file + ".lock"));
}

}  // namespace
