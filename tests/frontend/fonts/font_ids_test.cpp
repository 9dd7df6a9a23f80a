/*
 * Checks the font id helpers and the ordering and lookup of installed faces. makeFontId joins a
 * path and a face number with '|', and SystemFont::id gives the same form. parseFontId is expected
 * to take the face from after the last '|', so a path that itself holds '|' survives a round trip.
 * findSystemFont looks an id up in a list. systemFontBefore is the comparison used to sort the
 * installed-font list.
 */
#include "fonts/fonts_system.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using cx::fonts::FontFile;
using cx::fonts::SystemFont;

// A negative face is clamped to 0, so an id never carries a negative face, and the highest valid
// face, 1023, passes through unchanged.
TEST(FontIds, MakeFontId)
{
    EXPECT_EQ(cx::fonts::makeFontId("C:/Fonts/a.ttc", 2), "C:/Fonts/a.ttc|2");
    EXPECT_EQ(cx::fonts::makeFontId("C:/Fonts/a.ttc", -3), "C:/Fonts/a.ttc|0");
    // Only the last '|' separates the face; the '|' inside "/x|y.ttf" stays part of the path.
    EXPECT_EQ(cx::fonts::makeFontId("/x|y.ttf", 1023), "/x|y.ttf|1023");
    SystemFont font;
    font.path = "/usr/share/fonts/a.ttc";
    font.face = 5;
    EXPECT_EQ(font.id(), "/usr/share/fonts/a.ttc|5");
}

// The accepted face is 0 to 1023 in decimal, with optional leading blanks, a '+' sign or leading
// zeros. A face that is empty, has trailing characters (even a space or an embedded NUL byte), is
// negative, is above 1023 or overflows is refused, and so is an id with an empty path.
TEST(FontIds, ParseFontId)
{
    const struct {
        std::string id;
        bool ok;
        const char *path;
        int face;
    } cases[] = {
        {"C:/x|y.ttf|3", true, "C:/x|y.ttf", 3},
        {"a.ttf| 7", true, "a.ttf", 7},
        {"a.ttf|+7", true, "a.ttf", 7},
        {"a.ttf|0", true, "a.ttf", 0},
        {"a.ttf|1023", true, "a.ttf", 1023},
        {"a.ttf|007", true, "a.ttf", 7},
        {"a.ttf", false, "", 0},
        {"|3", false, "", 0},
        {"a.ttf|", false, "", 0},
        {"a.ttf|3x", false, "", 0},
        {"a.ttf|3 ", false, "", 0},
        {"a.ttf|-1", false, "", 0},
        {"a.ttf|1024", false, "", 0},
        {"a.ttf|+", false, "", 0},
        {"a.ttf|99999999999999999999999", false, "", 0},
        {std::string("a.ttf|3\0", 8), false, "", 0},
        {"", false, "", 0},
    };
    // Each case starts from the sentinel "keep"/42, so a refused id is seen to leave the output
    // untouched rather than half-written.
    for (const auto &c : cases) {
        FontFile file{"keep", 42};
        EXPECT_EQ(cx::fonts::parseFontId(c.id, file), c.ok) << c.id;
        if (c.ok) {
            EXPECT_EQ(file.path, c.path) << c.id;
            EXPECT_EQ(file.face, c.face) << c.id;
        } else {
            EXPECT_EQ(file.path, "keep") << c.id;
            EXPECT_EQ(file.face, 42) << c.id;
        }
    }
}

TEST(FontIds, IdsRoundTrip)
{
    // 0 and 1023 are the two ends of the accepted range; 1024 is refused in ParseFontId.
    for (int face : {0, 1, 63, 1023}) {
        FontFile file;
        ASSERT_TRUE(cx::fonts::parseFontId(cx::fonts::makeFontId("/a|b/c.ttc", face), file));
        EXPECT_EQ(file.path, "/a|b/c.ttc");
        EXPECT_EQ(file.face, face);
    }
}

// Builds a face record for the lookup and sort tests; an empty fullName falls back to the family
// name, as a face with no separate full name would show.
SystemFont IdsFont(const std::string &path, int face, const std::string &family, bool italic = false,
                   uint32_t weight = 400, const std::string &fullName = "")
{
    SystemFont f;
    f.path = path;
    f.face = face;
    f.family = family;
    f.italic = italic;
    f.weight = weight;
    f.fullName = fullName.empty() ? family : fullName;
    return f;
}

