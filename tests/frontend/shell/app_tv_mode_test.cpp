// TV mode in a headless App: the stored setting with full screen, TV mode
// kept on by hand across runs, the Ctrl+Shift+T hotkey and the native
// command, and the automatic start from a gamepad press that the mouse or a
// printable key ends again, all through the App's own event path.
#include "tests/frontend/input/input_test_events.h"
#include "tests/frontend/shell/app_start.h"

#include "desktop/commands.h"
#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tv/tv.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using cx::tv::TvMode;
using TvCause = TvMode::Cause;

// An arbitrary joystick id for the synthetic pad; the same id is used both to send the button
// presses and to read that pad's navigation profile, so the check and the presses concern one pad.
constexpr SDL_JoystickID kTvTestPad = 7;

// Path and WriteFile come from CoreHostTest; every test here builds a fresh App per case and shuts
// it down before the next one starts.
class AppTvMode : public CoreHostTest
{
protected:
    // Starts a headless App over a data folder whose settings file holds
    // the given text.
    void Start(cx::App &app, const std::string &settings)
    {
        // The folder has to exist before the settings file is written into it and before
        // StartHeadlessApp resolves it as the data folder.
        std::filesystem::create_directories(Path("data"));
        // An empty string still writes a settings file, which is how the cases with no TV keys
        // reach the defaults.
        WriteFile(Path("data") + "/config.ini", settings);
        StartHeadlessApp(app, Path("data"));
    }

    // Only the relative motion matters to the cases; the absolute position is offset from 100 so
    // it stays plausible for either motion.
    static SDL_Event MouseMotion(float dx, float dy)
    {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        e.motion.x = 100.0f + dx;
        e.motion.y = 100.0f + dy;
        return e;
    }

    // Overwrites only the modifier field, so the event passed in must already be a key event; used
    // to hold Ctrl on a key that would otherwise be printable.
    static SDL_Event WithMod(SDL_Event e, SDL_Keymod mod)
    {
        e.key.mod = mod;
        return e;
    }
};

TEST_F(AppTvMode, TheStoredSettingDecidesWhetherFullScreenTurnsTvModeOn)
{
    const struct {
        const char *settings;
        bool onInFullScreen;
    } cases[] = {
        {"ui.tv_mode=auto\n", true},
        {"ui.tv_mode=auto\nui.tv_auto_fullscreen=0\n", false},
        {"ui.tv_mode=manual\n", false},
        {"ui.tv_mode=Auto\n", false},  // refused: the default, manual, stays
        {"", false},
    };
    // Each case expects TV mode off at start, since only the switch to full screen may turn it on
    // under auto.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        cx::App app;
        Start(app, c.settings);
        EXPECT_FALSE(app.tvMode.isOn());
        app.setFullscreen(true);
        EXPECT_EQ(app.tvMode.isOn(), c.onInFullScreen);
        EXPECT_EQ(app.tvMode.cause, c.onInFullScreen ? TvCause::Fullscreen : TvCause::None);
        // The home screen and TV mode are checked as complements: whenever TV mode is on, the home
        // is hidden.
        EXPECT_EQ(app.homeVisible(), !c.onInFullScreen);
        app.setFullscreen(false);
        EXPECT_FALSE(app.tvMode.isOn());
        app.shutdown();
    }
}

