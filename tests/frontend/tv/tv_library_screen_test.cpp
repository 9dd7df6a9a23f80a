// The Library screen and its letter picker over the fake host and a real
// shell, drawn headless at 1920 x 1080 (scale 1): the rail of four lists
// with a position kept per list, the six-column grid and its edges, the
// header and the focused tile's caption, the typed filter and what it never
// writes to the focus memory, the intents (play, resume, Details, letters,
// initial jumps), the picker, the in-game menu's variant and its launch
// confirmation, lists that change under the focus, the pointer and the wheel.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_screen_fixture.h"

#include "desktop/theme.h"
#include "tv/screens.h"
#include "tv/screens_library.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::GameRef;
using cx::tv::Intent;
using cx::tv::LettersScreen;
using cx::tv::LibraryScreen;
using cx::tv::List;
using MenuKind = cx::tv::Shell::Row::Kind;
using MenuPage = cx::tv::Shell::Page;

// The base layout at scale 1 over a 1920 wide area at the origin: the rail
// at the side margin, the grid 408 to its right, six tiles with 32 gaps.
constexpr float kLibGridX = 96.0f + 408.0f;
// The right edge mirrors the 96 left margin, giving 1824.
constexpr float kLibGridRight = 1920.0f - 96.0f;
// The width of one tile is (1824 - 504 - 5 * 32) / 6 = 1160 / 6, about 193.33.
constexpr float kLibTileW = (kLibGridRight - kLibGridX - 5.0f * 32.0f) / 6.0f;
// Tiles are 7:5 portrait, about 270.67 high.
constexpr float kLibTileH = kLibTileW * 7.0f / 5.0f;
// Each row adds 72 below its tile for the caption, so rows repeat every 342.67 or so.
constexpr float kLibRowPitch = kLibTileH + 72.0f;
constexpr float kLibGridTop = 46.0f;
// Filled shapes are drawn half a pixel inside their edge (the rest is the
// anti-aliased fringe, in a transparent colour).
constexpr float kLibEdge = 0.51f;

// LibGame leaves the index at its default; the fake host serves these refs as they are.
GameRef LibGame(const std::string &path, const std::string &title, const std::string &region = std::string(),
                bool disc = false)
{
    GameRef game;
    game.path = path;
    game.title = title;
    game.region = region;
    game.disc = disc;
    return game;
}

// n games with paths prefix0.. and titles "Game prefix0"..
std::vector<GameRef> LibGames(const std::string &prefix, int n)
{
    std::vector<GameRef> games;
    for (int i = 0; i < n; i++)
        games.push_back(LibGame(prefix + std::to_string(i), "Game " + prefix + std::to_string(i)));
    return games;
}

// The centre of grid tile `index` while the grid is scrolled to its top.
ImVec2 LibTileCentre(int index)
{
    // For example, tile 7 is column 1 of row 1, and tile 12 is column 0 of row 2.
    const int col = index % 6;
    const int row = index / 6;
    return ImVec2(kLibGridX + (float)col * (kLibTileW + 32.0f) + kLibTileW * 0.5f,
                  kLibGridTop + (float)row * kLibRowPitch + kLibTileH * 0.5f);
}

// The middle of rail tab i.
ImVec2 LibTabCentre(int i)
{
    // The tab's x centre is 96 + 172, the middle of the 344-wide tab checked below. Tabs repeat
    // every 62 and are 54 high, so 27 is the middle.
    return ImVec2(96.0f + 172.0f, 62.0f * (float)i + 27.0f);
}

class TvLibraryScreen : public TvScreenTest
{
protected:
    // These glyphs become the prefixes of the hint texts checked below, such as "X Resume state"
    // and "LT RT".
    void SetUp() override
    {
        TvScreenTest::SetUp();
        host.tv = true;
        host.glyphs[Intent::TileMenu] = "X";
        host.glyphs[Intent::Start] = "St";
        host.glyphs[Intent::Favorite] = "Y";
        host.glyphs[Intent::PagePrev] = "LT";
        host.glyphs[Intent::PageNext] = "RT";
    }
    std::unique_ptr<LibraryScreen> Make() { return std::make_unique<LibraryScreen>(host, shell); }
    // Opens the Library section of the base and returns its screen.
    LibraryScreen *OpenSection()
    {
        shell.setSection(cx::tv::Section::Library);
        // setSection puts the Library screen on top of the shell's stack; the cast depends on it
        // being last.
        return static_cast<LibraryScreen *>(shell.stack.back().get());
    }
    // What Confirm launches now ("" for nothing); the calls are forgotten.
    std::string Launched(cx::tv::Screen &screen)
    {
        // The calls are cleared first, so only what this Confirm caused is reported.
        host.calls.clear();
        screen.intent(Intent::Confirm);
        return LaunchesSinceClear();
    }
    std::string LaunchesSinceClear()
    {
        // Only actions that start with "launch" are kept (rfind at 0 is a prefix test), joined by
        // ", ". The calls are then cleared for the next check.
        std::string out;
        for (const std::string &a : host.actions())
            if (a.rfind("launch", 0) == 0)
                out += (out.empty() ? "" : ", ") + a;
        host.calls.clear();
        return out;
    }
    void Type(LibraryScreen &screen, const std::string &text)
    {
        // Each character must be reported as consumed.
        for (char c : text)
            EXPECT_TRUE(screen.typed(c)) << c;
    }
};

