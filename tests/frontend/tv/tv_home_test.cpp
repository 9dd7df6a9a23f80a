// The Home screen over the fake host, drawn into a headless 1920 x 1080
// frame (scale 1) with its area where the base layer puts it: the messages
// without rails, the rails' edges, focus kept by path and by rail through
// the shell's memory, the hero's texts, resuming, Details and Achievements,
// the hints, the mouse and wheel, scrolling and lists that shrink.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"

#include "tv/screens.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::GameRef;
using cx::tv::Intent;
using cx::tv::List;

// The screen area of the base layer at 1080 lines.
constexpr float kHomeAreaY = 150.0f;
// 150 + 818 = 968, the top of the hint bar.
constexpr float kHomeAreaH = 818.0f;
// Rails: the first one's tiles, their pitch and size.
constexpr float kHomeRailsTop = kHomeAreaY + 420.0f;
// Tiles start 12 inside the 96 margin, at 108.
constexpr float kHomeTileX0 = 96.0f + 12.0f;
constexpr float kHomeTileY0 = kHomeRailsTop + 52.0f;

// Titles are "Title " plus the path, so tile placeholders and the hero can be found by that
// prefix.
GameRef HomeGame(const std::string &path, const std::string &region = std::string(), bool disc = false)
{
    GameRef game;
    game.path = path;
    game.title = "Title " + path;
    game.region = region;
    game.disc = disc;
    return game;
}

std::vector<GameRef> HomeGames(const std::string &prefix, int n)
{
    std::vector<GameRef> games;
    for (int i = 0; i < n; i++)
        games.push_back(HomeGame(prefix + std::to_string(i)));
    return games;
}

// The centre of tile `index` of the first rail at rest.
ImVec2 HomeTileCentre(int index)
{
    // Tiles are 242 apart, and their centre is 105 across and 147 down: tile 1 rests at (455,
    // 769).
    return ImVec2(kHomeTileX0 + (float)index * 242.0f + 105.0f, kHomeTileY0 + 147.0f);
}

class TvHomeTest : public TvKitTest
{
protected:
    void SetUp() override
    {
        TvKitTest::SetUp();
        host.tv = true;
        host.anyGames = true;
        host.glyphs = {{Intent::Confirm, "A"}, {Intent::TileMenu, "X"}, {Intent::Start, "Menu"},
                       {Intent::Favorite, "Y"}, {Intent::TabNext, "R1"}};
    }
    // Each new screen reads the focus the shell remembers, which is how the tests check that focus
    // survives a rebuild.
    void Make() { home = cx::tv::makeHomeScreen(host, shell); }
    // One draw of the screen in the base layer's area of the display.
    void Draw(double now = 0.0, float wheel = 0.0f, bool clicked = false, bool rightClicked = false,
              float height = 1080.0f)
    {
        Frame([&](ImDrawList *list) {
            // Every measure scales with the height: at 540 lines, k = 0.5.
            const float k = height / 1080.0f;
            cx::tv::DrawCtx ctx;
            ctx.drawList = list;
            ctx.metrics = cx::tv::metrics(height);
            ctx.origin = ImVec2(0.0f, kHomeAreaY * k);
            ctx.size = ImVec2(areaWidth * k, kHomeAreaH * k);
            // The area is always hovered, so the mouse and the wheel reach the screen.
            ctx.hovered = true;
            ctx.mouse = ImGui::GetIO().MousePos;
            ctx.clicked = clicked;
            ctx.rightClicked = rightClicked;
            ctx.wheel = wheel;
            ctx.now = now;
            home->draw(ctx);
        });
    }
    // The games Confirm launches now (and forgets the calls).
    std::string Launched()
    {
        host.calls.clear();
        // Only the launch calls are kept and joined, so an empty string means Confirm launched
        // nothing.
        home->intent(Intent::Confirm);
        const std::vector<std::string> actions = host.actions();
        std::string out;
        for (const std::string &a : actions)
            if (a.rfind("launch", 0) == 0)
                out += a;
        return out;
    }
    std::vector<std::string> HintLabels() const
    {
        std::vector<std::string> out;
        for (const cx::tv::widgets::Hint &h : home->hints())
            out.push_back(h.glyph + ":" + h.label);
        return out;
    }

