// What the memory tools read from typed text (hex numbers, addresses, byte
// strings, cells), how they print cells and dump lines, how a region fills
// the grid and where a typed go-to leads.
#include "debug/memory_view_regions.h"
#include "debug/memory_view_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A marker each failing parse must leave in place, showing that a false result writes nothing.
constexpr uint32_t kMvTextUntouched = 0xCAFEF00Du;

struct MvHexCase {
    const char *text;
    bool ok;
    uint32_t value;
};

// The text is trimmed of any whitespace, then one "$", "0x" or "0X" is taken off, and 1 to 8 hex
// digits must remain with nothing between them; "$0x10" fails because after the "$" the "x" is not
// a digit.
TEST(MemoryViewParse, HexTakesOneToEightDigitsAfterOnePrefix)
{
    const MvHexCase cases[] = {
        {" $F00400 ", true, 0xF00400},
        {"0x1F0000", true, 0x1F0000},
        {"0X1f0000", true, 0x1F0000},
        {"\t\r\n\v\fabc\n", true, 0xABC},
        {"FFFFFFFF", true, 0xFFFFFFFFu},
        {"00000001", true, 1},
        {"$0x10", false, 0},  // only one prefix is removed
        {"x10", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"123456789", false, 0},
        {"12 34", false, 0},
        {"-1", false, 0},
        {"1G", false, 0},
        {"$$1", false, 0},
    };
    // On success the value is the parsed number; on failure it must still hold the marker.
    for (const MvHexCase &c : cases) {
        uint32_t value = kMvTextUntouched;
        EXPECT_EQ(cx::memview::parseHex(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : kMvTextUntouched) << '"' << c.text << "\": untouched on false";
    }
}

// Same syntax as parseHex, but anything above $FFFFFF is refused; "1000000" is $1000000, one past
// the limit.
TEST(MemoryViewParse, AddressStopsAtTheTwentyFourBitBus)
{
    uint32_t value = kMvTextUntouched;
    EXPECT_TRUE(cx::memview::parseAddress("$FFFFFF", value));
    EXPECT_EQ(value, 0xFFFFFFu);
    value = kMvTextUntouched;
    EXPECT_FALSE(cx::memview::parseAddress("1000000", value));
    EXPECT_FALSE(cx::memview::parseAddress("nothing", value));
    // Neither failing call wrote to value.
    EXPECT_EQ(value, kMvTextUntouched);
}

// Bytes are pairs of hex digits, each optionally prefixed with "$" or "0x" and split by spaces or
// commas, or run together; a successful parse replaces the prefilled vector.
TEST(MemoryViewParse, HexBytesAcceptTheUsualFormsAndLeaveNothingOnFalse)
{
    const std::vector<uint8_t> deAd = {0xDE, 0xAD};
    for (const char *text : {"DE AD", "$DE,$AD", "0xDEAD", "dead", "0xDE0xAD", " de\tad\n", "0XDE 0Xad"}) {
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_TRUE(cx::memview::parseHexBytes(text, out)) << text;
        EXPECT_EQ(out, deAd) << text;
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(cx::memview::parseHexBytes("00 0x01 7f", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x01, 0x7F}));
    // An odd digit count, a dash, a stray digit, a prefix with no digits or text with no bytes all
    // fail, and each failure empties the vector.
    for (const char *text : {"ABC", "DE AD B", "DE-AD", "", " ,$ ", "0x", "DEAG", "D E A D ?"}) {
        out = {1, 2, 3};
        EXPECT_FALSE(cx::memview::parseHexBytes(text, out)) << '"' << text << '"';
        EXPECT_TRUE(out.empty()) << '"' << text << '"';
    }
}

struct MvCellCase {
    const char *text;
    int width;
    bool ok;
    uint32_t value;
};

// A cell of width n takes up to 2n significant hex digits after any number of leading zeros and no
// prefix; the value must fit n bytes, so "1FF" at width 1 fails, and widths outside 1 to 4 always
// fail.
TEST(MemoryViewParse, CellsCountNoLeadingZerosAndTakeNoPrefix)
{
    const MvCellCase cases[] = {
        {"FF", 1, true, 0xFF},
        {"0FF", 1, true, 0xFF},
        {"000FF", 1, true, 0xFF},
        {"00000000FF", 1, true, 0xFF},
        {" 7 ", 1, true, 7},
        {"0", 4, true, 0},
        {"000", 2, true, 0},
        {"ffff", 2, true, 0xFFFF},
        {"123456", 3, true, 0x123456},
        {"DEADBEEF", 4, true, 0xDEADBEEFu},
        {"1FF", 1, false, 0},
        {"100", 1, false, 0},
        {"$FF", 1, false, 0},
        {"0xFF", 1, false, 0},
        {"12345", 2, false, 0},
        {"123456789", 4, false, 0},
        {"", 1, false, 0},
        {"  ", 2, false, 0},
        {"F F", 2, false, 0},
        {"FF", 0, false, 0},
        {"FF", 5, false, 0},
    };
    for (const MvCellCase &c : cases) {
        uint32_t value = kMvTextUntouched;
        EXPECT_EQ(cx::memview::parseCell(c.text, c.width, value), c.ok) << '"' << c.text << "\" width " << c.width;
        EXPECT_EQ(value, c.ok ? c.value : kMvTextUntouched) << '"' << c.text << "\" width " << c.width;
    }
}

// decodeBE reads n bytes most significant first; with n of zero it reads nothing and gives 0.
TEST(MemoryViewCells, BigEndianValuesRoundTrip)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(cx::memview::decodeBE(bytes, 0), 0u);
    EXPECT_EQ(cx::memview::decodeBE(bytes, 1), 0x12u);
    EXPECT_EQ(cx::memview::decodeBE(bytes, 3), 0x123456u);
    EXPECT_EQ(cx::memview::decodeBE(bytes, 4), 0x12345678u);
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Only the low two bytes of the value are written, high byte first: 0xABCDEF01 gives EF then
    // 01.
    cx::memview::encodeBE(out, 2, 0xABCDEF01u);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[2], 0xEE) << "only n bytes are written";
    cx::memview::encodeBE(out, 4, 0x89ABCDEFu);
    EXPECT_EQ(cx::memview::decodeBE(out, 4), 0x89ABCDEFu);
}

