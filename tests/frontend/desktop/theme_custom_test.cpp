// Custom theme records, their palette, names, file text and files, and the
// contrast checks.
#include "desktop/theme_custom.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using cx::theme::Color;
using cx::theme::Custom;
using cx::theme::Key;
using cx::theme::rgba;
using cx::theme::Scheme;

// A record with every field set away from the defaults, to see that fields
// survive and that a failed call leaves them alone.
Custom ThemeCustomSample()
{
    // Key i gets (10 + i, 20 * i, 255 - i), so card, key 10, is (20, 200, 245). Rounding 7.25 and
    // spacing 1.25 lie inside the ranges parseTheme accepts but differ from the defaults 4 and 1.
    // The name passes sanitizeName unchanged, so the record survives a file round trip and
    // compares equal.
    Custom c = Custom::fromBase(Scheme::Light, "Sample (1)");
    for (int i = 0; i < cx::theme::kKeyCount; ++i)
        c.color((Key)i) = rgba(10 + i, 20 * i, 255 - i);
    c.rounding = 7.25f;
    c.spacing = 1.25f;
    return c;
}

// Splits on line feeds without keeping an empty element for a final line feed. A last line without
// one gets "<no line feed>" appended, so "a\nb" gives {"a", "b<no line feed>"} and a missing final
// line feed shows up as a mismatch.
std::vector<std::string> ThemeCustomLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
        lines.push_back(text.substr(pos, end - pos));
    if (pos < text.size())
        lines.push_back(text.substr(pos) + "<no line feed>");
    return lines;
}

// The cases are listed in enum order, and the size check makes a newly added key fail here until
// it is listed.
TEST(ThemeCustom, KeyInfo)
{
    const struct {
        Key key;
        const char *word;
        const char *label;
    } cases[] = {
        {Key::Background, "background", "Home background"}, {Key::Window, "window", "Window"},
        {Key::Frame, "frame", "Input fields"},               {Key::Text, "text", "Text"},
        {Key::Muted, "muted", "Muted text"},                 {Key::Accent, "accent", "Accent"},
        {Key::Warning, "warning", "Warning"},                {Key::Error, "error", "Error"},
        {Key::Success, "success", "Success"},                {Key::Gold, "gold", "Hardcore / done"},
        {Key::Card, "card", "Game card"},
    };
    ASSERT_EQ(std::size(cases), (size_t)cx::theme::kKeyCount);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each key's value must equal its position, which is what lets the loops elsewhere walk
        // keys as 0 to kKeyCount - 1.
        EXPECT_EQ((size_t)cases[i].key, i);
        EXPECT_STREQ(cx::theme::keyInfo(cases[i].key).word, cases[i].word);
        EXPECT_STREQ(cx::theme::keyInfo(cases[i].key).label, cases[i].label);
    }
    // A key out of range does not read past the table.
    EXPECT_STREQ(cx::theme::keyInfo((Key)11).word, "background");
}

// color(Key) returns a reference to the named field itself, so writing through it changes window
// and card while background keeps its default.
TEST(ThemeCustom, ColorByKeyReachesTheNamedFields)
{
    Custom c;
    c.color(Key::Window) = rgba(1, 2, 3);
    c.color(Key::Card) = rgba(4, 5, 6);
    EXPECT_EQ(c.window, rgba(1, 2, 3));
    EXPECT_EQ(c.card, rgba(4, 5, 6));
    EXPECT_EQ(c.background, rgba(0, 0, 0));
}

TEST(ThemeCustom, DefaultRecord)
{
    const Custom c;
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.base, Scheme::Dark);
    for (int i = 0; i < cx::theme::kKeyCount; ++i)
        EXPECT_EQ(c.color((Key)i), 0xFF000000u) << i;
    EXPECT_FLOAT_EQ(c.rounding, 4.0f);
    EXPECT_FLOAT_EQ(c.spacing, 1.0f);
}

