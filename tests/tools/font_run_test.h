// Windowed end-to-end tests that compare the pixel font with the system's
// interface face: they are skipped where the system has no such face.
#pragma once

#include "fonts/fonts.h"

#include "tests/tools/display_run_test.h"

class FontDisplayRunTest : public DisplayRunTest
{
protected:
    void SetUp() override
    {
        DisplayRunTest::SetUp();
        if (IsSkipped())
            return;
        const cx::fonts::FontFile ui =
            cx::fonts::resolve(cx::fonts::Role::Ui, cx::fonts::hostOs(), cx::fonts::systemProbe());
        if (ui.path.empty())
            GTEST_SKIP() << "no system interface font (install fonts-dejavu-core)";
    }
};
