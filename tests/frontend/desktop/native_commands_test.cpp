// The native command runner at application level with the scripted core
// (inline, no emulation thread): the counts dispatch checks against, the
// disc commands and their re-arms, the slot, the window flags and switches,
// the recent list, the platform calls, the debugger's conditions and the
// command event routed through the event handler.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "desktop/desktop.h"
#include "desktop/platform_os.h"
#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/desktop/platform_mock.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using NativeCmd = cx::platform::Cmd;

// Each test builds an App on the scripted core and drives it through runNativeCommand, then checks
// the App's fields, the scripted record, the fake debugger's counters and the platform mock. Every
// test shuts its App down before the fixture's teardown runs.
class NativeCommands : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // The fake debugger's state is shared by every test, so it is reset before the test and
        // again after it. This way breakpoints and call counts start from zero.
        fakedebug::reset();
    }
    void TearDown() override
    {
        // The global is cleared before the base teardown, so no later test starts from what this
        // test's opens left in it.
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
        fakedebug::reset();
    }

    // The scripted core hands over the fake debugger table.
    static void NativeCmdGiveTable() { scripted::script().debugTable = &fakedebug::state().table; }
    // One breakpoint armed through the session on the loaded game.
    static void NativeCmdArm(cx::App &app)
    {
        // The session must see the core's table and a loaded game before addBreakpoint accepts the
        // breakpoint; the ASSERT fails the caller through ASSERT_NO_FATAL_FAILURE.
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
        ASSERT_TRUE(app.debug.addBreakpoint(0, 0x802000));
    }
    // The breakpoint is still in the session's list and armed on the core,
    // with no re-arm left due.
    static bool NativeCmdArmed(cx::App &app)
    {
        // All four conditions must hold at once. The session still lists the breakpoint, the fake
        // holds it exactly once, the core is still attached, and released is false, so no re-arm
        // is pending.
        return app.debug.hasBreakpoint(0, 0x802000) && fakedebug::state().breakpoints.count({0, 0x802000}) == 1 &&
               app.debug.core.attached() && !app.debug.released;
    }

    void Start(cx::App &app) { StartHeadlessApp(app, Path("data")); }

    // Captures stderr so the runner's log lines stay out of the test output. It returns
    // runNativeCommand's answer: true when the command was accepted, even if it then changed
    // nothing, and false when it was refused.
    static bool Run(cx::App &app, NativeCmd cmd, int arg = 0)
    {
        testing::internal::CaptureStderr();
        const bool ran = app.runNativeCommand(cmd, arg);
        testing::internal::GetCapturedStderr();
        return ran;
    }

    // A two-disc playlist the scripted core's disc control lists.
    std::string NativeCmdPlaylist()
    {
        // Disc control must be switched on in the script before the game opens. Otherwise the
        // playlist loads with no disc information.
        scripted::script().discControl = true;
        cartridge("disc1.cue", "FILE disc1.bin BINARY");
        cartridge("disc2.cue", "FILE disc2.bin BINARY");
        // The playlist lists the two cue files by name, one per line, so the core reports two
        // discs at indices 0 and 1.
        return cartridge("Saga.m3u", "disc1.cue\ndisc2.cue\n");
    }

    // Three tools after the nine the wiring registers: one that toggles at
    // any time, one only while halted and one without a toggle hook;
    // toggles counts each tool's toggles.
    static void NativeCmdTools(cx::App &app, std::vector<int> &toggles)
    {
        // The counters are sized before the lambdas capture the vector by reference. Later calls
        // to assign keep the same vector, so the hooks stay valid.
        toggles.assign(3, 0);
        const char *const labels[] = {"Memory", "Object list", "Symbols"};
        for (int i = 0; i < 3; i++) {
            cx::DebugTool tool;
            tool.id = labels[i];
            tool.label = labels[i];
            // Only the first two tools get a toggle hook. The third, "Symbols", has none, so
            // toggling it can never count.
            if (i < 2)
                tool.toggle = [&toggles, i] { toggles[(size_t)i]++; };
            tool.needsHalt = i == 1;
            // A tool counts as open after an odd number of toggles, so one toggle opens it and a
            // second closes it.
            tool.isOpen = [&toggles, i] { return toggles[(size_t)i] % 2 == 1; };
            app.debug.tools.push_back(tool);
        }
    }
};

