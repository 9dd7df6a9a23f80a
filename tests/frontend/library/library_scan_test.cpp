// The folder scan over small files in a temporary folder, the cartridge
// header test, and the scan cache text.
#include "library/library.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/no_permission_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_thread.h>

#include <unistd.h>

#include <SDL3/SDL_filesystem.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Checksums a byte string with zlib's CRC-32 started from 0, so the tests can rebuild the
// scanner's expected crc and crc2 values from the bytes they wrote.
uint32_t scanTestCrc(const std::string &bytes)
{
    return (uint32_t)crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), (uInt)bytes.size());
}

// A file of the given size without writing its bytes (sparse).
void scanTestSparse(const std::string &path, uintmax_t size)
{
    { std::ofstream(path, std::ios::binary); }
    // The scoped ofstream creates and closes an empty file first, so resize_file has something to
    // extend; the 8 MiB cases then cost no written data.
    std::filesystem::resize_file(path, size);
}

class LibraryScan : public TempDirTest
{
protected:
    // Every test scans only the games subfolder, which leaves dir free for siblings such as the
    // system folder and the missing folder.
    void SetUp() override
    {
        TempDirTest::SetUp();
        games = dir + "/games";
        std::filesystem::create_directories(games);
    }
    void TearDown() override
    {
        // The read hook stays set across scans until it is cleared, so it is reset here so that a
        // test that fails early cannot make reads fail in later tests.
        cx::lib::setScanReadHookForTest(nullptr);
        TempDirTest::TearDown();
    }

    // With the default empty cache every listed file is read; passing the result of an earlier
    // scan through AsCache lets the scanner skip files it already knows.
    std::vector<cx::lib::ScanFile> Scan(const std::map<std::string, cx::lib::ScanFile> &cache = {},
                                        const std::string &system = std::string())
    {
        cx::lib::ScanOptions options;
        options.folders = {games};
        options.systemDir = system;
        // The counters are cleared before each scan, so the asserts after it see only this scan's
        // progress reports.
        progressCalls = 0;
        lastTotal = 0;
        // The first progress value (files done) is ignored; the tests check only how often
        // progress is reported and the last total it gave.
        return cx::lib::scanFolders(options, cache, nullptr, [this](unsigned long long, unsigned long long total) {
            ++progressCalls;
            lastTotal = total;
        });
    }

    // Keeps only the file names, in the order the scan returned them, so the expected lists below
    // also check that order.
    static std::vector<std::string> Names(const std::vector<cx::lib::ScanFile> &files)
    {
        std::vector<std::string> names;
        for (const cx::lib::ScanFile &file : files)
            names.push_back(std::filesystem::path(file.path).filename().string());
        return names;
    }

    // Keyed by full path, the form the scan's cache argument takes; a repeated path keeps the
    // later row.
    static std::map<std::string, cx::lib::ScanFile> AsCache(const std::vector<cx::lib::ScanFile> &files)
    {
        std::map<std::string, cx::lib::ScanFile> cache;
        for (const cx::lib::ScanFile &file : files)
            cache[file.path] = file;
        return cache;
    }

    std::string games;
    int progressCalls = 0;
    unsigned long long lastTotal = 0;
};

TEST_F(LibraryScan, ACueSheetStandsForItsDataTrack)
{
    using namespace disc_fixture;
    // The sheet is what gets listed, but its size, CRC and modification time are expected to come
    // from the Game.bin it names.
    const std::string cue = WriteCueSingle(games, "Game", {MakeTrack(1, 1, 2)});
    const std::string bin = ReadFile(games + "/Game.bin");
    const std::vector<cx::lib::ScanFile> files = Scan();
    ASSERT_EQ(Names(files), std::vector<std::string>{"Game.cue"});
    const cx::lib::ScanFile &row = files[0];
    EXPECT_EQ(row.kind, 1);
    // The disc kind shows up as 1 here and as D in the cache text further down.
    EXPECT_EQ(row.size, bin.size());
    EXPECT_EQ(row.crc, scanTestCrc(bin));
    EXPECT_TRUE(row.valid);
    SDL_PathInfo info;
    ASSERT_TRUE(SDL_GetPathInfo((games + "/Game.bin").c_str(), &info));
    // SDL_PathInfo gives modify_time in nanoseconds; the row keeps whole seconds, so this
    // truncates the value to seconds.
    EXPECT_EQ(row.mtime, (int64_t)(info.modify_time / 1000000000));
}

