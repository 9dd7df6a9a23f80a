// The library's BIOS classification, install names and its prediction of the
// core's own BIOS search.
#include "library/library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every row passes the same checksum, which the test expects to match no table row, so role and
// label come from path and size alone. The rows show the label is the file name without folder or
// extension, with a leading [BIOS] tag in either case and the spaces after it dropped and
// underscores turned into spaces. memtrack.rom is a Memory Track but memtrack bios.rom only a
// system file, and jagboot.rom is still a cart boot ROM at 524288 bytes but gets no role at
// 524289.
TEST(LibraryBios, NameRulesDecideFilesWithoutAKnownChecksum)
{
    // One expectation per row: the path as given, in either slash style, its size in bytes, and
    // the role and label classifyBios must return.
    const struct {
        const char *path;
        uint64_t size;
        cx::lib::BiosRole role;
        const char *label;
    } cases[] = {
        {"jagboot.rom", 131072, cx::lib::CartBootRom, "jagboot"},
        {"/sys/JAGCD.BIN", 262144, cx::lib::CdBios, "JAGCD"},
        {"C:\\bios\\Jaguar CD BIOS.rom", 262144, cx::lib::CdBios, "Jaguar CD BIOS"},
        {"memtrack.rom", 131072, cx::lib::MemoryTrack, "memtrack"},
        {"Memory Track (World).j64", 131072, cx::lib::MemoryTrack, "Memory Track (World)"},
        {"memtrack bios.rom", 131072, cx::lib::SystemFile, "memtrack bios"},
        {"[BIOS] Memory Track.rom", 131072, cx::lib::CartBootRom, "Memory Track"},
        {"[BIOS].rom", 131072, cx::lib::CartBootRom, ""},
        {"[bios]  Atari_Jaguar (World).j64", 131072, cx::lib::CartBootRom, "Atari Jaguar (World)"},
        {"[BIOS] Atari Jaguar (World).j64", 131072, cx::lib::CartBootRom, "Atari Jaguar (World)"},
        {"my jaguar cd bios.bin", 262144, cx::lib::CdBios, "my jaguar cd bios"},
        {"bios.bin", 1024, cx::lib::SystemFile, "bios"},
        {"boot0.rom", 131072, cx::lib::CartBootRom, "boot0"},
        {"BOOT.ROM", 131072, cx::lib::CartBootRom, "BOOT"},
        {"jag_bios_v2.bin", 131072, cx::lib::CartBootRom, "jag bios v2"},
        {"game.j64", 131072, cx::lib::None, ""},
        {"/games/.rom", 100, cx::lib::None, ""},
        {"", 0, cx::lib::None, ""},
        {"jagboot.rom", 524288, cx::lib::CartBootRom, "jagboot"},
        {"jagboot.rom", 524289, cx::lib::None, ""},
    };
    for (const auto &c : cases) {
        const cx::lib::BiosInfo info = cx::lib::classifyBios(c.path, c.size, 0x0BADF00Du);
        EXPECT_EQ(info.role, c.role) << c.path << " " << c.size;
        // Every row here expects known false: a name-rule match is reported as unknown, unlike the
        // checksum matches of the next test.
        EXPECT_FALSE(info.known) << c.path;
        EXPECT_EQ(info.label, c.label) << c.path;
    }
}

// Each checksum is tried under a neutral name and under a CD BIOS name, at a size far above any
// the name rules accepted above, so the expected role can only come from the checksum table; the
// Memory Track row under jagcd.bin shows the checksum outranks the name.
TEST(LibraryBios, KnownDumpsAreRecognisedByChecksumAtAnySizeAndName)
{
    const struct {
        uint32_t crc;
        cx::lib::BiosRole role;
        const char *label;
    } cases[] = {
        {0xFB731AAAu, cx::lib::CartBootRom, "Series K boot ROM"},
        {0xAE25BDF5u, cx::lib::CartBootRom, "Model M boot ROM"},
        {0x8D15DBC6u, cx::lib::CartBootRom, "Stubulator '94 dev boot ROM"},
        {0x687068D5u, cx::lib::CdBios, "Jaguar CD BIOS (retail)"},
        {0x55A0669Cu, cx::lib::CdBios, "Jaguar CD BIOS (developer)"},
        {0xFDF37F47u, cx::lib::MemoryTrack, "Memory Track cartridge"},
    };
    for (const auto &c : cases) {
        for (const char *path : {"game.j64", "/x/jagcd.bin"}) {
            const cx::lib::BiosInfo info = cx::lib::classifyBios(path, 9000000, c.crc);
            EXPECT_EQ(info.role, c.role) << std::hex << c.crc;
            EXPECT_TRUE(info.known);
            EXPECT_EQ(info.label, c.label);
        }
    }
}