TEST_F(NativeCommands, UnknownCommandsAndArgumentsOutOfRangeRunNothing)
{
    cx::App app;
    Start(app);
    struct Case {
        int32_t cmd;
        int arg;
    };
    // No game: no discs; no recent files; the nine tools are 0 to 8; slots
    // are 0 to 9.
    const Case cases[] = {{0, 0},   {54, 0},  {-1, 0}, {(int32_t)NativeCmd::SelectDisc, 0},
                          {(int32_t)NativeCmd::OpenRecent, 0}, {(int32_t)NativeCmd::ToggleTool, 9},
                          {(int32_t)NativeCmd::SetSlot, 10},   {(int32_t)NativeCmd::SetSlot, -1}};
    // Each case must be refused and must leave everything unchanged: no released breakpoints, slot
    // 0 and disc 0.
    for (const Case &c : cases) {
        EXPECT_FALSE(Run(app, (NativeCmd)c.cmd, c.arg)) << c.cmd << " " << c.arg;
        EXPECT_FALSE(app.debug.released) << c.cmd;
        EXPECT_EQ(app.currentSlot, 0) << c.cmd;
        EXPECT_EQ(scripted::record().discIndex, 0u) << c.cmd;
    }
    EXPECT_TRUE(app.notices.empty()) << "refusals say nothing";
    app.shutdown();
}

TEST_F(NativeCommands, SetSlotChoosesTheSlotThatSaveAndLoadUse)
{
    // A non-zero state size lets the scripted core save and load states.
    scripted::script().stateSize = 64;
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("Game.j64"));
    // Four frames are run before saving, so slot 3 holds frame 4.
    app.runInlineFrames(4);
    EXPECT_TRUE(Run(app, NativeCmd::SetSlot, 3));
    EXPECT_EQ(app.currentSlot, 3);
    EXPECT_FALSE(app.slotExists(3));

    EXPECT_TRUE(Run(app, NativeCmd::SaveState));
    EXPECT_TRUE(cx::fileExists(app.statePath(3)));
    EXPECT_FALSE(cx::fileExists(app.statePath(0)));
    const cx::platform::MenuState state = app.menuState();
    EXPECT_EQ(state.slot, 3);
    EXPECT_TRUE(state.slotUsed);
    // The used slots form a bit mask, one bit per slot, so slot 3 alone gives 1 << 3, which is 8.
    EXPECT_EQ(state.usedSlots, 1u << 3);

    app.runInlineFrames(5);
    // Five more frames take the core from 4 to 9. Loading slot 3 must then bring frame 4 back.
    ASSERT_EQ(scripted::record().frame, 9u);
    EXPECT_TRUE(Run(app, NativeCmd::LoadState));
    EXPECT_EQ(scripted::record().frame, 4u) << "slot 3's frame is back";
    EXPECT_EQ(app.notices.back().text, "State loaded from Slot 3");
    app.shutdown();
}

