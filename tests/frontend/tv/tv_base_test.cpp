// The base layer of TV mode in a headless Dear ImGui frame: the top bar's
// layout at 1080 and 2160 lines, the tab-switch pills and their fallbacks,
// the clock and a RetroAchievements status that must fit, which screens of
// the stack draw and in what order, tab clicks, the hint bar (with the
// Sections hint before the last one, empty under a desktop window) and the
// cursor hidden after gamepad input.
#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/tv_kit_fixture.h"

#include "tv/screens.h"
#include "tv/shell.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;

// A base screen that logs its draws, keeps its draw context and answers
// the hints and modality the test sets.
class BaseLayerScreen : public cx::tv::Screen
{
public:
    // Holds the fixture's log by reference, so the draws of several screens land in one vector in
    // the order the shell made them.
    BaseLayerScreen(std::vector<std::string> &log, std::string name) : log(log), name(std::move(name)) {}
    const char *id() const override { return name.c_str(); }
    void intent(Intent) override {}
    void draw(const cx::tv::DrawCtx &ctx) override
    {
        // Copies the whole context, so that after the frame a test can read the origin, size and
        // metrics the shell gave this screen.
        seen = ctx;
        log.push_back(name);
        // The screen adds no geometry itself, so the list's size on entry marks the point between
        // what was drawn before its turn and what came after it.
        vertexMark = ctx.drawList->VtxBuffer.Size;
        // The hook runs inside the draw, so a test can change the shell while the shell is still
        // walking its stack.
        if (onDraw)
            onDraw();
    }
    std::vector<cx::tv::widgets::Hint> hints() const override { return hintList; }
    bool modal() const override { return isModal; }

    std::vector<std::string> &log;
    std::string name;
    cx::tv::DrawCtx seen;
    int vertexMark = -1; // draw-list size when it drew
    bool isModal = false;
    std::vector<cx::tv::widgets::Hint> hintList;
    std::function<void()> onDraw;
};

class TvBaseTest : public TvKitTest
{
protected:
    void SetUp() override
    {
        TvKitTest::SetUp();
        // The fake host's TV flag is set before any test builds a screen.
        host.tv = true;
        // A fixed clock text lets the tests find the clock by its exact string and measure its
        // right edge.
        host.clock = "12:34";
    }
    // One frame of the base layer over the whole display of that size.
    void Draw(float width = 1920.0f, float height = 1080.0f)
    {
        // Clears the captures from the previous frame, so lookups after this call see only this
        // frame's texts.
        texts.clear();
        placed.clear();
        // The display size is set before the frame, so the base layer lays itself out for this
        // size: at 3840 x 2160 every expected measure doubles.
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        harness.frame([&] { shell.drawBase(ImVec2(0.0f, 0.0f), ImVec2(width, height)); });
        // The base layer's window is found by its ImGui name, and its draw list is kept for the
        // colour and vertex checks.
        ImGuiWindow *window = ImGui::FindWindowByName("TV##cxtvbase");
        ASSERT_NE(window, nullptr);
        drawn = window->DrawList;
        firstVertex = 0;
    }
    BaseLayerScreen *Push(const std::string &name, bool modal = false)
    {
        auto screen = std::make_unique<BaseLayerScreen>(log, name);
        BaseLayerScreen *seen = screen.get();
        screen->isModal = modal;
        // The first screen opens the Home section with itself as the root, and later ones are
        // pushed on top, so a test can build a base screen with a modal over it.
        if (shell.stack.empty())
            shell.openSection(cx::tv::Section::Home, std::move(screen));
        else
            shell.push(std::move(screen));
        return seen;
    }
    // The labels of the hint bar, left to right, each after its glyph.
    std::vector<std::string> HintRow(float y) const
    {
        std::vector<std::string> row;
        // A hint row is picked by its exact y (972 at 1080 lines), and glyph texts and labels
        // alternate left to right, which is why the expected rows read as glyph, label, glyph,
        // label.
        for (const cx::tv::widgets::TextAt &t : placed)
            if (t.pos.y == y)
                row.push_back(t.text);
        return row;
    }
    // Converts a palette colour to the packed form that the vertex colours are compared against.
    ImU32 Colour(cx::theme::Color c) const { return (ImU32)c; }

    tvtest::FakeHost host;
    cx::tv::Shell shell{host};
    std::vector<std::string> log;
};

