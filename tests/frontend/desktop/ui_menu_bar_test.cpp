// The main menu bar: its pure rules as tables, and the menus drawn on a
// headless App with the scripted core in a Dear ImGui context without a
// renderer, opened by clicks and read back through the item recorder.
// Tests that run the emulation thread or the update check's thread are in
// UiMenuBarThreads.
#include "desktop/ui_menu_bar.h"

#include "achievements/secret_store.h"

#include "desktop/desktop.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// One expected menu entry: its recorded label, and whether it should be drawn disabled.
struct MenuBarExpect {
    const char *label;
    bool disabled;
};

// Shared fixture for the menu tests: it draws frames, clicks labelled items and reads them back
// through the harness's item recorder.
class UiMenuBarBase : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Disc control on the scripted core is turned on for every test; the tray and disc-choice
        // tests depend on it.
        scripted::script().discControl = true;
    }

    static bool Draw(ImGuiHarness &ui, cx::App &app) { return drawUiFrame(ui, app); }
    static void Click(ImGuiHarness &ui, cx::App &app, const std::string &label) { clickUiItem(ui, app, label); }

    // Hovers the item for a few frames (submenus open, tooltips show).
    static void Hover(ImGuiHarness &ui, cx::App &app, const std::string &label)
    {
        // The rectangle comes from the last frame the harness recorded, so the item must already
        // have been drawn once.
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        const ImVec2 centre = item->rect.GetCenter();
        ui.mouseMove(centre.x, centre.y);
        // Forty frames with the pointer resting there give submenus and tooltips time to pass
        // their hover delays.
        for (int i = 0; i < 40; i++)
            Draw(ui, app);
    }

    // Opens a top-level menu from a closed bar.
    static void OpenMenu(ImGuiHarness &ui, cx::App &app, const std::string &menu)
    {
        // A click on the empty work area closes whatever menu is open.
        ui.clickAt(ImVec2(1200.0f, 700.0f), [&] { Draw(ui, app); });
        // One frame with the bar closed, so that the menu's title is where the click expects to
        // find it.
        Draw(ui, app);
        Click(ui, app, menu);
    }

    // Checks each expected entry's presence and disabled state. A failing ASSERT returns only from
    // this helper, so the calling test goes on.
    static void ExpectItems(const ImGuiHarness &ui, const std::vector<MenuBarExpect> &expected, const char *where)
    {
        for (const MenuBarExpect &e : expected) {
            const ImGuiHarness::Item *item = ui.find(e.label);
            ASSERT_NE(item, nullptr) << where << ": " << e.label;
            EXPECT_EQ(item->disabled(), e.disabled) << where << ": " << e.label;
        }
    }
};

class UiMenuBar : public UiMenuBarBase
{
};

// Fixture for the tests that leave the update check's thread or the emulation thread running.
class UiMenuBarThreads : public UiMenuBarBase
{
protected:
    void TearDown() override
    {
        // The update check is stopped and its host set back to the release host before the base
        // teardown runs, since one test points it at a local server.
        cx::windows_portable_updates::stop();
        cx::windows_portable_updates::apiHost = cx::windows_portable_updates::kReleaseApiHost;
        UiMenuBarBase::TearDown();
    }
};

}  // namespace

// Conditions with no game are all false. A loaded game with no halt is controllable and running. A
// halt on the emulation thread leaves it controllable but not running, and an inline halt leaves
// it neither.
TEST(UiMenuRules, ControllableAndRunningFollowTheGameThreadAndHalt)
{
    struct Case {
        bool loaded, thread, halted;
        bool controllable, running;
    };
    const Case cases[] = {
        {false, false, false, false, false},
        {false, true, false, false, false},
        {false, true, true, false, false},
        {true, false, false, true, true},
        {true, true, false, true, true},
        // The thread can let a halt go, so pause and reset stay; states wait.
        {true, true, true, true, false},
        // Inline, a halt holds everything.
        {true, false, true, false, false},
    };
    // Every row is fed through menuConditions with fresh facts, and the row's flags are printed if
    // it fails.
    for (const Case &c : cases) {
        cx::ui::MenuFacts facts;
        facts.loaded = c.loaded;
        facts.emuThreadActive = c.thread;
        facts.debuggerHalted = c.halted;
        const cx::ui::MenuConditions cond = cx::ui::menuConditions(facts);
        EXPECT_EQ(cond.controllable, c.controllable) << c.loaded << c.thread << c.halted;
        EXPECT_EQ(cond.running, c.running) << c.loaded << c.thread << c.halted;
    }
}

