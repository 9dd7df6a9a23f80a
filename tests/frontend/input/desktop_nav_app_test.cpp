// The desktop gamepad navigation in the application: when the pad drives the
// library, which gamepad and mouse events it takes, the one-time TV hint,
// Dear ImGui's navigation flags, and the per-frame step that resets on a
// change of context and sends intents to the focus model or to a popup.
#include "input/desktop_nav_app.h"

#include "input/tv_more_settings.h"
#include "tests/frontend/input/desk_pad_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"
#include "tv/tv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using DeskPadIntents = std::vector<cx::tv::Intent>;
using DeskPadKeys = std::vector<std::pair<ImGuiKey, bool>>;

// Fixture for the application-level pad tests. Each test gets a new App from DeskPadAppTest's
// SetUp, so settings changed in one test do not carry over to the next.
class DeskPadApp : public DeskPadAppTest
{
protected:
    // A grid of three games on the home screen.
    void InstallGrid()
    {
        // Installs one row of three grid items under the screen key "0", with three columns. The
        // focus starts on g1, so one Right press lands on g2, which is what
        // IntentsBecomeLibraryCommandsForTheFocusedItem expects.
        cx::DeskLists lists;
        lists.grid = {{"g1", "Alpha"}, {"g2", "Bravo"}, {"g3", "Charlie"}};
        lists.cols = 3;
        app->deskPad.nav.setLists("0", lists);
    }
};

// One row of the active-state table. The first four flags describe the library and the game, and
// the next three are the TV and binding-capture states. window picks at most one open window, and
// active is what deskPadActive should return.
struct DeskPadActiveCase {
    const char *what;
    bool homeLibrary, libraryShown, loaded, paused;
    bool tvOn, tvMenu, capture;
    int window; // 0 none, 1 Settings, 2 Save states, 3 Cheats, 4 About, 5 keypad, 6 theme editor,
                // 7 Netplay, 8 server library
    bool active;
};

// One row of the event table: used is what deskPadHandleEvent should return for the event.
struct DeskPadEventCase {
    const char *what;
    SDL_Event event;
    bool used;
    int activity; // added by the event
};

}  // namespace

TEST_F(DeskPadApp, ActiveOnlyWhileTheLibraryIsOnScreenAndNothingElseTakesThePad)
{
    // The table expects the pad only while a library is on screen and no game runs unpaused. The
    // home library counts only when no content is loaded, while a paused game needs the library
    // window itself. Any TV state, binding capture or listed window turns the pad off.
    const DeskPadActiveCase cases[] = {
        {"home screen shows the library", true, false, false, false, false, false, false, 0, true},
        {"no home library, window hidden", false, false, false, false, false, false, false, 0, false},
        {"library window without a game", false, true, false, false, false, false, false, 0, true},
        {"running game, library shown", true, true, true, false, false, false, false, 0, false},
        {"paused game, library shown", true, true, true, true, false, false, false, 0, true},
        {"paused game, library hidden", true, false, true, true, false, false, false, 0, false},
        {"TV mode on", true, true, false, false, true, false, false, 0, false},
        {"TV menu open", true, true, false, false, false, true, false, 0, false},
        {"binding capture", true, true, false, false, false, false, true, 0, false},
        {"Settings window", true, true, false, false, false, false, false, 1, false},
        {"Save states window", true, true, false, false, false, false, false, 2, false},
        {"Cheats window", true, true, false, false, false, false, false, 3, false},
        {"About box", true, true, false, false, false, false, false, 4, false},
        {"keypad overlay", true, true, false, false, false, false, false, 5, false},
        {"theme editor", true, true, false, false, false, false, false, 6, false},
        {"Netplay window", true, true, false, false, false, false, false, 7, false},
        {"server library", true, true, false, false, false, false, false, 8, false},
    };
    // One App serves every row, so each row sets every flag the rule reads, including clearing the
    // windows it does not open.
    for (const DeskPadActiveCase &c : cases) {
        cx::App &a = *app;
        a.settings.homeLibrary = c.homeLibrary;
        a.library.visible = c.libraryShown;
        host().contentLoaded = c.loaded;
        a.paused = c.paused;
        a.tvMode.setOn(c.tvOn);
        a.tvShell->menuOpen = c.tvMenu;
        a.input.capture.active = c.capture;
        a.settingsWindowOpen = c.window == 1;
        a.statesWindowOpen = c.window == 2;
        a.cheatsOpen = c.window == 3;
        a.aboutOpen = c.window == 4;
        a.input.keypadOverlay.open = c.window == 5;
        a.showThemeEditor = c.window == 6;
        a.netplayOpen = c.window == 7;
        a.servers.showServerLibrary = c.window == 8;
        // c.what labels the failing row, since all rows share one loop.
        EXPECT_EQ(cx::deskPadActive(a), c.active) << c.what;
    }
    app->input.capture.active = false;
}

