// The application's side of the platform layer on a headless App with the
// scripted core and recording stand-ins for the back end and the tray: the
// menu-state snapshot, the per-frame tray and screensaver sync, the title
// bar following the theme, and the Desktop section of the settings drawn in
// a Dear ImGui context without a renderer.
#include "desktop/desktop.h"
#include "desktop/platform.h"
#include "desktop/theme.h"
#include "shell/app.h"
#include "tests/frontend/desktop/platform_mock.h"
#include "tests/frontend/desktop/tray_fake.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_timer.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class DesktopSync : public CoreHostTest
{
protected:
    void TearDown() override
    {
        host().contentLoaded = false;
        // The theme is process-wide: the next test finds the system scheme
        // unknown and asked of no one, as at start.
        cx::theme::setMode(cx::theme::System);
        cx::theme::setSystemQuery(nullptr);
        cx::theme::setSystem(cx::theme::SystemScheme::Unknown);
        CoreHostTest::TearDown();
    }

    // Makes another thread the core host's owner, so the UI thread reads the
    // pinned snapshot as it does while the emulation thread runs.
    static void DesktopOwnerElsewhere()
    {
        std::thread::id other;
        std::thread t([&other] { other = std::this_thread::get_id(); });
        t.join();
        host().setOwner(other);
    }

    // Clicks the item with the label: pointer to its centre, pressed for one
    // frame and released in the next.
    template <class Draw>
    static void DesktopClick(ImGuiHarness &ui, const std::string &label, Draw &&draw)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        const ImVec2 centre = item->rect.GetCenter();
        ui.clickAt(centre, [&] { ui.frame(draw); });
    }

    TrayFake trayFake;
    PlatformMock mock;
};

TEST_F(DesktopSync, NoDiscFieldsWithoutAGameEvenAfterADiscGameClosed)
{
    cx::App app;
    DesktopOwnerElsewhere();
    cx::CoreHost::DiscInfo disc;
    disc.active = true;
    disc.ejected = true;
    disc.count = 3;
    disc.index = 1;
    disc.labels = {"One", "Two", "Three"};
    host().pinned.disc = disc;

    host().contentLoaded = true;
    cx::platform::MenuState s = app.menuState();
    EXPECT_TRUE(s.loaded);
    EXPECT_TRUE(s.discControl);
    EXPECT_TRUE(s.trayOpen);
    EXPECT_EQ(s.discCount, 3);
    EXPECT_EQ(s.discIndex, 1);
    EXPECT_EQ(s.discLabels, disc.labels);

    // The game is closed; the last published disc state is still there.
    host().contentLoaded = false;
    s = app.menuState();
    EXPECT_FALSE(s.loaded);
    EXPECT_FALSE(s.discControl);
    EXPECT_FALSE(s.trayOpen);
    EXPECT_EQ(s.discCount, 0);
    EXPECT_EQ(s.discIndex, 0);
    EXPECT_TRUE(s.discLabels.empty());
    EXPECT_EQ(s.fileManager, "File Manager");
}

TEST_F(DesktopSync, TheSnapshotCopiesTheApplicationsState)
{
    cx::App app;
    app.paused = true;
    app.fastForward = true;
    app.fullscreen = true;
    app.currentSlot = 4;
    app.settings.mute = true;
    app.settings.videoInteger = true;
    app.settings.videoLinear = true;
    app.settings.showFps = true;
    app.settings.vsync = false;
    app.settings.recent = {"/g/a.j64", "/g/b.cue"};
    app.settings.tvSetting = cx::tv::TvSetting::Off;
    app.input.keypadOverlay.open = true;
    app.input.overlayState.shown = true;
    app.video.chain.enabled = true;
    app.devFlow.breakAtBoot = true;
    const cx::platform::MenuState s = app.menuState();
    EXPECT_TRUE(s.paused);
    EXPECT_TRUE(s.fastForward);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.slot, 4);
    EXPECT_EQ(s.usedSlots, 0u) << "no game, no saved slots";
    EXPECT_FALSE(s.slotUsed);
    EXPECT_TRUE(s.muted);
    EXPECT_TRUE(s.integerScale);
    EXPECT_TRUE(s.smoothFilter);
    EXPECT_TRUE(s.shader);
    EXPECT_TRUE(s.showFps);
    EXPECT_TRUE(s.keypadOverlay);
    EXPECT_TRUE(s.controlsOverlay);
    EXPECT_FALSE(s.vsync);
    EXPECT_FALSE(s.tvAvailable);
    EXPECT_EQ(s.recents, app.settings.recent);
    EXPECT_TRUE(s.breakAtBoot);
    EXPECT_FALSE(s.reloadOnChange);
    EXPECT_FALSE(s.netplayActive);
    EXPECT_FALSE(s.debugAvailable) << "no debugger table";
    EXPECT_FALSE(s.achAvailable);
    EXPECT_TRUE(s.tools.empty());
}

