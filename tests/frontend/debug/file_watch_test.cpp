// The file stamp and the watcher behind reload on change: a rewrite counts
// only once it held still over two further polls, an empty or missing file
// never counts, and each change is reported once.
#include "debug/file_watch.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Each test gets a temporary directory through Path, WriteFile and dir, plus a helper for stamps
// moved in time.
class FileWatchTest : public TempDirTest
{
protected:
    // A stamp that differs from the file's own only in its time.
    static cx::FileStamp Later(cx::FileStamp stamp, int64_t ns)
    {
        // Only lastWrite moves, so exists and size stay equal and any difference the watcher sees
        // comes from the time alone. The stamp is taken by value, so the caller's copy is
        // untouched.
        stamp.lastWrite += ns;
        return stamp;
    }
};

TEST_F(FileWatchTest, StampsReadSizeAndNanosecondTime)
{
    const std::string file = Path("game.j64");
    WriteFile(file, "12345");
    const cx::FileStamp stamp = cx::stampFile(file);
    EXPECT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.size, 5u);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // lastWrite is seconds times 10^9 plus nanoseconds, so a modification at 5.25 s reads
    // 5250000000.
    EXPECT_EQ(stamp.lastWrite, (int64_t)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec);

    // A new modification time with the same bytes is a new stamp.
    const auto was = std::filesystem::last_write_time(file);
    std::filesystem::last_write_time(file, was + std::chrono::seconds(3));
    const cx::FileStamp touched = cx::stampFile(file);
    EXPECT_EQ(touched.size, 5u);
    // Three seconds moved in the filesystem clock must show up as exactly 3000000000 ns in the
    // stamp.
    EXPECT_EQ(touched.lastWrite, stamp.lastWrite + 3000000000LL);
    EXPECT_NE(touched, stamp);
}

TEST_F(FileWatchTest, NothingThatIsNotARegularFileExists)
{
    const cx::FileStamp none;
    // An empty path, a missing file and the directory itself must all give the default stamp, not
    // merely one with exists false.
    for (const std::string &path : {std::string(), Path("missing.j64"), dir}) {
        const cx::FileStamp stamp = cx::stampFile(path);
        EXPECT_FALSE(stamp.exists) << path;
        EXPECT_EQ(stamp, none) << path;
    }
}

TEST_F(FileWatchTest, LinksAreFollowedToTheFile)
{
    const std::string file = Path("game.j64");
    WriteFile(file, "123");
    const std::string link = Path("link.j64");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const cx::FileStamp target = cx::stampFile(file);
    ASSERT_TRUE(target.exists);
    EXPECT_EQ(cx::stampFile(link), target);

    const std::string broken = Path("broken.j64");
    ASSERT_EQ(symlink(Path("gone.j64").c_str(), broken.c_str()), 0);
    // A dangling link stamps like a missing file.
    EXPECT_EQ(cx::stampFile(broken), cx::FileStamp());
}

TEST_F(FileWatchTest, ANameThatIsNotUtf8IsStampedByItsBytes)
{
    // A name holding the byte $FF, which UTF-8 never uses.
    const std::string file = Path("game\xFF.j64");
    // Both an existing and a missing name holding that byte must be stamped from the bytes as
    // given.
    WriteFile(file, "12345");
    const cx::FileStamp stamp = cx::stampFile(file);
    EXPECT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.size, 5u);
    EXPECT_EQ(cx::stampFile(Path("missing\xFF.j64")), cx::FileStamp());
}

TEST_F(FileWatchTest, ARewriteCountsAfterTwoFurtherPollsAndOnce)
{
    cx::FileWatch watch;
    // Braced as exists, size and lastWrite (the truncation test below uses size 0): a 100-byte
    // file stamped at 1000 ns.
    const cx::FileStamp first{true, 100, 1000};
    watch.watch("/games/a.j64", first);
    // Polling with the committed stamp is not a sighting.
    EXPECT_FALSE(watch.poll(first)) << "unchanged";
    const cx::FileStamp rebuilt = Later(first, 50);
    EXPECT_FALSE(watch.poll(rebuilt)) << "first sighting";
    EXPECT_FALSE(watch.poll(rebuilt)) << "one further poll";
    // A stamp counts on the third poll in a row: the first sighting plus two further polls. It
    // then becomes the committed stamp.
    EXPECT_TRUE(watch.poll(rebuilt)) << "two further polls";
    EXPECT_EQ(watch.committed(), rebuilt);
    // Once reported, the rebuilt stamp is the committed one, so polling it again is no change.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(watch.poll(rebuilt)) << "reported once";

    // The next rebuild counts again without a new watch.
    const cx::FileStamp again = Later(rebuilt, 50);
    EXPECT_FALSE(watch.poll(again));
    EXPECT_FALSE(watch.poll(again));
    EXPECT_TRUE(watch.poll(again));
    EXPECT_EQ(watch.committed(), again);
    EXPECT_FALSE(watch.poll(again));
}

