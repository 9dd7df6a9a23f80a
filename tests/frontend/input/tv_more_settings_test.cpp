// The Settings window shown over TV mode: when it is live, which events it
// takes, how its intents reach Dear ImGui and close it, how it goes when the
// TV menu or TV mode goes, and its font scale.
#include "input/tv_more_settings.h"

#include "input/desktop_nav_app.h"
#include "tests/frontend/input/desk_pad_fixture.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TvMoreKeys = std::vector<std::pair<ImGuiKey, bool>>;

// Builds on the desk pad fixture. The helpers set only the state the live check reads before
// calling tvMoreSettingsOpen.
class TvMoreSettings : public DeskPadAppTest
{
protected:
    // Opened from the in-game menu of a loaded game.
    void OpenOverMenu()
    {
        // Live over the menu needs a loaded game and the TV menu open. TV mode itself stays off
        // here.
        host().contentLoaded = true;
        app->tvShell->menuOpen = true;
        cx::tvMoreSettingsOpen(*app);
    }
    // Opened from TV mode without a game.
    void OpenOverTvMode()
    {
        app->tvMode.setOn(true);
        cx::tvMoreSettingsOpen(*app);
    }
};

struct TvMoreLiveCase {
    bool fromTv, shown, menuOpen, tvOn, loaded;
    bool live;
};

struct TvMoreEventCase {
    const char *what;
    SDL_Event event;
    bool used;
};

}  // namespace

TEST_F(TvMoreSettings, LiveOnlyWhenOpenedFromTvModeAndTheMenuOrAGamelessTvModeStays)
{
    // The columns are: opened from TV, shown, menu open, TV mode on, game loaded, then the
    // expected result. The window is live only when it was opened from TV and is shown, and either
    // the menu is open or TV mode is on with no game.
    const TvMoreLiveCase cases[] = {
        {true, true, true, false, true, true},    // over the in-game menu
        {true, true, false, true, false, true},   // TV mode without a game
        {true, true, false, true, true, false},   // TV mode with a game, menu closed
        {true, true, false, false, false, false}, // TV mode left
        {false, true, true, false, true, false},  // opened from the desktop
        {true, false, true, false, true, false},  // closed by its close box
    };
    for (const TvMoreLiveCase &c : cases) {
        app->settingsFromTv = c.fromTv;
        app->settingsWindowOpen = c.shown;
        app->tvShell->menuOpen = c.menuOpen;
        app->tvMode.setOn(c.tvOn);
        host().contentLoaded = c.loaded;
        EXPECT_EQ(cx::tvMoreSettingsLive(*app), c.live) << c.fromTv << c.shown << c.menuOpen << c.tvOn << c.loaded;
    }
}

TEST_F(TvMoreSettings, OpenShowsTheWindowFromTvMode)
{
    OpenOverTvMode();
    EXPECT_TRUE(app->settingsWindowOpen);
    EXPECT_TRUE(app->settingsFromTv);
    EXPECT_TRUE(cx::tvMoreSettingsLive(*app));
}

TEST_F(TvMoreSettings, NothingIsUsedWhileNotLiveOrDuringACapture)
{
    // The window is shown but was not opened from TV, so it is not live. Keys, pad buttons and
    // stick motion all pass through unused.
    const SDL_Event events[] = {Button(SDL_GAMEPAD_BUTTON_SOUTH, true), Key(SDL_SCANCODE_ESCAPE),
                                Key(SDL_SCANCODE_DOWN), Axis(SDL_GAMEPAD_AXIS_LEFTY, 20000)};
    app->settingsWindowOpen = true; // shown from the desktop
    app->tvMode.setOn(true);
    for (const SDL_Event &e : events)
        EXPECT_FALSE(cx::tvMoreSettingsHandleEvent(*app, e, 100));
    EXPECT_TRUE(app->settingsWindowOpen) << "Escape does not close a desktop window here";

    OpenOverTvMode();
    // An active input capture takes precedence, so even a live window uses nothing while it lasts.
    app->input.capture.active = true;
    for (const SDL_Event &e : events)
        EXPECT_FALSE(cx::tvMoreSettingsHandleEvent(*app, e, 100));
    EXPECT_TRUE(app->settingsWindowOpen);
    app->input.capture.active = false;
}

