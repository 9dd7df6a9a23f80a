// BIOS import into the system folder's "bios/" folder and the library's
// candidate picks per role, in a temporary folder. The images are synthetic:
// a known dump's checksum is forged into a blank image, never taken from
// firmware.
#include "library/bios.h"

#include "tests/core/content/crc_forge.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Checksums the library knows as boot ROM dumps: the picks tests below label them Series K and
// Model M.
constexpr uint32_t kSeriesKCrc = 0xFB731AAAu;
constexpr uint32_t kModelMCrc = 0xAE25BDF5u;

// A blank image of that size with a fill byte and, when crc is not 0, that
// CRC-32.
std::string Image(size_t size, uint8_t fill, uint32_t crc = 0)
{
    std::vector<uint8_t> bytes(size, fill);
    if (crc) {
        // ForceCrc gets offset 0x400 and the wanted crc; a false return fails the test, but the
        // image is still returned.
        EXPECT_TRUE(crcforge::ForceCrc(bytes, 0x400, crc));
    }
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets an empty system/ folder in a fresh temporary folder. biosDir carries a trailing
// slash, so expected paths are the name appended. The bios folder itself is not made here, so
// tests can see whether an import creates it.
class BiosImport : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        system = Path("system");
        std::filesystem::create_directory(system);
        biosDir = system + "/bios/";
    }

    // Writes the image as dir/name and imports it.
    cx::bios::ImportResult Import(const std::string &name, const std::string &bytes, bool force = false)
    {
        WriteFile(Path(name), bytes);
        return cx::bios::importFile(Path(name), system, force);
    }

    std::set<std::string> BiosFolder() const
    {
        // The error_code overload makes a missing bios folder give an empty set instead of
        // throwing.
        std::set<std::string> names;
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(biosDir, ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    static void ExpectResult(const cx::bios::ImportResult &result, bool ok, int32_t role, const std::string &stored,
                             const std::string &message)
    {
        // The message is streamed into the field failures, so a wrong field shows what the import
        // reported.
        EXPECT_EQ(result.ok, ok) << result.message;
        EXPECT_EQ(result.role, role) << result.message;
        EXPECT_EQ(result.storedPath, stored) << result.message;
        EXPECT_EQ(result.message, message);
    }

    std::string system, biosDir;
};

TEST_F(BiosImport, ImagesAreCopiedOnce)
{
    const std::string seriesK = Image(131072, 0, kSeriesKCrc);
    ExpectResult(Import("jagboot.rom", seriesK), true, 1, biosDir + "jagboot.rom",
                 "Imported the Cart boot ROM as jagboot.rom.");
    EXPECT_EQ(ReadFile(biosDir + "jagboot.rom"), seriesK);
    // The same bytes under the same name are recognised as already present, and no second file
    // appears.
    ExpectResult(Import("jagboot.rom", seriesK), true, 1, biosDir + "jagboot.rom",
                 "Already imported: Cart boot ROM jagboot.rom.");
    EXPECT_EQ(BiosFolder(), std::set<std::string>{"jagboot.rom"});
    // An unknown 256 KiB image named jagcd.bin is still taken as the CD BIOS without force.
    ExpectResult(Import("jagcd.bin", Image(262144, 9)), true, 2, biosDir + "jagcd.bin",
                 "Imported the CD BIOS as jagcd.bin.");
}

TEST_F(BiosImport, AFileOutsideTheKnownDumpsIsTakenWithAWarning)
{
    const cx::bios::ImportResult known = Import("jagboot.rom", Image(131072, 0, kSeriesKCrc));
    ASSERT_TRUE(known.ok);
    EXPECT_TRUE(known.known);
    EXPECT_EQ(cx::bios::importNotice(known),
              "Imported the Cart boot ROM as jagboot.rom. It is now the Cart boot ROM in use; restart the game "
              "to apply it.");
    // Both role sizes with unknown content pass under force, but the notice adds a warning. Only
    // its start is fixed, since the rest names the role.
    for (const uint64_t size : {131072u, 262144u}) {
        const cx::bios::ImportResult odd = Import("odd.rom", Image(size, 4), true);
        ASSERT_TRUE(odd.ok) << odd.message;
        EXPECT_FALSE(odd.known);
        const std::string notice = cx::bios::importNotice(odd);
        EXPECT_EQ(notice.rfind(odd.message + " Not a known dump: the console may not start with it. It is now the ", 0),
                  0u)
            << notice;
    }
    // A refusal says only why.
    const cx::bios::ImportResult refused = Import("tiny.rom", "x");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(cx::bios::importNotice(refused), refused.message);
}

TEST_F(BiosImport, OtherBytesUnderOneNameAreNumbered)
{
    const std::string first = Image(131072, 1), second = Image(131072, 2), third = Image(131072, 3);
    ExpectResult(Import("jagboot.rom", first), true, 1, biosDir + "jagboot.rom",
                 "Imported the Cart boot ROM as jagboot.rom.");
    ExpectResult(Import("jagboot.rom", second), true, 1, biosDir + "jagboot (2).rom",
                 "Imported the Cart boot ROM as jagboot (2).rom.");
    ExpectResult(Import("jagboot.rom", third), true, 1, biosDir + "jagboot (3).rom",
                 "Imported the Cart boot ROM as jagboot (3).rom.");
    // The second image again finds its numbered copy instead of making a fourth; each numbered
    // file keeps its own bytes.
    ExpectResult(Import("jagboot.rom", second), true, 1, biosDir + "jagboot (2).rom",
                 "Already imported: Cart boot ROM jagboot (2).rom.");
    EXPECT_EQ(ReadFile(biosDir + "jagboot.rom"), first);
    EXPECT_EQ(ReadFile(biosDir + "jagboot (2).rom"), second);
    EXPECT_EQ(ReadFile(biosDir + "jagboot (3).rom"), third);
    EXPECT_EQ(BiosFolder().size(), 3u);
}

TEST_F(BiosImport, ANameWithoutAnExtensionIsNumberedAtItsEnd)
{
    // Known checksums make the files boot ROMs whatever their names.
    for (const char *name : {"bootrom", ".bootrom"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Import(name, Image(131072, 0, kSeriesKCrc)).ok);
        // Without an extension the number goes at the very end, and a leading dot stays part of
        // the name, giving ".bootrom (2)".
        ExpectResult(Import(name, Image(131072, 0, kModelMCrc)), true, 1, biosDir + name + " (2)",
                     std::string("Imported the Cart boot ROM as ") + name + " (2).");
    }
}

TEST_F(BiosImport, TheNinetyNinthCopyIsTheLast)
{
    // jagcd.bin and copies 2 to 98 already hold other bytes, 98 files in all. The first import
    // takes number 99 and the next finds no free number. That refusal keeps the role, stores
    // nothing and leaves the existing files as they were.
    std::filesystem::create_directory(biosDir);
    WriteFile(biosDir + "jagcd.bin", "other");
    for (int n = 2; n <= 98; ++n)
        WriteFile(biosDir + "jagcd (" + std::to_string(n) + ").bin", "other");
    ExpectResult(Import("jagcd.bin", Image(262144, 7)), true, 2, biosDir + "jagcd (99).bin",
                 "Imported the CD BIOS as jagcd (99).bin.");
    ExpectResult(Import("jagcd.bin", Image(262144, 8)), false, 2, "",
                 "Too many copies with that name in " + biosDir);
    EXPECT_EQ(BiosFolder().size(), 99u);
    EXPECT_EQ(ReadFile(biosDir + "jagcd.bin"), "other");
}

TEST_F(BiosImport, AnImageOfARolesSizeIsTakenByForceUnderAMarkedName)
{
    // Without force, a file with neither a role name nor a known checksum is refused with role 0,
    // even at a role's size, and nothing is written.
    ExpectResult(Import("mystery.bin", Image(262144, 5)), false, 0, "",
                 "That file does not look like a Jaguar boot ROM or CD BIOS.");
    EXPECT_TRUE(BiosFolder().empty());
    // With force the size alone sets the role: 256 KiB gives the CD BIOS and 128 KiB the boot ROM.
    // The stored name puts a prefix naming the console in front of the source name.
    ExpectResult(Import("mystery.bin", Image(262144, 5), true), true, 2,
                 biosDir + "[BIOS] Atari Jaguar CD - mystery.bin",
                 "Imported the CD BIOS as [BIOS] Atari Jaguar CD - mystery.bin.");
    ExpectResult(Import("mystery.bin", Image(131072, 5), true), true, 1, biosDir + "[BIOS] Atari Jaguar - mystery.bin",
                 "Imported the Cart boot ROM as [BIOS] Atari Jaguar - mystery.bin.");
    // The library's name rules see the copies in the same roles.
    EXPECT_EQ(cx::bios::importRole(biosDir + "[BIOS] Atari Jaguar CD - mystery.bin"), 2);
    EXPECT_EQ(cx::bios::importRole(biosDir + "[BIOS] Atari Jaguar - mystery.bin"), 1);
}

TEST_F(BiosImport, ImportRoles)
{
    std::filesystem::create_directory(Path("folder.rom"));
    WriteFile(Path("jagboot.rom"), Image(131072, 1));
    std::filesystem::create_directory(Path("long"));
    WriteFile(Path("long/jagboot.rom"), Image(131073, 1));
    WriteFile(Path("jagcd.bin"), Image(262144, 1));
    std::filesystem::create_directory(Path("small"));
    WriteFile(Path("small/jagcd.bin"), Image(131072, 1)); // a CD BIOS name, a boot ROM's size
    WriteFile(Path("game.j64"), Image(131072, 1));
    WriteFile(Path("any.bin"), Image(131072, 0, kSeriesKCrc));
    WriteFile(Path("\xff\xfe.rom"), Image(131072, 1));
    const struct {
        std::string path;
        int32_t role;
    } cases[] = {
        {Path("jagboot.rom"), 1},
        {Path("jagcd.bin"), 2},
        {Path("any.bin"), 1},
        {Path("\xff\xfe.rom"), 0},
        {Path("small/jagcd.bin"), 0},
        {Path("long/jagboot.rom"), 0},
        {Path("game.j64"), 0},
        {Path("folder.rom"), 0},
        {Path("missing.rom"), 0},
        {Path("\xc3("), 0},
        {"", 0},
    };
    // Role 1 or 2 comes here from a role name at its exact size, or from a known checksum as
    // any.bin shows. A folder, a missing or empty path, a 131073-byte jagboot.rom, a 128 KiB
    // jagcd.bin, a game file and the raw-byte names all give 0.
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::importRole(c.path), c.role) << c.path;
    // Refused without force: roles need their exact sizes.
    ExpectResult(cx::bios::importFile(Path("small/jagcd.bin"), system, false), false, 0, "",
                 "That file does not look like a Jaguar boot ROM or CD BIOS.");
}

