// The content session at application level with the scripted core and SDL's
// dummy drivers: dropped and launched files, the open road and its failure,
// option problems, the GDB stub flag, closing, resetting, reloading, the
// restart refusals, the recent list, the BIOS files and the notice list.
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh core host from CoreHostTest. The restart give-up variable is cleared on
// both sides of the test, so the "2" set by the give-up test cannot refuse resets or reloads in a
// later test.
class AppContent : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_RESTART_GIVEUPS");
    }
    void TearDown() override
    {
        unsetenv("CX_TEST_RESTART_GIVEUPS");
        // g_openLastDir is a global that outlives the App, and opening a file or adding a recent
        // entry sets it. Clearing it keeps tests independent; for example, the recent-list test
        // expects exactly "/other/".
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // A headless App on the test's data directory with its hooks wired.
    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
    }

    // A dropped file routed as the event loop does.
    static void Drop(cx::App &app, const std::string &path)
    {
        // SDL_zero leaves every field but the type and the path at zero. drop.data only borrows
        // the caller's string, which stays alive because handleEvent runs before Drop returns.
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_DROP_FILE;
        event.drop.data = path.c_str();
        app.handleEvent(event, true);
    }

    // The library's launch event pushed through SDL's queue and routed.
    static void Launch(cx::App &app, const std::string &path, bool noResume)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_USER;
        event.user.code = (Sint32)cx::kEventOpenFile;
        // The path is copied with SDL_strdup, so the event carries its own string. The launch test
        // expects routing to free that copy, even when the open fails.
        event.user.data1 = SDL_strdup(path.c_str());
        // The resume flag rides in data2 as null or non-null, not as a pointer to a value.
        event.user.data2 = noResume ? (void *)1 : nullptr;
        // In a void helper a failed ASSERT only returns from Launch. The calling test keeps
        // running and fails on its own checks.
        ASSERT_TRUE(SDL_PushEvent(&event));
        RouteQueuedUserEvent(app);
    }
};

TEST_F(AppContent, ADroppedGameOpensAndEntersTheRecentList)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("jag_ball.j64");
    // Non-default starting values make the open's resets visible: epoch 3 must become 4 (exactly
    // one step), 50 frames since open must become 0, and paused must become false.
    app.paused = true;
    app.frameEpoch = 3;
    app.framesSinceOpen = 50;
    testing::internal::CaptureStderr();
    Drop(app, game);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_EQ(scripted::record().lastPath, game);
    EXPECT_TRUE(app.host.isLoaded());
    EXPECT_EQ(app.frameEpoch.load(), 4u);
    EXPECT_EQ(app.framesSinceOpen.load(), 0u);
    EXPECT_FALSE(app.paused);
    EXPECT_EQ(app.debug.viewSerial.load(), 2u) << "one advance past the start value";
    // The first game start of the run tells a keyboard player about F3.
    ASSERT_EQ(app.notices.size(), 2u);
    EXPECT_EQ(app.notices[0].text, "Press F3 for the controls");
    // Both notices have kind 1. The hint lasts 4.0 seconds and the load notice 3.0; compare the
    // failure notices of kind 3 below.
    EXPECT_EQ(app.notices[0].duration, 4.0);
    EXPECT_EQ(app.notices[0].kind, 1);
    EXPECT_EQ(app.notices[1].text, "Loaded jag_ball");
    EXPECT_EQ(app.notices[1].duration, 3.0);
    EXPECT_EQ(app.notices[1].kind, 1);
    EXPECT_NE(err.find("[osd] Loaded jag_ball\n"), std::string::npos) << err;
    // Exactly one recent entry, the full path, while the notice shows only "jag_ball": the name
    // without directory or extension.
    EXPECT_EQ(app.settings.recent, std::vector<std::string>{game});
    EXPECT_EQ(cx::g_openLastDir, cx::pathDir(game));
    // rfind(prefix, 0) == 0 is a starts-with test: the host's system directory lies under the
    // App's system directory.
    EXPECT_EQ(app.host.systemDir.rfind(app.paths.systemDir, 0), 0u);

    // The settings were saved with the recent list.
    cx::Config saved;
    // Reading the config file back from disk proves the open saved it, with the newest recent
    // entry under the key "recent.0".
    saved.load(app.paths.configFile);
    EXPECT_EQ(saved.get("recent.0"), game);
}

