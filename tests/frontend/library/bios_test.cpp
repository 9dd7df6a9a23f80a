// BIOS roles and the stored choice, file identities and their cache, boot
// descriptions and the staged-BIOS line.
#include "library/bios.h"

#include "host/config.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each role number maps to a label, a config key and an exact byte size: role 1 needs 131072 bytes
// (128 KiB) and role 2 needs 262144 (256 KiB). Any other number, whether 0, 3 or negative, must
// give an empty label, an empty key and size 0.
TEST(BiosRoles, LabelsKeysAndSizes)
{
    const struct {
        int32_t role;
        const char *label;
        const char *key;
        uint64_t bytes;
    } cases[] = {
        {1, "Cart boot ROM", "bios.cart", 131072},
        {2, "CD BIOS", "bios.cd", 262144},
        // No role has no key: storing by it must change nothing.
        {0, "", "", 0},
        {3, "", "", 0},
        {-1, "", "", 0},
    };
    // The role is streamed after each expectation, so a failing row names its case.
    for (const auto &c : cases) {
        EXPECT_EQ(cx::bios::roleLabel(c.role), c.label) << c.role;
        EXPECT_EQ(cx::bios::roleKey(c.role), c.key) << c.role;
        EXPECT_EQ(cx::bios::roleBytes(c.role), c.bytes) << c.role;
    }
}

// A fresh Config gives an empty selection for both roles. Storing an empty path for a role removes
// that role's key instead of writing an empty value, while a non-empty path round-trips through
// loadSelection.
TEST(BiosRoles, TheSelectionLivesInTwoKeysAndAutoLeavesNone)
{
    cx::Config config;
    EXPECT_TRUE(cx::bios::loadSelection(config).cart.empty());
    EXPECT_TRUE(cx::bios::loadSelection(config).cd.empty());

    // A stale cart key is seeded first, so the next store must actively remove it.
    config.set("bios.cart", "/old/boot.rom");
    // Selection is filled cart first, then cd, as the expectations on back.cart and back.cd below
    // confirm.
    cx::bios::storeSelection(config, {"", "/my/cd.bin"});
    EXPECT_FALSE(config.has("bios.cart"));
    EXPECT_EQ(config.get("bios.cd"), "/my/cd.bin");
    // The serialized text is checked as well as has(), so a key kept with an empty value would
    // also fail.
    EXPECT_EQ(config.serialize().find("bios.cart"), std::string::npos);

    // The paths are swapped: the cd key written above must now disappear, and the cart key must
    // come back.
    cx::bios::storeSelection(config, {"/my/boot.rom", ""});
    const cx::bios::Selection back = cx::bios::loadSelection(config);
    EXPECT_EQ(back.cart, "/my/boot.rom");
    EXPECT_TRUE(back.cd.empty());
    EXPECT_FALSE(config.has("bios.cd"));
}

