// The TV kit's text: fitting with "..." on whole UTF-8 characters, word
// wrap, blocks of lines, sizes and dates, read back through the probes.
#include "tests/frontend/tv/tv_kit_fixture.h"
#include "tests/support/env_var.h"

#include <cmath>
#include <ctime>

using cx::tv::widgets::TextAt;

namespace {

// The time zone for one test; the C library reads it again on the way out.
class TvKitZone
{
public:
    explicit TvKitZone(const char *zone) : var("TZ", zone) { tzset(); }
    ~TvKitZone() { tzset(); }

private:
    ScopedEnvVar var;
};

struct TvDateCase {
    int64_t time;
    const char *want;
};

// True when s ends at a character boundary: the byte after the cut is not
// a continuation byte of the original text.
bool tvKitCutsOnBoundary(const std::string &original, const std::string &shown)
{
    const std::string ellipsis = "...";
    if (shown.size() < 3 || shown.compare(shown.size() - 3, 3, ellipsis) != 0)
        return false;
    const size_t cut = shown.size() - 3;
    if (original.compare(0, cut, shown, 0, cut) != 0)
        return false;
    return cut == 0 || ((unsigned char)original[cut] & 0xC0) != 0x80;
}

}  // namespace

TEST_F(TvKitTest, TextThatFitsOrHasNoLimitIsDrawnWhole)
{
    const std::string longText(200, 'x');
    Frame([&](ImDrawList *list) {
        const ImVec2 size = cx::tv::widgets::text(list, 30.0f, ImVec2(10, 20), IM_COL32_WHITE, longText);
        EXPECT_FLOAT_EQ(size.x, cx::tv::widgets::textWidth(30.0f, longText));
        EXPECT_GT(size.y, 0.0f);
        const float w = cx::tv::widgets::textWidth(30.0f, "Fits");
        cx::tv::widgets::text(list, 30.0f, ImVec2(10, 60), IM_COL32_WHITE, "Fits", w);
        // Wrapping draws the whole text over several lines.
        const ImVec2 wrapped = cx::tv::widgets::text(list, 30.0f, ImVec2(10, 100), IM_COL32_WHITE, "one two three",
                                                     10.0f, 1.5f * w);
        EXPECT_GT(wrapped.y, 40.0f);
    });
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], longText);
    EXPECT_EQ(texts[1], "Fits");
    EXPECT_EQ(texts[2], "one two three");
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].pos.x, 10.0f);
    EXPECT_EQ(placed[0].pos.y, 20.0f);
    EXPECT_EQ(placed[0].size, 30.0f);
}

