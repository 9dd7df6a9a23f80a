// End-to-end tests that start the program with a window: they need an X
// display (xvfb-run) and hand the program SDL's dummy sound device, since
// the machine may have no sound card.
#pragma once

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

class DisplayRunTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run the tests under xvfb-run";
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIO_DRIVER");
        TempDirTest::TearDown();
    }
};