TEST_F(FileWatchTest, AFileStillBeingWrittenRestartsTheCount)
{
    cx::FileWatch watch;
    const cx::FileStamp first{true, 100, 1000};
    watch.watch("/games/a.j64", first);
    cx::FileStamp growing{true, 10, 2000};
    EXPECT_FALSE(watch.poll(growing));
    EXPECT_FALSE(watch.poll(growing));
    growing = {true, 80, 2100}; // still writing
    // A different stamp in the middle of a count is a new first sighting. The two earlier polls
    // are lost and three more are needed.
    EXPECT_FALSE(watch.poll(growing));
    EXPECT_FALSE(watch.poll(growing));
    EXPECT_TRUE(watch.poll(growing));
}

TEST_F(FileWatchTest, AnEmptyOrMissingFileNeverCountsUntilItHasContent)
{
    cx::FileWatch watch;
    const cx::FileStamp first{true, 100, 1000};
    watch.watch("/games/a.j64", first);
    const cx::FileStamp truncated{true, 0, 2000};
    const cx::FileStamp missing;
    // Neither an empty nor a missing stamp starts a count, however often it is seen.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(watch.poll(truncated));
        EXPECT_FALSE(watch.poll(missing));
    }
    // A truncation between sightings restarts the count.
    const cx::FileStamp rebuilt{true, 120, 3000};
    EXPECT_FALSE(watch.poll(rebuilt));
    EXPECT_FALSE(watch.poll(rebuilt));
    EXPECT_FALSE(watch.poll(truncated));
    EXPECT_FALSE(watch.poll(rebuilt));
    EXPECT_FALSE(watch.poll(rebuilt));
    EXPECT_TRUE(watch.poll(rebuilt));
    EXPECT_EQ(watch.committed(), rebuilt);
}

TEST_F(FileWatchTest, ChangingBackToTheCommittedStampIsNoChange)
{
    cx::FileWatch watch;
    const cx::FileStamp first{true, 100, 1000};
    watch.watch("/games/a.j64", first);
    EXPECT_FALSE(watch.poll(Later(first, 1)));
    // Going back to the committed stamp drops the sighting of the other one.
    EXPECT_FALSE(watch.poll(first));
    EXPECT_FALSE(watch.poll(Later(first, 1))) << "counting starts again";
    EXPECT_FALSE(watch.poll(Later(first, 1)));
    EXPECT_TRUE(watch.poll(Later(first, 1)));
}

TEST_F(FileWatchTest, NothingWatchedReportsNothingAndWatchRestarts)
{
    cx::FileWatch watch;
    const cx::FileStamp any{true, 10, 5};
    // With nothing watched, no stamp ever counts.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(watch.poll(any));

    watch.watch("/games/a.j64", {true, 10, 1});
    EXPECT_FALSE(watch.poll(any));
    EXPECT_FALSE(watch.poll(any));
    // A new watch forgets the sightings of the old stamp.
    watch.watch("/games/b.j64", {true, 10, 1});
    EXPECT_EQ(watch.path(), "/games/b.j64");
    EXPECT_FALSE(watch.poll(any));
    EXPECT_FALSE(watch.poll(any));
    // Counting restarted at the new watch, so three polls of the same stamp report.
    EXPECT_TRUE(watch.poll(any));

    watch.clear();
    EXPECT_TRUE(watch.path().empty());
    EXPECT_EQ(watch.committed(), cx::FileStamp());
    // After clear the watcher behaves as if nothing was ever watched.
    EXPECT_FALSE(watch.poll({true, 99, 99}));
    EXPECT_FALSE(watch.poll({true, 99, 99}));
    EXPECT_FALSE(watch.poll({true, 99, 99}));
}

TEST_F(FileWatchTest, ARealFileRewrittenWithTheSameBytesIsReported)
{
    const std::string file = Path("game.j64");
    WriteFile(file, "ROMDATA");
    cx::FileWatch watch;
    watch.watch(file, cx::stampFile(file));
    EXPECT_FALSE(watch.poll(cx::stampFile(file)));
    const auto was = std::filesystem::last_write_time(file);
    WriteFile(file, "ROMDATA");
    // The time is moved on explicitly so the rewrite gets a new stamp even if both writes land on
    // the same recorded time.
    std::filesystem::last_write_time(file, was + std::chrono::seconds(1));
    EXPECT_FALSE(watch.poll(cx::stampFile(file)));
    EXPECT_FALSE(watch.poll(cx::stampFile(file)));
    EXPECT_TRUE(watch.poll(cx::stampFile(file)));
}

}  // namespace
