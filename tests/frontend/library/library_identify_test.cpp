// Identification of scanned files against small DATs, the display titles of
// unmatched files, the service's entry rebuild and the copy of a BIOS into
// the system folder.
#include "tests/core/content/crc_forge.h"
#include "tests/frontend/library/library_service_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Parses a minimal clrmamepro header followed by the given game blocks, so a test builds a DAT by
// concatenating identifyTestGame strings.
cx::lib::Dat identifyTestDat(const std::string &games)
{
    cx::lib::Dat dat;
    dat.parse("clrmamepro ( name \"test\" )\n" + games);
    return dat;
}

// Emits one game block whose single ROM is named after the game with size 1, so the CRC text is
// the only hash a case controls; for example ("Saga (World)", "77777777") gives rom "Saga
// (World).bin" with crc 77777777 and region USA.
std::string identifyTestGame(const std::string &name, const char *crc, const char *region = "USA")
{
    return "game ( name \"" + name + "\" region \"" + region + "\" rom ( name \"" + name + ".bin\" size 1 crc " + crc +
           " ) )\n";
}

// Builds a scan result marked valid; crc2 is a second checksum that identify also tries, as the
// MatchTable case with crc 0x99 and crc2 0x11111111 shows. The default size of 4096 differs from
// the 131072 used by the boot ROM cases.
cx::lib::ScanFile identifyTestFile(const std::string &path, int kind, uint32_t crc = 0, uint32_t crc2 = 0,
                                   uint64_t size = 4096)
{
    cx::lib::ScanFile file;
    file.path = path;
    file.kind = kind;
    file.crc = crc;
    file.crc2 = crc2;
    file.size = size;
    file.valid = true;
    return file;
}

// A track suffix in parentheses, in brackets or after " - " is cut, and so is every known
// extension in any case ("Game.iso.bin" gives "Game"). A four-digit track, a bare "Track 03" and a
// stem that would become empty are kept. Of five track suffixes only the first survives. Runs of
// underscores become one space and edge underscores are trimmed.
TEST(LibraryTitles, DiscStems)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Game (USA) (Track 1)", "Game (USA)"},
        {"Game [Track 02]", "Game"},
        {"Game (Track 1234)", "Game (Track 1234)"},
        {"Game - Track 03", "Game"},
        {"Game Track 03", "Game Track 03"},
        {"Game.ISO", "Game"},
        {"Game.iso.bin", "Game"},
        {"Game.bin.cue", "Game"},
        {"Track 1", "Track 1"},
        {".bin", ".bin"},
        {"(Track 1)", "(Track 1)"},
        {"A (Track 1) (Track 2) (Track 3) (Track 4) (Track 5)", "A (Track 1)"},
        {"Super_Game_", "Super Game"},
        {"A__B", "A B"},
        {"1234", "1234"},
    };
    for (const auto &[stem, title] : cases)
        EXPECT_EQ(cx::lib::titleFromDiscStem(stem), title) << stem;
}

TEST(LibraryTitles, FileStemsAndNames)
{
    EXPECT_EQ(cx::lib::titleFromFileStem("Super_Game_"), "Super Game");
    // File stems keep each underscore as its own space, so "A__B" gives two spaces here but one as
    // a disc stem.
    EXPECT_EQ(cx::lib::titleFromFileStem("A__B"), "A  B");
    // stemOf splits on slash or backslash and drops only the last extension ("Game.v2.rom" keeps
    // "Game.v2"). A leading dot is not treated as an extension, and a path ending in a separator
    // gives an empty stem.
    const std::pair<const char *, const char *> stems[] = {
        {"/a/b/Game.j64", "Game"}, {"C:\\x\\Game.v2.rom", "Game.v2"}, {"/a/.hidden", ".hidden"},
        {"noext", "noext"},        {"/a/b/", ""},
    };
    for (const auto &[path, stem] : stems)
        EXPECT_EQ(cx::lib::stemOf(path), stem) << path;
    EXPECT_EQ(cx::lib::baseName("C:\\x\\Game.rom"), "Game.rom");
    // sameName ignores case but still requires equal length, as the second check shows.
    EXPECT_TRUE(cx::lib::sameName("JagBoot.ROM", "jagboot.rom"));
    EXPECT_FALSE(cx::lib::sameName("jagboot.rom", "jagboot.ro"));
}

