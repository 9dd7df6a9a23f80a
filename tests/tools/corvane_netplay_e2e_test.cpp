// Netplay between real program instances on one machine: two headless runs
// link over 127.0.0.1 on a port the kernel chose and each prints its result
// line; the echo test, a join nobody answers and the LAN search next to a
// host; and the Netplay window opened at start-up on a real X display.
#include "tests/support/content_helpers.h"
#include "tests/support/env_var.h"
#include "tests/support/jlink_fixture.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/shot_windows.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Reads a whole file as bytes. The background host writes its output and errors to files rather
// than returning them, so its lines are checked through this. A file that cannot be opened gives
// an empty string.
std::string npE2eText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a fresh temporary folder with the test cartridge, a free TCP port for the link
// and a free UDP port for the LAN search.
class CorvaneNetplayRuns : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        cart = Path("cart.j64");
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(cart, std::string(image.begin(), image.end()));
        port = linktest::FreePort(SOCK_STREAM);
        discPort = linktest::FreePort(SOCK_DGRAM);
        // A port of 0 or less means FreePort found none, and the test stops here before it starts
        // any run.
        ASSERT_GT(port, 0);
        ASSERT_GT(discPort, 0);
        // The LAN search of this test's instances stays on a port of its own.
        discovery = std::make_unique<ScopedEnvVar>("CX_DISC_PORT", std::to_string(discPort).c_str());
    }

    // Builds a headless command line on its own data folder, so instances A, B and C never share
    // settings. Netplay options come first and the cartridge comes last.
    std::vector<std::string> Args(const std::string &data, const std::vector<std::string> &netplay)
    {
        // The cartridge loops at its entry on a blank screen.
        std::vector<std::string> args = {"--headless", "--data-dir", Path(data), "--allow-blank"};
        args.insert(args.end(), netplay.begin(), netplay.end());
        // The cartridge must stay the final argument. NoHostFoundSkipsUnlessSomethingFailed
        // inserts a second path just before it, at end() - 1.
        args.push_back(cart);
        return args;
    }

    // The link port as text, used both in the options and in the result lines the tests match.
    std::string Ports() const { return std::to_string(port); }

    // A hosts and B joins it; both print their result line and end with 0.
    void LinkTwo(const std::string &device)
    {
        // Both sides get the same port and a 60-second link limit. A device name, when given, goes
        // to both.
        std::vector<std::string> extra = {"--netplay-port", Ports(), "--netplay-expect-link", "60"};
        if (!device.empty())
            extra.insert(extra.end(), {"--netplay-device", device});
        std::vector<std::string> hostArgs = {"--netplay", "host"};
        hostArgs.insert(hostArgs.end(), extra.begin(), extra.end());
        // The host starts in the background first, so the join has something to reach. Nothing
        // waits for the host to listen before the join starts.
        toolrun::Background a(testpaths::kCorvaneExe, Args("A", hostArgs), Path("a.out"), Path("a.err"));
        std::vector<std::string> joinArgs = {"--netplay", "join", "--netplay-addr", "127.0.0.1"};
        joinArgs.insert(joinArgs.end(), extra.begin(), extra.end());
        const toolrun::Output b = toolrun::Run(testpaths::kCorvaneExe, Args("B", joinArgs));
        // The host gets 90 seconds to end, more than the 60 it was given to link.
        const int aCode = a.waitExit(90);
        const std::string shown = device.empty() ? "jaglink" : device;
        // For example, LinkTwo("") expects the tail " device=jaglink port=<port> discovered=0
        // via=events", because an empty device is shown as jaglink.
        const std::string tail = " device=" + shown + " port=" + Ports() + " discovered=0 via=events";
        EXPECT_EQ(b.exitCode, 0) << b.ErrText();
        EXPECT_TRUE(b.Has("NETPLAY link=UP role=join" + tail)) << b.ErrText();
        EXPECT_EQ(aCode, 0) << npE2eText(Path("a.err"));
        // The trailing newline makes the match end at via=events, so nothing may follow it on the
        // host's line.
        EXPECT_NE(npE2eText(Path("a.out")).find("NETPLAY link=UP role=host" + tail + "\n"), std::string::npos)
            << npE2eText(Path("a.out")) << npE2eText(Path("a.err"));
    }

    std::string cart;
    int port = 0;
    int discPort = 0;
    std::unique_ptr<ScopedEnvVar> discovery;
};

TEST_F(CorvaneNetplayRuns, TwoInstancesLinkOverLoopback)
{
    LinkTwo("");
}

TEST_F(CorvaneNetplayRuns, TwoInstancesLinkWithTheVoiceModem)
{
    LinkTwo("voicemodem");
}

// The loopback role links with no second instance. Only the start of its result line is fixed.
TEST_F(CorvaneNetplayRuns, EchoTestLinksAlone)
{
    const toolrun::Output run =
        toolrun::Run(testpaths::kCorvaneExe, Args("A", {"--netplay", "loopback", "--netplay-expect-link", "5"}));
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    bool found = false;
    for (const std::string &line : run.lines)
        found = found || line.rfind("NETPLAY link=UP role=loopback ", 0) == 0;
    EXPECT_TRUE(found) << run.ErrText();
}