// Going by this table: an open library window is checked unless it is the home screen's library
// with no game and no TV mode; with no window, only TV mode that is on and showing the library
// checks the entry.
TEST(UiMenuRules, GameLibraryIsCheckedWhileTheLibraryIsOnScreen)
{
    struct Case {
        bool window, home, loaded, tvOn, tvLibrary;
        bool checked;
    };
    const Case cases[] = {
        {true, false, false, false, false, true},
        {true, true, true, false, false, true},
        {true, true, false, true, false, true},
        // The home screen's library, no game, no TV mode: not a window.
        {true, true, false, false, false, false},
        {false, false, false, false, false, false},
        {false, false, true, true, false, false},
        {false, false, true, true, true, true},
        {false, true, false, false, true, false},
    };
    for (const Case &c : cases) {
        cx::ui::LibraryCheckFacts facts;
        facts.libraryWindow = c.window;
        facts.homeLibrary = c.home;
        facts.loaded = c.loaded;
        facts.tvOn = c.tvOn;
        facts.tvShowsLibrary = c.tvLibrary;
        EXPECT_EQ(cx::ui::libraryChecked(facts), c.checked)
            << c.window << c.home << c.loaded << c.tvOn << c.tvLibrary;
    }
}

// The recent label is the file's stem plus "##r" and its index, so files with the same stem in
// different folders still get distinct IDs; a used slot's label gains "  (used)".
TEST(UiMenuRules, RecentAndSlotLabels)
{
    EXPECT_EQ(cx::ui::recentLabel("/games/a/Tempest 2000.j64", 0), "Tempest 2000##r0");
    EXPECT_EQ(cx::ui::recentLabel("/games/b/Tempest 2000.cue", 9), "Tempest 2000##r9");
    EXPECT_EQ(cx::ui::slotLabel(0, false), "Slot 0");
    EXPECT_EQ(cx::ui::slotLabel(7, true), "Slot 7  (used)");
}

TEST_F(UiMenuBar, TheBarHoldsEveryMenuInOrder)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // The achievements menu is there once the client exists (headless: with
    // the process's memory credential store, put back at the end).
    cx::CliArgs headless;
    headless.headless = true;
    testing::internal::CaptureStderr();
    app.achievements.init(app, headless);
    testing::internal::GetCapturedStderr();
    ImGuiHarness ui;
    Draw(ui, app);
    // "###tools" makes ImGui build the Tools menu's ID from the part after the triple hash, so the
    // item is found by its full label.
    const char *order[] = {"File", "Emulation", "View", "Tools###tools", "Settings", "Achievements", "Netplay", "Help"};
    // Starting below zero lets the first menu's left edge at 0 pass the "further right" check.
    float x = -1.0f;
    for (const char *name : order) {
        const ImGuiHarness::Item *item = ui.find(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_GT(item->rect.Min.x, x) << name;
        // A bottom edge above 60 pixels places each menu in the bar's top row.
        EXPECT_LT(item->rect.Max.y, 60.0f) << name;
        x = item->rect.Min.x;
    }
    app.shutdown();
    cx::secret::useBackend(nullptr);
}

TEST_F(UiMenuBar, FileWithoutAGame)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // With an empty recent list, Open recent is drawn disabled.
    app.settings.recent.clear();
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "File");
    ExpectItems(ui,
                {{"Open...", false}, {"New window", false}, {"Game library...", false}, {"Server library...", false},
                 {"Open recent", true}, {"Boot BIOS", false}, {"Close game", true}, {"Quit", false}},
                "File");
    // The Server library entry starts unchecked, and choosing it turns its flag on further down.
    EXPECT_FALSE(ui.find("Server library...")->checked());
    Click(ui, app, "Quit");
    EXPECT_TRUE(app.quitRequested);
    app.shutdown();
}

