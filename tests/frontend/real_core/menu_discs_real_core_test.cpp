// The main menu bar's disc part with the real core: a two-session disc
// image boots through the core's own CD service with an empty system
// folder, the Emulation menu offers the tray, and the tray entries go
// through the core's disc control.
#include "desktop/desktop.h"
#include "shell/app.h"

#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class MenuDiscsRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    static bool ClickItemMenuDiscs(ImGuiHarness &ui, cx::App &app, const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        if (!item)
            return false;
        clickUiAt(ui, app, item->rect.GetCenter());
        return true;
    }

    // Closes any open menu with a click on the work area and opens
    // Emulation.
    static bool OpenEmulationMenuDiscs(ImGuiHarness &ui, cx::App &app)
    {
        clickUiAt(ui, app, ImVec2(1200.0f, 700.0f));
        drawUiFrame(ui, app);
        return ClickItemMenuDiscs(ui, app, "Emulation");
    }
};

}  // namespace

TEST_F(MenuDiscsRealCore, TheTrayEntriesGoThroughTheCoresDiscControl)
{
    const std::string cue = disc_fixture::WriteTwoSessionBootCue(dir, "twosession");
    std::filesystem::create_directories(Path("data/system"));

    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    testing::internal::CaptureStderr();
    app.host.probeOptions();
    const bool opened = app.openContent(cue);
    app.runInlineFrames(30);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << err;
    ASSERT_TRUE(app.host.isLoaded()) << err;
    cx::CoreHost::DiscInfo info = app.host.discInfo();
    ASSERT_TRUE(info.active) << err;
    ASSERT_EQ(info.count, 1u);
    ASSERT_FALSE(info.ejected);

    ImGuiHarness ui;
    drawUiFrame(ui, app);
    ASSERT_TRUE(OpenEmulationMenuDiscs(ui, app));
    ASSERT_NE(ui.find("Add disc image..."), nullptr);
    EXPECT_EQ(ui.find("Disc"), nullptr);
    testing::internal::CaptureStderr();
    const bool clickedOpen = ClickItemMenuDiscs(ui, app, "Open tray");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(clickedOpen);
    EXPECT_TRUE(app.host.discInfo().ejected);

    ASSERT_TRUE(OpenEmulationMenuDiscs(ui, app));
    EXPECT_EQ(ui.find("Open tray"), nullptr);
    testing::internal::CaptureStderr();
    const bool clickedClose = ClickItemMenuDiscs(ui, app, "Close tray");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(clickedClose);
    info = app.host.discInfo();
    EXPECT_FALSE(info.ejected);
    EXPECT_EQ(info.count, 1u);
    app.shutdown();
}
