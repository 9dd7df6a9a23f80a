// The "Server library" window in the program's own screenshot on a real X
// display (Xvfb with Mesa's software OpenGL): "--show-window server-library"
// with no servers draws it in the middle of the window, against the same run
// without it; the run names the window that covers the middle.
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/shot_windows.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneServers : public DisplayRunTest
{
protected:
    // A run on its own data folder, no content, shot at frame 60.
    toolrun::Output ShootServers(const std::string &name, const std::vector<std::string> &extra, Screenshot &shot)
    {
        const std::string data = Path(name);
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", "ui.home_library=0\n");
        const std::string png = Path(name + ".png");
        std::vector<std::string> args = {"--data-dir", data, "--screenshot", png, "--screenshot-frame", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.ErrText();
        EXPECT_TRUE(ReadScreenshot(png, shot)) << name;
        return run;
    }
};

}  // namespace

TEST_F(CorvaneServers, ShowWindowOpensTheServerLibraryInTheMiddle)
{
    Screenshot plain, servers;
    const toolrun::Output plainRun = ShootServers("plain", {}, plain);
    const toolrun::Output serversRun = ShootServers("servers", {"--show-window", "server-library"}, servers);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(plain.width, servers.width);
    ASSERT_EQ(plain.height, servers.height);
    // The window of that name, and no other, covers the middle of the
    // picture, and what differs there is its drawing.
    ShotArea window{};
    ASSERT_TRUE(shotwin::Find(serversRun, "Server library", servers, window)) << serversRun.ErrText();
    EXPECT_FALSE(shotwin::Find(plainRun, "Server library", plain, window)) << plainRun.ErrText();
    ASSERT_TRUE(shotwin::Find(serversRun, "Server library", servers, window));
    EXPECT_TRUE(shotwin::Contains(window, servers.width / 2, servers.height / 2))
        << window.x0 << "," << window.y0 << " - " << window.x1 << "," << window.y1;
    EXPECT_EQ(serversRun.ErrStarting("[screenshot] window ").size(), plainRun.ErrStarting("[screenshot] window ").size() + 1)
        << serversRun.ErrText();
    EXPECT_GT(DifferingPixels(plain, servers, window), shotwin::Size(window) / 4);
    EXPECT_EQ(DifferingPixels(plain, servers, {0, plain.height - 4, 8, plain.height}), 0u)
        << "the corner far from the window is the same";
}
