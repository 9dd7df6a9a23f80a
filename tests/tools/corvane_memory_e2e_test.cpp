// The Memory and Palette windows in the windowed program on a real X display
// (Xvfb with Mesa's software OpenGL): opened at start-up by --show-window on
// a cartridge the test writes, each draws over the game in the program's own
// screenshot, where the same run without the window shows none.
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

class CorvaneMemoryWindows : public DisplayRunTest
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

    // The run's screenshot, read back.
    void Shoot(const std::string &name, const std::vector<std::string> &extra, Screenshot &shot)
    {
        std::vector<std::string> args = {"--data-dir", Path(name), Cart(), "--screenshot", Path(name + ".png"),
                                         "--screenshot-emu-frames", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(Path(name + ".png"), shot)) << name;
        ASSERT_GT(shot.width, 400u);
        ASSERT_GT(shot.height, 300u);
    }

    std::string Cart() const { return Path("cart.j64"); }
};

// The run without a window serves only the comparison, which the sanitizer
// pass leaves out (tests/support/sanitizer_pass.h): the runs with a window
// take its paths.
TEST_F(CorvaneMemoryWindows, EachWindowDrawsOverTheGame)
{
    const bool compare = sanpass::RunsRepeats();
    Screenshot plain;
    if (compare) {
        ASSERT_NO_FATAL_FAILURE(Shoot("plain", {}, plain));
    }
    for (const char *window : {"memory", "palette"}) {
        Screenshot shown;
        ASSERT_NO_FATAL_FAILURE(Shoot(window, {"--show-window", window}, shown));
        if (compare) {
            // Both windows sit at the centre of the work area and are larger than this.
            const ShotArea middle = {plain.width / 2 - 200, plain.height / 2 - 150, plain.width / 2 + 200,
                                     plain.height / 2 + 150};
            EXPECT_GT(DifferingPixels(shown, plain, middle), 8000u) << window;
        }
    }
}

}  // namespace