TEST_F(TvMoreSettings, KeysUsedAreEscapeAndNavigationKeysWithoutCtrlAltOrGui)
{
    OpenOverTvMode();
    // Navigation keys, including Shift+Tab, are used. Letters are not, and neither is any key held
    // with Ctrl, Alt or GUI, Escape included.
    const TvMoreEventCase cases[] = {
        {"down arrow", Key(SDL_SCANCODE_DOWN), true},
        {"return", Key(SDL_SCANCODE_RETURN), true},
        {"shift+tab", Key(SDL_SCANCODE_TAB, SDL_KMOD_LSHIFT), true},
        {"page down", Key(SDL_SCANCODE_PAGEDOWN), true},
        {"a letter", Key(SDL_SCANCODE_K), false},
        {"ctrl+down", Key(SDL_SCANCODE_DOWN, SDL_KMOD_LCTRL), false},
        {"alt+return", Key(SDL_SCANCODE_RETURN, SDL_KMOD_LALT), false},
        {"gui+escape", Key(SDL_SCANCODE_ESCAPE, SDL_KMOD_LGUI), false},
    };
    for (const TvMoreEventCase &c : cases)
        EXPECT_EQ(cx::tvMoreSettingsHandleEvent(*app, c.event, 100), c.used) << c.what;
    EXPECT_TRUE(app->settingsWindowOpen) << "none of these closes the window";
}

TEST_F(TvMoreSettings, EscapeClosesOnceAndItsRepeatsAreUsedWithoutClosing)
{
    OpenOverTvMode();
    // The third argument marks a key repeat. A repeated Escape is used, so it goes no further, but
    // only a fresh press closes the window.
    EXPECT_TRUE(cx::tvMoreSettingsHandleEvent(*app, Key(SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE, true), 100));
    EXPECT_TRUE(app->settingsWindowOpen) << "a repeat closes nothing";
    EXPECT_TRUE(cx::tvMoreSettingsHandleEvent(*app, Key(SDL_SCANCODE_ESCAPE), 110));
    EXPECT_FALSE(app->settingsWindowOpen);
    // Closing also clears settingsFromTv, so tvMoreSettingsLive turns false straight away.
    EXPECT_FALSE(app->settingsFromTv);
    // Once closed the window is not live: the next Escape goes on.
    EXPECT_FALSE(cx::tvMoreSettingsHandleEvent(*app, Key(SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE, true), 120));
}

TEST_F(TvMoreSettings, PadButtonsOfTheWindowsIntentsAreUsedOnPressOnly)
{
    OpenOverMenu();
    // Only buttons bound to one of the window's intents are used, and only on press. Start, Back,
    // Guide and the stick clicks pass on.
    const TvMoreEventCase cases[] = {
        {"A press", Button(SDL_GAMEPAD_BUTTON_SOUTH, true), true},
        {"A release", Button(SDL_GAMEPAD_BUTTON_SOUTH, false), false},
        {"B press", Button(SDL_GAMEPAD_BUTTON_EAST, true), true},
        {"B release", Button(SDL_GAMEPAD_BUTTON_EAST, false), false},
        {"X (menu)", Button(SDL_GAMEPAD_BUTTON_WEST, true), true},
        {"Y (favourite)", Button(SDL_GAMEPAD_BUTTON_NORTH, true), true},
        {"LB (tab)", Button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true), true},
        {"d-pad up", Button(SDL_GAMEPAD_BUTTON_DPAD_UP, true), true},
        {"Start", Button(SDL_GAMEPAD_BUTTON_START, true), false},
        {"Back (search)", Button(SDL_GAMEPAD_BUTTON_BACK, true), false},
        {"Guide (none)", Button(SDL_GAMEPAD_BUTTON_GUIDE, true), false},
        {"left stick press (none)", Button(SDL_GAMEPAD_BUTTON_LEFT_STICK, true), false},
    };
    for (const TvMoreEventCase &c : cases)
        EXPECT_EQ(cx::tvMoreSettingsHandleEvent(*app, c.event, 100), c.used) << c.what;
}

TEST_F(TvMoreSettings, TriggersAndTheLeftStickAreUsedPastTheirThresholds)
{
    OpenOverMenu();
    // The triggers count past a threshold between 3000 and 4000. The left stick counts past one
    // between 5000 and 8000, in either direction and on either axis, and the right stick is never
    // used.
    const TvMoreEventCase cases[] = {
        {"LT at 3000", Axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 3000), false},
        {"LT at 4000", Axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 4000), true},
        {"RT at 9000", Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 9000), true},
        {"left stick at 5000", Axis(SDL_GAMEPAD_AXIS_LEFTY, 5000), false},
        {"left stick at 8000", Axis(SDL_GAMEPAD_AXIS_LEFTY, 8000), true},
        {"left stick at -8000", Axis(SDL_GAMEPAD_AXIS_LEFTX, -8000), true},
        {"right stick", Axis(SDL_GAMEPAD_AXIS_RIGHTY, 30000), false},
    };
    for (const TvMoreEventCase &c : cases)
        EXPECT_EQ(cx::tvMoreSettingsHandleEvent(*app, c.event, 100), c.used) << c.what;
}