    tvtest::FakeHost host;
    cx::tv::Shell shell{host};
    std::unique_ptr<cx::tv::Screen> home;
    float areaWidth = 1920.0f;
};

TEST_F(TvHomeTest, WithoutRailsOneMessageIsCentred)
{
    const struct {
        bool any;
        bool scanning;
        const char *nextGlyph;
        std::string text;
    } cases[] = {
        {false, true, "R1", "Scanning your library..."},
        {false, false, "R1",
         "Your library is empty. Add game folders in desktop mode: View > TV mode turns TV mode off."},
        {true, true, "R1", "Nothing to continue yet. Press R1 for your Library."},
        {true, false, "", "Nothing to continue yet. Press RB for your Library."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        host.anyGames = c.any;
        host.scanning = c.scanning;
        // An empty glyph makes the message fall back to "RB".
        host.glyphs[Intent::TabNext] = c.nextGlyph;
        Make();
        Draw();
        const cx::tv::widgets::TextAt *shown = Placed(c.text);
        ASSERT_NE(shown, nullptr);
        // A 1100 wide panel centred in the area, the text 48 inside it.
        EXPECT_FLOAT_EQ(shown->pos.x, (1920.0f - 1100.0f) * 0.5f + 48.0f);
        EXPECT_GT(shown->pos.y, kHomeAreaY + 48.0f);
        EXPECT_LT(shown->pos.y, kHomeAreaY + kHomeAreaH * 0.5f);
        EXPECT_FLOAT_EQ(shown->size, m.body);
        EXPECT_EQ(texts.size(), 1u) << "nothing but the message";
        // Without rails, Achievements is the only hint.
        EXPECT_EQ(HintLabels(), std::vector<std::string>{"Y:Achievements"});
        // Intents without rails launch nothing.
        EXPECT_EQ(Launched(), "");
    }
}

TEST_F(TvHomeTest, EdgesOfRailsAndGamesDoNothing)
{
    host.gameLists[List::Recent] = HomeGames("r", 2);
    host.gameLists[List::Favorites] = HomeGames("f", 1);
    Make();
    // Left and Up at the first game of the first rail are refused, so the focus stays on r0.
    home->intent(Intent::Left);
    home->intent(Intent::Up);
    EXPECT_EQ(Launched(), "launch r0");
    home->intent(Intent::Right);
    home->intent(Intent::Right);
    EXPECT_EQ(Launched(), "launch r1");
    // The second Down is refused at the last rail.
    home->intent(Intent::Down);
    home->intent(Intent::Down);
    EXPECT_EQ(Launched(), "launch f0");
    home->intent(Intent::Up);
    // Going back up finds the recent rail's own remembered game, r1.
    EXPECT_EQ(Launched(), "launch r1") << "each rail keeps its own focus";
    // The shell stores the rail index and, for each rail, an index and the game's path.
    EXPECT_EQ(shell.focus.get("home/shelf", -1), 0);
    EXPECT_EQ(shell.focus.get("home/recent", -1), 1);
    EXPECT_EQ(shell.focus.getItem("home/recent"), "r1");
}

TEST_F(TvHomeTest, ALaunchedGameStaysFocusedAfterMovingToTheFront)
{
    host.gameLists[List::Recent] = HomeGames("g", 3);
    Make();
    home->intent(Intent::Right);
    home->intent(Intent::Right);
    EXPECT_EQ(Launched(), "launch g2");
    // The launch moved it to the front; a new Home screen finds it by path.
    host.gameLists[List::Recent] = {HomeGame("g2"), HomeGame("g0"), HomeGame("g1")};
    Make();
    Draw();
    EXPECT_EQ(Launched(), "launch g2");
    EXPECT_EQ(shell.focus.get("home/recent", -1), 0);
    // Without the game any more, the index stays, clamped.
    host.gameLists[List::Recent] = {HomeGame("g0")};
    Make();
    EXPECT_EQ(Launched(), "launch g0");
}

TEST_F(TvHomeTest, EveryIntentReadsTheListsAnewWithoutADraw)
{
    // Headless: no draw ever happens. The first intent finds nothing to
    // continue; then a game is closed and becomes recent.
    Make();
    EXPECT_EQ(Launched(), "");
    host.gameLists[List::Recent] = HomeGames("g", 2);
    EXPECT_EQ(Launched(), "launch g0");
    home->intent(Intent::Right);
    EXPECT_EQ(Launched(), "launch g1");
    // The list changes again between intents: focus follows the game by path.
    host.gameLists[List::Recent] = {HomeGame("g1"), HomeGame("g0")};
    EXPECT_EQ(Launched(), "launch g1");
    EXPECT_EQ(shell.focus.get("home/recent", -1), 0);
    // A disc rail that appears between intents can be reached with Down at once.
    host.gameLists[List::Disc] = HomeGames("d", 1);
    home->intent(Intent::Down);
    EXPECT_EQ(Launched(), "launch d0");
}

TEST_F(TvHomeTest, TheRememberedRailFallsToTheNextPresentOne)
{
    const struct {
        int shelf;
        bool recent;
        bool favorites;
        bool disc;
        const char *launched;
    } cases[] = {
        {2, true, true, false, "launch f0"},  // past the end: the last rail
        {0, false, true, true, "launch f0"},  // recent gone: favourites below it
        {1, true, false, true, "launch d0"},  // favourites gone: the disc rail
        {7, true, true, true, "launch d0"},   // out of range: clamped to the disc rail
        {-3, true, true, true, "launch r0"},  // negative: the first rail
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shelf);
        host.gameLists.clear();
        if (c.recent)
            host.gameLists[List::Recent] = HomeGames("r", 1);
        if (c.favorites)
            host.gameLists[List::Favorites] = HomeGames("f", 1);
        if (c.disc)
            host.gameLists[List::Disc] = HomeGames("d", 1);
        // The stored rail index is set before the screen is built, and it picks among the rails
        // that are present, clamped into range.
        shell.focus.put("home/shelf", c.shelf);
        Make();
        EXPECT_EQ(Launched(), c.launched);
    }
}

