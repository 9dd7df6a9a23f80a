// The Achievements screen over the fake host: its four views with their
// messages and hints, focus that skips trackers and lives in the shell's
// focus memory, the game id Details preselects once, confirm starting only
// a library game outside the in-game menu, and, drawn headless at 1920 x
// 1080, the headers, the mode pill's colours, dimmed rows, the scroll, the
// wheel and the mouse.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"
#include "tests/frontend/tv/tv_screen_fixture.h"

#include "desktop/theme.h"
#include "tv/screens.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;

// The games list's layout on the base layer at scale 1: the list column
// after the rail, its top below the games header, 72-high rows 14 apart.
constexpr float kAchListLeft = 96.0f + 408.0f;
// The right edge keeps the same 96 margin as the left, so the midpoint of left and right lies over
// the list column, away from the rail.
constexpr float kAchListRight = 1920.0f - 96.0f;
constexpr float kAchGamesTop = 46.0f;
// Row n of the games list has its top at 46 + 86n; for example, row 2 starts at 218 and its centre
// is at 254.
constexpr float kAchGameStep = 72.0f + 14.0f;

// In these tests kind 1 marks a tracker row and kind 0 an achievement, and every item is worth 5
// points.
cx::tv::AchItem AchItemOf(int kind, uint32_t id, const std::string &title)
{
    cx::tv::AchItem item;
    item.kind = kind;
    item.id = id;
    item.title = title;
    item.points = 5;
    return item;
}

// Each game reports 3 of 10 unlocked with progress known, which is what AchGameLabel's fixed text
// depends on; changing these numbers breaks every label match.
cx::tv::AchGame AchGameOf(uint32_t id, const std::string &title, bool inLibrary = true)
{
    cx::tv::AchGame game;
    game.id = id;
    game.title = title;
    game.total = 10;
    game.unlocked = 3;
    game.progressKnown = true;
    game.inLibrary = inLibrary;
    return game;
}

// Games 1 .. n named "Game i", all in the library.
std::vector<cx::tv::AchGame> AchGamesUpTo(int n)
{
    std::vector<cx::tv::AchGame> out;
    for (int i = 1; i <= n; i++)
        out.push_back(AchGameOf((uint32_t)i, "Game " + std::to_string(i)));
    return out;
}

// The label a games-list row of AchGameOf shows.
std::string AchGameLabel(const std::string &title)
{
    // The "3/10" must agree with the unlocked and total values that AchGameOf sets.
    return title + " \xC2\xB7 3/10 achievements";
}

class TvAchScreen : public TvScreenTest
{
protected:
    // The inMenu flag is set after construction but before any intent or draw, so the screen's
    // first build already sees it; a gameId of 0 preselects nothing.
    std::unique_ptr<cx::tv::Screen> Make(unsigned gameId = 0, bool inMenu = false)
    {
        std::unique_ptr<cx::tv::Screen> screen = cx::tv::makeAchievementsScreen(host, shell, gameId);
        screen->inMenu = inMenu;
        return screen;
    }
    // With hasGame the screen shows the running game's achievement rows, kept under
    // "achievements/rows"; without it, it shows the games list, kept under "achievements/games".
    void SignIn(bool hasGame)
    {
        host.header.available = true;
        host.header.signedIn = true;
        host.header.hasGame = hasGame;
    }
    // Returns -1 when the shell's focus memory has no position stored for the key.
    int Focus(const char *key) const { return shell.focus.get(key, -1); }
    std::string FocusItem(const char *key) const { return shell.focus.getItem(key); }
};

