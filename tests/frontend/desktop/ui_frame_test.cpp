// The desktop interface frame on a headless App with the scripted core,
// drawn in a Dear ImGui context without a renderer: the menu bar's rules in
// a window, the Save states and About windows, the resume prompt and the
// notices.
#include "desktop/desktop.h"
#include "desktop/ui_windows.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/support/imgui_harness.h"

#include "library/library_lists.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Fixture for the frame tests: each test builds its own App, starts it headless on the fixture's
// "data" directory through Start, draws whole frames with Draw, presses labelled items with Click,
// and ends with app.shutdown().
class UiFrame : public CoreHostTest
{
protected:
    void Start(cx::App &app) { StartHeadlessApp(app, Path("data")); }

    // Passes on drawUiFrame's result unchanged; the windowed-mode test expects it to be false on
    // every frame.
    static bool Draw(ImGuiHarness &ui, cx::App &app) { return drawUiFrame(ui, app); }
    static void Click(ImGuiHarness &ui, cx::App &app, const std::string &label) { clickUiItem(ui, app, label); }
};

TEST_F(UiFrame, AWindowWithoutANativeMenuDrawsTheMenuBarWhateverThePointerDoes)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.menuPinned = false;
    // The heights cover the two top rows that reveal the bar in full screen (0 and 2), the middle,
    // and the last row of the harness's 720-pixel-high work area; out of full screen none of them
    // may hide the bar.
    for (float y : {0.0f, 2.0f, 300.0f, 719.0f}) {
        ui.mouseMove(400.0f, y);
        EXPECT_FALSE(Draw(ui, app));
        EXPECT_TRUE(app.menuBarDrawn) << y;
        EXPECT_TRUE(app.inWindowMenuBar());
    }
    app.shutdown();
}

TEST_F(UiFrame, FullScreenShowsTheBarAtTheTopEdgeAndKeepsItOverItsHeight)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.fullscreen = true;
    app.menuPinned = false;
    ui.mouseMove(400.0f, 300.0f);
    // Two frames with the pointer mid-screen, so the unpinned bar is hidden before the edge is
    // tested.
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_FALSE(app.menuBarDrawn);
    // Into the top 4 pixels: it shows.
    ui.mouseMove(400.0f, 2.0f);
    Draw(ui, app);
    EXPECT_TRUE(app.menuBarDrawn);
    // Down within the bar's height plus 4: it stays.
    ui.mouseMove(400.0f, 12.0f);
    Draw(ui, app);
    EXPECT_TRUE(app.menuBarDrawn);
    // Away: it goes; and the strip is 4 pixels again.
    ui.mouseMove(400.0f, 300.0f);
    Draw(ui, app);
    EXPECT_FALSE(app.menuBarDrawn);
    // At 12 pixels the pointer is inside the band that kept the bar while it was shown, but
    // outside the 4-pixel strip that shows it, so the bar stays hidden: showing and keeping use
    // different heights.
    ui.mouseMove(400.0f, 12.0f);
    Draw(ui, app);
    EXPECT_FALSE(app.menuBarDrawn);
    // Pinned: it shows wherever the pointer is.
    app.menuPinned = true;
    Draw(ui, app);
    EXPECT_TRUE(app.menuBarDrawn);
    app.shutdown();
}

TEST_F(UiFrame, FullScreenWithAutoHideStartsUnpinnedAndLeavingRestoresThePin)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    // With auto-hide set, a single frame in full screen is enough to unpin the bar and remember
    // the pin it had.
    app.settings.fullscreenAutohideMenu = true;
    app.fullscreen = true;
    ui.mouseMove(400.0f, 300.0f);
    Draw(ui, app);
    EXPECT_TRUE(app.autoHideActive);
    EXPECT_FALSE(app.menuPinned);
    // The pin as it stood before auto-hide took over is kept here, and it is what the menu gets
    // back once full screen ends.
    EXPECT_TRUE(app.pinBeforeAutoHide);
    EXPECT_FALSE(app.menuBarDrawn);
    // Leaving full screen on the next frame ends auto-hide, puts the remembered pin back and draws
    // the bar again.
    app.fullscreen = false;
    Draw(ui, app);
    EXPECT_FALSE(app.autoHideActive);
    EXPECT_TRUE(app.menuPinned);
    EXPECT_TRUE(app.menuBarDrawn);
    app.shutdown();
}

