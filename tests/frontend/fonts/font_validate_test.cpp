/*
 * Tests for cx::fonts::validateFontData, which takes raw font bytes and a face index and either
 * accepts them or returns false with one message for the user. The fontfix fixture builds each
 * font in memory from a list of tables, and each case then edits single bytes or tables so that
 * exactly one thing breaks and its expected message can be pinned. ValidateCases feeds both the
 * per-case message test and the check that only one message mentions Latin. A separate guard test
 * covers structures that point outside the font, and also runs dataCoversText on the same bytes.
 */
#include "fonts/fonts.h"
#include "tests/frontend/fonts/font_outline_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using fontfix::Table;

// The message validateFontData gives, or "" when it accepts the bytes; an
// accepted font must leave the error text alone.
std::string ValidateMessage(const std::string &bytes, int face = 0)
{
    // The sentinel tells an untouched string from one the validator wrote, so every call checks
    // both that an accepted font writes nothing and that a refused one writes a message.
    std::string error = "untouched";
    const bool ok = cx::fonts::validateFontData((const uint8_t *)bytes.data(), bytes.size(), face, error);
    if (ok) {
        EXPECT_EQ(error, "untouched") << "success changed the error text";
        return "";
    }
    EXPECT_NE(error, "untouched") << "a refusal without a message";
    return error;
}

// These are the two code points a font must map to be accepted; cases with only one of them, or
// neither, expect the no-Latin message.
std::vector<uint32_t> ValidateLatin()
{
    return {'A', 'e'};
}

// The tables of a good font, changed by `edit`, written as a single font.
std::string ValidateEdited(void (*edit)(std::vector<Table> &))
{
    // Starting from OutlineTables leaves every other table intact, so the edit is the only fault
    // in the font.
    std::vector<Table> tables = fontfix::OutlineTables(ValidateLatin());
    edit(tables);
    return fontfix::SingleFont(tables);
}

const char *const kValidateTooSmall = "The file is too small to be a font.";
const char *const kValidateTooLarge = "The file is larger than 48 MB.";
const char *const kValidateWeb = "Web fonts (.woff / .woff2) are not supported; use a .ttf or .otf file.";
const char *const kValidateNoFace = "That font collection does not have such a face.";
const char *const kValidateNotFont = "This is not a TrueType / OpenType font file.";
const char *const kValidateTruncated = "The font file is truncated.";
const char *const kValidateDamaged = "The font file is damaged.";
const char *const kValidateTruncatedOrDamaged = "The font file is truncated or damaged.";
const char *const kValidateNoUsable = "The font has no usable outlines (a bitmap or colour-only font?).";
const char *const kValidateUnsupported = "The font file is damaged or uses an unsupported format.";
const char *const kValidateNoLatin = "The font has no Latin letters, so the interface could not be drawn with it.";
const char *const kValidateNoOutlines = "The font has no outlines (a bitmap font?).";

// One row of the shared table: bytes and face go into validateFontData, and message is the exact
// text expected back.
struct ValidateCase {
    const char *name;
    std::string bytes;
    int face;
    std::string message; // "" for accepted
};