// A row is added with checksum 0 and is expected never to be found: game.j64 stays unclassified,
// and jagboot.rom falls back to the name rules as an unknown cart boot ROM.
TEST(LibraryBios, AChecksumOfZeroNeverMatches)
{
    cx::lib::addKnownBiosForTest(0, cx::lib::CdBios, "never found");
    const cx::lib::BiosInfo info = cx::lib::classifyBios("game.j64", 131072, 0);
    EXPECT_EQ(info.role, cx::lib::None);
    EXPECT_FALSE(info.known);
    EXPECT_EQ(info.label, "");
    const cx::lib::BiosInfo named = cx::lib::classifyBios("jagboot.rom", 131072, 0);
    EXPECT_EQ(named.role, cx::lib::CartBootRom);
    EXPECT_FALSE(named.known);
}

// Added rows are searched before the built-in table and in the order they were added, so the first
// added row for a checksum wins, even over the built-in row for that checksum.
TEST(LibraryBios, AnExtraRowIsFoundBeforeTheBuiltInOne)
{
    // The Stubulator '93 row is the one no other test of this program reads.
    cx::lib::addKnownBiosForTest(0xE60277BBu, cx::lib::SystemFile, "A test dump");
    // Added second with the same checksum, so it must lose to the row above.
    cx::lib::addKnownBiosForTest(0xE60277BBu, cx::lib::CdBios, "A later row with the same checksum");
    // A checksum only in the added rows must also be found, with its own role and label.
    cx::lib::addKnownBiosForTest(0x5EED5EEDu, cx::lib::CdBios, "An extra dump");
    const cx::lib::BiosInfo overridden = cx::lib::classifyBios("stub.rom", 131072, 0xE60277BBu);
    EXPECT_EQ(overridden.role, cx::lib::SystemFile);
    EXPECT_TRUE(overridden.known);
    EXPECT_EQ(overridden.label, "A test dump");
    const cx::lib::BiosInfo extra = cx::lib::classifyBios("x.bin", 700000, 0x5EED5EEDu);
    EXPECT_EQ(extra.role, cx::lib::CdBios);
    EXPECT_TRUE(extra.known);
    EXPECT_EQ(extra.label, "An extra dump");
}