TEST_F(UiFrame, SaveStatesAndAboutAppearWhileTheirFlagsAreSet)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    // A first frame with both flags clear: neither window may exist yet.
    Draw(ui, app);
    EXPECT_FALSE(ImGuiHarness::windowShown("Save states"));
    EXPECT_FALSE(ImGuiHarness::windowShown("About Corvane"));

    app.statesWindowOpen = true;
    app.aboutOpen = true;
    // Two frames after the flags are set, so that a window appearing for the first time has had a
    // frame to settle before it is looked up.
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_TRUE(ImGui::FindWindowByName("Save states")->Active);
    EXPECT_TRUE(ImGui::FindWindowByName("About Corvane")->Active);
    // No game: no slot buttons.
    EXPECT_EQ(ui.count("Save"), 0);
    // The About box is at most 30 font sizes wide.
    EXPECT_LE(ImGui::FindWindowByName("About Corvane")->SizeFull.x, 30.0f * 13.0f + 0.5f);

    // Only the About flag is cleared; Save states stays up, so each window follows its own flag
    // alone.
    app.aboutOpen = false;
    Draw(ui, app);
    EXPECT_FALSE(ImGui::FindWindowByName("About Corvane")->Active);
    EXPECT_TRUE(ImGui::FindWindowByName("Save states")->Active);
    app.shutdown();
}

TEST_F(UiFrame, EachWindowTheFrameDrawsFromTheListIsDrawnUnderItsNameWhileItsFlagIsSet)
{
    cx::App app;
    Start(app);
    size_t count = 0;
    // desktopWindows fills count with the number of entries in the returned array.
    const cx::DesktopWindow *windows = cx::desktopWindows(count);
    size_t drawn = 0;
    for (size_t i = 0; i < count; i++) {
        const cx::DesktopWindow &w = windows[i];
        // The others are drawn by their subsystems when those have
        // something to show.
        if (!w.draw)
            continue;
        ++drawn;
        SCOPED_TRACE(w.name);
        // Each entry is checked with its own harness, so what windowShown reports comes only from
        // this entry's frames.
        ImGuiHarness ui;
        Draw(ui, app);
        // The flag is still clear here, because each round clears its entry's flag at the end.
        EXPECT_FALSE(ImGuiHarness::windowShown(w.name));
        w.flag(app) = true;
        Draw(ui, app);
        Draw(ui, app);
        EXPECT_TRUE(ImGuiHarness::windowShown(w.name));
        // Only this one: no other listed window is drawn with it.
        for (size_t j = 0; j < count; j++)
            if (j != i) {
                EXPECT_FALSE(ImGuiHarness::windowShown(windows[j].name)) << windows[j].name;
            }
        // Clearing the flag keeps the next round's "not shown before" and "only this one" checks
        // true.
        w.flag(app) = false;
    }
    // Six entries in the list carry a draw function of their own.
    EXPECT_EQ(drawn, 6u);
    app.shutdown();
}

TEST_F(UiFrame, WithAGameTheTenSlotsOfferSaveAndLoadOnlyWhereAStateExists)
{
    // The scripted core reports a 64-byte state, so that a save can succeed.
    scripted::script().stateSize = 64;
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("Game.j64"));
    app.runInlineFrames(3);
    // The save's messages on stderr are captured and dropped, which keeps them out of the test
    // output.
    testing::internal::CaptureStderr();
    // Slot 2 is the only slot given a state, so it must end up as the single enabled Load.
    ASSERT_TRUE(app.saveState(2, true, cx::EmuThread::GiveUp()));
    testing::internal::GetCapturedStderr();
    ImGuiHarness ui;
    app.statesWindowOpen = true;
    // Starting on slot 0 makes the later switch to slot 2 visible as a change.
    app.currentSlot = 0;
    Draw(ui, app);
    // Large enough for every slot: clipped items are not submitted.
    bool wantKeyboard = false;
    ui.frame([&] {
        ImGui::SetWindowSize("Save states", ImVec2(1200.0f, 700.0f));
        cx::drawUi(app, wantKeyboard);
    });
    // One more frame, drawn at the new size, records every slot's items for counting.
    Draw(ui, app);
    EXPECT_EQ(ui.count("Save"), 10);
    EXPECT_EQ(ui.count("Load"), 10);
    int enabled = 0;
    for (const ImGuiHarness::Item &item : ui.items)
        if (item.label == "Load" && !item.disabled())
            ++enabled;
    // Nine empty slots and one used one: only the used slot can be loaded.
    EXPECT_EQ(enabled, 1);

    // The enabled Load is slot 2's: clicking it selects the slot.
    const ImGuiHarness::Item *load = nullptr;
    // The loop keeps the last match, which is also the only one, since a single Load is enabled.
    for (const ImGuiHarness::Item &item : ui.items)
        if (item.label == "Load" && !item.disabled())
            load = &item;
    ASSERT_NE(load, nullptr);
    // The centre comes from the rectangle recorded in the last frame; the click lands there and
    // the frame is drawn through the callback.
    const ImVec2 centre = load->rect.GetCenter();
    testing::internal::CaptureStderr();
    ui.clickAt(centre, [&] { Draw(ui, app); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.currentSlot, 2);
    app.shutdown();
}