std::vector<ValidateCase> ValidateCases()
{
    std::vector<ValidateCase> cases;
    const std::string good = fontfix::LatinFont();
    cases.push_back({"a good TrueType font", good, 0, ""});
    // 255 bytes is refused for size before any signature is read, while 256 zero bytes passes the
    // size check and fails the signature test, so 256 bytes is the smallest size that gets past
    // the size check.
    cases.push_back({"255 bytes", std::string(255, 'x'), 0, kValidateTooSmall});
    cases.push_back({"no bytes", std::string(), 0, kValidateTooSmall});
    cases.push_back({"256 zero bytes", std::string(256, '\0'), 0, kValidateNotFont});
    // Only the first four bytes change and the rest stays a valid font, so the web-font signature
    // alone decides the message.
    cases.push_back({"woff", "wOFF" + good.substr(4), 0, kValidateWeb});
    cases.push_back({"woff2", "wOF2" + good.substr(4), 0, kValidateWeb});
    cases.push_back({"a single font asked for face 1", good, 1, kValidateNoFace});
    // A single font has only face 0, and both a positive and a negative index get the same
    // refusal.
    cases.push_back({"a single font asked for face -1", good, -1, kValidateNoFace});

    const std::string pair =
        fontfix::Collection({fontfix::OutlineTables(ValidateLatin()), fontfix::OutlineTables({'A', 'e', 'x'})});
    // A two-face collection whose face 1 maps A, e and x; asking for that face is accepted.
    cases.push_back({"face 1 of a collection", pair, 1, ""});
    cases.push_back({"a collection asked for face 5", pair, 5, kValidateNoFace});
    cases.push_back({"a collection asked for face 100000", pair, 100000, kValidateNoFace});
    // Byte 16 is the collection header's entry for face 1, so that face's header now begins 4
    // bytes from the end and cannot fit its 12-byte table directory header.
    std::string cut = pair;
    fontfix::Set32(cut, 16, (uint32_t)cut.size() - 4);
    cases.push_back({"a face that starts 4 bytes before the end", cut, 1, kValidateTruncated});

    std::string none = good;
    // Byte 4 of the font header is the table count, so these edits change only how many table
    // records the validator reads.
    fontfix::Set16(none, 4, 0);
    cases.push_back({"no tables", none, 0, kValidateDamaged});
    std::string many = good;
    fontfix::Set16(many, 4, 300);
    cases.push_back({"300 tables", many, 0, kValidateDamaged});
    std::string past = good;
    // This is one more record than the bytes after the 12-byte header can hold at 16 bytes each; a
    // 1000-byte file, for example, gives 988 / 16 + 1 = 62 records, which would end at byte 1004.
    fontfix::Set16(past, 4, (uint32_t)(good.size() - 12) / 16 + 1);
    cases.push_back({"table records past the data", past, 0, kValidateDamaged});
    // The last record is the filler table, which ends exactly at the end.
    const size_t lastRecord = 12 + 16 * (fontfix::OutlineTables(ValidateLatin()).size());
    std::string longer = good;
    // Byte 12 of a record is the table length and byte 8 its offset; pushing either one past the
    // end of the file gives the same message.
    fontfix::Set32(longer, lastRecord + 12, (uint32_t)good.size());
    cases.push_back({"a table longer than the data", longer, 0, kValidateTruncatedOrDamaged});
    std::string later = good;
    fontfix::Set32(later, lastRecord + 8, (uint32_t)good.size() + 1);
    cases.push_back({"a table starting past the end", later, 0, kValidateTruncatedOrDamaged});

    // Renaming the tag instead of dropping the table keeps every offset and length as it was, so
    // only the lookup by tag fails.
    cases.push_back({"no cmap",
                     ValidateEdited([](std::vector<Table> &t) { fontfix::FindTable(t, "cmap")->tag = "cmaq"; }), 0,
                     kValidateNoUsable});
    cases.push_back({"no head",
                     ValidateEdited([](std::vector<Table> &t) { fontfix::FindTable(t, "head")->tag = "heae"; }), 0,
                     kValidateNoUsable});
    cases.push_back({"glyf without loca or CFF",
                     ValidateEdited([](std::vector<Table> &t) { fontfix::DropTable(t, "loca"); }), 0,
                     kValidateNoUsable});
    // A CFF font passes without glyf and loca, so the glyf and loca pair is demanded only when
    // there is no CFF table.
    cases.push_back({"a CFF font without glyf and loca", fontfix::SingleCffFont(fontfix::CffTables(ValidateLatin())), 0,
                     ""});
    cases.push_back({"a CID-keyed CFF font",
                     fontfix::SingleCffFont(fontfix::CffTables(ValidateLatin(), -1, fontfix::CidCffTable(3))), 0, ""});
    std::vector<Table> junkCff = fontfix::CffTables(ValidateLatin());
    // Repeated filler bytes keep the table inside the file, so the refusal comes from reading the
    // CFF data and not from the table directory.
    fontfix::FindTable(junkCff, "CFF ")->data = std::string(40, '\x07');
    cases.push_back({"an unreadable CFF table", fontfix::SingleCffFont(junkCff), 0, kValidateUnsupported});
    // The structure checks above pass without hhea, so this font fails only once the outline
    // reader runs, which gives the unsupported-format message.
    cases.push_back({"no hhea, which the outline reader needs",
                     ValidateEdited([](std::vector<Table> &t) { fontfix::DropTable(t, "hhea"); }), 0,
                     kValidateUnsupported});
    // B and f sit next to A and e but are not the two letters required, and 0x2605 adds a code
    // point outside Latin.
    cases.push_back({"a symbol font without A and e", fontfix::SingleFont(fontfix::OutlineTables({'B', 'f', 0x2605})),
                     0, kValidateNoLatin});
    cases.push_back({"A without e", fontfix::SingleFont(fontfix::OutlineTables({'A', 'E'})), 0, kValidateNoLatin});
    // Empty glyph data for A and e maps both letters to glyphs with no outline bytes at all.
    cases.push_back({"an empty A", fontfix::SingleFont(fontfix::OutlineTables(ValidateLatin(), {"", ""})), 0,
                     kValidateNoOutlines});
    // Ten zero bytes make a glyph header whose contour count and bounding box are all zero.
    std::string zeroContours(10, '\0');
    cases.push_back({"an A of no contours",
                     fontfix::SingleFont(fontfix::OutlineTables(ValidateLatin(), {zeroContours})), 0,
                     kValidateNoOutlines});
    // The third argument asks the fixture for a format 12 map, which can hold 0x1F600 because that
    // code point lies above 16 bits.
    cases.push_back({"a format 12 map",
                     fontfix::SingleFont(fontfix::OutlineTables({'A', 'e', 0x1F600}, {}, true)), 0, ""});
    // Glyph 1 is A and glyph 2 is e, as the guard cases below name them, so this A is a composite
    // made of the e; one level of components is accepted.
    cases.push_back({"an A made of the e",
                     fontfix::SingleFont(fontfix::OutlineTables(ValidateLatin(), {fontfix::CompositeGlyph({2})})), 0,
                     ""});
    return cases;
}