TEST_F(TvAchScreen, EachViewShowsItsMessageOrListAndItsHints)
{
    // Each case gives the header flags, the games list, one text that must be drawn, whether that
    // text sits in the centred message panel, and the expected hints.
    struct Case {
        const char *name;
        bool available, signedIn, hasGame, inMenu;
        std::vector<cx::tv::AchGame> games;
        const char *text;           // drawn
        bool message;               // in the centred panel
        std::vector<std::string> hints;
    };
    const std::vector<Case> cases = {
        {"not available", false, false, false, false, {}, "RetroAchievements is not available in this build", true,
         {"Bk Home"}},
        {"signed out with a game", true, false, true, false, {}, "Sign in from Settings > Achievements in desktop mode",
         true, {"Bk Home"}},
        {"signed out in the menu", true, false, false, true, {}, "Sign in from Settings > Achievements in desktop mode",
         true, {"Bk Menu"}},
        {"no achievements", true, true, true, false, {}, "This game has no achievements yet.", false, {"Bk Home"}},
        {"no games", true, true, false, false, {}, "No Jaguar games to show yet.", false, {"Bk Home"}},
        {"one game", true, true, false, false, {AchGameOf(4, "Zoop")},
         "1 game with achievements \xC2\xB7 1 in your library", false, {"Ok Play", "Bk Home"}},
        {"one game in the menu", true, true, false, true, {AchGameOf(4, "Zoop")},
         "1 game with achievements \xC2\xB7 1 in your library", false, {"Bk Menu"}},
        {"outside the library", true, true, false, false, {AchGameOf(4, "Zoop", false), AchGameOf(5, "Raid")},
         "2 games with achievements \xC2\xB7 1 in your library", false, {"Bk Home"}},
    };
    // Each case resets the host's calls, the header, the games and the shell's focus, so nothing
    // carries over from the previous case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        host.header = cx::tv::AchHeader();
        host.header.available = c.available;
        host.header.signedIn = c.signedIn;
        host.header.hasGame = c.hasGame;
        host.achievementGames = c.games;
        shell.focus = cx::tv::FocusMemory();
        std::unique_ptr<cx::tv::Screen> screen = Make(0, c.inMenu);
        EXPECT_STREQ(screen->id(), "achievements");
        DrawScreen(*screen);
        const cx::tv::widgets::TextAt *shown = Placed(c.text);
        ASSERT_NE(shown, nullptr);
        if (c.message) {
            // A 1100 wide panel centred in the screen, the text 48 inside.
            EXPECT_FLOAT_EQ(shown->pos.x, (1920.0f - 1100.0f) * 0.5f + 48.0f);
            EXPECT_EQ(texts.size(), 1u) << "nothing but the message";
            // A message view never asks the host for items or games.
            EXPECT_EQ(host.count("achItems") + host.count("achGames"), 0);
            for (Intent i : {Intent::Up, Intent::Down, Intent::Confirm})
                screen->intent(i);
            EXPECT_TRUE(host.actions().empty());
            EXPECT_TRUE(shell.focus.positions.empty()) << "the message views store no focus";
        }
        // "Ok Play" only appears for a games list focused on a library game outside the menu;
        // inside the menu Back reads "Bk Menu" instead of "Bk Home".
        EXPECT_EQ(HintTexts(*screen), c.hints);
        // Intents the screen does not take change nothing.
        for (Intent i : {Intent::Left, Intent::Right, Intent::PageNext, Intent::Search})
            screen->intent(i);
        EXPECT_EQ(HintTexts(*screen), c.hints);
    }
}

TEST_F(TvAchScreen, UpAndDownSkipTrackersWhichAreNeverFocused)
{
    SignIn(true);
    // Trackers sit at indices 0 and 2, and achievements at 1, 3 and 4.
    host.achievementItems = {AchItemOf(1, 1, "Lap time"), AchItemOf(0, 10, "First"), AchItemOf(1, 2, "Score"),
                             AchItemOf(0, 11, "Second"), AchItemOf(0, 12, "Third")};
    std::unique_ptr<cx::tv::Screen> screen = Make();
    // None moves nothing; it only lets the screen build its rows and store its first focus.
    screen->intent(Intent::None);
    EXPECT_EQ(Focus("achievements/rows"), 1) << "a list starting with a tracker focuses the first achievement";
    EXPECT_EQ(FocusItem("achievements/rows"), "a10");
    const struct {
        Intent intent;
        int index;
        const char *key;
    } steps[] = {{Intent::Down, 3, "a11"}, {Intent::Down, 4, "a12"}, {Intent::Down, 4, "a12"},
                 {Intent::Up, 3, "a11"},   {Intent::Up, 1, "a10"},   {Intent::Up, 1, "a10"}};
    for (const auto &s : steps) {
        screen->intent(s.intent);
        EXPECT_EQ(Focus("achievements/rows"), s.index);
        EXPECT_EQ(FocusItem("achievements/rows"), s.key);
    }
    screen->intent(Intent::Confirm);
    EXPECT_TRUE(host.actions().empty()) << "confirm on an achievement starts nothing";
    EXPECT_EQ(Focus("achievements/games"), -1) << "the games list's focus is its own";

    // Only trackers: no focus at all, nothing stored, nothing done.
    host.achievementItems = {AchItemOf(1, 1, "Lap time"), AchItemOf(1, 2, "Score")};
    // Clearing the memory makes sure no stale position from the list above can satisfy the check
    // below.
    shell.focus = cx::tv::FocusMemory();
    for (Intent i : {Intent::None, Intent::Down, Intent::Up, Intent::Confirm})
        screen->intent(i);
    EXPECT_EQ(Focus("achievements/rows"), -1);
    EXPECT_TRUE(host.actions().empty());
    EXPECT_EQ(HintTexts(*screen), std::vector<std::string>{"Bk Home"});
}