// With six columns, Down from tile 0 lands on tile 6, so each list's remembered position here is
// 6.
TEST_F(TvLibraryScreen, EachListOfTheRailKeepsItsOwnPosition)
{
    host.gameLists[List::All] = LibGames("a", 13);
    host.gameLists[List::Favorites] = LibGames("f", 8);
    host.gameLists[List::Disc] = LibGames("d", 2);
    auto lib = Make();
    lib->intent(Intent::Down);
    EXPECT_EQ(Launched(*lib), "launch a6");
    lib->intent(Intent::Left);
    EXPECT_TRUE(lib->railFocused) << "left from column 0";
    EXPECT_EQ(HintTexts(*lib), (std::vector<std::string>{"Ok Open", "Bk Home"}));

    // While the rail has the focus, Down changes the list itself: 0 is All games, 1 is Favorites.
    lib->intent(Intent::Down);
    EXPECT_EQ(lib->list, 1);
    lib->intent(Intent::Right);
    lib->intent(Intent::Down);
    EXPECT_EQ(Launched(*lib), "launch f6");
    lib->intent(Intent::Left);
    lib->intent(Intent::Up);
    EXPECT_EQ(lib->list, 0);
    lib->intent(Intent::Confirm);
    // Going back to All games restores a6 from the per-list focus memory.
    EXPECT_EQ(Launched(*lib), "launch a6") << "All games came back to its game";

    // The focus memory keeps, per list, both the grid index and the path of the game there.
    EXPECT_EQ(shell.focus.get("library/rail", -1), 0);
    EXPECT_EQ(shell.focus.get("library/all", -1), 6);
    EXPECT_EQ(shell.focus.getItem("library/all"), "a6");
    EXPECT_EQ(shell.focus.get("library/favorites", -1), 6);
    EXPECT_EQ(shell.focus.getItem("library/favorites"), "f6");

    // Recently played is empty: the rail keeps the focus there.
    lib->intent(Intent::Left);
    // Two Downs from All games reach list 2, Recently played, which the host left without games.
    lib->intent(Intent::Down);
    lib->intent(Intent::Down);
    EXPECT_EQ(lib->list, 2);
    lib->intent(Intent::Right);
    EXPECT_TRUE(lib->railFocused);
    EXPECT_EQ(HintTexts(*lib), std::vector<std::string>{"Bk Home"});
    lib->intent(Intent::Down);
    lib->intent(Intent::Down);
    EXPECT_EQ(lib->list, 3) << "no wrap past the last list";

    // A new screen comes back to the last list and its game.
    lib->intent(Intent::Confirm);
    lib->intent(Intent::Right);
    auto again = Make();
    EXPECT_EQ(Launched(*again), "launch d1");
}

// The memory names list 2 (Recently played, empty), so the new screen starts there with the rail
// focused.
TEST_F(TvLibraryScreen, AnEmptyFirstListStartsOnTheRailWithOnlyBack)
{
    host.gameLists[List::Favorites] = LibGames("f", 2);
    shell.focus.put("library/rail", 2);
    auto lib = Make();
    DrawScreen(*lib);
    EXPECT_TRUE(lib->railFocused);
    EXPECT_NE(Placed("Nothing here yet"), nullptr);
    EXPECT_NE(Placed("Recently played \xC2\xB7 0 games"), nullptr);
    EXPECT_EQ(HintTexts(*lib), std::vector<std::string>{"Bk Home"});
    EXPECT_EQ(Launched(*lib), "");
    lib->intent(Intent::Up);
    EXPECT_EQ(lib->list, 1);
    EXPECT_TRUE(lib->railFocused) << "the rail keeps the focus on a list change";
    // Confirm on the rail enters the grid, and Favorites starts at f0.
    lib->intent(Intent::Confirm);
    EXPECT_FALSE(lib->railFocused);
    EXPECT_EQ(Launched(*lib), "launch f0");
}