TEST(LibraryIdentify, MatchTable)
{
    // Both DATs list "Cart Game (World)" under different CRCs, so a hit also shows which DAT was
    // searched.
    const cx::lib::Dat cart = identifyTestDat(identifyTestGame("Cart Game (World)", "11111111") +
                                              identifyTestGame("Named Game (Europe)", "22222222", "Europe") +
                                              identifyTestGame("[BIOS] Odd Firmware (World)", "33333333"));
    const cx::lib::Dat cd = identifyTestDat(identifyTestGame("Disc Game (USA)", "44444444") +
                                            identifyTestGame("Blue Lightning (World)", "55555555") +
                                            identifyTestGame("Cart Game (World)", "66666666"));
    struct Case {
        cx::lib::ScanFile file;
        int match;
        const char *by;
        const char *title;
        cx::lib::Section section;
    };
    // match is 2 for a CRC hit, 1 for a name hit and 0 for none. Kind 0 files land in Cart and
    // kind 1 in Cd. An unmatched file is titled from its stem with underscores as spaces ("x_y"
    // gives "x y"). "[BIOS] " is dropped from the title and the section becomes Bios. A
    // 131072-byte "jagboot.rom" with no CRC hit is still placed in Bios by its name.
    const Case cases[] = {
        {identifyTestFile("/g/x.j64", 0, 0x11111111), 2, "CRC32 of the file", "Cart Game (World)", cx::lib::Cart},
        {identifyTestFile("/g/x.j64", 0, 0x99, 0x11111111), 2, "CRC32 of the file", "Cart Game (World)",
         cx::lib::Cart},
        {identifyTestFile("/g/x.cue", 1, 0x44444444), 2, "CRC32 of track 1 (Redump)", "Disc Game (USA)", cx::lib::Cd},
        // A disc never looks in the cartridge DAT, nor a cartridge in the CD DAT.
        {identifyTestFile("/g/x.cue", 1, 0x11111111), 0, "not identified", "x", cx::lib::Cd},
        {identifyTestFile("/g/x.j64", 0, 0x44444444), 0, "not identified", "x", cx::lib::Cart},
        {identifyTestFile("/g/Named Game (Europe).j64", 0), 1, "file name", "Named Game (Europe)", cx::lib::Cart},
        {identifyTestFile("/g/Blue Lightning/disc.cue", 1), 1, "folder name", "Blue Lightning (World)", cx::lib::Cd},
        {identifyTestFile("/g/Blue Lightning/x_y.j64", 0), 0, "not identified", "x y", cx::lib::Cart},
        {identifyTestFile("/g/Disc.cue", 1), 1, "file name (start of a longer title)", "Disc Game (USA)",
         cx::lib::Cd},
        {identifyTestFile("/g/Game (Track 01).cue", 1), 0, "not identified", "Game", cx::lib::Cd},
        {identifyTestFile("/g/odd.j64", 0, 0x33333333), 2, "CRC32 of the file", "Odd Firmware (World)",
         cx::lib::Bios},
        {identifyTestFile("/g/jagboot.rom", 0, 0x1, 0, 131072), 0, "not identified", "jagboot", cx::lib::Bios},
    };
    // identify handles one scanned file, so each entry keeps the scanned path and never has a
    // playlist.
    for (const Case &c : cases) {
        const cx::lib::Entry entry = cx::lib::identify(c.file, &cart, &cd);
        EXPECT_EQ(entry.match, c.match) << c.file.path;
        EXPECT_EQ(entry.matchedBy, c.by) << c.file.path;
        EXPECT_EQ(entry.title, c.title) << c.file.path;
        EXPECT_EQ(entry.section, c.section) << c.file.path;
        EXPECT_EQ(entry.file.path, c.file.path);
        EXPECT_TRUE(entry.playlist.empty());
    }
}