TEST_F(UiMenuBar, FlagsOfTheMenusFlipWhenChosen)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "File");
    Click(ui, app, "Server library...");
    EXPECT_TRUE(app.servers.showServerLibrary);

    // A View entry's label paired with the App setting it toggles.
    struct Flag {
        const char *label;
        bool *flag;
    };
    const Flag flags[] = {
        {"Integer scaling", &app.settings.videoInteger}, {"Smooth filter", &app.settings.videoLinear},
        {"Show frame rate", &app.settings.showFps},      {"Keypad overlay", &app.input.keypadOverlay.open},
        {"Library on home screen", &app.settings.homeLibrary},
    };
    // Each entry is opened from a closed bar, because a click on an item closes the menu. The tick
    // shown must match the flag before the click, and the click must invert the flag.
    for (const Flag &f : flags) {
        const bool before = *f.flag;
        OpenMenu(ui, app, "View");
        ASSERT_NE(ui.find(f.label), nullptr) << f.label;
        EXPECT_EQ(ui.find(f.label)->checked(), before) << f.label;
        Click(ui, app, f.label);
        EXPECT_EQ(*f.flag, !before) << f.label;
    }
    OpenMenu(ui, app, "View");
    Click(ui, app, "Controls overlay");
    EXPECT_TRUE(app.input.overlayState.shown);
    // The menu is reopened so that the tick is read from a frame drawn after the overlay was
    // shown.
    OpenMenu(ui, app, "View");
    EXPECT_TRUE(ui.find("Controls overlay")->checked());

    app.settings.mute = false;
    OpenMenu(ui, app, "Settings");
    Click(ui, app, "Mute");
    EXPECT_TRUE(app.settings.mute);
    OpenMenu(ui, app, "Settings");
    Click(ui, app, "Settings...");
    EXPECT_TRUE(app.settingsWindowOpen);
    app.shutdown();
}

// On Linux the in-window bar is the only menu: its switch must look again
// for a shader runtime that was missing at start-up.
TEST_F(UiMenuBar, TheShaderSwitchRetriesTheChainAndLooksForTheRuntimeAgain)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    cx::ShaderChain &chain = app.video.chain;
    // The test relies on no shader runtime being loaded, which is the case where the switch has to
    // look for one again.
    ASSERT_FALSE(chain.libraryLoaded());
    chain.enabled = true;
    ImGuiHarness ui;
    Draw(ui, app);
    // The chain starts enabled, so the first click turns it off and the second turns it back on.
    // Both directions must reset the probe state.
    for (bool on : {false, true}) {
        // These are set again before every click so that each click is seen clearing them on its
        // own.
        chain.probed = true;
        chain.presetFailed = true;
        chain.rebuildChain = false;
        chain.runtimeNoticeShown = true;
        OpenMenu(ui, app, "View");
        Click(ui, app, "Shader");
        EXPECT_EQ(chain.enabled, on);
        EXPECT_FALSE(chain.probed) << "a missing runtime is looked for again";
        EXPECT_FALSE(chain.presetFailed);
        EXPECT_TRUE(chain.rebuildChain);
        EXPECT_FALSE(chain.runtimeNoticeShown);
    }
    app.shutdown();
}

TEST_F(UiMenuBar, TvModeNeedsItsSetting)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    Draw(ui, app);
    // Off disables the entry. Manual enables it unticked, and setOn ticks it.
    app.tvMode.setting = cx::tv::TvSetting::Off;
    OpenMenu(ui, app, "View");
    ASSERT_NE(ui.find("TV mode"), nullptr);
    EXPECT_TRUE(ui.find("TV mode")->disabled());
    app.tvMode.setting = cx::tv::TvSetting::Manual;
    OpenMenu(ui, app, "View");
    ASSERT_NE(ui.find("TV mode"), nullptr);
    EXPECT_FALSE(ui.find("TV mode")->disabled());
    EXPECT_FALSE(ui.find("TV mode")->checked());
    app.tvMode.setOn(true);
    OpenMenu(ui, app, "View");
    ASSERT_NE(ui.find("TV mode"), nullptr);
    EXPECT_TRUE(ui.find("TV mode")->checked());
    // TV mode is switched off again before shutdown.
    app.tvMode.setOn(false);
    app.shutdown();
}