TEST_F(AppContent, AFailedOpenLeavesTheSettingsFileAndRecentListAlone)
{
    cx::App app;
    Start(app);
    app.settings.recent = {"/earlier/game.j64"};
    // Both the write time and the contents are recorded. A failed open that rewrote identical
    // bytes would still change the time, so the first check catches a rewrite the second would
    // miss.
    ASSERT_TRUE(app.saveConfig());
    const auto written = std::filesystem::last_write_time(app.paths.configFile);
    const std::string before = ReadFile(app.paths.configFile);

    // The scripted core now rejects the load, so the open reaches the core and fails there.
    scripted::script().acceptContent = false;
    const std::string game = cartridge("broken.j64");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.openContent(game));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::filesystem::last_write_time(app.paths.configFile), written);
    EXPECT_EQ(ReadFile(app.paths.configFile), before);
    EXPECT_EQ(app.settings.recent, std::vector<std::string>{"/earlier/game.j64"});
    ASSERT_EQ(app.notices.size(), 1u);
    // The notice names the file only by its base name "broken" and starts with this fixed text;
    // the next check proves the directory is absent.
    EXPECT_EQ(app.notices[0].text.rfind("Could not open broken: ", 0), 0u) << app.notices[0].text;
    EXPECT_EQ(app.notices[0].text.find(cx::pathDir(game)), std::string::npos) << "only the file's name";
    // Failure notices use kind 3 and last 5.0 seconds, against kind 1 and 3.0 seconds for a
    // successful load.
    EXPECT_EQ(app.notices[0].kind, 3);
    EXPECT_EQ(app.notices[0].duration, 5.0);
    // Unlike the notice, the stderr log keeps the full path of the rejected file.
    EXPECT_NE(err.find("open failed: the core rejected " + game + "\n"), std::string::npos) << err;
    EXPECT_FALSE(app.host.isLoaded());
}

TEST_F(AppContent, DroppedFilesByKind)
{
    struct Case {
        std::string name;
        std::string bytes;
        bool opens;
        bool ipsRefused;  // a patch needs the standalone window
    };
    // Patch files are refused by extension in either case (.IPS or .ips), whatever their contents.
    // The two 128 KiB ROMs have identical bytes and differ only in name: "boot.rom" is imported as
    // a boot ROM, while "game.rom" is opened as a game.
    const Case cases[] = {
        {"patch.IPS", "not a patch at all", false, true},
        {"fix.ips", "PATCH", false, true},
        // A cartridge boot ROM by its name and size: imported, not opened.
        {"boot.rom", std::string(131072, '\x5a'), false, false},
        {"game.rom", std::string(131072, '\x5a'), true, false},
        {"game.j64", "JAGUAR", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the scripted record and building a new App per case makes loadCalls count that
        // case alone, 0 or 1.
        scripted::reset();
        cx::App app;
        Start(app);
        const std::string file = cartridge(c.name, c.bytes);
        testing::internal::CaptureStderr();
        Drop(app, file);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(scripted::record().loadCalls, c.opens ? 1 : 0);
        // Not even a dropped patch is stored as the pending patch path; the drop only refuses it.
        EXPECT_TRUE(app.ipsPatchPath.empty());
        // A case counts as refused only when the last notice is exactly this text; an empty notice
        // list counts as not refused.
        const bool refused = !app.notices.empty() &&
                             app.notices.back().text == "Open IPS patches from the standalone window";
        EXPECT_EQ(refused, c.ipsRefused);
        // Each App is shut down before the next case builds its own.
        app.shutdown();
    }
}

TEST_F(AppContent, AnEmptyPathAndOtherEventsOpenNothing)
{
    cx::App app;
    Start(app);
    // An empty dropped path must not reach the core's load.
    Drop(app, "");
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)cx::kEventOpenFile; // no path
    app.handleEvent(event, true);
    // The end-wait event neither opens anything nor requests a quit.
    event.user.code = (Sint32)cx::kEventEndWait;
    app.handleEvent(event, true);
    EXPECT_EQ(scripted::record().loadCalls, 0);
    EXPECT_FALSE(app.quitRequested);
    // Both the quit event and the window-close request set quitRequested. The flag is cleared
    // before each one, so each event proves itself.
    for (SDL_EventType type : {SDL_EVENT_QUIT, SDL_EVENT_WINDOW_CLOSE_REQUESTED}) {
        app.quitRequested = false;
        SDL_zero(event);
        event.type = type;
        app.handleEvent(event, true);
        EXPECT_TRUE(app.quitRequested);
    }
}

