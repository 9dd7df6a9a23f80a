// Hardcore mode against the scripted core, with rcheevos signed in and a game
// loaded from the canned replies: the two conditions over the client's state,
// the switches with their notices and saved settings, the edges reported to
// the cheats, the pause limit, the clean restart (reset, reload for the GDB
// stub, refusals retried, a game closed first) and the frames that count as
// softcore. The core options' check runs against the real core
// (tests/frontend/real_core/).
#include "tests/frontend/achievements/ach_fixture.h"
#include "tests/support/env_var.h"

#include "libretro/libretro_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts with the achievements layer set up interactively, a client present and every
// hardcore edge appended to edges, so a test can compare the exact sequence of switches.
class AchHardcore : public AchievementsTest
{
protected:
    void SetUp() override
    {
        AchievementsTest::SetUp();
        Init(Interactive());
        // An assertion failing in SetUp ends the test before its body runs, so no test body ever
        // sees a null client.
        ASSERT_NE(ach().client, nullptr);
        // The hook is installed only after Init, so each edge reported by the client made there
        // lands in edges.
        RecordEdges();
    }

    // A fresh application (its restart refusals are read at its first
    // restart) with the client started.
    void Restart()
    {
        // The old application is shut down before it is replaced, so only one application is
        // running when the new one starts.
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        // Init and the hook are set again as in SetUp, and edges starts empty for the new
        // application.
        Init(Interactive());
        RecordEdges();
    }
    // The hook pushes true on the way into hardcore and false on the way out, one entry for each
    // change.
    void RecordEdges()
    {
        edges.clear();
        ach().hardcoreHook = [this](bool on) { edges.push_back(on); };
    }
    void OpenGame() { OpenQuietly(*app, cartridge("Game.j64")); }
    // Counts the entries equal to "reset" in the scripted core's record of cheat calls; tests
    // clear that record first so the count covers only what they trigger.
    static size_t CheatResets()
    {
        const std::vector<std::string> &calls = scripted::record().cheatCalls;
        return (size_t)std::count(calls.begin(), calls.end(), std::string("reset"));
    }
    // Reads rcheevos' own flag under the client mutex, the same recursive lock the tests hold when
    // they touch the client's state directly.
    bool RcHardcore()
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        return rc_client_get_hardcore_enabled(ach().client) != 0;
    }
    bool RcGameLoaded()
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        return rc_client_is_game_loaded(ach().client) != 0;
    }
    std::string Saved(const std::string &key)
    {
        cx::Config saved;
        saved.load(app->config.path);
        return saved.get(key, "<none>");
    }
    // Runs fn with standard error kept; returns what was printed.
    template <typename Fn>
    std::string Quietly(Fn fn)
    {
        testing::internal::CaptureStderr();
        fn();
        return testing::internal::GetCapturedStderr();
    }
    // Queues the reset event that rcheevos raises when hardcore starts, so the next pump takes it
    // as a request for a clean restart.
    void QueueReset()
    {
        cx::AchEvent reset;
        reset.type = RC_CLIENT_EVENT_RESET;
        ach().queueEvent(reset);
    }

    std::vector<bool> edges;
};