TEST_F(BiosImport, RefusedSources)
{
    const std::string notBios =
        "That is not a BIOS the core can use (a console boot ROM is exactly 128 KiB, a CD BIOS 256 KiB).";
    std::filesystem::create_directory(Path("folder.rom"));
    WriteFile(Path("long.rom"), Image(131073, 0));
    WriteFile(Path("empty.rom"), "");
    for (const std::string &source :
         {Path("folder.rom"), Path("long.rom"), Path("empty.rom"), Path("missing.rom"), Path("\xff\xfe.rom")})
        ExpectResult(cx::bios::importFile(source, system, true), false, 0, "", notBios);
    WriteFile(Path("jagboot.rom"), Image(131072, 0));
    // An empty system folder is refused before anything is made, which the missing bios folder
    // confirms.
    ExpectResult(cx::bios::importFile(Path("jagboot.rom"), "", true), false, 0, "", "No system folder to import into.");
    EXPECT_FALSE(Exists(biosDir));
}

TEST_F(BiosImport, ASystemFolderEndingInASeparatorGetsNoSecondOne)
{
    WriteFile(Path("jagboot.rom"), Image(131072, 0));
    const cx::bios::ImportResult slash = cx::bios::importFile(Path("jagboot.rom"), system + "/", false);
    // A trailing slash is not doubled: the stored path is biosDir plus the name.
    EXPECT_EQ(slash.storedPath, biosDir + "jagboot.rom");
    // On Linux a backslash is part of a name: the folder is "system\bios".
    const cx::bios::ImportResult backslash = cx::bios::importFile(Path("jagboot.rom"), system + "\\", false);
    EXPECT_EQ(backslash.storedPath, system + "\\bios/jagboot.rom");
    EXPECT_TRUE(Exists(backslash.storedPath)) << backslash.message;
}

