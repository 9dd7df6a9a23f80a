// The title database: the built-in table, keying by content CRC (header
// stripped), presets, known-bad values, disc rows and override tables.
#include "tests/core/content/crc_forge.h"
#include "tests/support/libretro_fixture.h"
#include "content/titledb.h"

#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Every test starts and ends with the title database's global state reset, so an override table,
// disc table or current CRC set by one test cannot change another test's result.
class TitleDBTest : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Clears the override tables, drops the disc table and selects CRC 0, which the tests below
    // show matches no row (title name null, hooks null).
    static void Reset()
    {
        TitleDBClearOverrides();
        TitleDBSetDiscRowsForTest(nullptr, 0);
        TitleDBSetCRC(0);
    }
};

TEST_F(TitleDBTest, BuiltInTableHas52RowsInOrderWithoutHooksOrKnownBadValues)
{
    int count = 0;
    // The row count comes back through the pointer. The rows themselves are the built-in array and
    // are read in place.
    const TitleRow *rows = TitleDBTable(&count);
    ASSERT_EQ(count, 52);
    // The sampled indices pin the table's order as well as its contents. Inserting or moving a row
    // shifts these positions and fails the test.
    static const struct
    {
        int row;
        uint32_t crc;
        const char *title;
    } kPositions[] = {
        {0, 0xDC187F82, "Alien vs Predator"}, {1, 0xBDE67498, "Cybermorph"},    {2, 0xECF854E7, "Cybermorph"},
        {4, 0x5E2CDBC0, "Doom"},              {14, 0x4899628F, "Hover Strike"}, {19, 0x6B2B95AD, "Tempest 2000"},
        {20, 0xE28756DE, "Atari Karts"},      {50, 0xC5562581, "Zoop!"},        {51, 0x14915F20, "White Men Can't Jump"},
    };
    for (const auto &p : kPositions) {
        EXPECT_EQ(rows[p.row].crc, p.crc) << "row " << p.row;
        EXPECT_STREQ(rows[p.row].title, p.title) << "row " << p.row;
    }
    std::set<uint32_t> crcs;
    for (int i = 0; i < count; i++) {
        // std::set::insert reports false for a CRC already seen, so any duplicate key fails here.
        EXPECT_TRUE(crcs.insert(rows[i].crc).second) << std::hex << rows[i].crc;
        // Each per-row list ends at its first empty entry. So a non-null first preset key means
        // the row has at least one preset. A kind-0 first hook and a null first known-bad key mean
        // those lists are empty.
        EXPECT_NE(rows[i].presets[0].key, nullptr) << rows[i].title;
        EXPECT_EQ(rows[i].hooks[0].kind, 0) << rows[i].title;
        EXPECT_EQ(rows[i].knownBad[0].key, nullptr) << rows[i].title;
    }
    // The 31 idle-skip rows carry exactly that one preset.
    for (int i = 20; i < 51; i++) {
        // Indices 20 to 50 inclusive are 31 rows. Row 51 (White Men Can't Jump) is left out
        // because its preset is blitter timing, as the next test checks.
        EXPECT_STREQ(rows[i].presets[0].key, "corvane_risc_idle_skip") << rows[i].title;
        EXPECT_EQ(rows[i].presets[1].key, nullptr) << rows[i].title;
    }
    // Starting at -1 proves that TitleDBDiscTable wrote 0 rather than leaving the value alone.
    // After Reset no disc rows exist.
    int discs = -1;
    TitleDBDiscTable(&discs);
    EXPECT_EQ(discs, 0);
}