TEST_F(AppTvMode, TvModeKeptOnByHandStartsOnWithoutTheHome)
{
    // ui.tv_manual_on only counts under the manual setting; under auto or off it is ignored at
    // start.
    const struct {
        const char *settings;
        bool on;
    } cases[] = {
        {"ui.tv_mode=manual\nui.tv_manual_on=1\n", true},
        {"ui.tv_mode=manual\nui.tv_manual_on=0\n", false},
        {"ui.tv_mode=auto\nui.tv_manual_on=1\n", false},
        {"ui.tv_mode=off\nui.tv_manual_on=1\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        cx::App app;
        Start(app, c.settings);
        // Checked straight after Start, with no event handled, so the stored flag alone decides.
        EXPECT_EQ(app.tvMode.isOn(), c.on);
        EXPECT_EQ(app.tvMode.cause, c.on ? TvCause::Manual : TvCause::None);
        EXPECT_EQ(app.homeVisible(), !c.on);
        app.shutdown();
    }
}

TEST_F(AppTvMode, TheHotkeyAndTheNativeCommandToggleTvModeUnlessTheSettingIsOff)
{
    const struct {
        const char *what;
        std::function<void(cx::App &)> run;
    } ways[] = {
        {"Ctrl+Shift+T",
         [](cx::App &app) {
             // The hotkey is built by hand, with keycode and scancode both T and left Ctrl plus
             // left Shift held, and goes straight to handleHotkey rather than through handleEvent.
             SDL_KeyboardEvent key{};
             key.type = SDL_EVENT_KEY_DOWN;
             key.scancode = SDL_SCANCODE_T;
             key.key = SDLK_T;
             key.mod = SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT;
             key.down = true;
             app.handleHotkey(key);
         }},
        {"native command 32",
         [](cx::App &app) { EXPECT_TRUE(app.runNativeCommand(cx::platform::Cmd::ToggleTvMode, 0)); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        cx::App app;
        Start(app, "ui.tv_mode=manual\n");
        // Each way runs twice: the first turns TV mode on with cause Manual, the second turns it
        // off again.
        way.run(app);
        EXPECT_TRUE(app.tvMode.isOn());
        EXPECT_EQ(app.tvMode.cause, TvCause::Manual);
        way.run(app);
        EXPECT_FALSE(app.tvMode.isOn());

        // With the setting off, the same way that just toggled it must now leave TV mode off.
        app.setTvSetting(cx::tv::TvSetting::Off);
        way.run(app);
        EXPECT_FALSE(app.tvMode.isOn()) << "refused with the setting off";
        app.shutdown();
    }
}

TEST_F(AppTvMode, APadPressOverTheLibraryStartsTvModeWhichTheMouseOrAPrintableKeyEnds)
{
    const struct {
        const char *what;
        SDL_Event kept;  // leaves TV mode on
        SDL_Event ends;
    } cases[] = {
        {"mouse", MouseMotion(10.0f, 10.0f), MouseMotion(20.0f, 20.0f)},  // 14 px, then 42 px in all
        {"key with Ctrl, then a plain key", WithMod(inputTestKeyDown(SDL_SCANCODE_A), SDL_KMOD_LCTRL),
         inputTestKeyDown(SDL_SCANCODE_A)},
        {"key repeat, then a plain key", inputTestKeyDown(SDL_SCANCODE_SPACE, true),
         inputTestKeyDown(SDL_SCANCODE_SPACE)},
        {"arrow key, then a digit", inputTestKeyDown(SDL_SCANCODE_DOWN), inputTestKeyDown(SDL_SCANCODE_1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cx::App app;
        Start(app, "ui.tv_mode=auto\n");
        ASSERT_TRUE(app.homeVisible()) << "the library is on screen and no game runs";
        // The left stick click is checked to have no navigation intent in this pad's profile, so
        // the next assertion tests exactly the no-intent case.
        ASSERT_EQ(app.input.navProfile(kTvTestPad).intentForButton(SDL_GAMEPAD_BUTTON_LEFT_STICK),
                  cx::tv::Intent::None);
        app.handleEvent(inputTestButtonDown(kTvTestPad, SDL_GAMEPAD_BUTTON_LEFT_STICK), true);
        EXPECT_FALSE(app.tvMode.isOn()) << "a button without a navigation intent";

        // The south button does start TV mode here, with cause Pad, while the library is on screen
        // and no game runs.
        app.handleEvent(inputTestButtonDown(kTvTestPad, SDL_GAMEPAD_BUTTON_SOUTH), true);
        ASSERT_TRUE(app.tvMode.isOn());
        EXPECT_EQ(app.tvMode.cause, TvCause::Pad);
        // The kept events are a 14 px motion, Ctrl+A, a repeated space and the down arrow; the
        // ending ones are a further motion (about 28 px, 42 px in all), a plain A, a plain space
        // and the digit 1.
        app.handleEvent(c.kept, true);
        EXPECT_TRUE(app.tvMode.isOn());
        app.handleEvent(c.ends, true);
        EXPECT_FALSE(app.tvMode.isOn());
        app.shutdown();
    }
}

TEST_F(AppTvMode, APadPressStartsNothingWithoutTheControllerSwitchOrTheLibraryOnScreen)
{
    const struct {
        const char *what;
        const char *settings;
        bool homeLibrary;
    } cases[] = {
        {"controller switch off", "ui.tv_mode=auto\nui.tv_auto_controller=0\n", true},
        {"manual setting", "ui.tv_mode=manual\n", true},
        {"no library on screen", "ui.tv_mode=auto\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cx::App app;
        Start(app, c.settings);
        // Overrides whatever the settings file gave, after Start, so the third case hides the
        // library while keeping the auto setting.
        app.settings.homeLibrary = c.homeLibrary;
        app.handleEvent(inputTestButtonDown(kTvTestPad, SDL_GAMEPAD_BUTTON_SOUTH), true);
        EXPECT_FALSE(app.tvMode.isOn());
        app.shutdown();
    }
}

}  // namespace