TEST_F(TvBaseTest, TheLayoutScalesWithTheWindowHeight)
{
    BaseLayerScreen *screen = Push("stub");
    screen->hintList = {{"A", "Play"}};
    // Runs the same layout at scale 1 and 2, and every expected coordinate is multiplied by k.
    for (const float k : {1.0f, 2.0f}) {
        SCOPED_TRACE(k);
        Draw(1920.0f * k, 1080.0f * k);
        const cx::tv::widgets::TextAt *brand = Placed("CORVANE");
        ASSERT_NE(brand, nullptr);
        // The brand starts 38 past the 96 margin, after the accent mark: 134 at k = 1 and 268 at k
        // = 2.
        EXPECT_FLOAT_EQ(brand->pos.x, (96.0f + 38.0f) * k);
        EXPECT_FLOAT_EQ(brand->pos.y, (54.0f + 11.0f) * k);
        EXPECT_FLOAT_EQ(brand->size, 34.0f * k);
        const cx::tv::widgets::TextAt *home = Placed("Home");
        ASSERT_NE(home, nullptr);
        // The 30 high tab text is centred in the 56 high bar that starts at 54: 54 + 13 = 67.
        EXPECT_FLOAT_EQ(home->pos.y, (54.0f + (56.0f - 30.0f) * 0.5f) * k);
        const cx::tv::widgets::TextAt *clock = Placed("12:34");
        ASSERT_NE(clock, nullptr);
        EXPECT_FLOAT_EQ(clock->pos.y, (54.0f + 15.0f) * k);
        // The clock is right-aligned to the right margin: its right edge lands at 1920 - 96 = 1824
        // at k = 1.
        EXPECT_NEAR(clock->pos.x + cx::tv::widgets::textWidth(clock->size, "12:34"), (1920.0f - 96.0f) * k, 0.01f);
        // The accent mark's square starts the bar; the tab's underline is
        // the other accent shape.
        const ImRect accent = Bounds(Colour(cx::theme::pal().accent));
        // (Outlines and rounded shapes sit half a pixel inside their edges.)
        EXPECT_NEAR(accent.Min.x, 96.0f * k, 1.0f);
        EXPECT_NEAR(accent.Min.y, (54.0f + 17.0f) * k, 1.0f);
        // The accent bounds cover the mark and the tab's underline, so their bottom is the
        // underline's, 40 below the top of the Home text.
        EXPECT_NEAR(accent.Max.y, home->pos.y + (30.0f + 10.0f) * k, 1.0f);

        EXPECT_FLOAT_EQ(screen->seen.origin.x, 0.0f);
        // The screen area runs from 150 for 818, so it ends at 968, exactly where the hint bar
        // begins.
        EXPECT_FLOAT_EQ(screen->seen.origin.y, 150.0f * k);
        EXPECT_FLOAT_EQ(screen->seen.size.x, 1920.0f * k);
        EXPECT_FLOAT_EQ(screen->seen.size.y, 818.0f * k);
        EXPECT_FLOAT_EQ(screen->seen.metrics.scale, k);
        // The hint bar starts at 968: its pills there, its texts 4 below.
        const cx::tv::widgets::TextAt *play = Placed("Play");
        ASSERT_NE(play, nullptr);
        // Hint texts sit 4 below the bar's top: 968 + 4 = 972.
        EXPECT_FLOAT_EQ(play->pos.y, 972.0f * k);
        EXPECT_FLOAT_EQ(play->size, 26.0f * k);
        const ImRect pills = Bounds(Colour(cx::theme::pal().text));
        // The pills are 26 + 8 high from 968, so they end at 1002 at k = 1.
        EXPECT_NEAR(pills.Max.y, (968.0f + 26.0f + 8.0f) * k, 1.0f);
    }
}

TEST_F(TvBaseTest, TabSwitchPillsShowTheirGlyphsOrLbAndRb)
{
    Push("stub");
    Draw();
    EXPECT_NE(Placed("LB"), nullptr);
    EXPECT_NE(Placed("RB"), nullptr);
    // With no host glyphs the pills fall back to LB and RB, and the hint row shows them as one
    // glyph beside "Sections".
    EXPECT_EQ(HintRow(972.0f), (std::vector<std::string>{"LB RB", "Sections"}));

    // Once the host names the tab intents, the pills and the hint show the host's texts.
    host.glyphs = {{Intent::TabPrev, "L1"}, {Intent::TabNext, "R1"}};
    Draw();
    const cx::tv::widgets::TextAt *prev = Placed("L1");
    const cx::tv::widgets::TextAt *next = Placed("R1");
    const cx::tv::widgets::TextAt *brand = Placed("CORVANE");
    const cx::tv::widgets::TextAt *home = Placed("Home");
    const cx::tv::widgets::TextAt *settings = Placed("Settings");
    ASSERT_TRUE(prev && next && brand && home && settings);
    EXPECT_EQ(Placed("LB"), nullptr);
    EXPECT_FLOAT_EQ(prev->size, 24.0f);
    // The previous-tab pill follows the brand after a 56 gap, and its text sits 10 inside the
    // pill's left edge.
    EXPECT_FLOAT_EQ(prev->pos.x, brand->pos.x + cx::tv::widgets::textWidth(34.0f, "CORVANE") + 56.0f + 10.0f);
    // Home starts 20 after that pill ends; the pill's right edge is its left (the text x minus 10)
    // plus the text width plus 20 of padding.
    EXPECT_FLOAT_EQ(home->pos.x, prev->pos.x - 10.0f + cx::tv::widgets::textWidth(24.0f, "L1") + 20.0f + 20.0f);
    // The next-tab pill's text sits 20 after the Settings tab text and 10 inside its own pill.
    EXPECT_FLOAT_EQ(next->pos.x, settings->pos.x + cx::tv::widgets::textWidth(30.0f, "Settings") + 20.0f + 10.0f);
    EXPECT_EQ(HintRow(972.0f), (std::vector<std::string>{"L1 R1", "Sections"}));
}

