// The RAM search engine's value helpers: typed numbers, value text, big-endian
// reading and writing, the value range of each width and the mode table.
#include "debug/cheat_scan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using cx::CheatScan;
using cx::ScanMode;

// parseNumber takes decimal or hex with a `$`, `0x` or `0X` prefix. It allows one optional sign
// before the prefix and whitespace on both sides. Magnitudes up to $FFFFFFFFFF (1099511627775,
// forty one-bits) pass in either base and with either sign.
TEST(CheatScanValues, ParseNumberAcceptsSignsPrefixesAndSpaceAround)
{
    const struct {
        const char *text;
        int64_t value;
    } cases[] = {
        {" 42 ", 42},
        {"-$1F", -31},
        {"0X1f", 31},
        {"0x1F", 31},
        {"-0", 0},
        {"0", 0},
        {"007", 7},
        {"+7", 7},
        {"\t-12\n", -12},
        {"$ff", 255},
        {"$FFFFFFFFFF", 1099511627775LL},
        {"-$FFFFFFFFFF", -1099511627775LL},
        {"1099511627775", 1099511627775LL},
    };
    for (const auto &c : cases) {
        // Presetting 99 makes every case prove that a successful parse overwrites the result,
        // including "0" and "-0", which must land on 0.
        int64_t value = 99;
        EXPECT_TRUE(CheatScan::parseNumber(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Each text must return false and leave the preset 99 untouched. One past the largest accepted
// magnitude ($10000000000 or 1099511627776) is refused. So are a sign after or inside a prefix,
// doubled signs, inner spaces, trailing letters, exponent and decimal-point forms, a bare prefix
// or sign, and empty or all-space text.
TEST(CheatScanValues, ParseNumberRefusesAnythingElseAndLeavesTheResult)
{
    const char *const refused[] = {
        "0x",
        "$",
        "+",
        "-",
        "12 3",
        "1e3",
        "",
        "   ",
        "$10000000000",
        "1099511627776",
        "99999999999999999999999",
        "--1",
        "+-1",
        "$-1",
        "0x$1",
        "$0x1",
        "12a",
        "0x1G",
        "- 5",
        "$ 1",
        "1.5",
    };
    for (const char *text : refused) {
        int64_t value = 99;
        EXPECT_FALSE(CheatScan::parseNumber(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 99) << text;
    }
}

// Hex output keeps only the low width bytes and pads to two digits per byte. For example, 300 is
// $12C, so width 1 keeps "2C"; $123456789 at width 4 drops the leading 1; -1 at width 2 gives
// "FFFF". Decimal output is unpadded and keeps the sign of the value passed in.
TEST(CheatScanValues, FormatValue)
{
    const struct {
        int64_t value;
        uint32_t width;
        bool hex;
        const char *text;
    } cases[] = {
        {-1, 1, true, "FF"},
        {-1, 2, true, "FFFF"},
        {-1, 4, true, "FFFFFFFF"},
        {300, 2, true, "012C"},
        {300, 1, true, "2C"},
        {0x1234, 4, true, "00001234"},
        {0x123456789LL, 4, true, "23456789"},
        {-5, 1, false, "-5"},
        {4294967295LL, 4, false, "4294967295"},
        {0, 2, false, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheatScan::formatValue(c.value, c.width, c.hex), c.text) << c.value << " width " << c.width;
}

// decode reads width bytes, most significant first, and sign-extends from the top bit only when
// asked. For example, bytes+2 at width 2 reads $8001: that is 32769 unsigned, and 32769 - 65536 =
// -32767 signed. Width 3 reads four bytes, like width 4: $FFFE8001 = 4294868993, or -98303 signed.
TEST(CheatScanValues, DecodeReadsBigEndianAndExtends)
{
    const uint8_t bytes[] = {0xFF, 0xFE, 0x80, 0x01};
    const struct {
        const uint8_t *at;
        uint32_t width;
        int64_t asSigned;
        int64_t asUnsigned;
    } cases[] = {
        {bytes, 1, -1, 255},
        {bytes, 2, -2, 65534},
        {bytes + 2, 2, -32767, 32769},
        {bytes + 2, 1, -128, 128},
        {bytes, 4, -98303, 4294868993LL}, // $FFFE8001
        {bytes, 3, -98303, 4294868993LL}, // any other width reads a long
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CheatScan::decode(c.at, c.width, true), c.asSigned) << "width " << c.width;
        EXPECT_EQ(CheatScan::decode(c.at, c.width, false), c.asUnsigned) << "width " << c.width;
    }
}

TEST(CheatScanValues, EncodeWritesTheLowBytesMostSignificantFirst)
{
    const struct {
        int64_t value;
        uint32_t width;
        // The 0xAA prefill of out lands in this guard byte, so a write past the width would show
        // up as a mismatch.
        uint8_t bytes[5]; // the width's bytes, then the untouched guard
    } cases[] = {
        {0x12345678, 4, {0x12, 0x34, 0x56, 0x78, 0xAA}},
        {0x12345678, 2, {0x56, 0x78, 0xAA}},
        {0x12345678, 1, {0x78, 0xAA}},
        {-2, 2, {0xFF, 0xFE, 0xAA}},
        {0x7712345678LL, 4, {0x12, 0x34, 0x56, 0x78, 0xAA}},
    };
    for (const auto &c : cases) {
        uint8_t out[5];
        memset(out, 0xAA, sizeof out);
        CheatScan::encode(c.value, c.width, out);
        // The loop runs up to and including width, so the byte just past the written ones is
        // checked against the 0xAA guard. The last case shows encode drops high bytes: $7712345678
        // at width 4 loses the $77.
        for (uint32_t i = 0; i <= c.width; ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << "value " << c.value << " width " << c.width << " byte " << i;
        // What encode writes decodes to the value at the width.
        EXPECT_EQ(CheatScan::decode(out, c.width, false),
                  c.value & (c.width == 4 ? 0xFFFFFFFF : (1 << 8 * c.width) - 1));
    }
}

// Signed ranges are two's complement for widths 1 to 4. Unsigned width 8 is expected to top out at
// the 32-bit maximum, not a 64-bit one.
TEST(CheatScanValues, RangeOfEachWidth)
{
    const struct {
        uint32_t width;
        bool isSigned;
        int64_t min;
        int64_t max;
    } cases[] = {
        {1, false, 0, 255},          {1, true, -128, 127},
        {2, false, 0, 65535},        {2, true, -32768, 32767},
        {3, false, 0, 16777215},     {3, true, -8388608, 8388607},
        {4, false, 0, 4294967295LL}, {4, true, -2147483648LL, 2147483647LL},
        {8, false, 0, 4294967295LL},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CheatScan::minValue(c.width, c.isSigned), c.min) << c.width << (c.isSigned ? " signed" : "");
        EXPECT_EQ(CheatScan::maxValue(c.width, c.isSigned), c.max) << c.width << (c.isSigned ? " signed" : "");
    }
}

// Modes 0 to 11 each have a display name and say whether they need a typed value, a previous
// snapshot, or both: only "Increased by" and "Decreased by" need both. The out-of-range values 12
// and -1 must fall back to "?" with neither flag.
TEST(CheatScanValues, ModeTable)
{
    const struct {
        int mode;
        const char *name;
        bool value;
        bool previous;
    } cases[] = {
        {0, "Unknown initial value", false, false},
        {1, "Equal to value", true, false},
        {2, "Not equal to value", true, false},
        {3, "Greater than value", true, false},
        {4, "Less than value", true, false},
        {5, "In range", true, false},
        {6, "Changed", false, true},
        {7, "Unchanged", false, true},
        {8, "Increased", false, true},
        {9, "Decreased", false, true},
        {10, "Increased by", true, true},
        {11, "Decreased by", true, true},
        {12, "?", false, false},
        {-1, "?", false, false},
    };
    for (const auto &c : cases) {
        // Casting plain ints, including ones outside the enumeration, exercises the lookups'
        // fallback for unknown modes.
        const ScanMode mode = (ScanMode)c.mode;
        EXPECT_STREQ(CheatScan::modeName(mode), c.name) << c.mode;
        EXPECT_EQ(CheatScan::modeNeedsValue(mode), c.value) << c.mode;
        EXPECT_EQ(CheatScan::modeNeedsPrevious(mode), c.previous) << c.mode;
    }
}

} // namespace