TEST_F(NativeCommands, TheTrayToggleNeedsDiscControlAndDiscs)
{
    NativeCmdGiveTable();
    cx::App app;
    Start(app);
    // A cartridge has no disc control: nothing happens, the breakpoint stays.
    OpenQuietly(app, cartridge("Game.j64"));
    ASSERT_NO_FATAL_FAILURE(NativeCmdArm(app));
    const int sets = fakedebug::state().breakSetCalls.load();
    // The command is accepted even without disc control but does nothing. The unchanged count of
    // breakSetCalls shows that no breakpoint was released and set again.
    EXPECT_TRUE(Run(app, NativeCmd::ToggleDiscTray));
    EXPECT_FALSE(scripted::record().trayOpen);
    EXPECT_FALSE(app.host.discInfo().ejected);
    EXPECT_TRUE(NativeCmdArmed(app));
    EXPECT_EQ(fakedebug::state().breakSetCalls.load(), sets) << "nothing was released to re-arm";
    app.closeContent();

    // A two-disc playlist: the first toggle opens the tray, the second
    // closes it; each is complete when the command returns.
    OpenQuietly(app, NativeCmdPlaylist());
    ASSERT_EQ(app.host.discInfo().count, 2u);
    ASSERT_NO_FATAL_FAILURE(NativeCmdArm(app));
    const size_t notices = app.notices.size();
    EXPECT_TRUE(Run(app, NativeCmd::ToggleDiscTray));
    EXPECT_TRUE(scripted::record().trayOpen);
    EXPECT_TRUE(app.host.discInfo().ejected);
    EXPECT_TRUE(Run(app, NativeCmd::ToggleDiscTray));
    EXPECT_FALSE(scripted::record().trayOpen);
    EXPECT_FALSE(app.host.discInfo().ejected);
    EXPECT_TRUE(NativeCmdArmed(app)) << "the disc commands leave the breakpoint armed";
    EXPECT_EQ(app.notices.size(), notices) << "the disc commands show no notice of their own";
    app.shutdown();
}

TEST_F(NativeCommands, SelectDiscChangesTheDiscBeforeItReturnsAndRearmsTwice)
{
    NativeCmdGiveTable();
    cx::App app;
    Start(app);
    OpenQuietly(app, NativeCmdPlaylist());
    ASSERT_NO_FATAL_FAILURE(NativeCmdArm(app));
    // Disc indices run from 0, so index 2 is past a two-disc playlist and the command is refused.
    EXPECT_FALSE(Run(app, NativeCmd::SelectDisc, 2)) << "only two discs";
    EXPECT_TRUE(NativeCmdArmed(app));

    // The disc is chosen while the tray is open. Closing the tray afterwards mounts the chosen
    // disc, which is disc2.cue for index 1.
    EXPECT_TRUE(Run(app, NativeCmd::ToggleDiscTray));
    EXPECT_TRUE(Run(app, NativeCmd::SelectDisc, 1));
    EXPECT_EQ(scripted::record().discIndex, 1u);
    EXPECT_EQ(app.host.discInfo().index, 1u);
    EXPECT_TRUE(NativeCmdArmed(app));
    EXPECT_TRUE(Run(app, NativeCmd::ToggleDiscTray));
    EXPECT_EQ(app.host.mountedPath, Path("disc2.cue"));
    app.shutdown();
}