TEST_F(TvKitTest, TooLongTextIsShortenedToTheLongestPrefixThatFits)
{
    const std::string s = "Alien vs Predator";
    Frame([&](ImDrawList *list) {
        const float limit = cx::tv::widgets::textWidth(26.0f, "Alien vs...") + 0.5f;
        const ImVec2 size = cx::tv::widgets::text(list, 26.0f, ImVec2(0, 0), IM_COL32_WHITE, s, limit);
        EXPECT_LE(size.x, limit);
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Alien vs...");
}

TEST_F(TvKitTest, ShorteningNeverCutsInsideACharacter)
{
    // Two-, three- and four-byte characters, and malformed runs: a lone
    // lead byte at the end, continuation bytes without a lead, a sequence
    // cut short by a space.
    const std::string texts_[] = {
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
        "ab\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE\xF0\x9F\x8E\xAE" "cdefgh",
        "abcdefghijklmnop\xF0",
        "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80",
        "abc\xE2\x82 def\xE2\x82 ghi\xE2\x82 jkl",
    };
    for (const std::string &s : texts_) {
        Frame([&](ImDrawList *list) {
            const float full = cx::tv::widgets::textWidth(24.0f, s);
            for (float fraction : {0.3f, 0.5f, 0.8f}) {
                const float limit = full * fraction;
                cx::tv::widgets::text(list, 24.0f, ImVec2(0, 0), IM_COL32_WHITE, s, limit);
                ASSERT_FALSE(texts.empty());
                EXPECT_TRUE(tvKitCutsOnBoundary(s, texts.back())) << testing::PrintToString(texts.back());
                if (texts.back() != "...") {
                    EXPECT_LE(cx::tv::widgets::textWidth(24.0f, texts.back()), limit);
                }
            }
        });
    }
}

TEST_F(TvKitTest, WhenNotOneCharacterFitsOnlyTheEllipsisIsDrawn)
{
    Frame([&](ImDrawList *list) {
        const float tiny = cx::tv::widgets::textWidth(30.0f, "W...") - 1.0f;
        cx::tv::widgets::text(list, 30.0f, ImVec2(0, 0), IM_COL32_WHITE, "Wide title", tiny);
        cx::tv::widgets::text(list, 30.0f, ImVec2(0, 0), IM_COL32_WHITE, "Wide title", 1.0f);
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"...", "..."}));
}

TEST_F(TvKitTest, EmptyTextDrawsNothingButIsRecorded)
{
    Frame([&](ImDrawList *list) {
        const ImVec2 size = cx::tv::widgets::text(list, 30.0f, ImVec2(5, 5), IM_COL32_WHITE, "", 100.0f);
        EXPECT_EQ(size.x, 0.0f);
        EXPECT_EQ(size.y, 0.0f);
        const ImVec2 measured = cx::tv::widgets::textSize(30.0f, "", 0.0f);
        EXPECT_EQ(measured.x, 0.0f);
        EXPECT_EQ(measured.y, 0.0f);
        EXPECT_EQ(cx::tv::widgets::textWidth(30.0f, ""), 0.0f);
    });
    EXPECT_EQ(AllVertices(), 0);
    EXPECT_EQ(texts, (std::vector<std::string>{""}));
}

TEST_F(TvKitTest, WrapLinesBuildsGreedyLinesOfWholeWords)
{
    Frame([&](ImDrawList *) {
        const float size = 26.0f;
        const float width = cx::tv::widgets::textWidth(size, "Iron Soldier") + 0.5f;
        const struct {
            const char *text;
            int maxLines;
            std::vector<std::string> want;
        } cases[] = {
            {"", 0, {}},
            {"     ", 0, {}},
            {"Iron Soldier Two", 0, {"Iron Soldier", "Two"}},
            {"Iron    Soldier   Two", 0, {"Iron Soldier", "Two"}}, // runs of spaces count as one
            {"  Iron Soldier  ", 0, {"Iron Soldier"}},
            {"Iron\tSoldier", 0, {"Iron\tSoldier"}}, // only the space separates
            {"a b c d e f g h", 0, {"a b c d e f", "g h"}},
        };
        for (const auto &c : cases)
            EXPECT_EQ(cx::tv::widgets::wrapLines(size, c.text, width, c.maxLines), c.want) << c.text;
    });
}

TEST_F(TvKitTest, WrapLinesSplitsOverlongWordsBetweenCharacters)
{
    Frame([&](ImDrawList *) {
        const float size = 26.0f;
        // The rest of a broken word is the current line: the next word may join it.
        const float width = cx::tv::widgets::textWidth(size, "abcde") + 0.5f;
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "abcdefg hi", width, 0),
                  (std::vector<std::string>{"abcde", "fg hi"}));
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "ab abcdefghij", width, 0),
                  (std::vector<std::string>{"ab", "abcde", "fghij"}));
        // Multi-byte characters stay whole.
        const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
        const float euroWidth = cx::tv::widgets::textWidth(size, "\xE2\x82\xAC\xE2\x82\xAC") + 0.5f;
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, euros, euroWidth, 0),
                  (std::vector<std::string>{"\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC",
                                            "\xE2\x82\xAC\xE2\x82\xAC"}));
        // A line narrower than one character: one character a line.
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "abc d", 1.0f, 0),
                  (std::vector<std::string>{"a", "b", "c", "d"}));
        // A long word costs few measurements and still breaks evenly.
        const float width4 = cx::tv::widgets::textWidth(size, "abcd") + 0.5f;
        const std::vector<std::string> pieces = cx::tv::widgets::wrapLines(size, std::string(20000, 'x'), width4, 0);
        ASSERT_EQ(pieces.size(), 5000u);
        EXPECT_EQ(pieces.front(), "xxxx");
        EXPECT_EQ(pieces.back(), "xxxx");
    });
}

TEST_F(TvKitTest, WrapLinesCutAtMaxLinesEndInAnEllipsisAfterWholeWords)
{
    Frame([&](ImDrawList *) {
        const float size = 26.0f;
        const float width = cx::tv::widgets::textWidth(size, "Cybermorph...") + 0.5f;
        const std::vector<std::string> all = cx::tv::widgets::wrapLines(size, "Tempest 2000 Cybermorph 2 Club Drive Doom II", width, 0);
        ASSERT_EQ(all.size(), 4u);
        // "Cybermorph 2" + "..." is too wide: the word "2" goes, then "...".
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "Tempest 2000 Cybermorph 2 Club Drive Doom II", width, 2),
                  (std::vector<std::string>{"Tempest 2000", "Cybermorph..."}));
        // A line without spaces loses characters instead.
        const float narrow = cx::tv::widgets::textWidth(size, "abcdef") + 0.5f;
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "abcdef ghijkl", narrow, 1), (std::vector<std::string>{"abc..."}));
        // Without a width the words come back on one line, maxLines unused.
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "  Doom   II  ", 0.0f, 1), (std::vector<std::string>{"Doom II"}));
        EXPECT_EQ(cx::tv::widgets::wrapLines(size, "Doom II", -5.0f, 0), (std::vector<std::string>{"Doom II"}));
    });
}