// biosInstallName picks a file name from role, label and size; an empty result means there is no
// install name.
TEST(LibraryBios, InstallNames)
{
    // Builds what a checksum match returns, where the label decides the name.
    const auto known = [](cx::lib::BiosRole role, const char *label) {
        cx::lib::BiosInfo info;
        info.role = role;
        info.known = true;
        info.label = label;
        return info;
    };
    // Builds a name-rule match; its label is a placeholder that the chosen name must not depend
    // on.
    const auto named = [](cx::lib::BiosRole role) {
        cx::lib::BiosInfo info;
        info.role = role;
        info.label = "whatever";
        return info;
    };
    // The rows show a label match that ignores case (the '94 row), an unrecognised known cart
    // label falling back to jagboot.rom, and a wrong size giving no name even for a known CD BIOS;
    // the Memory Track, system file and no-role rows all get none.
    const struct {
        cx::lib::BiosInfo info;
        uint64_t size;
        const char *name;
    } cases[] = {
        {named(cx::lib::CartBootRom), 131072, "jagboot.rom"},
        // The program ships no boot ROM: a Series K dump is installed where
        // the core's Series K choice reads it.
        {known(cx::lib::CartBootRom, "Series K boot ROM"), 131072, "jagboot.rom"},
        {known(cx::lib::CartBootRom, "Model M boot ROM"), 131072, "jagboot_m.rom"},
        {known(cx::lib::CartBootRom, "Stubulator '93 dev boot ROM"), 131072,
         "[BIOS] Atari Jaguar Stubulator '93 (World).j64"},
        {known(cx::lib::CartBootRom, "STUBULATOR '94 DEV BOOT ROM"), 131072,
         "[BIOS] Atari Jaguar Stubulator '94 (World).j64"},
        {known(cx::lib::CartBootRom, "Some other boot ROM"), 131072, "jagboot.rom"},
        {named(cx::lib::CartBootRom), 131073, ""},
        {named(cx::lib::CdBios), 262144, "jagcd.bin"},
        {known(cx::lib::CdBios, "Jaguar CD BIOS (developer)"), 262144, "[BIOS] Atari Jaguar Developer CD (World).bin"},
        {known(cx::lib::CdBios, "Jaguar CD BIOS (retail)"), 262144, "[BIOS] Atari Jaguar CD (World).bin"},
        {named(cx::lib::CdBios), 262143, ""},
        {known(cx::lib::CdBios, "Jaguar CD BIOS (retail)"), 131072, ""},
        {known(cx::lib::MemoryTrack, "Memory Track cartridge"), 131072, ""},
        {named(cx::lib::SystemFile), 131072, ""},
        {named(cx::lib::None), 262144, ""},
    };
    // The streamed role and label name the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::biosInstallName(c.info, c.size), c.name) << c.info.role << " " << c.info.label;
}

TEST(LibraryBios, RoleLabels)
{
    EXPECT_STREQ(cx::lib::biosRoleLabel(cx::lib::None), "");
    EXPECT_STREQ(cx::lib::biosRoleLabel(cx::lib::CartBootRom), "Cart boot ROM");
    EXPECT_STREQ(cx::lib::biosRoleLabel(cx::lib::CdBios), "CD BIOS");
    EXPECT_STREQ(cx::lib::biosRoleLabel(cx::lib::MemoryTrack), "Memory Track");
    EXPECT_STREQ(cx::lib::biosRoleLabel(cx::lib::SystemFile), "System file");
    // A value outside the enum gets the same empty text as None.
    EXPECT_STREQ(cx::lib::biosRoleLabel((cx::lib::BiosRole)7), "");
}

// ---- What the core's own search makes of a file ------------------------------

const char kCdNamesReason[] =
    "The core's own search only looks for CD BIOS files by a fixed set of names (jagcd.bin, jaguarcd.bin, "
    "jagcd_bios.bin, jaguarcd_bios.bin, Jaguar CD BIOS.rom/.bin, or '[BIOS] Atari Jaguar CD (World)' / 'Developer "
    "CD' with .j64, .rom or .bin). Use this BIOS (below) makes the app hand the core this file under any name.";
// These reasons are compared with biosUse's text word for word, so any change of wording there
// must be copied here.
const char kCdFolderReason[] = "Not in the system folder or its Atari - Jaguar, Atari - Jaguar CD, jaguar or jaguarcd "
                               "sub-folders, so the core does not look at it here.";
const char kCartNamesReason[] =
    "The core's own search only looks for a custom boot ROM by name (jagboot.rom, boot.rom, boot0.rom or a '[BIOS] "
    "Atari Jaguar...' name). Use this BIOS (below) makes the app hand the core this file under any name.";
const char kCartFolderReason[] =
    "Not in the system folder or its Atari - Jaguar or jaguar sub-folders, so the core does not look at it here.";
const char kModelMFolderReason[] =
    "The core only reads jagboot_m.rom from the system folder itself, not from a sub-folder or anywhere else.";
const char kRead[] = "(read)"; // a read row: the reason is checked by its start below