TEST_F(DeskPadApp, AnOpenPopupBlocksThePadUnlessThePadWorksIt)
{
    // The harness supplies the Dear ImGui context and frame that the popup check reads.
    ImGuiHarness ui;
    ui.beginFrame();
    EXPECT_TRUE(cx::deskPadActive(*app));
    // An open popup on its own blocks the pad, even though nothing else in the app has changed.
    ImGui::OpenPopup("tile menu");
    EXPECT_FALSE(cx::deskPadActive(*app));
    // Marking the popup as one the pad opened lifts the block again.
    app->deskPad.popup = true;
    EXPECT_TRUE(cx::deskPadActive(*app));
    ui.endFrame();
}

TEST_F(DeskPadApp, EventsAreLeftAloneWhileThePadDrivesNothing)
{
    app->settings.homeLibrary = false; // no library on screen
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 100));
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_LEFTY, 30000), 100));
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000), 100));
    // Nothing was counted, the focus stays hidden, and no intent waits in the queue even long
    // after the presses.
    EXPECT_EQ(app->deskPad.activity, 0);
    EXPECT_FALSE(app->deskPad.nav.focusVisible);
    EXPECT_TRUE(app->deskPad.input.take(200).empty());
}

TEST_F(DeskPadApp, PadEventsCountActivityAndAreUsedByTheirKindAndSize)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off; // no hint in this test
    // A trigger is used at 5000 but counts as activity only at 8000, and the left stick counts
    // only from a magnitude of 16000. Start, Guide and the right stick are not used, although the
    // right stick still sets deskPad.stick.
    const DeskPadEventCase cases[] = {
        {"A press", Button(SDL_GAMEPAD_BUTTON_SOUTH, true), true, 1},
        {"A release", Button(SDL_GAMEPAD_BUTTON_SOUTH, false), false, 0},
        {"Start press", Button(SDL_GAMEPAD_BUTTON_START, true), false, 0},
        {"Start release", Button(SDL_GAMEPAD_BUTTON_START, false), false, 0},
        {"Guide (no intent)", Button(SDL_GAMEPAD_BUTTON_GUIDE, true), false, 0},
        {"Back (search)", Button(SDL_GAMEPAD_BUTTON_BACK, true), true, 1},
        {"RT at 5000", Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 5000), true, 0},
        {"RT at 8000", Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 8000), true, 1},
        {"left stick at 15999", Axis(SDL_GAMEPAD_AXIS_LEFTX, 15999), true, 0},
        {"left stick at -16000", Axis(SDL_GAMEPAD_AXIS_LEFTX, -16000), true, 1},
        {"right stick across", Axis(SDL_GAMEPAD_AXIS_RIGHTX, 30000), false, 0},
        {"right stick down", Axis(SDL_GAMEPAD_AXIS_RIGHTY, 16384), false, 0},
    };
    // Activity is measured as the change per row, because earlier rows leave their counts behind.
    for (const DeskPadEventCase &c : cases) {
        const int before = app->deskPad.activity;
        EXPECT_EQ(cx::deskPadHandleEvent(*app, c.event, 100), c.used) << c.what;
        EXPECT_EQ(app->deskPad.activity - before, c.activity) << c.what;
    }
    EXPECT_TRUE(app->deskPad.nav.focusVisible);
    // The last right-stick move, 16384, stays in stick as about half of full deflection, even
    // though that event returned false.
    EXPECT_NEAR(app->deskPad.stick, 0.5f, 0.001f);
}

