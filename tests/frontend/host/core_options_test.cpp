// Which texts an option accepts: its listed values, and for the free-text
// options of the typed table whole numbers, percentages and host names.
#include "host/core_options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One table row: the key of a typed option, the text tried on it, and the exact reason expected
// back, or null when the text must be accepted.
struct TypedCase {
    const char *key;
    std::string text;
    const char *reason; // null: valid
};

// Each row pins one edge. Leading zeros pass ("0080"), while a sign, spaces or ten digits fail as
// "not a whole number" rather than as out of range. "1000%" fails on range but "10000" fails on
// type. For hosts, 63 letters plus ".lan" (67 characters) passes, one part of 64 fails, 127 digits
// are judged as an IPv4 address, and 128 characters fail on length first.
const TypedCase kCases[] = {
    {"corvane_gdb_port", "65535", nullptr},
    {"corvane_gdb_port", "65536", "out of range, 1-65535"},
    {"corvane_gdb_port", "0080", nullptr},
    {"corvane_gdb_port", "0", "out of range, 1-65535"},
    {"corvane_gdb_port", "+80", "type a whole number, 1-65535"},
    {"corvane_gdb_port", " 80", "type a whole number, 1-65535"},
    {"corvane_gdb_port", "80 ", "type a whole number, 1-65535"},
    {"corvane_gdb_port", "1234567890", "type a whole number, 1-65535"},
    {"corvane_gdb_port", "", "type a whole number, 1-65535"},
    {"corvane_mouse_offset_x", "-64", nullptr},
    {"corvane_mouse_offset_x", "-65", "out of range, -64 to 64"},
    {"corvane_mouse_offset_x", "-", "type a whole number, -64 to 64"},
    {"corvane_mouse_offset_x", "--1", "type a whole number, -64 to 64"},
    {"corvane_m68k_clock_scale", "150", nullptr},
    {"corvane_m68k_clock_scale", "150%", nullptr},
    {"corvane_m68k_clock_scale", "%", "type a percentage, 25-400"},
    {"corvane_m68k_clock_scale", "150%%", "type a percentage, 25-400"},
    {"corvane_m68k_clock_scale", "1000%", "out of range, 25-400"},
    {"corvane_m68k_clock_scale", "24", "out of range, 25-400"},
    {"corvane_m68k_clock_scale", "10000", "type a percentage, 25-400"},
    {"corvane_netlink_host", "192.168.1.20", nullptr},
    {"corvane_netlink_host", "255.255.255.255", nullptr},
    {"corvane_netlink_host", "192.168.1", "an IPv4 address has four numbers"},
    {"corvane_netlink_host", "1.2.3.4.5", "an IPv4 address has four numbers"},
    {"corvane_netlink_host", "192.168.1.256", "not a valid IPv4 address"},
    {"corvane_netlink_host", "1000.1.1", "not a valid IPv4 address"},
    {"corvane_netlink_host", "10.0.0.0001", "not a valid IPv4 address"},
    {"corvane_netlink_host", "my_box.lan", nullptr},
    {"corvane_netlink_host", "jaguar-2", nullptr},
    {"corvane_netlink_host", "-box.lan", "a part may not start or end with '-'"},
    {"corvane_netlink_host", "box-.lan", "a part may not start or end with '-'"},
    {"corvane_netlink_host", "a..b", "empty part between dots"},
    {"corvane_netlink_host", "box.", "empty part between dots"},
    {"corvane_netlink_host", ".box", "empty part between dots"},
    {"corvane_netlink_host", "host:80", "use letters, digits, '.', '-' and '_' only (no port, no spaces; IPv6 is not supported)"},
    {"corvane_netlink_host", "::1", "use letters, digits, '.', '-' and '_' only (no port, no spaces; IPv6 is not supported)"},
    {"corvane_netlink_host", std::string(64, 'a'), "each part must be 1-63 characters"},
    {"corvane_netlink_host", std::string(63, 'a') + ".lan", nullptr},
    {"corvane_netlink_host", std::string(127, '1'), "not a valid IPv4 address"},
    {"corvane_netlink_host", std::string(128, 'a'), "too long (127 characters at most)"},
    {"corvane_netlink_host", "", "type an address or a name"},
};