TEST_F(NativeCommands, WindowFlagsAreSetAndSwitchesFlip)
{
    cx::App app;
    Start(app);
    struct Case {
        NativeCmd cmd;
        std::function<bool &(cx::App &)> flag;
        bool flips; // false: the command only sets the flag
    };
    const std::vector<Case> cases = {
        {NativeCmd::ShowAbout, [](cx::App &a) -> bool & { return a.aboutOpen; }, false},
        {NativeCmd::ShowStateManager, [](cx::App &a) -> bool & { return a.statesWindowOpen; }, false},
        {NativeCmd::ShowCheats, [](cx::App &a) -> bool & { return a.cheatsOpen; }, false},
        {NativeCmd::ShowNetplay, [](cx::App &a) -> bool & { return a.netplayOpen; }, false},
        {NativeCmd::ShowSettings, [](cx::App &a) -> bool & { return a.settingsWindowOpen; }, false},
        {NativeCmd::AchSignIn, [](cx::App &a) -> bool & { return a.achievements.signInWindowOpen; }, false},
        {NativeCmd::AchShowList, [](cx::App &a) -> bool & { return a.achievements.listWindowOpen; }, false},
        {NativeCmd::Quit, [](cx::App &a) -> bool & { return a.quitRequested; }, false},
        {NativeCmd::ToggleFps, [](cx::App &a) -> bool & { return a.settings.showFps; }, true},
        {NativeCmd::ToggleMute, [](cx::App &a) -> bool & { return a.settings.mute; }, true},
        {NativeCmd::ToggleIntegerScale, [](cx::App &a) -> bool & { return a.settings.videoInteger; }, true},
        {NativeCmd::ToggleSmoothFilter, [](cx::App &a) -> bool & { return a.settings.videoLinear; }, true},
        {NativeCmd::ToggleVsync, [](cx::App &a) -> bool & { return a.settings.vsync; }, true},
        {NativeCmd::ToggleHomeLibrary, [](cx::App &a) -> bool & { return a.settings.homeLibrary; }, true},
        {NativeCmd::ToggleFastForward, [](cx::App &a) -> bool & { return a.fastForward; }, true},
        {NativeCmd::ToggleKeypadOverlay, [](cx::App &a) -> bool & { return a.input.keypadOverlay.open; }, true},
        {NativeCmd::ToggleControlsOverlay, [](cx::App &a) -> bool & { return a.input.overlayState.shown; }, true},
    };
    for (const Case &c : cases) {
        const bool before = c.flag(app);
        // A command that only sets its flag gets the flag cleared first. Both runs must then leave
        // it true. A switch must flip on the first run and flip back on the second.
        if (!c.flips)
            c.flag(app) = false;
        EXPECT_TRUE(Run(app, c.cmd)) << (int)c.cmd;
        EXPECT_EQ(c.flag(app), c.flips ? !before : true) << (int)c.cmd;
        EXPECT_TRUE(Run(app, c.cmd)) << (int)c.cmd;
        EXPECT_EQ(c.flag(app), c.flips ? before : true) << (int)c.cmd;
    }
    // The vsync switch is applied at once: the swap interval follows it.
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(Run(app, NativeCmd::ToggleVsync));
        EXPECT_EQ(app.vsyncActive, app.settings.vsync);
    }
    EXPECT_FALSE(cx::fileExists(app.paths.configFile)) << "the runner never writes the settings file";
    app.shutdown();
}

