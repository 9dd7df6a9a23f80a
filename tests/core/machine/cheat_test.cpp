// Cheat codes: the parser's forms, the list built from cheat texts, and the
// pokes applied after every field.
#include "machine/cheat.h"
#include "tests/support/libretro_fixture.h"

#include <string>
#include <vector>

namespace {

// One parser row: whether the code is accepted and, if so, the expected address, value and size in
// bytes.
struct ParseCase
{
    const char *code;
    int ok;
    uint32_t address, value, size;
};

// Hex digits are counted while blanks and the marks ':', '-' and '.' are ignored. Without a
// separator, 8 digits split 6 + 2, 10 split 6 + 4, 14 split 6 + 8, and 16 split 8 + 8. With a
// separator, the split falls at the last one, the left side needs 6 or 8 digits and the right side
// 2, 4 or 8. An 8-digit address loses its top two digits.
const ParseCase kParseCases[] = {
    {"00FF1234", 1, 0x00FF12, 0x34, 1},
    {"00FF12:34", 1, 0x00FF12, 0x34, 1},
    {"00FF12-34", 1, 0x00FF12, 0x34, 1},
    {"00 FF 12 34", 1, 0x00FF12, 0x34, 1},
    {"  \t00ff1234", 1, 0x00FF12, 0x34, 1},          // leading blanks, lower case
    {"00FF123456", 1, 0x00FF12, 0x3456, 2},          // ten digits without marks: word
    {"00FF12 3456", 1, 0x00FF12, 0x3456, 2},
    {"00FF12 \t 3456", 1, 0x00FF12, 0x3456, 2},      // the value starts after the blank run
    {"0000FF12 34", 1, 0x00FF12, 0x34, 1},           // eight + two: byte
    {"0000FF12.34", 1, 0x00FF12, 0x34, 1},
    {"00.FF12:3456", 1, 0x00FF12, 0x3456, 2},        // split at the last separator
    {"00FF12:34567890", 1, 0x00FF12, 0x34567890, 4},
    {"0100FF12:5678", 1, 0x00FF12, 0x5678, 2},       // top address digits dropped
    {"ABCDEF12345678", 1, 0xABCDEF, 0x12345678, 4},
    {"FFABCDEF12345678", 1, 0xABCDEF, 0x12345678, 4},
    {"00FF123", 0, 0, 0, 0},                                  // 7 digits
    {"00FF12345", 0, 0, 0, 0},                                // 9 digits
    {"00FF123456789", 0, 0, 0, 0},                            // 13 digits
    {"00FF1234567890ABC", 0, 0, 0, 0},                        // 17 digits
    {"00FG1234", 0, 0, 0, 0},
    {"00FF12/34", 0, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {"   ", 0, 0, 0, 0},
    {"00FF1 23456", 0, 0, 0, 0},                              // ten digits split 5 + 5
    {"000FF12 345", 0, 0, 0, 0},                              // 7 + 3
    {":00FF123456", 0, 0, 0, 0},                              // the only separator is first
    {"00FF123456:", 0, 0, 0, 0},                              // nothing after the separator
};

TEST(CheatParse, CodesParseByDigitCountAndSplit)
{
    for (const ParseCase &c : kParseCases) {
        // The outputs start as sentinels and are only checked on success. ASSERT_EQ stops the test
        // at the first code whose accept/refuse result is wrong.
        uint32_t address = 0xDEAD, value = 0xBEEF, size = 99;
        ASSERT_EQ(cheat_parse_one(c.code, &address, &value, &size), c.ok) << '"' << c.code << '"';
        if (!c.ok)
            continue;
        EXPECT_EQ(address, c.address) << c.code;
        EXPECT_EQ(value, c.value) << c.code;
        EXPECT_EQ(size, c.size) << c.code;
    }
}

TEST(CheatParse, MissingArgumentsAndOverlongPartsAreRefused)
{
    uint32_t a, v, s;
    // A null code, or any null output pointer, is refused.
    EXPECT_EQ(cheat_parse_one(nullptr, &a, &v, &s), 0);
    EXPECT_EQ(cheat_parse_one("00FF1234", nullptr, &v, &s), 0);
    EXPECT_EQ(cheat_parse_one("00FF1234", &a, nullptr, &s), 0);
    EXPECT_EQ(cheat_parse_one("00FF1234", &a, &v, nullptr), 0);
    // A value part of 96 characters (four digits padded with separators).
    std::string code = "00FF12 " + std::string(92, '-') + "3456";
    EXPECT_EQ(cheat_parse_one(code.c_str(), &a, &v, &s), 0);
    code = "00FF12 " + std::string(91, '-') + "3456";  // 95: accepted
    EXPECT_EQ(cheat_parse_one(code.c_str(), &a, &v, &s), 1);
    EXPECT_EQ(v, 0x3456u);
}

// One call of the apply callback, recorded so that a whole list's pokes can be compared in order.
struct Poke
{
    uint32_t address, value, size;
    bool operator==(const Poke &o) const { return address == o.address && value == o.value && size == o.size; }
};

// Callback for cheat_list_apply: user points at the vector collecting the pokes.
void Record(uint32_t address, uint32_t value, uint32_t size, void *user)
{
    ((std::vector<Poke> *)user)->push_back({address, value, size});
}

std::vector<Poke> Applied(const CheatList &list)
{
    std::vector<Poke> out;
    cheat_list_apply(&list, Record, &out);
    return out;
}

class CheatListTest : public testing::Test
{
protected:
    // The list starts empty before each test.
    void SetUp() override { cheat_list_reset(&list); }
    CheatList list;
};

TEST_F(CheatListTest, TextSplitsOnPlusAndLineBreaks)
{
    cheat_list_set(&list, 0, 1, "00FF1234+00FF1356");
    EXPECT_EQ(Applied(list), (std::vector<Poke>{{0x00FF12, 0x34, 1}, {0x00FF13, 0x56, 1}}));

    // Codes are separated by '\n', '\r\n', '\r' and '+'. Empty pieces such as "++" add nothing.
    // Index 1's four entries follow index 0's two, and each entry keeps the index it was set with.
    cheat_list_set(&list, 1, 1, "00001001\n00001002\r\n+00001003\r00001004++");
    const std::vector<Poke> expected = {{0x00FF12, 0x34, 1}, {0x00FF13, 0x56, 1}, {0x000010, 0x01, 1},
                                        {0x000010, 0x02, 1}, {0x000010, 0x03, 1}, {0x000010, 0x04, 1}};
    EXPECT_EQ(Applied(list), expected);
    for (uint32_t i = 0; i < list.count; i++) {
        EXPECT_EQ(list.entries[i].index, i < 2 ? 0 : 1);
        EXPECT_EQ(list.entries[i].enabled, 1);
    }
}

TEST_F(CheatListTest, InvalidAndOverlongPiecesAreSkipped)
{
    // 64 characters: 8 digits padded with blanks; skipped although it parses.
    const std::string longPiece = std::string(56, ' ') + "00FF1234";
    const std::string okPiece = std::string(55, ' ') + "00FF1299";  // 63 characters
    const std::string text = longPiece + "+G0001234+" + okPiece + "+00FF12345";
    cheat_list_set(&list, 7, 1, text.c_str());
    EXPECT_EQ(Applied(list), (std::vector<Poke>{{0x00FF12, 0x99, 1}}));
}

TEST_F(CheatListTest, SettingAnIndexAgainReplacesOnlyItsEntries)
{
    // Setting index 3 again drops its two entries and appends the new one at the end, so index 4's
    // entry now comes before it.
    cheat_list_set(&list, 2, 1, "00000101");
    cheat_list_set(&list, 3, 1, "00000202+00000203");
    cheat_list_set(&list, 4, 1, "00000404");
    cheat_list_set(&list, 3, 1, "00000305");
    EXPECT_EQ(Applied(list), (std::vector<Poke>{{1, 1, 1}, {4, 4, 1}, {3, 5, 1}}));

    for (uint8_t enabled : {0, 2}) {  // only exactly 1 enables
        // Index 3 is set enabled first so there is something to remove. An enabled value of 0 or 2
        // then removes it without adding anything.
        cheat_list_set(&list, 3, 1, "00000305");
        cheat_list_set(&list, 3, enabled, "00000305");
        EXPECT_EQ(Applied(list), (std::vector<Poke>{{1, 1, 1}, {4, 4, 1}})) << (int)enabled;
    }
    // A null text with enabled 1 also clears the index's entries.
    cheat_list_set(&list, 2, 1, nullptr);
    EXPECT_EQ(Applied(list), (std::vector<Poke>{{4, 4, 1}}));
}

TEST_F(CheatListTest, EntriesBeyondTheListSizeAreDropped)
{
    std::string text;
    // This builds 200 codes. Index 1 fills slots 0–199, index 2 gets slots 200–255, and its other
    // 144 codes are dropped.
    for (int i = 0; i < 200; i++)
        text += "00100000+";
    cheat_list_set(&list, 1, 1, text.c_str());
    cheat_list_set(&list, 2, 1, text.c_str());
    ASSERT_EQ(list.count, (uint32_t)CHEAT_LIST_MAX);
    EXPECT_EQ(list.entries[199].index, 1);
    EXPECT_EQ(list.entries[200].index, 2);
    EXPECT_EQ(list.entries[255].index, 2);
    // Freeing room lets a later text in again.
    cheat_list_set(&list, 1, 0, nullptr);
    cheat_list_set(&list, 5, 1, "00200001");
    EXPECT_EQ(list.count, 57u);
    EXPECT_EQ(list.entries[56].address, 0x002000u);
}

// Through the libretro entry points: the poke holds its RAM value after every
// field, in the three sizes, and an unsupported size only warns.
class CheatRunTest : public libretrotest::LibretroTest
{
};

TEST_F(CheatRunTest, EnabledCheatsHoldRamAfterEveryField)
{
    // The codes cover all three sizes. "00100012" is a byte $12 at $001000; "00001100ABCD" is 8 +
    // 4 digits, a word at $001100; "00120011223344" is 6 + 8 digits, a long at $001200.
    START_WITH_CART();
    retro_cheat_set(0, true, "00100012+00001100ABCD+00120011223344");
    for (int field = 0; field < 3; field++) {
        // The target RAM is cleared before each field, so the values can only reappear if the
        // cheats were applied during that field.
        jaguarMainRAM[0x1000] = 0;
        SetBE16(jaguarMainRAM + 0x1100, 0);
        SetBE32(jaguarMainRAM + 0x1200, 0);
        retro_run();
        EXPECT_EQ(jaguarMainRAM[0x1000], 0x12) << field;
        EXPECT_EQ(machinetest::RamWord(0x1100), 0xABCD) << field;
        EXPECT_EQ(machinetest::RamLong(0x1200), 0x11223344u) << field;
    }
    // Once the cheat is disabled, nothing is poked, so the 0x77 survives the next field.
    retro_cheat_set(0, false, nullptr);
    jaguarMainRAM[0x1000] = 0x77;
    retro_run();
    EXPECT_EQ(jaguarMainRAM[0x1000], 0x77);
}

TEST_F(CheatRunTest, UnsupportedSizeWarnsAndWritesNothing)
{
    Start();
    jaguarMainRAM[0x1000] = 0x55;
    // Size 3 writes nothing. The warning reports the address cut to 24 bits.
    cheat_write_jaguar(0x12001000, 0x99, 3, nullptr);
    EXPECT_EQ(jaguarMainRAM[0x1000], 0x55);
    EXPECT_NE(fe.FindLog("[Corvane] cheat: unsupported write size 3 at 0x001000\n", RETRO_LOG_WARN), nullptr);
}

// A code that is not understood, or one past the full list, is skipped with
// a warning naming the cheat; blank pieces between separators say nothing.
TEST_F(CheatRunTest, SkippedCodesAreReportedOnce)
{
    Start();
    CheatList list;
    cheat_list_reset(&list);
    fe.ClearRecords();
    // The pieces are one valid code, a blank piece, an empty piece, a non-hex code, and a
    // 61-character piece with 21 digits. The long piece is quoted cut short, ending in "...".
    const std::string text = "00FF1234+ +\r\n+G0001234+" + std::string(40, ' ') + "00FF12345678901234567";
    cheat_list_set(&list, 3, 1, text.c_str());
    EXPECT_EQ(Applied(list), (std::vector<Poke>{{0x00FF12, 0x34, 1}}));
    EXPECT_NE(fe.FindLog("[Corvane] cheat 3: code 'G0001234' not understood -- skipped\n", RETRO_LOG_WARN), nullptr);
    EXPECT_NE(fe.FindLog("[Corvane] cheat 3: code '                        ...' not understood -- skipped\n",
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_EQ(fe.FindLog("code '' not understood"), nullptr);
    EXPECT_EQ(fe.FindLog("code ' ' not understood"), nullptr);

    // Ten bad codes: four quoted, then one total.
    fe.ClearRecords();
    std::string bad;
    for (int i = 0; i < 10; i++)
        bad += "XYZ+";
    cheat_list_set(&list, 4, 1, bad.c_str());
    EXPECT_NE(fe.FindLog("[Corvane] cheat 4: 10 codes not understood in all -- skipped\n", RETRO_LOG_WARN), nullptr);

    std::string many;
    // 261 codes meet a list that already holds index 3's one entry. Only 255 fit, so 261 − 255 = 6
    // are reported skipped and the count stops at 256.
    for (int i = 0; i < CHEAT_LIST_MAX + 5; i++)
        many += "00100000+";
    fe.ClearRecords();
    cheat_list_set(&list, 5, 1, many.c_str());
    EXPECT_EQ(list.count, (uint32_t)CHEAT_LIST_MAX);
    EXPECT_NE(fe.FindLog("[Corvane] cheat 5: the list of 256 codes is full -- 6 codes skipped\n", RETRO_LOG_WARN),
              nullptr);
}

}  // namespace
