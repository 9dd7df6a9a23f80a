// The interface font in the program's own screenshots on a real X display
// (Xvfb with Mesa's software OpenGL): the About window drawn with the system
// face and with the pixel font, a custom file that cannot be read falling
// back to the pixel font with one warning, and a --font-then switch that
// comes due while the program runs.
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/font_run_test.h"
#include "tests/tools/tool_run.h"

#include "fonts/fonts.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneFont : public FontDisplayRunTest
{
protected:
    // The About window at frame 120 with the font options given.
    toolrun::Output Shoot(const std::string &name, std::vector<std::string> fontArgs, Screenshot &shot)
    {
        const std::string data = Path(name);
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", "ui.home_library=0\n");
        const std::string png = Path(name + ".png");
        std::vector<std::string> args = {"--data-dir", data,           "--screenshot",  png,
                                         "--show-window", "about", "--screenshot-frame", "120"};
        args.insert(args.end(), fontArgs.begin(), fontArgs.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.ErrText();
        EXPECT_TRUE(ReadScreenshot(png, shot)) << name;
        return run;
    }
};

size_t FontWarnings(const toolrun::Output &run)
{
    size_t n = 0;
    for (const std::string &line : run.errLines)
        n += line.rfind("[fonts] ", 0) == 0;
    return n;
}

}  // namespace

// The pixel font's picture serves only the comparisons, which the sanitizer
// pass leaves out (tests/support/sanitizer_pass.h): the unreadable file's run
// draws the window in the pixel font, and the switch's run starts in it.
TEST_F(CorvaneFont, TheChosenFontDrawsTheInterface)
{
    Screenshot retro, system, missing;
    const toolrun::Output systemRun = Shoot("system", {"--font", "system"}, system);
    const toolrun::Output missingRun = Shoot("missing", {"--font", "custom:missing.ttf"}, missing);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(FontWarnings(systemRun), 0u) << systemRun.ErrText();
    // A custom file that cannot be read: one warning, and the pixel font.
    EXPECT_EQ(FontWarnings(missingRun), 1u) << missingRun.ErrText();
    EXPECT_TRUE(missingRun.HasErr(
        "[fonts] Could not use missing (The font file cannot be read.) -- showing the built-in pixel font."))
        << missingRun.ErrText();
    if (!sanpass::RunsRepeats())
        return;
    const toolrun::Output retroRun = Shoot("retro", {"--font", "retro"}, retro);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(FontWarnings(retroRun), 0u) << retroRun.ErrText();
    ASSERT_EQ(retro.width, system.width);
    ASSERT_EQ(retro.height, system.height);
    // Another face draws the About window's text differently.
    EXPECT_GT(DifferingPixels(retro, system, WholeShot(retro)), 200u);
    // The unreadable file's window is the pixel font's.
    ASSERT_EQ(missing.width, retro.width);
    EXPECT_EQ(DifferingPixels(retro, missing, WholeShot(retro)), 0u);
}

TEST_F(CorvaneFont, AFontSwitchWhileRunningReachesTheWindow)
{
    Screenshot retro, switched;
    Shoot("switched", {"--font", "retro", "--font-then", "mono"}, switched);
    ASSERT_FALSE(HasFailure());
    if (!sanpass::RunsRepeats())
        return;
    Shoot("retro", {"--font", "retro"}, retro);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(retro.width, switched.width);
    EXPECT_GT(DifferingPixels(retro, switched, WholeShot(retro)), 200u);
}
