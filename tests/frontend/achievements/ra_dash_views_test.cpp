// Views over the games list and the achievement rows: filters, sorts and
// search, the choices' labels, the clock text and the status line.
#include "achievements/ra_dash.h"

#include "tests/support/env_var.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using cx::ra::AchFilter;
using cx::ra::AchRow;
using cx::ra::AchSort;
using cx::ra::GameEntry;
using cx::ra::GameFilter;
using cx::ra::GameSort;

namespace {

// Builds a GameEntry for the view tests. A progress of -1 leaves progressKnown unset, so the game
// counts as without progress. A library of -1 keeps the game out of the InLibrary list, while 0 or
// more puts it in.
GameEntry RaViewGame(uint32_t id, const std::string &title, uint32_t achievements, int progress = -1,
                     int32_t library = -1, uint32_t points = 0)
{
    GameEntry game;
    game.id = id;
    game.consoleId = 17;
    game.title = title;
    game.numAchievements = achievements;
    game.points = points;
    game.libraryIndex = library;
    // Only a non-negative progress sets progressKnown and the softcore unlocked count;
    // unlockedHardcore keeps its default.
    if (progress >= 0) {
        game.progressKnown = true;
        game.unlocked = (uint32_t)progress;
    }
    return game;
}

// The ids of the games a view lists, in its order.
std::vector<uint32_t> RaViewGameIds(const std::vector<GameEntry> &games, GameFilter filter, GameSort sort,
                                    const std::string &search = "")
{
    std::vector<uint32_t> ids;
    // viewGames returns indices into the vector, not ids. at() turns a bad index into a test
    // failure instead of a read past the end.
    for (const uint64_t i : cx::ra::viewGames(games, filter, sort, search))
        ids.push_back(games.at(i).id);
    return ids;
}

// The title "Achievement <id>" lets a search find a row by its number, as "achievement 4" does
// below. order is the key the Default sort uses.
AchRow RaViewRow(uint32_t id, uint64_t order)
{
    AchRow row;
    row.id = id;
    row.order = order;
    row.title = "Achievement " + std::to_string(id);
    return row;
}

std::vector<uint32_t> RaViewRowIds(const std::vector<AchRow> &rows, AchFilter filter, AchSort sort,
                                   const std::string &search = "")
{
    std::vector<uint32_t> ids;
    // viewAchievements also returns indices into rows, mapped back to ids here.
    for (const uint64_t i : cx::ra::viewAchievements(rows, filter, sort, search))
        ids.push_back(rows.at(i).id);
    return ids;
}

// Local time is UTC for the clock texts; restored afterwards.
class RaDashClock : public ::testing::Test
{
protected:
    // utc_ is built with the fixture, so TZ is already UTC here; tzset makes the C library reread
    // it.
    void SetUp() override { tzset(); }
    void TearDown() override
    {
        // The guard goes first and tzset runs after it, so the restored zone takes effect; in the
        // other order later tests would keep reading UTC.
        utc_.reset();
        tzset();
    }

private:
    std::unique_ptr<ScopedEnvVar> utc_ = std::make_unique<ScopedEnvVar>("TZ", "UTC");
};

using Ids = std::vector<uint32_t>;

}  // namespace

TEST(RaDashGameViews, FiltersOnePerTable)
{
    // Without progress (1, 2), completed (3, 4: 11 of 10 from two modes),
    // in progress (5), not started (6), no set (7: never listed).
    std::vector<GameEntry> games{
        RaViewGame(1, "a no progress", 10, -1, 0), RaViewGame(2, "b no progress", 10),
        RaViewGame(3, "c done", 10, 10),           RaViewGame(4, "d over", 10, 11, 2),
        RaViewGame(5, "e started", 10, 3),         RaViewGame(6, "f fresh", 10, 0),
        RaViewGame(7, "g no set", 0, 0, 1),
    };
    // games[4] is id 5. Its softcore count of 3 is cleared, so only the hardcore field carries its
    // progress.
    games[4].unlocked = 0;
    games[4].unlockedHardcore = 3;  // hardcore alone counts as started
    // Each case pairs a filter with the ids it lists under the Title sort. Game 7 has no
    // achievements and is absent from every list, even InLibrary, despite its library index of 1.
    // The out-of-range values 5 and -1 act like All.
    const struct {
        GameFilter filter;
        Ids ids;
    } cases[] = {
        {GameFilter::All, {1, 2, 3, 4, 5, 6}},
        {GameFilter::InLibrary, {1, 4}},
        {GameFilter::InProgress, {5}},
        {GameFilter::Completed, {3, 4}},
        {GameFilter::NotStarted, {6}},
        {(GameFilter)5, {1, 2, 3, 4, 5, 6}},
        {(GameFilter)-1, {1, 2, 3, 4, 5, 6}},
    };
    // Streaming the filter as an int names the case that failed.
    for (const auto &c : cases)
        EXPECT_EQ(RaViewGameIds(games, c.filter, GameSort::Title), c.ids) << (int)c.filter;
}

