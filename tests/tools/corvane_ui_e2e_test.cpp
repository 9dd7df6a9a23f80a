// The desktop interface frame in the program's own screenshots on a real X
// display (Xvfb with Mesa's software OpenGL): the empty window's backdrop in
// each theme with its hint, the menu bar in a window and its absence in full
// screen with auto-hide, the Save states and About windows opened by
// --show-window over the running homebrew, and the debugger's halt bar over
// a game halted at its first instruction.
#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include "common/png.h"
#include "desktop/theme.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneUi : public DisplayRunTest
{
protected:
    // A windowed run on its own data folder with the settings file given,
    // ending with a screenshot.
    toolrun::Output Shoot(const std::string &dir, const std::string &settings, std::vector<std::string> args,
                          const std::string &png)
    {
        std::filesystem::create_directories(Path(dir));
        WriteFile(Path(dir) + "/config.ini", settings);
        std::vector<std::string> all = {"--data-dir", Path(dir), "--screenshot", png};
        all.insert(all.end(), args.begin(), args.end());
        return toolrun::Run(testpaths::kCorvaneExe, all);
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

TEST_F(CorvaneUi, TheWindowedMenuBarHoldsTheThemesColourAndItsMenus)
{
    Screenshot shots[2];
    const char *themes[] = {"dark", "light"};
    for (int i = 0; i < 2; i++) {
        const std::string png = Path(std::string("menu-") + themes[i] + ".png");
        const toolrun::Output run =
            Shoot(std::string("menu-") + themes[i], "ui.home_library=0\n", {"--theme", themes[i]}, png);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(png, shots[i])) << themes[i];
        ASSERT_GT(shots[i].width, 400u);
        ASSERT_GT(shots[i].height, 40u);
    }
    // Dark: the bar's colour at the empty right end of the top strip, and
    // the text of "File" near its left end.
    const Screenshot &dark = shots[0];
    for (uint32_t y = 2; y < 12; y++) {
        const uint8_t *p = dark.At(dark.width - 20, y);
        EXPECT_TRUE(NearRgb(p, 36, 36, 36, 2)) << y << ": (" << (int)p[0] << ", " << (int)p[1] << ", " << (int)p[2] << ")";
    }
    size_t text = 0;
    for (uint32_t y = 0; y < 18; y++)
        for (uint32_t x = 0; x < 48; x++)
            text += !NearRgb(dark.At(x, y), 36, 36, 36, 2);
    EXPECT_GT(text, 10u);
    // Light: another colour in the same place.
    const uint8_t *d = dark.At(dark.width - 20, 6);
    const uint8_t *l = shots[1].At(shots[1].width - 20, 6);
    EXPECT_FALSE(NearRgb(l, d[0], d[1], d[2], 20)) << "(" << (int)l[0] << ", " << (int)l[1] << ", " << (int)l[2] << ")";
}

TEST_F(CorvaneUi, FullScreenWithAutoHideShowsNoMenuBarAwayFromTheTopEdge)
{
    const std::string png = Path("autohide.png");
    const toolrun::Output run =
        Shoot("autohide", "ui.home_library=0\nui.fullscreen_autohide_menu=1\n", {"--theme", "dark", "--fullscreen"}, png);
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    Screenshot shot;
    ASSERT_TRUE(ReadScreenshot(png, shot));
    ASSERT_GT(shot.width, 400u);
    // Xvfb starts with its pointer in the middle of the screen, far from the
    // top edge: the top strip is the backdrop only.
    size_t other = 0;
    for (uint32_t y = 0; y < 18; y++)
        for (uint32_t x = 0; x < 400; x++)
            other += !NearRgb(shot.At(x, y), 11, 11, 14, 2);
    EXPECT_EQ(other, 0u);
}

TEST_F(CorvaneUi, SaveStatesAndAboutDrawTheirWindowsOverTheGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    // The plain game's picture serves only the comparison, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the runs
    // with a window take its paths.
    const bool compare = sanpass::RunsRepeats();
    Screenshot base;
    if (compare) {
        const toolrun::Output plain = Shoot("plain", "", {cart, "--screenshot-emu-frames", "120"}, Path("plain.png"));
        ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();
        ASSERT_TRUE(ReadScreenshot(Path("plain.png"), base));
    }
    for (const char *window : {"about", "states"}) {
        const std::string png = Path(std::string(window) + ".png");
        const toolrun::Output run =
            Shoot(window, "", {cart, "--screenshot-emu-frames", "120", "--show-window", window}, png);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        Screenshot shot;
        ASSERT_TRUE(ReadScreenshot(png, shot)) << window;
        ASSERT_GT(shot.width, 240u);
        ASSERT_GT(shot.height, 120u);
        if (compare) {
            ASSERT_EQ(shot.width, base.width);
            ASSERT_EQ(shot.height, base.height);
        }
        // The window sits at the centre: there the pictures differ, and the
        // window is not one colour.
        size_t differ = 0;
        std::vector<uint32_t> seen;
        for (uint32_t y = shot.height / 2 - 60; y < shot.height / 2 + 60; ++y)
            for (uint32_t x = shot.width / 2 - 120; x < shot.width / 2 + 120; ++x) {
                const uint8_t *p = shot.At(x, y);
                if (compare) {
                    const uint8_t *q = base.At(x, y);
                    differ += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
                }
                const uint32_t rgb = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
                if (seen.size() < 8 && std::find(seen.begin(), seen.end(), rgb) == seen.end())
                    seen.push_back(rgb);
            }
        if (compare) {
            EXPECT_GT(differ, 1000u) << window;
        }
        EXPECT_GE(seen.size(), 2u) << window;
    }
}

// A game halted at its first instruction shows the halt bar at the top left
// of the picture, just below the menu bar; the same game running does not.
// No game frame completes while halted, so the shots count interface turns.
TEST_F(CorvaneUi, BreakAtStartShowsTheHaltBarBelowTheMenuBar)
{
    const std::vector<uint8_t> image = content_test::CartImage();
    const std::string cart = Path("cart.j64");
    WriteFile(cart, std::string(image.begin(), image.end()));
    const toolrun::Output halted =
        Shoot("halted", "ui.home_library=0\n", {cart, "--theme", "dark", "--break-at-boot"}, Path("halted.png"));
    ASSERT_EQ(halted.exitCode, 0) << halted.ErrText();
    EXPECT_TRUE(halted.HasErr("[debug] halt: 68000 at $802000 (break)")) << halted.ErrText();
    Screenshot plain, bar;
    ASSERT_TRUE(ReadScreenshot(Path("halted.png"), bar));
    ASSERT_GT(bar.width, 400u);
    ASSERT_GT(bar.height, 200u);
    // The running game's picture serves only the comparisons, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the
    // windowed runs of this cartridge in the other suites take its paths.
    const bool compare = sanpass::RunsRepeats();
    if (compare) {
        const toolrun::Output running =
            Shoot("running", "ui.home_library=0\n", {cart, "--theme", "dark"}, Path("running.png"));
        ASSERT_EQ(running.exitCode, 0) << running.ErrText();
        EXPECT_TRUE(running.ErrStarting("[debug] halt:").empty()) << running.ErrText();
        ASSERT_TRUE(ReadScreenshot(Path("running.png"), plain));
        ASSERT_EQ(plain.width, bar.width);
        ASSERT_EQ(plain.height, bar.height);
    }
    // The bar's corner sits 10 pixels into the area below the menu bar (at
    // most 40 pixels high at any scale here); its first lines lie within
    // this band.
    const ShotArea corner = {10, 20, 200, 90};
    if (compare) {
        EXPECT_GT(DifferingPixels(plain, bar, corner, 8), 1500u);
    }
    // "HALTED" in the theme's warning colour.
    const cx::theme::Color warning = cx::theme::kDark.warning;
    size_t warm = 0;
    for (uint32_t y = corner.y0; y < corner.y1; ++y)
        for (uint32_t x = corner.x0; x < corner.x1; ++x)
            warm += NearRgb(bar.At(x, y), cx::theme::redOf(warning), cx::theme::greenOf(warning),
                            cx::theme::blueOf(warning), 24);
    EXPECT_GT(warm, 10u);
    // The menu bar itself is drawn alike in both, except for the Tools
    // title, which says HALTED: the far right of the bar is unchanged.
    if (compare) {
        const ShotArea barRight = {bar.width - 60, 0, bar.width, 12};
        EXPECT_EQ(DifferingPixels(plain, bar, barRight, 8), 0u);
    }
}

}  // namespace

