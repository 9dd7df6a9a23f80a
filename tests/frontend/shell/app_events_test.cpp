// The App's event routing and hotkeys with the scripted core, on a headless
// App: synthetic SDL events go through handleEvent exactly as the loop and
// the headless runner hand them over. Payloads the router must free are
// checked for leaks by the sanitizer pass.
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"

#include "desktop/events.h"
#include "input/remap.h"
#include "shell/app.h"
#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

namespace {

class AppEventRouting : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        DialogCalls().clear();
        scripted::script().stateSize = 64;
    }
    void TearDown() override
    {
        DialogCalls().clear();
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
        app.openFileDialog = RecordDialogCall;
    }

    // A hidden window of SDL's dummy video driver, for the commands that
    // need one (the App destroys it at shutdown).
    static void GiveWindow(cx::App &app)
    {
        app.window = SDL_CreateWindow("events", 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(app.window, nullptr) << SDL_GetError();
    }

    static void Route(cx::App &app, const SDL_Event &event)
    {
        testing::internal::CaptureStderr();
        app.handleEvent(event, true);
        testing::internal::GetCapturedStderr();
    }

    // A scancode the input manager gives a libretro key code; 0 when it
    // knows none.
    static SDL_Scancode GameKey(const cx::App &app)
    {
        for (int code = SDL_SCANCODE_A; code < SDL_SCANCODE_COUNT; ++code)
            if (app.input.retroKey((SDL_Scancode)code) != 0)
                return (SDL_Scancode)code;
        return SDL_SCANCODE_UNKNOWN;
    }
};

TEST_F(AppEventRouting, F6StepsTheSlotModuloTenAndSaysSo)
{
    struct Case {
        int32_t from;
        bool shift;
        int32_t to;
    };
    const Case cases[] = {{0, false, 1}, {9, false, 0}, {0, true, 9}, {5, true, 4}, {12, false, 3}, {-1, true, 8}};
    cx::App app;
    Start(app);
    for (const Case &c : cases) {
        app.currentSlot = c.from;
        app.notices.clear();
        TapKey(app, SDLK_F6, SDL_SCANCODE_F6, c.shift ? SDL_KMOD_LSHIFT : SDL_KMOD_NONE);
        EXPECT_EQ(app.currentSlot, c.to) << c.from << (c.shift ? " shift" : "");
        ASSERT_EQ(app.notices.size(), 1u);
        EXPECT_EQ(app.notices[0].text, "State slot " + std::to_string(c.to));
        EXPECT_DOUBLE_EQ(app.notices[0].duration, 1.2);
        EXPECT_EQ(app.notices[0].kind, 1);
    }
    // A held key repeats: only the press steps.
    app.currentSlot = 2;
    app.handleEvent(KeyEventOf(true, SDLK_F6, SDL_SCANCODE_F6, SDL_KMOD_NONE, true), true);
    EXPECT_EQ(app.currentSlot, 2);
    app.shutdown();
}

TEST_F(AppEventRouting, TabFastForwardsUntilReleasedOrTheFocusGoes)
{
    cx::App app;
    Start(app);
    app.handleEvent(KeyEventOf(true, SDLK_TAB, SDL_SCANCODE_TAB), true);
    EXPECT_TRUE(app.fastForward) << "Tab works without content";
    app.handleEvent(KeyEventOf(false, SDLK_TAB, SDL_SCANCODE_TAB), true);
    EXPECT_FALSE(app.fastForward);

    app.handleEvent(KeyEventOf(true, SDLK_TAB, SDL_SCANCODE_TAB), true);
    ASSERT_TRUE(app.fastForward);
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_FOCUS_LOST), true);
    EXPECT_FALSE(app.fastForward) << "the release goes to another window";
    app.shutdown();
}