TEST_F(UiMenuBar, EmulationWithoutAGameDisablesTheGameEntries)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Emulation");
    // Slot stays enabled without a game, while every entry that acts on a game is disabled.
    ExpectItems(ui,
                {{"Pause", true},
                 {"Reset", true},
                 {"Fast-forward (hold Tab)", true},
                 {"Save state", true},
                 {"Load state", true},
                 {"Slot", false},
                 {"State manager...", true},
                 {"Cheats...", true}},
                "no game");
    // No disc control without a game.
    EXPECT_EQ(ui.find("Open tray"), nullptr);
    EXPECT_EQ(ui.find("Add disc image..."), nullptr);
    app.shutdown();
}

// A menu entry of a window that is open already, under another one,
// brings it to the front with the focus instead of seeming to do nothing.
TEST_F(UiMenuBar, AnEntryOfAnOpenWindowBringsItToTheFront)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // A game is opened so that the Cheats and State manager entries are enabled.
    OpenQuietly(app, cartridge("game.j64"));
    ImGuiHarness ui;
    const struct {
        const char *menu;
        const char *entry;
        bool *open;
        const char *window;
    } cases[] = {
        {"Emulation", "Cheats...", &app.cheatsOpen, "Cheats"},
        {"Emulation", "State manager...", &app.statesWindowOpen, "Save states"},
        {"Help", "About", &app.aboutOpen, "About Corvane"},
        {"Netplay", "Netplay window...", &app.netplayOpen, "Netplay"},
    };
    // The front window is the root of the window holding keyboard navigation focus, or an empty
    // name when no window holds it.
    auto frontName = [] {
        ImGuiWindow *focused = GImGui->NavWindow ? GImGui->NavWindow->RootWindow : nullptr;
        return std::string(focused ? focused->Name : "");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        *c.open = true;
        Draw(ui, app);
        Draw(ui, app);
        // Another window opens over it and takes the focus.
        app.settingsWindowOpen = false;
        Draw(ui, app);
        app.settingsWindowOpen = true;
        Draw(ui, app);
        Draw(ui, app);
        // The name only has to start with "Settings".
        ASSERT_EQ(frontName().rfind("Settings", 0), 0u) << frontName();

        OpenMenu(ui, app, c.menu);
        Click(ui, app, c.entry);
        Draw(ui, app);
        EXPECT_TRUE(*c.open);
        EXPECT_EQ(frontName(), c.window);
        ImGuiWindow *window = ImGui::FindWindowByName(c.window);
        ASSERT_NE(window, nullptr);
        const ImGuiWindow *settings = ImGui::FindWindowByName("Settings");
        // When Settings exists, the chosen window must come after it in display order, so it is
        // drawn on top.
        if (settings) {
            EXPECT_GT(ImGui::FindWindowDisplayIndex(window), ImGui::FindWindowDisplayIndex(const_cast<ImGuiWindow *>(settings)))
                << "drawn over the window that covered it";
        }
        *c.open = false;
        Draw(ui, app);
    }
    app.shutdown();
}

TEST_F(UiMenuBar, SlotsShowTheirUseAndTheCurrentOne)
{
    scripted::script().stateSize = 64;
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    OpenQuietly(app, cartridge("game.j64"));
    app.currentSlot = 3;
    testing::internal::CaptureStderr();
    // Slot 3 is both the current slot and the only used one, so its label gains "(used)" and it
    // alone is ticked.
    ASSERT_TRUE(app.saveState(3, true, cx::EmuThread::GiveUp()));
    testing::internal::GetCapturedStderr();
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Emulation");
    ExpectItems(ui, {{"Pause", false}, {"Save state", false}, {"Load state", false}, {"State manager...", false}},
                "game");
    Hover(ui, app, "Slot");
    for (int32_t slot = 0; slot < 10; slot++) {
        const std::string label = cx::ui::slotLabel(slot, slot == 3);
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(item->checked(), slot == 3) << label;
    }
    // Choosing Slot 5 moves to an empty slot, which is why Load state is disabled afterwards.
    Click(ui, app, "Slot 5");
    EXPECT_EQ(app.currentSlot, 5);
    // The empty slot cannot be loaded.
    OpenMenu(ui, app, "Emulation");
    EXPECT_TRUE(ui.find("Load state")->disabled());
    app.shutdown();
}