TEST_F(TvBaseTest, TheRetroAchievementsStatusIsShortenedOrLeftOut)
{
    Push("stub");
    host.ra = "RetroAchievements: someone";
    Draw();
    const cx::tv::widgets::TextAt *clock = Placed("12:34");
    const cx::tv::widgets::TextAt *status = Placed(host.ra);
    ASSERT_TRUE(clock && status);
    // A status that fits ends 24 left of the clock.
    EXPECT_NEAR(status->pos.x + cx::tv::widgets::textWidth(26.0f, host.ra), clock->pos.x - 24.0f, 0.01f);

    // 200 wide letters make the status far wider than the room between the tabs and the clock, so
    // it has to be cut.
    host.ra = "RetroAchievements: " + std::string(200, 'w');
    // The R1 pill gives a known right edge for the tab row that the cut status must keep clear of.
    host.glyphs[Intent::TabNext] = "R1";
    Draw();
    const cx::tv::widgets::TextAt *next = Placed("R1");
    clock = Placed("12:34");
    ASSERT_TRUE(next && clock);
    const cx::tv::widgets::TextAt *cut = nullptr;
    for (const cx::tv::widgets::TextAt &t : placed)
        if (t.text.rfind("RetroAchievements", 0) == 0)
            cut = &t;
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->text.substr(cut->text.size() - 3), "...");
    // The pill's right edge, worked out as on the tab-switch test: text x - 10 + width + 20.
    const float pillEnd = next->pos.x - 10.0f + cx::tv::widgets::textWidth(24.0f, "R1") + 20.0f;
    // The cut status keeps at least 40 from the pill, and its right edge still ends 24 before the
    // clock.
    EXPECT_GE(cut->pos.x, pillEnd + 40.0f - 0.01f);
    EXPECT_LE(cut->pos.x + cx::tv::widgets::textWidth(26.0f, cut->text), clock->pos.x - 24.0f + 0.01f);

    // A window too narrow for it: no status at all.
    Draw(900.0f, 1080.0f);
    for (const std::string &t : texts)
        EXPECT_EQ(t.find("RetroAchievements"), std::string::npos) << t;
}

TEST_F(TvBaseTest, AModalDrawsOverTheScreenBeneathWithTheBandClearedBetween)
{
    BaseLayerScreen *base = Push("base");
    BaseLayerScreen *modal = Push("picker", true);
    Draw();
    // A modal does not hide the screen below it: both draw, the lower one first.
    EXPECT_EQ(log, (std::vector<std::string>{"base", "picker"}));
    const ImU32 background = Colour(cx::theme::pal().background);
    // More background-coloured vertices follow the base screen's mark than the modal's, so a
    // background fill was drawn between the two screens' turns.
    const int between = ImGuiHarness::vertexCount(*drawn, base->vertexMark, background) -
                        ImGuiHarness::vertexCount(*drawn, modal->vertexMark, background);
    EXPECT_GT(between, 0) << "the hint band is filled after the first screen";
    // That fill spans the hint band, 968 to the display's bottom at 1080.
    const ImRect band = ImGuiHarness::vertexBounds(*drawn, base->vertexMark, background);
    EXPECT_FLOAT_EQ(band.Min.y, 968.0f);
    EXPECT_FLOAT_EQ(band.Max.y, 1080.0f);

    // Two plain screens: only the top one draws.
    log.clear();
    // Popping the modal and pushing a plain screen leaves two non-modal screens, and only the top
    // one draws.
    shell.pop();
    Push("second");
    Draw();
    EXPECT_EQ(log, std::vector<std::string>{"second"});
}

