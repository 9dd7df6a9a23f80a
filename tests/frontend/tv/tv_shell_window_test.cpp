// TV mode in the running program: the App's real window on an X display
// (Xvfb with Mesa's software OpenGL) and an SDL virtual gamepad whose events
// go through the App's own event handling and input frame, as the
// interactive loop passes them.
#include "shell/app.h"

#include "desktop/commands.h"
#include "input/devices_ui.h"

#include "tests/frontend/input/virtual_pads_fixture.h"
#include "tests/frontend/shell/windowed_app_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char *kTvWindowBackgroundHint = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";

class TvShellWindow : public WindowedAppTest
{
protected:
    void TearDown() override
    {
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        SDL_ResetHint(kTvWindowBackgroundHint);
        WindowedAppTest::TearDown();
    }

    // One turn of the loop: SDL's events through the App, then its input frame.
    static void Turn(cx::App &app)
    {
        SDL_UpdateGamepads();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            app.handleEvent(event, false);
        cx::inputFrame(app);
    }

    // A press and release of a pad button, each followed by a turn.
    static void Press(cx::App &app, SDL_Joystick *joy, int button)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, button, true)) << SDL_GetError();
        Turn(app);
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, button, false)) << SDL_GetError();
        Turn(app);
    }

    std::vector<SDL_JoystickID> attached;
};

TEST_F(TvShellWindow, TheRightShoulderWalksTheSectionsWithNoGameLoaded)
{
    std::filesystem::create_directories(Path("data"));
    WriteFile(Path("data") + "/config.ini", "ui.tv_mode=manual\n");
    cx::App app;
    StartWindowed(app, true);
    if (!cx::InputManager::connectedPadNames().empty())
        GTEST_SKIP() << "a gamepad is connected already; this test drives SDL's virtual pad alone";
    testing::internal::CaptureStderr();
    const bool made = app.initWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made) << err;
    // The pad must reach the window whether or not the X server gave it the
    // keyboard focus.
    SDL_SetHint(kTvWindowBackgroundHint, "1");
    for (int i = 0; i < 3; i++)
        Turn(app);

    const SDL_JoystickID id = AttachVirtualGamepad("Corvane TV Pad", 0x045e, 0x02ea, false);
    ASSERT_NE(id, 0u);
    attached.push_back(id);
    Turn(app);
    ASSERT_EQ(app.input.openPads.size(), 1u) << "its added event opened the pad";
    SDL_Joystick *joy = SDL_GetGamepadJoystick(app.input.openPads[0].handle);
    ASSERT_NE(joy, nullptr);

    ASSERT_EQ(app.settings.tvSetting, cx::tv::TvSetting::Manual);
    EXPECT_FALSE(app.tvMode.isOn());
    EXPECT_FALSE(app.tvShell->ownsInput());
    ASSERT_TRUE(app.runNativeCommand(cx::platform::Cmd::ToggleTvMode, 0));
    EXPECT_TRUE(app.tvMode.isOn());
    Turn(app);
    EXPECT_TRUE(app.tvShell->ownsInput());
    EXPECT_TRUE(app.tvShell->baseActive());
    EXPECT_EQ(app.tvShell->screenId(), "home");

    const char *const walk[] = {"library", "achievements", "settings", "settings"};
    for (const char *expected : walk) {
        Press(app, joy, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
        EXPECT_EQ(app.tvShell->screenId(), expected);
    }
    EXPECT_EQ(app.tvShell->section, cx::tv::Section::Settings) << "no wrap-around past Settings";
    EXPECT_TRUE(app.tvShell->padActive);
    EXPECT_TRUE(app.tvHost->lastInputPad);
    EXPECT_EQ(app.input.lastPadId, id);

    testing::internal::CaptureStderr();
    app.shutdown();
    testing::internal::GetCapturedStderr();
}

}  // namespace