TEST_F(AppContent, ALaunchEventOpensItsFileAndFreesThePath)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    testing::internal::CaptureStderr();
    // noResume is true here, passed through data2 as a non-null pointer.
    Launch(app, game, true);
    EXPECT_FALSE(app.launchNoResume) << "the flag lasts for that open only";
    Launch(app, Path("missing.j64"), false); // fails, its path is freed too
    testing::internal::GetCapturedStderr();
    // Only the first launch reached the core; the missing file failed before any load call, and it
    // was not added to the recent list.
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_EQ(app.settings.recent, std::vector<std::string>{game});
    EXPECT_EQ(LastNotice(app).rfind("Could not open missing: ", 0), 0u) << LastNotice(app);
}

TEST_F(AppContent, RejectedOverridesAndIgnoredSavedValuesAreReported)
{
    cx::App app;
    Start(app);
    // The core's options are probed before an override and the saved values are applied.
    app.host.probeOptions();
    // A command-line override with an invalid value is an error; an invalid saved value is only a
    // warning.
    app.host.overrideOption("scripted_speed", "warp");
    app.host.loadUserOptions({{"scripted_region", "mars"}});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.optionOverrideError);
    EXPECT_NE(err.find("option error: 'warp' is not a valid value for scripted_speed"), std::string::npos) << err;
    EXPECT_NE(err.find("option warning (saved setting ignored): 'mars' is not a valid value for scripted_region"),
              std::string::npos)
        << err;
    // Three notices: the override error first (kind 3, 8.0 seconds), then the hint and the load.
    // The ignored saved value is logged but gets no notice of its own.
    ASSERT_EQ(app.notices.size(), 3u);
    EXPECT_EQ(app.notices[0].text.rfind("--option: 'warp' is not a valid value for scripted_speed", 0), 0u);
    EXPECT_EQ(app.notices[0].kind, 3);
    EXPECT_EQ(app.notices[0].duration, 8.0);
    EXPECT_EQ(app.notices[1].text, "Press F3 for the controls");
    EXPECT_EQ(app.notices[2].text, "Loaded game");

    // The next load with nothing wrong clears the flag.
    app.host.clearOverride("scripted_speed");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("other.j64")));
    testing::internal::GetCapturedStderr();
    // The flag is set again by each load, not only on error; a clean load resets it to false.
    EXPECT_FALSE(app.optionOverrideError);
}

TEST_F(AppContent, TheGdbStubFlagFollowsTheEffectiveValue)
{
    struct Case {
        bool registered;
        std::string user, override;
        bool hardcore;
        bool enabled;
    };
    // The effective value is the override if set, else the saved value, else the default
    // "disabled". Hardcore mode forces it off even when both say enabled. An option the core never
    // registered leaves the stub off whatever the saved value says.
    const Case cases[] = {
        {true, "", "", false, false},
        {true, "enabled", "", false, true},
        {true, "", "enabled", false, true},
        {true, "enabled", "disabled", false, false},
        {true, "enabled", "enabled", true, false}, // the lock wins
        {false, "enabled", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.registered << c.user << "/" << c.override << c.hardcore);
        // A fresh host and a fresh script per case, so one case's option table and values never
        // carry into the next.
        resetHost();
        scripted::reset();
        // Each case installs a one-entry table: the stub option with the values disabled/enabled,
        // or an unrelated option when the stub is not registered.
        scripted::script().options = scripted::Script::Options::V2;
        scripted::script().optionKeys = {};
        if (c.registered)
            scripted::script().table = {{"corvane_gdb_stub", "disabled", {"disabled", "enabled"}, ""}};
        else
            scripted::script().table = {{"scripted_speed", "off", {"off", "on"}, ""}};
        cx::App app;
        Start(app);
        // Hardcore mode must be chosen before the open, since the flag is checked as the game
        // loads.
        app.hardcoreNextGame = c.hardcore;
        if (!c.user.empty())
            app.host.loadUserOptions({{"corvane_gdb_stub", c.user}});
        if (!c.override.empty())
            app.host.overrideOption("corvane_gdb_stub", c.override);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.openContent(cartridge("game.j64")));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.gdbStubEnabled.load(), c.enabled);
        app.shutdown();
    }
}