TEST_F(AchHardcore, TheConditionsFollowTheClientState)
{
    enum SignIn { Out, InFlight, In };
    struct Case {
        const char *name;
        bool enabled, wanted, optionsOk;
        SignIn signIn;
        bool loading, loaded;
        bool nextGame, active;
    };
    // nextGame needs the layer enabled, hardcore wanted, the options allowed and a sign-in done or
    // in flight; active needs a game loading or loaded as well, which is why the first row has
    // nextGame true but active false.
    const Case cases[] = {
        {"signed in, no game", true, true, true, In, false, false, true, false},
        {"signing in while a game loads", true, true, true, InFlight, true, false, true, true},
        {"signed in, game loaded", true, true, true, In, false, true, true, true},
        {"not wanted", true, false, true, In, false, true, false, false},
        {"switched off", false, true, true, In, false, true, false, false},
        {"an option disallowed", true, true, false, In, false, true, false, false},
        {"signed out", true, true, true, Out, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sign-in is made real in the client: a sign-in is done once and reused, and the Out
        // and InFlight rows log out, with InFlight then set only as a flag.
        if (c.signIn == In && !ach().signedIn()) {
            ASSERT_NO_FATAL_FAILURE(SignInInline());
        }
        if (c.signIn != In && ach().signedIn()) {
            std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
            rc_client_logout(ach().client);
        }
        ach().enabled = c.enabled;
        ach().hardcoreWanted = c.wanted;
        ach().settingsOk = c.optionsOk;
        ach().signingIn = c.signIn == InFlight;
        ach().gameLoading = c.loading;
        ach().gameLoaded = c.loaded;
        EXPECT_EQ(ach().hardcoreNextGame(), c.nextGame);
        EXPECT_EQ(ach().hardcoreActive(), c.active);
    }

    // A default-built Achievements has no client, so both conditions stay false however the flags
    // are set.
    cx::Achievements alone;  // no client: never
    alone.hardcoreWanted = true;
    alone.signingIn = true;
    alone.gameLoaded = true;
    EXPECT_FALSE(alone.hardcoreNextGame());
    EXPECT_FALSE(alone.hardcoreActive());
}

TEST_F(AchHardcore, EachChangeGivesOneHookCallAndTheWayInOneCheatReset)
{
    ach().hardcoreWanted = true;
    ach().signingIn = true;
    ach().checkHardcoreTransition();
    // Wanted and signing in without a game gives nextGame but not active, and only active counts
    // as an edge.
    EXPECT_TRUE(edges.empty()) << "no game: not in force yet";
    ach().gameLoading = true;
    ach().checkHardcoreTransition();
    // The repeated check sees no change, so edges holds one entry and entering gave exactly one
    // cheat reset.
    ach().checkHardcoreTransition();
    EXPECT_EQ(edges, std::vector<bool>{true});
    EXPECT_EQ(CheatResets(), 1u);
    ach().gameLoading = false;
    ach().checkHardcoreTransition();
    ach().checkHardcoreTransition();
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    EXPECT_EQ(CheatResets(), 1u) << "none on the way out";

    // Without a hook the state still changes and entering still resets the cheats, so the count
    // goes from 1 to 2.
    ach().hardcoreHook = nullptr;  // nothing installed: the state still follows
    ach().gameLoading = true;
    ach().checkHardcoreTransition();
    EXPECT_TRUE(ach().hardcoreRunning);
    EXPECT_EQ(CheatResets(), 2u);
}

TEST_F(AchHardcore, SwitchedOnWhileSignedOutTheNoticeSaysWhenItStarts)
{
    OpenGame();
    ASSERT_FALSE(ach().signedIn());
    // No sign-in has happened, so hardcore is wanted but not yet active, and the notice is the one
    // hardcoreOnText gives for false.
    Quietly([&] { ach().setHardcoreWanted(true); });
    EXPECT_FALSE(ach().hardcoreActive()) << "state loads still work";
    ASSERT_FALSE(ach().toasts.empty());
    EXPECT_EQ(ach().toasts.back().title, "Hardcore mode");
    EXPECT_EQ(ach().toasts.back().text, cx::hardcoreOnText(false));
}

TEST_F(AchHardcore, SwitchingHardcoreOnRestartsARunningGameOnceFromACleanBoot)
{
    OpenGame();
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    ASSERT_FALSE(RcHardcore());
    // The cheat record is cleared and the reset and load counts are kept, so the later checks
    // measure only what the switch and the pump do.
    scripted::record().cheatCalls.clear();
    const int resets = scripted::record().resetCalls;
    const int loads = scripted::record().loadCalls;

    const std::string on = Quietly([&] { ach().setHardcoreWanted(true); });
    EXPECT_TRUE(RcHardcore());
    EXPECT_TRUE(ach().hardcoreActive());
    EXPECT_EQ(edges, std::vector<bool>{true});
    // Switching on resets the cheats itself and the edge resets them again, hence 2.
    EXPECT_EQ(CheatResets(), 2u) << "the switch's and the edge's";
    ASSERT_FALSE(ach().toasts.empty());
    const cx::AchToast &t = ach().toasts.back();
    EXPECT_EQ(t.title, "Hardcore mode");
    EXPECT_EQ(t.text, "State loading and cheats are off. Enabling it restarts the game.");
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.seconds, 6.0);
    EXPECT_NE(on.find("[ra] Hardcore mode: State loading and cheats are off."), std::string::npos) << on;
    EXPECT_EQ(Saved("ra.hardcore"), "1");
    EXPECT_FALSE(ach().resetRequested) << "rcheevos' reset event waits in the queue";

    // Set by hand so the test can see the clean restart clear it.
    ach().softcoreSinceBoot = true;
    // The pump takes the queued reset event and restarts by a reset, not a reload: one reset call,
    // no load call, and a third cheat reset.
    Quietly([&] { ach().pump(); });
    EXPECT_EQ(ach().cleanRestarts, 1);
    EXPECT_FALSE(ach().resetRequested);
    EXPECT_EQ(scripted::record().resetCalls, resets + 1);
    EXPECT_EQ(scripted::record().loadCalls, loads);
    EXPECT_EQ(CheatResets(), 3u);
    EXPECT_FALSE(ach().softcoreSinceBoot.load()) << "the reset is a clean start";
    // The event is gone after the first pump, so a second pump restarts nothing.
    Quietly([&] { ach().pump(); });
    EXPECT_EQ(ach().cleanRestarts, 1) << "once";
    EXPECT_EQ(edges, std::vector<bool>{true});

    // Switching off gives the false edge, a four-second softcore notice and a saved "0", with no
    // cheat reset and, below, no restart.
    const std::string off = Quietly([&] { ach().setHardcoreWanted(false); });
    EXPECT_FALSE(RcHardcore());
    EXPECT_FALSE(ach().hardcoreActive());
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    EXPECT_EQ(ach().toasts.back().title, "Softcore mode");
    EXPECT_EQ(ach().toasts.back().text, "State loading is available again.");
    EXPECT_EQ(ach().toasts.back().seconds, 4.0);
    EXPECT_EQ(Saved("ra.hardcore"), "0");
    EXPECT_EQ(CheatResets(), 3u);
    Quietly([&] { ach().pump(); });
    EXPECT_EQ(ach().cleanRestarts, 1) << "switching off restarts nothing";
}

