/*
 * Checks the fixed table of code point ranges that the interface needs, the lenient UTF-8 walk in
 * nonAsciiCodepoints, and two glyph checks run on font bytes. The fonts are either synthetic ones
 * from fontfix, whose glyph sets are chosen per test, or DejaVu Sans when it is installed.
 * dataCoversText answers yes or no for a text against bytes in memory. missingGlyphs opens a file
 * and returns the asked code points it lacks, keeping their order and duplicates. Any file or face
 * that cannot be used counts as lacking all of them.
 */
#include "fonts/fonts.h"
#include "tests/frontend/fonts/font_outline_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Codepoints = std::vector<uint32_t>;

TEST(FontCoverage, RequiredRangesInTheirOrder)
{
    // Inclusive [first, last] pairs, kept in this order. A single code point is written as a pair
    // with equal ends, as with 0x2713.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x2010, 0x2027}, {0x2030, 0x203A},
        {0x2190, 0x2193}, {0x2605, 0x2606}, {0x2713, 0x2713}, {0x25B6, 0x25B6},
    };
    EXPECT_EQ(cx::fonts::requiredRanges(), expected);
    // One list for the whole program.
    EXPECT_EQ(&cx::fonts::requiredRanges(), &cx::fonts::requiredRanges());
}

TEST(FontCoverage, InRequiredRanges)
{
    // Both ends of each range count as inside. 0x20 and 0x7E are in while 0x1F and 0x7F are out,
    // and the astral 0x1F600 is in no range.
    const struct {
        uint32_t cp;
        bool in;
    } cases[] = {
        {0x1F, false},   {0x20, true},    {0x7E, true},    {0x7F, false}, {0x9F, false},
        {0xA0, true},    {0x17F, true},   {0x180, false},  {0x2027, true}, {0x2028, false},
        {0x203A, true},  {0x2193, true},  {0x2194, false}, {0x25B6, true}, {0x25B7, false},
        {0x2604, false}, {0x2606, true},  {0x2713, true},  {0x2714, false}, {0x1F600, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::inRequiredRanges(c.cp), c.in) << std::hex << c.cp;
}

TEST(FontCoverage, NonAsciiCodepoints)
{
    // ASCII bytes are dropped and repeats are kept. If a lead byte needs more bytes than remain,
    // the walk ends, so "\xf0\xc3\xa9" yields nothing. If enough bytes remain but one is not a
    // continuation, only the lead is skipped and decoding resumes on the next byte. Stray
    // continuation bytes and leads F8 to FF are skipped, while over-long forms and surrogates
    // decode as they stand.
    const struct {
        const char *name;
        std::string text;
        Codepoints cps;
    } cases[] = {
        {"ASCII only", "plain text", {}},
        {"e acute and an emoji", "a\xc3\xa9\xf0\x9f\x98\x80", {0xE9, 0x1F600}},
        {"euro, repeated", "\xe2\x82\xac x \xe2\x82\xac", {0x20AC, 0x20AC}},
        {"cut off in a 3-byte sequence", "\xc3\xa9z\xe2\x82", {0xE9}},
        {"a sequence longer than the rest ends the walk", "\xf0\xc3\xa9", {}},
        {"a lone continuation byte", "\x80\xc3\xa9", {0xE9}},
        {"a broken sequence skips only its lead", "\xc3z\xc3\xa9", {0xE9}},
        {"lead bytes F8 to FF", "\xf8\xff\xc3\xa9", {0xE9}},
        {"no checks for over-long forms", "\xc0\x80", {0}},
        {"nor for surrogates", "\xed\xa0\x80", {0xD800}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::fonts::nonAsciiCodepoints(c.text), c.cps) << c.name;
}

bool CoverageCovers(const std::string &font, const std::string &text, int face = 0)
{
    return cx::fonts::dataCoversText((const uint8_t *)font.data(), font.size(), face, text);
}

// Spaces, tabs and newlines need no glyph, and an empty text is covered. Any other code point
// without a glyph fails the whole text, whether it is ASCII 'q' or è.
TEST(FontCoverage, DataCoversText)
{
    // A, e, z, x, é and the euro sign; no glyph for the blank.
    const std::string font = fontfix::LatinFont({'z', 'x', 0xE9, 0x20AC});
    EXPECT_TRUE(CoverageCovers(font, "Ae"));
    EXPECT_TRUE(CoverageCovers(font, "Ae z\tx\n"));
    EXPECT_TRUE(CoverageCovers(font, "\xc3\xa9 \xe2\x82\xac"));
    EXPECT_TRUE(CoverageCovers(font, ""));
    EXPECT_FALSE(CoverageCovers(font, "Aq"));
    EXPECT_FALSE(CoverageCovers(font, "e\xc3\xa8"));
    EXPECT_FALSE(CoverageCovers(fontfix::LatinFont({'z'}), "\xe2\x82\xac"));
    // A malformed sequence is skipped, not looked up.
    EXPECT_TRUE(CoverageCovers(font, "A\x80\xc3"));
}

// Each input fails to open: null data, the file cut to 255 bytes, face 1 of a single-face file,
// 300 zero bytes, and a font without its hhea table.
TEST(FontCoverage, DataCoversTextRefusesWhatCannotBeOpened)
{
    const std::string font = fontfix::LatinFont();
    EXPECT_FALSE(cx::fonts::dataCoversText(nullptr, 0, 0, "A"));
    EXPECT_FALSE(CoverageCovers(font.substr(0, 255), "A"));
    EXPECT_FALSE(CoverageCovers(font, "A", 1));
    EXPECT_FALSE(CoverageCovers(std::string(300, '\0'), "A"));
    std::vector<fontfix::Table> tables = fontfix::OutlineTables({'A', 'e'});
    fontfix::DropTable(tables, "hhea");
    EXPECT_FALSE(CoverageCovers(fontfix::SingleFont(tables), "A"));
}

TEST(FontCoverage, AstralCodePointsThroughAFormat12Map)
{
    // The third argument requests the map form that can hold code points above 0xFFFF. U+1F600 is
    // found, and the next code point, which is not in the map, is not.
    const std::string font = fontfix::SingleFont(fontfix::OutlineTables({'A', 'e', 0x1F600}, {}, true));
    EXPECT_TRUE(CoverageCovers(font, "\xf0\x9f\x98\x80"));
    EXPECT_FALSE(CoverageCovers(font, "\xf0\x9f\x98\x81"));
}

// Adds Path and WriteFile over a per-test temporary directory.
class FontMissingGlyphs : public TempDirTest
{
};

TEST_F(FontMissingGlyphs, ListsWhatTheFaceLacksInOrder)
{
    WriteFile(Path("f.ttf"), fontfix::LatinFont({0xE9}));
    const Codepoints asked = {0x20AC, 'A', 0x20AC, 0xE9, 'q', 0xFFFFFFFF};
    // The result keeps the asked order and duplicates: both euro signs are listed, and 'A' and é
    // are dropped. 0xFFFFFFFF, beyond Unicode, is simply reported missing.
    EXPECT_EQ(cx::fonts::missingGlyphs(Path("f.ttf"), 0, asked), (Codepoints{0x20AC, 0x20AC, 'q', 0xFFFFFFFF}));
    EXPECT_EQ(cx::fonts::missingGlyphs(Path("f.ttf"), 0, {}), Codepoints{});
}

TEST_F(FontMissingGlyphs, EverythingIsMissingWhenTheFileDoesNotServe)
{
    const Codepoints asked = {'A', 0xE9, 'A'};
    WriteFile(Path("f.ttf"), fontfix::LatinFont({0xE9}));
    WriteFile(Path("junk.ttf"), std::string(400, 'j'));
    // A directory with a font name, an empty file grown to that size, junk bytes and a missing
    // file each make missingGlyphs return the asked list unchanged, duplicate 'A' included.
    std::filesystem::create_directory(Path("folder.ttf"));
    WriteFile(Path("big.ttf"), "");
    std::filesystem::resize_file(Path("big.ttf"), 50331649);
    for (const std::string &path : {Path("missing.ttf"), Path("junk.ttf"), Path("folder.ttf"), Path("big.ttf")})
        EXPECT_EQ(cx::fonts::missingGlyphs(path, 0, asked), asked) << path;
    // Face 3 does not exist in a single-face file, so even a good file reports everything missing.
    EXPECT_EQ(cx::fonts::missingGlyphs(Path("f.ttf"), 3, asked), asked);
}

TEST(FontCoverageInstalled, DejaVuSansCoversAccentsAndTheEuro)
{
    const std::string path = fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf");
    if (path.empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (scripts/deps.sh installs fonts-dejavu-core)";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(cx::readFile(path, bytes));
    EXPECT_TRUE(cx::fonts::dataCoversText(bytes.data(), bytes.size(), 0, "Caf\xc3\xa9 \xe2\x82\xac 5"));
    EXPECT_EQ(cx::fonts::missingGlyphs(path, 0, {0xE9, 0x20AC, 'A'}), Codepoints{});
    // DejaVu Sans has no CJK ideographs.
    EXPECT_EQ(cx::fonts::missingGlyphs(path, 0, {0xE9, 0x4E00}), Codepoints{0x4E00});
}

}  // namespace
