// The Details screen over the fake host: its action list rebuilt from the
// host (play, save states while they can be loaded, the favourite toggle,
// achievements), the check that the game is still in the library, what
// confirming each row does, and, drawn headless at 1920 x 1080, the heading,
// the scroll of a long list, the wheel and the mouse.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"
#include "tests/frontend/tv/tv_screen_fixture.h"

#include "tv/list_scroll.h"
#include "tv/screens.h"
#include "tv/screens_details.h"
#include "tv/shell.h"
#include "tv/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using DetailsItem = cx::tv::DetailsScreen::Item;

// The action list's layout at scale 1: right of the cover, below the heading.
constexpr float kDetailsRowX = 96.0f + 322.0f + 450.0f; // the middle of a 900 wide row
// The list starts 124 into the screen area, under the heading.
constexpr float kDetailsTop = 124.0f;
// A row without a detail line is 72 high, and rows are 12 apart.
constexpr float kDetailsShortStep = 72.0f + 12.0f;
// The path is what favourites and the library check compare, not the title.
constexpr const char *kDetailsPath = "/roms/Zoop.j64";

// Region and disc change the heading's subtitle and the cover's badge.
cx::tv::GameRef DetailsGame(const std::string &region = "USA", bool disc = false)
{
    cx::tv::GameRef game;
    game.path = kDetailsPath;
    game.title = "Zoop";
    game.region = region;
    game.disc = disc;
    game.index = 0;
    return game;
}

// Slot -1 is the auto-save, as the "Resume: Auto-save" label shows; an empty file means the state
// names no game file.
cx::tv::StateRef DetailsState(int slot, int64_t time, const std::string &file = std::string())
{
    cx::tv::StateRef state;
    state.slot = slot;
    state.time = time;
    state.file = file;
    return state;
}

class TvDetailsScreen : public TvScreenTest
{
protected:
    void SetUp() override
    {
        TvScreenTest::SetUp();
        // The game is placed in the All list so that the library check finds it.
        host.gameLists[cx::tv::List::All] = {DetailsGame()};
        // The Confirm glyph shows up in the first hint as "Ok Select".
        host.glyphs[Intent::Confirm] = "Ok";
    }
    std::unique_ptr<cx::tv::DetailsScreen> Make(const cx::tv::GameRef &game = DetailsGame())
    {
        return std::make_unique<cx::tv::DetailsScreen>(host, shell, game);
    }
    static std::vector<std::string> Labels(const cx::tv::DetailsScreen &screen)
    {
        std::vector<std::string> out;
        for (const DetailsItem &item : screen.items)
            out.push_back(item.label);
        return out;
    }
};