TEST_F(DeskPadApp, ATriggerPressesItsIntentAt8000NotAt5000)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    // RT is the next-letter-page button: at 5000 it queues nothing, and at 8000 it queues one
    // PageNext.
    cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 5000), 100);
    EXPECT_TRUE(app->deskPad.input.take(101).empty());
    cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 8000), 102);
    EXPECT_EQ(app->deskPad.input.take(103), (DeskPadIntents{cx::tv::Intent::PageNext}));
}

TEST_F(DeskPadApp, TheMouseHidesTheFocusUntilThePadIsUsedAgain)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    // A frame is run first so the pad is active before the presses.
    cx::deskPadFrame(*app, 10); // becomes active
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true), 100);
    EXPECT_TRUE(cx::deskPadShown(*app));
    // Mouse events return false, so they still reach the rest of the app, but they hide the focus
    // until the next pad press shows it again.
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Plain(SDL_EVENT_MOUSE_MOTION), 110));
    EXPECT_FALSE(cx::deskPadShown(*app));
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_UP, true), 120);
    EXPECT_TRUE(cx::deskPadShown(*app));
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Plain(SDL_EVENT_MOUSE_BUTTON_DOWN), 130));
    EXPECT_FALSE(cx::deskPadShown(*app));
}

TEST_F(DeskPadApp, LosingFocusOrThePadForgetsWhatWasHeld)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    // A held A and a held right stick must not outlive a loss of window focus: afterwards no
    // intent is queued and stick is back to zero.
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 100);
    cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_RIGHTY, 32767), 100);
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Plain(SDL_EVENT_WINDOW_FOCUS_LOST), 101));
    EXPECT_TRUE(app->deskPad.input.take(102).empty());
    EXPECT_EQ(app->deskPad.stick, 0.0f);

    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true), 200);
    cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_LEFTX, 30000), 200);
    cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_RIGHTY, -32767), 200);
    EXPECT_FALSE(app->deskPad.input.take(201).empty());
    // Removing the pad clears the held D-pad, left stick and right stick in the same way; the take
    // at 3000, long after the presses, checks that nothing repeats.
    EXPECT_FALSE(cx::deskPadHandleEvent(*app, Removed(), 202));
    EXPECT_EQ(app->deskPad.stick, 0.0f);
    EXPECT_TRUE(app->deskPad.input.take(3000).empty()) << "nothing repeats after the pad went";
}

TEST_F(DeskPadApp, TheFirstPadPressShowsTheTvHintOnceAndStoresIt)
{
    // Starting the app headless leaves the TV setting on Manual, the setting the hint needs.
    StartHeadlessApp(*app, Path("data"));
    ASSERT_EQ(app->settings.tvSetting, cx::tv::TvSetting::Manual);
    // The expected text comes from the same helper, fed with this pad's TV menu binding and the
    // keyboard's TV menu key.
    const std::string want =
        cx::tv::firstUseHint(app->input.tvMenuBindingText(kPad), app->input.tvMenuKeyText(), false);
    const uint64_t before = app->toastCount;

    EXPECT_TRUE(cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 100));
    ASSERT_EQ(app->toastCount, before + 1);
    EXPECT_EQ(app->notices.back().text, want);
    EXPECT_EQ(app->notices.back().duration, 6.0);
    EXPECT_EQ(app->notices.back().kind, 1);
    EXPECT_EQ(want.rfind("Press ", 0), 0u);
    // The shown flag is set in the config and written to the config file straight away, not only
    // at exit.
    EXPECT_TRUE(app->config.getBool("ui.tv_hint_shown", false));
    std::ifstream saved(app->config.path);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ui.tv_hint_shown=1"), std::string::npos) << "saved at once";

    // A release and a second press in the same run give no second toast.
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, false), 150);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 200);
    EXPECT_EQ(app->toastCount, before + 1) << "once per run";
}