// Nothing listens on the fixture's free port, so the join gives up after 3 seconds with exit code
// 1. Its error line names the target and the state it was stuck in.
TEST_F(CorvaneNetplayRuns, JoiningNobodyFailsAtItsLimit)
{
    const toolrun::Output run =
        toolrun::Run(testpaths::kCorvaneExe, Args("B", {"--netplay", "join", "--netplay-addr", "127.0.0.1", "--netplay-port",
                                             Ports(), "--netplay-expect-link", "3"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.HasErr("netplay: FAIL no link within 3s (state: Trying to reach 127.0.0.1 (port " + Ports() +
                           ")...)"))
        << run.ErrText();
}

// The host waits up to 20 seconds for a link, while B searches for 5 seconds on the test's own
// discovery port.
TEST_F(CorvaneNetplayRuns, BrowseFindsTheHostOrSkips)
{
    toolrun::Background a(testpaths::kCorvaneExe,
                          Args("A", {"--netplay", "host", "--netplay-port", Ports(), "--netplay-expect-link", "20"}),
                          Path("a.out"), Path("a.err"));
    const toolrun::Output b =
        toolrun::Run(testpaths::kCorvaneExe, Args("B", {"--netplay", "browse", "--netplay-port", Ports(),
                                             "--netplay-expect-discovery", "5"}));
    bool found = false;
    for (const std::string &line : b.lines)
        found = found || line.rfind("NETPLAY discovered=1 first=", 0) == 0;
    // Exit code 77 becomes a skip only when the skip message matches exactly. Any other message
    // fails the assertion instead.
    if (b.exitCode == 77) {
        const std::string skipped = b.One("netplay: SKIP ");
        ASSERT_EQ(skipped, "netplay: SKIP no host was discovered within 5s (UDP broadcast unavailable here?)")
            << b.ErrText();
        GTEST_SKIP() << skipped;
    }
    EXPECT_EQ(b.exitCode, 0) << b.ErrText();
    EXPECT_TRUE(found) << b.ErrText();
}

// Nothing answers on this test's own discovery port: the search skips (77),
// unless another load of the run failed, which wins.
TEST_F(CorvaneNetplayRuns, NoHostFoundSkipsUnlessSomethingFailed)
{
    const std::vector<std::string> search = {"--netplay", "browse", "--netplay-port", Ports(),
                                             "--netplay-expect-discovery", "1"};
    const toolrun::Output skipped = toolrun::Run(testpaths::kCorvaneExe, Args("B", search));
    EXPECT_EQ(skipped.exitCode, 77) << skipped.ErrText();
    EXPECT_TRUE(skipped.Has("netplay: SKIP no host was discovered within 1s (UDP broadcast unavailable here?)"));
    // Even when it skips, the run prints exactly one HASH line. It never prints the "headless: OK"
    // line, so a skip is not reported as a success.
    EXPECT_EQ(skipped.Starting("HASH ").size(), 1u);
    EXPECT_TRUE(skipped.Starting("headless: OK").empty());

    std::vector<std::string> args = Args("C", search);
    // A cartridge path that does not exist, inserted before the real one. Its failure gives exit
    // code 1, which takes precedence over the skip's 77.
    args.insert(args.end() - 1, Path("missing.j64"));
    const toolrun::Output failed = toolrun::Run(testpaths::kCorvaneExe, args);
    EXPECT_EQ(failed.exitCode, 1) << failed.ErrText();
}

// Uses DisplayRunTest as it stands, for the X display and temporary paths.
class CorvaneNetplayWindow : public DisplayRunTest
{
};

TEST_F(CorvaneNetplayWindow, TheWindowOpensAtStartUp)
{
    const std::vector<uint8_t> image = content_test::CartImage();
    const std::string cart = Path("cart.j64");
    WriteFile(cart, std::string(image.begin(), image.end()));
    // A windowed run, without --headless, on its own data folder. Extra options come before the
    // cartridge.
    auto shoot = [&](const std::string &name, const std::vector<std::string> &extra) {
        std::vector<std::string> args = {"--data-dir", Path(name), "--screenshot", Path(name + ".png")};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(cart);
        return toolrun::Run(testpaths::kCorvaneExe, args);
    };
    const toolrun::Output shown = shoot("shown", {"--show-window", "netplay"});
    ASSERT_EQ(shown.exitCode, 0) << shown.ErrText();
    Screenshot base, withWindow;
    ASSERT_TRUE(ReadScreenshot(Path("shown.png"), withWindow));
    ASSERT_GT(withWindow.width, 400u);
    ASSERT_GT(withWindow.height, 300u);
    const uint32_t w = withWindow.width, h = withWindow.height;
    // The window sits at the centre of the work area, and the run names it
    // there.
    ShotArea window{};
    // Find uses both the run's output and its screenshot, and fills window with the area of the
    // Netplay window.
    ASSERT_TRUE(shotwin::Find(shown, "Netplay", withWindow, window)) << shown.ErrText();
    EXPECT_TRUE(shotwin::Contains(window, w / 2, h / 2));

    // The run without the window serves only the comparisons, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the run
    // with it takes its paths.
    if (!sanpass::RunsRepeats())
        return;
    const toolrun::Output plain = shoot("plain", {});
    ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();
    ASSERT_TRUE(ReadScreenshot(Path("plain.png"), base));
    // The sizes must match so that pixel positions line up in the comparisons below.
    ASSERT_EQ(base.width, w);
    ASSERT_EQ(base.height, h);
    // The box around the centre is 200 by 120, so 24000 pixels. More than 8000 of them, a third,
    // must differ from the run without the window.
    EXPECT_GT(DifferingPixels(withWindow, base, ShotArea{w / 2 - 100, h / 2 - 60, w / 2 + 100, h / 2 + 60}), 8000u);
    ShotArea none{};
    // The run without the window must not report a Netplay window, so that Find does not match
    // every screenshot.
    EXPECT_FALSE(shotwin::Find(plain, "Netplay", base, none)) << plain.ErrText();
}

}  // namespace