TEST_F(BiosImport, NothingButAFileIsEverReplaced)
{
    const std::string image = Image(131072, 4);
    std::filesystem::create_directory(biosDir);
    const std::string target = biosDir + "jagboot.rom";
    const struct {
        const char *what;
        void (*make)(const std::string &path);
    } cases[] = {
        {"folder", [](const std::string &path) { std::filesystem::create_directory(path); }},
        {"dangling link", [](const std::string &path) { std::filesystem::create_symlink("/no/such/file", path); }},
        {"pipe", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    // When the target name is a folder, a dangling symlink or a FIFO, the import fails but still
    // reports role 1. The object is not turned into a regular file, and no numbered copy is made
    // beside it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears the previous case's object; for the symlink it removes the link
        // itself, not its target.
        std::filesystem::remove_all(target);
        c.make(target);
        ExpectResult(Import("jagboot.rom", image), false, 1, "", "Could not copy the file into " + biosDir);
        EXPECT_EQ(BiosFolder(), std::set<std::string>{"jagboot.rom"});
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    }
}

TEST_F(BiosImport, AFailedWriteLeavesNoTemporaryFile)
{
    // A file where the bios folder should be: the copy cannot be written.
    WriteFile(system + "/bios", "in the way");
    ExpectResult(Import("jagboot.rom", Image(131072, 4)), false, 1, "", "Could not copy the file into " + biosDir);
    // Only the blocking file is left in system/, still with its content, so no temporary copy
    // remained beside it.
    std::set<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(system))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"bios"});
    EXPECT_EQ(ReadFile(system + "/bios"), "in the way");
}