TEST_F(AppEventRouting, AKeyUpReachesTheGameWhileAWithheldOrMenuKeyDownDoesNot)
{
    cx::App app;
    Start(app);
    const SDL_Scancode key = GameKey(app);
    if (key == SDL_SCANCODE_UNKNOWN) {
        app.shutdown();
        GTEST_SKIP() << "the input manager's keyboard code table is not in this build";
    }
    const uint32_t code = app.input.retroKey(key);
    OpenQuietly(app, cartridge("Game.j64"));
    scripted::record().keys.clear();

    // Pressed while the menu is closed, released after it opened: both reach
    // the game, so the key does not stick.
    app.handleEvent(KeyEventOf(true, SDLK_UNKNOWN, key), true);
    app.tvShell->menuOpen = true;
    app.handleEvent(KeyEventOf(false, SDLK_UNKNOWN, key), true);
    // Pressed while the menu is open: the menu's, not the game's.
    app.handleEvent(KeyEventOf(true, SDLK_UNKNOWN, key), true);
    app.tvShell->menuOpen = false;

    // A hold binding keeps the press from the game until the hold resolves.
    cx::Binding hold;
    hold.kind = cx::Binding::Key;
    hold.code = (int32_t)key;
    hold.hold = true;
    app.input.holds.setHoldInputs(0, {hold});
    cx::Binding held = hold;
    held.hold = false;
    app.input.holds.press(0, held, SDL_GetTicks());
    app.handleEvent(KeyEventOf(true, SDLK_UNKNOWN, key), true);
    app.handleEvent(KeyEventOf(false, SDLK_UNKNOWN, key), true);

    const auto &keys = scripted::record().keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].down);
    EXPECT_FALSE(keys[1].down);
    EXPECT_FALSE(keys[2].down);
    for (const scripted::KeyEvent &k : keys) {
        EXPECT_EQ(k.keycode, code);
        EXPECT_EQ(k.character, 0u);
        EXPECT_EQ(k.modifiers, 0u);
    }
    app.shutdown();
}

TEST_F(AppEventRouting, AKeyWithoutALibretroCodeSendsNothing)
{
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("Game.j64"));
    scripted::record().keys.clear();
    ASSERT_EQ(app.input.retroKey(SDL_SCANCODE_UNKNOWN), 0u);
    TapKey(app, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN);
    EXPECT_TRUE(scripted::record().keys.empty());
    app.shutdown();
}

