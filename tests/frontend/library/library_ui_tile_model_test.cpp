// The library tiles' arithmetic and texts without Dear ImGui: picture fit,
// placeholder hue, star geometry, markers, tooltip lines, state labels and
// keys, the time stamp and where a gamepad-opened menu goes.
#include "library/library_ui.h"

#include "tests/support/env_var.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <optional>

namespace {

// Scale is the smaller of the two box-to-picture ratios. For example, 200x100 into 96x116 scales
// by min(0.48, 1.16) = 0.48, giving 96x48 centred at y = (116-48)/2 = 34. A zero or negative size
// gives an empty rect at 0,0.
TEST(LibraryUiTileModel, CoversFitTheirBoxKeepingTheirShapeAndAreCentred)
{
    const struct {
        const char *what;
        float imageW, imageH, boxW, boxH;
        float x, y, w, h;
    } cases[] = {
        {"wide picture spans the width", 200, 100, 96, 116, 0, 34, 96, 48},
        {"tall picture spans the height", 100, 400, 96, 116, 33.5f, 0, 29, 116},
        {"small picture is scaled up", 10, 12, 96, 116, 0, 0.4f, 96, 115.2f},
        {"same shape fills the box", 48, 58, 96, 116, 0, 0, 96, 116},
        {"no picture width", 0, 100, 96, 116, 0, 0, 0, 0},
        {"no picture height", 100, -1, 96, 116, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const cx::CoverRect fit = cx::coverFit(c.imageW, c.imageH, c.boxW, c.boxH);
        EXPECT_NEAR(fit.x, c.x, 1e-3) << c.what;
        EXPECT_NEAR(fit.y, c.y, 1e-3) << c.what;
        EXPECT_NEAR(fit.w, c.w, 1e-3) << c.what;
        EXPECT_NEAR(fit.h, c.h, 1e-3) << c.what;
    }
}

TEST(LibraryUiTileModel, ThePlaceholderHueIsTheTitlesFnv1aModulo360)
{
    // Published FNV-1a 32-bit values: "" 0x811C9DC5, "a" 0xE40C292C,
    // "foobar" 0xBF9CF968.
    EXPECT_FLOAT_EQ(cx::placeholderHue(""), 61.0f / 360.0f);
    EXPECT_FLOAT_EQ(cx::placeholderHue("a"), (float)(0xE40C292Cu % 360u) / 360.0f);
    EXPECT_FLOAT_EQ(cx::placeholderHue("foobar"), (float)(0xBF9CF968u % 360u) / 360.0f);
    EXPECT_NE(cx::placeholderHue("Alpha"), cx::placeholderHue("Alphb"));
}

TEST(LibraryUiTileModel, TheStarHasTenVerticesClockwiseFromTheTop)
{
    const ImVec2 c(100.0f, 50.0f);
    const float r = 10.0f;
    // Screen y grows downward, so "up" is y 40 for radius 10 around y 50.
    const std::array<ImVec2, 10> v = cx::starVertices(c, r);
    EXPECT_NEAR(v[0].x, 100.0f, 1e-4);
    EXPECT_NEAR(v[0].y, 40.0f, 1e-4) << "straight up at the outer radius";
    EXPECT_NEAR(v[5].x, 100.0f, 1e-4);
    // The inner radius is 0.42 of the outer, so this vertex sits 4.2 below the centre, at 54.2.
    EXPECT_NEAR(v[5].y, 54.2f, 1e-4) << "straight down at the inner radius";
    EXPECT_GT(v[1].x, c.x) << "clockwise: the second vertex is right of the top";
    EXPECT_LT(v[9].x, c.x);
    for (size_t k = 0; k < v.size(); ++k) {
        const float dist = std::hypot(v[k].x - c.x, v[k].y - c.y);
        // Even vertices lie on the outer radius and odd ones on the inner, alternating.
        EXPECT_NEAR(dist, k % 2 == 0 ? r : 0.42f * r, 1e-4) << k;
    }
}

TEST(LibraryUiTileModel, TheStarsHotZoneIsTheSquareOfRadiusPlusTwo)
{
    const ImVec2 c(100.0f, 50.0f);
    const struct {
        float x, y;
        bool hot;
    } cases[] = {
        {100, 50, true},  {112, 50, true},  {88, 62, true}, {112.01f, 50, false},
        {100, 37.9f, false}, {111, 61, true}, {113, 63, false},
    };
    for (const auto &c2 : cases)
        EXPECT_EQ(cx::starHot(c, 10.0f, ImVec2(c2.x, c2.y)), c2.hot) << c2.x << "," << c2.y;
}

TEST(LibraryUiTileModel, MarkersTellHowTheGameWasIdentified)
{
    // Match 2 shows no marker, 1 shows one question mark and 0 shows two.
    EXPECT_STREQ(cx::markerText(2), "");
    EXPECT_STREQ(cx::markerText(1), "?");
    EXPECT_STREQ(cx::markerText(0), "??");
}

cx::lib::Entry TileModelEntry(int match, int kind, uint32_t crc)
{
    cx::lib::Entry entry;
    entry.file.path = "/g/Game.j64";
    entry.file.kind = kind;
    entry.file.crc = crc;
    entry.match = match;
    return entry;
}

TEST(LibraryUiTileModel, TheIdentificationSentenceFollowsMatchKindAndChecksum)
{
    // Match 0 with kind 1 and CRC 0 gets the no-usable-checksum sentence; the same kind with a
    // CRC, or kind 0 with none, gets the file-name sentence.
    EXPECT_STREQ(cx::identificationText(TileModelEntry(2, 1, 0)), "Verified against the database by checksum.");
    EXPECT_STREQ(cx::identificationText(TileModelEntry(1, 0, 5)),
                 "Matched by file name only: the checksum is not in the database\n"
                 "(modified, translated or a different dump).");
    EXPECT_STREQ(cx::identificationText(TileModelEntry(0, 1, 0)),
                 "Not identified: no usable checksum (a .chd without session metadata, a .cdi\n"
                 "that is not laid out as it describes itself, or a .cue whose track is missing).");
    EXPECT_STREQ(cx::identificationText(TileModelEntry(0, 1, 7)), "Not in the database; titled from the file name.");
    EXPECT_STREQ(cx::identificationText(TileModelEntry(0, 0, 0)), "Not in the database; titled from the file name.");
}

TEST(LibraryUiTileModel, StateRowsNameTheirGameFileWhenKnown)
{
    cx::lib::StateInfo state;
    state.slot = -1;
    // Slot -1 reads as the auto-save; other slots name the game file's stem, without directory or
    // extension.
    EXPECT_EQ(cx::stateRowLabel(state), "Auto-save");
    state.slot = 4;
    state.game = "/discs/Saga (Disc 2).cue";
    EXPECT_EQ(cx::stateRowLabel(state), "Saga (Disc 2) - Slot 4");
}

TEST(LibraryUiTileModel, StateKeysAreTheGameKeyAndTheSignedSlot)
{
    EXPECT_EQ(cx::stateKey("/g/Game.j64", 3), "/g/Game.j64#3");
    EXPECT_EQ(cx::stateKey("Game", -1), "Game#-1");
    EXPECT_NE(cx::stateKey("Game", 1), cx::stateKey("Game", 11));
}

TEST(LibraryUiTileModel, AGamepadMenuGoesBelowOnlyWithMoreThan14FontSizesOfRoom)
{
    // Room is bottom minus y against 14 font sizes: 324.5-100 = 224.5 beats 14*16 = 224, while 324
    // leaves exactly 224 and fails because the room must exceed it.
    EXPECT_TRUE(cx::popupBelow(100.0f, 400.0f, 16.0f));
    EXPECT_TRUE(cx::popupBelow(100.0f, 324.5f, 16.0f));
    EXPECT_FALSE(cx::popupBelow(100.0f, 324.0f, 16.0f)) << "exactly 14 font sizes";
    EXPECT_FALSE(cx::popupBelow(600.0f, 700.0f, 16.0f));
}

class LibraryUiStamp : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pins TZ to UTC and re-reads it, so stamp's local time is predictable; TearDown drops the
        // override and re-reads TZ again.
        zone.emplace("TZ", "UTC");
        tzset();
    }
    void TearDown() override
    {
        zone.reset();
        tzset();
    }
    std::optional<ScopedEnvVar> zone;
};

