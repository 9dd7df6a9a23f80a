// The option table itself: size, order, keys, defaults, the remapping rows
// and the legacy strings compared with a committed expected file.
#include "libretro/libretro_option_defs.h"
#include "libretro/libretro_options.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include "tests/support/test_paths.h"

namespace {

// Counts the leading non-null entries of `values`, stopping at the first null or at
// RETRO_NUM_CORE_OPTION_VALUES_MAX, so a full array with no null terminator is never read past its
// end. Example: {"enabled", "disabled", null} gives 2.
size_t ValueCount(const retro_core_option_v2_definition &d)
{
    size_t n = 0;
    while (n < RETRO_NUM_CORE_OPTION_VALUES_MAX && d.values[n].value)
        n++;
    return n;
}

// Formats the key's legacy "desc; values" string into a buffer of CX_OPTION_LEGACY_TEXT_SIZE and
// returns a copy. An unknown key passes null to option_legacy_text, which
// LookupsOfUnknownKeysAreSafe shows returns 0 and leaves an empty string.
std::string Legacy(const char *key)
{
    char buf[CX_OPTION_LEGACY_TEXT_SIZE];
    option_legacy_text(option_def_find(key), buf, sizeof buf);
    return buf;
}

// Walks the definitions up to the null key and counts rows. The category keys are gathered first
// so that each row's category_key can be checked against them.
TEST(OptionTable, HasExactly118RowsWithUniquePrefixedKeysAndValidDefaults)
{
    size_t rows = 0;
    std::set<std::string> keys;
    std::set<std::string> cats;
    for (size_t i = 0; option_cats_us[i].key; i++)
        cats.insert(option_cats_us[i].key);
    for (; option_defs_us[rows].key; rows++) {
        const retro_core_option_v2_definition &d = option_defs_us[rows];
        SCOPED_TRACE(d.key);
        // Every key must begin with the 8 characters "corvane_".
        EXPECT_EQ(strncmp(d.key, "corvane_", 8), 0);
        EXPECT_TRUE(keys.insert(d.key).second) << "duplicate key";
        // ASSERT ends the test here, so a null default never reaches option_value_valid, and a
        // null desc or info never reaches strlen.
        ASSERT_NE(d.default_value, nullptr);
        EXPECT_TRUE(option_value_valid(d.key, d.default_value)) << "default not among the values";
        ASSERT_NE(d.desc, nullptr);
        ASSERT_NE(d.info, nullptr);
        EXPECT_GT(strlen(d.info), 10u) << "every option carries a help text";
        EXPECT_EQ(d.info_categorized, nullptr);
        ASSERT_NE(d.category_key, nullptr);
        EXPECT_TRUE(cats.count(d.category_key)) << d.category_key;
        // Fewer than two values would leave nothing to choose.
        EXPECT_GE(ValueCount(d), 2u);
        // No value listed twice.
        std::set<std::string> values;
        for (size_t v = 0; v < ValueCount(d); v++)
            EXPECT_TRUE(values.insert(d.values[v].value).second) << d.values[v].value;
    }
    // The row count is pinned twice, to the header's CX_OPTION_COUNT and to the literal 118, so
    // adding or removing a row means updating both.
    EXPECT_EQ(rows, (size_t)CX_OPTION_COUNT);
    EXPECT_EQ(rows, 118u);
}

TEST(OptionTable, CategoriesInOrder)
{
    // Exactly ten categories in this order. Index 10 must be the null terminator, and options_us
    // must point at these same two arrays.
    static const char *const kKeys[] = {"video",    "bios_boot",   "cdrom", "network",  "input",
                                        "input_p1", "input_p2", "diagnostics", "speed", "accuracy"};
    for (size_t i = 0; i < 10; i++) {
        ASSERT_NE(option_cats_us[i].key, nullptr);
        EXPECT_STREQ(option_cats_us[i].key, kKeys[i]);
        EXPECT_NE(option_cats_us[i].desc, nullptr);
        EXPECT_NE(option_cats_us[i].info, nullptr);
    }
    EXPECT_EQ(option_cats_us[10].key, nullptr);
    EXPECT_STREQ(option_cats_us[1].desc, "BIOS & Boot");
    EXPECT_STREQ(option_cats_us[9].desc, "Hardware Timing (Experimental)");
    EXPECT_EQ(options_us.categories, option_cats_us);
    EXPECT_EQ(options_us.definitions, option_defs_us);
}

TEST(OptionTable, RowPositions)
{
    // Spot checks around the block boundaries. The P2 device row comes before the P1 device row,
    // each port's numpad row (68, 93) comes just before its 24 remap rows (69-92, 94-117), and row
    // 118 is the terminator.
    static const struct
    {
        size_t row;
        const char *key;
    } kCases[] = {
        {0, "corvane_usefastblitter"},       {10, "corvane_frameskip_max"},
        {17, "corvane_netlink"},             {46, "corvane_memory_track"},
        {48, "corvane_p2_device"},           {49, "corvane_p1_device"},
        {67, "corvane_mouse_exponent_y"},    {68, "corvane_p1_numpad_to_kb"},
        {69, "corvane_p1_retropad_up"},      {92, "corvane_p1_retropad_analog_rr"},
        {93, "corvane_p2_numpad_to_kb"},     {94, "corvane_p2_retropad_up"},
        {117, "corvane_p2_retropad_analog_rr"},
    };
    for (const auto &c : kCases)
        EXPECT_STREQ(option_defs_us[c.row].key, c.key) << "row " << c.row;
    EXPECT_EQ(option_defs_us[118].key, nullptr);
}

TEST(OptionTable, RemapRowsCarryThe22ButtonValuesAndTheirDefaults)
{
    // Each remap row's value list is checked against this, entry by entry and in order.
    static const char *const kValues[22] = {"up",    "down",  "left",  "right", "btn_a", "btn_b", "btn_c", "pause",
                                            "option", "num_0", "num_1", "num_2", "num_3", "num_4", "num_5", "num_6",
                                            "num_7", "num_8", "num_9", "star",  "hash",  "---"};
    // One entry per remap row, in table order. A null label skips the description checks for that
    // button.
    static const struct
    {
        const char *button;
        const char *def;
        const char *label;
    } kButtons[24] = {
        {"up", "up", "RetroPad Up"},           {"down", "down", "RetroPad Down"},
        {"left", "left", "RetroPad Left"},     {"right", "right", "RetroPad Right"},
        {"a", "btn_a", "RetroPad A"},          {"b", "btn_b", "RetroPad B"},
        {"x", "num_0", "RetroPad X"},          {"y", "btn_c", "RetroPad Y"},
        {"select", "pause", "RetroPad Select"}, {"start", "option", "RetroPad Start"},
        {"l1", "num_1", nullptr},              {"r1", "num_2", nullptr},
        {"l2", "num_3", nullptr},              {"r2", "num_4", nullptr},
        {"l3", "num_5", nullptr},              {"r3", "num_6", nullptr},
        {"analog_lu", "---", "RetroPad Left Analog Up"}, {"analog_ld", "---", nullptr},
        {"analog_ll", "---", nullptr},         {"analog_lr", "---", nullptr},
        {"analog_ru", "---", nullptr},         {"analog_rd", "---", nullptr},
        {"analog_rl", "---", nullptr},         {"analog_rr", "---", "RetroPad Right Analog Right"},
    };
    for (int port = 1; port <= 2; port++) {
        // Example: port 2, b = 6 is row 94 + 6 = 100, with key "corvane_p2_retropad_x", default
        // "num_0" and desc "Port 2 > RetroPad X".
        const size_t first = port == 1 ? 69 : 94;
        for (size_t b = 0; b < 24; b++) {
            const retro_core_option_v2_definition &d = option_defs_us[first + b];
            const std::string key = "corvane_p" + std::to_string(port) + "_retropad_" + kButtons[b].button;
            SCOPED_TRACE(key);
            EXPECT_EQ(d.key, key);
            EXPECT_STREQ(d.default_value, kButtons[b].def);
            EXPECT_EQ(std::string(d.category_key), "input_p" + std::to_string(port));
            if (kButtons[b].label) {
                EXPECT_STREQ(d.desc_categorized, kButtons[b].label);
                EXPECT_EQ(std::string(d.desc), "Port " + std::to_string(port) + " > " + kButtons[b].label);
            }
            // ASSERT keeps the loop below from reading values past a short list.
            ASSERT_EQ(ValueCount(d), 22u);
            for (size_t v = 0; v < 22; v++)
                EXPECT_STREQ(d.values[v].value, kValues[v]);
        }
    }
}

// Null, empty and unknown keys all find nothing. A null value and a value missing from the list
// are both invalid. buf starts as "x" to show that a null definition still writes an empty string.
TEST(OptionTable, LookupsOfUnknownKeysAreSafe)
{
    EXPECT_EQ(option_def_find(nullptr), nullptr);
    EXPECT_EQ(option_def_find("corvane_nonexistent"), nullptr);
    EXPECT_EQ(option_def_find(""), nullptr);
    EXPECT_EQ(option_default_value("corvane_nonexistent"), nullptr);
    EXPECT_FALSE(option_value_valid("corvane_nonexistent", "enabled"));
    EXPECT_FALSE(option_value_valid("corvane_pal", nullptr));
    EXPECT_FALSE(option_value_valid("corvane_pal", "maybe"));
    EXPECT_STREQ(option_default_value("corvane_frameskip_max"), "3");
    EXPECT_STREQ(option_default_value("corvane_blitter_timing"), "disabled");
    char buf[8] = "x";
    EXPECT_EQ(option_legacy_text(nullptr, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
}

// The legacy format is "desc; default|remaining values in table order". Example: p1_retropad_x
// defaults to num_0, so num_0 moves to the front and the other 21 keep the order of the 22-value
// list.
TEST(OptionTable, LegacyStringsPutTheDefaultFirst)
{
    static const struct
    {
        const char *key;
        const char *text;
    } kCases[] = {
        {"corvane_frameskip_max", "Frameskip Maximum; 3|1|2|4"},
        {"corvane_usefastblitter", "Blitter; disabled|enabled"},
        {"corvane_pertitle_defaults", "Per-Title Enhancement Defaults; enabled|disabled"},
        {"corvane_cd_read_speed", "CD Read Speed (HLE Boot Mode Only); 2x|1x|4x|8x|instant"},
        {"corvane_netlink", "Network Link; auto|disabled|loopback|tcp_server|tcp_client"},
        {"corvane_p1_retropad_x",
         "Port 1 > RetroPad X; num_0|up|down|left|right|btn_a|btn_b|btn_c|pause|option|num_1|num_2|num_3|num_4|"
         "num_5|num_6|num_7|num_8|num_9|star|hash|---"},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(Legacy(c.key), c.text);
}

// A 12-byte buffer holds 11 characters and the terminator. The return value counts the characters
// kept, 11, not the full length.
TEST(OptionTable, LegacyTextIsCutToTheBuffer)
{
    char buf[12];
    const size_t n = option_legacy_text(option_def_find("corvane_frameskip_max"), buf, sizeof buf);
    EXPECT_EQ(n, 11u);
    EXPECT_STREQ(buf, "Frameskip M");
}

// The whole table as legacy strings, one "key=text" line per row, against
// the committed expected file: a changed label, value or order shows up in
// review. CORVANE_UPDATE_EXPECTED=1 rewrites the file.
TEST(OptionTable, LegacyStringsMatchTheExpectedFile)
{
    // Builds one "key=legacy text" line per table row, in table order.
    std::ostringstream actual;
    for (size_t i = 0; option_defs_us[i].key; i++)
        actual << option_defs_us[i].key << "=" << Legacy(option_defs_us[i].key) << "\n";

    const std::string path = std::string(testpaths::kCoreTestData) + "/options_legacy.txt";
    const char *update = getenv("CORVANE_UPDATE_EXPECTED");
    // Only the exact value "1" rewrites the file. The test then skips, so a rewrite never counts
    // as a passing comparison.
    if (update && !strcmp(update, "1")) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual.str();
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    // A missing expected file skips the test instead of failing it.
    if (!in)
        GTEST_SKIP() << "expected file missing: " << path;
    std::stringstream expected;
    expected << in.rdbuf();

    std::istringstream a(actual.str()), e(expected.str());
    std::string la, le;
    int line = 0;
    while (true) {
        // Both streams are read on every pass. The loop ends only when both run out, and the
        // ASSERT stops at the first line that one side has and the other lacks.
        const bool ha = (bool)std::getline(a, la), he = (bool)std::getline(e, le);
        line++;
        if (!ha && !he)
            break;
        ASSERT_EQ(ha, he) << "line count differs at line " << line;
        EXPECT_EQ(la, le) << "line " << line;
    }
    // `line` is incremented once more on the pass that finds both streams empty, so line - 1 is
    // the number of lines compared.
    EXPECT_EQ(line - 1, 118);
}

}  // namespace