TEST_F(NativeCommands, TheAchievementsSwitchesFlipAndSaveTheirSettingsAtOnce)
{
    cx::App app;
    Start(app);
    cx::CliArgs args;
    // Headless mode keeps the credentials in memory, so init starts the client without signing in.
    args.headless = true;  // the memory credential store: no sign-in
    testing::internal::CaptureStderr();
    app.achievements.init(app, args);
    testing::internal::GetCapturedStderr();
    struct Case {
        NativeCmd cmd;
        std::function<bool(cx::App &)> flag;
        const char *key;
    };
    const std::vector<Case> cases = {
        {NativeCmd::AchToggleEnabled, [](cx::App &a) { return a.achievements.enabled.load(); }, "ra.enabled"},
        {NativeCmd::AchToggleHardcore, [](cx::App &a) { return a.achievements.hardcoreWanted.load(); }, "ra.hardcore"},
        {NativeCmd::AchToggleUnofficial, [](cx::App &a) { return a.achievements.unofficialWanted; }, "ra.unofficial"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const bool before = c.flag(app);
        // Each switch flips and then flips back. After every run the config file is read anew and
        // must already hold "1" or "0".
        for (const bool expected : {!before, before}) {
            EXPECT_TRUE(Run(app, c.cmd));
            EXPECT_EQ(c.flag(app), expected);
            cx::Config saved;
            saved.load(app.config.path);
            EXPECT_EQ(saved.get(c.key), expected ? "1" : "0") << "written to the file at once";
        }
    }
    app.shutdown();
}

TEST_F(NativeCommands, TheShaderSwitchRearmsTheChain)
{
    cx::App app;
    Start(app);
    cx::ShaderChain &chain = app.video.chain;
    ASSERT_FALSE(chain.libraryLoaded());
    chain.enabled = false;
    // The stale flags are set by hand, so the test can see that one switch-on clears them and asks
    // for the chain to be rebuilt.
    chain.presetFailed = true;
    chain.rebuildChain = false;
    chain.runtimeNoticeShown = true;
    chain.probed = true;
    EXPECT_TRUE(Run(app, NativeCmd::ToggleShader));
    EXPECT_TRUE(chain.enabled);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_FALSE(chain.runtimeNoticeShown);
    EXPECT_FALSE(chain.probed) << "a missing runtime is looked for again";
    EXPECT_TRUE(Run(app, NativeCmd::ToggleShader));
    EXPECT_FALSE(chain.enabled);
    app.shutdown();
}

TEST_F(NativeCommands, NetplayDisconnectEndsTheRole)
{
    cx::App app;
    Start(app);
    // Setting the role by hand is enough for the menu state to report netplay as active.
    app.netplay.role = cx::NetHost;
    EXPECT_TRUE(app.menuState().netplayActive);
    EXPECT_TRUE(Run(app, NativeCmd::NetplayDisconnect));
    EXPECT_EQ(app.netplay.role.load(), cx::NetOff);
    EXPECT_FALSE(app.menuState().netplayActive);
    app.shutdown();
}

TEST_F(NativeCommands, OpenRecentOpensTheChosenEntryOfTheListAsItWas)
{
    cx::App app;
    Start(app);
    const std::string a = cartridge("A.j64"), b = cartridge("B.j64"), c = cartridge("C.j64");
    app.settings.recent = {a, b, c};
    // Index 3 is past a three-entry list and is refused.
    EXPECT_FALSE(Run(app, NativeCmd::OpenRecent, 3));
    // The last entry moves to the front while it opens.
    EXPECT_TRUE(Run(app, NativeCmd::OpenRecent, 2));
    EXPECT_TRUE(app.host.isLoaded());
    EXPECT_EQ(app.host.loadedPath(), c);
    ASSERT_FALSE(app.settings.recent.empty());
    EXPECT_EQ(app.settings.recent.front(), c);
    EXPECT_EQ(app.settings.recent.size(), 3u);
    app.shutdown();
}

TEST_F(NativeCommands, RecentsFoldersAndAddressesGoThroughThePlatformLayer)
{
    PlatformMock mock;
    cx::App app;
    Start(app);
    app.settings.recent = {Path("a.j64"), Path("b.j64")};
    EXPECT_TRUE(Run(app, NativeCmd::ClearRecents));
    EXPECT_TRUE(app.settings.recent.empty());
    EXPECT_EQ(mock.recentClears, 1);
    // After the clear the list is empty, so even index 0 is refused.
    EXPECT_FALSE(Run(app, NativeCmd::OpenRecent, 0)) << "nothing left to open";

    EXPECT_TRUE(Run(app, NativeCmd::ShowDataFolder));
    EXPECT_TRUE(Run(app, NativeCmd::OpenWebsite));
    EXPECT_TRUE(Run(app, NativeCmd::ReportIssue));
    // The three URLs reach the mock in the order the commands ran. The data folder is handed over
    // as a folder URL built from its path.
    EXPECT_EQ(mock.urls, (std::vector<std::string>{cx::platform::os::folderUrl(app.paths.dataDir),
                                                   cx::platform::kWebsiteUrl, cx::platform::kIssueTrackerUrl}));

    // Nothing loaded: nothing to reveal; a game: its file.
    EXPECT_TRUE(Run(app, NativeCmd::RevealGame));
    EXPECT_TRUE(mock.reveals.empty());
    const std::string game = cartridge("Game.j64");
    OpenQuietly(app, game);
    // The mock is told to answer success, and the reveal receives the loaded file's path.
    mock.revealAnswer = true;
    EXPECT_TRUE(Run(app, NativeCmd::RevealGame));
    EXPECT_EQ(mock.reveals, (std::vector<std::string>{game}));
    app.shutdown();
}

TEST_F(NativeCommands, DebuggerCommandsFollowTheDebuggerConditions)
{
    NativeCmdGiveTable();
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("Game.j64"));
    cx::DebugSession &debug = app.debug;
    debug.syncCore();
    ASSERT_EQ(debug.core.table(), &fakedebug::state().table);
    struct Case {
        const char *name;
        bool table, game, hardcore, halted;
        int resumeVerdict, breaks, stepVerdict, detaches; // what reached the core
        bool breakAtBootFlips;
    };
    // Each row sets the conditions and lists what must reach the core. For "usable", break sends
    // one haltNext and detach calls detach once. For "halted", continue and step leave verdicts 1
    // and 2 for the halt's epoch. Hardcore alone stops the break-at-boot switch; reload-on-change
    // flips in every row.
    const Case cases[] = {
        {"no table", false, true, false, false, 0, 0, 0, 0, true},
        {"no game", true, false, false, false, 0, 0, 0, 0, true},
        {"hardcore", true, true, true, false, 0, 0, 0, 0, false},
        {"usable", true, true, false, false, 0, 1, 0, 1, true},
        {"halted", true, true, false, true, 1, 0, 2, 0, true},
    };
    for (const Case &c : cases) {
        debug.tableAttached = c.table;
        debug.contentLoaded = c.game;
        debug.hardcore = c.hardcore;
        if (c.halted) {
            // A halt is recorded on the core at 0x802000 and synced into the session, so the
            // commands act on a live halt.
            cx::debug_core_test::noteHalt(debug.core, 0, 0x802000, 1);
            debug.syncHalt();
            ASSERT_TRUE(debug.haltLive()) << c.name;
        }
        // The epoch is read before the commands run, so the verdicts they leave can be taken for
        // this halt.
        const uint64_t epoch = debug.core.halt().epoch;
        const int breaks = fakedebug::state().haltNextCalls.load();
        const int detaches = fakedebug::state().detachCalls.load();
        const bool breakAtBoot = app.devFlow.breakAtBoot;
        const bool reloadOnChange = app.devFlow.reloadOnChange;
        EXPECT_TRUE(Run(app, NativeCmd::DebugBreakContinue)) << c.name;
        EXPECT_EQ(debug.core.takeVerdict(epoch), c.resumeVerdict) << c.name;
        EXPECT_EQ(fakedebug::state().haltNextCalls.load() - breaks, c.breaks) << c.name;
        EXPECT_TRUE(Run(app, NativeCmd::DebugStep)) << c.name;
        EXPECT_EQ(debug.core.takeVerdict(epoch), c.stepVerdict) << c.name;
        EXPECT_TRUE(Run(app, NativeCmd::DebugDetach)) << c.name;
        EXPECT_EQ(fakedebug::state().detachCalls.load() - detaches, c.detaches) << c.name;
        EXPECT_FALSE(debug.core.attached()) << c.name;
        EXPECT_TRUE(Run(app, NativeCmd::DebugToggleBreakAtBoot)) << c.name;
        EXPECT_TRUE(Run(app, NativeCmd::DebugToggleReloadOnChange)) << c.name;
        EXPECT_EQ(app.devFlow.breakAtBoot, c.breakAtBootFlips ? !breakAtBoot : breakAtBoot) << c.name;
        EXPECT_EQ(app.devFlow.reloadOnChange, !reloadOnChange) << c.name << ": no condition";
        // The core is resumed and synced, so the next row starts with the session running; the
        // loop ends with debug.halted false.
        if (c.halted) {
            cx::debug_core_test::noteResume(debug.core);
            debug.syncHalt();
        }
    }
    EXPECT_FALSE(debug.halted);
    app.shutdown();
}