TEST_F(TvKitTest, TextLinesRecordsTheBlockOnceAndPlacesEachLine)
{
    const std::vector<std::string> lines = {"Jaguar", "CD", "Memory Track"};
    ImVec2 left, right, none;
    Frame([&](ImDrawList *list) {
        left = cx::tv::widgets::textLines(list, 24.0f, ImVec2(100, 200), IM_COL32_WHITE, lines, 6.0f, false);
        right = cx::tv::widgets::textLines(list, 24.0f, ImVec2(900, 200), IM_COL32_WHITE, lines, 6.0f, true);
        none = cx::tv::widgets::textLines(list, 24.0f, ImVec2(0, 0), IM_COL32_WHITE, {}, 6.0f, false);
        const float widest = cx::tv::widgets::textWidth(24.0f, "Memory Track");
        EXPECT_FLOAT_EQ(left.x, widest);
        for (int i = 0; i < 3; ++i) {
            const TextAt &r = placed[(size_t)(3 + i)];
            EXPECT_FLOAT_EQ(r.pos.x, 900.0f - cx::tv::widgets::textWidth(24.0f, lines[(size_t)i])) << i;
        }
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"Jaguar CD Memory Track", "Jaguar CD Memory Track", ""}));
    ASSERT_EQ(placed.size(), 6u); // an empty block places nothing
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(placed[(size_t)i].text, lines[(size_t)i]);
        EXPECT_EQ(placed[(size_t)i].pos.x, 100.0f);
        EXPECT_FLOAT_EQ(placed[(size_t)i].pos.y, 200.0f + (float)i * 30.0f);
        EXPECT_EQ(placed[(size_t)i].size, 24.0f);
    }
    EXPECT_FLOAT_EQ(left.y, 3 * 24.0f + 2 * 6.0f);
    EXPECT_FLOAT_EQ(right.y, left.y);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST_F(TvKitTest, SizesThatRoundToNoPixelMeasureNothingAndDrawNothing)
{
    // A tiny window scales every font size below one pixel; Dear ImGui would
    // bake such a font at size 0 and measure its text as endlessly wide.
    const std::string label = "Aspect ratio of the picture on the TV";
    for (const float size : {0.0f, 0.2f, 0.49f, -3.0f, std::nanf("")}) {
        SCOPED_TRACE(size);
        Frame([&](ImDrawList *list) {
            EXPECT_EQ(cx::tv::widgets::textWidth(size, label), 0.0f);
            const ImVec2 drawn = cx::tv::widgets::text(list, size, ImVec2(10, 10), IM_COL32_WHITE, label, 50.0f);
            EXPECT_EQ(drawn.x, 0.0f);
            const std::vector<std::string> lines = cx::tv::widgets::wrapLines(size, label, 0.3f, 2);
            EXPECT_EQ(lines, std::vector<std::string>{label}) << "all fits on one line";
            cx::tv::widgets::textLines(list, size, ImVec2(10, 40), IM_COL32_WHITE, lines, 1.0f, false);
        });
        EXPECT_EQ(Vertices(IM_COL32_WHITE), 0);
        EXPECT_EQ(texts.front(), label) << "the probe still sees the text";
    }
    // Half a pixel and more rounds to one: measured and drawn.
    Frame([&](ImDrawList *list) {
        EXPECT_GT(cx::tv::widgets::textWidth(0.6f, label), 0.0f);
        cx::tv::widgets::text(list, 0.6f, ImVec2(10, 10), IM_COL32_WHITE, label);
    });
    EXPECT_GT(Vertices(IM_COL32_WHITE), 0);
}

TEST_F(TvKitTest, HugeSizesMeasureInProportionWithoutBakingAFont)
{
    const std::string word = "Settings";
    Frame([&](ImDrawList *list) {
        const float at1000 = cx::tv::widgets::textWidth(1000.0f, word);
        const float at1e6 = cx::tv::widgets::textWidth(1.0e6f, word);
        EXPECT_GT(at1000, 0.0f);
        EXPECT_NEAR(at1e6 / at1000, 1000.0f, 20.0f);
        EXPECT_EQ(cx::tv::widgets::textWidth(INFINITY, word), 0.0f);
        cx::tv::widgets::text(list, 1.0e6f, ImVec2(0, 0), IM_COL32_WHITE, word);
    });
    EXPECT_EQ(Vertices(IM_COL32_WHITE), 0);
    // A wrap width that is not a number keeps the words on one line.
    Frame([&](ImDrawList *) {
        EXPECT_EQ(cx::tv::widgets::wrapLines(30.0f, "a b c", std::nanf(""), 2), std::vector<std::string>{"a b c"});
    });
}

TEST(TvKitDate, FormatsTheLocalDayWithoutALeadingZero)
{
    TvKitZone utc("UTC");
    const TvDateCase cases[] = {
        {1704110400, "1 Jan 2024"},  // noon, 1 January 2024
        {1709812800, "7 Mar 2024"},
        {0, "1 Jan 1970"},
        {-86400, "31 Dec 1969"},
        {946684799, "31 Dec 1999"},
        {1727740800, "1 Oct 2024"},
        {INT64_MAX, ""}, // no calendar year holds it
    };
    for (const TvDateCase &c : cases)
        EXPECT_EQ(cx::tv::widgets::formatDate(c.time), c.want) << c.time;
}

TEST(TvKitDate, FollowsTheLocalTimeZone)
{
    TvKitZone tokyo("JST-9"); // a rule, not a zone file: nine hours ahead
    // 20:00 UTC on 31 December 2023 is already 1 January in Tokyo.
    EXPECT_EQ(cx::tv::widgets::formatDate(1704052800), "1 Jan 2024");
}
