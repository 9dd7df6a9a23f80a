// The desktop interface frame in the program's own screenshots on a real X
// display (Xvfb with Mesa's software OpenGL): the empty window's backdrop in
// each theme with its hint, and the Save states and About windows opened by
// --show-window over the running homebrew.
#include "tests/support/homebrew.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include "common/png.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class CorvaneUi : public TempDirTest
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

    // A windowed run on its own data folder with the settings file given,
    // ending with a screenshot.
    toolrun::Output Shoot(const std::string &dir, const std::string &settings, std::vector<std::string> args,
                          const std::string &png)
    {
        std::filesystem::create_directories(Path(dir));
        WriteFile(Path(dir) + "/config.ini", settings);
        std::vector<std::string> all = {"--data-dir", Path(dir), "--screenshot", png};
        all.insert(all.end(), args.begin(), args.end());
        return toolrun::Run(CORVANE_EXE, all);
    }
};

TEST_F(CorvaneUi, TheEmptyWindowShowsThePaletteBackgroundAndTheHint)
{
    struct Case {
        const char *theme;
        int r, g, b;
    };
    const Case cases[] = {{"dark", 11, 11, 14}, {"light", 240, 242, 246}};
    for (const Case &c : cases) {
        const std::string png = Path(std::string(c.theme) + ".png");
        const toolrun::Output run = Shoot(c.theme, "ui.home_library=0\n", {"--theme", c.theme}, png);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        Screenshot shot;
        ASSERT_TRUE(ReadScreenshot(png, shot)) << c.theme;
        const uint8_t *corner = shot.At(4, shot.height - 5);
        EXPECT_TRUE(NearRgb(corner, c.r, c.g, c.b, 2))
            << c.theme << ": (" << (int)corner[0] << ", " << (int)corner[1] << ", " << (int)corner[2] << ")";
        // The hint's text around the centre: some pixels differ from the
        // background.
        size_t text = 0;
        for (uint32_t y = shot.height / 2 - 40; y < shot.height / 2 + 40; ++y)
            for (uint32_t x = shot.width / 4; x < shot.width * 3 / 4; ++x)
                text += !NearRgb(shot.At(x, y), c.r, c.g, c.b, 2);
        EXPECT_GT(text, 100u) << c.theme;
    }
}

TEST_F(CorvaneUi, SaveStatesAndAboutDrawTheirWindowsOverTheGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    const toolrun::Output plain = Shoot("plain", "", {cart, "--screenshot-emu-frames", "120"}, Path("plain.png"));
    ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();
    Screenshot base;
    ASSERT_TRUE(ReadScreenshot(Path("plain.png"), base));
    for (const char *window : {"about", "states"}) {
        const std::string png = Path(std::string(window) + ".png");
        const toolrun::Output run =
            Shoot(window, "", {cart, "--screenshot-emu-frames", "120", "--show-window", window}, png);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        Screenshot shot;
        ASSERT_TRUE(ReadScreenshot(png, shot)) << window;
        ASSERT_EQ(shot.width, base.width);
        ASSERT_EQ(shot.height, base.height);
        // The window sits at the centre: there the pictures differ, and the
        // window is not one colour.
        size_t differ = 0;
        std::vector<uint32_t> seen;
        for (uint32_t y = shot.height / 2 - 60; y < shot.height / 2 + 60; ++y)
            for (uint32_t x = shot.width / 2 - 120; x < shot.width / 2 + 120; ++x) {
                const uint8_t *p = shot.At(x, y), *q = base.At(x, y);
                differ += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
                const uint32_t rgb = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
                if (seen.size() < 8 && std::find(seen.begin(), seen.end(), rgb) == seen.end())
                    seen.push_back(rgb);
            }
        EXPECT_GT(differ, 1000u) << window;
        EXPECT_GE(seen.size(), 2u) << window;
    }
}

}  // namespace

namespace {

// The tray setting on a desktop that may or may not offer a tray: either the
// tray comes up and the setting stays on, or the program says why not, runs
// on and saves the setting off.
TEST_F(CorvaneUi, TheTraySettingFollowsWhetherATrayCouldBeShown)
{
    const std::string png = Path("tray.png");
    const toolrun::Output run = Shoot("tray", "ui.tray=1\nui.home_library=0\n", {}, png);
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(std::filesystem::exists(png)) << "the program ran on to its screenshot";
    std::ifstream in(Path("tray") + "/config.ini");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool refused = false;
    for (const std::string &line : run.errLines)
        refused = refused || line.rfind("tray: not available (", 0) == 0 || line.rfind("tray: no menu (", 0) == 0;
    if (refused) {
        EXPECT_NE(saved.find("ui.tray=0\n"), std::string::npos) << saved;
    } else {
        EXPECT_NE(saved.find("ui.tray=1\n"), std::string::npos) << saved;
    }
}

}  // namespace