TEST_F(LibraryUiStamp, TimesShowAsLocalMinutesAndNothingForNoTime)
{
    EXPECT_EQ(cx::stamp(0), "");
    EXPECT_EQ(cx::stamp(-1), "");
    // Zero, negative times and INT64_MAX all give an empty string.
    EXPECT_EQ(cx::stamp(INT64_MAX), "");
    EXPECT_EQ(cx::stamp(1), "1970-01-01 00:00");
    // 1700000059 is 22:14:19 UTC; the seconds are cut, not rounded.
    EXPECT_EQ(cx::stamp(1700000059), "2023-11-14 22:14") << "no seconds";
    zone.emplace("TZ", "EST5");
    tzset();
    // EST5 is five hours behind UTC, so the same instant shows as 17:14.
    EXPECT_EQ(cx::stamp(1700000059), "2023-11-14 17:14");
}

TEST_F(LibraryUiStamp, TheTooltipListsWhatIsKnownOfTheEntry)
{
    cx::lib::Entry full = TileModelEntry(2, 0, 0x0000ABCD);
    full.region = "Europe";
    full.matchedBy = "No-Intro";
    // 86400+3600+120 is one day, one hour and two minutes, so 1970-01-02 01:02. The CRC is printed
    // as eight upper-case, zero-padded hex digits. Only this call, with the third argument true
    // and the fourth false, gets the cover hint.
    EXPECT_EQ(cx::tileTooltipLines(full, 86400 + 3600 + 120, true, false),
              (std::vector<std::string>{"/g/Game.j64", "CRC32 0000ABCD", "Region: Europe", "Identified by: No-Intro",
                                        "Verified against the database by checksum.", "Last played: 1970-01-02 01:02",
                                        "No cover: right-click to set one, or drop a PNG on this tile."}));
    // Nothing to say about checksum, region or matcher; a cover shown or
    // still loading has no hint; no play time.
    const cx::lib::Entry bare = TileModelEntry(0, 0, 0);
    EXPECT_EQ(cx::tileTooltipLines(bare, 0, false, false),
              (std::vector<std::string>{"/g/Game.j64", "Not in the database; titled from the file name."}));
    EXPECT_EQ(cx::tileTooltipLines(bare, -5, true, true).size(), 2u);
}

}  // namespace