TEST_F(AchHardcore, TurningAchievementsOffUnloadsTheGameAndEndsHardcoreButKeepsTheSignIn)
{
    OpenGame();
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    // Hardcore is applied before the game loads, so the check after loading gives the single true
    // edge.
    ach().hardcoreWanted = true;
    ach().applyHardcore();
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    ach().checkHardcoreTransition();
    ASSERT_EQ(edges, std::vector<bool>{true});
    const size_t toasts = ach().toasts.size();

    // Turning the layer off unloads the game in rcheevos and in the flag, which ends hardcore with
    // a false edge; the sign-in stays, the setting is saved and no notice is shown.
    ach().setEnabled(false);
    EXPECT_FALSE(RcGameLoaded());
    EXPECT_FALSE(ach().gameLoaded.load());
    EXPECT_FALSE(ach().hardcoreActive());
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ach().signedIn());
    EXPECT_EQ(Saved("ra.enabled"), "0");
    EXPECT_EQ(ach().toasts.size(), toasts);

    // Switched on, the running game is identified again: the scripted core
    // publishes no memory map, so it stays untracked.
    Quietly([&] { ach().setEnabled(true); });
    EXPECT_TRUE(ach().enabled.load());
    EXPECT_EQ(Saved("ra.enabled"), "1");
    EXPECT_EQ(edges, (std::vector<bool>{true, false})) << "no game is tracked until it is identified again";
    ASSERT_EQ(ach().toasts.size(), toasts + 1);
    EXPECT_EQ(ach().toasts.back().text, "The core did not publish a usable memory map.");
}

TEST_F(AchHardcore, TheUnofficialSwitchNeitherReloadsTheGameNorShowsANotice)
{
    OpenGame();
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    const int loads = scripted::record().loadCalls;
    const int resets = scripted::record().resetCalls;
    // Each value is checked on its way into the client and the saved configuration, with no
    // notice, nothing printed on standard error, the game still loaded and no load or reset call.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        const std::string err = Quietly([&] { ach().setUnofficialWanted(on); });
        EXPECT_EQ(ach().unofficialWanted, on);
        {
            std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
            EXPECT_EQ(rc_client_get_unofficial_enabled(ach().client), on ? 1 : 0);
        }
        EXPECT_EQ(Saved("ra.unofficial"), on ? "1" : "0");
        EXPECT_TRUE(ach().toasts.empty());
        EXPECT_EQ(err, "");
        EXPECT_TRUE(RcGameLoaded());
        EXPECT_EQ(scripted::record().loadCalls, loads);
        EXPECT_EQ(scripted::record().resetCalls, resets);
    }
}