TEST(RaDashGameViews, SortsOnePerTable)
{
    std::vector<GameEntry> games{
        RaViewGame(1, "Beta", 10, 5, -1, 50),    RaViewGame(2, "alpha", 20, 10, 3, 50),
        RaViewGame(3, "Zeta", 10, 10, -1, 100),  RaViewGame(4, "Delta", 30, -1, 0, 10),
        RaViewGame(5, "Alpha", 20, -1, -1, 10),  RaViewGame(6, "alpha", 5, -1, -1, 50),
    };
    // Points and Achievements sort from most to least. By achievements, 4 (30) comes first, then 2
    // and 5 (20, titles equal after folding, so by id), then 1 and 3 (10, Beta before Zeta), then
    // 6 (5). LibraryFirst lists 2 and 4 by title, then 5, 6, 1 and 3 by title. The unknown sort
    // value 9 falls back to Title.
    const struct {
        GameSort sort;
        Ids ids;
    } cases[] = {
        // Title, case-insensitively, then id.
        {GameSort::Title, {2, 5, 6, 1, 4, 3}},
        // Equal points go by title (alpha before Beta), one title by id.
        {GameSort::Points, {3, 2, 6, 1, 5, 4}},
        {GameSort::Achievements, {4, 2, 5, 1, 3, 6}},
        // 10 of 10 first; 5 of 10 and 10 of 20 tie and go by title; games
        // without progress last, by title.
        {GameSort::MyProgress, {3, 2, 1, 5, 6, 4}},
        {GameSort::LibraryFirst, {2, 4, 5, 6, 1, 3}},
        {(GameSort)9, {2, 5, 6, 1, 4, 3}},
    };
    // The All filter keeps every game, so only the sort varies between cases.
    for (const auto &c : cases)
        EXPECT_EQ(RaViewGameIds(games, GameFilter::All, c.sort), c.ids) << (int)c.sort;
}

TEST(RaDashGameViews, StableSortAndAsciiSearch)
{
    // Same title and id: the vector order stays.
    std::vector<GameEntry> games{RaViewGame(7, "Same", 10, -1, -1, 1), RaViewGame(7, "same", 10, -1, -1, 2),
                                 RaViewGame(7, "SAME", 10, -1, -1, 3)};
    // All three games tie on folded title and id, and none has progress, so only a stable sort
    // returns the indices 0, 1, 2 under both sorts.
    const std::vector<uint64_t> order{0, 1, 2};
    EXPECT_EQ(cx::ra::viewGames(games, GameFilter::All, GameSort::Title, ""), order);
    EXPECT_EQ(cx::ra::viewGames(games, GameFilter::All, GameSort::MyProgress, ""), order);

    // "M" matches all four titles. After ASCII folding they compare as bytes, and the second UTF-8
    // byte of É is lower than that of é, so id 4 sorts before id 3.
    std::vector<GameEntry> named{RaViewGame(1, "Tempest 2000", 10), RaViewGame(2, "Cybermorph", 10),
                                 RaViewGame(3, "Pokémon", 10), RaViewGame(4, "POKÉMON", 10)};
    EXPECT_EQ(RaViewGameIds(named, GameFilter::All, GameSort::Title, "tEmPeSt"), Ids{1});
    EXPECT_EQ(RaViewGameIds(named, GameFilter::All, GameSort::Title, "M"), (Ids{2, 4, 3, 1}))
        << "titles compare as bytes after ASCII folding";
    EXPECT_EQ(RaViewGameIds(named, GameFilter::All, GameSort::Title, "pokémon"), Ids{3})
        << "only ASCII letters fold";
    EXPECT_EQ(RaViewGameIds(named, GameFilter::All, GameSort::Title, "nothing"), Ids{});

    // An empty needle matches any haystack, the empty one included, and a needle longer than its
    // haystack never matches. "O W" matches across the space after folding.
    EXPECT_TRUE(cx::ra::containsNoCase("", ""));
    EXPECT_TRUE(cx::ra::containsNoCase("abc", ""));
    EXPECT_FALSE(cx::ra::containsNoCase("", "a"));
    EXPECT_TRUE(cx::ra::containsNoCase("Hello World", "O W"));
    EXPECT_FALSE(cx::ra::containsNoCase("abc", "abcd"));
}