TEST_F(UiMenuBar, RecentFilesWithOneStemOpenTheirOwnPaths)
{
    std::filesystem::create_directories(Path("one"));
    std::filesystem::create_directories(Path("two"));
    const std::string first = cartridge("one/game.j64");
    const std::string second = cartridge("two/game.j64");
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    app.settings.recent = {first, second};
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "File");
    Hover(ui, app, "Open recent");
    // Both files have the stem "game", and their index suffixes keep them as two separate items.
    EXPECT_EQ(ui.count("game##r0"), 1);
    EXPECT_EQ(ui.count("game##r1"), 1);
    ASSERT_NE(ui.find("Clear list"), nullptr);
    // The full path shows on hover.
    Hover(ui, app, "game##r1");
    // The full path is shown in ImGui's first tooltip window, whose name is "##Tooltip_00".
    EXPECT_TRUE(ImGuiHarness::windowShown("##Tooltip_00"));
    testing::internal::CaptureStderr();
    Click(ui, app, "game##r1");
    testing::internal::GetCapturedStderr();
    // The second entry opens its own path, not the first file with the same stem, and that path
    // moves to the front of the list.
    EXPECT_EQ(app.host.loadedPath(), second);
    ASSERT_FALSE(app.settings.recent.empty());
    EXPECT_EQ(app.settings.recent.front(), second);

    OpenMenu(ui, app, "File");
    Hover(ui, app, "Open recent");
    Click(ui, app, "Clear list");
    EXPECT_TRUE(app.settings.recent.empty());
    app.shutdown();
}

TEST_F(UiMenuBar, TheTrayEntryOpensAndClosesTheTrayInline)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    OpenQuietly(app, cartridge("a.cue", "FILE a.bin BINARY"));
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Emulation");
    // A single-image cue sheet offers the tray and Add disc image, but no disc choice.
    ExpectItems(ui, {{"Open tray", false}, {"Add disc image...", false}}, "one disc");
    EXPECT_EQ(ui.find("Disc"), nullptr) << "one image has no disc choice";
    // Opening the tray runs inline here, without the emulation thread, so the core's record
    // already shows it open on return.
    Click(ui, app, "Open tray");
    EXPECT_TRUE(scripted::record().trayOpen);
    OpenMenu(ui, app, "Emulation");
    EXPECT_EQ(ui.find("Open tray"), nullptr);
    ASSERT_NE(ui.find("Close tray"), nullptr);
    Click(ui, app, "Close tray");
    EXPECT_FALSE(scripted::record().trayOpen);
    app.shutdown();
}

TEST_F(UiMenuBar, TwoDiscsOfferTheDiscChoice)
{
    // The scripted core reports two discs, which is what makes the Disc submenu appear.
    scripted::script().discs = {Path("one.cue"), Path("two.cue")};
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    OpenQuietly(app, cartridge("one.cue", "FILE one.bin BINARY"));
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Emulation");
    Hover(ui, app, "Disc");
    const ImGuiHarness::Item *one = ui.find("one");
    const ImGuiHarness::Item *two = ui.find("two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The disc that was opened is ticked; picking "two" sets the core's disc index to 1.
    EXPECT_TRUE(one->checked());
    EXPECT_FALSE(two->checked());
    Click(ui, app, "two");
    EXPECT_EQ(scripted::record().discIndex, 1u);
    app.shutdown();
}

TEST_F(UiMenuBar, HelpOffersTheUpdateCheckOnlyWhenPortable)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // Without a portable install, Help shows no update entries, but About stays.
    app.paths.portable = false;
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Help");
    EXPECT_EQ(ui.find("Check for Updates\u2026"), nullptr);
    EXPECT_EQ(ui.find("View Stable Downloads"), nullptr);
    ASSERT_NE(ui.find("About"), nullptr);
    Click(ui, app, "About");
    EXPECT_TRUE(app.aboutOpen);

    app.paths.portable = true;
    OpenMenu(ui, app, "Help");
    EXPECT_NE(ui.find("Check for Updates\u2026"), nullptr);
    EXPECT_NE(ui.find("View Stable Downloads"), nullptr);
    EXPECT_NE(ui.find("About"), nullptr);
    app.shutdown();
}