TEST_F(AppEventRouting, EscapeOnlyLeavesFullScreen)
{
    cx::App app;
    Start(app);
    TapKey(app, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_TRUE(app.menuPinned);
    EXPECT_TRUE(app.notices.empty());

    app.setFullscreen(true);
    ASSERT_TRUE(app.fullscreen);
    TapKey(app, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(app.fullscreen);
    app.shutdown();
}

TEST_F(AppEventRouting, AltReturnAndF11FlipFullScreenAndTheMenuBarHidesByTheSetting)
{
    cx::App app;
    Start(app);
    app.settings.fullscreenAutohideMenu = true;
    TapKey(app, SDLK_RETURN, SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_TRUE(app.autoHideActive);
    EXPECT_FALSE(app.menuPinned);
    EXPECT_TRUE(app.tvToldFullscreen);
    TapKey(app, SDLK_F11, SDL_SCANCODE_F11);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_FALSE(app.autoHideActive);
    EXPECT_TRUE(app.menuPinned) << "the menu bar is back as it was";
    EXPECT_FALSE(app.tvToldFullscreen);
    // Return alone is no hotkey.
    TapKey(app, SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_FALSE(app.fullscreen);
    app.shutdown();
}

// Through SDL's own queue and window, as the loop sees them: the hotkey
// asks for full screen and the window's report comes back through the
// router. (SDL's dummy video driver carries full screen out itself; on X11
// it is the window manager's job, and the test display has none.)
TEST_F(AppEventRouting, AltReturnPushedThroughSdlEntersFullScreenAndTheWindowReportsIt)
{
    cx::App app;
    Start(app);
    GiveWindow(app);
    // A hidden window only takes full screen once shown.
    ASSERT_TRUE(SDL_ShowWindow(app.window)) << SDL_GetError();
    app.settings.fullscreenAutohideMenu = true;
    const SDL_WindowID id = SDL_GetWindowID(app.window);
    auto push = [id](SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mod) {
        for (bool down : {true, false}) {
            SDL_Event event = KeyEventOf(down, key, scancode, mod);
            event.key.windowID = id;
            ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
        }
    };
    // Routes what SDL has queued; counts the window's reports of the kind.
    auto drain = [&app](SDL_EventType report) {
        int reports = 0;
        for (int round = 0; round < 3; ++round) {
            SDL_SyncWindow(app.window);
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                reports += event.type == report;
                app.handleEvent(event, true);
            }
        }
        return reports;
    };
    drain(SDL_EVENT_WINDOW_ENTER_FULLSCREEN);

    push(SDLK_RETURN, SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
    EXPECT_EQ(drain(SDL_EVENT_WINDOW_ENTER_FULLSCREEN), 1);
    EXPECT_NE(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_TRUE(app.autoHideActive);
    EXPECT_FALSE(app.menuPinned);
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(app.window));
    ASSERT_NE(mode, nullptr) << SDL_GetError();
    int w = 0, h = 0;
    SDL_GetWindowSize(app.window, &w, &h);
    EXPECT_EQ(w, mode->w);
    EXPECT_EQ(h, mode->h);

    push(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE);
    EXPECT_EQ(drain(SDL_EVENT_WINDOW_LEAVE_FULLSCREEN), 1);
    EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_FALSE(app.autoHideActive);
    EXPECT_TRUE(app.menuPinned);
    app.shutdown();
}

TEST_F(AppEventRouting, F1InFullScreenPinsTheMenuBarAndLeavingRestoresIt)
{
    cx::App app;
    Start(app);
    // Windowed: a plain flip.
    TapKey(app, SDLK_F1, SDL_SCANCODE_F1);
    EXPECT_FALSE(app.menuPinned);
    TapKey(app, SDLK_F1, SDL_SCANCODE_F1);
    EXPECT_TRUE(app.menuPinned);

    // Full screen with auto-hide off: the bar stays; F1 flips it.
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_ENTER_FULLSCREEN), true);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_TRUE(app.menuPinned);
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_LEAVE_FULLSCREEN), true);

    // Auto-hide on: the window reports full screen and the bar hides; the
    // first F1 shows it, the next hides it, leaving puts back the state from
    // before full screen.
    app.settings.fullscreenAutohideMenu = true;
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_ENTER_FULLSCREEN), true);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_TRUE(app.autoHideActive);
    EXPECT_FALSE(app.menuPinned);
    TapKey(app, SDLK_F1, SDL_SCANCODE_F1);
    EXPECT_TRUE(app.menuPinned);
    EXPECT_TRUE(app.pinnedByKey);
    TapKey(app, SDLK_F1, SDL_SCANCODE_F1);
    EXPECT_FALSE(app.menuPinned);
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_LEAVE_FULLSCREEN), true);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_FALSE(app.autoHideActive);
    EXPECT_FALSE(app.pinnedByKey);
    EXPECT_TRUE(app.menuPinned);

    // Hidden before full screen: hidden again after it.
    app.menuPinned = false;
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_ENTER_FULLSCREEN), true);
    TapKey(app, SDLK_F1, SDL_SCANCODE_F1);
    EXPECT_TRUE(app.menuPinned);
    app.handleEvent(WindowEventOf(SDL_EVENT_WINDOW_LEAVE_FULLSCREEN), true);
    EXPECT_FALSE(app.menuPinned);
    app.shutdown();
}

TEST_F(AppEventRouting, F8PausesAndResumesAndF5F7SaveAndLoadTheSlot)
{
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("Game.j64"));
    app.notices.clear();
    TapKey(app, SDLK_F8, SDL_SCANCODE_F8);
    EXPECT_TRUE(app.paused);
    EXPECT_TRUE(app.audio.paused.load());
    TapKey(app, SDLK_F8, SDL_SCANCODE_F8);
    EXPECT_FALSE(app.paused);
    ASSERT_EQ(app.notices.size(), 2u);
    EXPECT_EQ(app.notices[0].text, "Paused");
    EXPECT_EQ(app.notices[1].text, "Resumed");

    app.currentSlot = 4;
    EXPECT_FALSE(app.slotExists(4));
    testing::internal::CaptureStderr();
    TapKey(app, SDLK_F5, SDL_SCANCODE_F5);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.slotExists(4));
    const int before = scripted::record().unserializeCalls;
    testing::internal::CaptureStderr();
    TapKey(app, SDLK_F7, SDL_SCANCODE_F7);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().unserializeCalls, before + 1);
    app.shutdown();
}