TEST(RaDashAchViews, FiltersAndSearch)
{
    // Each row's order equals its index, so the Default order is id order.
    std::vector<AchRow> rows{RaViewRow(1, 0), RaViewRow(2, 1), RaViewRow(3, 2), RaViewRow(4, 3)};
    rows[0].unlockedSoftcore = true;
    rows[1].unlockedSoftcore = true;
    rows[1].unlockedHardcore = true;
    // Type 1 is the one achTypeLabel calls Missable. Row 3 is also the only row that unlocks in
    // neither mode.
    rows[2].type = 1;
    rows[3].unlockedHardcore = true;  // hardcore alone still counts as unlocked
    rows[2].description = "Collect the HIDDEN key";
    const struct {
        AchFilter filter;
        Ids ids;
    } cases[] = {
        {AchFilter::All, {1, 2, 3, 4}},     {AchFilter::Unlocked, {1, 2, 4}},
        {AchFilter::Locked, {3}},           {AchFilter::UnlockedHardcore, {2, 4}},
        {AchFilter::Missable, {3}},         {(AchFilter)7, {1, 2, 3, 4}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RaViewRowIds(rows, c.filter, AchSort::Default), c.ids) << (int)c.filter;
    // "hidden" appears only in row 3's description "HIDDEN"; every title is "Achievement N".
    EXPECT_EQ(RaViewRowIds(rows, AchFilter::All, AchSort::Default, "hidden"), Ids{3})
        << "the search reads descriptions too";
    EXPECT_EQ(RaViewRowIds(rows, AchFilter::All, AchSort::Default, "achievement 4"), Ids{4});
}

TEST(RaDashAchViews, SortsOnePerTable)
{
    // The vector order differs from the default order on purpose.
    std::vector<AchRow> rows{RaViewRow(1, 5), RaViewRow(2, 4), RaViewRow(3, 3),
                             RaViewRow(4, 2), RaViewRow(5, 1), RaViewRow(6, 0)};
    const char *titles[] = {"beta", "Alpha", "alpha", "Gamma", "delta", "Beta"};
    const uint32_t points[] = {5, 10, 5, 25, 0, 10};
    // Rows 2 and 4 have a rarity of 0.0 and row 6 has NaN. All three count as without a figure and
    // go last under Rarest.
    const float rarity[] = {12.0f, 0.0f, 0.5f, 0.0f, 50.0f, NAN};
    const int32_t types[] = {0, 3, 1, 2, 3, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].title = titles[i];
        rows[i].points = points[i];
        rows[i].rarity = rarity[i];
        rows[i].type = types[i];
    }
    // Under Recent the unlocked rows come as 3 (3000), 1 (1000) and 5 (-5). A negative time still
    // counts as unlocked and sorts after the positive ones.
    rows[0].unlockedSoftcore = true;
    rows[0].unlockTime = 1000;
    rows[2].unlockedHardcore = true;
    rows[2].unlockTime = 3000;
    rows[4].unlockedSoftcore = true;
    rows[4].unlockTime = -5;  // signed: before 1970
    // Points runs 4 (25), then 6 and 2 (10, order 0 before 4), then 3 and 1 (5), then 5 (0). Type
    // ranks 3, then 2, then 1, then 0, with order breaking ties: 5 before 2, and 6 before 1.
    const struct {
        AchSort sort;
        Ids ids;
    } cases[] = {
        {AchSort::Default, {6, 5, 4, 3, 2, 1}},
        // Lower-cased titles, ties by order.
        {AchSort::Title, {3, 2, 6, 1, 5, 4}},
        {AchSort::Points, {4, 6, 2, 3, 1, 5}},
        // 0.5 before 12.0; rows without a figure last, in default order.
        {AchSort::Rarest, {3, 1, 5, 6, 4, 2}},
        // Unlocked rows latest first; locked rows in default order.
        {AchSort::Recent, {3, 1, 5, 6, 4, 2}},
        // Win condition, progression, missable, standard.
        {AchSort::Type, {5, 2, 4, 3, 6, 1}},
        {(AchSort)6, {6, 5, 4, 3, 2, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RaViewRowIds(rows, AchFilter::All, c.sort), c.ids) << (int)c.sort;
}

TEST(RaDashLabels, LabelsOfEveryValue)
{
    // The tables are indexed by enum value, so position i is the label of value i.
    const char *const gameFilters[] = {"All games", "In my library", "In progress", "Completed", "Not started"};
    const char *const gameSorts[] = {"Title", "Points", "Achievements", "My progress", "In my library first"};
    const char *const achFilters[] = {"All", "Unlocked", "Locked", "Unlocked in hardcore", "Missable"};
    const char *const achSorts[] = {"Default order", "Title",    "Points", "Rarest first",
                                    "Recently unlocked", "Type"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(cx::ra::gameFilterLabel((GameFilter)i), gameFilters[i]);
        EXPECT_STREQ(cx::ra::gameSortLabel((GameSort)i), gameSorts[i]);
        EXPECT_STREQ(cx::ra::achFilterLabel((AchFilter)i), achFilters[i]);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(cx::ra::achSortLabel((AchSort)i), achSorts[i]);
    // 5 is past the last of the five-value enums. AchSort has six values, so its bad values are
    // checked apart below.
    for (const int bad : {-1, 5, 1000}) {
        EXPECT_STREQ(cx::ra::gameFilterLabel((GameFilter)bad), "");
        EXPECT_STREQ(cx::ra::gameSortLabel((GameSort)bad), "");
        EXPECT_STREQ(cx::ra::achFilterLabel((AchFilter)bad), "");
    }
    EXPECT_STREQ(cx::ra::achSortLabel((AchSort)6), "");
    EXPECT_STREQ(cx::ra::achSortLabel((AchSort)-1), "");
    EXPECT_STREQ(cx::ra::achTypeLabel(1), "Missable");
    EXPECT_STREQ(cx::ra::achTypeLabel(2), "Progression");
    EXPECT_STREQ(cx::ra::achTypeLabel(3), "Win condition");
    // Type 0, which the Type sort ranks last, has no label, and neither does any other unknown
    // type.
    for (const int other : {0, -1, 4, 1 << 30})
        EXPECT_STREQ(cx::ra::achTypeLabel(other), "");
}

TEST_F(RaDashClock, ClockText)
{
    // clockText renders the time in local zone, here UTC, as "YYYY-MM-DD HH:MM". -60 is one minute
    // before 1970.
    EXPECT_EQ(cx::ra::clockText(1709647620), "2024-03-05 14:07");
    EXPECT_EQ(cx::ra::clockText(0), "1970-01-01 00:00");
    EXPECT_EQ(cx::ra::clockText(-60), "1969-12-31 23:59");
    // Years beyond what the calendar conversion holds.
    EXPECT_EQ(cx::ra::clockText(INT64_MAX), "");
    EXPECT_EQ(cx::ra::clockText(INT64_MIN), "");
}

TEST_F(RaDashClock, StatusLines)
{
    // Status fields are joined by two spaces: the lock state, "Progress: " with the progress text
    // while locked, the rarity, then bracketed tags.
    AchRow locked;
    locked.type = 1;
    locked.progress = "3/10";
    EXPECT_EQ(cx::ra::achStatusLine(locked), "Locked  Progress: 3/10  [Missable]");

    AchRow hardcore;
    hardcore.unlockedSoftcore = true;
    hardcore.unlockedHardcore = true;
    hardcore.unlockTime = 1709647620;
    // The rarity shows with one decimal, so 12.34 reads 12.3%.
    hardcore.rarity = 12.34f;
    hardcore.type = 3;
    hardcore.progress = "10/10";  // never shown once unlocked
    EXPECT_EQ(cx::ra::achStatusLine(hardcore), "Unlocked in hardcore  2024-03-05 14:07  12.3% of players  [Win condition]");

    AchRow softcore;
    softcore.unlockedSoftcore = true;
    softcore.progress = "2/5";
    EXPECT_EQ(cx::ra::achStatusLine(softcore), "Unlocked (softcore)") << "no time, no progress";

    AchRow marked;
    marked.type = 2;
    // 0.04 rounds to 0.0% and is still shown. The negative rarity and the unknown type 7 of plain
    // are both left out.
    marked.rarity = 0.04f;
    marked.unofficial = true;
    marked.unsupported = true;
    EXPECT_EQ(cx::ra::achStatusLine(marked),
              "Locked  0.0% of players  [Progression]  [unofficial]  [not supported by this version]");

    AchRow plain;
    plain.type = 7;
    plain.rarity = -3.0f;
    EXPECT_EQ(cx::ra::achStatusLine(plain), "Locked");

    AchRow farFuture;
    farFuture.unlockedHardcore = true;
    // clockText(INT64_MAX) is empty, so the time field is dropped together with its separator.
    farFuture.unlockTime = INT64_MAX;
    EXPECT_EQ(cx::ra::achStatusLine(farFuture), "Unlocked in hardcore") << "no trailing blanks without a time";
}