TEST_F(UiFrame, TheResumePromptOpensWithItsBoxClearedAndStartFreshAnswersNo)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.resumePrompt.open = true;
    app.resumePrompt.name = "Game";
    app.resumePrompt.time = 0;
    Draw(ui, app);
    Draw(ui, app);
    // The checkbox has to be found in the prompt's second frame, and it must start unticked.
    const ImGuiHarness::Item *box = ui.find("Always resume without asking");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->status & ImGuiItemStatusFlags_Checkable);
    EXPECT_FALSE(box->checked());
    EXPECT_NE(ui.find("Resume"), nullptr);
    EXPECT_NE(ui.find("Start fresh"), nullptr);

    // Ticking the box changes only the box; the prompt stays open.
    Click(ui, app, "Always resume without asking");
    ASSERT_NE(ui.find("Always resume without asking"), nullptr);
    EXPECT_TRUE(ui.find("Always resume without asking")->checked());

    // Start fresh closes the prompt, and the ticked box does not turn into a change of the resume
    // mode.
    Click(ui, app, "Start fresh");
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_EQ(app.settings.resumeMode, 1); // "no" never changes the mode
    // A frame after the answer no longer holds the prompt's buttons.
    Draw(ui, app);
    EXPECT_EQ(ui.find("Start fresh"), nullptr);

    // A new offer opens the prompt again with the box cleared.
    app.resumePrompt.open = true;
    Draw(ui, app);
    Draw(ui, app);
    ASSERT_NE(ui.find("Always resume without asking"), nullptr);
    EXPECT_FALSE(ui.find("Always resume without asking")->checked());
    app.shutdown();
}