TEST_F(DeskPadApp, NoTvHintWhenStoredOrWhenTvModeIsNotManual)
{
    const uint64_t before = app->toastCount;
    // A flag already stored in the config suppresses the hint.
    app->config.setBool("ui.tv_hint_shown", true);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 100);
    EXPECT_EQ(app->toastCount, before);

    app->config.setBool("ui.tv_hint_shown", false);
    // With the TV setting on Auto no hint is given, and tvHintGiven stays false.
    app->settings.tvSetting = cx::tv::TvSetting::Auto;
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_EAST, true), 200);
    EXPECT_EQ(app->toastCount, before);
    EXPECT_FALSE(app->tvHintGiven);
    // Start is not the pad's to use, so it gives no hint either.
    app->settings.tvSetting = cx::tv::TvSetting::Manual;
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_START, true), 300);
    EXPECT_EQ(app->toastCount, before);
}

TEST_F(DeskPadApp, DearImGuiNavigationIsOnForPadPopupsAndTheLiveTvSettingsWindow)
{
    ImGuiHarness ui;
    ImGuiIO &io = ImGui::GetIO();
    // Reports whether a given config flag is set in Dear ImGui's IO.
    const auto flagsOn = [&](ImGuiConfigFlags flag) { return (io.ConfigFlags & flag) != 0; };

    // Nothing: everything off.
    cx::deskPadBeforeNewFrame(*app);
    // With nothing open, no navigation flag is set, nor the gamepad backend flag or the
    // always-visible cursor.
    EXPECT_FALSE(flagsOn(ImGuiConfigFlags_NavEnableGamepad));
    EXPECT_FALSE(flagsOn(ImGuiConfigFlags_NavEnableKeyboard));
    EXPECT_FALSE(io.BackendFlags & ImGuiBackendFlags_HasGamepad);
    EXPECT_FALSE(io.ConfigNavCursorVisibleAlways);

    // The live TV settings window: gamepad and keyboard.
    app->tvMode.setOn(true);
    // The TV settings window opened in TV mode turns on gamepad and keyboard navigation, the
    // gamepad backend flag and an always-visible cursor.
    cx::tvMoreSettingsOpen(*app);
    cx::deskPadBeforeNewFrame(*app);
    EXPECT_TRUE(flagsOn(ImGuiConfigFlags_NavEnableGamepad));
    EXPECT_TRUE(flagsOn(ImGuiConfigFlags_NavEnableKeyboard));
    EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasGamepad);
    EXPECT_TRUE(io.ConfigNavCursorVisibleAlways);
    // The window is closed by hand: both the window flag and the from-TV flag are cleared, and TV
    // mode is turned off.
    app->settingsWindowOpen = false;
    app->settingsFromTv = false;
    app->tvMode.setOn(false);

    // Leaving it hides the navigation cursor.
    ImGui::GetCurrentContext()->NavCursorVisible = true;
    // The cursor was forced visible first, so this check shows that leaving the window hides it,
    // as well as turning keyboard navigation off.
    cx::deskPadBeforeNewFrame(*app);
    EXPECT_FALSE(io.ConfigNavCursorVisibleAlways);
    EXPECT_FALSE(ImGui::GetCurrentContext()->NavCursorVisible);
    EXPECT_FALSE(flagsOn(ImGuiConfigFlags_NavEnableKeyboard));

    // A library popup the pad opened: gamepad only.
    ui.beginFrame();
    // A real popup is opened and drawn, so Dear ImGui's popup stack is not empty when the flags
    // are chosen.
    ImGui::OpenPopup("tile menu");
    ImGui::BeginPopup("tile menu");
    ImGui::EndPopup();
    ui.endFrame();
    // A popup the pad opened turns on gamepad navigation only; keyboard navigation stays off.
    app->deskPad.popup = true;
    cx::deskPadBeforeNewFrame(*app);
    EXPECT_TRUE(flagsOn(ImGuiConfigFlags_NavEnableGamepad));
    EXPECT_FALSE(flagsOn(ImGuiConfigFlags_NavEnableKeyboard));
    // The same popup opened by the mouse: off.
    app->deskPad.popup = false;
    cx::deskPadBeforeNewFrame(*app);
    EXPECT_FALSE(flagsOn(ImGuiConfigFlags_NavEnableGamepad));
}

