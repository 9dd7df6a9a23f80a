// The application's side of applying input settings: which desktop windows
// and popups count as open, the controls-overlay settings rows (the autoshow
// checkbox saved at once, the show/hide button) and the controller filter
// row (its preview, caption and stored key).
#include "input/cheatsheet_ui.h"
#include "input/devices_ui.h"

#include "desktop/ui_windows.h"

#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

class DevicesUiApp : public CoreHostTest
{
protected:
    // Draws the rows inside a window and clicks an item by its label.
    template <class Draw>
    static void Frame(ImGuiHarness &ui, Draw &&draw)
    {
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 600));
            ImGui::Begin("rows");
            draw();
            ImGui::End();
        });
    }
    template <class Draw>
    static void Click(ImGuiHarness &ui, const std::string &label, Draw &&draw)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        const ImVec2 centre = item->rect.GetCenter();
        ui.clickAt(centre, [&] { Frame(ui, draw); });
    }
};

}  // namespace

TEST_F(DevicesUiApp, EachDesktopWindowAndAnyPopupCountsAsOpen)
{
    cx::App app;
    EXPECT_FALSE(app.desktopWindowOpen());
    // Named here as well as listed: a window the list forgets is caught.
    bool *flags[] = {&app.settingsWindowOpen, &app.statesWindowOpen, &app.cheatsOpen, &app.aboutOpen,
                     &app.netplayOpen, &app.showThemeEditor, &app.library.visible,
                     &app.servers.showServerLibrary, &app.input.keypadOverlay.open};
    for (bool *flag : flags) {
        *flag = true;
        EXPECT_TRUE(app.desktopWindowOpen()) << flag - &app.settingsWindowOpen;
        *flag = false;
    }
    size_t count = 0;
    const cx::DesktopWindow *windows = cx::desktopWindows(count);
    size_t counted = 0;
    for (size_t i = 0; i < count; i++) {
        const bool counts = windows[i].counts != cx::DesktopWindow::Counts::Never;
        counted += counts ? 1 : 0;
        windows[i].flag(app) = true;
        EXPECT_EQ(app.desktopWindowOpen(), counts) << windows[i].name;
        windows[i].flag(app) = false;
    }
    EXPECT_EQ(counted, std::size(flags));
    // The TV menu does not count here.
    app.tvShell->menuOpen = true;
    EXPECT_FALSE(app.desktopWindowOpen());
    app.tvShell->menuOpen = false;

    ImGuiHarness ui;
    ui.beginFrame();
    EXPECT_FALSE(app.desktopWindowOpen());
    ImGui::OpenPopup("a question");
    EXPECT_TRUE(app.desktopWindowOpen());
    ui.endFrame();
}

TEST_F(DevicesUiApp, TheAutoshowRowIsSavedAtOnceAndTheButtonToggles)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    auto draw = [&] { cx::drawControlsOverlaySettings(app); };
    Frame(ui, draw); // a new window shows its items from its second frame
    Frame(ui, draw);
    const ImGuiHarness::Item *box = ui.find("Show the controls overlay when a game starts");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->checked());
    Click(ui, "Show the controls overlay when a game starts", draw);
    EXPECT_TRUE(app.config.getBool("ui.controls.autoshow", false));
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_EQ(saved.get("ui.controls.autoshow", ""), "1") << "saved at once";

    Click(ui, "Show the overlay now", draw);
    EXPECT_TRUE(app.input.overlayState.shown);
    Frame(ui, draw);
    EXPECT_NE(ui.find("Hide the overlay now"), nullptr);
    Click(ui, "Hide the overlay now", draw);
    EXPECT_FALSE(app.input.overlayState.shown);
    app.shutdown();
}

TEST_F(DevicesUiApp, ThePadFilterRowStoresTheInstancesKey)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    ImVec2 comboAt;
    auto draw = [&] {
        // The combo is the row's first item: it starts at the cursor.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        comboAt = ImVec2(at.x + 20.0f, at.y + ImGui::GetFrameHeight() * 0.5f);
        cx::drawPadFilter(app);
    };
    // No controller is connected here (headless runs leave the gamepads alone).
    app.input.padFilter = 3;
    Frame(ui, draw);
    Frame(ui, draw);
    auto openCombo = [&] {
        ui.clickAt(comboAt, [&] { Frame(ui, draw); });
        Frame(ui, draw);
    };
    openCombo();
    // The two fixed choices and no controller.
    ASSERT_NE(ui.find("All controllers"), nullptr);
    ASSERT_NE(ui.find("Keyboard only (no controllers)"), nullptr);
    for (const ImGuiHarness::Item &item : ui.items)
        EXPECT_NE(item.label.rfind("Controller ", 0), 0u) << "no controller is offered: " << item.label;
    Click(ui, "Keyboard only (no controllers)", draw);
    EXPECT_EQ(app.input.padFilter, 0);
    EXPECT_EQ(app.config.get("input.pads.1", ""), "none");
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_EQ(saved.get("input.pads.1", ""), "none") << "saved at once";

    openCombo();
    Click(ui, "All controllers", draw);
    EXPECT_EQ(app.input.padFilter, -1);
    EXPECT_EQ(app.config.get("input.pads.1", ""), "all");
    app.shutdown();
}