TEST(ThemeCustom, FromBase)
{
    const Color dark[] = {rgba(11, 11, 14),    rgba(15, 15, 15),    rgba(29, 47, 73),  rgba(255, 255, 255),
                          rgba(171, 171, 175), rgba(66, 150, 250),  rgba(255, 204, 102), rgba(255, 128, 128),
                          rgba(115, 217, 128), rgba(242, 209, 89),  rgba(38, 40, 48)};
    const Color light[] = {rgba(240, 242, 246), rgba(246, 247, 250), rgba(226, 231, 241), rgba(28, 30, 36),
                           rgba(86, 90, 100),   rgba(37, 99, 235),   rgba(138, 90, 0),    rgba(179, 38, 30),
                           rgba(26, 110, 45),   rgba(122, 86, 0),    rgba(222, 226, 234)};
    // fromBase keeps the name exactly as given, while parseTheme sanitizes it.
    const Custom d = Custom::fromBase(Scheme::Dark, "  not sanitized*  ");
    const Custom l = Custom::fromBase(Scheme::Light, "Day");
    EXPECT_EQ(d.name, "  not sanitized*  ");
    EXPECT_EQ(d.base, Scheme::Dark);
    EXPECT_EQ(l.base, Scheme::Light);
    for (int i = 0; i < cx::theme::kKeyCount; ++i) {
        // Both tables are in key order, and the word in the failure message names the key that
        // differs.
        EXPECT_EQ(d.color((Key)i), dark[i]) << cx::theme::keyInfo((Key)i).word;
        EXPECT_EQ(l.color((Key)i), light[i]) << cx::theme::keyInfo((Key)i).word;
    }
    EXPECT_FLOAT_EQ(l.rounding, 4.0f);
    EXPECT_FLOAT_EQ(l.spacing, 1.0f);
}

TEST(ThemeCustom, EqualityIgnoresAlphaAndTinyFloatDifferences)
{
    const Custom a = ThemeCustomSample();
    Custom b = a;
    // Keeps the low 24 colour bits and replaces only the alpha byte, which equality must ignore.
    b.accent = (b.accent & 0xFFFFFF) | 0x10000000u;
    // A drift of 0.00005 is tolerated, while the 0.001 changes below are not, so the float
    // tolerance lies between the two.
    b.rounding += 0.00005f;
    b.spacing -= 0.00005f;
    EXPECT_TRUE(a == b);

    const struct {
        const char *what;
        void (*change)(Custom &);
    } differences[] = {
        {"name", [](Custom &c) { c.name = "sample (1)"; }},
        {"base", [](Custom &c) { c.base = Scheme::Dark; }},
        {"colour", [](Custom &c) { c.card ^= 0x010000; }},
        {"rounding", [](Custom &c) { c.rounding += 0.001f; }},
        {"spacing", [](Custom &c) { c.spacing += 0.001f; }},
    };
    // Each single change must turn == false and != true, so the two operators stay consistent.
    for (const auto &d : differences) {
        Custom changed = a;
        d.change(changed);
        EXPECT_FALSE(a == changed) << d.what;
        EXPECT_TRUE(a != changed) << d.what;
    }
}

TEST(ThemeCustom, SchemeFollowsTheWindowNotTheBase)
{
    // Grey 117 lies just under a luminance of 0.18, grey 118 just over.
    ASSERT_LT(cx::theme::relativeLuminance(rgba(117, 117, 117)), 0.18);
    ASSERT_GE(cx::theme::relativeLuminance(rgba(118, 118, 118)), 0.18);
    const struct {
        Scheme base;
        Color window;
        Scheme scheme;
    } cases[] = {
        {Scheme::Light, rgba(20, 20, 20), Scheme::Dark},  {Scheme::Dark, rgba(240, 240, 240), Scheme::Light},
        {Scheme::Dark, rgba(117, 117, 117), Scheme::Dark}, {Scheme::Light, rgba(118, 118, 118), Scheme::Light},
        {Scheme::Dark, rgba(118, 118, 118), Scheme::Light},
    };
    for (const auto &c : cases) {
        Custom t = Custom::fromBase(c.base, "t");
        t.window = c.window;
        EXPECT_EQ(cx::theme::schemeOf(t), c.scheme) << std::hex << c.window;
    }
}