// ---- Candidate picks ------------------------------------------------------

cx::lib::Entry BiosEntry(const std::string &path, uint64_t size, uint32_t crc)
{
    // A Bios-section library entry whose bios field is whatever classifyBios gives for that path,
    // size and CRC.
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.file.size = size;
    entry.file.crc = crc;
    entry.section = cx::lib::Bios;
    entry.bios = cx::lib::classifyBios(path, size, crc);
    return entry;
}

std::vector<std::string> Labels(const std::vector<cx::bios::Pick> &picks)
{
    std::vector<std::string> labels;
    for (const cx::bios::Pick &pick : picks)
        labels.push_back(pick.label);
    return labels;
}

using BiosPicks = TempDirTest;

TEST_F(BiosPicks, OneFileThroughTwoFoldersIsOfferedOnce)
{
    std::filesystem::create_directories(Path("library/bios"));
    WriteFile(Path("library/bios/jagboot.rom"), Image(131072, 0, kSeriesKCrc));
    std::filesystem::create_directory_symlink(Path("library"), Path("linked"));
    // Through the symlinked folder both paths resolve to one file. Only one pick remains, carrying
    // the first entry's path, with the canonical path as its identity.
    const std::vector<cx::lib::Entry> entries = {
        BiosEntry(Path("linked/bios/jagboot.rom"), 131072, kSeriesKCrc),
        BiosEntry(Path("library/bios/jagboot.rom"), 131072, kSeriesKCrc),
    };
    const std::vector<cx::bios::Pick> picks = cx::bios::picksFor(entries, cx::bios::CartBoot);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].path, Path("linked/bios/jagboot.rom"));
    // A label is the file name, then "  -  " and the dump's name when known, then the CRC as eight
    // upper-case hex digits in parentheses.
    EXPECT_EQ(picks[0].label, "jagboot.rom  -  Series K boot ROM  (FB731AAA)");
    EXPECT_EQ(picks[0].identity, std::filesystem::canonical(Path("library/bios/jagboot.rom")).string());
}

