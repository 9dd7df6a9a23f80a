// The controls overlay and the keypad window in the application: the
// interface frame draws both, "--show-window keypad" opens the keypad at
// start-up, the text --print-controls prints is the keyboard sheet of the
// standard joypad, and the overlay's settings rows (the hint, the show /
// hide button even without a game).
#include "desktop/desktop.h"
#include "input/cheatsheet_ui.h"
#include "input/devices_ui.h"
#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/input/cheatsheet_golden.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ControlsOverlayApp : public CoreHostTest
{
protected:
    static void DrawUi(ImGuiHarness &ui, cx::App &app) { drawUiFrame(ui, app); }
};

}  // namespace

TEST_F(ControlsOverlayApp, ShowWindowKeypadOpensTheKeypadAtStartUp)
{
    cx::App app;
    EXPECT_FALSE(app.input.keypadOverlay.open);
    app.openStartWindow("keypad");
    EXPECT_TRUE(app.input.keypadOverlay.open);
    // Other windows leave it closed.
    cx::App other;
    other.openStartWindow("about");
    EXPECT_FALSE(other.input.keypadOverlay.open);
}

TEST_F(ControlsOverlayApp, TheFrameDrawsTheOverlayWithAGameAndTheKeypadWhileOpen)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    app.input.overlayState.shown = true;
    app.input.keypadOverlay.open = true;
    DrawUi(ui, app);
    DrawUi(ui, app);
    // No game: the keypad shows, the overlay does not.
    EXPECT_TRUE(ImGuiHarness::windowShown("Jaguar keypad"));
    EXPECT_FALSE(ImGuiHarness::windowShown("##controls_overlay"));

    OpenQuietly(app, cartridge("Game.j64"));
    app.input.overlayState.shown = true;
    DrawUi(ui, app);
    DrawUi(ui, app);
    EXPECT_TRUE(ImGuiHarness::windowShown("##controls_overlay"));
    // The panel hangs from the top centre of the area below the menu bar.
    ImGuiWindow *panel = ImGui::FindWindowByName("##controls_overlay");
    const float top = app.menuBarDrawn ? ImGui::GetFrameHeight() : 0.0f;
    EXPECT_NEAR(panel->Pos.y, top + 0.6f * ImGui::GetFontSize(), 1.0f);
    EXPECT_NEAR(panel->Pos.x + 0.5f * panel->Size.x, 640.0f, 1.0f);

    app.input.keypadOverlay.open = false;
    DrawUi(ui, app);
    DrawUi(ui, app);
    EXPECT_FALSE(ImGuiHarness::windowShown("Jaguar keypad"));
    app.shutdown();
}

TEST_F(ControlsOverlayApp, PrintControlsTextIsTheKeyboardSheetOfTheStandardJoypad)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    OpenQuietly(app, cartridge("Game.j64"));
    bool found = false;
    const std::string golden = cheatsheetGolden("keyboard_joypad.txt", found);
    ASSERT_TRUE(found) << "golden text missing: keyboard_joypad.txt";
    EXPECT_EQ(cx::controlsOverlayText(app), golden);
    app.shutdown();
}

TEST_F(ControlsOverlayApp, TheSettingsRowsHintAndToggleWithoutAGame)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    std::string text;
    auto frame = [&] {
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 600));
            ImGui::Begin("rows");
            ImGui::LogToBuffer();
            cx::drawControlsOverlaySettings(app);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
    };
    frame();
    frame();
    std::string flat = text;
    for (char &c : flat)
        if (c == '\n')
            c = ' ';
    EXPECT_NE(flat.find("Off by default: a keyboard player gets a short \"Press F3 for the controls\" hint instead. "
                        "On: keyboard players see it at boot, gamepad players once per controller model, and it "
                        "hides itself after a few seconds. A click, tap, Esc or F3 hides it."),
              std::string::npos)
        << text;

    ASSERT_FALSE(app.host.isLoaded());
    const ImGuiHarness::Item *show = ui.find("Show the overlay now");
    ASSERT_NE(show, nullptr);
    ui.clickAt(show->rect.GetCenter(), [&] { frame(); });
    EXPECT_TRUE(app.input.overlayState.shown) << "the button acts without a game";
    frame();
    EXPECT_NE(ui.find("Hide the overlay now"), nullptr);
    app.shutdown();
}