TEST_F(TvLibraryScreen, TheGridHasSixColumnsAShortLastRowAndTheRailOnItsLeft)
{
    host.gameLists[List::All] = LibGames("g", 13);
    auto lib = Make();
    // Right twice reaches tile 2, and Down reaches 8. A further Down to 14 does not exist, so the
    // focus goes to 12, the only tile of the short last row.
    lib->intent(Intent::Right);
    lib->intent(Intent::Right);
    lib->intent(Intent::Down);
    EXPECT_EQ(lib->grid.index, 8);
    lib->intent(Intent::Down);
    EXPECT_EQ(Launched(*lib), "launch g12") << "into the short last row";
    lib->intent(Intent::Down);
    lib->intent(Intent::Right);
    EXPECT_EQ(lib->grid.index, 12) << "the grid's bottom and right edges";
    lib->intent(Intent::Left);
    EXPECT_TRUE(lib->railFocused);

    // With the rail focused no tile is zoomed: the tiles' cards span the grid.
    DrawScreen(*lib);
    const cx::theme::Palette &pal = cx::theme::pal();
    // All 13 tiles share the card colour, so the bounds span three rows: the top, plus two
    // pitches, plus one tile height.
    const ImRect cards = Bounds(pal.card);
    EXPECT_NEAR(cards.Min.x, kLibGridX, kLibEdge);
    EXPECT_NEAR(cards.Max.x, kLibGridRight, kLibEdge);
    EXPECT_NEAR(cards.Min.y, kLibGridTop, kLibEdge);
    EXPECT_NEAR(cards.Max.y, kLibGridTop + 2.0f * kLibRowPitch + kLibTileH, kLibEdge);
    // The focused tab is the only shape in cardHover here; it runs from 96 to 440 and ends at 54.
    const ImRect tab = Bounds(pal.cardHover);
    EXPECT_NEAR(tab.Min.x, 96.0f, kLibEdge);
    EXPECT_NEAR(tab.Max.x, 96.0f + 344.0f, kLibEdge);
    EXPECT_NEAR(tab.Max.y, 54.0f, kLibEdge);
    for (const char *title : {"All games", "Favorites", "Recently played", "Jaguar CD"})
        EXPECT_NE(Placed(title), nullptr) << title;
    ASSERT_NE(Placed("Jaguar CD"), nullptr);
    // The label of tab 3 sits at 3 * 62 + 12 = 198.
    EXPECT_FLOAT_EQ(Placed("Jaguar CD")->pos.y, 3.0f * 62.0f + 12.0f);
    EXPECT_NE(Placed("All games \xC2\xB7 13 games"), nullptr);
}

TEST_F(TvLibraryScreen, TheHeaderCountsGamesAndTheCaptionDescribesTheFocusedOne)
{
    cx::tv::StateRef state;
    state.slot = 2;
    const struct {
        GameRef game;
        int states;
        const char *caption;
    } cases[] = {
        {LibGame("d", "Disc", "", true), 1, "Jaguar CD \xC2\xB7 1 state"},
        {LibGame("c", "Cart", "USA"), 2, "USA \xC2\xB7 Cartridge \xC2\xB7 2 states"},
        {LibGame("e", "Euro", "Europe", true), 0, "Europe \xC2\xB7 Jaguar CD"},
    };
    // The caption joins the region if there is one, then Cartridge or Jaguar CD, then the state
    // count. The count is singular for 1 and left out for 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        host.gameLists[List::All] = {c.game};
        host.stateList.assign((size_t)c.states, state);
        auto lib = Make();
        DrawScreen(*lib);
        EXPECT_NE(Placed("All games \xC2\xB7 1 game"), nullptr);
        const cx::tv::widgets::TextAt *caption = Placed(c.caption);
        ASSERT_NE(caption, nullptr);
        EXPECT_FLOAT_EQ(caption->pos.x, kLibGridX);
        // The caption sits 18 below the first row's tiles, at about 334.67.
        EXPECT_FLOAT_EQ(caption->pos.y, kLibGridTop + kLibTileH + 18.0f);
        EXPECT_FLOAT_EQ(caption->size, m.caption);
    }
}

TEST_F(TvLibraryScreen, TypingFiltersAndTwoBackspacesRestoreThePlaceBefore)
{
    host.gameLists[List::All] = {LibGame("air", "Air Cars"),     LibGame("alpha", "Alpha Ball"),
                                 LibGame("beta", "Beta Ball"),   LibGame("cyber", "Cybermorph"),
                                 LibGame("soccer", "Soccer BALL"), LibGame("zoop", "Zoop")};
    auto lib = Make();
    // Three Rights from tile 0 reach Cybermorph at 3, which becomes the place to come back to.
    lib->intent(Intent::Right);
    lib->intent(Intent::Right);
    lib->intent(Intent::Right);
    EXPECT_EQ(Launched(*lib), "launch cyber");

    Type(*lib, "ba");
    EXPECT_EQ(lib->filter, "ba");
    // "ba" matches titles regardless of case, including Soccer BALL; Air Cars, Cybermorph and Zoop
    // have no "ba".
    EXPECT_EQ(lib->names, (std::vector<std::string>{"Alpha Ball", "Beta Ball", "Soccer BALL"}));
    EXPECT_EQ(Launched(*lib), "launch alpha") << "the first match";
    lib->intent(Intent::Right);
    EXPECT_EQ(Launched(*lib), "launch beta");
    // While filtering, the memory still holds 3 and cyber from before the filter.
    EXPECT_EQ(shell.focus.get("library/all", -1), 3) << "filtered positions are not remembered";
    EXPECT_EQ(shell.focus.getItem("library/all"), "cyber");

    DrawScreen(*lib);
    const cx::tv::widgets::TextAt *header = Placed("All games \xC2\xB7 3 games");
    const cx::tv::widgets::TextAt *filter = Placed("Filter: ba");
    ASSERT_TRUE(header && filter);
    EXPECT_FLOAT_EQ(filter->pos.y, header->pos.y);
    // The filter text follows the header on the same line, 24 past the end of the header text.
    EXPECT_FLOAT_EQ(filter->pos.x, kLibGridX + cx::tv::widgets::textWidth(m.small, header->text) + 24.0f);

    // Character 8 is Backspace. "b" also matches Cybermorph, but the focus goes to the first
    // match, alpha.
    EXPECT_TRUE(lib->typed(8));
    EXPECT_EQ(lib->filter, "b");
    EXPECT_EQ(Launched(*lib), "launch alpha");
    EXPECT_TRUE(lib->typed(8));
    EXPECT_EQ(lib->filter, "");
    EXPECT_EQ(Launched(*lib), "launch cyber") << "the place from before the filter";
    EXPECT_FALSE(lib->typed(8)) << "an empty filter leaves Backspace to the shell";
}