TEST(FontValidateData, EveryCaseGetsItsMessage)
{
    for (const ValidateCase &c : ValidateCases())
        EXPECT_EQ(ValidateMessage(c.bytes, c.face), c.message) << c.name;
}

TEST(FontValidateData, OnlyTheLatinMessageNamesLatin)
{
    // The set drops the duplicate messages in the case table; TooLarge is added by hand because no
    // table case reaches it.
    std::set<std::string> messages;
    for (const ValidateCase &c : ValidateCases())
        if (!c.message.empty())
            messages.insert(c.message);
    messages.insert({kValidateTooLarge, kValidateNoLatin});
    for (const std::string &m : messages)
        EXPECT_EQ(m.find("Latin") != std::string::npos, m == kValidateNoLatin) << m;
}

TEST(FontValidateData, SizeLimitIs48MiBInclusive)
{
    // 50331649 is 48 * 1024 * 1024 + 1, one byte over the limit.
    std::string bytes(50331649, '\0');
    EXPECT_EQ(ValidateMessage(bytes), kValidateTooLarge);
    bytes.resize(50331648);
    // Exactly the limit goes on to the signature test.
    EXPECT_EQ(ValidateMessage(bytes), kValidateNotFont);
    // At the limit the web-font signature is still recognised, so the size check runs first and
    // the signature checks come after it.
    memcpy(bytes.data(), "wOFF", 4);
    EXPECT_EQ(ValidateMessage(bytes), kValidateWeb);
}