TEST_F(DeskPadApp, IntentsBecomeLibraryCommandsForTheFocusedItem)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    InstallGrid();
    // The first frame makes the pad active and, outside popup mode, turns long press on.
    cx::deskPadFrame(*app, 10);
    ASSERT_TRUE(app->deskPad.active);
    EXPECT_TRUE(app->deskPad.input.longPress) << "long press is on outside popup mode";

    // Right moves the focus from g1 to g2 without giving a command, A then activates g2, and RB
    // asks for the next tab.
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true), 100);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT, false), 101);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 102);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, false), 103);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true), 104);
    // The queued intents become commands only in the frame, in the order they were pressed.
    cx::deskPadFrame(*app, 110);
    ASSERT_EQ(app->deskPad.commands.size(), 2u);
    EXPECT_EQ(app->deskPad.commands[0].kind, cx::DeskCmd::Activate);
    EXPECT_EQ(app->deskPad.commands[0].key, "g2");
    EXPECT_EQ(app->deskPad.commands[1].kind, cx::DeskCmd::TabNext);
}

TEST_F(DeskPadApp, AChangeOfTabDropsPendingCommandsAndStopsAHeldDirection)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    InstallGrid();
    cx::deskPadFrame(*app, 10);
    // The D-pad stays held while RB requests a tab change.
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true), 100);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true), 100);
    // The frame moves the focus to index 1 and leaves only the tab command pending.
    cx::deskPadFrame(*app, 110);
    ASSERT_EQ(app->deskPad.commands.size(), 1u);
    EXPECT_TRUE(app->deskPad.nav.focused(cx::DeskGrid, 1));
    // The library window carries out the tab command: the tab changes while
    // the direction is still held.
    app->library.section = 1;
    // On seeing the new section, the frame drops the pending command and asks for no scroll.
    cx::deskPadFrame(*app, 600);
    EXPECT_TRUE(app->deskPad.commands.empty());
    EXPECT_FALSE(app->deskPad.nav.scrollRequest);
    // The D-pad, still held, gives no move in the new tab, so the focus is still on index 1 at
    // 1200.
    cx::deskPadFrame(*app, 1200);
    EXPECT_TRUE(app->deskPad.nav.focused(cx::DeskGrid, 1)) << "the held direction did not repeat into the new tab";
    EXPECT_TRUE(app->deskPad.commands.empty());
}