TEST_F(TitleDBTest, PresetsAndClassesOfTheCurrentRow)
{
    static const struct
    {
        uint32_t crc;
        const char *key;
        const char *value;  // NULL: no preset
        // Expected result of TitleDBOverrideClass: the class field of the matching preset, or -1
        // when no preset matches.
        int32_t cls;
    } kCases[] = {
        {0xDC187F82, "corvane_internal_resolution", "2x", 0},
        {0xDC187F82, "corvane_risc_idle_skip", "enabled", 0},
        {0xDC187F82, "corvane_true_color", nullptr, -1},
        {0x97EB4651, "corvane_true_color", "enabled", 0},
        {0x4471BFA0, "corvane_risc_idle_skip", nullptr, -1},
        {0xB92D1CA3, "corvane_internal_resolution", "2x", 0},
        {0x14915F20, "corvane_blitter_timing", "m68k", 1},
        {0xC5562581, "corvane_risc_idle_skip", "enabled", 0},
        {0x12345678, "corvane_risc_idle_skip", nullptr, -1},  // unlisted
        {0xDC187F82, "corvane_not_an_option", nullptr, -1},
        {0xDC187F82, nullptr, nullptr, -1},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.crc << " " << (c.key ? c.key : "(null)"));
        // The CRC is stored even when no row has it, so the unlisted 0x12345678 still reads back
        // from TitleDBContentCRC.
        TitleDBSetCRC(c.crc);
        EXPECT_EQ(TitleDBContentCRC(), c.crc);
        // An unknown key and a null key both give a null value and class -1.
        const char *v = TitleDBOverride(c.key);
        if (c.value)
            EXPECT_STREQ(v, c.value);
        else
            EXPECT_EQ(v, nullptr);
        EXPECT_EQ(TitleDBOverrideClass(c.key), c.cls);
    }
    TitleDBSetCRC(0x12345678);
    EXPECT_EQ(TitleDBTitleName(), nullptr);
    TitleDBSetCRC(0x0957A072);
    EXPECT_STREQ(TitleDBTitleName(), "Kasumi Ninja");
    TitleDBSetCRC(0);
    EXPECT_EQ(TitleDBTitleName(), nullptr);
}

TEST_F(TitleDBTest, ContentIsKeyedByTheCrcWithoutAPrependedHeader)
{
    // A 1 MB cartridge image (marker long at $400) made to hash to Doom's CRC.
    std::vector<uint8_t> clean(0x100000);
    for (size_t i = 0; i < clean.size(); i++)
        clean[i] = (uint8_t)(i * 7 + (i >> 9));
    for (int i = 0; i < 4; i++)
        clean[0x400 + i] = 0x04;
    // Bytes starting at 0x2000 are adjusted so the whole 1 MB hashes to 0x5E2CDBC0, Doom's key at
    // row 4. The marker is written first so the forced CRC covers it.
    ASSERT_TRUE(crcforge::ForceCrc(clean, 0x2000, 0x5E2CDBC0));

    // The same image behind 512 bytes of 0xAA, 0x100200 bytes in all.
    std::vector<uint8_t> headed(512 + clean.size(), 0xAA);
    std::copy(clean.begin(), clean.end(), headed.begin() + 512);

    for (const auto *img : {&clean, &headed}) {
        // Clearing the CRC first keeps a value left from the previous iteration from passing the
        // check.
        TitleDBSetCRC(0);
        TitleDBSetContent(img->data(), (uint32_t)img->size());
        // Both sizes give Doom's CRC, so the 512 leading bytes of the headed copy are skipped
        // before hashing.
        EXPECT_EQ(TitleDBContentCRC(), 0x5E2CDBC0u) << img->size();
        EXPECT_STREQ(TitleDBTitleName(), "Doom") << img->size();
    }

    // No data or no size forgets the content.
    TitleDBSetContent(nullptr, 100);
    EXPECT_EQ(TitleDBContentCRC(), 0u);
    EXPECT_EQ(TitleDBTitleName(), nullptr);
    TitleDBSetContent(clean.data(), 0);
    EXPECT_EQ(TitleDBContentCRC(), 0u);
    // Any other content is hashed whole.
    const uint8_t small[3] = {'a', 'b', 'c'};
    // Three bytes are not treated as a headed cartridge, so the CRC covers all of them.
    TitleDBSetContent(small, 3);
    EXPECT_EQ(TitleDBContentCRC(), 0x352441C2u);  // CRC-32 of "abc"
    EXPECT_EQ(TitleDBTitleName(), nullptr);
}