TEST_F(LibraryScan, BinFilesThatAreTracksOrTooLargeAreLeftOut)
{
    struct Case {
        const char *name;
        uintmax_t size;
        bool listed;
    };
    // The cases expect track files to be skipped in any letter case, .bin files listed up to
    // exactly 8 MiB (8388608 bytes) but not one byte over, .j64 files kept past that size, and
    // unknown extensions dropped.
    const Case cases[] = {
        {"Game (Track 2).bin", 4096, false},
        {"Other (TRACK 01).bin", 4096, false},
        {"Exact.bin", 8u * 1048576u, true},
        {"Over.bin", 8u * 1048576u + 1, false},
        {"Big.j64", 8u * 1048576u + 1, true},
        {"notes.txt", 10, false},
    };
    for (const Case &c : cases)
        scanTestSparse(games + "/" + c.name, c.size);
    const std::vector<std::string> names = Names(Scan());
    for (const Case &c : cases) {
        const bool listed = std::find(names.begin(), names.end(), c.name) != names.end();
        EXPECT_EQ(listed, c.listed) << c.name;
    }
}

TEST_F(LibraryScan, APlaylistClaimsItsSheetsAndTracks)
{
    using namespace disc_fixture;
    WriteCueSingle(games, "Disc A", {MakeTrack(1, 1, 2, 0, 1)});
    WriteCueSingle(games, "Disc B", {MakeTrack(1, 1, 2, 0, 2)});
    // Both sheets, and their bins, are named by the playlist, so only the playlist is expected to
    // be listed.
    WriteFile(games + "/Set.m3u", "Disc A.cue\nDisc B.cue\n");
    const std::vector<cx::lib::ScanFile> files = Scan();
    ASSERT_EQ(Names(files), std::vector<std::string>{"Set.m3u"});
    // The playlist's CRC and size are expected to be those of the first disc's bin.
    EXPECT_EQ(files[0].crc, scanTestCrc(ReadFile(games + "/Disc A.bin")));
    EXPECT_EQ(files[0].size, ReadFile(games + "/Disc A.bin").size());
}

TEST_F(LibraryScan, AHeaderedImageGetsASecondChecksum)
{
    struct Case {
        size_t size;
        size_t marker;
        bool headered;
    };
    // Only the image 512 bytes over 2 MiB, with the marker at 0x600, is expected to count as
    // headered. The same marker without the extra 512 bytes, or the marker at 0x400 in a plain
    // image, is not.
    const Case cases[] = {
        {2 * 1048576 + 512, 0x600, true},
        {2 * 1048576, 0x400, false},
        {2 * 1048576, 0x600, false},
    };
    for (const Case &c : cases) {
        std::string image(c.size, '\0');
        // Varying bytes make the CRC of the whole image differ from the CRC of the image past its
        // first 512 bytes.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = (char)(i * 7 + 3);
        for (size_t i = 0; i < 4; ++i)
            image[c.marker + i] = 4;
        WriteFile(games + "/cart.j64", image);
        const std::vector<cx::lib::ScanFile> files = Scan();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].crc, scanTestCrc(image));
        // crc2 is the checksum past the 512-byte header, and it stays 0 when no header is found.
        EXPECT_EQ(files[0].crc2, c.headered ? scanTestCrc(image.substr(512)) : 0u) << c.size;
        EXPECT_EQ(cx::lib::cartHeaderSize(reinterpret_cast<const unsigned char *>(image.data()), image.size()),
                  c.headered ? 512 : 0);
    }
}

TEST_F(LibraryScan, TheSystemFolderListsOnlyRecognisedBiosFiles)
{
    const std::string system = dir + "/system";
    // The nested folders put BIOS-named files three and four levels down, so the expected list
    // also depends on how deep the system folder is searched.
    std::filesystem::create_directories(system + "/a/b/c/d");
    scanTestSparse(system + "/boot.rom", 131072);
    scanTestSparse(system + "/random.rom", 131072);
    scanTestSparse(system + "/jagboot.rom", 600 * 1024);
    scanTestSparse(system + "/a/b/c/jagcd.bin", 1024);
    scanTestSparse(system + "/a/b/c/d/boot0.rom", 1024);
    scanTestSparse(system + "/Game.cue", 100);
    const std::vector<std::string> names = Names(Scan({}, system));
    // Only jagcd.bin and boot.rom are expected, and in this order; random.rom, the 600 KiB
    // jagboot.rom, the deeper boot0.rom and the cue sheet are all left out.
    EXPECT_EQ(names, (std::vector<std::string>{"jagcd.bin", "boot.rom"}));
}