TEST_F(DesktopSync, TheAchievementsMenuFollowsTheClient)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    cx::CliArgs args;
    args.headless = true;
    app.achievements.init(app, args);
    cx::platform::MenuState s = app.menuState();
    EXPECT_TRUE(s.achAvailable) << "the client exists";
    EXPECT_FALSE(s.achSigningIn);
    EXPECT_FALSE(s.achSignedIn);
    app.achievements.signingIn = true;
    s = app.menuState();
    EXPECT_TRUE(s.achSigningIn);
    app.shutdown();
    s = app.menuState();
    EXPECT_FALSE(s.achAvailable) << "shut down";
    EXPECT_FALSE(s.achSigningIn) << "nothing is in flight after shutdown";
}

TEST_F(DesktopSync, TheLibraryCountsAsShownByTheHomeScreenRule)
{
    struct Case {
        bool homeLibrary;
        bool loaded;
        bool tvOn;
        bool windowOpen;
        bool tvLibrary; // TV mode shows its Library section
        bool shown;
    };
    const Case cases[] = {
        {true, false, false, false, false, true},  // the home screen is the library
        {false, false, false, false, false, false},
        {true, true, false, false, false, false},  // a game covers the home screen
        {true, false, true, false, false, false},  // TV mode shows its own screens
        {false, true, false, true, false, true},   // the library window is open
        {true, false, true, true, false, true},
        {false, false, true, false, true, true},   // TV mode's Library
        {true, true, true, false, true, false},    // a game covers TV mode's base
    };
    cx::App app;
    for (const Case &c : cases) {
        app.settings.homeLibrary = c.homeLibrary;
        host().contentLoaded = false;
        app.tvMode.setOn(c.tvOn);
        app.tvShell->setSection(c.tvLibrary ? cx::tv::Section::Library : cx::tv::Section::Home);
        host().contentLoaded = c.loaded;
        app.library.visible = c.windowOpen;
        const cx::platform::MenuState s = app.menuState();
        EXPECT_EQ(s.libraryShown, c.shown) << c.homeLibrary << c.loaded << c.tvOn << c.windowOpen << c.tvLibrary;
        EXPECT_EQ(s.homeLibrary, c.homeLibrary);
        EXPECT_EQ(s.tvMode, c.tvOn);
    }
    host().contentLoaded = false;
}

TEST_F(DesktopSync, WithoutTrayAndNativeMenuAFrameBuildsNoSnapshot)
{
    cx::App app;
    app.settings.tray = false;
    for (int i = 0; i < 3; i++)
        app.desktopFrame();
    EXPECT_EQ(app.menuStatesBuilt, 0u);
    EXPECT_EQ(app.lastMenuStateMs, 0u);
    EXPECT_EQ(trayFake.creates, 0);
    // No game runs: the screensaver is allowed, once.
    EXPECT_EQ(mock.screenSaver, std::vector<bool>{true});
    EXPECT_EQ(mock.activity, std::vector<bool>{false});
}

TEST_F(DesktopSync, WithATrayAFrameRendersTheSnapshotIntoIt)
{
    cx::App app;
    ASSERT_TRUE(cx::platform::setTray(true, nullptr));
    app.settings.tray = true;
    // The last build lies exactly the interval back, whatever the clock says.
    app.lastMenuStateMs = SDL_GetTicks() - 100;
    app.desktopFrame();
    EXPECT_EQ(app.menuStatesBuilt, 1u);
    EXPECT_TRUE(app.settings.tray);
    EXPECT_EQ(trayFake.renders, 1);
    ASSERT_GE(trayFake.topLabels().size(), 4u);
    EXPECT_EQ(trayFake.topLabels()[2], "Pause (off)");
}