TEST_F(TvLibraryScreen, TheFilterStopsAt32AndAnEmptyResultIsANoOp)
{
    host.gameLists[List::All] = LibGames("g", 3);
    host.gameLists[List::Favorites] = LibGames("f", 2);
    auto lib = Make();
    // The first 32 characters are accepted; a 33rd is consumed but not added.
    Type(*lib, std::string(32, 'q'));
    EXPECT_EQ(lib->filter.size(), 32u);
    EXPECT_TRUE(lib->typed('z')) << "consumed";
    EXPECT_EQ(lib->filter, std::string(32, 'q'));
    DrawScreen(*lib);
    EXPECT_NE(Placed("No games match"), nullptr);
    EXPECT_EQ(HintTexts(*lib), std::vector<std::string>{"Bk Home"});
    host.calls.clear();
    // On an empty result none of these intents act: no host action happens and no screen is
    // pushed.
    for (Intent i : {Intent::Confirm, Intent::TileMenu, Intent::Favorite, Intent::Start, Intent::PageNext})
        lib->intent(i);
    EXPECT_TRUE(host.actions().empty());
    EXPECT_EQ(shell.stack.size(), 0u);

    // Left of an empty grid is the rail; another list drops the filter.
    lib->intent(Intent::Left);
    lib->intent(Intent::Down);
    EXPECT_EQ(lib->filter, "");
    lib->intent(Intent::Up);
    lib->intent(Intent::Right);
    EXPECT_EQ(Launched(*lib), "launch g0");
}

// OpenSection is used here so that the shell's Start and Favorite reach Details and the picker.
TEST_F(TvLibraryScreen, ResumeDetailsAndInitialJumps)
{
    host.gameLists[List::All] = {LibGame("air", "Air Cars"), LibGame("alpha", "Alpha Ball"),
                                 LibGame("beta", "Beta Ball"), LibGame("bomb", "Bomb"), LibGame("cyber", "Cybermorph")};
    cx::tv::StateRef first;
    first.slot = 4;
    cx::tv::StateRef second;
    second.slot = -1;
    host.stateList = {first, second};
    LibraryScreen *lib = OpenSection();
    DrawScreen(*lib);
    EXPECT_EQ(HintTexts(*lib), (std::vector<std::string>{"Ok Play", "X Resume state", "St Details",
                                                          "Y Jump to letter", "LT RT A\xE2\x80\x93Z", "Bk Home"}));
    host.calls.clear();
    lib->intent(Intent::TileMenu);
    // Resume loads the first state's slot (4), followed by the two host calls listed.
    EXPECT_EQ(host.actions(), (std::vector<std::string>{"launchState air 4", "armReleaseGuard", "clearHolds"}));

    // With states unable to load, the Resume hint is gone, so Details moves to index 1 and
    // TileMenu does nothing.
    host.canLoad = false;
    DrawScreen(*lib);
    EXPECT_EQ(HintTexts(*lib)[1], "St Details") << "no resume while states cannot load";
    host.calls.clear();
    lib->intent(Intent::TileMenu);
    EXPECT_TRUE(host.actions().empty());

    // PageNext jumps to the first game of the next initial: from air (A) to beta (B, index 2) to
    // cyber (C, index 4). It stops at the last initial.
    lib->intent(Intent::PageNext);
    EXPECT_EQ(lib->grid.index, 2);
    lib->intent(Intent::PageNext);
    EXPECT_EQ(lib->grid.index, 4);
    lib->intent(Intent::PageNext);
    EXPECT_EQ(lib->grid.index, 4) << "the last initial";
    lib->intent(Intent::PagePrev);
    lib->intent(Intent::PagePrev);
    EXPECT_EQ(lib->grid.index, 0);

    shell.baseIntent(Intent::Start);
    EXPECT_EQ(shell.screenId(), "details");
    shell.baseIntent(Intent::Back);
    EXPECT_EQ(shell.screenId(), "library");

    // Without glyphs for the page intents the A-Z hint has none.
    host.glyphs.erase(Intent::PagePrev);
    host.glyphs.erase(Intent::PageNext);
    // The hints are now Play, Details, Jump to letter, then the A-Z hint. The A-Z hint has an
    // empty glyph, which leaves its leading space.
    EXPECT_EQ(HintTexts(*lib)[3], " A\xE2\x80\x93Z");
}