TEST_F(AppContent, ClosingEndsTheSessionAndNothingElse)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    app.closeContent(); // nothing loaded: nothing happens
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    // Snapshots before closing. Closing must step the frame epoch and the view serial by exactly
    // one and add no notice; toastCount counts every notice ever raised.
    const uint64_t epoch = app.frameEpoch.load();
    const uint64_t views = app.debug.viewSerial.load();
    const uint64_t notices = app.toastCount;
    // Set by hand so that closing has to clear it.
    app.gdbStubEnabled = true;
    app.closeContent();
    EXPECT_FALSE(app.host.isLoaded());
    EXPECT_EQ(scripted::record().unloadCalls, 1);
    EXPECT_FALSE(app.gdbStubEnabled.load());
    EXPECT_EQ(app.frameEpoch.load(), epoch + 1);
    EXPECT_EQ(app.debug.viewSerial.load(), views + 1);
    EXPECT_TRUE(app.input.contentId.empty());
    EXPECT_EQ(app.toastCount, notices);
    EXPECT_EQ(app.settings.recent.size(), 1u) << "closing does not change the recent list";
}

TEST_F(AppContent, AnOpenedCartridgeIsKnownByItsContentsForItsInputSettings)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    const std::string bytes = "JAGUAR";
    ASSERT_TRUE(app.openContent(cartridge("game.j64", bytes)));
    const std::string id = app.input.contentId;
    // The identity comes from the cartridge bytes and starts with "crc32-". The same bytes under
    // another name give the same id, while "JAGUAR!" (one extra byte) gives another.
    EXPECT_EQ(id, cx::cartIdentity(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
    EXPECT_EQ(id.rfind("crc32-", 0), 0u) << id;
    // Another name, the same game and so the same settings.
    ASSERT_TRUE(app.openContent(cartridge("renamed.j64", bytes)));
    EXPECT_EQ(app.input.contentId, id);
    ASSERT_TRUE(app.openContent(cartridge("other.j64", "JAGUAR!")));
    EXPECT_NE(app.input.contentId, id);
    testing::internal::GetCapturedStderr();
}

TEST_F(AppContent, AnOpenedGameResolvesItsOwnBindingsAndClosingDropsThem)
{
    cx::App app;
    Start(app);
    const std::string bytes = "JAGUAR-LAYER";
    // The id is computed up front to write a per-game key, "input.game.<id>.kb.a" = "k5". After
    // the open it resolves to key code 5 with source Game.
    const std::string id = cx::cartIdentity(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    app.config.set("input.game." + id + ".kb.a", "k5");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("layered.j64", bytes)));
    const std::vector<cx::Binding> a = app.input.keyboardProfile.bindings[(int)cx::Ctl::A];
    EXPECT_EQ(app.input.keyboardProfile.source[(int)cx::Ctl::A], cx::Source::Game);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, cx::Binding::Key);
    EXPECT_EQ(a[0].code, 5);
    app.closeContent();
    testing::internal::GetCapturedStderr();
    // Closing drops the game layer, so the A control falls back to its default source.
    EXPECT_EQ(app.input.keyboardProfile.source[(int)cx::Ctl::A], cx::Source::Default);
}

TEST_F(AppContent, ResettingRunsOnlyWithAGame)
{
    cx::App app;
    Start(app);
    // With nothing loaded, reset returns false without a notice and never calls the core.
    EXPECT_FALSE(app.reset());
    EXPECT_EQ(app.toastCount, 0u) << "no game, no notice";
    EXPECT_EQ(scripted::record().resetCalls, 0);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    // A reset steps the view serial by one and raises "Reset" with kind 1 for 3.0 seconds.
    const uint64_t views = app.debug.viewSerial.load();
    EXPECT_TRUE(app.reset());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().resetCalls, 1);
    EXPECT_EQ(LastNotice(app), "Reset");
    EXPECT_EQ(app.notices.back().kind, 1);
    EXPECT_EQ(app.notices.back().duration, 3.0);
    EXPECT_EQ(app.debug.viewSerial.load(), views + 1);
}