TEST(MemoryViewCells, HexCellsHaveTwoDigitsPerByte)
{
    // A cell prints exactly two uppercase digits per byte of its width, dropping higher bytes:
    // 0x1234 at width 1 is "34".
    EXPECT_EQ(cx::memview::hexCell(0x1234, 1), "34");
    EXPECT_EQ(cx::memview::hexCell(5, 2), "0005");
    EXPECT_EQ(cx::memview::hexCell(0x12345678, 3), "345678");
    EXPECT_EQ(cx::memview::hexCell(0x12345678, 4), "12345678");
    EXPECT_EQ(cx::memview::hexCell(0xab, 1), "AB");
    for (int width = 1; width <= 4; ++width) {
        const uint32_t value = 0x89ABCDEFu;
        const std::string text = cx::memview::hexCell(value, width);
        uint32_t back = 0;
        ASSERT_TRUE(cx::memview::parseCell(text, width, back)) << text;
        // The mask keeps the low 8 * width bits; width 4 uses the whole value because shifting 1u
        // by 32 bits is undefined in C++.
        EXPECT_EQ(back, width == 4 ? value : value & ((1u << (8 * width)) - 1)) << "width " << width;
    }
}

TEST(MemoryViewCells, PrintableBytesStandForThemselves)
{
    // Bytes from $20 to $7E print as themselves; everything else shows as '.'.
    EXPECT_EQ(cx::memview::asciiChar(0x20), ' ');
    EXPECT_EQ(cx::memview::asciiChar('A'), 'A');
    EXPECT_EQ(cx::memview::asciiChar(0x7E), '~');
    for (uint8_t byte : {0x00, 0x1F, 0x7F, 0x80, 0xFF})
        EXPECT_EQ(cx::memview::asciiChar(byte), '.') << (int)byte;
}