TEST_F(TvDetailsScreen, TheActionsFollowStatesLoadingFavouriteAndAchievements)
{
    // Slots -1 and 3 become "Auto-save" and "Slot 3", and their order in the list is kept.
    const std::vector<cx::tv::StateRef> two = {DetailsState(-1, 1700000000), DetailsState(3, 1700003600)};
    const struct {
        const char *name;
        bool canLoad;
        std::vector<cx::tv::StateRef> states;
        bool favorite;
        unsigned achId;
        std::vector<std::string> labels;
    } cases[] = {
        {"nothing more", true, {}, false, 0, {"Play", "Favorite: Off"}},
        {"a favourite", true, {}, true, 0, {"Play", "Favorite: On"}},
        {"two states", true, two, false, 0, {"Play", "Resume: Auto-save", "Resume: Slot 3", "Favorite: Off"}},
        {"hardcore hides the states", false, two, false, 12, {"Play", "Favorite: Off", "Achievements"}},
        {"all of it", true, {DetailsState(0, 5)}, true, 12, {"Play", "Resume: Slot 0", "Favorite: On", "Achievements"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.canLoad = c.canLoad;
        host.stateList = c.states;
        // Favourites are matched by path, so listing this path turns the toggle on.
        host.favorites = c.favorite ? std::vector<std::string>{kDetailsPath} : std::vector<std::string>{};
        host.gameId = c.achId;
        std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
        EXPECT_STREQ(screen->id(), "details");
        // Building the screen asks the host nothing; refresh is what fills the rows.
        EXPECT_TRUE(screen->items.empty()) << "nothing is asked before the first draw or intent";
        screen->refresh();
        EXPECT_EQ(Labels(*screen), c.labels);
        // The screen keeps the host's game id, and 0 leaves out the Achievements row.
        EXPECT_EQ(screen->achGameId, c.achId);
        EXPECT_EQ(HintTexts(*screen), (std::vector<std::string>{"Ok Select", "Bk Back"}));
    }
    // The state rows carry their state.
    host.canLoad = true;
    host.gameId = 0;
    host.stateList = {DetailsState(4, 1700000000, "/discs/Saga.cue")};
    std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
    screen->refresh();
    // Play, the single state and the favourite toggle make three rows.
    ASSERT_EQ(screen->items.size(), 3u);
    const DetailsItem &state = screen->items[1];
    EXPECT_EQ(state.kind, DetailsItem::State);
    EXPECT_EQ(state.slot, 4);
    EXPECT_EQ(state.time, 1700000000);
    EXPECT_EQ(state.file, "/discs/Saga.cue");
    // The Play row carries slot -1 and no detail, like a row that holds no state.
    EXPECT_EQ(screen->items[0].slot, -1);
    EXPECT_TRUE(screen->items[0].detail.empty());
}

TEST_F(TvDetailsScreen, AStateNamesItsGameFileAndDate)
{
    const int64_t t = 1700000000;
    // The date is formatted by the same helper, so the expectation follows its format instead of a
    // fixed string.
    const std::string date = cx::tv::widgets::formatDate(t);
    ASSERT_FALSE(date.empty());
    host.stateList = {DetailsState(2, t, "/discs/Saga/Game (Disc 2).cue"), DetailsState(-1, t)};
    std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
    screen->refresh();
    ASSERT_EQ(screen->items.size(), 4u);
    // The detail is the file's name without its folder or extension, then " - " and the date:
    // "/discs/Saga/Game (Disc 2).cue" gives "Game (Disc 2)".
    EXPECT_EQ(screen->items[1].detail, "Game (Disc 2) - " + date);
    EXPECT_EQ(screen->items[2].detail, date) << "a state without a game file shows the date alone";
}

TEST_F(TvDetailsScreen, AGameThatLeftTheLibraryKeepsOnlyBack)
{
    const struct {
        const char *name;
        cx::tv::List list; // where the game is; All + Disc + 1 for nowhere
        std::vector<std::string> asked;
        bool present;
    } cases[] = {
        {"recent", cx::tv::List::Recent, {"games 2"}, true},
        {"favourites", cx::tv::List::Favorites, {"games 2", "games 1"}, true},
        {"disc", cx::tv::List::Disc, {"games 2", "games 1", "games 0", "games 3"}, true},
        {"nowhere", (cx::tv::List)9, {"games 2", "games 1", "games 0", "games 3"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.gameLists.clear();
        // Another game of the same title is not this game.
        cx::tv::GameRef namesake = DetailsGame();
        // Same title, different path: a title match must not count as finding the game.
        namesake.path += ".bak";
        host.gameLists[cx::tv::List::All] = {namesake};
        host.gameLists[c.list].push_back(DetailsGame());
        host.calls.clear();
        host.gameId = 12;
        std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
        // Confirm runs the library check first; the calls show that the lists are asked one by one
        // and the search stops at the first list that holds the path.
        screen->intent(Intent::Confirm);
        std::vector<std::string> asked;
        for (const std::string &call : host.calls)
            if (call.rfind("games ", 0) == 0)
                asked.push_back(call);
        EXPECT_EQ(asked, c.asked);
        // A game found nowhere leaves the screen with no rows at all.
        EXPECT_EQ(screen->items.empty(), !c.present);
        if (c.present)
            continue;
        // When the game is gone, the host is not asked for a game id and the screen keeps 0.
        EXPECT_EQ(host.count("achGameId"), 0);
        EXPECT_EQ(screen->achGameId, 0u);
        EXPECT_TRUE(host.actions().empty()) << "confirm on an empty list does nothing";
        EXPECT_EQ(HintTexts(*screen), std::vector<std::string>{"Bk Back"});
        DrawScreen(*screen);
        EXPECT_EQ(TextCount("Zoop"), 2) << "the cover and the heading";
        EXPECT_EQ(TextCount("Play"), 0);
    }
}

TEST_F(TvDetailsScreen, ConfirmPlaysResumesTogglesAndOpensAchievements)
{
    host.tv = true;
    // A shell frame builds the base stack, so the Details screen can be pushed onto it.
    shell.frame(0);
    host.stateList = {DetailsState(3, 1700000000, "/roms/Zoop.j64")};
    host.gameId = 12;
    std::unique_ptr<cx::tv::DetailsScreen> made = Make();
    cx::tv::DetailsScreen *screen = made.get();
    // The shell owns the screen from here on; the raw pointer keeps driving it.
    shell.push(std::move(made));

    host.calls.clear();
    // Up on the first row holds, so Confirm acts on Play.
    screen->intent(Intent::Up);
    screen->intent(Intent::Confirm);
    EXPECT_EQ(host.actions(),
              (std::vector<std::string>{"launch /roms/Zoop.j64", "armReleaseGuard", "clearHolds"}));
    host.calls.clear();
    // One row down is the state row, which launches that slot for the game's path.
    screen->intent(Intent::Down);
    screen->intent(Intent::Confirm);
    EXPECT_EQ(host.actions(),
              (std::vector<std::string>{"launchState /roms/Zoop.j64 3", "armReleaseGuard", "clearHolds"}));

    // The favourite row: the host's answer flips the label, the focus stays.
    host.calls.clear();
    screen->intent(Intent::Down);
    screen->intent(Intent::Confirm);
    // The fake host does not change its favourites on its own, so the test sets them next, in
    // place of the host's answer.
    EXPECT_EQ(host.actions(), std::vector<std::string>{"setFavorite /roms/Zoop.j64 1"});
    host.favorites = {kDetailsPath};
    // The draw reads the favourites again and relabels the row in place.
    DrawScreen(*screen);
    EXPECT_EQ(screen->items[2].label, "Favorite: On");
    EXPECT_EQ(screen->focus.index, 2);
    EXPECT_EQ(TextCount("Favorite: On"), 1);
    host.calls.clear();
    screen->intent(Intent::Confirm);
    EXPECT_EQ(host.actions(), std::vector<std::string>{"setFavorite /roms/Zoop.j64 0"});

    // Achievements replaces the base stack with that game preselected.
    host.header.available = true;
    host.header.signedIn = true;
    cx::tv::AchGame other, mine;
    other.id = 5;
    mine.id = 12;
    // Two games, with the Details game's id 12 second, so the preselection has to find it by id.
    host.achievementGames = {other, mine};
    screen->intent(Intent::Down);
    screen->intent(Intent::Down);
    EXPECT_EQ(screen->focus.index, 3) << "the last row holds";
    screen->intent(Intent::Confirm);
    EXPECT_EQ(shell.section, cx::tv::Section::Achievements);
    ASSERT_EQ(shell.stack.size(), 1u);
    EXPECT_EQ(shell.screenId(), "achievements");
    // The replaced screen moves to the retired list and is still alive while its own intent
    // returns.
    bool retired = false;
    for (const std::unique_ptr<cx::tv::Screen> &s : shell.retired)
        retired = retired || s.get() == screen;
    EXPECT_TRUE(retired) << "the Details screen left the stack";
    // After one intent on the new screen, its remembered game is "12", the game the Details screen
    // showed.
    shell.stack.back()->intent(Intent::Left);
    EXPECT_EQ(shell.focus.getItem("achievements/games"), "12");
}

TEST_F(TvDetailsScreen, TheHeadingNamesRegionAndKind)
{
    const struct {
        const char *region;
        bool disc;
        const char *subtitle;
    } cases[] = {
        {"USA", false, "USA \xC2\xB7 Cartridge"},
        {"", true, "Jaguar CD"},
        {"Europe", true, "Europe \xC2\xB7 Jaguar CD"},
        {"", false, "Cartridge"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subtitle);
        std::unique_ptr<cx::tv::DetailsScreen> screen = Make(DetailsGame(c.region, c.disc));
        DrawScreen(*screen);
        const cx::tv::widgets::TextAt *sub = Placed(c.subtitle);
        ASSERT_NE(sub, nullptr);
        // The subtitle sits right of the 322 wide cover column: 96 + 322 = 418.
        EXPECT_FLOAT_EQ(sub->pos.x, 96.0f + 322.0f);
        EXPECT_FLOAT_EQ(sub->pos.y, m.heading);
        EXPECT_FLOAT_EQ(sub->size, 28.0f);
        // Only a disc game gets the cover badge.
        EXPECT_EQ(TextCount("CD"), c.disc ? 1 : 0) << "the cover's badge";
    }
    // The cover shows the host's art in place of the written title.
    host.artImage = cx::tv::Image{55, 100, 140, false};
    std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
    DrawScreen(*screen);
    EXPECT_EQ(CommandsWithTexture((ImTextureID)55), 1);
    const cx::tv::widgets::TextAt *title = Placed("Zoop");
    ASSERT_NE(title, nullptr);
    // With art on the cover, the title is written once, in the heading.
    EXPECT_EQ(TextCount("Zoop"), 1);
    EXPECT_FLOAT_EQ(title->pos.x, 96.0f + 322.0f);
    EXPECT_FLOAT_EQ(title->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(title->size, m.heading);
    // The first row is 72 high from the list top at 124, so its centre is at 160.
    EXPECT_NEAR(CentreY("Play"), kDetailsTop + 36.0f, 0.5f);
}

TEST_F(TvDetailsScreen, ALongListScrollsToTheFocusAndSnapsOnResize)
{
    // Ten state rows of 112 make the list taller than the screen.
    for (int slot = 0; slot < 10; slot++)
        host.stateList.push_back(DetailsState(slot, 1700000000));
    std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
    DrawScreen(*screen);
    // Play 72, ten states of 112, the favourite row 72, 12 apart: 1396 in
    // a list 956 high.
    for (int i = 0; i < 11; i++)
        screen->intent(Intent::Down);
    DrawScreen(*screen);
    // The first draw after the moves starts the scroll and the later time lets it finish.
    host.nowValue = 1.0;
    DrawScreen(*screen);
    // The list ends at 1080, and the 72 high row's centre sits 36 above: 1044.
    EXPECT_NEAR(CentreY("Favorite: Off"), 1080.0f - 36.0f, 0.5f) << "the row's bottom meets the list's";

    // A smaller window snaps the scroll at once, without animation.
    DrawScreen(*screen, ImVec2(1280.0f, 720.0f));
    EXPECT_NEAR(CentreY("Favorite: Off"), 720.0f - 24.0f, 0.5f);
    // Back at 1080, this draw and the next one at a later time bring the row back to its place at
    // 1044.
    DrawScreen(*screen);
    host.nowValue = 2.0;
    DrawScreen(*screen);
    EXPECT_NEAR(CentreY("Favorite: Off"), 1080.0f - 36.0f, 0.5f);

    for (int i = 0; i < 11; i++)
        screen->intent(Intent::Up);
    DrawScreen(*screen);
    host.nowValue = 3.0;
    DrawScreen(*screen);
    EXPECT_NEAR(CentreY("Play"), kDetailsTop + 36.0f, 0.5f) << "back at the top";
    // At the top, the favourite row lies below the list's end and is not drawn.
    EXPECT_EQ(TextCount("Favorite: Off"), 0) << "rows below the list are not drawn";
}

TEST_F(TvDetailsScreen, TheWheelAndTheMouseMoveTheFocus)
{
    host.gameId = 12; // Play, the favourite row, Achievements
    std::unique_ptr<cx::tv::DetailsScreen> screen = Make();
    // The pointer rests on the centre of the Play row (x 868, y 160) before the first draw.
    harness.mouseMove(kDetailsRowX, kDetailsTop + 36.0f);
    DrawScreen(*screen);
    screen->intent(Intent::Down);
    screen->intent(Intent::Down);
    // Half a notch up moves nothing and is kept, and the mouse that has not moved does not take
    // the focus back.
    DrawWithWheel(*screen, 0.5f);
    EXPECT_EQ(screen->focus.index, 2) << "half a notch is kept, the still mouse takes nothing";
    // The second half completes one notch, so the focus moves up from 2 to 1.
    DrawWithWheel(*screen, 0.5f);
    EXPECT_EQ(screen->focus.index, 1);
    // Five notches down from row 1 go as far as the last row, 2, and the rest is dropped.
    DrawWithWheel(*screen, -5.0f);
    EXPECT_EQ(screen->focus.index, 2) << "refused at the end";

    // A click on the still pointer's row focuses it and acts in one frame.
    host.calls.clear();
    // The pointer rests on the centre of the second row: 124 + 84 + 36 = 244.
    harness.mouseMove(kDetailsRowX, kDetailsTop + kDetailsShortStep + 36.0f);
    std::unique_ptr<cx::tv::DetailsScreen> fresh = Make();
    DrawScreen(*fresh);
    // Two draws with the pointer still leave the new screen on Play.
    DrawScreen(*fresh);
    EXPECT_EQ(fresh->focus.index, 0) << "a new screen starts on Play";
    // A click without movement focuses the row under the pointer and acts on it in the same frame.
    ClickInPlace(*fresh);
    EXPECT_EQ(fresh->focus.index, 1);
    EXPECT_EQ(host.actions(), std::vector<std::string>{"setFavorite /roms/Zoop.j64 1"});

    // Moving onto a row focuses it without acting.
    host.calls.clear();
    // Moving onto the third row, centre 328, only focuses it.
    harness.mouseMove(kDetailsRowX, kDetailsTop + 2.0f * kDetailsShortStep + 36.0f);
    DrawScreen(*fresh);
    EXPECT_EQ(fresh->focus.index, 2);
    EXPECT_TRUE(host.actions().empty());
}

// Wheel deltas that no real wheel sends must neither be undefined behaviour
// in the conversion to whole steps nor poison the kept fraction.
TEST(TvPointerMemory, WheelDeltasOutsideAnyRealWheelAreBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float delta;
        int steps;
    };
    // NaN and the infinities give no step; a huge finite delta is held to 65536 steps either way.
    const Case cases[] = {{nan, 0}, {inf, 0}, {-inf, 0}, {1.0e30f, 65536}, {-1.0e30f, -65536}};
    for (const Case &c : cases) {
        cx::tv::PointerMemory p;
        // A half notch is kept before each delta, to show afterwards whether that fraction
        // survived.
        p.wheelRest = 0.5f;
        EXPECT_EQ(p.wheelSteps(c.delta), c.steps) << c.delta;
        EXPECT_TRUE(std::isfinite(p.wheelRest)) << c.delta;
        // After a refused delta, the kept 0.5 plus 0.5 makes one step; after a capped one, a
        // further 0.5 makes no step.
        EXPECT_EQ(p.wheelSteps(0.5f), c.steps == 0 ? 1 : 0) << "the kept fraction after " << c.delta;
    }
}

}  // namespace
