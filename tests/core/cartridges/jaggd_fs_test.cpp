// The GameDrive SD card over a temporary save directory: card presence,
// path resolution inside "jaggd-sd", open modes, access, slots, records,
// short names and the save-state block.
#include "common/byteorder.h"
#include "cartridges/jaggd_fs.h"
#include "tests/support/content_helpers.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A card rooted at "jaggd-sd" inside a per-test temporary directory, with read-write access by
// default.
class SdCard : public TempDirTest
{
protected:
    // The folder does not exist yet after set-up; the first test shows that JGDFSCardIn makes it
    // under read-write access.
    void SetUp() override
    {
        TempDirTest::SetUp();
        root = Path("jaggd-sd");
        JGDFSSetRoot(root.c_str());
        JGDFSSetAccess(2);
    }

    void TearDown() override
    {
        // The card is shut down before the temporary directory is removed.
        JGDFSDone();
        TempDirTest::TearDown();
    }

    // A file inside the card (folders made as needed).
    void Put(const std::string &rel, const std::string &bytes)
    {
        // Creates any missing parent folders, so that a test can place a file at any depth.
        std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
        WriteFile(root + "/" + rel, bytes);
    }
    std::string Get(const std::string &rel) const { return ReadFile(root + "/" + rel); }

    // Reads in 64-byte pieces until a read fails or returns no bytes, and joins the pieces.
    std::string ReadAll(int slot)
    {
        std::string out;
        uint8_t buf[64];
        uint32_t got = 0;
        while (JGDFSRead(slot, buf, sizeof buf, &got) == 0 && got)
            out.append((const char *)buf, got);
        return out;
    }

    struct Info
    {
        uint32_t size;
        uint16_t date, time;
        uint8_t attr;
        std::string shortName, longName;
    };
    // Record layout: a big-endian size at 0, a big-endian date at 4 and time at 6, an attribute
    // byte at 8, a NUL-terminated short name from 9, and, in the long form only, the long name
    // from 22.
    static Info Parse(const uint8_t *r, bool longForm)
    {
        return {GetBE32(r), GetBE16(r + 4), GetBE16(r + 6), r[8], std::string((const char *)r + 9),
                longForm ? std::string((const char *)r + 22) : std::string()};
    }

    std::string root;
};