TEST(ThemeCustom, PaletteOfACustomTheme)
{
    Custom c = Custom::fromBase(Scheme::Dark, "P");
    c.background = rgba(10, 0, 100);
    c.text = rgba(0, 10, 200);
    c.muted = rgba(0, 0, 0);
    c.card = rgba(100, 50, 0);
    c.accent = rgba(1, 2, 3);
    c.gold = rgba(242, 209, 89);
    const cx::theme::Palette p = cx::theme::paletteFor(c);
    EXPECT_EQ(p.background, c.background);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.accent, c.accent);
    // The accent fill is the accent itself, the hardcore bar the gold and the image well the card.
    EXPECT_EQ(p.accentFill, c.accent);
    EXPECT_EQ(p.hardcoreBar, c.gold);
    EXPECT_EQ(p.imageWell, c.card);
    // 65 % text + 35 % muted: 6.5 rounds up, 130 exact.
    EXPECT_EQ(p.textSecondary, rgba(0, 7, 130));
    // 92 % card + 8 % text: 92, 46.8, 16.
    EXPECT_EQ(p.cardHover, rgba(92, 47, 16));
    // 55 % background + 45 % text: 5.5, 4.5, 145.
    EXPECT_EQ(p.border, rgba(6, 5, 145));
    // 65 % background + 35 % text: 6.5, 3.5, 135.
    EXPECT_EQ(p.placeholder, rgba(7, 4, 135));
    // The rest stays the base's.
    EXPECT_EQ(p.starFill, cx::theme::kDark.starFill);
    EXPECT_EQ(p.coverTitle, cx::theme::kDark.coverTitle);
    EXPECT_FLOAT_EQ(p.coverValue, cx::theme::kDark.coverValue);
    // On the bright gold, the dark text colour is chosen for the bar.
    EXPECT_EQ(p.hardcoreBarText, rgba(24, 24, 28));

    // A dark gold reads better with white on it.
    c.gold = rgba(30, 30, 120);
    // The window stays the dark base's default, whose scheme is Dark, yet badgeBg comes from
    // kLight, so the fixed entries follow the base field and not schemeOf.
    c.base = Scheme::Light;
    const cx::theme::Palette q = cx::theme::paletteFor(c);
    EXPECT_EQ(q.hardcoreBarText, rgba(255, 255, 255));
    EXPECT_EQ(q.badgeBg, cx::theme::kLight.badgeBg);
}

// Leading and trailing spaces, tabs and dots are trimmed; characters other than letters, digits,
// spaces and ()-._ become '_'; the result is cut to 40 characters and the end is trimmed again.
// For example "  ..My/Theme*  " loses its outer spaces and dots to become "My/Theme*", then
// "My_Theme_".
TEST(ThemeCustom, SanitizeName)
{
    const std::string fifty(50, 'a');
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"  ..My/Theme*  ", "My_Theme_"},
        {fifty, std::string(40, 'a')},
        {"...", ""},
        {"", ""},
        {" \t ", ""},
        {"Ocean", "Ocean"},
        {"Night (blue) - v1.2_x", "Night (blue) - v1.2_x"},
        {"caf\xc3\xa9", "caf__"},
        {"a\\b:c\"d", "a_b_c_d"},
        {"name.", "name"},
        {"\tTabbed\t", "Tabbed"},
        // Cut at 40 first, then the dots and spaces at the end go.
        {std::string(38, 'b') + " ..x", std::string(38, 'b')},
        {"..", ""},
        {". . .x", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::theme::sanitizeName(c.in), c.out) << "'" << c.in << "'";
}