// roleOf gives a role only when the classified kind fits and the size equals that role's exact
// size. A boot ROM gives 1 at 131072 bytes and 0 at 131073. A CD BIOS gives 2 only at 262144, so
// 262143 and 131072 both give 0. Memory Track, system-file and None entries give 0 even at a
// matching size.
TEST(BiosRoles, ARoleNeedsItsExactSize)
{
    // This info comes from classifyBios on a name, size and checksum rather than being built by
    // hand, so the first two rows also cover what classification returns.
    const cx::lib::BiosInfo seriesK = cx::lib::classifyBios("x.rom", 131072, 0xFB731AAAu);
    const struct {
        cx::lib::BiosInfo info;
        uint64_t size;
        int32_t role;
    } cases[] = {
        {seriesK, 131072, 1},
        {seriesK, 131073, 0},
        {{cx::lib::CartBootRom, false, ""}, 262144, 0},
        {{cx::lib::CdBios, false, ""}, 262144, 2},
        {{cx::lib::CdBios, false, ""}, 262143, 0},
        {{cx::lib::CdBios, false, ""}, 131072, 0},
        {{cx::lib::MemoryTrack, true, "Memory Track cartridge"}, 131072, 0},
        {{cx::lib::SystemFile, false, ""}, 131072, 0},
        {{cx::lib::SystemFile, false, ""}, 262144, 0},
        {{cx::lib::None, false, ""}, 131072, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::roleOf(c.info, c.size), c.role) << c.info.role << " " << c.size;
}

// bootInfo picks a boot target and an explanation. A CD BIOS gives 2, a Memory Track whose boolean
// is true gives 3, and a boot ROM gives 1. A size that is one byte off gives 0, with a text naming
// the required and the actual size. A Memory Track whose boolean is false gives 0 and a text about
// its checksum. Any other kind gives 0 and the shared nothing-to-boot text.
TEST(BiosRoles, WhatBootingAFileDoes)
{
    const char *kNothingToBoot = "This file is not a boot ROM or a CD BIOS, so there is nothing to boot.";
    const struct {
        cx::lib::BiosInfo info;
        uint64_t size;
        int32_t target;
        const char *text;
    } cases[] = {
        {{cx::lib::CdBios, false, ""}, 262144, 2,
         "Boots the Jaguar CD player with this BIOS and no disc: its logo and the screen that asks for a disc (and "
         "the Memory Track manager). This boot also needs a cartridge boot ROM, since the core enters the CD BIOS "
         "through it."},
        {{cx::lib::CdBios, false, ""}, 262145, 0,
         "The core only accepts a CD BIOS of exactly 262144 bytes; this file is 262145."},
        {{cx::lib::MemoryTrack, true, "Memory Track cartridge"}, 131072, 3,
         "Runs the Memory Track cartridge's own manager program, as if it were plugged into the cartridge slot."},
        // Found by name only: the core would not take it as a Memory Track.
        {{cx::lib::MemoryTrack, false, ""}, 131072, 0,
         "The core only treats the known Memory Track cartridge dump as a Memory Track (this file's checksum is not "
         "that one), so it cannot be booted. To manage saves, boot the CD BIOS: it comes up with the emulated Memory "
         "Track plugged in."},
        {{cx::lib::MemoryTrack, true, "Memory Track cartridge"}, 131073, 0, nullptr},
        {{cx::lib::CartBootRom, true, "Series K boot ROM"}, 131072, 1,
         "Boots the console through this boot ROM with an empty cartridge slot: the Jaguar logo animation, then it "
         "waits for a cartridge, as the hardware does."},
        {{cx::lib::CartBootRom, false, ""}, 131073, 0,
         "The core only accepts a boot ROM of exactly 131072 bytes; this file is 131073."},
        {{cx::lib::SystemFile, false, ""}, 131072, 0, kNothingToBoot},
        {{cx::lib::None, false, ""}, 262144, 0, kNothingToBoot},
    };
    for (const auto &c : cases) {
        const cx::bios::BootInfo boot = cx::bios::bootInfo(c.info, c.size);
        EXPECT_EQ(boot.target, c.target) << c.info.role << " " << c.size;
        // A null text leaves the wording of that row unchecked; only its target is compared.
        if (c.text) {
            EXPECT_EQ(boot.text, c.text);
        }
        // This holds for every row, including the null-text one: no explanation may say
        // "built-in".
        EXPECT_EQ(boot.text.find("built-in"), std::string::npos) << boot.text;
    }
}

// describeStaged builds the "Running now" line from a source number, a name and a CRC. Source 0
// keeps the whole name after "built-in". Source 2 gives "your file", and 1 or any other non-zero
// value such as 7 gives "system-folder file". Both of those keep only the part after the last
// slash or backslash. The CRC is printed as eight upper-case, zero-padded hex digits. For non-zero
// sources a checksum with a known name adds that name before it, but source 0 never does.
TEST(BiosRoles, StagedImagesAreDescribedBySourceFileAndChecksum)
{
    const struct {
        int32_t source;
        const char *name;
        uint32_t crc;
        const char *line;
    } cases[] = {
        // The core's own name, folder part and all; no table look-up.
        {0, "boot ROM", 0x12345678u, "built-in boot ROM (CRC32 12345678)"},
        {0, "images/cd.bin", 0x687068D5u, "built-in images/cd.bin (CRC32 687068D5)"},
        {1, "/data/system/jagboot.rom", 0xABCDEF01u, "system-folder file jagboot.rom (CRC32 ABCDEF01)"},
        {2, "/home/me/cd/jagcd.bin", 0x687068D5u, "your file jagcd.bin (Jaguar CD BIOS (retail), CRC32 687068D5)"},
        {1, "/sys/x.rom", 0xFB731AAAu, "system-folder file x.rom (Series K boot ROM, CRC32 FB731AAA)"},
        {2, "/home/me/cd/bios.bin", 0x9abcdef0u, "your file bios.bin (CRC32 9ABCDEF0)"},
        {7, "C:\\bios\\cd.rom", 0u, "system-folder file cd.rom (CRC32 00000000)"},
        {1, "", 0xFFFFFFFFu, "system-folder file  (CRC32 FFFFFFFF)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::describeStaged(c.source, c.name, c.crc), c.line) << c.name;
}

// ---- File identities ------------------------------------------------------

uint64_t g_nowMs = 0;
// Returns g_nowMs, so each test sets the identity cache's time in milliseconds by hand.
uint64_t FakeClock()
{
    return g_nowMs;
}

class BiosIdentity : public TempDirTest
{
protected:
    // Every test starts at 100000 ms with FakeClock installed, so cache ages depend only on
    // changes to g_nowMs.
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_nowMs = 100000;
        cx::bios::setIdentityClockForTest(FakeClock);
    }
    void TearDown() override
    {
        // The clock hook is undone before the temporary folder is removed.
        cx::bios::setIdentityClockForTest(nullptr);
        TempDirTest::TearDown();
    }
};

// samePath compares what two paths refer to. Two empty strings are the same, and an empty string
// never matches a non-empty one. An existing file matches through ".", doubled slashes, ".." and
// symlinks. Missing files match only when their normalised text is equal.
TEST_F(BiosIdentity, SamePathAnswers)
{
    WriteFile(Path("a.rom"), "A");
    // The link resolves to a.rom, so the link row must compare equal.
    std::filesystem::create_symlink(Path("a.rom"), Path("link.rom"));
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"", "", true},
        {"", Path("a.rom"), false},
        {Path("a.rom"), "", false},
        {Path("a.rom"), Path("a.rom"), true},
        {Path("./a.rom"), Path("a.rom"), true},
        {dir + "//a.rom", Path("a.rom"), true},
        {Path("link.rom"), Path("a.rom"), true},
        {Path("x/../a.rom"), Path("a.rom"), true},
        // Missing files are the same only by their normalised text.
        {Path("gone/./b.rom"), Path("gone/b.rom"), true},
        {Path("gone/b.rom"), Path("gone/c.rom"), false},
        {Path("a.rom"), Path("b.rom"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::samePath(c.a, c.b), c.same) << c.a << " | " << c.b;
}

// fileIdentity reuses a cached answer until it is 2000 ms old. The link is retargeted at 1999 ms
// and still reports first, and at exactly 2000 ms it reports second. The recomputed entry's age
// restarts at 102000, so at 103999 it still reports second even though the link points back to
// first.
TEST_F(BiosIdentity, AnIdentityIsTrustedForTwoSeconds)
{
    WriteFile(Path("first.rom"), "1");
    WriteFile(Path("second.rom"), "2");
    std::filesystem::create_symlink(Path("first.rom"), Path("chosen.rom"));
    // canonical() resolves the link, which gives the identity the cache should return.
    const std::string first = std::filesystem::canonical(Path("first.rom")).string();
    const std::string second = std::filesystem::canonical(Path("second.rom")).string();
    EXPECT_EQ(cx::bios::fileIdentity(Path("chosen.rom")), first);

    // The link now names another file; the cache keeps the old answer.
    std::filesystem::remove(Path("chosen.rom"));
    std::filesystem::create_symlink(Path("second.rom"), Path("chosen.rom"));
    g_nowMs += 1999;
    EXPECT_EQ(cx::bios::fileIdentity(Path("chosen.rom")), first);
    g_nowMs += 1;
    EXPECT_EQ(cx::bios::fileIdentity(Path("chosen.rom")), second);
    // The recomputed entry carries the new time.
    std::filesystem::remove(Path("chosen.rom"));
    std::filesystem::create_symlink(Path("first.rom"), Path("chosen.rom"));
    g_nowMs += 1999;
    EXPECT_EQ(cx::bios::fileIdentity(Path("chosen.rom")), second);
}

// The cache is not cleared when it reaches 1025 entries. It is emptied only when a new path must
// be computed while it already holds more than 1024; the new path's entry is then the only one.
// Missing paths are cached like existing ones, and a cached lookup changes nothing.
TEST_F(BiosIdentity, TheCacheIsEmptiedAboveAThousandAndTwentyFourPaths)
{
    for (int i = 0; i < 1024; ++i)
        cx::bios::fileIdentity(Path("missing-" + std::to_string(i)));
    ASSERT_EQ(cx::bios::identityCacheSizeForTest(), 1024u);
    cx::bios::fileIdentity(Path("one-more"));
    EXPECT_EQ(cx::bios::identityCacheSizeForTest(), 1025u);
    // A cached answer computes nothing and clears nothing.
    cx::bios::fileIdentity(Path("one-more"));
    EXPECT_EQ(cx::bios::identityCacheSizeForTest(), 1025u);
    // For a missing path with no "." or ".." parts, the identity is the path text itself.
    EXPECT_EQ(cx::bios::fileIdentity(Path("next")), Path("next"));
    EXPECT_EQ(cx::bios::identityCacheSizeForTest(), 1u);
}

TEST_F(BiosIdentity, OddPathsStillHaveAnIdentity)
{
    // Not UTF-8: the bytes are the name.
    const std::string odd = Path("\xff\xfe.rom");
    // The file does not exist yet, so "/./" is removed and the raw bytes are kept unchanged.
    EXPECT_EQ(cx::bios::fileIdentity(dir + "/./\xff\xfe.rom"), odd);
    WriteFile(odd, "x");
    EXPECT_EQ(cx::bios::fileIdentity(odd), std::filesystem::canonical(odd).string());
    // A folder and a relative missing path.
    std::filesystem::create_directory(Path("folder"));
    // The trailing slash goes, and the folder resolves to its canonical path.
    EXPECT_EQ(cx::bios::fileIdentity(Path("folder/")), std::filesystem::canonical(Path("folder")).string());
    const std::string relative = cx::bios::fileIdentity("no/such/./file.rom");
    // A relative missing path is made absolute against the current directory, and its "." part is
    // dropped.
    EXPECT_EQ(relative, (std::filesystem::current_path() / "no/such/file.rom").string());
}

}  // namespace