TEST_F(BiosPicks, OnlyTheRolesFilesOfTheBiosSection)
{
    cx::lib::Entry game = BiosEntry("/g/jagboot.rom", 131072, 0);
    game.section = cx::lib::Cart;
    const std::vector<cx::lib::Entry> entries = {
        BiosEntry("/a/jagcd.bin", 262144, 0x11111111u),
        game,
        BiosEntry("/a/jagcd_bios.bin", 262143, 0x22222222u),
        BiosEntry("/a/jagboot.rom", 131072, 0),
        BiosEntry("/a/[BIOS] Atari Jaguar CD (World).bin", 262144, 0x687068D5u),
    };
    // The Cart-section entry and the 262143-byte jagcd_bios.bin give no pick. Input order is kept,
    // and an unknown dump's label has only its name and CRC.
    EXPECT_EQ(Labels(cx::bios::picksFor(entries, cx::bios::CdBios)),
              (std::vector<std::string>{"jagcd.bin  (11111111)",
                                        "[BIOS] Atari Jaguar CD (World).bin  -  Jaguar CD BIOS (retail)  (687068D5)"}));
    // An entry with no checksum has no checksum part.
    EXPECT_EQ(Labels(cx::bios::picksFor(entries, cx::bios::CartBoot)), (std::vector<std::string>{"jagboot.rom"}));
}

TEST_F(BiosPicks, ClashingLabelsAreToldApart)
{
    // Two copies of one dump in two folders: two files, one label, so each
    // gets its folder.
    const std::vector<cx::lib::Entry> twoFolders = {
        BiosEntry("/one/jagboot.rom", 131072, kSeriesKCrc),
        BiosEntry("/two/jagboot.rom", 131072, kSeriesKCrc),
        BiosEntry("boot.rom", 131072, kModelMCrc),
    };
    // Only the clashing labels get their folder, and boot.rom keeps its plain label.
    EXPECT_EQ(Labels(cx::bios::picksFor(twoFolders, cx::bios::CartBoot)),
              (std::vector<std::string>{"jagboot.rom  -  Series K boot ROM  (FB731AAA)  [/one]",
                                        "jagboot.rom  -  Series K boot ROM  (FB731AAA)  [/two]",
                                        "boot.rom  -  Model M boot ROM  (AE25BDF5)"}));

    // Two files whose names and folder texts are alike ("d/L" and "d\L"
    // are two files on Linux) still share a label with their folder; a
    // number that another label already holds is passed over.
    const cx::lib::BiosInfo cd = {cx::lib::CdBios, false, "by name"};
    std::vector<cx::lib::Entry> alike = {BiosEntry("d/L", 262144, 0), BiosEntry("d\\L", 262144, 0),
                                         BiosEntry("/q/L  [d] #2", 262144, 0)};
    // Overriding bios with cd puts all three entries in the CD role, whatever classifyBios made of
    // them.
    for (cx::lib::Entry &entry : alike)
        entry.bios = cd;
    // The first two both come out as "L  [d]"; the third's own name already holds "L  [d] #2", so
    // the clash is numbered #3.
    EXPECT_EQ(Labels(cx::bios::picksFor(alike, cx::bios::CdBios)),
              (std::vector<std::string>{"L  [d]", "L  [d] #3", "L  [d] #2"}));
}

}  // namespace