TEST(ThemeCustomFile, SerializeWritesSeventeenLines)
{
    // Lines run as a comment, the version, name, base, the eleven colours in key order, then
    // rounding and spacing. Hex is lowercase and the styles take two decimals, so 4 is "4.00".
    const std::string text = cx::theme::serializeTheme(Custom::fromBase(Scheme::Dark, "Ocean"));
    const std::vector<std::string> lines = ThemeCustomLines(text);
    const std::vector<std::string> expected = {
        "# Corvane theme",         "cxtheme=1",
        "name=Ocean",              "base=dark",
        "color.background=#0b0b0e", "color.window=#0f0f0f",
        "color.frame=#1d2f49",     "color.text=#ffffff",
        "color.muted=#ababaf",     "color.accent=#4296fa",
        "color.warning=#ffcc66",   "color.error=#ff8080",
        "color.success=#73d980",   "color.gold=#f2d159",
        "color.card=#262830",      "style.rounding=4.00",
        "style.spacing=1.00",
    };
    EXPECT_EQ(lines, expected);

    Custom light = Custom::fromBase(Scheme::Light, "Day");
    light.rounding = 2.5f;
    light.spacing = 0.75f;
    light.accent = rgba(0xAB, 0xCD, 0xEF, 0x12);
    const std::vector<std::string> l = ThemeCustomLines(cx::theme::serializeTheme(light));
    // All 17 lines end with a line feed, since none carries the marker.
    ASSERT_EQ(l.size(), 17u);
    EXPECT_EQ(l[3], "base=light");
    EXPECT_EQ(l[9], "color.accent=#abcdef");
    EXPECT_EQ(l[15], "style.rounding=2.50");
    EXPECT_EQ(l[16], "style.spacing=0.75");
}

TEST(ThemeCustomFile, RoundTrips)
{
    // The cases cover both bases, the sample, the rounding and spacing bounds and two-decimal
    // values. Text with alpha 3 comes back opaque, yet it compares equal because equality ignores
    // alpha.
    std::vector<Custom> themes = {Custom::fromBase(Scheme::Dark, "Ocean"), Custom::fromBase(Scheme::Light, "Day"),
                                  ThemeCustomSample()};
    Custom edges = Custom::fromBase(Scheme::Dark, "Edges");
    edges.rounding = 12.0f;
    edges.spacing = 1.5f;
    edges.window = rgba(0, 0, 0);
    edges.text = rgba(255, 255, 255, 3);
    themes.push_back(edges);
    edges.name = "Edges low";
    edges.rounding = 0.0f;
    edges.spacing = 0.75f;
    themes.push_back(edges);
    edges.name = "Two decimals";
    edges.rounding = 3.33f;
    edges.spacing = 1.07f;
    themes.push_back(edges);
    for (const Custom &t : themes) {
        Custom back;
        std::string error;
        ASSERT_TRUE(cx::theme::parseTheme(cx::theme::serializeTheme(t), back, error)) << t.name << ": " << error;
        EXPECT_EQ(back, t) << t.name;
        // A successful parse leaves the empty error string empty.
        EXPECT_EQ(error, "");
    }
}