// The offer to resume an automatic state says so when the state has no
// record of its game (it may be another game's of the same name), gives a
// one-line caution when its record cannot be read, and says neither when
// the state is recorded for the game.
TEST_F(UiFrame, TheResumeOfferWarnsOnlyOfAStateWhoseGameIsNotRecorded)
{
    const std::string game = cartridge("Game.j64");
    cx::lib::StateIdentity identity;
    // The identity written for the recorded case: a CRC over six bytes, that size, and the game's
    // path as the name.
    identity.crc = cx::lib::crc32Update(0, "JAGUAR", 6);
    identity.size = 6;
    identity.name = game;
    const struct {
        const char *name;
        // "recorded" works as a marker: that case writes a record through writeStateRecord, while
        // any other non-null value is written raw as the .id file, and null leaves no record.
        const char *record; // "recorded", or the bytes of the record file
        bool warned;
        bool cautioned;
    } cases[] = {
        {"recorded", "recorded", false, false},
        {"without a record", nullptr, true, false},
        {"an empty record", "", false, true},
        {"a damaged record", "CXSTATEID1\ncrc=12", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts its own App on the same data directory, so the files written by one
        // case are still there for the next.
        cx::App app;
        Start(app);
        ImGuiHarness ui;
        // headless is cleared and the resume mode set to 1 before the game opens; with these
        // settings, opening the game is expected to offer its automatic state.
        app.headless = false;
        app.settings.resumeMode = 1;
        // The automatic state lives in the states directory under the game's stem with
        // ".auto.state" added, and its record sits beside it with ".id" appended.
        const std::string state = app.paths.statesDir + "Game.auto.state";
        WriteFile(state, std::string(64, 's'));
        // Deleting the .id file left by an earlier case makes sure the "without a record" case
        // really has none.
        std::filesystem::remove(state + ".id");
        if (c.record && std::string(c.record) == "recorded")
            cx::lib::writeStateRecord(state, identity);
        else if (c.record)
            WriteFile(state + ".id", c.record);
        OpenQuietly(app, game);
        ASSERT_TRUE(app.resumePrompt.open) << "the game's automatic state is offered";
        // One plain frame first, so the prompt is laid out before its text is read back.
        drawUiFrame(ui, app);
        const std::string text = drawUiFrameText(ui, app);
        EXPECT_NE(text.find("Resume Game from"), std::string::npos) << text;
        // Only a missing record warns that the game was not recorded; an empty or damaged one gets
        // the one-line caution instead, and a good record gets neither.
        EXPECT_EQ(text.find("Its game was not recorded") != std::string::npos, c.warned) << text;
        EXPECT_EQ(text.find("Its record cannot be read: it may be another game's of this name.") != std::string::npos,
                  c.cautioned)
            << text;
        app.shutdown();
    }
}

TEST_F(UiFrame, TheResetDialogAskedAtStartOpensOnceTheResumeOfferIsAnswered)
{
    for (const char *answer : {"Start fresh", "Resume"}) {
        SCOPED_TRACE(answer);
        cx::App app;
        Start(app);
        ImGuiHarness ui;
        // --show-window settings-reset, then a game whose open offers to
        // resume.
        const cx::DesktopWindow *reset = cx::desktopWindowNamed("settings-reset");
        ASSERT_NE(reset, nullptr);
        cx::showDesktopWindow(app, *reset, "settings-reset");
        app.resumePrompt.open = true;
        app.resumePrompt.name = "Game";
        // Three frames with both the reset dialog and the resume offer pending: the offer has to
        // win and the dialog has to wait.
        for (int frame = 0; frame < 3; ++frame)
            Draw(ui, app);
        EXPECT_NE(ui.find("Start fresh"), nullptr) << "the resume offer comes first";
        EXPECT_EQ(ui.find("Also reset controller mappings"), nullptr) << "one dialog at a time";

        // The same ordering is checked for both answers: either one lets the dialog through.
        Click(ui, app, answer);
        EXPECT_FALSE(app.resumePrompt.open);
        // Two frames after the answer give the reset dialog time to open and settle.
        Draw(ui, app);
        Draw(ui, app);
        EXPECT_NE(ui.find("Also reset controller mappings"), nullptr) << "the reset dialog never opened";
        EXPECT_EQ(ui.find("Start fresh"), nullptr);
        app.shutdown();
    }
}

TEST_F(UiFrame, ExpiredNoticesAreDroppedAndNoNoticesDrawNothing)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    Draw(ui, app);
    // Vertex count of the foreground list with no notices: the baseline that drawn notices must go
    // above.
    const int emptyForeground = ImGui::GetForegroundDrawList()->VtxBuffer.Size;

    const double now = app.now();
    // The second value is a time on app.now()'s clock; this notice started 10 seconds ago and
    // lasts 1, so it ended 9 seconds before the frame.
    app.notices.push_back({"old", now - 10.0, 1.0, 1});
    app.notices.push_back({"fresh", now, 30.0, 3});
    // A 5000-character notice, which has to be drawn and kept even though it is far wider than the
    // screen.
    app.notices.push_back({std::string(5000, 'w'), now, 30.0, 2});
    // The frame is opened by hand so that the foreground list can be read while drawUi's output is
    // still in it.
    ui.beginFrame();
    bool wantKeyboard = false;
    cx::drawUi(app, wantKeyboard);
    const int withNotices = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
    ui.endFrame();
    // The expired notice is gone, and the two live ones keep their order, the fresh one first.
    ASSERT_EQ(app.notices.size(), 2u);
    EXPECT_EQ(app.notices[0].text, "fresh");
    EXPECT_GT(withNotices, emptyForeground);
    app.shutdown();
}

TEST_F(UiFrame, TheShaderChainsPendingNoticeIsShownOnce)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.notices.clear();
    app.video.chain.notice =
        "Shaders are on, but no shader runtime was found: the plain picture is shown (Settings > Video)";
    // Two frames but only one notice: the pending text is cleared once it becomes a notice, so the
    // second frame has nothing to add.
    Draw(ui, app);
    Draw(ui, app);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices.back().text,
              "Shaders are on, but no shader runtime was found: the plain picture is shown (Settings > Video)");
    // A pending shader notice becomes a notice of kind 2 that lasts 6 seconds.
    EXPECT_EQ(app.notices.back().duration, 6.0);
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_TRUE(app.video.chain.notice.empty());
    app.shutdown();
}

}  // namespace
