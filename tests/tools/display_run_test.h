// End-to-end tests that start the program with a window. Each test gets an X
// display of its own (Xvfb): on the display every window test shares,
// another test's window or pointer move reaches this one's window (a TV
// script's mouse step warps the one pointer of the display). The program is
// handed SDL's dummy sound device, since the machine may have no sound card.
#pragma once

#include "tests/support/temp_dir.h"
#include "tests/tools/private_display.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

class DisplayRunTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        display = std::make_unique<PrivateDisplay>();
        if (!display->error().empty())
            GTEST_SKIP() << display->error() << " (scripts/deps.sh installs xvfb)";
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIO_DRIVER");
        display.reset();
        TempDirTest::TearDown();
    }

    std::unique_ptr<PrivateDisplay> display;
};