TEST_F(TvMoreSettings, IntentsBecomeDearImGuiGamepadKeyPressesAndReleases)
{
    ImGuiHarness ui;
    OpenOverMenu();
    // Empties the key queue first, so the opening frame's keys do not count toward the
    // expectations below.
    TakeQueuedKeys();
    const std::pair<int, ImGuiKey> cases[] = {
        {SDL_GAMEPAD_BUTTON_DPAD_UP, ImGuiKey_GamepadDpadUp},
        {SDL_GAMEPAD_BUTTON_DPAD_DOWN, ImGuiKey_GamepadDpadDown},
        {SDL_GAMEPAD_BUTTON_DPAD_LEFT, ImGuiKey_GamepadDpadLeft},
        {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, ImGuiKey_GamepadDpadRight},
        {SDL_GAMEPAD_BUTTON_SOUTH, ImGuiKey_GamepadFaceDown},
    };
    uint64_t t = 1000;
    for (const auto &c : cases) {
        // Each press and release is queued. The following frame hands both to Dear ImGui as a
        // press then a release of the mapped gamepad key.
        ASSERT_TRUE(cx::tvMoreSettingsHandleEvent(*app, Button(c.first, true), t));
        cx::tvMoreSettingsHandleEvent(*app, Button(c.first, false), t + 1);
        cx::tvMoreSettingsFrame(*app, t + 2);
        EXPECT_EQ(TakeQueuedKeys(), (TvMoreKeys{{c.second, true}, {c.second, false}})) << c.first;
        t += 1000;
    }
    // Intents without a key of their own reach Dear ImGui as nothing.
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_NORTH, true), t);
    cx::tvMoreSettingsFrame(*app, t + 1);
    EXPECT_TRUE(TakeQueuedKeys().empty());
    EXPECT_TRUE(app->settingsWindowOpen);
}

TEST_F(TvMoreSettings, BackClosesTheWindowAndDropsTheRestOfTheBatch)
{
    ImGuiHarness ui;
    OpenOverMenu();
    TakeQueuedKeys();
    // Back and its release, then A, are queued in one batch. The frame acts on Back first, closes
    // the window and drops the A that follows.
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_EAST, true), 100);
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_EAST, false), 101);
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 102);
    cx::tvMoreSettingsFrame(*app, 110);
    EXPECT_FALSE(app->settingsWindowOpen);
    EXPECT_FALSE(app->settingsFromTv);
    EXPECT_TRUE(TakeQueuedKeys().empty()) << "the confirm after the closing Back is dropped";
    EXPECT_TRUE(app->tvShell->menuOpen) << "the TV menu stays";
}

TEST_F(TvMoreSettings, BackWithAComboOpenClosesTheComboAndKeepsTheWindow)
{
    ImGuiHarness ui;
    OpenOverMenu();
    int choice = 0;
    ImVec2 comboCentre(0, 0);
    // A minimal Settings window under the same ###cxtvmore ID. deskPadBeforeNewFrame runs before
    // every frame so the pad state reaches Dear ImGui.
    auto frame = [&] {
        cx::deskPadBeforeNewFrame(*app);
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 400));
            ImGui::Begin("Settings###cxtvmore");
            const bool open = ImGui::BeginCombo("Choice", choice ? "Second" : "First");
            comboCentre = ImVec2(ImGui::GetItemRectMin().x + 10, ImGui::GetItemRectMin().y + 5);
            if (open) {
                if (ImGui::Selectable("First"))
                    choice = 0;
                if (ImGui::Selectable("Second"))
                    choice = 1;
                ImGui::EndCombo();
            }
            ImGui::End();
        });
    };
    frame();
    // Two frames let Dear ImGui lay out the combo, so comboCentre holds its real position before
    // the click.
    frame();
    ui.clickAt(comboCentre, [&] { frame(); });
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) << "the click opened the combo";
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) << "live: gamepad navigation on";

    // With a popup open, Back is not taken as closing the window. It is handed to Dear ImGui,
    // which closes the combo over the next frames.
    EXPECT_TRUE(cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_EAST, true), 5000));
    cx::tvMoreSettingsFrame(*app, 5001);
    EXPECT_TRUE(app->settingsWindowOpen) << "Back with the combo open does not close the window";
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_EAST, false), 5002);
    for (int i = 0; i < 4; i++)
        frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) << "Back reached Dear ImGui and closed the combo";
    EXPECT_TRUE(app->settingsWindowOpen);

    // With nothing in the way the next Back closes the window.
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_EAST, true), 6000);
    cx::tvMoreSettingsFrame(*app, 6001);
    EXPECT_FALSE(app->settingsWindowOpen);
}