TEST_F(TvLibraryScreen, TheLetterPickerOpensOnTheInitialAndJumpsToItsFirstGame)
{
    // The titles include one starting with a symbol and one with a digit, and two S titles in
    // different cases, listed lowercase first.
    host.gameLists[List::All] = {LibGame("bang", "!Bang"),       LibGame("race", "3D Race"),
                                 LibGame("alpha", "Alpha Ball"), LibGame("moon", "Moon"),
                                 LibGame("small", "soccer kid"), LibGame("soccer", "Soccer")};
    const struct {
        int focus;
        char letter;
    } opens[] = {{0, 'A'}, {1, '3'}, {3, 'M'}, {4, 'S'}};
    LibraryScreen *lib = OpenSection();
    for (const auto &c : opens) {
        SCOPED_TRACE(c.letter);
        lib->grid.index = c.focus;
        // remember stores the chosen index, so the picker, opened through the shell, sees this
        // focus.
        lib->remember();
        shell.baseIntent(Intent::Favorite);
        ASSERT_EQ(shell.screenId(), "letters");
        auto *letters = static_cast<LettersScreen *>(shell.stack.back().get());
        EXPECT_EQ(LettersScreen::kLetters[letters->grid.index], c.letter);
        EXPECT_TRUE(letters->modal());
        EXPECT_EQ(HintTexts(*letters), (std::vector<std::string>{"Ok Jump", "Bk Back"}));
        shell.baseIntent(Intent::Back);
        EXPECT_EQ(shell.screenId(), "library");
    }

    shell.baseIntent(Intent::Favorite);
    auto *letters = static_cast<LettersScreen *>(shell.stack.back().get());
    // S is index 18 of kLetters, and 18 % 6 = 0 puts it in the first column. Right then reaches T
    // at 19, and Down reaches Z at 25.
    EXPECT_EQ(letters->grid.index, 18) << "on S";
    shell.baseIntent(Intent::Left);
    EXPECT_EQ(letters->grid.index, 18) << "S is in the first column";
    shell.baseIntent(Intent::Right);
    shell.baseIntent(Intent::Confirm);
    EXPECT_EQ(shell.screenId(), "letters") << "no game starts with T";
    shell.baseIntent(Intent::Down);
    EXPECT_EQ(letters->grid.index, 25);
    shell.baseIntent(Intent::Confirm);
    EXPECT_EQ(shell.screenId(), "letters") << "no game starts with Z";
    shell.baseIntent(Intent::Up);
    shell.baseIntent(Intent::Left);
    shell.baseIntent(Intent::Confirm);
    EXPECT_EQ(shell.screenId(), "library");
    // "soccer kid" at index 4 comes before "Soccer", so the jump takes the first title in list
    // order with that initial, in either case.
    EXPECT_EQ(Launched(*lib), "launch small") << "the first title with S in either case";
    EXPECT_EQ(shell.focus.get("library/all", -1), 4);
}