// Structures that would lead the outline reader outside the font, or round
// in circles, are refused with the damaged-format message.
TEST(FontValidateData, StructuresLeadingOutsideTheFontAreRefused)
{
    // opens is what dataCoversText must return for the same bytes: true when only A's outline is
    // bad, false when the face or its character map cannot be read.
    struct GuardCase {
        const char *name;
        std::string bytes;
        bool opens = true; // only the outline of A is at fault
    };
    std::vector<GuardCase> cases;
    cases.push_back({"an A made of itself",
                     fontfix::SingleFont(fontfix::OutlineTables(ValidateLatin(), {fontfix::CompositeGlyph({1})}))});
    cases.push_back({"A and e made of each other",
                     fontfix::SingleFont(fontfix::OutlineTables(
                         ValidateLatin(), {fontfix::CompositeGlyph({2}), fontfix::CompositeGlyph({1})}))});
    // Twenty composites, each made of the next, the last a triangle.
    std::vector<uint32_t> deepCps = {'A', 'e'};
    std::vector<std::string> deepGlyphs;
    // Glyph i + 1 is a composite of glyph i + 2, so glyphs 1 to 20 form a chain that ends at the
    // triangle in glyph 21; code points 0x102 to 0x113 and 0x200 map the glyphs after A and e.
    for (uint32_t i = 0; i < 20; i++) {
        if (i >= 2)
            deepCps.push_back(0x100 + i);
        deepGlyphs.push_back(fontfix::CompositeGlyph({(uint16_t)(i + 2)}));
    }
    deepCps.push_back(0x200);
    deepGlyphs.push_back(fontfix::TriangleGlyph());
    cases.push_back({"components nested 20 deep", fontfix::SingleFont(fontfix::OutlineTables(deepCps, deepGlyphs))});
    cases.push_back({"a last contour of one off-curve point",
                     fontfix::SingleFont(fontfix::OutlineTables(ValidateLatin(), {fontfix::LoneOffCurveGlyph()}))});
    cases.push_back({"an A that starts past the end", ValidateEdited([](std::vector<Table> &t) {
                         // Byte 4 of loca is its second entry, the start of glyph 1, which is A.
                         fontfix::Set32(fontfix::FindTable(t, "loca")->data, 4, 0x7FFFFF00);
                     })});
    cases.push_back({"a character map past the end", ValidateEdited([](std::vector<Table> &t) {
                         // Byte 8 of cmap is the first encoding record's offset to its subtable.
                         fontfix::Set32(fontfix::FindTable(t, "cmap")->data, 8, 0x00FFFFFF);
                     }),
                     false});
    std::vector<Table> groups = fontfix::OutlineTables(ValidateLatin(), {}, true);
    // 12 + 12 reaches the group count of the fixture's format 12 map, set far beyond what the
    // table's bytes can hold.
    fontfix::Set32(fontfix::FindTable(groups, "cmap")->data, 12 + 12, 0x10000000);
    cases.push_back({"a format 12 map with more groups than bytes", fontfix::SingleFont(groups), false});
    cases.push_back({"CFF charstrings past the end",
                     fontfix::SingleCffFont(fontfix::CffTables(ValidateLatin(), 0x00100000)), false});
    cases.push_back({"a CID font's FD select table past the end",
                     fontfix::SingleCffFont(
                         fontfix::CffTables(ValidateLatin(), -1, fontfix::CidCffTable(3, 0x00100000)))});
    for (const GuardCase &c : cases) {
        // Every guard case gets the same unsupported-format message, whether the fault is a loop,
        // the nesting depth, a bad contour or an offset outside the font.
        EXPECT_EQ(ValidateMessage(c.bytes), kValidateUnsupported) << c.name;
        // The coverage check opens the face the same way and looks glyphs up,
        // but reads no outline.
        EXPECT_EQ(cx::fonts::dataCoversText((const uint8_t *)c.bytes.data(), c.bytes.size(), 0, "Ae"), c.opens)
            << c.name;
    }
}

TEST(FontValidateData, NestedComponentsWithinTheLimitPass)
{
    // A made of e made of x, a triangle.
    const std::string bytes = fontfix::SingleFont(fontfix::OutlineTables(
        {'A', 'e', 'x'}, {fontfix::CompositeGlyph({2}), fontfix::CompositeGlyph({3, 3}), fontfix::TriangleGlyph()}));
    // This is two levels of components, and e uses x twice, so repeated components are accepted as
    // long as the depth stays within the limit.
    EXPECT_EQ(ValidateMessage(bytes), "");
}

TEST(FontValidateData, InstalledDejaVuSansPasses)
{
    // The test runs only where the system font is installed and skips otherwise; it checks a real
    // font against the same sentinel rule as ValidateMessage.
    const std::string path = fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf");
    if (path.empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (scripts/deps.sh installs fonts-dejavu-core)";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(cx::readFile(path, bytes));
    std::string error = "untouched";
    EXPECT_TRUE(cx::fonts::validateFontData(bytes.data(), bytes.size(), 0, error)) << error;
    EXPECT_EQ(error, "untouched");
}

}  // namespace