TEST_F(TvAchScreen, TheFocusFollowsItsRowAndClampsWhenRowsVanish)
{
    SignIn(false);
    host.achievementGames = AchGamesUpTo(4);
    std::unique_ptr<cx::tv::Screen> screen = Make();
    // Three Downs from game 1 reach game 4 at index 3.
    for (int i = 0; i < 3; i++)
        screen->intent(Intent::Down);
    EXPECT_EQ(FocusItem("achievements/games"), "4");

    // A refresh that reorders the games keeps the same game focused.
    host.achievementGames = {AchGameOf(4, "Game 4"), AchGameOf(1, "Game 1"), AchGameOf(2, "Game 2")};
    screen->intent(Intent::None);
    EXPECT_EQ(Focus("achievements/games"), 0);
    EXPECT_EQ(FocusItem("achievements/games"), "4");
    screen->intent(Intent::Down);
    screen->intent(Intent::Down);
    EXPECT_EQ(FocusItem("achievements/games"), "2");

    // The focused game is gone and the list is shorter: the position clamps.
    host.achievementGames = {AchGameOf(1, "Game 1"), AchGameOf(3, "Game 3", false)};
    screen->intent(Intent::Confirm);
    EXPECT_EQ(Focus("achievements/games"), 1);
    EXPECT_EQ(FocusItem("achievements/games"), "3");
    EXPECT_TRUE(host.actions().empty()) << "a game outside the library does not start";
    EXPECT_EQ(HintTexts(*screen), std::vector<std::string>{"Bk Home"});

    // An empty list (a sign-out, a refresh under way): confirm is a no-op.
    host.achievementGames.clear();
    for (Intent i : {Intent::Down, Intent::Confirm, Intent::Up})
        screen->intent(i);
    EXPECT_TRUE(host.actions().empty());
}

TEST_F(TvAchScreen, AGameIdFromDetailsIsFocusedOnce)
{
    host.achievementGames = AchGamesUpTo(3);
    // The remembered focus points at game 1 before the screen asks for game 3.
    shell.focus.put("achievements/games", 0);
    shell.focus.putItem("achievements/games", "1");
    std::unique_ptr<cx::tv::Screen> screen = Make(3);
    // Signed out first: the id waits for the games list.
    host.header.available = true;
    screen->intent(Intent::None);
    EXPECT_EQ(FocusItem("achievements/games"), "1");
    // Once signed in, the list exists and the preselection is applied once; after that, Up to game
    // 2 survives a rebuild and a draw.
    SignIn(false);
    screen->intent(Intent::None);
    EXPECT_EQ(FocusItem("achievements/games"), "3");
    screen->intent(Intent::Up);
    screen->intent(Intent::None);
    DrawScreen(*screen);
    EXPECT_EQ(FocusItem("achievements/games"), "2") << "later rebuilds keep the user's focus";

    // An id the list does not hold leaves the remembered focus.
    std::unique_ptr<cx::tv::Screen> other = Make(99);
    other->intent(Intent::None);
    EXPECT_EQ(FocusItem("achievements/games"), "2");
    EXPECT_EQ(Focus("achievements/games"), 1);
}