TEST_F(AppEventRouting, MenuShortcutsNeedCtrlOrGui)
{
    cx::App app;
    Start(app);
    GiveWindow(app);
    app.settings.homeLibrary = false;

    // Letters alone do nothing here.
    for (SDL_Keycode key : {SDLK_COMMA, SDLK_L, SDLK_O})
        TapKey(app, key, SDL_GetScancodeFromKey(key, nullptr));
    EXPECT_FALSE(app.settingsWindowOpen);
    EXPECT_FALSE(app.library.visible);
    EXPECT_TRUE(DialogCalls().empty());

    for (SDL_Keymod mod : {SDL_KMOD_LCTRL, SDL_KMOD_RGUI}) {
        TapKey(app, SDLK_COMMA, SDL_SCANCODE_COMMA, mod);
        EXPECT_TRUE(app.settingsWindowOpen);
        TapKey(app, SDLK_COMMA, SDL_SCANCODE_COMMA, mod);
        EXPECT_FALSE(app.settingsWindowOpen) << "open Settings close";
        TapKey(app, SDLK_L, SDL_SCANCODE_L, mod);
        EXPECT_TRUE(app.library.visible);
        TapKey(app, SDLK_L, SDL_SCANCODE_L, mod);
        EXPECT_FALSE(app.library.visible);
    }
    TapKey(app, SDLK_O, SDL_SCANCODE_O, SDL_KMOD_LCTRL);
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].callback, &cx::App::dialogDone);

    // With the home screen and no game, the library's search box is asked
    // for instead of the window.
    app.settings.homeLibrary = true;
    TapKey(app, SDLK_L, SDL_SCANCODE_L, SDL_KMOD_LCTRL);
    EXPECT_TRUE(app.library.focusSearch);
    EXPECT_FALSE(app.library.visible);

    OpenQuietly(app, cartridge("Game.j64"));
    const int resets = scripted::record().resetCalls;
    testing::internal::CaptureStderr();
    TapKey(app, SDLK_R, SDL_SCANCODE_R);
    EXPECT_EQ(scripted::record().resetCalls, resets) << "R alone";
    TapKey(app, SDLK_R, SDL_SCANCODE_R, SDL_KMOD_LCTRL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().resetCalls, resets + 1);
    app.shutdown();
}

TEST_F(AppEventRouting, CtrlNStartsAnotherCopyThroughTheSpawner)
{
    static std::string seenDataDir;
    cx::App app;
    Start(app);
    app.dataDirArg = "/data/corvane/";
    app.spawnWindow = [](const std::string &dataDir, std::string &, const std::shared_ptr<cx::StartReport> &) {
        seenDataDir = dataDir;
        return true;
    };
    TapKey(app, SDLK_N, SDL_SCANCODE_N, SDL_KMOD_LCTRL);
    EXPECT_EQ(seenDataDir, "/data/corvane/");
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].text, "Opening another window...");
    app.shutdown();
}

TEST_F(AppEventRouting, EventsWithoutAPayloadAndUnknownCodesChangeNothing)
{
    cx::App app;
    Start(app);
    for (uint32_t code : {cx::kEventOpenFile, cx::kEventOpenWithState, cx::kEventOpenWithStatePrompt,
                          cx::kEventImportBios, cx::kEventAddDisc, cx::kEventIpsAction, cx::kEventFrameReady,
                          cx::kEventEndWait, cx::kEventNativeCommand, cx::fourCC("CXZZ"), 0u})
        Route(app, UserEventOf(code, nullptr, 1000));
    EXPECT_EQ(scripted::record().loadCalls, 0);
    EXPECT_TRUE(app.notices.empty());
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_FALSE(app.quitRequested);
    app.shutdown();
}

TEST_F(AppEventRouting, PayloadsAreTakenAndReleasedEvenWhenTheirOperationFails)
{
    cx::App app;
    Start(app);
    // A file that cannot open, a BIOS that is not one, a disc without a
    // game, an IPS action and a playlist launch of a missing playlist: each
    // payload is freed by the router (the sanitizer pass reports a leak).
    Route(app, UserEventOf(cx::kEventOpenFile, SDL_strdup(Path("missing.j64").c_str()), 1));
    EXPECT_FALSE(app.launchNoResume) << "cleared after the open";
    Route(app, UserEventOf(cx::kEventImportBios, SDL_strdup(Path("missing.rom").c_str()), 0));
    Route(app, UserEventOf(cx::kEventAddDisc, SDL_strdup(Path("missing.cue").c_str()), 0));
    Route(app, UserEventOf(cx::kEventIpsAction, SDL_strdup(Path("patch.ips").c_str()), 3));
    Route(app, UserEventOf(cx::kEventOpenWithStatePrompt,
                           new cx::PlaylistStateLaunch{Path("missing.m3u"), Path("missing.cue")}, 1002));
    Route(app, UserEventOf(cx::kEventOpenWithState, SDL_strdup(Path("missing.j64").c_str()), 1001));
    EXPECT_FALSE(app.host.isLoaded());
    app.shutdown();
}