TEST_F(TvHomeTest, TheHeroShowsKindAndSaveStates)
{
    const std::string date = cx::tv::widgets::formatDate(1700000000);
    ASSERT_FALSE(date.empty());
    cx::tv::StateRef newest;
    newest.slot = 3;
    newest.time = 1700000000;
    cx::tv::StateRef older;
    older.slot = 1;
    older.time = 1600000000;
    const struct {
        GameRef game;
        std::vector<cx::tv::StateRef> states;
        std::string kind;
        std::string saves;
    } cases[] = {
        {HomeGame("a", "USA", true), {newest, older, older}, "USA \xc2\xb7 Jaguar CD",
         "3 save states \xc2\xb7 newest " + date},
        {HomeGame("b"), {newest}, "Cartridge", "1 save state \xc2\xb7 newest " + date},
        {HomeGame("c", "Europe"), {}, "Europe \xc2\xb7 Cartridge", "No save states"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        host.gameLists[List::Recent] = {c.game};
        host.stateList = c.states;
        Make();
        Draw();
        // The hero's bottom edge: 150 + 372 = 522.
        const float bottom = kHomeAreaY + 372.0f;
        const float x = 96.0f + 322.0f;
        const cx::tv::widgets::TextAt *rail = Placed("CONTINUE PLAYING");
        const cx::tv::widgets::TextAt *title = nullptr; // not the tiles' title placeholders
        for (const cx::tv::widgets::TextAt &t : placed)
            if (t.text == c.game.title && t.size == m.display)
                title = &t;
        const cx::tv::widgets::TextAt *kind = Placed(c.kind);
        const cx::tv::widgets::TextAt *saves = Placed(c.saves);
        ASSERT_TRUE(rail && title && kind && saves);
        EXPECT_FLOAT_EQ(title->pos.x, x);
        // The title's top sits 128 plus its own size above that edge.
        EXPECT_FLOAT_EQ(title->pos.y, bottom - 128.0f - m.display);
        EXPECT_FLOAT_EQ(title->size, m.display);
        // The rail label sits 6 above the title.
        EXPECT_FLOAT_EQ(rail->pos.y, title->pos.y - 6.0f - m.small);
        // The kind line starts at 402 and the save line at 438.
        EXPECT_FLOAT_EQ(kind->pos.y, bottom - 120.0f);
        EXPECT_FLOAT_EQ(kind->size, 28.0f);
        EXPECT_FLOAT_EQ(saves->pos.y, bottom - 84.0f);
        const bool resumable = !c.states.empty();
        EXPECT_EQ(Placed("Resume last state") != nullptr, resumable);
        ASSERT_NE(Placed("Play"), nullptr);
        // The Play button's text is 4 below the top of a 36 high strip ending at the hero's
        // bottom: 490.
        EXPECT_FLOAT_EQ(Placed("Play")->pos.y, bottom - 36.0f + 4.0f);
        EXPECT_NE(Placed("Details"), nullptr);
        std::vector<std::string> hints = {"A:Play", "Menu:Details", "Y:Achievements"};
        // The Resume hint goes second, right after Play.
        if (resumable)
            hints.insert(hints.begin() + 1, "X:Resume state");
        EXPECT_EQ(HintLabels(), hints);
    }
}

TEST_F(TvHomeTest, TileMenuResumesTheNewestStateOnlyWhenStatesMayLoad)
{
    host.gameLists[List::Recent] = HomeGames("g", 1);
    cx::tv::StateRef newest;
    newest.slot = 4;
    cx::tv::StateRef older;
    older.slot = -1;
    host.stateList = {newest, older};
    // With loading barred, the states are there but neither the button nor the hint shows, and
    // TileMenu does nothing.
    host.canLoad = false;
    Make();
    Draw();
    EXPECT_EQ(Placed("Resume last state"), nullptr);
    EXPECT_EQ(HintLabels(), (std::vector<std::string>{"A:Play", "Menu:Details", "Y:Achievements"}));
    host.calls.clear();
    home->intent(Intent::TileMenu);
    EXPECT_TRUE(host.actions().empty());

    host.canLoad = true;
    home->intent(Intent::TileMenu);
    // Resume takes the first state in the list, slot 4.
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"launchState g0 4", "armReleaseGuard", "clearHolds"}));
    host.stateList.clear();
    host.calls.clear();
    // With no states left, TileMenu does nothing again.
    home->intent(Intent::TileMenu);
    EXPECT_TRUE(host.actions().empty());
}