TEST_F(AchHardcore, PausingIsRationedInHardcore)
{
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    // A sentinel shows that allowPause leaves the reason alone when it allows the pause.
    std::string reason = "untouched";
    EXPECT_TRUE(ach().allowPause(reason)) << "softcore";
    EXPECT_EQ(reason, "untouched");

    ach().hardcoreWanted = true;
    ach().applyHardcore();
    ASSERT_TRUE(ach().hardcoreActive());
    // The frame rate is changed by the cases and put back at the end of the test.
    const double fps = host().avInfo.timing.fps;
    struct Case {
        uint32_t framesToWait;
        double fps;
        const char *reason;
    };
    // The wait is framesToWait divided by the rate, rounded up: 90 frames at 60 fps is 1.5 s,
    // shown as 2 s; 1 frame at 60 fps shows 1 s; 90 at 50 fps is 1.8 s, shown as 2 s; a rate of 0
    // counts as 1, so 120 frames show 120 s.
    const Case cases[] = {
        {90, 60.0, "Hardcore: pausing is available again in 2 s"},
        {60, 60.0, "Hardcore: pausing is available again in 1 s"},
        {1, 60.0, "Hardcore: pausing is available again in 1 s"},
        {90, 50.0, "Hardcore: pausing is available again in 2 s"},
        {120, 0.0, "Hardcore: pausing is available again in 120 s"},  // a rate of at least 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        host().avInfo.timing.fps = c.fps;
        {
            // rcheevos' own count of the frames still to run.
            std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
            ach().client->state.required_unpaused_frames = 20;
            // The decay is three times the required frames plus framesToWait, so the wait the code
            // reports is framesToWait frames.
            ach().client->state.unpaused_frame_decay = 20 * 3 + c.framesToWait;
        }
        reason.clear();
        EXPECT_FALSE(ach().allowPause(reason));
        EXPECT_EQ(reason, c.reason);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        // With no decay left the pause is allowed again.
        ach().client->state.unpaused_frame_decay = 0;
    }
    EXPECT_TRUE(ach().allowPause(reason)) << "enough frames ran";
    host().avInfo.timing.fps = fps;
}