TEST_F(TvLibraryScreen, TheLetterPickerDrawsOverTheLibraryAndTakesClicks)
{
    host.gameLists[List::All] = {LibGame("alpha", "Alpha"), LibGame("moon", "Moon"), LibGame("zoop", "Zoop")};
    LibraryScreen *lib = OpenSection();
    shell.baseIntent(Intent::Favorite);
    auto *letters = static_cast<LettersScreen *>(shell.stack.back().get());
    DrawScreen(*letters);
    // A 728 x 778 panel in the middle of the area, the title 36 below its top.
    const float left = (1920.0f - 728.0f) * 0.5f;
    const float top = (1080.0f - 778.0f) * 0.5f;
    const cx::tv::widgets::TextAt *title = Placed("Jump to letter");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->pos.y, top + 36.0f);
    EXPECT_NEAR(title->pos.x + cx::tv::widgets::textWidth(m.body, "Jump to letter") * 0.5f, 960.0f, 0.01f);
    EXPECT_EQ(TextCount("Q"), 1);
    EXPECT_EQ(TextCount("9"), 1);
    // An alpha of 153 is 0.6 of 255. The scrim is the only shape in that colour.
    const ImRect scrim = Bounds(IM_COL32(0, 0, 0, 153));
    EXPECT_EQ(scrim.Min.x, 0.0f) << "the scrim at 0.6 over the area";
    EXPECT_EQ(scrim.Max.y, 1080.0f);

    // Letters with a game are in the text colour: M..R's row has one, S..X's
    // row has none.
    const float gridTop = top + 36.0f + m.body + 20.0f;
    const cx::theme::Palette &pal = cx::theme::pal();
    EXPECT_GT(VerticesInBand(pal.text, gridTop + 2.0f * 112.0f, gridTop + 2.0f * 112.0f + 96.0f), 0);
    EXPECT_EQ(VerticesInBand(pal.text, gridTop + 3.0f * 112.0f, gridTop + 3.0f * 112.0f + 96.0f), 0);

    // A click on a letter without games only focuses it; on Z it jumps.
    const auto cell = [&](int i) {
        // The cell centre is the panel edge plus 36 of padding, then the column pitch, then half
        // the 96-wide cell.
        return ImVec2(left + 36.0f + (float)(i % 6) * 112.0f + 48.0f, gridTop + (float)(i / 6) * 112.0f + 48.0f);
    };
    // Cell 1 is B, and no game starts with B.
    harness.clickAt(cell(1), [&] { DrawScreen(*letters); });
    EXPECT_EQ(letters->grid.index, 1);
    EXPECT_EQ(shell.screenId(), "letters");
    // The press and the draw happen in the same frame on Z, where zoop is.
    harness.mouseMove(cell(25).x, cell(25).y);
    harness.mouseButton(0, true);
    DrawScreen(*letters);
    harness.mouseButton(0, false);
    EXPECT_EQ(shell.screenId(), "library") << "the click acts in the frame it happens";
    EXPECT_EQ(Launched(*lib), "launch zoop");
}

TEST_F(TvLibraryScreen, InsideTheMenuTheGridWidensAndALaunchIsConfirmed)
{
    host.gameLists[List::All] = LibGames("g", 8);
    host.loaded = true;
    host.title = "Zoop";
    // A loaded game lets the menu open; the loop then focuses its Library row.
    ASSERT_TRUE(shell.openMenu());
    for (size_t i = 0; i < shell.rows.size(); i++)
        if (shell.rows[i].kind == MenuKind::Library)
            shell.setMenuFocus((int)i);
    shell.intent(Intent::Confirm);
    ASSERT_EQ(shell.menuScreenId(), "library");
    cx::tv::Screen *lib = shell.menuScreen.get();
    EXPECT_TRUE(lib->inMenu);
    EXPECT_TRUE(lib->wide());
    shell.intent(Intent::Right);
    shell.intent(Intent::Favorite);
    shell.intent(Intent::Start);
    EXPECT_EQ(shell.menuScreen.get(), lib) << "no picker and no Details in the menu";
    EXPECT_TRUE(shell.stack.empty());
    // In the menu there is no Resume, Details or letter picker, and Back returns to the menu.
    EXPECT_EQ(HintTexts(*lib), (std::vector<std::string>{"Ok Play", "LT RT A\xE2\x80\x93Z", "Bk Menu"}));

    // 12 px margins and gaps: the tiles span from 12 + 408 to 1920 - 12.
    lib->intent(Intent::Left);
    lib->intent(Intent::Left);
    DrawScreen(*lib);
    const ImRect cards = Bounds(cx::theme::pal().card);
    // The width of one tile is (1920 - 24 - 408 - 60) / 6 = 238. Eight games make two rows.
    const float tw = (1920.0f - 24.0f - 408.0f - 5.0f * 12.0f) / 6.0f;
    EXPECT_NEAR(cards.Min.x, 12.0f + 408.0f, kLibEdge);
    EXPECT_NEAR(cards.Max.x, 1908.0f, kLibEdge);
    EXPECT_NEAR(cards.Max.y, kLibGridTop + tw * 1.4f + 72.0f + tw * 1.4f, kLibEdge);
    EXPECT_NEAR(Bounds(cx::theme::pal().cardHover).Min.x, 12.0f, kLibEdge);
    EXPECT_EQ(HintTexts(*lib), (std::vector<std::string>{"Ok Open", "Bk Menu"}));

    // From the rail, Right enters the grid at g0, and a second Right reaches g1.
    lib->intent(Intent::Right);
    lib->intent(Intent::Right);
    shell.intent(Intent::Confirm);
    EXPECT_EQ(shell.page, MenuPage::ConfirmLaunch);
    // The confirmation opens on No, so a stray Confirm launches nothing.
    EXPECT_EQ(shell.focusLabel(), "No");
    EXPECT_EQ(shell.title, "Close Zoop and start Game g1?");
    EXPECT_TRUE(LaunchesSinceClear().empty());
    shell.intent(Intent::Back);
    EXPECT_EQ(shell.menuScreenId(), "library");
    EXPECT_EQ(shell.menuScreen.get(), lib) << "the same screen, at the same game";
    // Confirm reopens the question, and Up moves to Yes.
    shell.intent(Intent::Confirm);
    shell.intent(Intent::Up);
    EXPECT_EQ(shell.focusLabel(), "Yes");
    shell.intent(Intent::Confirm);
    EXPECT_EQ(LaunchesSinceClear(), "launch g1");
}