TEST_F(TvAchScreen, ConfirmStartsOnlyALibraryGameOutsideTheMenu)
{
    const struct {
        const char *name;
        bool inMenu, inLibrary, hasGame;
        std::vector<std::string> actions;
    } cases[] = {
        {"a library game", false, true, false, {"achPlay 7", "armReleaseGuard", "clearHolds"}},
        {"outside the library", false, false, false, {}},
        {"inside the menu", true, true, false, {}},
        {"an achievement of the running game", false, true, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        shell.focus = cx::tv::FocusMemory();
        // With hasGame the item list is shown, so confirm lands on achievement 7 and starts
        // nothing, even though library game 7 exists.
        SignIn(c.hasGame);
        host.achievementGames = {AchGameOf(7, "Zoop", c.inLibrary)};
        host.achievementItems = {AchItemOf(0, 7, "First")};
        std::unique_ptr<cx::tv::Screen> screen = Make(0, c.inMenu);
        screen->intent(Intent::Confirm);
        // A start records, in order, achPlay with the game id, armReleaseGuard and clearHolds.
        EXPECT_EQ(host.actions(), c.actions);
    }
}

TEST_F(TvAchScreen, TheGameHeaderShowsIconTitleCountAndTheModePill)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    SignIn(true);
    host.header.title = "Zoop";
    host.header.unlocked = 3;
    host.header.total = 12;
    host.header.iconUrl = "https://example.invalid/zoop.png";
    // Texture 77, 64 x 32, with the last field false; the end of the test passes true for a
    // picture that is not ready.
    host.badge = cx::tv::Image{77, 64, 32, false};
    // The title column starts 124 to the right of the list's left edge (504), past the 96-wide
    // icon box, so tx = 628.
    const float tx = kAchListLeft + 124.0f;
    const struct {
        const char *mode;
        ImU32 edge;
        bool goldText;
    } cases[] = {
        {"Hardcore", pal.gold, true},
        {"Softcore (hardcore is paused: the debugger is open)", pal.warning, false},
        {"Softcore", pal.muted, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        host.header.mode = c.mode;
        // A new screen for each mode, so each draw reads the header with that mode.
        std::unique_ptr<cx::tv::Screen> screen = Make();
        DrawScreen(*screen);
        const cx::tv::widgets::TextAt *title = Placed("Zoop");
        ASSERT_NE(title, nullptr);
        EXPECT_FLOAT_EQ(title->pos.x, tx);
        EXPECT_FLOAT_EQ(title->pos.y, 0.0f);
        EXPECT_FLOAT_EQ(title->size, m.heading);
        const cx::tv::widgets::TextAt *count = Placed("3 of 12 achievements");
        ASSERT_NE(count, nullptr);
        EXPECT_FLOAT_EQ(count->pos.y, m.heading + 4.0f);
        EXPECT_FLOAT_EQ(count->size, 28.0f);
        EXPECT_EQ(TextCount("This game"), 1) << "the rail tab";
        EXPECT_EQ(TextCount("This game has no achievements yet."), 1);

        // The pill: 32 high below the count line, its text 14 in.
        const float pillY = m.heading + 4.0f + 28.0f + 8.0f;
        // The width is the caption text plus 14 on each side, capped at what is left before the 96
        // right margin.
        const float pillW = std::min(1920.0f - 96.0f - tx, cx::tv::widgets::textWidth(m.caption, c.mode) + 28.0f);
        ASSERT_GT(Vertices(c.edge), 0);
        const cx::tv::widgets::TextAt *mode = nullptr;
        // The mode text is found by its y, pillY + 4, because its string changes from case to
        // case.
        for (const cx::tv::widgets::TextAt &t : placed)
            if (t.pos.y == pillY + 4.0f)
                mode = &t;
        ASSERT_NE(mode, nullptr);
        EXPECT_FLOAT_EQ(mode->pos.x, tx + 14.0f);
        EXPECT_FLOAT_EQ(mode->size, m.caption);
        // The band runs from 2 above to 2 below the 32-high pill, to allow for the outline's
        // stroke.
        const int band = VerticesInBand(c.edge, pillY - 2.0f, pillY + 34.0f);
        EXPECT_GT(band, 0);
        if (c.goldText) {
            const ImRect gold = Bounds(pal.gold);
            // The outline's stroke spreads it by up to two pixels.
            EXPECT_NEAR(gold.Min.x, tx, 2.0f);
            EXPECT_NEAR(gold.Max.x, tx + pillW, 2.0f);
            EXPECT_NEAR(gold.Min.y, pillY, 2.0f);
            EXPECT_NEAR(gold.Max.y, pillY + 32.0f, 2.0f);
        }
        EXPECT_EQ(VerticesInBand(pal.textSecondary, pillY, pillY + 32.0f) > 0, !c.goldText)
            << "the mode's text is gold only for Hardcore";
        // Gold and warning vertices appear only in their own mode; the Softcore pill uses muted,
        // so neither of them shows.
        EXPECT_EQ(Vertices(pal.gold) > 0, c.edge == pal.gold);
        EXPECT_EQ(Vertices(pal.warning) > 0, c.edge == pal.warning);

        // The icon, 64 x 32 scaled by 1.5, centred in the 96 box.
        EXPECT_EQ(CommandsWithTexture((ImTextureID)77), 1);
        // The icon is tinted white. Scaled by 1.5, 64 x 32 becomes 96 x 48, so it spans x 504..600
        // and, centred in the 96 box, y (96 - 48) / 2 = 24 to 72.
        const ImRect icon = Bounds(IM_COL32_WHITE);
        EXPECT_NEAR(icon.Min.x, kAchListLeft, 0.01f);
        EXPECT_NEAR(icon.Min.y, 24.0f, 0.01f);
        EXPECT_NEAR(icon.Max.x, kAchListLeft + 96.0f, 0.01f);
        EXPECT_NEAR(icon.Max.y, 72.0f, 0.01f);
    }

    // A picture that is not ready leaves the box empty.
    host.badge = cx::tv::Image{0, 0, 0, true};
    std::unique_ptr<cx::tv::Screen> screen = Make();
    DrawScreen(*screen);
    EXPECT_EQ(Vertices(IM_COL32_WHITE), 0);
    EXPECT_GT(Vertices(pal.imageWell), 0);
    EXPECT_GT(Vertices(pal.border), 0);
}

TEST_F(TvAchScreen, GameRowsShowTheirCountsAndDimGamesOutsideTheLibrary)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    SignIn(false);
    // Raid is outside the library and its progress is unknown, so its label shows only the total,
    // 25.
    cx::tv::AchGame unknown = AchGameOf(2, "Raid", false);
    unknown.progressKnown = false;
    unknown.total = 25;
    host.achievementGames = {AchGameOf(1, "Zoop"), unknown};
    std::unique_ptr<cx::tv::Screen> screen = Make();
    DrawScreen(*screen);
    EXPECT_EQ(TextCount("Jaguar games"), 1);
    EXPECT_EQ(TextCount(AchGameLabel("Zoop")), 1);
    EXPECT_EQ(TextCount("Raid \xC2\xB7 25 achievements"), 1);
    const cx::tv::widgets::TextAt *first = Placed(AchGameLabel("Zoop"));
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->pos.x, kAchListLeft);
    // The first row's centre is 46 + 36 = 82.
    EXPECT_NEAR(CentreY(AchGameLabel("Zoop")), kAchGamesTop + 36.0f, 0.5f);
    // The second row's top is 46 + 86 = 132, so its centre is at 168.
    const float dimTop = kAchGamesTop + kAchGameStep;
    EXPECT_NEAR(CentreY("Raid \xC2\xB7 25 achievements"), dimTop + 36.0f, 0.5f);
    EXPECT_EQ(VerticesInBand(pal.text, dimTop, dimTop + 72.0f), 0) << "the row outside the library is dimmed";
    EXPECT_GT(VerticesInBand(pal.muted, dimTop, dimTop + 72.0f), 0);
    // The band 56..108 lies inside the first row, 10 in from its top and bottom edges.
    EXPECT_GT(VerticesInBand(pal.text, kAchGamesTop + 10.0f, kAchGamesTop + 62.0f), 0);

    // Inside the menu: no rail, the list spans the screen less the zoom.
    screen->inMenu = true;
    DrawScreen(*screen);
    EXPECT_EQ(TextCount("Jaguar games"), 0);
    // e is half the extra width that the focus zoom adds across 1920, plus two focus ring widths.
    const float e = (m.focusZoom - 1.0f) * 0.5f * 1920.0f + 2.0f * m.focusRing;
    const cx::tv::widgets::TextAt *heading = Placed("2 games with achievements \xC2\xB7 1 in your library");
    ASSERT_NE(heading, nullptr);
    EXPECT_FLOAT_EQ(heading->pos.x, e);
    EXPECT_FLOAT_EQ(heading->size, m.small);
}