TEST_F(AppContent, ReloadingReopensTheFileWithoutTouchingTheRecentOrder)
{
    cx::App app;
    Start(app);
    EXPECT_FALSE(app.reloadContent()) << "nothing loaded";
    const std::string first = cartridge("first.j64");
    const std::string second = cartridge("second.j64");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(first));
    ASSERT_TRUE(app.openContent(second));
    ASSERT_TRUE(app.reloadContent());
    testing::internal::GetCapturedStderr();
    // Two opens plus one reload make three loads. The reload reuses the second path, and the
    // recent order stays {second, first}, because reloading does not re-add the entry.
    EXPECT_EQ(scripted::record().loadCalls, 3);
    EXPECT_EQ(scripted::record().lastPath, second);
    EXPECT_EQ(LastNotice(app), "Loaded second");
    EXPECT_FALSE(app.reloading);
    EXPECT_EQ(app.settings.recent, (std::vector<std::string>{second, first}));
}

TEST_F(AppContent, APatchedBootStaysOutOfTheListsAndReloadsPatched)
{
    cx::App app;
    Start(app);
    // The patched image's identity "ab12" names the game as "IPS-ab12". Its bytes are handed to
    // the core as data instead of the base file, and a patched boot never enters the recent list.
    auto cart = std::make_shared<cx::ips::Cartridge>();
    cart->patchedSha256 = "ab12";
    cart->patchedBytes = {'P', 'A', 'T', 'C', 'H'};
    const std::string game = cartridge("base.j64");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContentImpl(game, cart));
    EXPECT_TRUE(scripted::record().lastHadData);
    EXPECT_EQ(scripted::record().lastData, cart->patchedBytes);
    EXPECT_EQ(LastNotice(app), "Loaded IPS-ab12") << "a patched image is named by its identity";
    EXPECT_TRUE(app.settings.recent.empty());
    EXPECT_EQ(app.patchedCart, cart);

    // The captured data is cleared, so the reload has to hand the patched bytes over again rather
    // than leave the old ones standing.
    scripted::record().lastData.clear();
    ASSERT_TRUE(app.reloadContent());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2);
    EXPECT_EQ(scripted::record().lastData, cart->patchedBytes);
    EXPECT_TRUE(app.settings.recent.empty());

    // A later failed open that leaves nothing loaded drops the patched image.
    scripted::script().acceptContent = false;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.openContent(cartridge("bad.j64")));
    testing::internal::GetCapturedStderr();
    // Both outcomes are accepted: the patched image is dropped only when the failed open leaves
    // nothing loaded.
    if (!app.host.isLoaded())
        EXPECT_FALSE(app.patchedCart);
    else
        EXPECT_EQ(app.patchedCart, cart);
}

TEST_F(AppContent, RestartGiveUpsRefuseResetsAndReloadsCountedTogether)
{
    // With "2", the first two restart attempts are refused. A reset and a reload share that count:
    // the reset takes one refusal, the reload the second, and then both succeed.
    setenv("CX_TEST_RESTART_GIVEUPS", "2", 1);
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    EXPECT_FALSE(app.reset());
    EXPECT_EQ(LastNotice(app), "The debugger has the game halted - resume it first (F9)");
    // A refused restart gives a kind 2 notice for 2.5 seconds.
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_EQ(app.notices.back().duration, 2.5);
    EXPECT_FALSE(app.reloadContent());
    EXPECT_EQ(LastNotice(app), "The debugger has the game halted - resume it first (F9)");
    EXPECT_EQ(scripted::record().resetCalls, 0);
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_TRUE(app.reset());
    EXPECT_TRUE(app.reloadContent());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().resetCalls, 1);
    EXPECT_EQ(scripted::record().loadCalls, 2);
}

