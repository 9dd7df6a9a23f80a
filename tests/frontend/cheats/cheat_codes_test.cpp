// Cheat codes: validation against the core's own parser, one-time writes into
// main RAM, RAM bytes turned into codes, adjustable values, typed numbers and
// the title forms that match cheat files to games.
#include "cheats/cheats.h"

#include "machine/cheat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One callback from writeCheatOnce: the address, the value and the write size in bytes.
struct CodeWrite {
    uint32_t address, value;
    uint8_t size;
    // Equality lets EXPECT_EQ compare whole vectors of writes in order.
    bool operator==(const CodeWrite &o) const { return address == o.address && value == o.value && size == o.size; }
};

// Collects the writes in call order; result receives writeCheatOnce's return value, so a refused
// code shows up as false with an empty vector.
std::vector<CodeWrite> CodeWritesOf(const std::string &code, bool *result)
{
    std::vector<CodeWrite> writes;
    *result = cx::writeCheatOnce(code, [&](uint32_t a, uint32_t v, uint8_t s) { writes.push_back({a, v, s}); });
    return writes;
}

TEST(CheatCodeValidation, SegmentsCountsAndMessages)
{
    const std::string cannot = "' (expected hex ADDRESS:VALUE, e.g. 00007D3D:05)";
    // The length rule counts a whole segment: "0000A000:" is 9 characters, so 54 zeros plus "1"
    // make 64 and are refused, while 52 dashes plus "01" make 63 and pass. The message quotes the
    // first unreadable segment after trimming, so "zz" is reported and the later GG never is.
    const struct {
        std::string code;
        bool ok;
        uint32_t count;
        std::string message;
    } cases[] = {
        {"00007D3D:05++0000A000:FF\r\n", true, 2, ""},
        {"00007D3D:05", true, 1, ""},
        {" \t00007D3D:05 \v\n\f0000A000:FF+\n\n+", true, 2, ""},  // trimmed segments, blank lines
        {"+ \n", false, 0, "empty code"},
        {"", false, 0, "empty code"},
        {"X", false, 0, "the core cannot read 'X" + cannot},
        {"00007D3D:05+ zz +0000A000:GG", false, 0, "the core cannot read 'zz" + cannot},
        {"0000A000:" + std::string(54, '0') + "1", false, 0, "a code segment is longer than 63 characters"},
        {"0000A000:" + std::string(52, '-') + "01", true, 1, ""},  // 63 characters
        // A NUL byte would end the code for the core.
        {std::string("00007D3D:05\0+0000A000:FF", 24), false, 0,
         "the core cannot read '" + std::string("00007D3D:05\0", 12) + cannot},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Sentinels show which outputs get written: count only on success, message only on
        // failure.
        uint32_t count = 99;
        std::string message = "untouched";
        EXPECT_EQ(cx::validateCode(c.code, &count, &message), c.ok);
        if (c.ok) {
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(message, "untouched");
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(cx::validateCode(c.code), c.ok);  // the outputs are optional
    }
}

// The digit-count rules belong to the core: validation gives its verdict.
TEST(CheatCodeValidation, FollowsTheCoreParserForEveryDigitCount)
{
    // Each pair holds a valid code and a near miss; the comment numbers count hex digits, with the
    // miss's count in parentheses where it differs.
    const struct {
        const char *code;
        bool ok;
    } cases[] = {
        {"00FF1234", true},         {"00FF12/4", false},        // 8
        {"00FF123456", true},       {"00FF12345G", false},      // 10 without a split mark
        {"0000FF12:34", true},      {"00FF1 23456", false},     // 10 split
        {"0000FF12:3456", true},    {"0000FF12:345", false},    // 12 (11)
        {"00FF12:34567890", true},  {"00FF12:3456789", false},  // 14 (13)
        {"0000FF12:34567890", true}, {"0000FF12:345678901", false},  // 16 (17)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        uint32_t a, v, s;
        // cheat_parse_one returns 1 or 0, and validateCode must give the same verdict for every
        // case.
        EXPECT_EQ(cheat_parse_one(c.code, &a, &v, &s), c.ok ? 1 : 0);
        EXPECT_EQ(cx::validateCode(c.code), c.ok);
    }
}

TEST(CheatWriteOnce, AcceptedCodeWritesEachSegmentInOrder)
{
    bool result = false;
    // Newlines split segments as '+' does, and the size follows the value's digits: 2 give a byte,
    // 4 a word and 8 a long, so 0000200A:1234 writes 2 bytes.
    const std::vector<CodeWrite> writes = CodeWritesOf("00001000:01+0000200A:1234\n0100FF12:56789ABC+001FFFFF:EE", &result);
    EXPECT_TRUE(result);
    const std::vector<CodeWrite> want = {
        {0x1000, 0x01, 1}, {0x200A, 0x1234, 2}, {0xFF12, 0x56789ABC, 4}, {0x1FFFFF, 0xEE, 1}};
    EXPECT_EQ(writes, want);
    // A long at 0x1FFFFC covers up to 0x1FFFFF, the last byte before 0x200000.
    EXPECT_TRUE(cx::canApplyCheatOnce("001FFFFC:00000001"));  // the last long of main RAM
}

TEST(CheatWriteOnce, RefusedCodesWriteNothing)
{
    std::string many;
    for (int i = 0; i < 257; i++)
        many += (i ? "+" : "") + std::string("00001000:01");
    uint32_t count = 0;
    // 257 segments still pass validation, so the refusal below comes from writeCheatOnce's own
    // limit.
    ASSERT_TRUE(cx::validateCode(many, &count));
    EXPECT_EQ(count, 257u);

    const struct {
        const char *name;
        std::string code;
    } cases[] = {
        {"257 segments", many},
        {"long at 0x1FFFFE", "001FFFFE:00000001"},
        {"word at 0x1FFFFF", "001FFFFF:0001"},
        {"a bad write after good ones", "00001000:01+00002000:02+001FFFFE:00000001"},
        {"invalid", "00001000:01+zz"},
        {"empty", ""},
        // Valid once trimmed, but the core reads segments untrimmed and
        // skips one longer than 63 characters.
        {"overlong before trimming", std::string(60, ' ') + "00001000:01+00002000:02"},
    };
    // A refusal writes nothing at all, even when earlier segments were valid, and
    // canApplyCheatOnce agrees with writeCheatOnce in every case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool result = true;
        EXPECT_TRUE(CodeWritesOf(c.code, &result).empty());
        EXPECT_FALSE(result);
        EXPECT_FALSE(cx::canApplyCheatOnce(c.code));
    }
    // A default-constructed writer gets no call, and the result is false.
    EXPECT_FALSE(cx::writeCheatOnce("00001000:01", cx::CheatWriter()));
}

