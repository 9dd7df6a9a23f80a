// The native commands that need the interactive loop and its window: a Quit
// command event waiting when the loop starts ends it at its first turn, and
// ShowWindow shows, restores and raises a hidden, minimised main window.
// Needs an X display (xvfb-run).
#include "shell/app.h"

#include "desktop/desktop.h"
#include "tests/frontend/shell/windowed_app_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <stdlib.h>

#include <sstream>
#include <string>

namespace {

class NativeCommandsWindow : public WindowedAppTest
{
protected:
    static size_t NativeWindowCount(const std::string &text, const std::string &line)
    {
        size_t n = 0;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(line, 0) == 0)
                n++;
        return n;
    }
};

TEST_F(NativeCommandsWindow, AQuitCommandEventEndsTheLoop)
{
    cx::App app;
    StartWindowed(app, true);
    // Start-up keeps every event but a close request for the loop.
    cx::platform::postCommand(cx::platform::Cmd::Quit, 0);
    cx::CliArgs args;
    testing::internal::CaptureStderr();
    const int code = app.runInteractive(args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << err;
    EXPECT_TRUE(app.quitRequested);
    EXPECT_EQ(NativeWindowCount(err, "[startup] ready"), 1u) << "the loop itself was reached\n" << err;
    EXPECT_TRUE(app.graphicsFailure.empty()) << app.graphicsFailure;
    testing::internal::CaptureStderr();
    app.shutdown();
    testing::internal::GetCapturedStderr();
}

TEST_F(NativeCommandsWindow, ShowWindowShowsRestoresAndRaises)
{
    cx::App app;
    StartWindowed(app, true);
    testing::internal::CaptureStderr();
    const bool made = app.initWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made) << err;
    ASSERT_NE(SDL_GetWindowFlags(app.window) & SDL_WINDOW_HIDDEN, 0u) << "made hidden";
    EXPECT_TRUE(app.runNativeCommand(cx::platform::Cmd::ShowWindow, 0));
    SDL_SyncWindow(app.window);
    EXPECT_EQ(SDL_GetWindowFlags(app.window) & SDL_WINDOW_HIDDEN, 0u);

    SDL_MinimizeWindow(app.window);
    SDL_SyncWindow(app.window);
    EXPECT_TRUE(app.runNativeCommand(cx::platform::Cmd::ShowWindow, 0));
    SDL_SyncWindow(app.window);
    const SDL_WindowFlags flags = SDL_GetWindowFlags(app.window);
    EXPECT_EQ(flags & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(flags & SDL_WINDOW_MINIMIZED, 0u);
    testing::internal::CaptureStderr();
    app.shutdown();
    testing::internal::GetCapturedStderr();
}

}  // namespace
