// An IPS patch named first on the command line of the real program opens the
// "Apply IPS patch" window, seen in the program's own screenshot on a real X
// display (Xvfb with Mesa's software OpenGL).
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneIpsWindow : public DisplayRunTest
{
protected:
    // A windowed run without the library on the home screen, ending with a
    // screenshot.
    toolrun::Output ShootIps(const std::string &dir, const std::vector<std::string> &content, const std::string &png)
    {
        std::filesystem::create_directories(Path(dir));
        WriteFile(Path(dir) + "/config.ini", "ui.home_library=0\n");
        std::vector<std::string> all = {"--data-dir", Path(dir)};
        all.insert(all.end(), content.begin(), content.end());
        all.insert(all.end(), {"--screenshot", png});
        return toolrun::Run(testpaths::kCorvaneExe, all);
    }
};

TEST_F(CorvaneIpsWindow, APatchOnTheCommandLineOpensThePatchWindow)
{
    WriteFile(Path("fixture.ips"), "PATCHEOF");
    const toolrun::Output patched = ShootIps("with", {Path("fixture.ips")}, Path("with.png"));
    ASSERT_EQ(patched.exitCode, 0) << patched.ErrText();
    const toolrun::Output plain = ShootIps("without", {}, Path("without.png"));
    ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();

    Screenshot with, without;
    ASSERT_TRUE(ReadScreenshot(Path("with.png"), with));
    ASSERT_TRUE(ReadScreenshot(Path("without.png"), without));
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    // The modal sits in the middle of the window: there the picture holds
    // its text and frames, and differs from the run without it.
    const ShotArea centre = {with.width / 4, with.height / 3, with.width * 3 / 4, with.height * 2 / 3};
    std::set<uint32_t> colours;
    for (uint32_t y = centre.y0; y < centre.y1; ++y)
        for (uint32_t x = centre.x0; x < centre.x1; ++x) {
            const uint8_t *p = with.At(x, y);
            colours.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 2u);
    const size_t area = (size_t)(centre.x1 - centre.x0) * (centre.y1 - centre.y0);
    EXPECT_GT(DifferingPixels(with, without, centre, 2), area / 4);
}

}  // namespace