TEST_F(TvAchScreen, OnlyVisibleRowsAreBuiltAndDrawn)
{
    SignIn(false);
    host.achievementGames = AchGamesUpTo(300);
    // Giving every game an icon makes the number of achImage calls equal the number of rows drawn.
    for (cx::tv::AchGame &g : host.achievementGames)
        g.iconUrl = "icon" + std::to_string(g.id);
    std::unique_ptr<cx::tv::Screen> screen = Make();
    DrawScreen(*screen);
    int rowsDrawn = 0;
    for (const std::string &t : texts)
        rowsDrawn += t.find(" achievements") != std::string::npos && t.rfind("Game ", 0) == 0;
    // The list spans 1080 - 46 = 1034, and 1034 / 86 is about 12, so 12 rows plus possibly partly
    // shown ones are drawn.
    EXPECT_GE(rowsDrawn, 12);
    EXPECT_LE(rowsDrawn, 14);
    EXPECT_EQ(host.count("achImage"), rowsDrawn) << "pictures are asked for the drawn rows only";
    EXPECT_EQ(TextCount("300 games with achievements \xC2\xB7 300 in your library"), 1);
}

TEST_F(TvAchScreen, TheListScrollsOnlyAsFarAsTheFocusNeeds)
{
    SignIn(false);
    host.achievementGames = AchGamesUpTo(30);
    std::unique_ptr<cx::tv::Screen> screen = Make();
    DrawScreen(*screen);
    // The list is 1034 high: row 12 (offset 1032) is the first below it.
    for (int i = 0; i < 12; i++)
        screen->intent(Intent::Down);
    DrawScreen(*screen);
    // Moving the host clock between draws makes the second draw show the scroll settled at its
    // target.
    host.nowValue = 1.0;
    DrawScreen(*screen);
    // Game 13 is at index 12; its bottom meets 1080, so its centre is at 1044.
    EXPECT_NEAR(CentreY(AchGameLabel("Game 13")), 1080.0f - 36.0f, 0.5f) << "its bottom meets the list bottom";

    // Back up one row: it is fully shown, so nothing moves.
    screen->intent(Intent::Up);
    DrawScreen(*screen);
    host.nowValue = 2.0;
    DrawScreen(*screen);
    // Game 12 is still fully shown, so it keeps its place one step higher, at 1044 - 86 = 958.
    EXPECT_NEAR(CentreY(AchGameLabel("Game 12")), 1080.0f - 36.0f - kAchGameStep, 0.5f);
    // Up to the top: the list follows only when the row's top leaves.
    for (int i = 0; i < 11; i++)
        screen->intent(Intent::Up);
    DrawScreen(*screen);
    host.nowValue = 3.0;
    DrawScreen(*screen);
    // Back at Game 1, the list returns to its top, where the centre is at 82.
    EXPECT_NEAR(CentreY(AchGameLabel("Game 1")), kAchGamesTop + 36.0f, 0.5f);

    // Switching to the running game's list works the scroll out from the
    // top for its remembered row and jumps there in the same frame.
    for (int i = 0; i < 12; i++)
        screen->intent(Intent::Down);
    DrawScreen(*screen);
    SignIn(true);
    for (uint32_t i = 0; i < 25; i++)
        host.achievementItems.push_back(AchItemOf(0, 100 + i, "Ach " + std::to_string(i)));
    // The remembered item a120 is index 20 among the items with ids 100..124.
    shell.focus.putItem("achievements/rows", "a120");
    DrawScreen(*screen);
    // Rows 112 high, 14 apart, from 156 down to 1080 (924): row 20 at 2520.
    const float listTop = 156.0f;
    const cx::tv::widgets::TextAt *row = Placed("Ach 20");
    ASSERT_NE(row, nullptr);
    // Row 20's offset is 20 x 126 = 2520. Scrolling by 2520 + 112 - 924 = 1708 brings its bottom
    // to 1080, so rowTop = 156 + 2520 - 1708 = 968.
    const float rowTop = listTop + 2520.0f - (2520.0f + 112.0f - (1080.0f - listTop));
    EXPECT_GT(row->pos.y, rowTop);
    EXPECT_LT(row->pos.y + row->size, rowTop + 112.0f);
}

