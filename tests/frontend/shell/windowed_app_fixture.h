// Tests that start the App's real window: they need an X display (xvfb-run)
// and run with SDL's dummy sound device, since the machine may have no sound
// card; the quit signal flag is cleared around each test.
#pragma once

#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

class WindowedAppTest : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run the tests under xvfb-run";
        // A hint, not the environment: SDL reads its own copy of the
        // environment, taken when the process first used it.
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        cx::g_signalQuit = false;
    }
    void TearDown() override
    {
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        cx::g_signalQuit = false;
        CoreHostTest::TearDown();
    }

    // SDL with its window, the test's data folder and its settings, and,
    // when asked, the core host's hooks: the App before its loop starts.
    void StartWindowed(cx::App &app, bool wireHost)
    {
        cx::CliArgs args;
        testing::internal::CaptureStderr();
        const bool up = app.initSdl(args);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(up);
        std::string error;
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
        app.loadConfig();
        if (wireHost)
            app.wireHost();
    }
};