TEST(CheatMemoryCode, BytesBecomeSegmentsByAlignment)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    const struct {
        uint32_t start;
        size_t count;
        const char *code;
    } cases[] = {
        {0x1001, 4, "00001001:12+00001002:3456+00001004:78"},
        {0x1000, 0, ""},
        {0x1000, 1, "00001000:12"},
        {0x1000, 3, "00001000:1234+00001002:56"},
        {0x1002, 6, "00001002:12345678+00001006:9ABC"},  // a long at an address not a multiple of 4
        {0x1003, 5, "00001003:12+00001004:3456789A"},
        {0xFFFFFF, 2, "00FFFFFF:12+00000000:34"},  // wraps to 24 bits
        {0x12345678, 2, "00345678:1234"},
    };
    // Each segment takes the widest size its address allows: from 0x1001, the odd address takes
    // one byte, 0x1002 a word (34 56), and 0x1004 the single byte left. Addresses keep 24 bits, so
    // 0xFFFFFF is followed by 0 and 0x12345678 becomes 0x345678.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const std::string code = cx::memoryCheatToCode(c.start, bytes, c.count);
        EXPECT_EQ(code, c.code);
        if (c.count) {
            EXPECT_TRUE(cx::validateCode(code));
        }
    }
    // Null bytes give an empty code even though the count is non-zero.
    EXPECT_EQ(cx::memoryCheatToCode(0x1000, nullptr, 4), "");
}