TEST_F(TvAchScreen, TheWheelStepsWholeRowsOverTheListOnly)
{
    SignIn(false);
    host.achievementGames = AchGamesUpTo(5);
    std::unique_ptr<cx::tv::Screen> screen = Make();
    const float overList = (kAchListLeft + kAchListRight) * 0.5f;
    // The pointer rests over row 1 before the first draw; since it never moves, it must not take
    // the focus.
    harness.mouseMove(overList, kAchGamesTop + 36.0f);
    DrawScreen(*screen);
    for (int i = 0; i < 3; i++)
        screen->intent(Intent::Down);
    // Positive wheel moves up. Half a notch is stored, and the second half completes one step, 4
    // to 3; -2 then goes down two rows, to 5.
    DrawWithWheel(*screen, 0.5f);
    EXPECT_EQ(FocusItem("achievements/games"), "4") << "half a notch is kept, the still mouse takes nothing";
    DrawWithWheel(*screen, 0.5f);
    EXPECT_EQ(FocusItem("achievements/games"), "3");
    DrawWithWheel(*screen, -2.0f);
    EXPECT_EQ(FocusItem("achievements/games"), "5");

    // Over the rail the wheel does nothing.
    harness.mouseMove(200.0f, kAchGamesTop + 36.0f);
    DrawScreen(*screen);
    DrawWithWheel(*screen, 1.0f);
    EXPECT_EQ(FocusItem("achievements/games"), "5");
}