class TypedValue : public testing::TestWithParam<TypedCase>
{
};

// Valid texts must not write the reason. Invalid texts must give exactly the listed reason and
// must also fail when no reason pointer is passed.
TEST_P(TypedValue, AcceptsOrGivesTheReason)
{
    const TypedCase &c = GetParam();
    const cx::TypedOption *row = cx::typedOption(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    // A sentinel value, so any write to the reason on a valid text shows up as a mismatch.
    std::string reason = "untouched";
    const bool valid = cx::validTypedValue(*row, c.text, &reason);
    if (!c.reason) {
        EXPECT_TRUE(valid) << reason;
        EXPECT_EQ(reason, "untouched") << "a valid text leaves the reason alone";
    } else {
        EXPECT_FALSE(valid);
        EXPECT_EQ(reason, c.reason);
        // Same text with the reason argument left out: the result must not depend on whether a
        // reason is asked for.
        EXPECT_FALSE(cx::validTypedValue(*row, c.text)) << "the reason is optional";
    }
}

// Instances are named by their index because the texts (empty, dotted, with colons or 128
// characters) cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(Cases, TypedValue, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TypedCase> &info) {
                             return std::to_string(info.index);
                         });

TEST(TypedTable, HasItsRowsInOrderWithUniqueKeys)
{
    size_t count = 0;
    // The table is handed back as a pointer to its first row, and its row count is written through
    // count.
    const cx::TypedOption *rows = cx::typed_detail::table(count);
    // The count and the sampled rows at 0, 1, 6 and 22 fix the table's order. Adding, removing or
    // moving a row breaks these checks.
    ASSERT_EQ(count, 23u);
    EXPECT_STREQ(rows[0].key, "corvane_netlink_port");
    EXPECT_STREQ(rows[1].key, "corvane_netlink_host");
    EXPECT_EQ(rows[1].kind, 1);
    EXPECT_STREQ(rows[6].key, "corvane_m68k_clock_scale");
    EXPECT_EQ(rows[6].kind, 2);
    EXPECT_STREQ(rows[6].unit, "%");
    EXPECT_STREQ(rows[22].key, "corvane_analog_exponent_y");
    EXPECT_STREQ(rows[22].range, "1-800 (100 = linear)");
    std::set<std::string> keys;
    for (size_t i = 0; i < count; i++) {
        EXPECT_TRUE(keys.insert(rows[i].key).second) << rows[i].key;
        // Lookup must return the address of the table row itself, not an equal copy, and each key
        // must occur once.
        EXPECT_EQ(cx::typedOption(rows[i].key), &rows[i]);
    }
    // A switch-style option has no typed row, and lookup matches keys case by case.
    EXPECT_EQ(cx::typedOption("corvane_gdb_stub"), nullptr);
    EXPECT_EQ(cx::typedOption("CORVANE_GDB_PORT"), nullptr) << "exact keys only";
}

// A plain option accepts only its listed values, compared exactly. A typed option accepts either a
// listed preset or any text that passes its typed check.
TEST(ValidFor, ListedValuesExactlyAndTypedTextsForTypedOptions)
{
    cx::OptionDef plain;
    plain.key = "corvane_region";
    plain.values = {{"ntsc", "NTSC"}, {"pal", ""}};
    EXPECT_TRUE(cx::validFor(plain, "ntsc"));
    EXPECT_TRUE(cx::validFor(plain, "pal"));
    EXPECT_FALSE(cx::validFor(plain, "NTSC")) << "case-sensitive";
    EXPECT_FALSE(cx::validFor(plain, ""));

    cx::OptionDef port;
    port.key = "corvane_gdb_port";
    port.values = {{"1234", ""}, {"default", ""}};
    EXPECT_TRUE(cx::validFor(port, "3333")) << "a typed value";
    // "default" is not a number, but being listed is enough.
    EXPECT_TRUE(cx::validFor(port, "default")) << "a listed preset fails the typed test but is valid";
    // Fails both ways: above 65535 and not in the list.
    EXPECT_FALSE(cx::validFor(port, "70000"));
    EXPECT_FALSE(cx::validFor(port, "other"));
}

}  // namespace