TEST_F(AchHardcore, TheCleanRestartResetsOrReloadsAndRetriesWhatWasRefused)
{
    const std::string reload = "[ach] hardcore on: reloading the game to close the GDB stub\n";
    const std::string retry = "[ach] hardcore on: the restart gave up (core halted), retrying\n";
    struct Case {
        const char *name;
        const char *giveUps;  // CX_TEST_RESTART_GIVEUPS
        bool gdbStub;
        bool closed;        // the game closed before the restart
        int pumpsToComplete;
        int resets, reloads;
        bool reloadLine, retryLine;
    };
    // giveUps is the number of refused attempts, so "2" completes on the third pump and "1" on the
    // second; with the GDB stub on, the restart is a reload instead of a reset, and a closed game
    // needs neither.
    const Case cases[] = {
        {"reset", "0", false, false, 1, 1, 0, false, false},
        {"reload for the GDB stub", "0", true, false, 1, 0, 1, true, false},
        {"reset refused twice", "2", false, false, 3, 1, 0, false, true},
        {"reload refused once", "1", true, false, 2, 0, 1, true, true},
        {"game closed first", "0", false, true, 1, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is set before Restart because the new application reads its refusals at its
        // first restart.
        ScopedEnvVar giveUps("CX_TEST_RESTART_GIVEUPS", c.giveUps);
        Restart();
        OpenGame();
        if (c.closed)
            Quietly([&] { app->closeContent(); });
        app->gdbStubEnabled = c.gdbStub;
        scripted::record().cheatCalls.clear();
        const int resets = scripted::record().resetCalls;
        const int loads = scripted::record().loadCalls;
        QueueReset();
        std::string err;
        // The restart counts only on the last pump, and the request stays set on each pump before
        // it, so each refusal leaves it pending for the next pump.
        for (int pump = 1; pump <= c.pumpsToComplete; ++pump) {
            err += Quietly([&] { ach().pump(); });
            EXPECT_EQ(ach().cleanRestarts, pump == c.pumpsToComplete ? 1 : 0) << "pump " << pump;
            EXPECT_EQ(ach().resetRequested, pump < c.pumpsToComplete) << "pump " << pump;
        }
        EXPECT_EQ(CheatResets(), 1u) << "one cheat reset, whatever the retries";
        EXPECT_EQ(scripted::record().resetCalls - resets, c.resets);
        EXPECT_EQ(scripted::record().loadCalls - loads, c.reloads);
        // Counts every occurrence of a line in what was printed; searching on from one past each
        // match finds each one.
        auto count = [&](const std::string &line) {
            size_t n = 0;
            for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
                ++n;
            return n;
        };
        // The reload line and the retry line each appear once, even when the restart was refused
        // twice.
        EXPECT_EQ(count(reload), c.reloadLine ? 1u : 0u) << err;
        EXPECT_EQ(count(retry), c.retryLine ? 1u : 0u) << err;
        // Both flags are cleared once the restart completes, so the next restart starts fresh.
        EXPECT_FALSE(ach().restartIssued);
        EXPECT_FALSE(ach().restartRetryLogged);
    }
}

TEST_F(AchHardcore, AHaltedGameWaitsForItsRestartAndNoApplicationNeedsNone)
{
    OpenGame();
    // While halted, the pump leaves the request pending and does no cheat reset; once released,
    // the next pump completes it.
    app->debug.halted = true;  // held by the debugger, no emulation thread
    QueueReset();
    Quietly([&] { ach().pump(); });
    EXPECT_TRUE(ach().resetRequested);
    EXPECT_EQ(CheatResets(), 0u) << "nothing done yet";
    app->debug.halted = false;
    Quietly([&] { ach().pump(); });
    EXPECT_FALSE(ach().resetRequested);
    EXPECT_EQ(ach().cleanRestarts, 1);
    EXPECT_EQ(CheatResets(), 1u);

    // An Achievements with no application completes the restart in one step, counting it and still
    // resetting the cheats, which makes the fixture's count 2.
    cx::Achievements alone;
    alone.resetRequested = true;
    alone.cleanRestartStep();
    EXPECT_EQ(alone.cleanRestarts, 1);
    EXPECT_FALSE(alone.resetRequested);
    EXPECT_EQ(CheatResets(), 2u) << "the cheat reset still runs";
}

TEST_F(AchHardcore, FramesOutsideHardcoreCountUntilTheNextLoadOrReset)
{
    OpenGame();
    EXPECT_FALSE(ach().softcoreSinceBoot.load());
    // A frame run outside hardcore marks the run as softcore; a reset and a new load both clear
    // the mark.
    ach().afterFrame();
    EXPECT_TRUE(ach().softcoreSinceBoot.load());
    Quietly([&] { app->reset(); });
    EXPECT_FALSE(ach().softcoreSinceBoot.load()) << "a reset";
    ach().afterFrame();
    OpenGame();
    EXPECT_FALSE(ach().softcoreSinceBoot.load()) << "a load";

    // These flags make hardcore active, so the frame leaves the mark cleared.
    ach().hardcoreWanted = true;
    ach().signingIn = true;
    ach().gameLoading = true;
    Quietly([&] { ach().afterFrame(); });
    EXPECT_FALSE(ach().softcoreSinceBoot.load()) << "a hardcore frame";
}

TEST_F(AchHardcore, OurCoreHasItsOwnListOfDisallowedOptions)
{
    // The list for this core disallows only corvane_pal set to enabled among the values checked;
    // the other names, an empty name and null get no list.
    const rc_disallowed_setting_t *list = cx::achDisallowedSettings(CX_CORE_NAME);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(rc_libretro_is_setting_allowed(list, "corvane_pal", "enabled"));
    EXPECT_TRUE(rc_libretro_is_setting_allowed(list, "corvane_pal", "disabled"));
    EXPECT_TRUE(rc_libretro_is_setting_allowed(list, "corvane_widescreen", "enabled"));

    EXPECT_EQ(cx::achDisallowedSettings("Corvane2"), nullptr);
    EXPECT_EQ(cx::achDisallowedSettings("Scripted"), nullptr);
    EXPECT_EQ(cx::achDisallowedSettings(""), nullptr);
    EXPECT_EQ(cx::achDisallowedSettings(nullptr), nullptr);

    OpenGame();  // the scripted core: no list, every option allowed
    // With no list for the scripted core, checkSettings sets settingsOk back to true and clears a
    // stale blocked setting.
    ach().settingsOk = false;
    ach().blockedSetting = "stale";
    ach().checkSettings();
    EXPECT_TRUE(ach().settingsOk.load());
    EXPECT_EQ(ach().blockedSetting, "");
}

}  // namespace