TEST_F(TitleDBTest, UnsafeValuesWithTheStarRule)
{
    // The list ends at the {nullptr, nullptr} entry. The widescreen entry after it is inside the
    // count of 4 but is never read, so the widescreen case expects false.
    static const TitleNegative kBad[] = {
        {"corvane_pal", "*"},
        {"corvane_frameskip", "auto"},
        {nullptr, nullptr},
        {"corvane_widescreen", "enabled"},  // after the end: not read
    };
    TitleDBSetNegativeForTest(kBad, 4);
    static const struct
    {
        const char *key, *value, *def;
        bool unsafe;
    } kCases[] = {
        {"corvane_pal", "enabled", "disabled", true},
        {"corvane_pal", "disabled", "disabled", false},  // "*" never matches the default
        {"corvane_pal", "disabled", nullptr, true},       // no default: "*" matches all
        {"corvane_frameskip", "auto", "disabled", true},
        {"corvane_frameskip", "auto", "auto", true},  // an exact entry matches even the default
        {"corvane_frameskip", "auto_threshold_15", "disabled", false},
        {"corvane_widescreen", "enabled", "disabled", false},
        {"corvane_true_color", "enabled", "disabled", false},
        {nullptr, "enabled", "disabled", false},
        {"corvane_pal", nullptr, "disabled", false},
    };
    // Unsafe means the value matches an entry for the key. "*" matches any value except a given
    // default, or every value when the default is null. An exact entry matches even the default.
    // Comparison is whole-string, so "auto_threshold_15" does not match "auto". A null key or
    // value is never unsafe.
    for (const auto &c : kCases)
        EXPECT_EQ(TitleDBUnsafeValue(c.key, c.value, c.def), c.unsafe)
            << (c.key ? c.key : "(null)") << "=" << (c.value ? c.value : "(null)");

    // Without the override the built-in rows know no bad values.
    TitleDBSetNegativeForTest(kBad, 0);
    // A count of 0 switches the override off. Doom's built-in row has an empty known-bad list, as
    // the first test checks.
    TitleDBSetCRC(0x5E2CDBC0);
    EXPECT_FALSE(TitleDBUnsafeValue("corvane_pal", "enabled", "disabled"));
}

TEST_F(TitleDBTest, PresetOverrideTableReplacesTheRowsPresets)
{
    static const TitlePreset kPairs[] = {
        {"corvane_true_color", "enabled", 1, nullptr},
        {"corvane_true_color", "disabled", 0, nullptr},  // the first match wins
    };
    // The row is selected before the override is installed, to show that an active override table
    // hides the row's presets entirely, not just the keys it names.
    TitleDBSetCRC(0x5E2CDBC0);
    TitleDBSetPairsForTest(kPairs, 2);
    EXPECT_STREQ(TitleDBOverride("corvane_true_color"), "enabled");
    EXPECT_EQ(TitleDBOverrideClass("corvane_true_color"), 1);
    EXPECT_EQ(TitleDBOverride("corvane_internal_resolution"), nullptr);  // the row is not consulted

    // Works without any row too.
    TitleDBSetCRC(0);
    // With CRC 0 no row is selected, yet the override table still answers.
    EXPECT_STREQ(TitleDBOverride("corvane_true_color"), "enabled");

    // A null table with a nonzero count also switches the override off. Doom's row answers again:
    // internal resolution "2x", and no true-color preset, so class -1.
    TitleDBSetPairsForTest(nullptr, 2);
    TitleDBSetCRC(0x5E2CDBC0);
    EXPECT_STREQ(TitleDBOverride("corvane_internal_resolution"), "2x");
    EXPECT_EQ(TitleDBOverrideClass("corvane_true_color"), -1);
}

