// Cue sheets, their track files found on disk, and disc playlists.
#include "library/library.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the cue and playlist helpers against real files under the test's temporary folder.
class LibraryCueTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, because it provides the dir read on the next line.
        TempDirTest::SetUp();
        // The expected paths are normalised ones, whatever TMPDIR looks like.
        dir = std::filesystem::path(dir).lexically_normal().string();
    }

    // Creates any parent folders first, so names such as "sub/Track02.bin" can be written, and
    // returns the full path for the helpers under test.
    std::string Write(const std::string &name, const std::string &bytes = "x")
    {
        const std::string path = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, bytes);
        return path;
    }
};

// A line matches when, after leading blanks, a case-insensitive FILE is followed by a space or
// tab. A quoted name runs to its closing quote, or to the line end when unclosed. An unquoted name
// ends at white space. Empty names are dropped, and CR before LF is ignored. A byte-order mark is
// not skipped, so the first line no longer starts with FILE.
TEST_F(LibraryCueTest, FileEntriesOfSheets)
{
    const struct {
        const char *what;
        std::string sheet;
        std::vector<std::string> names;
    } cases[] = {
        {"quoted name with a space", "FILE \"Track 01.bin\" BINARY\n  TRACK 01 AUDIO\n", {"Track 01.bin"}},
        {"unquoted name", "FILE track01.bin BINARY\n", {"track01.bin"}},
        {"lower-case keyword", "file \"a.bin\" BINARY\n", {"a.bin"}},
        {"mixed case and a tab", "FiLe\tb.bin BINARY\n", {"b.bin"}},
        {"indented line", "   FILE \"c.bin\" BINARY   \n", {"c.bin"}},
        {"no white space after the keyword", "FILE\"x.bin\" BINARY\n", {}},
        {"a longer keyword", "FILES x.bin BINARY\n", {}},
        {"byte-order mark hides the first line", "\xEF\xBB\xBF" "FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\n",
         {"b.bin"}},
        {"CRLF sheet", "FILE \"a.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\nFILE b.bin BINARY\r\n",
         {"a.bin", "b.bin"}},
        {"quote never closed", "FILE \"open name\n", {"open name"}},
        {"empty quoted name", "FILE \"\" BINARY\nFILE d.bin BINARY\n", {"d.bin"}},
        {"REM and other lines", "REM FILE \"no.bin\"\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {}},
        {"last line without line feed", "FILE \"a.bin\" BINARY\nFILE e.bin", {"a.bin", "e.bin"}},
        {"empty sheet", "", {}},
    };
    for (const auto &c : cases) {
        const std::string path = Write("sheet.cue", c.sheet);
        EXPECT_EQ(cx::lib::cueFiles(path), c.names) << c.what;
    }
}

// Only 1048576 bytes are read. In the first sheet, first plus the padding plus "\n" totals exactly
// 1048576 bytes, so the second entry starts just outside and is lost. The second padding is
// shorter by second.size(), so that entry, including its line feed, ends exactly at byte 1048576
// and is kept.
TEST_F(LibraryCueTest, OnlyTheFirstMebibyteIsRead)
{
    const std::string first = "FILE \"a.bin\" BINARY\n";
    const std::string second = "FILE \"b.bin\" BINARY\n";
    // The second entry starts exactly at the limit, and then just before the
    // limit with its whole line inside it.
    std::string sheet = first + std::string(1048576 - first.size() - 1, ' ') + "\n" + second;
    EXPECT_EQ(cx::lib::cueFiles(Write("long.cue", sheet)), (std::vector<std::string>{"a.bin"}));
    sheet = first + std::string(1048576 - first.size() - second.size() - 1, ' ') + "\n" + second;
    EXPECT_EQ(cx::lib::cueFiles(Write("long.cue", sheet)), (std::vector<std::string>{"a.bin", "b.bin"}));
}

// A missing sheet and a folder named like one both give an empty list rather than an error.
TEST_F(LibraryCueTest, UnreadableSheetsGiveNothing)
{
    EXPECT_TRUE(cx::lib::cueFiles(Path("missing.cue")).empty());
    std::filesystem::create_directories(Path("folder.cue"));
    EXPECT_TRUE(cx::lib::cueFiles(Path("folder.cue")).empty());
}

// The name is joined to the folder with backslashes read as separators and ".." resolved, and an
// absolute name ignores the folder. When no exact match exists, only the last component is matched
// case-insensitively, so "track01.bin" finds TRACK01.BIN but "SUB/" does not find sub. An exact
// match wins when both a.bin and A.BIN exist. A trailing slash on the folder is not doubled.
TEST_F(LibraryCueTest, ResolvesTrackFilesAsTheyAreOnDisk)
{
    Write("TRACK01.BIN");
    Write("a.bin");
    Write("A.BIN");
    Write("sub/Track02.bin");
    const struct {
        std::string folder, name, out;
    } cases[] = {
        {dir, "track01.bin", dir + "/TRACK01.BIN"},
        {dir + "/", "TRACK01.BIN", dir + "/TRACK01.BIN"},
        {dir, "a.bin", dir + "/a.bin"},
        {dir, "A.BIN", dir + "/A.BIN"},
        {dir, "sub\\track02.bin", dir + "/sub/Track02.bin"},
        {dir, "sub/Track02.bin", dir + "/sub/Track02.bin"},
        {dir + "/sub", "..\\track01.bin", dir + "/TRACK01.BIN"},
        {"/no/such/folder", dir + "/track01.bin", dir + "/TRACK01.BIN"},
        {"", dir + "/sub/track02.bin", dir + "/sub/Track02.bin"},
        // Only the last component is matched loosely.
        {dir, "SUB/Track02.bin", ""},
        {dir, "missing.bin", ""},
        {"/no/such/folder", "track01.bin", ""},
        {dir, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::resolveCueFile(c.folder, c.name), c.out) << c.folder << " + " << c.name;
}

TEST_F(LibraryCueTest, ABackslashInANameIsAFolderSeparator)
{
    // A file name may hold a backslash on Linux, but sheets are written with
    // Windows separators: such a file is looked for in a folder "a".
    Write("a\\b.bin");
    // The only file so far is literally named "a\b.bin" at the top level, so nothing is found.
    EXPECT_EQ(cx::lib::resolveCueFile(dir, "a\\b.bin"), "");
    Write("a/b.bin");
    EXPECT_EQ(cx::lib::resolveCueFile(dir, "a\\b.bin"), dir + "/a/b.bin");
}

// Lines starting with '#' and blank lines are skipped, CR is dropped, and text from '|' on is cut.
// Members are resolved against the playlist's folder and normalised, so "sub/../" disappears, and
// the case of an extension such as CHD is kept.
TEST_F(LibraryCueTest, PlaylistMembersBecomeAbsolute)
{
    Write("disc1.cue");
    Write("sub/disc2.CHD");
    const std::string list = Write("game.m3u", "# two discs\n\ndisc1.cue\r\nsub\\disc2.CHD|Disc 2\n");
    EXPECT_EQ(cx::lib::playlistDiscs(list), (std::vector<std::string>{dir + "/disc1.cue", dir + "/sub/disc2.CHD"}));
    const std::string absolute = Write("abs.m3u", dir + "/sub/../disc1.cue\n");
    EXPECT_EQ(cx::lib::playlistDiscs(absolute), (std::vector<std::string>{dir + "/disc1.cue"}));
}

// The result is all or nothing. One member that is missing, is a folder, is a .bin track, lacks an
// extension or holds a NUL makes the whole list empty, as does a list with no members.
TEST_F(LibraryCueTest, OneUnusableMemberEmptiesThePlaylist)
{
    Write("disc1.cue");
    Write("disc2.cdi");
    Write("track.bin");
    std::filesystem::create_directories(Path("folder.iso"));
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"missing second member", "disc1.cue\nmissing.cue\n"},
        // The part before the NUL names an existing disc, the whole an image
        // by its extension: neither makes it a file.
        {"a member holding a NUL byte", std::string("disc1.cue\ndisc2.cdi") + '\0' + "x.cue\n"},
        {"a .bin member", "disc1.cue\ntrack.bin\n"},
        {"a folder member", "disc1.cue\nfolder.iso\n"},
        {"a member without extension", "disc1.cue\ndisc2\n"},
        {"only comments", "# nothing\n\n"},
        {"empty", ""},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(cx::lib::playlistDiscs(Write("list.m3u", c.text)).empty()) << c.what;
    // The same .cue and .cdi files are accepted when listed on their own, so the failures above
    // come from the bad member alone.
    EXPECT_EQ(cx::lib::playlistDiscs(Write("list.m3u", "disc1.cue\ndisc2.cdi\n")).size(), 2u);
    EXPECT_TRUE(cx::lib::playlistDiscs(Path("missing.m3u")).empty());
}

// A playlist path without a folder is read relative to the working folder, yet its members are
// still returned as absolute paths under dir.
TEST_F(LibraryCueTest, PlaylistNamedWithoutAFolderIsReadFromTheCurrentFolder)
{
    Write("disc1.cue");
    Write("game.m3u", "disc1.cue\n");
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const std::vector<std::string> discs = cx::lib::playlistDiscs("game.m3u");
    // The old working folder is restored before the check, so a failed expectation does not leave
    // later tests running from dir.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(discs, (std::vector<std::string>{dir + "/disc1.cue"}));
}

}  // namespace
