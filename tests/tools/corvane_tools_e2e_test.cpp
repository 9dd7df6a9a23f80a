// The nine Tools windows in the windowed program on a real X display (Xvfb
// with Mesa's software OpenGL): "--show-window tools" on a cartridge the test
// writes says each one opened, and they draw over the game in the middle of
// the program's own screenshot, where the same run without the option shows
// none of them.
#include "tests/support/content_helpers.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneToolsWindows : public DisplayRunTest
{
protected:
    void SetUp() override
    {
        DisplayRunTest::SetUp();
        if (IsSkipped())
            return;
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(Cart(), std::string(image.begin(), image.end()));
    }

    // The run's screenshot, read back; its standard error in err.
    void Shoot(const std::string &name, const std::vector<std::string> &extra, Screenshot &shot,
               std::vector<std::string> &err)
    {
        std::vector<std::string> args = {"--data-dir", Path(name), Cart(), "--screenshot", Path(name + ".png"),
                                         "--screenshot-emu-frames", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(Path(name + ".png"), shot)) << name;
        ASSERT_GT(shot.width, 400u);
        ASSERT_GT(shot.height, 300u);
        err = run.errLines;
    }

    std::string Cart() const { return Path("cart.j64"); }
};

// The lines "[app] tool ID ..." in a run's standard error.
std::vector<std::string> ToolLines(const std::vector<std::string> &err)
{
    std::vector<std::string> out;
    for (const std::string &line : err)
        if (line.rfind("[app] tool ", 0) == 0)
            out.push_back(line);
    return out;
}

TEST_F(CorvaneToolsWindows, AllNineOpenAndDrawOverTheGame)
{
    Screenshot shown;
    std::vector<std::string> shownErr;
    ASSERT_NO_FATAL_FAILURE(Shoot("tools", {"--show-window", "tools"}, shown, shownErr));
    const std::vector<std::string> wanted = {
        "[app] tool memory open=1",  "[app] tool clut open=1",    "[app] tool scanner open=1",
        "[app] tool cpu open=1",     "[app] tool symbols open=1", "[app] tool objects open=1",
        "[app] tool blitter open=1", "[app] tool textures open=1", "[app] tool scope open=1"};
    EXPECT_EQ(ToolLines(shownErr), wanted);

    // The run without the option serves only the comparisons, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the run
    // with the windows takes its paths.
    if (!sanpass::RunsRepeats())
        return;
    Screenshot plain;
    std::vector<std::string> plainErr;
    ASSERT_NO_FATAL_FAILURE(Shoot("plain", {}, plain, plainErr));
    EXPECT_TRUE(ToolLines(plainErr).empty()) << "no tool is opened without the option";

    // The windows open centred in the work area, over each other, each
    // larger than this.
    const ShotArea middle = {plain.width / 2 - 200, plain.height / 2 - 150, plain.width / 2 + 200,
                             plain.height / 2 + 150};
    EXPECT_GT(DifferingPixels(shown, plain, middle), 8000u);
}

}  // namespace