// biosUse predicts whether the core's own search would open the file: exact names checked
// case-sensitively, the folders allowed for each role, exact sizes, and both folder strings
// normalised for doubled and back slashes. A '..' step is taken literally, so /sys/Atari -
// Jaguar/../boot.rom counts as outside the allowed folders.
TEST(LibraryBios, TheCoresSearchIsPredictedCaseByCase)
{
    using cx::lib::CartBootRom;
    using cx::lib::CdBios;
    // The info member is brace-initialised as role, known, label.
    const struct {
        cx::lib::BiosInfo info;
        const char *path;
        uint64_t size;
        const char *systemDir;
        bool read;
        const char *reason;
    } cases[] = {
        // CD BIOS: names, folders, size.
        {{CdBios, false, ""}, "/sys/jagcd.bin", 262144, "/sys", true, kRead},
        {{CdBios, false, ""}, "/sys/Jaguar CD BIOS.rom", 262144, "/sys", true, kRead},
        {{CdBios, false, ""}, "/sys/Atari - Jaguar CD/jaguarcd.bin", 262144, "/sys", true, kRead},
        {{CdBios, false, ""}, "/sys/jaguarcd/[BIOS] Atari Jaguar Developer CD (World).j64", 262144, "/sys", true,
         kRead},
        {{CdBios, false, ""}, "/sys/my cd bios.bin", 262144, "/sys", false, kCdNamesReason},
        // The core opens exact names and folders on a case-sensitive file
        // system.
        {{CdBios, false, ""}, "/sys/JAGCD.BIN", 262144, "/sys", false, kCdNamesReason},
        {{CdBios, false, ""}, "/sys/JaguarCD/jagcd.bin", 262144, "/sys", false, kCdFolderReason},
        {{CdBios, false, ""}, "/elsewhere/jagcd.bin", 262144, "/sys", false, kCdFolderReason},
        {{CdBios, false, ""}, "/sys/bios/jagcd.bin", 262144, "/sys", false, kCdFolderReason},
        {{CdBios, false, ""}, "/sys/jagcd.bin", 262143, "/sys", false,
         "It is 262143 bytes and the core only accepts exactly 262144, so it skips this file."},
        // Model M: the system folder itself only.
        {{CartBootRom, false, ""}, "/sys/jagboot_m.rom", 131072, "/sys", true, kRead},
        {{CartBootRom, false, ""}, "/sys/jaguar/jagboot_m.rom", 131072, "/sys", false, kModelMFolderReason},
        {{CartBootRom, false, ""}, "/other/jagboot_m.rom", 131072, "/sys", false, kModelMFolderReason},
        {{CartBootRom, false, ""}, "/sys/jagboot_m.rom", 131071, "/sys", false,
         "It is 131071 bytes and the core only accepts exactly 131072, so it skips this file."},
        // The other boot ROM names: the system folder and two sub-folders.
        {{CartBootRom, false, ""}, "/sys/Atari - Jaguar/boot.rom", 131072, "/sys", true, kRead},
        {{CartBootRom, false, ""}, "/sys/jaguar/[BIOS] Atari Jaguar (World).j64", 131072, "/sys", true, kRead},
        {{CartBootRom, false, ""}, "/sys/Atari - Jaguar CD/boot.rom", 131072, "/sys", false, kCartFolderReason},
        {{CartBootRom, false, ""}, "/sys/Atari - Jaguar/../boot.rom", 131072, "/sys", false, kCartFolderReason},
        {{CartBootRom, false, ""}, "/sys/jaguar/boot0.rom", 131073, "/sys", false,
         "It is 131073 bytes and the core only accepts exactly 131072, so it skips this file."},
        {{CartBootRom, false, ""}, "/sys/my boot.rom", 131072, "/sys", false, kCartNamesReason},
        {{CartBootRom, false, ""}, "/sys/JAGBOOT.ROM", 131072, "/sys", false, kCartNamesReason},
        // A known Series K dump is read like any other boot ROM.
        {{CartBootRom, true, "Series K boot ROM"}, "/sys/jagboot.rom", 131072, "/sys", true, kRead},
        // Folders are normalised on both sides.
        {{CartBootRom, false, ""}, "/sys/jagboot.rom", 131072, "/sys//", true, kRead},
        {{CartBootRom, false, ""}, "/sys/jagboot.rom", 131072, "\\sys\\", true, kRead},
        {{CartBootRom, false, ""}, "\\sys\\jaguar\\boot.rom", 131072, "/sys", true, kRead},
        // With no system folder nothing is read.
        {{CartBootRom, false, ""}, "jagboot_m.rom", 131072, "", false, kModelMFolderReason},
        {{CartBootRom, false, ""}, "jagboot.rom", 131072, "", false, kCartFolderReason},
        {{CdBios, false, ""}, "jagcd.bin", 262144, "", false, kCdFolderReason},
        // The other roles always get their fixed sentence.
        {{cx::lib::MemoryTrack, true, "Memory Track cartridge"}, "/sys/jagboot.rom", 131072, "/sys", false,
         "The core emulates the Memory Track itself (its data is the .srm save): this image is not read."},
        {{cx::lib::SystemFile, false, ""}, "/sys/jagboot.rom", 131072, "/sys", false,
         "The core does not read this file."},
        {{cx::lib::None, false, ""}, "/sys/jagcd.bin", 262144, "/sys", false, "The core does not read this file."},
    };
    for (const auto &c : cases) {
        // The rows have no names, so the trace tells which path and system folder failed.
        SCOPED_TRACE(std::string(c.path) + " in '" + c.systemDir + "'");
        const cx::lib::BiosUse use = cx::lib::biosUse(c.info, c.path, c.size, c.systemDir);
        EXPECT_EQ(use.read, c.read);
        // This compares pointers, not text: only rows that use kRead itself get the prefix check,
        // and every other row must match its reason exactly.
        if (c.reason == kRead) {
            // Read reasons are only checked to start with "Read "; the option settings they name
            // are checked in the next test.
            EXPECT_EQ(use.reason.rfind("Read ", 0), 0u) << use.reason;
        } else {
            EXPECT_EQ(use.reason, c.reason);
        }
        // No firmware is built into this program.
        EXPECT_EQ(use.reason.find("built-in"), std::string::npos) << use.reason;
    }
}