TEST_F(TvHomeTest, StartOpensDetailsAndFavoriteTheAchievementsSection)
{
    host.gameLists[List::Favorites] = HomeGames("f", 2);
    // A shell frame opens Home as the section's root.
    shell.frame(0);
    ASSERT_EQ(shell.screenId(), "home");
    // Start opens Details for the focused game on top of Home.
    shell.baseIntent(Intent::Start);
    EXPECT_EQ(shell.screenId(), "details");
    EXPECT_EQ(shell.stack.size(), 2u);
    shell.baseIntent(Intent::Back);
    EXPECT_EQ(shell.screenId(), "home");
    host.calls.clear();
    // Favorite opens the Achievements section rather than toggling the game's favourite.
    shell.baseIntent(Intent::Favorite);
    EXPECT_EQ(shell.screenId(), "achievements");
    EXPECT_EQ(shell.section, cx::tv::Section::Achievements);
    EXPECT_EQ(host.count("setFavorite"), 0);
}

TEST_F(TvHomeTest, AStillMouseNeverTakesTheFocusAMovedOneDoes)
{
    host.gameLists[List::Recent] = HomeGames("g", 4);
    Make();
    // The pointer is already on tile 1 before the first draw.
    harness.mouseMove(HomeTileCentre(1).x, HomeTileCentre(1).y);
    Draw();
    EXPECT_EQ(Launched(), "launch g0") << "the first draw only notes the mouse";
    home->intent(Intent::Right);
    home->intent(Intent::Right);
    // Two draws with a still pointer leave the pad's focus on g2.
    Draw();
    Draw();
    EXPECT_EQ(Launched(), "launch g2") << "a resting mouse leaves the pad's focus";
    harness.mouseMove(HomeTileCentre(3).x, HomeTileCentre(3).y);
    Draw();
    EXPECT_EQ(Launched(), "launch g3");
    // A mouse over the hero or the rail titles focuses nothing.
    harness.mouseMove(200.0f, kHomeAreaY + 100.0f);
    Draw();
    EXPECT_EQ(Launched(), "launch g3");

    // Clicks on a tile: left launches it, right opens its Details.
    harness.mouseMove(HomeTileCentre(0).x, HomeTileCentre(0).y);
    Draw();
    host.calls.clear();
    Draw(0.0, 0.0f, true);
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"launch g0", "armReleaseGuard", "clearHolds"}));
    harness.mouseMove(HomeTileCentre(1).x, HomeTileCentre(1).y);
    Draw(0.0, 0.0f, false, true);
    // The Home screen built here is not on the shell's stack, so the pushed Details screen is its
    // only entry.
    EXPECT_EQ(shell.stack.size(), 1u);
    ASSERT_FALSE(shell.stack.empty());
    EXPECT_STREQ(shell.stack.back()->id(), "details");
    // The right click also stores the clicked game as the rail's remembered one.
    EXPECT_EQ(shell.focus.getItem("home/recent"), "g1");
}