TEST(ThemeCustomFile, ParseRefusals)
{
    // The three lines every theme must have, before the line under test.
    const std::string head = "cxtheme=1\nname=x\nbase=dark\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "This is not a Corvane theme file (no cxtheme line)."},
        {std::string("\0\xff\xfe=\x01\n\0", 7) + "PK\x03\x04", "This is not a Corvane theme file (no cxtheme line)."},
        {"name=x\nbase=dark\n", "This is not a Corvane theme file (no cxtheme line)."},
        {"#cxtheme=1\nname=x\nbase=dark\n", "This is not a Corvane theme file (no cxtheme line)."},
        {"CXTHEME=1\nname=x\nbase=dark\n", "This is not a Corvane theme file (no cxtheme line)."},
        {"cxtheme=2\nname=x\nbase=dark\n", "This theme file is from a newer version (cxtheme=2)."},
        {"cxtheme=1.0\nname=x\nbase=dark\n", "This theme file is from a newer version (cxtheme=1.0)."},
        {"cxtheme=01\nname=x\nbase=dark\n", "This theme file is from a newer version (cxtheme=01)."},
        {"cxtheme=\nname=x\nbase=dark\n", "This theme file is from a newer version (cxtheme=)."},
        {"cxtheme=1\ncxtheme=2\nname=x\nbase=dark\n", "This theme file is from a newer version (cxtheme=2)."},
        {"cxtheme=1\nbase=dark\n", "The theme has no name."},
        {"cxtheme=1\nname=x\n", "The theme does not say whether it is based on dark or light."},
        {"cxtheme=1\nname=...\nbase=dark\n", "The theme's name is empty or unusable."},
        {"cxtheme=1\nname=\nbase=grey\n", "The theme's name is empty or unusable."},
        {"cxtheme=1\nname=x\nbase=grey\n", "base must be dark or light, not 'grey'."},
        {"cxtheme=1\nname=x\nbase=Dark\n", "base must be dark or light, not 'Dark'."},
        {"cxtheme=1\nname=x\nbase=" + std::string(30, 'q') + "\n",
         "base must be dark or light, not '" + std::string(20, 'q') + "'."},
        {head + "color.text=#abc\n", "color.text must look like #RRGGBB, not '#abc'."},
        {head + "color.text=#abcdeg\n", "color.text must look like #RRGGBB, not '#abcdeg'."},
        {head + "color.text=abcdef1\n", "color.text must look like #RRGGBB, not 'abcdef1'."},
        {head + "color.card=#aabbccdd\n", "color.card must look like #RRGGBB, not '#aabbccdd'."},
        {head + "color.window=\n", "color.window must look like #RRGGBB, not ''."},
        // Colours are checked in key order.
        {head + "color.card=x\ncolor.background=y\n", "color.background must look like #RRGGBB, not 'y'."},
        {head + "style.rounding=12.5\n", "style.rounding must be a number from 0 to 12, not '12.5'."},
        {head + "style.rounding=4px\n", "style.rounding must be a number from 0 to 12, not '4px'."},
        {head + "style.rounding=-1\n", "style.rounding must be a number from 0 to 12, not '-1'."},
        {head + "style.rounding=\n", "style.rounding must be a number from 0 to 12, not ''."},
        {head + "style.rounding=nan\n", "style.rounding must be a number from 0 to 12, not 'nan'."},
        {head + "style.rounding=inf\n", "style.rounding must be a number from 0 to 12, not 'inf'."},
        {head + "style.rounding=1e999\n", "style.rounding must be a number from 0 to 12, not '1e999'."},
        {head + "style.spacing=0.7\n", "style.spacing must be a number from 0.75 to 1.5, not '0.7'."},
        {head + "style.spacing=1.51\n", "style.spacing must be a number from 0.75 to 1.5, not '1.51'."},
        {head + "style.spacing=" + std::string(25, '9') + "\n",
         "style.spacing must be a number from 0.75 to 1.5, not '" + std::string(20, '9') + "'."},
        // Rounding is checked before spacing.
        {head + "style.spacing=9\nstyle.rounding=99\n", "style.rounding must be a number from 0 to 12, not '99'."},
    };
    // A sample with every field away from the defaults reveals any partial write before a refusal.
    const Custom sentinel = ThemeCustomSample();
    for (const auto &c : cases) {
        Custom out = sentinel;
        std::string error = "untouched";
        EXPECT_FALSE(cx::theme::parseTheme(c.text, out, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(out, sentinel) << c.text;
        // Checked on its own because the tolerant == would pass a tiny drift in rounding.
        EXPECT_FLOAT_EQ(out.rounding, sentinel.rounding);
    }
}

TEST(ThemeCustomFile, ParseAcceptances)
{
    const struct {
        const char *what;
        std::string text;
        void (*expect)(Custom &);
    } cases[] = {
        {"the three required lines give the base's defaults", "cxtheme=1\nname=x\nbase=dark\n", [](Custom &) {}},
        {"blanks and carriage returns around keys and values",
         "\t cxtheme = 1 \r\n  name =  x\t\r\n base\t=\tdark\r\n  color.text = #A0b1C2 \r\n", [](Custom &c) {
             c.text = rgba(0xa0, 0xb1, 0xc2);
         }},
        {"comments hold '=' and lines without one are skipped",
         "# name=ignored\n  #cxtheme=7\ncxtheme=1\njust words\nname=x\nbase=dark\n", [](Custom &) {}},
        {"the last duplicate wins", "cxtheme=2\ncxtheme=1\nname=y\nname=x\nbase=light\nbase=dark\n",
         [](Custom &) {}},
        {"unknown keys are ignored", "cxtheme=1\nname=x\nbase=dark\ncolor.sky=#zz\nstyle.other=q\n", [](Custom &) {}},
        {"no final line feed", "cxtheme=1\nname=x\nbase=dark\nstyle.rounding=12", [](Custom &c) {
             c.rounding = 12.0f;
         }},
        {"the bounds themselves", "cxtheme=1\nname=x\nbase=dark\nstyle.rounding=0\nstyle.spacing=1.5\n",
         [](Custom &c) {
             c.rounding = 0.0f;
             c.spacing = 1.5f;
         }},
        {"the low spacing bound", "cxtheme=1\nname=x\nbase=dark\nstyle.spacing=0.75\n", [](Custom &c) {
             c.spacing = 0.75f;
         }},
        {"the name is sanitized", "cxtheme=1\nname=  ..x  \nbase=dark\n", [](Custom &) {}},
    };
    for (const auto &c : cases) {
        Custom out;
        std::string error = "untouched";
        ASSERT_TRUE(cx::theme::parseTheme(c.text, out, error)) << c.what << ": " << error;
        // Success leaves the error string as it was.
        EXPECT_EQ(error, "untouched") << c.what;
        Custom expected = Custom::fromBase(Scheme::Dark, "x");
        c.expect(expected);
        EXPECT_EQ(out, expected) << c.what;
    }
    Custom light;
    std::string error;
    // Control and non-ASCII bytes in a name do not reach a file name.
    ASSERT_TRUE(cx::theme::parseTheme(std::string("cxtheme=1\nname=a\0b\xc3\xa9/\nbase=dark\n", 32), light, error));
    // The NUL, the two non-ASCII bytes and the slash each become an underscore: six characters in,
    // six out.
    EXPECT_EQ(light.name, "a_b___");
    // The same record is reused: a successful parse replaces every field, so nothing from the
    // previous parse stays.
    ASSERT_TRUE(cx::theme::parseTheme("cxtheme=1\nname=Day\nbase=light\n", light, error));
    EXPECT_EQ(light, Custom::fromBase(Scheme::Light, "Day"));
    // Colours read from a file are opaque.
    ASSERT_TRUE(cx::theme::parseTheme("cxtheme=1\nname=a\nbase=dark\ncolor.gold=#010203\n", light, error));
    // rgba keeps red in the lowest byte and alpha in the top, so #010203 is stored as 0xFF030201.
    EXPECT_EQ(light.gold, 0xFF030201u);
}

using ThemeCustomFiles = TempDirTest;

TEST_F(ThemeCustomFiles, LoadAndSave)
{
    const Custom sample = ThemeCustomSample();
    std::string error;
    const std::string path = Path("Sample.ini");
    ASSERT_TRUE(cx::theme::saveThemeFile(sample, path, error)) << error;
    // The saved file holds exactly the serialized text.
    EXPECT_EQ(ReadFile(path), cx::theme::serializeTheme(sample));
    Custom back;
    ASSERT_TRUE(cx::theme::loadThemeFile(path, back, error)) << error;
    EXPECT_EQ(back, sample);

    // No temporary file is left behind.
    size_t files = 0;
    // Counts every entry in the test directory; only Sample.ini should be there.
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(ThemeCustomFiles, RefusedFiles)
{
    const std::string valid = "cxtheme=1\nname=x\nbase=dark\n";
    // Exactly the limit is still a theme; one byte more is not.
    std::string atLimit = valid;
    // The 27 bytes of valid, then '#', padding and '\n': the 2 stands for those two characters, so
    // the padding is one comment line and the file still parses.
    atLimit += "#" + std::string(cx::theme::kMaxThemeFileBytes - atLimit.size() - 2, 'p') + "\n";
    ASSERT_EQ(atLimit.size(), cx::theme::kMaxThemeFileBytes);
    WriteFile(Path("limit.ini"), atLimit);
    // One extra line feed makes the file one byte over the limit.
    WriteFile(Path("big.ini"), atLimit + "\n");
    // A folder, a pipe and a link to an endless device all carry the .ini name, and each must be
    // refused with the cannot-read message.
    ASSERT_TRUE(std::filesystem::create_directory(Path("folder.ini")));
    ASSERT_EQ(mkfifo(Path("pipe.ini").c_str(), 0600), 0);
    WriteFile(Path("bad.ini"), "cxtheme=1\nname=x\nbase=grey\n");
    std::error_code ec;
    std::filesystem::create_symlink("/dev/zero", Path("zero.ini"), ec);
    ASSERT_FALSE(ec);

    Custom out;
    std::string error;
    EXPECT_TRUE(cx::theme::loadThemeFile(Path("limit.ini"), out, error)) << error;
    EXPECT_EQ(out, Custom::fromBase(Scheme::Dark, "x"));

    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {Path("big.ini"), "That file is too big to be a theme."},
        {Path("missing.ini"), "Cannot read " + Path("missing.ini") + "."},
        {Path("folder.ini"), "Cannot read " + Path("folder.ini") + "."},
        {Path("pipe.ini"), "Cannot read " + Path("pipe.ini") + "."},
        {Path("zero.ini"), "Cannot read " + Path("zero.ini") + "."},
        {Path("bad.ini"), "base must be dark or light, not 'grey'."},
        {"", "Cannot read ."},
    };
    const Custom sentinel = ThemeCustomSample();
    for (const auto &c : cases) {
        // A refused load leaves the record exactly as it was.
        Custom kept = sentinel;
        EXPECT_FALSE(cx::theme::loadThemeFile(c.path, kept, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(kept, sentinel) << c.path;
    }

    const std::string nowhere = Path("no/such/folder/x.ini");
    EXPECT_FALSE(cx::theme::saveThemeFile(sentinel, nowhere, error));
    // Writing into folders that do not exist fails with the path in the message.
    EXPECT_EQ(error, "Cannot write " + nowhere + ".");
    // A folder in the way of the file.
    EXPECT_FALSE(cx::theme::saveThemeFile(sentinel, Path("folder.ini"), error));
    EXPECT_EQ(error, "Cannot write " + Path("folder.ini") + ".");
    // The failed save leaves the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.ini")));
}

TEST(ThemeCustomContrast, DefaultThemesAreReadable)
{
    // Any warning on a stock theme is a failure, reported with its ratio and minimum.
    for (const Scheme base : {Scheme::Dark, Scheme::Light}) {
        const std::vector<cx::theme::Warning> warnings = cx::theme::contrastWarnings(Custom::fromBase(base, "t"));
        for (const auto &w : warnings)
            ADD_FAILURE() << (int)base << ": " << w.text << " " << w.ratio << " < " << w.minimum;
    }
}

TEST(ThemeCustomContrast, EveryCheckInOrder)
{
    // One grey everywhere: nothing reads, not even the bar (dark text on
    // this grey gives 4.48, white 3.95).
    Custom grey = Custom::fromBase(Scheme::Dark, "Grey");
    // With every colour the same, each foreground and background pair has a ratio of exactly 1.0,
    // including the buttons, whose accent over the window is the same grey.
    for (int i = 0; i < cx::theme::kKeyCount; ++i)
        grey.color((Key)i) = rgba(128, 128, 128);
    const std::vector<cx::theme::Warning> warnings = cx::theme::contrastWarnings(grey);
    const char *texts[] = {
        "Text on window",
        "Text on input fields",
        "Muted text on window",
        "Muted text on input fields",
        "Text on buttons",
        "Text on a hovered button",
        "Text on the home screen",
        "Muted text on the home screen",
        "Text on game cards",
        "Muted text on game cards",
        "Warning text on window",
        "Warning text on the home screen",
        "Error text on window",
        "Error text on the home screen",
        "Success text on window",
        "Success text on the home screen",
        "Hardcore text on window",
        "Hardcore text on the home screen",
        "Dark or white text on the hardcore bar",
    };
    ASSERT_EQ(warnings.size(), std::size(texts));
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].text, texts[i]);
        // Only the hovered-button check, at index 5, uses the lower minimum of 3.
        EXPECT_DOUBLE_EQ(warnings[i].minimum, i == 5 ? 3.0 : 4.5) << texts[i];
        if (i != 18) {
            EXPECT_DOUBLE_EQ(warnings[i].ratio, 1.0) << texts[i];
        }
    }
    // The bar's ratio is that of the dark text colour on the grey, the better of the two choices,
    // and it still falls under 4.5.
    EXPECT_NEAR(warnings[18].ratio, cx::theme::contrastRatio(rgba(24, 24, 28), rgba(128, 128, 128)), 1e-12);
    EXPECT_LT(warnings[18].ratio, 4.5);
}