TEST_F(AppContent, RestartGiveUpCounterFromTheEnvironment)
{
    struct Case {
        const char *value; // null: unset
        int refusals;
    };
    // Only a positive number gives refusals, and a count of n refuses exactly n of the five calls.
    // Unset, "0", "-3" and "junk" all give none.
    const Case cases[] = {{nullptr, 0}, {"0", 0}, {"-3", 0}, {"1", 1}, {"3", 3}, {"junk", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // The variable is set before the App is built, and each case builds its own App.
        if (c.value)
            setenv("CX_TEST_RESTART_GIVEUPS", c.value, 1);
        else
            unsetenv("CX_TEST_RESTART_GIVEUPS");
        cx::App app;
        int refused = 0;
        for (int i = 0; i < 5; ++i)
            refused += app.testRestartGiveUp() ? 1 : 0;
        EXPECT_EQ(refused, c.refusals);
    }
}

TEST_F(AppContent, AHaltedGameInlineRefusesOpenCloseAndReset)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    // Without an emulation thread, a halt is refused outright: open, close and reset each add a
    // notice and change nothing.
    app.debug.halted = true;
    const uint64_t epoch = app.frameEpoch.load();
    const std::vector<std::string> recent = app.settings.recent;

    EXPECT_FALSE(app.openContent(cartridge("other.j64")));
    EXPECT_EQ(LastNotice(app), "The debugger has the game halted - resume it first (F9)");
    app.closeContent();
    EXPECT_TRUE(app.host.isLoaded());
    EXPECT_FALSE(app.reset());
    EXPECT_EQ(app.notices.size(), 5u); // the F3 hint, "Loaded" and three refusals
    EXPECT_EQ(scripted::record().loadCalls, 1);
    EXPECT_EQ(scripted::record().unloadCalls, 0);
    EXPECT_EQ(scripted::record().resetCalls, 0);
    EXPECT_EQ(app.frameEpoch.load(), epoch);
    EXPECT_EQ(app.settings.recent, recent);
    app.debug.halted = false;
}

TEST_F(AppContent, TheRecentListKeepsTenNewestFirstWithoutDuplicates)
{
    cx::App app;
    // No Start: the recent list is tested on a bare headless App.
    app.headless = true;
    for (int i = 0; i < 10; ++i)
        app.addRecent("/games/g" + std::to_string(i) + ".j64");
    ASSERT_EQ(app.settings.recent.size(), 10u);
    EXPECT_EQ(app.settings.recent.front(), "/games/g9.j64");
    EXPECT_EQ(app.settings.recent.back(), "/games/g0.j64");

    const std::vector<std::string> full = app.settings.recent;
    // Re-adding the entry already at the head leaves the order as it was.
    app.addRecent("/games/g9.j64");
    EXPECT_EQ(app.settings.recent, full) << "reopening the head changes nothing";

    // An eleventh path enters at the front and drops g0, the oldest. The last-open directory
    // becomes the new path's directory, with its trailing slash.
    app.addRecent("/other/g10.j64");
    ASSERT_EQ(app.settings.recent.size(), 10u);
    EXPECT_EQ(app.settings.recent.front(), "/other/g10.j64");
    EXPECT_EQ(app.settings.recent.back(), "/games/g1.j64") << "the oldest is dropped";
    EXPECT_EQ(cx::g_openLastDir, "/other/");

    // An existing entry moves to the front rather than being added twice.
    app.addRecent("/games/g5.j64");
    EXPECT_EQ(app.settings.recent.front(), "/games/g5.j64");
    EXPECT_EQ(std::count(app.settings.recent.begin(), app.settings.recent.end(), "/games/g5.j64"), 1);
    // "G5" differs from "g5", so it enters as a new front entry and pushes g5 to second place.
    app.addRecent("/games/G5.j64");
    EXPECT_EQ(app.settings.recent[1], "/games/g5.j64") << "case matters";
}