TEST(MemoryViewCells, DumpLinesGroupBytesAndShowText)
{
    const uint8_t abc[] = {0x41, 0x42, 0x00};
    // Six address digits, two spaces, groups of the given number of bytes split by single spaces,
    // then two spaces and the text between bars when the last argument is true.
    EXPECT_EQ(cx::memview::formatDumpLine(0x1000, abc, 3, 1, true), "001000  41 42 00  |AB.|");
    EXPECT_EQ(cx::memview::formatDumpLine(0x1000, abc, 3, 2, true), "001000  4142 00  |AB.|");
    // With group 4 and only 3 bytes, each byte stands alone rather than forming a partial group of
    // three.
    EXPECT_EQ(cx::memview::formatDumpLine(0x1000, abc, 3, 4, false), "001000  41 42 00")
        << "a short tail prints a byte a group";
    const uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 0x7E};
    EXPECT_EQ(cx::memview::formatDumpLine(0xABF00400, eight, 8, 4, true),
              "F00400  01020304 0506077E  |.......~|")
        << "the address is cut to 24 bits";
    // Even with no bytes the line keeps its separators and empty bars.
    EXPECT_EQ(cx::memview::formatDumpLine(0, eight, 0, 1, true), "000000   ||") << "no bytes";
}

// As the cases expect, a row holds a power-of-two number of whole cells that fits the available
// space and keeps the row at 16 bytes, but never fewer than one cell: width 1 in 100 at 20 per
// cell fits 5 cells and gets 4; width 3 in 1000 gets 4 cells, 12 bytes; width 32 gets a single
// 32-byte cell; a cell size of zero or less gives one cell.
TEST(MemoryViewGrid, RowsHoldOneTwoFourEightOrSixteenBytesAndAWholeCell)
{
    struct {
        uint32_t width;
        float available, cell;
        uint32_t bytes;
    } cases[] = {
        {1, 1000, 20, 16}, {1, 100, 20, 4},  {1, 19, 20, 1},  {1, 40, 20, 2},  {1, 159, 20, 4},
        {2, 1000, 40, 16}, {4, 1000, 80, 16}, {4, 170, 80, 8}, {4, 81, 80, 4},  {3, 1000, 60, 12},
        {1, 100, 0, 1},    {4, 100, -5, 4},   {0, 1000, 10, 16}, {32, 1000, 10, 32}, {8, 1000, 10, 16},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::memview::bytesPerRowFor(c.width, c.available, c.cell), c.bytes)
            << "width " << c.width << " available " << c.available << " cell " << c.cell;
}

// Built once as a function-local static, so each test shares the same list.
const std::vector<cx_debug_region> &MvTextRegions()
{
    static const std::vector<cx_debug_region> regions = {
        {"DRAM", 0x000000, 0x200000, CX_DEBUG_REGION_RAM, 0},
        {"BUTCH", 0xDFFF00, 0x100, CX_DEBUG_REGION_REGISTERS | CX_DEBUG_REGION_NEVER_WRITABLE, 0},
        {"BIOS", 0xE00000, 0x20000, CX_DEBUG_REGION_ROM, 0},
        {"TOM regs", 0xF00000, 0x400, CX_DEBUG_REGION_REGISTERS, 0},
        {"Shadow", 0x1F0000, 0x100, CX_DEBUG_REGION_RAM, 0}, // inside DRAM: DRAM comes first
        {"Top", 0xFFFF00, 0x100, 0, 0},
    };
    return regions;
}

