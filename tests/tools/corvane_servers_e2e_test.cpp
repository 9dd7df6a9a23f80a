// The "Server library" window in the program's own screenshot on a real X
// display (Xvfb with Mesa's software OpenGL): "--show-window server-library"
// with no servers draws it in the middle of the window, against the same run
// without it.
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class CorvaneServers : public DisplayRunTest
{
protected:
    // A run on its own data folder, no content, shot at frame 60.
    void ShootServers(const std::string &name, const std::vector<std::string> &extra, Screenshot &shot)
    {
        const std::string data = Path(name);
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", "ui.home_library=0\n");
        const std::string png = Path(name + ".png");
        std::vector<std::string> args = {"--data-dir", data, "--screenshot", png, "--screenshot-frame", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        const toolrun::Output run = toolrun::Run(CORVANE_EXE, args);
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.ErrText();
        EXPECT_TRUE(ReadScreenshot(png, shot)) << name;
    }
};

}  // namespace

TEST_F(CorvaneServers, ShowWindowOpensTheServerLibraryInTheMiddle)
{
    Screenshot plain, servers;
    ShootServers("plain", {}, plain);
    ShootServers("servers", {"--show-window", "server-library"}, servers);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(plain.width, servers.width);
    ASSERT_EQ(plain.height, servers.height);
    // The middle third of the window, where the window is centred.
    const ShotArea centre = {servers.width / 3, servers.height / 3, servers.width * 2 / 3, servers.height * 2 / 3};
    const size_t area = (size_t)(centre.x1 - centre.x0) * (centre.y1 - centre.y0);
    EXPECT_GT(DifferingPixels(plain, servers, centre), area / 4);
    EXPECT_EQ(DifferingPixels(plain, servers, {0, plain.height - 4, 8, plain.height}), 0u)
        << "the corner far from the window is the same";
}