TEST_F(AppEventRouting, AnOpenEventCarriesItsNoResumeFlagOnlyThroughTheOpen)
{
    cx::App app;
    Start(app);
    bool flagDuringOpen = false;
    scripted::script().onLoad = [&] { flagDuringOpen = app.launchNoResume; };
    const std::string game = cartridge("Game.j64");
    Route(app, UserEventOf(cx::kEventOpenFile, SDL_strdup(game.c_str()), 1));
    EXPECT_EQ(scripted::record().lastPath, game);
    EXPECT_TRUE(flagDuringOpen);
    EXPECT_FALSE(app.launchNoResume);
    app.shutdown();
}

TEST_F(AppEventRouting, ANativeCommandEventRunsTheCommand)
{
    cx::App app;
    Start(app);
    GiveWindow(app);
    // A command out of range is no command: nothing runs.
    Route(app, UserEventOf(cx::kEventNativeCommand, (void *)(intptr_t)99, 0));
    EXPECT_TRUE(DialogCalls().empty());

    cx::platform::postCommand(cx::platform::Cmd::AddDisc, 0);
    const std::vector<SDL_Event> events = TakeUserEvents();
    ASSERT_EQ(events.size(), 1u);
    Route(app, events[0]);
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].callback, &cx::App::discDialogDone);
    app.shutdown();
}

TEST_F(AppEventRouting, DroppedFilesOpenAndTheDropPositionIsKept)
{
    cx::App app;
    Start(app);
    SDL_Event position;
    SDL_zero(position);
    position.type = SDL_EVENT_DROP_POSITION;
    position.drop.x = 120.0f;
    position.drop.y = 64.5f;
    Route(app, position);
    EXPECT_FLOAT_EQ(app.dropX, 120.0f);
    EXPECT_FLOAT_EQ(app.dropY, 64.5f);

    // No library shows a tile here: a picture is an ordinary drop.
    const std::string game = cartridge("Game.j64");
    SDL_Event drop;
    SDL_zero(drop);
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.data = game.c_str();
    Route(app, drop);
    EXPECT_EQ(scripted::record().lastPath, game);

    // A drop without a file does nothing.
    drop.drop.data = nullptr;
    const int loads = scripted::record().loadCalls;
    Route(app, drop);
    EXPECT_EQ(scripted::record().loadCalls, loads);
    app.shutdown();
}

TEST_F(AppEventRouting, QuitAndCloseRequestsEndTheLoop)
{
    for (SDL_EventType type : {SDL_EVENT_QUIT, SDL_EVENT_WINDOW_CLOSE_REQUESTED}) {
        cx::App app;
        Start(app);
        app.handleEvent(WindowEventOf(type), true);
        EXPECT_TRUE(app.quitRequested) << type;
        app.shutdown();
    }
}

TEST_F(AppEventRouting, InputEventsStampTheFirstInputOnly)
{
    cx::App app;
    Start(app);
    SDL_Event move;
    SDL_zero(move);
    move.type = SDL_EVENT_MOUSE_MOTION;
    move.motion.timestamp = 5000;
    app.handleEvent(move, true);
    EXPECT_EQ(app.pendingKeyNs, 5000u);
    SDL_Event key = KeyEventOf(true, SDLK_X, SDL_SCANCODE_X);
    key.key.timestamp = 9000;
    app.handleEvent(key, true);
    EXPECT_EQ(app.pendingKeyNs, 5000u) << "the first one since the last poll";
    app.pendingKeyNs = 0;
    SDL_Event theme = WindowEventOf(SDL_EVENT_SYSTEM_THEME_CHANGED);
    theme.common.timestamp = 7000;
    app.handleEvent(theme, true);
    EXPECT_EQ(app.pendingKeyNs, 0u) << "not an input event";
    app.shutdown();
}

}  // namespace