TEST_F(AppContent, BiosFilesByRoleAndTheBootTarget)
{
    struct Case {
        std::string boot, cli, selected;
        std::string expected;
    };
    // Precedence is the boot file, then the command-line file, then the selected setting. Each CD
    // path mirrors the cartridge one plus ".cd", and the boot target follows bootRole, which is 1
    // only when a boot file is set.
    const Case cases[] = {
        {"/boot.bin", "/cli.bin", "/sel.bin", "/boot.bin"},
        {"", "/cli.bin", "/sel.bin", "/cli.bin"},
        {"", "", "/sel.bin", "/sel.bin"},
        {"", "", "", ""},
    };
    cx::App app;
    // One App serves all cases. Each case rewrites all three sources for both roles, so no value
    // from an earlier case remains.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        app.bootBiosFiles[cx::bios::CartBoot] = c.boot;
        app.cliBios[cx::bios::CartBoot] = c.cli;
        app.settings.bios.cart = c.selected;
        app.bootBiosFiles[cx::bios::CdBios] = c.boot.empty() ? "" : c.boot + ".cd";
        app.cliBios[cx::bios::CdBios] = c.cli.empty() ? "" : c.cli + ".cd";
        app.settings.bios.cd = c.selected.empty() ? "" : c.selected + ".cd";
        app.bootRole = c.boot.empty() ? 0 : 1;
        app.applyBios();
        EXPECT_EQ(app.host.biosPath[cx::bios::CartBoot], c.expected);
        EXPECT_EQ(app.host.biosPath[cx::bios::CdBios], c.expected.empty() ? "" : c.expected + ".cd");
        EXPECT_EQ(app.host.bootTarget, app.bootRole);
    }
}

TEST_F(AppContent, AnOpenForgetsThePreviousBiosBoot)
{
    cx::App app;
    Start(app);
    app.bootBiosFiles[cx::bios::CartBoot] = "/boot.bin";
    app.bootRole = 1;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    // Opening a game clears the earlier boot file, role and target, so the game does not boot
    // through that BIOS.
    EXPECT_TRUE(app.bootBiosFiles[cx::bios::CartBoot].empty());
    EXPECT_EQ(app.bootRole, 0);
    EXPECT_EQ(app.host.bootTarget, 0);
    EXPECT_TRUE(app.host.biosPath[cx::bios::CartBoot].empty());
}

// Each game's frame serials start again at 1, so after the same number of
// frames the next game's frame carries the previous game's serial; it is
// still the one shown and handed over.
TEST_F(AppContent, TheNextGamesFramesAreShownWhereSerialsRepeat)
{
    cx::App app;
    Start(app);
    // Each pixel is 0x100 times the load count: 0x100 for game 1 and 0x200 for game 2. That shows
    // whose frame is on screen.
    scripted::script().picture = [](unsigned, unsigned, unsigned) { return 0x100u * scripted::record().loadCalls; };
    testing::internal::CaptureStderr();
    for (int game = 1; game <= 2; ++game) {
        ASSERT_TRUE(app.openContent(cartridge("game" + std::to_string(game) + ".j64")));
        // Without a thread: the core host's frame.
        app.host.runFrame();
        const cx::Frame &own = app.shownFrame();
        // A shown frame holds 320 × 224 pixels.
        ASSERT_EQ(own.pixels.size(), 320u * 224u);
        EXPECT_EQ(own.pixels[0], 0x100u * game) << "game " << game;
        // The emulation thread's hand-over of the next frame.
        app.emuRunOneFrame();
        ASSERT_TRUE(app.frames.take()) << "game " << game;
        // The taken frame is read for the current epoch, the one the open just set.
        const cx::Frame &handed = app.frames.shown(app.frameEpoch.load());
        ASSERT_EQ(handed.pixels.size(), 320u * 224u);
        EXPECT_EQ(handed.pixels[0], 0x100u * game) << "game " << game;
        // In both games the handed frame carries serial 2, so game 2's frame repeats game 1's
        // serial and is still the one taken and shown.
        EXPECT_EQ(handed.serial, 2u);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(AppContent, SevenNoticesLeaveTheLastSix)
{
    cx::App app;
    for (int i = 1; i <= 7; ++i)
        app.toast("notice " + std::to_string(i), 2.0, 1 + i % 3);
    // The list keeps the six newest, so "notice 1" is dropped, while toastCount still counts all
    // seven.
    ASSERT_EQ(app.notices.size(), 6u);
    EXPECT_EQ(app.notices.front().text, "notice 2");
    EXPECT_EQ(app.notices.back().text, "notice 7");
    EXPECT_EQ(app.notices.back().kind, 2);
    EXPECT_EQ(app.toastCount, 7u);
}

}  // namespace