TEST_F(DeskPadApp, InPopupModeIntentsBecomeDearImGuiKeys)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    ImGuiHarness ui;
    InstallGrid();
    ui.beginFrame();
    // The popup is opened and drawn so that it is on Dear ImGui's stack when the frame checks for
    // it.
    ImGui::OpenPopup("tile menu");
    ImGui::BeginPopup("tile menu");
    ImGui::EndPopup();
    ui.endFrame();
    // The pad owns this popup, so the frame runs in popup mode, with long press off.
    app->deskPad.popup = true;
    cx::deskPadFrame(*app, 10);
    ASSERT_TRUE(app->deskPad.active);
    EXPECT_FALSE(app->deskPad.input.longPress) << "no long press in popup mode";
    // Keys queued before the presses are thrown away, so only the keys from the presses are
    // compared.
    TakeQueuedKeys();

    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_UP, true), 100);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_UP, false), 100);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 101);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_NORTH, true), 102);
    cx::deskPadHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_RIGHTY, 30000), 103);
    // In popup mode, a single A press becomes both a press and a release of the face-down key in
    // the same frame. Y and the right stick give no key, and stick stays at zero.
    cx::deskPadFrame(*app, 110);
    EXPECT_EQ(TakeQueuedKeys(), (DeskPadKeys{{ImGuiKey_GamepadDpadUp, true},
                                             {ImGuiKey_GamepadDpadUp, false},
                                             {ImGuiKey_GamepadFaceDown, true},
                                             {ImGuiKey_GamepadFaceDown, false}}));
    EXPECT_TRUE(app->deskPad.commands.empty());
    EXPECT_TRUE(app->deskPad.nav.focused(cx::DeskGrid, 0)) << "the focus model is left alone";
    EXPECT_EQ(app->deskPad.stick, 0.0f);

    // The popup closes: popup mode ends and the pad drives the grid again.
    ui.beginFrame();
    // Emptying the open popup stack makes sure Dear ImGui sees no popup at the next frame.
    ImGui::CloseCurrentPopup();
    ImGui::GetCurrentContext()->OpenPopupStack.resize(0);
    ui.endFrame();
    // Without a popup, the frame leaves popup mode and turns long press back on.
    cx::deskPadFrame(*app, 200);
    EXPECT_FALSE(app->deskPad.popup);
    EXPECT_TRUE(app->deskPad.input.longPress);
}

TEST_F(DeskPadApp, NothingIsTakenWhileInactive)
{
    app->settings.tvSetting = cx::tv::TvSetting::Off;
    InstallGrid();
    cx::deskPadFrame(*app, 10);
    cx::deskPadHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 100);
    // Opening the About box makes the next frame inactive: the focus is hidden and the queued A
    // gives no command.
    app->aboutOpen = true;
    cx::deskPadFrame(*app, 110);
    EXPECT_FALSE(app->deskPad.active);
    EXPECT_FALSE(cx::deskPadShown(*app));
    EXPECT_TRUE(app->deskPad.commands.empty());
}

TEST_F(DeskPadApp, TheTvHostNotesThePadThatGaveTheLatestInput)
{
    struct NoteCase {
        const char *what;
        SDL_Event event;
        SDL_JoystickID lastPad;
        bool fromPad;
    };
    // Only a button press, or a stick pushed beyond 16000 in magnitude, changes lastPadId. A
    // smaller stick move or a button release still marks the latest input as coming from a pad,
    // and a key press marks it as not.
    const NoteCase cases[] = {
        {"button press", Button(SDL_GAMEPAD_BUTTON_SOUTH, true, 5), 5, true},
        {"small stick move", Axis(SDL_GAMEPAD_AXIS_LEFTX, 16000, 6), 5, true},
        {"key press", Key(SDL_SCANCODE_K), 5, false},
        {"stick beyond 16000", Axis(SDL_GAMEPAD_AXIS_LEFTX, 16001, 6), 6, true},
        {"button release", Button(SDL_GAMEPAD_BUTTON_SOUTH, false, 7), 6, true},
        {"right stick pushed fully up", Axis(SDL_GAMEPAD_AXIS_RIGHTY, -32768, 8), 8, true},
    };
    for (const NoteCase &c : cases) {
        app->tvHost->noteInput(c.event);
        EXPECT_EQ(app->input.lastPadId, c.lastPad) << c.what;
        EXPECT_EQ(app->tvHost->lastInputPad, c.fromPad) << c.what;
    }
}