TEST_F(LibraryScan, ASystemFolderInsideALibraryFolderKeepsTheLibraryRules)
{
    const std::string system = games + "/system";
    std::filesystem::create_directories(system);
    // A file that the system-folder rules would drop is still listed, because its folder is also
    // inside a library folder.
    scanTestSparse(system + "/random.rom", 600 * 1024);
    const std::vector<std::string> names = Names(Scan({}, system));
    EXPECT_EQ(names, std::vector<std::string>{"random.rom"});
}

TEST_F(LibraryScan, FolderLevelsBelowTheDepthLimitAreNotEntered)
{
    std::string deep = games;
    // Each of the nine nested levels holds one game, so the count below shows exactly how many
    // levels are entered.
    for (int level = 1; level <= 9; ++level) {
        deep += "/l" + std::to_string(level);
        std::filesystem::create_directories(deep);
        scanTestSparse(deep + "/g" + std::to_string(level) + ".j64", 16);
    }
    const std::vector<std::string> names = Names(Scan());
    // Levels 1 to 8 are searched and the ninth is not.
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(std::find(names.begin(), names.end(), "g9.j64"), names.end());
}

// A path holding a line break would split its cache row in two, the second
// part a forged row for another file: such a file is listed but not cached.
TEST_F(LibraryScan, APathWithALineBreakIsListedButNeverCached)
{
    const std::string forged = games + "/other.j64";
    for (const char *breakChar : {"\n", "\r"}) {
        SCOPED_TRACE(breakChar[0] == '\n' ? "LF" : "CR");
        std::filesystem::remove_all(games);
        // The part after the break repeats the games path, so a cache row split at the break would
        // read as a row for games/other.j64, the forged path.
        const std::string odd = games + "/a" + breakChar + games;
        std::filesystem::create_directories(odd);
        scanTestSparse(odd + "/other.j64", 64);
        const std::vector<cx::lib::ScanFile> files = Scan();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].path, odd + "/other.j64");
        EXPECT_TRUE(files[0].valid);

        const std::string text = cx::lib::serializeCache(files);
        // Neither half of the path reaches the cache text, so parsing it finds no row, forged or
        // otherwise.
        EXPECT_EQ(text.find("other.j64"), std::string::npos) << text;
        const std::map<std::string, cx::lib::ScanFile> rows = cx::lib::parseCache(text);
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(rows.count(forged), 0u);
    }
}

TEST_F(LibraryScan, UnchangedFilesAreNotReadAgain)
{
    WriteFile(games + "/a.j64", std::string(4096, 'a'));
    WriteFile(games + "/b.j64", std::string(4096, 'b'));
    const std::vector<cx::lib::ScanFile> first = Scan();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(progressCalls, 2);
    EXPECT_EQ(lastTotal, 2u);

    // A process-wide read counter, so this test compares it with its own earlier value instead of
    // expecting an absolute count.
    const unsigned long long reads = cx::lib::scanReadCountForTest();
    const std::vector<cx::lib::ScanFile> second = Scan(AsCache(first));
    EXPECT_EQ(cx::lib::scanReadCountForTest(), reads);
    // Files whose cached rows still match are neither read nor reported as progress.
    EXPECT_EQ(progressCalls, 0);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].crc, first[0].crc);

    // A changed size means a changed file.
    WriteFile(games + "/b.j64", std::string(4097, 'b'));
    // The cache still holds b's old 4096-byte size, so only b is read again; the new total of 1
    // shows that progress counts only the files that need reading.
    const std::vector<cx::lib::ScanFile> third = Scan(AsCache(first));
    EXPECT_EQ(cx::lib::scanReadCountForTest(), reads + 1);
    EXPECT_EQ(lastTotal, 1u);
    EXPECT_EQ(third[1].crc, scanTestCrc(std::string(4097, 'b')));
}

TEST_F(LibraryScan, ACartridgeThatCouldNotBeReadIsCheckedAgainNextTime)
{
    const std::string image(4096, 'z');
    WriteFile(games + "/flaky.j64", image);
    // The hook returns false for the flaky path, which the scanner is expected to treat as a
    // failed read.
    cx::lib::setScanReadHookForTest([](const std::string &path) { return path.find("flaky") == std::string::npos; });
    const std::vector<cx::lib::ScanFile> first = Scan();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].valid);
    EXPECT_EQ(first[0].crc, 0u);
    // Rows that are not valid are not written, which leaves only the header line in the text.
    EXPECT_EQ(cx::lib::serializeCache(first), "CXLIB2\n");

    cx::lib::setScanReadHookForTest(nullptr);
    // The unreadable file has no cache row, so it is read again, and this time the read succeeds.
    const std::vector<cx::lib::ScanFile> second = Scan(AsCache(first));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0].valid);
    EXPECT_EQ(second[0].crc, scanTestCrc(image));
    EXPECT_EQ(lastTotal, 1u);
}