TEST_F(TvLibraryScreen, InTheMenuARowCutByTheBottomWaitsForTheScroll)
{
    host.gameLists[List::All] = LibGames("g", 18);
    auto lib = Make();
    lib->inMenu = true;
    lib->intent(Intent::Left);
    // 900 lines: two rows fit, the third starts inside the area but would
    // end below it.
    const float height = 900.0f;
    // At s = 900 / 1080 the tile width is (1920 - 410) / 6, about 251.67, and the pitch is about
    // 412.33. The third row starts at 863 and would end near 1215.
    const float s = height / 1080.0f;
    const float tw = (1920.0f - (24.0f + 408.0f + 5.0f * 12.0f) * s) / 6.0f;
    const float rowPitch = tw * 1.4f + 72.0f * s;
    const float thirdRow = kLibGridTop * s + 2.0f * rowPitch;
    ASSERT_LT(thirdRow, height);
    ASSERT_GT(thirdRow + tw * 1.4f, height);
    DrawScreen(*lib, ImVec2(1920.0f, height));
    // In the menu the cards end at the second row's bottom; the cut-off third row is not drawn.
    EXPECT_NEAR(Bounds(cx::theme::pal().card).Max.y, kLibGridTop * s + rowPitch + tw * 1.4f, kLibEdge);
    lib->inMenu = false;
    DrawScreen(*lib, ImVec2(1920.0f, height));
    EXPECT_GT(Bounds(cx::theme::pal().card).Max.y, height) << "the base draws it clipped";
}

TEST_F(TvLibraryScreen, ChangedListsAndMemoryClampTheFocus)
{
    const struct {
        const char *name;
        int remembered;
        const char *item;
        const char *launched;
    } cases[] = {
        {"index beyond the list", 50, "", "launch g3"},
        {"negative index", -4, "", "launch g0"},
        {"nothing remembered", 0, nullptr, "launch g0"},
        {"path found elsewhere", 0, "g2", "launch g2"},
        {"path gone: the index", 1, "gone", "launch g1"},
    };
    // A remembered index without a matching path is clamped: 50 becomes 3 and -4 becomes 0. A null
    // item stores nothing. A found path wins over the index, and a missing one falls back to the
    // index.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell.focus = cx::tv::FocusMemory();
        if (c.item) {
            shell.focus.put("library/all", c.remembered);
            shell.focus.putItem("library/all", c.item);
        }
        host.gameLists[List::All] = LibGames("g", 4);
        auto lib = Make();
        EXPECT_EQ(Launched(*lib), c.launched);
    }

    host.gameLists[List::All] = LibGames("g", 12);
    shell.focus = cx::tv::FocusMemory();
    auto lib = Make();
    // Down reaches 6, and four Rights reach 10.
    lib->intent(Intent::Down);
    for (int i = 0; i < 4; i++)
        lib->intent(Intent::Right);
    EXPECT_EQ(lib->grid.index, 10);
    DrawScreen(*lib);
    // The list shrinks to three between draws, so the focus is clamped to the last game, h2.
    host.gameLists[List::All] = LibGames("h", 3);
    DrawScreen(*lib);
    EXPECT_EQ(lib->grid.count, 3);
    EXPECT_EQ(Launched(*lib), "launch h2");
    host.gameLists[List::All].clear();
    DrawScreen(*lib);
    EXPECT_NE(Placed("Nothing here yet"), nullptr);
    EXPECT_EQ(Launched(*lib), "");
}