TEST_F(NativeCommands, ToolsToggleUnderTheirConditionsAsTheMenuStateShows)
{
    cx::App app;
    Start(app);
    std::vector<int> toggles;
    NativeCmdTools(app, toggles);
    cx::DebugSession &debug = app.debug;
    struct Case {
        const char *name;
        bool usable, halted;
        std::vector<int> toggled; // per tool after one ToggleTool each
        std::vector<bool> enabled; // the menu state's entries
    };
    const Case cases[] = {
        {"unusable", false, false, {0, 0, 0}, {false, false, false}},
        {"running", true, false, {1, 0, 0}, {true, false, false}},
        {"halted", true, true, {1, 1, 0}, {true, true, false}},
    };
    for (const Case &c : cases) {
        debug.tableAttached = c.usable;
        debug.contentLoaded = c.usable;
        debug.hardcore = false;
        debug.halted = c.halted;
        toggles.assign(3, 0);
        const cx::platform::MenuState state = app.menuState();
        // The nine tools the wiring registers plus the three added by NativeCmdTools give twelve
        // entries.
        ASSERT_EQ(state.tools.size(), 12u) << c.name;
        for (size_t i = 0; i < 9; i++) {
            EXPECT_EQ(state.tools[i].name, debug.tools[i].label) << c.name;
            // All nine tools are built: each follows the debugger's state.
            EXPECT_EQ(state.tools[i].enabled, c.usable) << c.name << ": tool " << i;
            // Toggling is accepted even when the menu shows the tool as disabled. Only the
            // counters of the three added tools show whether anything was toggled.
            EXPECT_TRUE(Run(app, NativeCmd::ToggleTool, (int)i)) << c.name << " " << i;
        }
        for (int i = 0; i < 3; i++) {
            const size_t at = 9 + (size_t)i;
            EXPECT_EQ(state.tools[at].name, debug.tools[at].label) << c.name;
            EXPECT_EQ(state.tools[at].enabled, c.enabled[(size_t)i]) << c.name << " " << i;
            EXPECT_FALSE(state.tools[at].open) << c.name << " " << i;
            EXPECT_TRUE(Run(app, NativeCmd::ToggleTool, (int)at)) << c.name << " " << i;
        }
        EXPECT_EQ(toggles, c.toggled) << c.name;
    }
    // The last row toggles tool 9 once, an odd count, so its is-open hook reports it open.
    EXPECT_TRUE(app.menuState().tools[9].open) << "the is-open hook is asked";
    // Twelve tools take indices 0 to 11, so index 12 is refused.
    EXPECT_FALSE(Run(app, NativeCmd::ToggleTool, 12));
    debug.halted = false;
    app.shutdown();
}