TEST_F(TvAchScreen, AClickFocusesAndPlaysInOneFrameAndAStillMouseStealsNothing)
{
    SignIn(false);
    host.achievementGames = AchGamesUpTo(4);
    std::unique_ptr<cx::tv::Screen> screen = Make();
    const float x = (kAchListLeft + kAchListRight) * 0.5f;
    // The pointer is over row 2 (Game 3), whose centre is 46 + 172 + 36 = 254.
    harness.mouseMove(x, kAchGamesTop + 2.0f * kAchGameStep + 36.0f);
    DrawScreen(*screen);
    // Two draws with a pointer that has not moved leave the focus on Game 1.
    DrawScreen(*screen);
    EXPECT_EQ(FocusItem("achievements/games"), "1") << "the pointer did not move";
    // A click makes the row under the pointer the focus and starts its game in that same frame.
    ClickInPlace(*screen);
    EXPECT_EQ(FocusItem("achievements/games"), "3");
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"achPlay 3", "armReleaseGuard", "clearHolds"}));

    // Moving onto a row focuses it without acting.
    host.calls.clear();
    harness.mouseMove(x, kAchGamesTop + kAchGameStep + 36.0f);
    DrawScreen(*screen);
    EXPECT_EQ(FocusItem("achievements/games"), "2");
    EXPECT_TRUE(host.actions().empty());

    // Tracker rows never take the focus from the pointer.
    SignIn(true);
    host.achievementItems = {AchItemOf(0, 10, "First"), AchItemOf(1, 1, "Lap time")};
    DrawScreen(*screen);
    // The rows list starts at 156; the second row (the tracker) has its top at 156 + 112 + 14 =
    // 282, so y = 318 is 36 into it.
    const float trackerY = 156.0f + 112.0f + 14.0f + 36.0f;
    harness.mouseMove(x, trackerY);
    DrawScreen(*screen);
    // Neither hovering nor clicking the tracker moves the focus off a10, and nothing starts.
    ClickInPlace(*screen);
    EXPECT_EQ(FocusItem("achievements/rows"), "a10");
    EXPECT_TRUE(host.actions().empty());
}

}  // namespace