TEST_F(DesktopSync, ATrayThatCannotBeShownTurnsTheSettingOff)
{
    cx::App app;
    // No window: the tray cannot be switched on, at start or later.
    app.settings.tray = true;
    app.desktopInit();
    EXPECT_FALSE(app.settings.tray);
    EXPECT_EQ(app.menuStatesBuilt, 1u) << "the first snapshot is applied at start";
    EXPECT_EQ(mock.windowsCreated, 1);
    app.settings.tray = true;
    app.desktopFrame();
    EXPECT_FALSE(app.settings.tray);
    EXPECT_FALSE(app.applyTray()) << "no window";
    app.desktopShutdown();
    EXPECT_EQ(mock.shutdowns, 1);
}

TEST_F(DesktopSync, TheTitleBarFollowsTheTheme)
{
    cx::App app;
    cx::theme::setSystemQuery([] { return cx::theme::SystemScheme::Light; });
    cx::theme::refreshSystem();
    app.desktopInit();
    ASSERT_FALSE(mock.darkChrome.empty());
    EXPECT_FALSE(mock.darkChrome.back()) << "system mode on a light system";
    cx::theme::setMode(cx::theme::Dark);
    EXPECT_TRUE(mock.darkChrome.back());
    cx::theme::setMode(cx::theme::Light);
    EXPECT_FALSE(mock.darkChrome.back());
    // A custom theme with a light window is light whatever its base.
    cx::theme::Custom day = cx::theme::Custom::fromBase(cx::theme::Scheme::Dark, "Day");
    day.window = cx::theme::rgba(240, 240, 240);
    cx::theme::setCustom(day);
    EXPECT_FALSE(mock.darkChrome.back());
    cx::theme::setSystemQuery(nullptr);
}

TEST_F(DesktopSync, TheDesktopSectionShowsItsRows)
{
    cx::App app;
    ImGuiHarness ui;
    auto draw = [&app] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 700.0f));
        ImGui::Begin("Desktop test");
        cx::drawDesktopSettings(app);
        ImGui::End();
    };
    ui.frame(draw);
    for (const char *label : {"Show an icon in the notification area", "Auto-hide the menu bar in fullscreen",
                              "Let windows move outside the main window",
                              "Keep the display awake while a game is running"})
        EXPECT_EQ(ui.count(label), 1) << label;
    EXPECT_EQ(ui.count("Show the menu bar inside the window"), 0) << "no native menu bar";
    const ImGuiHarness::Item *viewports = ui.find("Let windows move outside the main window");
    ASSERT_NE(viewports, nullptr);
    EXPECT_TRUE(viewports->disabled()) << "no viewports in this build";
    ASSERT_TRUE(app.settings.viewports);
    EXPECT_FALSE(viewports->checked()) << "what this build cannot do is not shown as on";
    EXPECT_STREQ(app.viewportsNote(), "Not available in this build: windows stay inside the main window.");
    app.settings.viewports = false;
    EXPECT_STREQ(app.viewportsNote(), "");

    // The plain boxes edit their settings (the rows moved up without the note).
    app.settings.keepAwake = true;
    ui.frame(draw);
    DesktopClick(ui, "Keep the display awake while a game is running", draw);
    EXPECT_FALSE(app.settings.keepAwake);
    DesktopClick(ui, "Auto-hide the menu bar in fullscreen", draw);
    EXPECT_TRUE(app.settings.fullscreenAutohideMenu);
}

TEST_F(DesktopSync, TurningOnATrayThatIsNotThereClearsTheBoxWithANotice)
{
    cx::App app;
    ImGuiHarness ui;
    auto draw = [&app] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 700.0f));
        ImGui::Begin("Desktop test");
        cx::drawDesktopSettings(app);
        ImGui::End();
    };
    ui.frame(draw);
    DesktopClick(ui, "Show an icon in the notification area", draw);
    EXPECT_FALSE(app.settings.tray);
    ui.frame(draw);
    const ImGuiHarness::Item *box = ui.find("Show an icon in the notification area");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->checked());
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices.back().text, "No system tray is available on this desktop");
    EXPECT_EQ(app.notices.back().duration, 4.0);
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_FALSE(cx::platform::trayActive());
}

}  // namespace