TEST_F(TvHomeTest, TheWheelMovesWholeRailsKeepingTheFraction)
{
    host.gameLists[List::Recent] = HomeGames("r", 1);
    host.gameLists[List::Favorites] = HomeGames("f", 1);
    host.gameLists[List::Disc] = HomeGames("d", 1);
    // The pointer rests far from the rails, so only the wheel moves the focus.
    harness.mouseMove(5.0f, 5.0f);
    Make();
    // A negative wheel value moves down one rail.
    Draw(0.0, -1.0f);
    EXPECT_EQ(Launched(), "launch f0") << "a notch down";
    Draw(0.0, 1.0f);
    EXPECT_EQ(Launched(), "launch r0");
    Draw(0.0, 0.5f);
    EXPECT_EQ(Launched(), "launch r0") << "half a notch up at the top";
    // The refused half at the top was kept: -0.5 brings it to 0, and the next -0.5 leaves half a
    // notch down.
    Draw(0.0, -0.5f);
    Draw(0.0, -0.5f);
    EXPECT_EQ(Launched(), "launch r0") << "the fractions cancel, then one half is left";
    Draw(0.0, -0.5f);
    EXPECT_EQ(Launched(), "launch f0");
    // Five notches down stop at the last rail.
    Draw(0.0, -5.0f);
    EXPECT_EQ(Launched(), "launch d0") << "stops at the last rail";
}