TEST_F(UiMenuBarThreads, ASecondUpdateCheckWhileOneRunsIsRefused)
{
    // The check asks a server that holds its answer until the test is done.
    httptest::Server server;
    // The reply's head is moved into its tail and the reply is gated, so the server holds back the
    // whole answer until openGate is called and the check stays running.
    httptest::Reply held = httptest::reply(200, "{\"tag_name\":\"v3.13.1\"}");
    held.tail = held.head;
    held.head.clear();
    held.gated = true;
    server.start({held});
    // The check is pointed at the local server; TearDown puts the release host back.
    cx::windows_portable_updates::apiHost = server.url("");

    cx::App app;
    StartHeadlessApp(app, Path("data"));
    app.paths.portable = true;
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Help");
    Click(ui, app, "Check for Updates\u2026");
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, "Checking for a Corvane update\u2026");
    EXPECT_EQ(app.notices.back().duration, 3.0);
    EXPECT_EQ(app.notices.back().kind, 1);
    OpenMenu(ui, app, "Help");
    // A second click while the first check is still waiting gets the refusal notice instead of a
    // second check.
    Click(ui, app, "Check for Updates\u2026");
    EXPECT_EQ(app.notices.back().text, "Could not start another update check.");
    EXPECT_EQ(app.notices.back().duration, 3.0);
    EXPECT_EQ(app.notices.back().kind, 1);
    // The gate is opened before shutdown, so the held answer no longer keeps the check waiting.
    server.openGate();
    app.shutdown();
    // The shutdown stopped the check and dropped its message.
    EXPECT_FALSE(cx::windows_portable_updates::pending.valid());
    server.finish();
}

TEST_F(UiMenuBarThreads, HaltedWithTheThreadKeepsPauseButNotStates)
{
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    OpenQuietly(app, cartridge("game.j64"));
    // A halt while the emulation thread runs: pause, reset and cheats stay enabled, but the state
    // entries are disabled.
    app.debug.halted = true;
    ImGuiHarness ui;
    Draw(ui, app);
    OpenMenu(ui, app, "Emulation");
    ExpectItems(ui,
                {{"Pause", false},
                 {"Reset", false},
                 {"Cheats...", false},
                 {"Save state", true},
                 {"Load state", true},
                 {"State manager...", true}},
                "halted");
    // Each disabled state entry explains itself in a tooltip when hovered, and the menu is opened
    // fresh from a closed bar before the next one is hovered.
    for (const char *label : {"Save state", "Load state", "State manager..."}) {
        Hover(ui, app, label);
        EXPECT_TRUE(ImGuiHarness::windowShown("##Tooltip_00")) << label;
        OpenMenu(ui, app, "Emulation");
    }
    // Not halted: no tooltip on the enabled entry.
    app.debug.halted = false;
    OpenMenu(ui, app, "Emulation");
    Hover(ui, app, "Save state");
    EXPECT_FALSE(ImGuiHarness::windowShown("##Tooltip_00"));
    app.shutdown();
}

TEST_F(UiMenuBarThreads, TheTrayTaskRunsOnceOnTheEmulationThread)
{
    std::atomic<int> inserts{0};
    std::atomic<bool> onUiThread{false};
    const std::thread::id uiThread = std::this_thread::get_id();
    // The hook counts disc insertions and notes whether any of them ran on the test's own thread,
    // which is the UI thread.
    scripted::script().onInsert = [&](unsigned) {
        inserts++;
        if (std::this_thread::get_id() == uiThread)
            onUiThread = true;
    };
    cx::App app;
    StartHeadlessAppThread(app, Path("data"));
    OpenQuietly(app, cartridge("a.cue", "FILE a.bin BINARY"));
    // Insertions made while the game was opening are left out of the count.
    const int before = inserts.load();
    EXPECT_TRUE(cx::ui::menuToggleTray(app)) << "open";
    EXPECT_TRUE(scripted::record().trayOpen);
    EXPECT_TRUE(cx::ui::menuToggleTray(app)) << "close";
    EXPECT_FALSE(scripted::record().trayOpen);
    // Opening the tray inserts nothing; closing it puts the image back in exactly once, and never
    // from the UI thread.
    EXPECT_EQ(inserts.load() - before, 1) << "closing on the image put it in once";
    EXPECT_FALSE(onUiThread.load());
    app.shutdown();
}