TEST(LibraryIdentify, DatFieldsAndMissingDats)
{
    const cx::lib::Dat cart = identifyTestDat(identifyTestGame("Named Game (Europe)", "22222222", "Europe") +
                                              identifyTestGame("[BIOS] Odd Firmware (World)", "33333333"));
    // With only the cart DAT given, a CRC hit copies the DAT's full name and region into the
    // entry.
    const cx::lib::Entry named = cx::lib::identify(identifyTestFile("/g/z.j64", 0, 0x22222222), &cart, nullptr);
    EXPECT_EQ(named.datName, "Named Game (Europe)");
    EXPECT_EQ(named.region, "Europe");
    const cx::lib::Entry bios = cx::lib::identify(identifyTestFile("/g/odd.j64", 0, 0x33333333), &cart, nullptr);
    // The DAT name rules: "[BIOS] ..." is read as a boot ROM name, labelled
    // with the rest of the DAT name.
    EXPECT_EQ(bios.bios.role, cx::lib::CartBootRom);
    EXPECT_EQ(bios.bios.label, "Odd Firmware (World)");
    EXPECT_FALSE(bios.bios.known);
    EXPECT_EQ(bios.datName, "[BIOS] Odd Firmware (World)");
    // With no DATs at all, identify still returns an entry titled from the stem, with an empty
    // datName.
    const cx::lib::Entry none = cx::lib::identify(identifyTestFile("/g/Some_Disc.cue", 1, 0x1), nullptr, nullptr);
    EXPECT_EQ(none.match, 0);
    EXPECT_EQ(none.matchedBy, "not identified");
    EXPECT_EQ(none.title, "Some Disc");
    EXPECT_TRUE(none.datName.empty());
    // A 131072-byte file with this CRC is recognised without any DAT: it gets a fixed title, the
    // Bios section and bios.known.
    const cx::lib::Entry boot =
        cx::lib::identify(identifyTestFile("/g/jagboot.rom", 0, 0xFB731AAAu, 0, 131072), nullptr, nullptr);
    EXPECT_EQ(boot.section, cx::lib::Bios);
    EXPECT_EQ(boot.title, "Series K boot ROM");
    EXPECT_TRUE(boot.bios.known);
}

class LibraryRebuild : public LibraryServiceFixture
{
protected:
    // SetUp runs the base fixture first, and TearDown stops the service before the base teardown,
    // in the reverse order.
    void SetUp() override
    {
        LibraryServiceFixture::SetUp();
        InstallTextures(library);
    }
    void TearDown() override
    {
        library.stop();
        LibraryServiceFixture::TearDown();
    }
    // Each test gets its own service, which the fixture stops in TearDown.
    cx::LibraryService library;
};

TEST_F(LibraryRebuild, EntriesSortByLowerCasedTitleThenPath)
{
    // "Zed" sorts before "apple" by raw bytes, but lower-casing puts apple first. The two "alpha"
    // titles tie and fall back to the path, so "/a/Alpha.j64" comes before "/b/alpha.j64".
    library.files = {identifyTestFile("/b/alpha.j64", 0), identifyTestFile("/a/Alpha.j64", 0),
                     identifyTestFile("/z/Zed.j64", 0), identifyTestFile("/z/apple.j64", 0)};
    const uint32_t version = library.entriesVersion;
    library.reidentify();
    // Each rebuild raises entriesVersion by exactly one.
    EXPECT_EQ(library.entriesVersion, version + 1);
    std::vector<std::string> paths;
    for (const cx::lib::Entry &entry : library.entries)
        paths.push_back(entry.file.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/Alpha.j64", "/b/alpha.j64", "/z/apple.j64", "/z/Zed.j64"}));
}

TEST_F(LibraryRebuild, APlaylistOfThreeDiscsGivesOneEntryAndThreeMembers)
{
    std::string list;
    // Each cue names the same bin, and the playlist lists the three cue names one per line in disc
    // order.
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "Saga (Disc " + std::to_string(i) + ").cue";
        WriteFile(Path(name), "FILE \"x.bin\" BINARY\n");
        list += name + "\n";
    }
    WriteFile(Path("Saga.m3u"), list);
    cx::lib::Dat dat = identifyTestDat(identifyTestGame("Saga (World)", "77777777"));
    library.cdDat = dat;
    // The playlist itself is the scanned disc file and carries the DAT's CRC, so the game is
    // identified by CRC.
    library.files = {identifyTestFile(Path("Saga.m3u"), 1, 0x77777777)};
    library.reidentify();
    ASSERT_EQ(library.entries.size(), 1u);
    EXPECT_EQ(library.identified, 1u);
    // members hold the discs in playlist order, each carrying the playlist path and the playlist's
    // DAT title, while entries holds only the playlist.
    ASSERT_EQ(library.members.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(library.members[i].file.path, Path("Saga (Disc " + std::to_string(i + 1) + ").cue"));
        EXPECT_EQ(library.members[i].playlist, Path("Saga.m3u"));
        EXPECT_EQ(library.members[i].title, "Saga (World)");
    }
}