TEST_F(NativeCommands, ShowWindowWithoutAWindowDoesNothing)
{
    cx::App app;
    Start(app);
    ASSERT_EQ(app.window, nullptr);
    // Headless start-up creates no window. The command is accepted and does not create one.
    EXPECT_TRUE(Run(app, NativeCmd::ShowWindow));
    EXPECT_EQ(app.window, nullptr);
    app.shutdown();
}

TEST_F(NativeCommands, ACommandEventRoutedThroughTheHandlerSetsTheSlot)
{
    cx::App app;
    Start(app);
    // The whole queue is emptied first, so the poll loop meets only this test's command among
    // whatever the App's own events are.
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    cx::platform::postCommand(NativeCmd::SetSlot, 7);
    SDL_Event event;
    bool seen = false;
    testing::internal::CaptureStderr();
    while (SDL_PollEvent(&event)) {
        NativeCmd cmd = NativeCmd::None;
        int arg = 0;
        if (cx::platform::decodeCommandEvent(event, cmd, arg))
            seen = true;
        // Every event goes through the handler, as in the main loop, so the slot is set by routing
        // and not by calling the runner directly.
        app.handleEvent(event, true);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(seen);
    EXPECT_EQ(app.currentSlot, 7);
    app.shutdown();
}

}  // namespace