TEST_F(TitleDBTest, HooksComeFromTheOverrideThenTheRow)
{
    // Starts at -1 to prove the function writes 0 when no row is selected.
    int count = -1;
    EXPECT_EQ(TitleDBHooks(&count), nullptr);
    EXPECT_EQ(count, 0);

    TitleDBSetCRC(0x6B2B95AD);
    const TitleHook *h = TitleDBHooks(&count);
    ASSERT_NE(h, nullptr);
    // The count is 4 while the first entry is kind 0, so it reports the size of the row's hook
    // array, not the number of hooks. Callers stop at the first kind-0 entry, as
    // TitleHookApplyToBuffer does.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(h[0].kind, 0);  // built-in rows carry no hooks

    static const uint8_t kExpect[1] = {1}, kPatch[1] = {2};
    // Fields in order: kind, length, offset, expect bytes, patch bytes, name.
    static const TitleHook kHooks[] = {{1, 1, 0x408, kExpect, kPatch, "h"}};
    TitleDBSetHooksForTest(kHooks, 1);
    // The override array comes back by pointer, not copied. A count of 0 falls back to the row's
    // own list, the same pointer h as before.
    EXPECT_EQ(TitleDBHooks(&count), kHooks);
    EXPECT_EQ(count, 1);
    TitleDBSetHooksForTest(kHooks, 0);
    EXPECT_EQ(TitleDBHooks(&count), h);
}

TEST_F(TitleDBTest, DiscRowsOnlyFromTheOverrideTable)
{
    static const TitleRow kDiscs[] = {
        {0xCAFEF00D, "Test Disc", {{"corvane_cd_read_speed", "instant", 1, nullptr}}, {}, {}},
    };
    TitleDBSetCRC(0x5E2CDBC0);
    TitleDBSetDisc(0xCAFEF00D);
    // Selecting a disc with no disc table clears the title even though the content CRC still keys
    // Doom.
    EXPECT_EQ(TitleDBTitleName(), nullptr);  // no disc table yet
    EXPECT_EQ(TitleDBContentCRC(), 0x5E2CDBC0u);

    TitleDBSetDiscRowsForTest(kDiscs, 1);
    // TitleDBSetDisc does the lookup, so the disc must be selected again after the table is
    // installed.
    TitleDBSetDisc(0xCAFEF00D);
    EXPECT_STREQ(TitleDBTitleName(), "Test Disc");
    EXPECT_STREQ(TitleDBOverride("corvane_cd_read_speed"), "instant");
    EXPECT_EQ(TitleDBContentCRC(), 0x5E2CDBC0u);  // left unchanged

    TitleDBSetDisc(0);
    EXPECT_EQ(TitleDBTitleName(), nullptr);
    TitleDBSetDisc(0xCAFEF00D);
    // Removing the table drops the already-selected disc row, and selecting the disc again finds
    // nothing.
    TitleDBSetDiscRowsForTest(nullptr, 0);  // removing the table forgets its row
    EXPECT_EQ(TitleDBTitleName(), nullptr);
    TitleDBSetDisc(0xCAFEF00D);
    EXPECT_EQ(TitleDBTitleName(), nullptr);
}

// The core drops the test overrides when it de-initialises.
class TitleDBCoreTest : public libretrotest::LibretroTest
{
};

TEST_F(TitleDBCoreTest, DeinitClearsOverrides)
{
    static const TitlePreset kPairs[] = {{"corvane_pal", "enabled", 1, nullptr}};
    static const TitleNegative kBad[] = {{"corvane_pal", "*"}};
    Start();
    TitleDBSetPairsForTest(kPairs, 1);
    TitleDBSetNegativeForTest(kBad, 1);
    EXPECT_STREQ(TitleDBOverride("corvane_pal"), "enabled");
    // retro_deinit empties both the preset and the known-bad override tables.
    retro_deinit();
    EXPECT_EQ(TitleDBOverride("corvane_pal"), nullptr);
    EXPECT_FALSE(TitleDBUnsafeValue("corvane_pal", "enabled", "disabled"));
}

}  // namespace