class LibraryInstallBios : public LibraryRebuild
{
protected:
    // Writes the bytes, then identifies them with their real CRC and size and no DATs, so only the
    // boot ROM knowledge built into identify applies.
    cx::lib::Entry BiosEntry(const std::string &path, const std::vector<uint8_t> &bytes)
    {
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
        cx::lib::ScanFile file = identifyTestFile(path, 0, crcforge::Crc(bytes), 0, bytes.size());
        return cx::lib::identify(file, nullptr, nullptr);
    }
};

TEST_F(LibraryInstallBios, RefusalsAndACopy)
{
    // installBios is tried only after start, and the system folder is created by hand.
    library.start(paths, config, false);
    std::filesystem::create_directories(paths.systemDir);
    std::filesystem::create_directories(dir + "/games");

    // A boot ROM by name but of the wrong size has no install name.
    const cx::lib::Entry small = BiosEntry(dir + "/games/boot.rom", std::vector<uint8_t>(1024, 1));
    ASSERT_EQ(small.section, cx::lib::Bios);
    EXPECT_FALSE(library.installBios(small));
    EXPECT_EQ(library.status(), "The core would not read this file from its system folder either.");

    std::vector<uint8_t> image(131072, 0x20);
    // ForceCrc alters the bytes at offset 0x1000 so the whole image has the known boot ROM CRC.
    // The later steps depend on bios.known, so this must hold.
    ASSERT_TRUE(crcforge::ForceCrc(image, 0x1000, 0xFB731AAAu));
    const cx::lib::Entry seriesK = BiosEntry(dir + "/games/k.rom", image);
    ASSERT_EQ(seriesK.section, cx::lib::Bios);
    ASSERT_TRUE(seriesK.bios.known);
    EXPECT_TRUE(library.installBios(seriesK));
    EXPECT_EQ(library.status(), "Copied to the system folder as jagboot.rom.");
    // The copy lands under the install name and its content matches the source byte for byte.
    EXPECT_EQ(ReadFile(paths.systemDir + "jagboot.rom"), std::string(image.begin(), image.end()));

    // Never over an existing file.
    EXPECT_FALSE(library.installBios(seriesK));
    EXPECT_EQ(library.status(),
              "jagboot.rom is already in the system folder; remove or rename it first to replace it.");

    // The file changed size since it was scanned: nothing is left behind.
    std::filesystem::remove(paths.systemDir + "jagboot.rom");
    // The source now holds 5 bytes against the 131072 recorded at scan time.
    WriteFile(seriesK.file.path, "short");
    EXPECT_FALSE(library.installBios(seriesK));
    EXPECT_EQ(library.status(), "Could not copy jagboot.rom to the system folder.");
    EXPECT_FALSE(Exists(paths.systemDir + "jagboot.rom"));

    // Clearing the service's systemDir after start is enough to make installBios refuse.
    library.systemDir.clear();
    EXPECT_FALSE(library.installBios(seriesK));
    EXPECT_EQ(library.status(), "No system folder to copy the BIOS into.");
}

TEST_F(LibraryInstallBios, AFolderInTheWayRefusesTheCopy)
{
    library.start(paths, config, false);
    // A directory that takes the install name counts as an existing file and gets the same
    // refusal.
    std::filesystem::create_directories(paths.systemDir + "jagboot.rom");
    // These bytes are not CRC-forced, so the role here comes from the file name alone.
    std::vector<uint8_t> image(131072, 0x33);
    const cx::lib::Entry entry = BiosEntry(dir + "/jagboot.rom", image);
    ASSERT_EQ(entry.bios.role, cx::lib::CartBootRom);
    EXPECT_FALSE(library.installBios(entry));
    EXPECT_EQ(library.status(),
              "jagboot.rom is already in the system folder; remove or rename it first to replace it.");
}

}  // namespace