// A read reason also names the core option values under which the core uses the file.
TEST(LibraryBios, AReadFileIsToldWhenTheCoreReadsIt)
{
    const std::string modelM =
        cx::lib::biosUse({cx::lib::CartBootRom, false, ""}, "/s/jagboot_m.rom", 131072, "/s").reason;
    EXPECT_NE(modelM.find("Cart BIOS Type = Model M"), std::string::npos) << modelM;
    const std::string seriesK =
        cx::lib::biosUse({cx::lib::CartBootRom, false, ""}, "/s/jagboot.rom", 131072, "/s").reason;
    EXPECT_NE(seriesK.find("Cart BIOS Type = Series K or Custom"), std::string::npos) << seriesK;
    // Both cart boot ROMs need real cartridge BIOS in addition to their BIOS type.
    for (const std::string &boot : {modelM, seriesK})
        EXPECT_NE(boot.find("BIOS (Cartridges) = Real"), std::string::npos) << boot;

    // The CD BIOS boot goes through the cartridge boot ROM; an image the
    // core does not know is also checked by its start address, which a
    // prediction cannot see.
    const std::string unknown = cx::lib::biosUse({cx::lib::CdBios, false, ""}, "/s/jagcd.bin", 262144, "/s").reason;
    // Same path and size as the row above, differing only in whether the checksum was known.
    const std::string known =
        cx::lib::biosUse({cx::lib::CdBios, true, "Jaguar CD BIOS (retail)"}, "/s/jagcd.bin", 262144, "/s")
            .reason;
    for (const std::string &cd : {unknown, known}) {
        EXPECT_NE(cd.find("CD Boot Mode = Real BIOS or Auto"), std::string::npos) << cd;
        EXPECT_NE(cd.find("also needs a cartridge boot ROM"), std::string::npos) << cd;
    }
    // Only the unknown image's reason mentions the $404 start-address check.
    EXPECT_NE(unknown.find("$404"), std::string::npos) << unknown;
    EXPECT_EQ(known.find("$404"), std::string::npos) << known;
}

}  // namespace