TEST_F(TvBaseTest, DrawingStopsWhenAScreenChangesTheStack)
{
    BaseLayerScreen *base = Push("base");
    Push("picker", true);
    // The base screen pops the modal during its own draw; the shell must notice the change and not
    // draw the popped screen.
    base->onDraw = [&] { shell.pop(); };
    Draw();
    EXPECT_EQ(log, std::vector<std::string>{"base"});
    EXPECT_EQ(shell.screenId(), "base");
}

TEST_F(TvBaseTest, ClickingATabOpensItsSectionAndTheCurrentTabDoesNothing)
{
    Push("stub");
    Draw();
    const cx::tv::widgets::TextAt *home = Placed("Home");
    ASSERT_NE(home, nullptr);
    // A point 5 right of the text's start and 10 below its top lands inside the tab's pill.
    const ImVec2 onHome(home->pos.x + 5.0f, home->pos.y + 10.0f);
    // The generation is noted, so an unchanged value shows that clicking the current tab did not
    // reopen its section.
    const uint32_t generation = shell.generation;
    // The click is played through frames drawn by this fixture's Draw.
    harness.clickAt(onHome, [&] { Draw(); });
    EXPECT_EQ(shell.generation, generation);
    EXPECT_EQ(shell.screenId(), "stub");

    const cx::tv::widgets::TextAt *library = Placed("Library");
    ASSERT_NE(library, nullptr);
    const ImVec2 onLibrary(library->pos.x + 5.0f, library->pos.y + 10.0f);
    harness.clickAt(onLibrary, [&] { Draw(); });
    EXPECT_EQ(shell.section, cx::tv::Section::Library);
    EXPECT_EQ(shell.screenId(), "library");
}

TEST_F(TvBaseTest, ADesktopWindowLeavesTheHintBarEmpty)
{
    BaseLayerScreen *screen = Push("stub");
    screen->hintList = {{"A", "Play"}};
    host.desktopOpen = true;
    Draw();
    // While a desktop window is open, the hint bar places no text at all, not even the Sections
    // hint.
    EXPECT_TRUE(HintRow(972.0f).empty());
    host.desktopOpen = false;
    Draw();
    // The screen's last hint stays last.
    EXPECT_EQ(HintRow(972.0f), (std::vector<std::string>{"LB RB", "Sections", "A", "Play"}));
    screen->hintList.push_back({"B", "Back"});
    Draw();
    // With two screen hints, the pair is slotted in before the last one: "A Play", then "LB RB
    // Sections", then "B Back".
    EXPECT_EQ(HintRow(972.0f), (std::vector<std::string>{"A", "Play", "LB RB", "Sections", "B", "Back"}));
    // Without screens only the chrome and the Sections hint.
    shell.stack.clear();
    Draw();
    EXPECT_EQ(HintRow(972.0f), (std::vector<std::string>{"LB RB", "Sections"}));
    EXPECT_NE(Placed("CORVANE"), nullptr);
}

TEST_F(TvBaseTest, TheCursorHidesAfterPadInputUntilTheMouseMoves)
{
    Push("stub");
    // The mouse is placed before the pad input, so the later move of 20 px to the right counts as
    // real movement.
    harness.mouseMove(400.0f, 400.0f);
    Draw();
    // Sets the flag the way pad input would; the next frame hides the cursor.
    shell.padActive = true;
    Draw();
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_None);
    EXPECT_TRUE(shell.padActive);
    harness.mouseMove(420.0f, 400.0f);
    Draw();
    // A mouse move clears the pad flag and brings the cursor back.
    EXPECT_FALSE(shell.padActive);
    EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_None);
}

TEST_F(TvBaseTest, HomeHintsEndWithSectionsBeforeAchievements)
{
    cx::tv::GameRef game;
    game.path = "/games/ball.j64";
    game.title = "Ball";
    host.gameLists[cx::tv::List::Recent] = {game};
    host.anyGames = true;
    cx::tv::StateRef state;
    state.slot = 2;
    host.stateList = {state};
    host.glyphs = {{Intent::Confirm, "A"}, {Intent::TileMenu, "X"}, {Intent::Start, "Menu"},
                   {Intent::Favorite, "Y"}, {Intent::TabPrev, "LB"}, {Intent::TabNext, "RB"}};
    // One shell frame builds the Home screen from the host's recent game and its state.
    shell.frame(0);
    ASSERT_EQ(shell.screenId(), "home");
    Draw();
    Draw();
    // Home's own hints come first, and the Sections pair is placed before its last hint,
    // Achievements.
    EXPECT_EQ(HintRow(972.0f), (std::vector<std::string>{"A", "Play", "X", "Resume state", "Menu", "Details",
                                                           "LB RB", "Sections", "Y", "Achievements"}));
}

}  // namespace
