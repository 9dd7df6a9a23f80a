// The Settings window in the program's own screenshots on a real X display
// (Xvfb with Mesa's software OpenGL), with the real core and a data folder
// of its own per run (its system folder holding a synthetic boot ROM for
// the BIOS page): --show-window opens it at each tab, the filter box holds
// the text given after ":", and both themes draw it.
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class CorvaneSettings : public DisplayRunTest
{
protected:
    // A windowed run without a game on its own data folder, showing the
    // window, ending with a screenshot.
    void Shoot(const std::string &name, const std::string &window, const char *theme, Screenshot &shot)
    {
        const std::string dir = Path(name);
        std::filesystem::create_directories(dir);
        WriteFile(dir + "/config.ini", "ui.home_library=0\n");
        std::filesystem::create_directories(dir + "/system");
        WriteFile(dir + "/system/jagboot.rom", std::string(131072, '\x5a'));
        const std::string png = Path(name + ".png");
        const toolrun::Output run = toolrun::Run(
            CORVANE_EXE, {"--data-dir", dir, "--theme", theme, "--show-window", window, "--screenshot", png});
        ASSERT_EQ(run.exitCode, 0) << window << ": " << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(png, shot)) << window;
        ASSERT_GT(shot.width, 400u);
        ASSERT_GT(shot.height, 300u);
    }

    // The middle of the picture, well inside the window (which is centred
    // and larger than this in any theme).
    static ShotArea Middle(const Screenshot &shot)
    {
        return {shot.width * 3 / 10, shot.height * 3 / 10, shot.width * 7 / 10, shot.height * 7 / 10};
    }
    // Pixels of the area unlike its top-left pixel: 0 for a uniform area.
    static size_t Varied(const Screenshot &shot)
    {
        const ShotArea a = Middle(shot);
        const uint8_t *first = shot.At(a.x0, a.y0);
        size_t n = 0;
        for (uint32_t y = a.y0; y < a.y1; ++y)
            for (uint32_t x = a.x0; x < a.x1; ++x)
                n += !NearRgb(shot.At(x, y), first[0], first[1], first[2], 2);
        return n;
    }
    // Pixels of the area that differ between two shots of one size.
    static size_t Differing(const Screenshot &a, const Screenshot &b)
    {
        return DifferingPixels(a, b, Middle(a), 2);
    }
};

TEST_F(CorvaneSettings, EachTabTheFilterAndBothThemesDrawTheirOwnWindow)
{
    const char *windows[] = {"settings",           "settings-video",   "settings-audio", "settings-storage",
                             "settings-interface", "settings-discord", "settings-bios",  "settings-neuro"};
    const size_t count = sizeof(windows) / sizeof(windows[0]);
    std::vector<Screenshot> shots(count);
    for (size_t i = 0; i < count; ++i) {
        Shoot("tab" + std::to_string(i), windows[i], "dark", shots[i]);
        if (HasFatalFailure())
            return;
        EXPECT_GT(Varied(shots[i]), 500u) << windows[i];
    }
    // The tab content changes from one to the next.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            EXPECT_GT(Differing(shots[i], shots[j]), 200u) << windows[i] << " / " << windows[j];

    // The filter box holds the text, and the option list shrinks to it.
    Screenshot filtered;
    Shoot("filtered", "settings:ntsc", "dark", filtered);
    if (HasFatalFailure())
        return;
    EXPECT_GT(Varied(filtered), 200u);
    EXPECT_GT(Differing(filtered, shots[0]), 200u);

    // The light theme draws the window too, in its own colours.
    Screenshot light;
    Shoot("light", "settings", "light", light);
    if (HasFatalFailure())
        return;
    EXPECT_GT(Varied(light), 500u);
    EXPECT_GT(Differing(light, shots[0]), 1000u);
}

}  // namespace