TEST_F(SdCard, FolderIsCreatedOnlyWithReadWriteAccess)
{
    JGDFSSetAccess(1);
    EXPECT_EQ(JGDFSCardIn(), 0) << "read-only access without the folder: no card";
    EXPECT_FALSE(Exists(root));
    JGDFSSetAccess(2);
    EXPECT_EQ(JGDFSCardIn(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(root));
    JGDFSSetAccess(1);
    EXPECT_EQ(JGDFSCardIn(), 1) << "an existing folder serves read-only access";
    JGDFSSetAccess(0);
    EXPECT_EQ(JGDFSCardIn(), 0);
    JGDFSSetAccess(3);
    // An access value out of range reads back as 0, the same as off.
    EXPECT_EQ(JGDFSGetAccess(), 0u) << "3 or more counts as off";

    JGDFSSetAccess(2);
    // A root path this long is dropped entirely and leaves the card absent.
    JGDFSSetRoot(std::string(1400, 'x').c_str());
    EXPECT_STREQ(JGDFSGetRoot(), "") << "a root of 1400 characters is no root";
    EXPECT_EQ(JGDFSCardIn(), 0);

    // A plain file in place of the card folder is not a card, even under read-write access.
    JGDFSSetRoot(Path("plain-file").c_str());
    WriteFile(Path("plain-file"), "x");
    EXPECT_EQ(JGDFSCardIn(), 0) << "a file where the folder should be";
}

TEST_F(SdCard, OptionValuesGiveTheAccess)
{
    EXPECT_EQ(JGDFSAccessFromOption("disabled"), 0u);
    EXPECT_EQ(JGDFSAccessFromOption("readonly"), 1u);
    EXPECT_EQ(JGDFSAccessFromOption("enabled"), 2u);
    // An unknown or missing option value means read-write access.
    EXPECT_EQ(JGDFSAccessFromOption("bogus"), 2u);
    EXPECT_EQ(JGDFSAccessFromOption(nullptr), 2u);
}

TEST_F(SdCard, GamePathsFindHostFilesWhateverTheirCase)
{
    Put("saves/game1.dat", "abc");
    Put("a/b", "in a");
    uint8_t rec[JGDFS_INFO_SHORT];
    ASSERT_EQ(JGDFSInfo("0:/SAVES/Game1.DAT", rec, 0), 0);
    const Info info = Parse(rec, false);
    EXPECT_EQ(info.shortName, "GAME1.DAT");
    EXPECT_EQ(info.size, 3u);
    // The date and time are the fixed values 0x0021 and 0, whatever the time the host file was
    // written.
    EXPECT_EQ(info.date, 0x0021);
    EXPECT_EQ(info.time, 0);
    // 0x20 marks a plain file here. Directories give 0x10, and read-only access adds 1.
    EXPECT_EQ(info.attr, 0x20);

    // Accepted forms: a "0:" prefix, backslashes, doubled or trailing separators, "." components
    // and any letter case. Refused: "..", wildcards, a colon elsewhere, control characters, a file
    // used as a folder, and names that do not exist.
    struct Case
    {
        const char *path;
        const char *content;  // nullptr: refused
    } cases[] = {
        {"0:/SAVES/Game1.DAT", "abc"},
        {"\\saves\\\\GAME1.dat", "abc"},
        {"//saves/./game1.dat//", "abc"},
        {"a/./b", "in a"},
        {"A/B", "in a"},
        {"../x", nullptr},
        {"a/../b", nullptr},
        {"a*b", nullptr},
        {"a?", nullptr},
        {"sa:ves/game1.dat", nullptr},
        {"saves/game\x01.dat", nullptr},
        {"saves/game1.dat/x", nullptr},
        {"missing/b", nullptr},
        {"saves/nothere.dat", nullptr},
    };
    for (const Case &c : cases) {
        const int slot = JGDFSOpen(c.path, JGDFS_READ);
        if (!c.content) {
            EXPECT_EQ(slot, -1) << c.path;
            continue;
        }
        ASSERT_GE(slot, 0) << c.path;
        EXPECT_EQ(ReadAll(slot), c.content) << c.path;
        JGDFSClose(slot);
    }
}

TEST_F(SdCard, RefusedPathsNeverCreateAnything)
{
    ASSERT_EQ(JGDFSCardIn(), 1);
    std::filesystem::create_directories(root + "/a");
    const std::string longName(256, 'n');
    // "a/.." stays inside the card but names the root, which is not a file. "a/missing/new" needs
    // a folder that the open must not create.
    const char *paths[] = {"../escaped", "a/../../escaped", "a/..", "x*y", "/../escaped", "1:..", longName.c_str(),
                           "a/missing/new"};
    content_test::LogCapture log;
    for (const char *p : paths)
        EXPECT_EQ(JGDFSOpen(p, JGDFS_WRITE | JGDFS_CREATE_ALWAYS), -1) << p;
    EXPECT_TRUE(content_test::Logged(RETRO_LOG_WARN,
                                     "[JGD] SD card: path \"a/../../escaped\" refused -- not a name inside the card folder\n"))
        << content_test::DumpLog();
    EXPECT_TRUE(content_test::Logged(RETRO_LOG_WARN,
                                     "[JGD] SD card: path \"1:..\" refused -- not a name inside the card folder\n"));
    EXPECT_FALSE(Exists(Path("escaped")));
    EXPECT_FALSE(Exists(Path("jaggd-sd/a/missing")));
    // The only entry in the save directory is the card folder, so nothing escaped it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "only the card folder in the save directory";

    // 255 characters is the longest component.
    const std::string name255(255, 'n');
    // One character shorter than the refused 256-character name, and accepted.
    const int slot = JGDFSOpen(name255.c_str(), JGDFS_WRITE | JGDFS_CREATE_NEW);
    EXPECT_GE(slot, 0);
    JGDFSClose(slot);
}

// Only the first 16 refused paths since the card folder was set are logged,
// then one line says the rest are not; game bytes show as printable text.
TEST_F(SdCard, RefusedPathsAreLoggedForTheFirstSixteen)
{
    ASSERT_EQ(JGDFSCardIn(), 1);
    content_test::LogCapture log;
    // The literal is split after \x01 so that the 'b' is not read as another hex digit.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(JGDFSOpen("a\x01" "b/../x", JGDFS_READ), -1);
    size_t lines = 0;
    for (const auto &l : content_test::CapturedLog())
        lines += l.text == "[JGD] SD card: path \"a?b/../x\" refused -- not a name inside the card folder\n";
    EXPECT_EQ(lines, 16u);
    EXPECT_TRUE(content_test::Logged(RETRO_LOG_WARN, "[JGD] SD card: further refused paths are not logged\n"));
    // Setting the root again restarts the count of logged refusals.
    JGDFSSetRoot(root.c_str());
    content_test::CapturedLog().clear();
    EXPECT_EQ(JGDFSOpen("..", JGDFS_READ), -1);
    EXPECT_TRUE(content_test::Logged(RETRO_LOG_WARN,
                                     "[JGD] SD card: path \"..\" refused -- not a name inside the card folder\n"))
        << "a new card folder starts the count again";
}

TEST_F(SdCard, RelativePathsStayUnder256Characters)
{
    // 127 + 1 + 127 = 255 characters fits; one more does not.
    const std::string a(127, 'a'), b(127, 'b');
    std::filesystem::create_directories(root + "/" + a);
    EXPECT_GE(JGDFSOpen((a + "/" + b).c_str(), JGDFS_WRITE | JGDFS_CREATE_NEW), 0);
    EXPECT_EQ(JGDFSOpen((a + "/" + b + "c").c_str(), JGDFS_WRITE | JGDFS_CREATE_NEW), -1);
}

TEST_F(SdCard, DirectoriesAndTheRootAreNotFiles)
{
    Put("saves/game1.dat", "abc");
    // Folders, given with or without a trailing slash, and the root never open as files, whatever
    // the mode.
    EXPECT_EQ(JGDFSOpen("saves", JGDFS_READ), -1);
    EXPECT_EQ(JGDFSOpen("SAVES/", JGDFS_WRITE | JGDFS_OPEN_ALWAYS), -1);
    EXPECT_EQ(JGDFSOpen("", JGDFS_READ), -1);
    EXPECT_EQ(JGDFSOpen("0:/", JGDFS_READ), -1);

    uint8_t rec[JGDFS_INFO_LONG];
    // The root has no information record, though a folder inside it does.
    EXPECT_EQ(JGDFSInfo("", rec, 1), -1) << "stat of the root";
    EXPECT_EQ(JGDFSInfo("0:\\", rec, 1), -1);
    ASSERT_EQ(JGDFSInfo("Saves", rec, 1), 0);
    const Info info = Parse(rec, true);
    EXPECT_EQ(info.attr, 0x10);
    EXPECT_EQ(info.size, 0u);
    // The long name is the host's spelling ("saves"), and the short name is its uppercase form.
    EXPECT_EQ(info.longName, "saves");
    EXPECT_EQ(info.shortName, "SAVES");

    // The root opens as a directory, although it does not open as a file.
    const int d = JGDFSDirOpen("0:/");
    EXPECT_GE(d, 0) << "the root opens as a directory";
    EXPECT_EQ(JGDFSDirOpen("saves/game1.dat"), -1);
    EXPECT_EQ(JGDFSDirOpen("nothere"), -1);
}

TEST_F(SdCard, CreationModes)
{
    Put("f.bin", "abc");
    // The refused create-new leaves the existing bytes as they were.
    EXPECT_EQ(JGDFSOpen("f.bin", JGDFS_WRITE | JGDFS_CREATE_NEW), -1) << "create-new on an existing file";
    EXPECT_EQ(Get("f.bin"), "abc");

    int s = JGDFSOpen("F.BIN", JGDFS_WRITE | JGDFS_OPEN_APPEND);
    ASSERT_GE(s, 0);
    // Append mode starts at the end, after the three existing bytes.
    EXPECT_EQ(JGDFSTell(s), 3);
    ASSERT_EQ(JGDFSWrite(s, (const uint8_t *)"XY", 2), 0);
    JGDFSClose(s);
    EXPECT_EQ(Get("f.bin"), "abcXY");

    s = JGDFSOpen("f.bin", JGDFS_WRITE);
    ASSERT_GE(s, 0) << "write without creation bits opens an existing file without truncating";
    ASSERT_EQ(JGDFSWrite(s, (const uint8_t *)"Z", 1), 0);
    JGDFSClose(s);
    // "Z" overwrote the first byte and the rest stayed: "abcXY" became "ZbcXY".
    EXPECT_EQ(Get("f.bin"), "ZbcXY");

    s = JGDFSOpen("f.bin", JGDFS_CREATE_ALWAYS | JGDFS_WRITE | JGDFS_READ);
    ASSERT_GE(s, 0);
    EXPECT_EQ(JGDFSSize(s), 0) << "create-always empties";
    JGDFSClose(s);
    EXPECT_EQ(Get("f.bin"), "");

    // n2 and n3 show that create-always and open-always make the file even without the write bit.
    // Read or write alone never creates. Unknown bits and two creation modes together are refused.
    struct Case
    {
        const char *path;
        uint32_t mode;
        bool opens, createsFile;
    } cases[] = {
        {"n1", JGDFS_WRITE | JGDFS_CREATE_NEW, true, true},
        {"n2", JGDFS_CREATE_ALWAYS, true, true},
        {"n3", JGDFS_OPEN_ALWAYS, true, true},
        {"n4", JGDFS_OPEN_APPEND | JGDFS_WRITE, true, true},
        {"n5", JGDFS_READ, false, false},
        {"n6", JGDFS_WRITE, false, false},
        {"n7", 0x20, false, false},  // not one of the creation modes
        {"n8", JGDFS_CREATE_NEW | JGDFS_CREATE_ALWAYS, false, false},
        {"n9", 0x40 | JGDFS_CREATE_NEW, false, false},
    };
    for (const Case &c : cases) {
        const int slot = JGDFSOpen(c.path, c.mode);
        EXPECT_EQ(slot >= 0, c.opens) << c.path;
        EXPECT_EQ(Exists(root + "/" + c.path), c.createsFile) << c.path;
        // Closing the -1 of a refused open only returns -1.
        JGDFSClose(slot);
    }
}

TEST_F(SdCard, ReadOnlyAccessRefusesEveryWriteAndCreation)
{
    Put("f.bin", "abc");
    JGDFSSetAccess(1);
    const uint32_t modes[] = {JGDFS_WRITE,      JGDFS_READ | JGDFS_WRITE, JGDFS_CREATE_NEW, JGDFS_CREATE_ALWAYS,
                              JGDFS_OPEN_ALWAYS, JGDFS_OPEN_APPEND};
    for (uint32_t m : modes) {
        EXPECT_EQ(JGDFSOpen("f.bin", m), -1) << m;
        EXPECT_EQ(JGDFSOpen("new.bin", m), -1) << m;
    }
    EXPECT_FALSE(Exists(root + "/new.bin"));
    const int s = JGDFSOpen("f.bin", JGDFS_READ);
    ASSERT_GE(s, 0);
    // A slot opened for reading refuses writes.
    EXPECT_EQ(JGDFSWrite(s, (const uint8_t *)"x", 1), -1);
    EXPECT_EQ(ReadAll(s), "abc");
    EXPECT_EQ(Get("f.bin"), "abc");

    uint8_t rec[JGDFS_INFO_SHORT];
    ASSERT_EQ(JGDFSInfo("f.bin", rec, 0), 0);
    // Read-only access shows as attribute 0x21 both in JGDFSInfo records and in directory
    // listings.
    EXPECT_EQ(rec[8], 0x21) << "archive plus read-only";
    const int d = JGDFSDirOpen("");
    ASSERT_GE(d, 0);
    ASSERT_EQ(JGDFSDirRead(d, rec, 0), 0);
    EXPECT_EQ(rec[8], 0x21);
}

TEST_F(SdCard, AccessOffClosesEverything)
{
    Put("f.bin", "abc");
    const int s = JGDFSOpen("f.bin", JGDFS_READ);
    const int d = JGDFSDirOpen("");
    ASSERT_GE(s, 0);
    ASSERT_GE(d, 0);
    // Turning access off closes every slot, and turning it back on brings none of them back.
    JGDFSSetAccess(0);
    JGDFSSetAccess(2);
    EXPECT_EQ(JGDFSTell(s), -1);
    EXPECT_EQ(JGDFSDirClose(d), -1);
}

TEST_F(SdCard, SlotsRunOutAndComeBack)
{
    ASSERT_EQ(JGDFSCardIn(), 1);
    // File slots are numbered from 0 upward in order of opening.
    for (int i = 0; i < JGDFS_FILES; i++)
        EXPECT_EQ(JGDFSOpen(("f" + std::to_string(i)).c_str(), JGDFS_WRITE | JGDFS_CREATE_NEW), i);
    EXPECT_EQ(JGDFSOpen("f8", JGDFS_WRITE | JGDFS_CREATE_NEW), -1) << "a ninth file";
    EXPECT_FALSE(Exists(root + "/f8")) << "nothing created without a slot";
    // Closing slot 3 frees it, so a second close fails and the next open gets 3 again, the lowest
    // free number.
    EXPECT_EQ(JGDFSClose(3), 0);
    EXPECT_EQ(JGDFSClose(3), -1);
    EXPECT_EQ(JGDFSOpen("f8", JGDFS_WRITE | JGDFS_CREATE_NEW), 3);

    for (int j = 0; j < JGDFS_DIRS; j++)
        EXPECT_EQ(JGDFSDirOpen(""), j);
    // JGDFS_DIRS directory slots are handed out from 0, and a freed one (1) is reused next.
    EXPECT_EQ(JGDFSDirOpen(""), -1) << "a fifth directory";
    EXPECT_EQ(JGDFSDirClose(1), 0);
    EXPECT_EQ(JGDFSDirOpen(""), 1);

    // Numbers below 0 or past the last slot are refused by every call. Read sets got to 0 even
    // when it fails.
    const int bad[] = {-1, 8, 100};
    for (int slot : bad) {
        uint32_t got = 99;
        uint8_t b;
        EXPECT_EQ(JGDFSRead(slot, &b, 1, &got), -1);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(JGDFSClose(slot), -1);
        EXPECT_EQ(JGDFSSeek(slot, 0, 0), -1);
    }
}

TEST_F(SdCard, SeekTellAndSize)
{
    Put("f.bin", "0123456789");
    const int s = JGDFSOpen("f.bin", JGDFS_READ);
    ASSERT_GE(s, 0);
    EXPECT_EQ(JGDFSSize(s), 10);
    struct Case
    {
        uint32_t whence;
        int32_t offset;
        int result;
        int32_t pos;
    } cases[] = {
        {0, 4, 0, 4},  {1, 2, 0, 6},   {1, -6, 0, 0}, {2, -1, 0, 9},
        {0, -1, -1, 9}, {1, -10, -1, 9}, {3, 0, -1, 9}, {2, 0x7FFFFFFF, -1, 9},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JGDFSSeek(s, c.whence, c.offset), c.result) << c.whence << " " << c.offset;
        EXPECT_EQ(JGDFSTell(s), c.pos) << c.whence << " " << c.offset;
    }
    uint8_t buf[8];
    uint32_t got = 99;
    // From position 9 only one byte remains, so got is 1.
    EXPECT_EQ(JGDFSRead(s, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 1u) << "fewer bytes at the end";
    EXPECT_EQ(buf[0], '9');
    EXPECT_EQ(JGDFSRead(s, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 0u);
    // A zero-length read succeeds.
    EXPECT_EQ(JGDFSRead(s, buf, 0, &got), 0);

    const int w = JGDFSOpen("f.bin", JGDFS_WRITE);
    ASSERT_GE(w, 0);
    // Opened with the write bit only, so reads are refused.
    EXPECT_EQ(JGDFSRead(w, buf, 1, &got), -1) << "opened without the read bit";
}

TEST_F(SdCard, ShortNames)
{
    struct Case
    {
        const char *name, *shortName;
    } cases[] = {
        {"readme.txt", "README.TXT"},     {"save data.sav", "SAVEDA~1.SAV"}, {"archive.jpeg", "ARCHIV~1.JPE"},
        {".profile", "PROFIL~1"},         {"game1.dat", "GAME1.DAT"},        {"ABCDEFGH.X", "ABCDEFGH.X"},
        {"abcdefghi", "ABCDEF~1"},        {"a.b.c", "AB~1.C"},               {"noext", "NOEXT"},
        {"...", "_~1"},                   {"Mixed_9.Tx", "MIXED_9.TX"},
    };
    for (const Case &c : cases) {
        // 8 + 1 + 3 characters and the NUL.
        char out[13];
        JGDFSShortName(c.name, out);
        EXPECT_STREQ(out, c.shortName) << c.name;
    }
}

TEST_F(SdCard, DirectoryListingGivesEveryEntryOnce)
{
    Put("d/one.txt", "1");
    Put("d/Two Words.data", "22");
    std::filesystem::create_directories(root + "/d/sub");
    const int d = JGDFSDirOpen("D");
    ASSERT_GE(d, 0);
    std::map<std::string, Info> seen;
    uint8_t rec[JGDFS_INFO_LONG];
    while (JGDFSDirRead(d, rec, 1) == 0) {
        const Info info = Parse(rec, true);
        EXPECT_TRUE(seen.emplace(info.longName, info).second) << info.longName;
    }
    // When the listing ends, the record is left all zero.
    EXPECT_EQ(std::vector<uint8_t>(rec, rec + sizeof rec), std::vector<uint8_t>(sizeof rec, 0))
        << "a zeroed record at the end";
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen["one.txt"].size, 1u);
    EXPECT_EQ(seen["one.txt"].shortName, "ONE.TXT");
    EXPECT_EQ(seen["Two Words.data"].size, 2u);
    EXPECT_EQ(seen["Two Words.data"].shortName, "TWOWOR~1.DAT");
    EXPECT_EQ(seen["sub"].attr, 0x10);
    // After the end, further reads keep failing.
    EXPECT_EQ(JGDFSDirRead(d, rec, 0), -1);
}

// Symbolic links inside the card may point anywhere on the host: what they
// lead to outside the card is never opened, listed in detail or created.
TEST_F(SdCard, SymbolicLinksOutOfTheCardAreRefused)
{
    ASSERT_EQ(JGDFSCardIn(), 1);
    std::filesystem::create_directories(Path("outside"));
    WriteFile(Path("outside/secret.txt"), "secret");
    // Both links point outside the card: one at a folder, one at a file.
    ASSERT_EQ(symlink(Path("outside").c_str(), (root + "/out").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/secret.txt").c_str(), (root + "/link.txt").c_str()), 0);
    Put("inner/ok.txt", "ok");
    // The link's target path is absolute, but it stays inside the card.
    ASSERT_EQ(symlink((root + "/inner").c_str(), (root + "/alias").c_str()), 0);

    EXPECT_EQ(JGDFSOpen("out/secret.txt", JGDFS_READ), -1);
    EXPECT_EQ(JGDFSOpen("link.txt", JGDFS_READ), -1);
    EXPECT_EQ(JGDFSOpen("link.txt", JGDFS_WRITE | JGDFS_CREATE_ALWAYS), -1);
    EXPECT_EQ(JGDFSOpen("out/new.txt", JGDFS_WRITE | JGDFS_CREATE_NEW), -1);
    EXPECT_EQ(JGDFSDirOpen("out"), -1);
    uint8_t rec[JGDFS_INFO_LONG];
    EXPECT_EQ(JGDFSInfo("link.txt", rec, 0), -1);
    EXPECT_EQ(ReadFile(Path("outside/secret.txt")), "secret");
    EXPECT_FALSE(Exists(Path("outside/new.txt")));

    const int s = JGDFSOpen("alias/ok.txt", JGDFS_READ);
    EXPECT_GE(s, 0) << "a link that stays inside the card is followed";
    EXPECT_EQ(ReadAll(s), "ok");

    const int d = JGDFSDirOpen("");
    ASSERT_GE(d, 0);
    bool listed = false;
    while (JGDFSDirRead(d, rec, 1) == 0) {
        if (Parse(rec, true).longName == "link.txt") {
            listed = true;
            // The link is still listed, but with size 0, so the outside file's size is not shown.
            EXPECT_EQ(Parse(rec, true).size, 0u) << "the outside file's size is not shown";
        }
    }
    EXPECT_TRUE(listed);
}

// ---------------------------------------------------------------------------
// Save-state block

class SdCardState : public SdCard
{
protected:
    // Writes a file slot record into a state block.
    static void SetFileSlot(uint8_t *block, int slot, bool readable, bool writable, uint32_t pos, const std::string &rel)
    {
        // The block is a 4-byte magic followed by 264-byte slot records. The record layout is: 0
        // open, 1 readable, 2 writable, a little-endian position at 4, and up to 256 path bytes at
        // 8, with no NUL when the path fills all 256.
        uint8_t *r = block + 4 + 264 * slot;
        memset(r, 0, 264);
        r[0] = 1;
        r[1] = readable;
        r[2] = writable;
        PutLE32(r + 4, pos);
        memcpy(r + 8, rel.data(), std::min<size_t>(rel.size(), 256));
    }
    std::vector<uint8_t> Save()
    {
        // The block size comes from JGDFSStateSize, and the save must return the JGDFS_STATE_SIZE
        // constant.
        std::vector<uint8_t> block(JGDFSStateSize());
        EXPECT_EQ(JGDFSStateSave(block.data()), (uint32_t)JGDFS_STATE_SIZE);
        return block;
    }
};

TEST_F(SdCardState, LayoutOfTheBlock)
{
    Put("Saves/g.dat", "0123456789");
    ASSERT_EQ(JGDFSOpen("saves/G.DAT", JGDFS_READ), 0);
    ASSERT_EQ(JGDFSSeek(0, 0, 7), 0);
    ASSERT_EQ(JGDFSDirOpen("saves"), 0);
    ASSERT_EQ(JGDFSDirOpen(""), 1);
    uint8_t rec[JGDFS_INFO_SHORT];
    ASSERT_EQ(JGDFSDirRead(1, rec, 0), 0);

    const std::vector<uint8_t> b = Save();
    // 4 + 8 file records * 264 + 4 directory records * 264 = 4 + 2112 + 1056 = 3172.
    EXPECT_EQ(JGDFSStateSize(), 3172u);
    EXPECT_EQ(GetLE32(&b[0]), 0x4A474631u);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[5], 1);
    EXPECT_EQ(b[6], 0);
    // Slot 0's position, 7, is little-endian at 4 + 4.
    EXPECT_EQ(GetLE32(&b[8]), 7u);
    // The record keeps the host's spelling, not the spelling used to open the file.
    EXPECT_STREQ((const char *)&b[12], "Saves/g.dat") << "the host's spelling";
    EXPECT_EQ(b[4 + 264], 0) << "slot 1 closed";
    // Directory records start at 2116 = 4 + 8 * 264.
    EXPECT_EQ(b[2116], 1);
    EXPECT_STREQ((const char *)&b[2116 + 8], "Saves");
    // The count of entries already returned takes the position field's place. The root folder's
    // path is empty.
    EXPECT_EQ(GetLE32(&b[2116 + 264 + 4]), 1u) << "entries returned by directory slot 1";
    EXPECT_STREQ((const char *)&b[2116 + 264 + 8], "");
}

TEST_F(SdCardState, LoadReopensAndRepositions)
{
    Put("f.bin", "0123456789");
    Put("d/a", "");
    Put("d/b", "");
    ASSERT_EQ(JGDFSOpen("f.bin", JGDFS_READ | JGDFS_WRITE), 0);
    ASSERT_EQ(JGDFSSeek(0, 0, 4), 0);
    ASSERT_EQ(JGDFSDirOpen("d"), 0);
    uint8_t rec[JGDFS_INFO_LONG];
    ASSERT_EQ(JGDFSDirRead(0, rec, 1), 0);
    const std::string first = Parse(rec, true).longName;
    const std::vector<uint8_t> block = Save();

    // Loading after JGDFSCloseAll reopens each slot with its saved flags and position.
    JGDFSCloseAll();
    EXPECT_EQ(JGDFSStateLoad(block.data()), (uint32_t)JGDFS_STATE_SIZE);
    EXPECT_EQ(JGDFSTell(0), 4);
    ASSERT_EQ(JGDFSWrite(0, (const uint8_t *)"X", 1), 0) << "writable again";
    EXPECT_EQ(Get("f.bin"), "0123X56789");
    // Folder d holds two entries, so after the saved one has been returned only the other remains,
    // then the end.
    ASSERT_EQ(JGDFSDirRead(0, rec, 1), 0) << "the listing goes on after the entry already returned";
    EXPECT_NE(Parse(rec, true).longName, first);
    EXPECT_EQ(JGDFSDirRead(0, rec, 1), -1);

    // An open slot with the same path and flags is only repositioned.
    ASSERT_EQ(JGDFSSeek(0, 0, 9), 0);
    // A slot still open with the same path and flags is repositioned, from 9 back to 4, rather
    // than reopened.
    JGDFSStateLoad(block.data());
    EXPECT_EQ(JGDFSTell(0), 4);
}

TEST_F(SdCardState, ForeignOrHostileBlocksNeverReachOutsideTheCard)
{
    Put("f.bin", "0123456789");
    WriteFile(Path("outside.txt"), "outside");
    ASSERT_EQ(JGDFSOpen("f.bin", JGDFS_READ), 0);

    std::vector<uint8_t> block = Save();
    // A different magic closes every open slot.
    PutLE32(&block[0], 0x4A474632);
    JGDFSStateLoad(block.data());
    EXPECT_EQ(JGDFSTell(0), -1) << "another magic closes everything";

    struct Case
    {
        const char *name;
        std::string rel;
        bool writable;
        uint32_t access;
        uint32_t savedPos;
        // Every record goes into slot 2 of a fresh save. Only the last two cases may open it, and
        // a saved position past the end is clamped to the size, 10.
        int32_t pos;  // -1: the slot stays closed
    } cases[] = {
        {"parent path", "../outside.txt", false, 2, 3, -1},
        {"absolute path", dir + "/outside.txt", false, 2, 3, -1},
        {"parent inside a path", "x/../../outside.txt", true, 2, 3, -1},
        {"control character", "f\x02.bin", false, 2, 3, -1},
        {"the root as a file", "", false, 2, 3, -1},
        {"writable under read-only access", "f.bin", true, 1, 3, -1},
        {"unterminated path", std::string(256, 'f'), false, 2, 3, -1},
        {"position past the end goes to the end", "f.bin", true, 2, 5000, 10},
        {"plain reopen", "F.BIN", false, 1, 3, 3},
    };
    for (const Case &c : cases) {
        JGDFSSetAccess(c.access);
        JGDFSSetRoot(root.c_str());
        block = Save();
        SetFileSlot(block.data(), 2, true, c.writable, c.savedPos, c.rel);
        JGDFSStateLoad(block.data());
        EXPECT_EQ(JGDFSTell(2), c.pos) << c.name;
        JGDFSCloseAll();
    }
    EXPECT_EQ(ReadFile(Path("outside.txt")), "outside");
    // The clamped position never extends the file.
    EXPECT_EQ(Get("f.bin"), "0123456789") << "the file did not grow";
}

}  // namespace