TEST_F(TvLibraryScreen, AStillMouseNeverTakesTheFocusAndClicksActAtOnce)
{
    host.gameLists[List::All] = LibGames("g", 13);
    host.gameLists[List::Favorites] = LibGames("f", 2);
    LibraryScreen *lib = OpenSection();
    // A pointer that has not moved since the first draw it is seen in never takes the focus.
    harness.mouseMove(LibTileCentre(3).x, LibTileCentre(3).y);
    DrawScreen(*lib);
    DrawScreen(*lib);
    EXPECT_EQ(lib->grid.index, 0) << "the first draw only notes the pointer";
    lib->intent(Intent::Down);
    DrawScreen(*lib);
    EXPECT_EQ(lib->grid.index, 6) << "a resting pointer leaves the keys' focus";
    // A pointer that moves onto tile 4 takes the focus, and the memory records it.
    harness.mouseMove(LibTileCentre(4).x, LibTileCentre(4).y);
    DrawScreen(*lib);
    EXPECT_EQ(lib->grid.index, 4);
    EXPECT_EQ(shell.focus.get("library/all", -1), 4);

    // A tab under a moving pointer shows its list with the rail focused.
    harness.mouseMove(LibTabCentre(1).x, LibTabCentre(1).y);
    DrawScreen(*lib);
    EXPECT_EQ(lib->list, 1);
    EXPECT_TRUE(lib->railFocused);
    // Clicking the current tab moves into its grid.
    harness.mouseButton(0, true);
    DrawScreen(*lib);
    harness.mouseButton(0, false);
    DrawScreen(*lib);
    EXPECT_FALSE(lib->railFocused);
    EXPECT_TRUE(LaunchesSinceClear().empty());

    // Moving onto a tile and clicking it in the same frame launches it.
    harness.mouseMove(LibTileCentre(1).x, LibTileCentre(1).y);
    harness.mouseButton(0, true);
    host.calls.clear();
    DrawScreen(*lib);
    EXPECT_EQ(LaunchesSinceClear(), "launch f1");
    harness.mouseButton(0, false);
    DrawScreen(*lib);

    // A right click opens Details; the Library below takes no pointer then.
    harness.mouseMove(LibTileCentre(0).x, LibTileCentre(0).y);
    // After the right click opens Details above the Library, pointer moves no longer reach the
    // Library's grid.
    harness.mouseButton(1, true);
    DrawScreen(*lib);
    harness.mouseButton(1, false);
    DrawScreen(*lib);
    EXPECT_EQ(shell.screenId(), "details");
    EXPECT_EQ(lib->grid.index, 0);
    harness.mouseMove(LibTileCentre(1).x, LibTileCentre(1).y);
    DrawScreen(*lib);
    DrawScreen(*lib);
    EXPECT_EQ(lib->grid.index, 0);
}

TEST_F(TvLibraryScreen, TheWheelStepsWholeRowsKeepingTheFraction)
{
    // Twenty games make four rows, with 18 and 19 in the last. The first draw only notes the
    // pointer, so the focus stays at 0.
    host.gameLists[List::All] = LibGames("g", 20);
    LibraryScreen *lib = OpenSection();
    harness.mouseMove(LibTileCentre(7).x, LibTileCentre(7).y);
    DrawScreen(*lib);
    // A negative wheel moves down a row, keeping the column: 0 to 6. Two halves add up to one row
    // back up; -5 stops at row 3, which is 18.
    DrawWithWheel(*lib, -1.0f);
    EXPECT_EQ(lib->grid.index, 6);
    DrawWithWheel(*lib, 0.5f);
    EXPECT_EQ(lib->grid.index, 6);
    DrawWithWheel(*lib, 0.5f);
    EXPECT_EQ(lib->grid.index, 0);
    DrawWithWheel(*lib, -5.0f);
    EXPECT_EQ(lib->grid.index, 18) << "stops at the last row";
    lib->intent(Intent::Left);
    ASSERT_TRUE(lib->railFocused);
    // From the rail, the wheel enters the grid, one row up from the remembered 18.
    DrawWithWheel(*lib, 1.0f);
    EXPECT_FALSE(lib->railFocused) << "the wheel moves into the grid";
    EXPECT_EQ(lib->grid.index, 12);

    // Over the rail the wheel does nothing.
    harness.mouseMove(LibTabCentre(3).x, LibTabCentre(3).y + 200.0f);
    DrawScreen(*lib);
    DrawWithWheel(*lib, 1.0f);
    EXPECT_EQ(lib->grid.index, 12);
}

TEST_F(TvLibraryScreen, TheGridGlidesToTheFocusedRowAndJumpsOnAFilter)
{
    host.gameLists[List::All] = LibGames("g", 30);
    auto lib = Make();
    // The fake clock drives the glide; one second later the scroll has finished.
    host.nowValue = 10.0;
    DrawScreen(*lib);
    for (int i = 0; i < 3; i++)
        lib->intent(Intent::Down);
    // After three Downs the focus is on row 3. At rest the grid is scrolled one row, so its
    // caption sits where row 2's would.
    const float atRest = kLibGridTop + 2.0f * kLibRowPitch + kLibTileH + 18.0f;
    DrawScreen(*lib);
    ASSERT_NE(Placed("Cartridge"), nullptr);
    EXPECT_GT(Placed("Cartridge")->pos.y, atRest) << "the glide starts";
    host.nowValue = 11.0;
    DrawScreen(*lib);
    ASSERT_NE(Placed("Cartridge"), nullptr);
    EXPECT_NEAR(Placed("Cartridge")->pos.y, atRest, 0.01f);

    // "g" matches all 30 titles, the focus returns to the first, and the scroll jumps there with
    // no glide.
    EXPECT_TRUE(lib->typed('g'));
    DrawScreen(*lib);
    ASSERT_NE(Placed("Cartridge"), nullptr);
    EXPECT_NEAR(Placed("Cartridge")->pos.y, kLibGridTop + kLibTileH + 18.0f, 0.01f) << "no glide";
}

}  // namespace