TEST(ThemeCustomContrast, ButtonsAreTheAccentOverTheWindow)
{
    // White text reads on the grey window, but a white accent at 40 % over
    // that window is too light for it, and the accent alone fails even the
    // hovered-button minimum of 3.
    Custom t = Custom::fromBase(Scheme::Dark, "Buttons");
    t.window = rgba(90, 90, 90);
    t.text = rgba(255, 255, 255);
    t.accent = rgba(255, 255, 255);
    // Alpha 102 is 40 % of 255, so each channel is 90 + 0.4 × (255 - 90) = 90 + 66 = 156.
    const Color button = cx::theme::over(rgba(255, 255, 255, 102), t.window);
    EXPECT_EQ(button, rgba(156, 156, 156));
    const std::vector<cx::theme::Warning> warnings = cx::theme::contrastWarnings(t);
    // Returns the first warning with this text, or null when there is none.
    const auto find = [&warnings](const std::string &text) -> const cx::theme::Warning * {
        for (const auto &w : warnings)
            if (w.text == text)
                return &w;
        return nullptr;
    };
    // White text on the window of grey 90 passes, so no window warning is raised.
    EXPECT_EQ(find("Text on window"), nullptr);
    const cx::theme::Warning *onButton = find("Text on buttons");
    ASSERT_NE(onButton, nullptr);
    EXPECT_DOUBLE_EQ(onButton->ratio, cx::theme::contrastRatio(t.text, button));
    EXPECT_DOUBLE_EQ(onButton->minimum, 4.5);
    const cx::theme::Warning *hovered = find("Text on a hovered button");
    ASSERT_NE(hovered, nullptr);
    // White text on the white accent gives a ratio of 1.0, far under the hovered minimum of 3.
    EXPECT_DOUBLE_EQ(hovered->ratio, 1.0);
    EXPECT_DOUBLE_EQ(hovered->minimum, 3.0);
}

}  // namespace