// The lookup is expected to match the whole id exactly. The path is case-sensitive ("/f/B.ttf"
// misses), an id without a face misses, and of two records with the same id the first one in the
// list is returned ("B", not "B again").
TEST(FontIds, FindSystemFont)
{
    const std::vector<SystemFont> fonts = {
        IdsFont("/f/a.ttc", 0, "A"),
        IdsFont("/f/a.ttc", 1, "A1"),
        IdsFont("/f/b.ttf", 0, "B"),
        IdsFont("/f/b.ttf", 0, "B again"),
    };
    const struct {
        const char *id;
        const char *family; // null: not found
    } cases[] = {
        {"/f/a.ttc|1", "A1"}, {"/f/a.ttc|0", "A"},  {"/f/b.ttf|0", "B"},  {"/f/a.ttc|2", nullptr},
        {"/f/b.ttf|1", nullptr}, {"/f/B.ttf|0", nullptr}, {"/f/a.ttc", nullptr}, {"", nullptr},
    };
    for (const auto &c : cases) {
        const SystemFont *found = cx::fonts::findSystemFont(fonts, c.id);
        if (c.family) {
            ASSERT_NE(found, nullptr) << c.id;
            EXPECT_EQ(found->family, c.family) << c.id;
        } else {
            EXPECT_EQ(found, nullptr) << c.id;
        }
    }
    // An empty list yields null rather than failing.
    EXPECT_EQ(cx::fonts::findSystemFont({}, "/f/a.ttc|0"), nullptr);
}

// The expected order compares family names ignoring ASCII case, with a shorter prefix first
// ("alpha" before "Alpha Sans", "Beta" before "beta2"). Within a family, upright comes before
// italic, then lower weight, then full name. Bytes above ASCII compare greater, so the last entry
// sorts after every ASCII name.
TEST(FontIds, ListOrder)
{
    const std::vector<SystemFont> sorted = {
        IdsFont("/1", 0, "alpha", false, 400, "Alpha"),
        IdsFont("/2", 0, "Alpha", false, 700, "Alpha Bold"),
        IdsFont("/3", 0, "ALPHA", true, 300, "Alpha Light Italic"),
        IdsFont("/4", 0, "alpha", true, 400, "alpha italic"),
        IdsFont("/5", 0, "Alpha", true, 400, "Alpha Italic Wide"),
        IdsFont("/6", 0, "Alpha Sans", false, 100, "Alpha Sans Thin"),
        IdsFont("/7", 0, "Beta", false, 400, "Beta"),
        IdsFont("/8", 0, "beta2", false, 400, "beta2"),
        IdsFont("/9", 0, "\xC3\x89lan", false, 400, "\xC3\x89lan"), // non-ASCII bytes sort after ASCII
    };
    // Holds each of the nine records exactly once, so a correct sort must reproduce the expected
    // order position by position.
    std::vector<SystemFont> shuffled = {sorted[4], sorted[8], sorted[0], sorted[6], sorted[2],
                                        sorted[7], sorted[5], sorted[1], sorted[3]};
    // std::sort needs a strict weak ordering, which is why the loop below checks that no record is
    // before itself.
    std::sort(shuffled.begin(), shuffled.end(), cx::fonts::systemFontBefore);
    for (size_t i = 0; i < sorted.size(); i++)
        EXPECT_EQ(shuffled[i].path, sorted[i].path) << i;
    // Strict: no record comes before itself.
    for (const SystemFont &f : sorted)
        EXPECT_FALSE(cx::fonts::systemFontBefore(f, f)) << f.path;

    // Same family, one italic 400 and one upright 700: upright first.
    const SystemFont italic = IdsFont("/i", 0, "Fam", true, 400, "Fam Italic");
    // The italic flag outranks weight: upright 700 comes before italic 400, whichever argument
    // comes first.
    const SystemFont bold = IdsFont("/b", 0, "Fam", false, 700, "Fam Bold");
    EXPECT_TRUE(cx::fonts::systemFontBefore(bold, italic));
    EXPECT_FALSE(cx::fonts::systemFontBefore(italic, bold));
}

}  // namespace