TEST_F(TvMoreSettings, ClosingTheTvMenuClosesTheWindowOnTheNextFrame)
{
    OpenOverMenu();
    // The first frame sees the menu still open. The frame after it closes finds the window no
    // longer live and shuts it.
    cx::tvMoreSettingsFrame(*app, 100);
    EXPECT_TRUE(app->settingsWindowOpen);
    app->tvShell->menuOpen = false;
    cx::tvMoreSettingsFrame(*app, 116);
    EXPECT_FALSE(app->settingsWindowOpen);
    EXPECT_FALSE(app->settingsFromTv);
}

TEST_F(TvMoreSettings, LeavingTvModeWithoutAGameKeepsItAsADesktopWindow)
{
    OpenOverTvMode();
    cx::tvMoreSettingsFrame(*app, 100);
    // With no game loaded, leaving TV mode keeps the window shown but clears settingsFromTv. From
    // then on it behaves as a desktop window and uses nothing.
    app->tvMode.setOn(false);
    cx::tvMoreSettingsFrame(*app, 116);
    EXPECT_TRUE(app->settingsWindowOpen);
    EXPECT_FALSE(app->settingsFromTv);
    // Now an ordinary desktop window: Escape and pad presses go on.
    EXPECT_FALSE(cx::tvMoreSettingsHandleEvent(*app, Key(SDL_SCANCODE_ESCAPE), 120));
    EXPECT_FALSE(cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_SOUTH, true), 121));
}

TEST_F(TvMoreSettings, ARemovedPadIsForgottenAndTheLeftStickReleased)
{
    ImGuiHarness ui;
    OpenOverMenu();
    TakeQueuedKeys();
    // A held d-pad and a pushed stick would repeat; the removal ends both.
    cx::tvMoreSettingsHandleEvent(*app, Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true), 100);
    // A held d-pad and a stick pushed past its threshold both queue keys on the next frame.
    cx::tvMoreSettingsHandleEvent(*app, Axis(SDL_GAMEPAD_AXIS_LEFTY, 30000), 100);
    cx::tvMoreSettingsFrame(*app, 101);
    EXPECT_FALSE(TakeQueuedKeys().empty());
    // The removal is not used. It still clears the held state, so a frame long after queues no
    // repeats.
    EXPECT_FALSE(cx::tvMoreSettingsHandleEvent(*app, Removed(), 102));
    cx::tvMoreSettingsFrame(*app, 2000);
    EXPECT_TRUE(TakeQueuedKeys().empty()) << "nothing held repeats after the removal";
}

TEST_F(TvMoreSettings, TheFontScaleFollowsTheBaseSizeAndTheWindowHeight)
{
    // Without a Dear ImGui context the scale falls back to 1.
    EXPECT_FLOAT_EQ(cx::tvMoreSettingsFontScale(*app), 1.0f) << "no Dear ImGui context";
    // At a window height of 1080 the expected text size is 30. The scale is 30 divided by the base
    // size, which is FontSizeBase times FontScaleMain times FontScaleDpi: a base of 15 gives 2, 30
    // gives 1 and 7.5 gives 4.
    ImGuiHarness ui(1280.0f, 1080.0f);
    ui.beginFrame();
    ImGuiStyle &style = ImGui::GetStyle();
    style.FontSizeBase = 15.0f;
    style.FontScaleMain = 1.0f;
    style.FontScaleDpi = 1.0f;
    EXPECT_FLOAT_EQ(cx::tvMoreSettingsFontScale(*app), 2.0f);
    style.FontScaleDpi = 2.0f; // base 30: already TV size
    EXPECT_FLOAT_EQ(cx::tvMoreSettingsFontScale(*app), 1.0f);
    style.FontScaleDpi = 1.0f;
    style.FontScaleMain = 0.5f; // base 7.5
    EXPECT_FLOAT_EQ(cx::tvMoreSettingsFontScale(*app), 4.0f);
    ui.endFrame();
}