TEST_F(LibraryScan, DiscImagesThatCannotBeReadAreNotCachedButRefusedLayoutsAre)
{
    // Not a CHD at all: refused for good, cached with CRC 0.
    WriteFile(games + "/junk.chd", std::string(64, 'x'));
    // A CDI whose trailer names no known version: refused too.
    WriteFile(games + "/junk.cdi", std::string(64, 'y'));
    // Files created after the hook is set are subject to it too; it fails only the read of
    // late.chd.
    cx::lib::setScanReadHookForTest([](const std::string &path) { return path.find("late") == std::string::npos; });
    WriteFile(games + "/late.chd", std::string(64, 'x'));
    const std::vector<cx::lib::ScanFile> files = Scan();
    // The names come back in byte order of their file names, which fixes the indexes checked
    // below.
    ASSERT_EQ(Names(files), (std::vector<std::string>{"junk.cdi", "junk.chd", "late.chd"}));
    EXPECT_TRUE(files[0].valid);
    EXPECT_TRUE(files[1].valid);
    EXPECT_FALSE(files[2].valid);
    for (const cx::lib::ScanFile &file : files)
        EXPECT_EQ(file.crc, 0u);
}

TEST_F(LibraryScan, APathWithATabIsListedButNotCached)
{
    WriteFile(games + "/tab\tname.j64", std::string(64, 't'));
    WriteFile(games + "/plain.j64", std::string(64, 'p'));
    const std::vector<cx::lib::ScanFile> files = Scan();
    ASSERT_EQ(files.size(), 2u);
    const std::string text = cx::lib::serializeCache(files);
    EXPECT_EQ(text.find("tab\t"), std::string::npos);
    EXPECT_EQ(cx::lib::parseCache(text).size(), 1u);
}

TEST_F(LibraryScan, NamesThatAreNotUtf8AndMissingFoldersAreSkipped)
{
    WriteFile(games + "/bad\xff.j64", "x");
    WriteFile(games + "/good.j64", "x");
    // A link whose target does not exist is expected to be skipped rather than counted as a game.
    std::filesystem::create_symlink(games + "/nowhere.j64", games + "/broken.j64");
    cx::lib::ScanOptions options;
    // A missing folder and a folder name that is not UTF-8 are expected to be passed over, while
    // the valid folder between them is still scanned.
    options.folders = {dir + "/missing", games, std::string("/tmp/\xfe")};
    const std::vector<cx::lib::ScanFile> files = cx::lib::scanFolders(options, {}, nullptr, nullptr);
    EXPECT_EQ(Names(files), std::vector<std::string>{"good.j64"});
}

TEST_F(LibraryScan, AFolderWithoutPermissionIsSkipped)
{
    std::filesystem::create_directories(games + "/locked");
    WriteFile(games + "/locked/hidden.j64", "x");
    WriteFile(games + "/open.j64", "x");
    // With no permissions the locked folder cannot be listed, so hidden.j64 is expected to stay
    // out of the result.
    std::filesystem::permissions(games + "/locked", std::filesystem::perms::none);
    std::vector<std::string> names;
    const std::string why = RunWithoutPermissionOverride([&] { names = Names(Scan()); }, SDL_CleanupTLS);
    // Permissions come back before the assert, so a failing assert still leaves a folder that
    // TearDown can remove.
    std::filesystem::permissions(games + "/locked", std::filesystem::perms::owner_all);
    ASSERT_EQ(why, "");
    EXPECT_EQ(names, std::vector<std::string>{"open.j64"});
}

TEST_F(LibraryScan, ACancelledScanStopsAtOnce)
{
    WriteFile(games + "/a.j64", "x");
    // Cancellation is already set before the call, so the scan must return empty without reading
    // anything.
    std::atomic<bool> cancel{true};
    cx::lib::ScanOptions options;
    options.folders = {games};
    const unsigned long long reads = cx::lib::scanReadCountForTest();
    EXPECT_TRUE(cx::lib::scanFolders(options, {}, &cancel, nullptr).empty());
    EXPECT_EQ(cx::lib::scanReadCountForTest(), reads);
}