TEST(CheatValueCode, AcceptsRangeStepAndChoices)
{
    cx::CheatValue v;
    EXPECT_FALSE(v.accepts(0));  // no width: nothing adjustable
    EXPECT_EQ(v.code(0), "");

    v.width = 2;
    v.address = 0x101;
    v.min = 10;
    v.max = 100;
    v.step = 5;
    // With min 10 and step 5, 12 is in range but off the step, and 105 is on the step but over
    // max.
    EXPECT_TRUE(v.accepts(10));
    EXPECT_TRUE(v.accepts(100));
    EXPECT_FALSE(v.accepts(9));
    EXPECT_FALSE(v.accepts(12));
    EXPECT_FALSE(v.accepts(105));
    // 0x14 over two bytes, big-endian, is 00 then 14, written as one byte segment at 0x101 and one
    // at 0x102; with bigEndian false the order flips.
    EXPECT_EQ(v.code(0x14), "00000101:00+00000102:14");
    v.bigEndian = false;
    EXPECT_EQ(v.code(0x14), "00000101:14+00000102:00");
    // A value that accepts() refuses produces no code.
    EXPECT_EQ(v.code(12), "");

    // With choices set, only the listed values are accepted: 20 fits range and step but is not a
    // choice, and step 0 refuses even a listed one.
    v.choices = {{15, "Few"}, {50, "Many"}};
    EXPECT_TRUE(v.accepts(50));
    EXPECT_FALSE(v.accepts(20));
    v.step = 0;
    EXPECT_FALSE(v.accepts(50));

    cx::CheatValue longValue;
    longValue.width = 4;
    longValue.address = 0x2000;
    longValue.max = 0xFFFFFFFF;
    // A long at 0x2000 comes out as one segment.
    EXPECT_EQ(longValue.code(0x11223344), "00002000:11223344");
}

TEST(CheatTypedValue, ParsesDecimalAndHexWithinThirtyTwoBits)
{
    const struct {
        const char *text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"0", true, 0},
        {" 42 ", true, 42},
        {"0x1F", true, 0x1F},
        {"0XfF", true, 0xFF},
        {"007", true, 7},
        {"4294967295", true, 0xFFFFFFFF},
        {"0xFFFFFFFF", true, 0xFFFFFFFF},
        {"4294967296", false, 0},
        {"18446744073709551615", false, 0},  // fits 64 bits, not 32
        {"18446744073709551616", false, 0},  // beyond 64 bits
        {"0x10000000000000000", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        {"0x1G", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1 2", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The sentinel shows that out is left unchanged whenever parsing fails.
        uint32_t out = 0xA5A5A5A5;
        EXPECT_EQ(cx::parseCheatValue(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 0xA5A5A5A5u);
    }
}

TEST(CheatTitles, NormalizedAndSlugForms)
{
    // The normalized form keeps only lower-case letters and digits outside brackets, while the
    // slug keeps bracket contents and joins the words with single dashes. In "[x(y]z)w" one depth
    // counter rises at '[' and '(' and falls at ']' and ')', so only w is outside; a closer at
    // depth zero is ignored.
    const struct {
        std::string text, normalized, slug;
    } cases[] = {
        {"Alien vs Predator (World) [!]", "alienvspredator", "alien-vs-predator-world"},
        {"Tempest 2000 (World)", "tempest2000", "tempest-2000-world"},
        {"  --Doom--  ", "doom", "doom"},
        {"a)b]c", "abc", "a-b-c"},            // closing brackets with nothing open
        {"[x(y]z)w", "w", "x-y-z-w"},         // one counter for both kinds
        {"Caf\xC3\xA9 Racer", "cafracer", "caf-racer"},  // bytes of 0x80 and above separate
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cx::normalizeTitle(c.text), c.normalized);
        EXPECT_EQ(cx::slugify(c.text), c.slug);
    }
}

}  // namespace