namespace {

// Whether one of the libraries loads. It stays loaded: unloaded, the blocks
// its dependencies keep would look lost to LeakSanitizer.
bool uiE2eLoads(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (dlopen(name, RTLD_LAZY | RTLD_LOCAL))
            return true;
    return false;
}

// The tray setting on a desktop that may or may not offer a tray: either the
// tray comes up and the setting stays on, or the program says why not, runs
// on and saves the setting off. Where the libraries the tray loads at run
// time are installed (scripts/deps.sh installs them), it must come up.
TEST_F(CorvaneUi, TheTraySettingFollowsWhetherATrayCouldBeShown)
{
    const bool trayLibraries = uiE2eLoads({"libayatana-appindicator3.so.1", "libappindicator3.so.1"}) &&
                               uiE2eLoads({"libgtk-3.so.0"});
    const std::string png = Path("tray.png");
    // Written as "true", so the "1" read back is the program's own save.
    const toolrun::Output run = Shoot("tray", "ui.tray=true\nui.home_library=0\n", {}, png);
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(std::filesystem::exists(png)) << "the program ran on to its screenshot";
    std::ifstream in(Path("tray") + "/config.ini");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool refused = false;
    for (const std::string &line : run.errLines)
        refused = refused || line.rfind("tray: not available (", 0) == 0 || line.rfind("tray: no menu (", 0) == 0;
    EXPECT_FALSE(refused && trayLibraries) << "the tray's libraries are installed\n" << run.ErrText();
    if (refused) {
        EXPECT_NE(saved.find("ui.tray=0\n"), std::string::npos) << saved;
    } else {
        EXPECT_NE(saved.find("ui.tray=1\n"), std::string::npos) << saved;
    }
}

}  // namespace