// regionIndexAt returns the first region holding the address, or -1; a region's end is exclusive,
// so $200000 falls outside DRAM, and $1F0010 lands in DRAM although Shadow also holds it.
TEST(MemoryViewRegions, LookupsTakeTheFirstHoldingRegion)
{
    const auto &regions = MvTextRegions();
    EXPECT_EQ(cx::memview::regionIndexAt(regions, 0), 0);
    EXPECT_EQ(cx::memview::regionIndexAt(regions, 0x1F0010), 0);
    EXPECT_EQ(cx::memview::regionIndexAt(regions, 0x1FFFFF), 0);
    EXPECT_EQ(cx::memview::regionIndexAt(regions, 0x200000), -1);
    EXPECT_EQ(cx::memview::regionIndexAt(regions, 0xDFFFFF), 1);
    EXPECT_EQ(cx::memview::regionIndexAt(regions, 0xFFFFFF), 5);
    EXPECT_EQ(cx::memview::regionIndexAt({}, 0), -1);

    const cx_debug_region &dram = regions[0];
    // clampToRegion gives how many of the requested bytes lie inside the region: from $1FFFF0 only
    // $10 remain before $200000, and a start below the base or at the end gives 0.
    EXPECT_EQ(cx::memview::clampToRegion(dram, 0x1FFFF0, 0x100), 0x10u);
    EXPECT_EQ(cx::memview::clampToRegion(dram, 0x1000, 0x100), 0x100u);
    EXPECT_EQ(cx::memview::clampToRegion(dram, 0x200000, 4), 0u);
    EXPECT_EQ(cx::memview::clampToRegion(regions[2], 0x100, 4), 0u) << "below the base";
    const cx_debug_region high = {"high", 0xFFFFFF00u, 0x100, 1, 0};
    // $FFFFFFF0 + $100 would pass 4 GiB; the result is still $10 up to the region's end.
    EXPECT_EQ(cx::memview::clampToRegion(high, 0xFFFFFFF0u, 0x100), 0x10u) << "no wrap at 4 GiB";

    // rowCount rounds up, so 17 bytes at 16 per row need 2 rows; zero bytes per row gives 0 rows;
    // 0xFFFFFFFF bytes give 0x10000000 rows without overflowing.
    EXPECT_EQ(cx::memview::rowCount(dram, 16), 0x20000u);
    EXPECT_EQ(cx::memview::rowCount({"odd", 0, 17, 1, 0}, 16), 2u);
    EXPECT_EQ(cx::memview::rowCount(dram, 0), 0u);
    EXPECT_EQ(cx::memview::rowCount({"full", 0, 0xFFFFFFFFu, 1, 0}, 16), 0x10000000u);
}

// Never-writable wins over registers, ROM wins over RAM, and a region without flags has an empty
// text.
TEST(MemoryViewRegions, KindTextsFollowTheStrongestFlag)
{
    const auto &regions = MvTextRegions();
    EXPECT_EQ(cx::memview::regionKindText(regions[0]), "RAM");
    EXPECT_EQ(cx::memview::regionKindText(regions[1]), "blocked (never written)");
    EXPECT_EQ(cx::memview::regionKindText(regions[2]), "read-only");
    EXPECT_EQ(cx::memview::regionKindText(regions[3]), "registers");
    EXPECT_EQ(cx::memview::regionKindText(regions[5]), "");
    EXPECT_EQ(cx::memview::regionKindText({"x", 0, 1, CX_DEBUG_REGION_RAM | CX_DEBUG_REGION_ROM, 0}), "read-only");
}

// On success the message is cleared and the address and region index are set; failures are checked
// only by their message: unmapped, above 24 bits, or not hex at all, the last also covering nine
// digits.
TEST(MemoryViewRegions, GotoFindsTheRegionOrSaysWhy)
{
    struct {
        const char *text;
        bool ok;
        uint32_t address;
        int region;
        const char *message;
    } cases[] = {
        {"1F0000", true, 0x1F0000, 0, ""},
        {" $F00020", true, 0xF00020, 3, ""},
        {"0xFFFFFF", true, 0xFFFFFF, 5, ""},
        {"200000", false, 0, 0, "$200000 is not mapped to anything"},
        {"$a", true, 0xA, 0, ""},
        {"1000000", false, 0, 0, "the Jaguar bus is 24 bit: use an address up to $FFFFFF"},
        {"FFFFFFFF", false, 0, 0, "the Jaguar bus is 24 bit: use an address up to $FFFFFF"},
        {"", false, 0, 0, "type a hex address, e.g. 1F0000 or $F00400"},
        {"main", false, 0, 0, "type a hex address, e.g. 1F0000 or $F00400"},
        {"123456789", false, 0, 0, "type a hex address, e.g. 1F0000 or $F00400"},
    };
    for (const auto &c : cases) {
        // The markers show that a successful lookup really writes both outputs.
        uint32_t address = kMvTextUntouched;
        int region = -7;
        std::string message = "old";
        EXPECT_EQ(cx::memview::resolveGoto(MvTextRegions(), c.text, address, region, message), c.ok) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(region, c.region) << c.text;
        }
    }
}

}  // namespace