TEST(LibraryScanCache, RowsRoundTrip)
{
    // The fields in order are path, kind, size, mtime, crc, crc2 and valid. The negative mtime
    // checks that signed values survive the round trip.
    cx::lib::ScanFile cart{"/g/a.j64", 0, 2097664, -5, 0xDEADBEEF, 0x0000ABCD, true};
    cx::lib::ScanFile disc{"/g/b.cue", 1, 4704, 1700000000, 0x12345678, 0, true};
    cx::lib::ScanFile invalid{"/g/c.j64", 0, 1, 1, 0, 0, false};
    const std::string text = cx::lib::serializeCache({cart, disc, invalid});
    // Kind 0 is written as C and kind 1 as D, the CRCs as eight uppercase hex digits; the invalid
    // row is dropped.
    EXPECT_EQ(text, "CXLIB2\n/g/a.j64\tC\t2097664\t-5\tDEADBEEF\t0000ABCD\n"
                    "/g/b.cue\tD\t4704\t1700000000\t12345678\t00000000\n");
    const std::map<std::string, cx::lib::ScanFile> rows = cx::lib::parseCache(text);
    ASSERT_EQ(rows.size(), 2u);
    const cx::lib::ScanFile &a = rows.at("/g/a.j64");
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.size, 2097664u);
    EXPECT_EQ(a.mtime, -5);
    EXPECT_EQ(a.crc, 0xDEADBEEFu);
    EXPECT_EQ(a.crc2, 0xABCDu);
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(rows.at("/g/b.cue").kind, 1);
}

TEST(LibraryScanCache, ParsingTable)
{
    struct Case {
        const char *text;
        std::vector<std::string> valid;   // paths read as valid rows
        std::vector<std::string> invalid; // paths read as rows not to reuse
    };
    // Each case lists the paths expected back as valid rows and as invalid rows; the map size must
    // equal both lists together.
    const Case cases[] = {
        {"", {}, {}},
        {"CXLIB2\r\n/a\tC\t1\t1\t1\t0\n", {}, {}},
        {"CXLIB3\n/a\tC\t1\t1\t1\t0\n", {}, {}},
        {"CXLIB2\n/a\tC\t1\t1\t1\t0", {"/a"}, {}},
        {"CXLIB2\n/a\tC\t1\t1\t1\n/b\tX\t1\t1\t1\t0\n\tC\t1\t1\t1\t0\n/c\tD\t1\t1\t0\t0\n", {"/c"}, {}},
        {"CXLIB1\n/a\tC\t1\t1\t0\t0\n/b\tD\t1\t1\t0\t0\n/c\tD\t1\t1\tFF\t0\n", {"/a", "/c"}, {"/b"}},
    };
    for (const Case &c : cases) {
        const std::map<std::string, cx::lib::ScanFile> rows = cx::lib::parseCache(c.text);
        EXPECT_EQ(rows.size(), c.valid.size() + c.invalid.size()) << c.text;
        for (const std::string &path : c.valid)
            EXPECT_TRUE(rows.count(path) && rows.at(path).valid) << c.text << path;
        for (const std::string &path : c.invalid)
            EXPECT_TRUE(rows.count(path) && !rows.at(path).valid) << c.text << path;
    }
}

TEST(LibraryScanCache, LaterRowsOfAPathWinAndMalformedNumbersReadAsFarAsTheyGo)
{
    const std::map<std::string, cx::lib::ScanFile> rows =
        cx::lib::parseCache("CXLIB2\n/a\tC\t1\t1\t1\t0\n/a\tC\t12xy\t-3z\tzz\t10\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("/a").size, 12u);
    EXPECT_EQ(rows.at("/a").mtime, -3);
    EXPECT_EQ(rows.at("/a").crc, 0u);
    EXPECT_EQ(rows.at("/a").crc2, 0x10u);
}

TEST(LibraryScanExtensions, KindsByExtension)
{
    for (const char *ext : {"j64", "jag", "rom", "abs", "cof", "bin", "prg"})
        EXPECT_TRUE(cx::lib::isCartExt(ext)) << ext;
    for (const char *ext : {"cue", "cdi", "chd", "m3u"})
        EXPECT_TRUE(cx::lib::isDiscExt(ext)) << ext;
    // Extension matching is case-sensitive and needs a known name, so J64, iso, an empty string
    // and zip all fail both checks.
    for (const char *ext : {"J64", "iso", "", "zip"}) {
        EXPECT_FALSE(cx::lib::isCartExt(ext)) << ext;
        EXPECT_FALSE(cx::lib::isDiscExt(ext)) << ext;
    }
}

}  // namespace