TEST_F(TvHomeTest, RailsGlideBetweenRailsAndJumpOnAHeightChange)
{
    host.gameLists[List::Recent] = HomeGames("r", 1);
    host.gameLists[List::Favorites] = HomeGames("f", 1);
    Make();
    Draw(10.0);
    ASSERT_NE(Placed("Continue playing"), nullptr);
    EXPECT_FLOAT_EQ(Placed("Continue playing")->pos.y, kHomeRailsTop);
    home->intent(Intent::Down);
    Draw(10.0);
    // The draw that sees the new focus starts the glide from the rest position.
    EXPECT_FLOAT_EQ(Placed("Continue playing")->pos.y, kHomeRailsTop) << "the glide starts here";
    Draw(10.06);
    ASSERT_NE(Placed("Continue playing"), nullptr);
    const float mid = Placed("Continue playing")->pos.y;
    EXPECT_LT(mid, kHomeRailsTop);
    // 0.06 s later the rail is partway, between its start and 386 above it.
    EXPECT_GT(mid, kHomeRailsTop - 386.0f);
    // A second later the glide is done: the first rail's title is out of view and Favorites sits
    // where it was.
    Draw(11.0);
    EXPECT_EQ(Placed("Continue playing"), nullptr) << "scrolled out of view";
    ASSERT_NE(Placed("Favorites"), nullptr);
    EXPECT_FLOAT_EQ(Placed("Favorites")->pos.y, kHomeRailsTop);

    // Back up, and the window's height halves at once: no glide.
    home->intent(Intent::Up);
    // Going up while the height halves makes the rail jump to 570 x 0.5 = 285 with no glide.
    Draw(11.0, 0.0f, false, false, 540.0f);
    ASSERT_NE(Placed("Continue playing"), nullptr);
    EXPECT_FLOAT_EQ(Placed("Continue playing")->pos.y, kHomeRailsTop * 0.5f);
}

TEST_F(TvHomeTest, ANarrowWindowShowsOneTilePerRailAndOnlyVisibleTilesAskForArt)
{
    host.gameLists[List::Recent] = HomeGames("g", 20);
    Make();
    host.calls.clear();
    Draw();
    // (1920 - 108 + 32) / 242: seven tiles, and the hero's.
    EXPECT_EQ(host.count("art"), 8);

    // A 300 wide area leaves room for one tile per rail.
    areaWidth = 300.0f;
    host.calls.clear();
    Draw();
    // The hero and the one visible tile are the only art requests.
    EXPECT_EQ(host.count("art"), 2);
    int railTiles = 0;
    for (const cx::tv::widgets::TextAt &t : placed)
        railTiles += t.pos.y >= kHomeTileY0 && t.text.rfind("Title", 0) == 0;
    EXPECT_EQ(railTiles, 1) << "the one tile's title placeholder";
    // Moving right keeps the focused game in the one visible place.
    for (int i = 0; i < 5; i++)
        home->intent(Intent::Right);
    host.calls.clear();
    Draw();
    EXPECT_EQ(host.count("art g5"), 2) << "hero and the rail's one tile";
}

TEST_F(TvHomeTest, ListsThatShrinkOrVanishClampTheFocus)
{
    host.gameLists[List::Recent] = HomeGames("r", 5);
    host.gameLists[List::Disc] = HomeGames("d", 3);
    Make();
    // Down to the disc rail and two steps right focus d2.
    home->intent(Intent::Down);
    home->intent(Intent::Right);
    home->intent(Intent::Right);
    Draw();
    // Shrunk to one game, the disc rail clamps its focus to e0.
    host.gameLists[List::Disc] = HomeGames("e", 1);
    Draw();
    EXPECT_EQ(Launched(), "launch e0");
    // With the disc rail gone, the focus falls to the last rail left, and its own remembered game
    // is r0.
    host.gameLists.erase(List::Disc);
    Draw();
    EXPECT_EQ(Launched(), "launch r0") << "the last rail left";
    // With every list gone, the screen shows the message again, using the host's R1 glyph.
    host.gameLists.clear();
    Draw();
    EXPECT_NE(Placed("Nothing to continue yet. Press R1 for your Library."), nullptr);
    EXPECT_EQ(Launched(), "");
}

}  // namespace
