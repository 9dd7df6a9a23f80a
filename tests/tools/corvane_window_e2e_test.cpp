// The program with its window on a real X display (Xvfb with Mesa's
// software OpenGL) and the real core: start-up lines, the game picture in
// the program's own screenshots, inline and threaded emulation, the end by
// SIGTERM, and the software-renderer retry when no OpenGL window can be made.
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/tool_run.h"

#include "common/png.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

size_t ErrCount(const toolrun::Output &run, const std::string &prefix)
{
    return run.ErrStarting(prefix).size();
}

class CorvaneWindow : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    }

    // A windowed run with the real core that ends with a screenshot.
    toolrun::Output Shoot(const std::string &content, const std::string &shot, std::vector<std::string> more)
    {
        std::vector<std::string> args = {"--data-dir", Path("data"), content, "--screenshot", shot};
        args.insert(args.end(), more.begin(), more.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    }

    // No sound card is needed; the dummy device stands in.
    ScopedEnvVar audio_{"SDL_AUDIO_DRIVER", "dummy"};
};

// The picture area at the default 960 x 760: 4:3 between rows 20 and 740.
constexpr uint32_t kPictureTop = 20;
constexpr uint32_t kPictureBottom = 740;

TEST_F(CorvaneWindow, JagBallRunsOnTheEmulationThreadAndIsShot)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string shot = Path("shot.png");
    const toolrun::Output run = Shoot(kHomebrew + "/jag_ball.j64", shot, {"--screenshot-emu-frames", "300"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[startup] Checking graphics ("), 1u) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[startup] renderer qualified: interface draw and swap passed"), 1u) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[startup] ready ("), 1u) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[emu] emulation thread on; "), 1u) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[shot]"), 0u) << "the core showed fewer than 300 frames\n" << run.ErrText();
    Screenshot picture;
    ASSERT_TRUE(ReadScreenshot(shot, picture));
    EXPECT_EQ(picture.width, 960u);
    EXPECT_EQ(picture.height, 760u);
    EXPECT_GT(picture.Colours(kPictureTop, kPictureBottom), 64u);
    // Outside the picture, below the menu bar at the top: only the backdrop.
    EXPECT_EQ(picture.Colours(752, 760), 1u);
}

TEST_F(CorvaneWindow, JagBallRunsInlineToo)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string shot = Path("shot.png");
    const toolrun::Output run =
        Shoot(kHomebrew + "/jag_ball.j64", shot, {"--emu-thread", "off", "--screenshot-emu-frames", "120"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[emu] channel=release, emulation thread default on, this run off"), 1u) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[emu] emulation thread on; "), 0u) << run.ErrText();
    Screenshot picture;
    ASSERT_TRUE(ReadScreenshot(shot, picture));
    EXPECT_EQ(picture.width, 960u);
    EXPECT_EQ(picture.height, 760u);
    EXPECT_GT(picture.Colours(kPictureTop, kPictureBottom), 64u);
}

// The early shot serves only the comparison, which the sanitizer pass leaves
// out (tests/support/sanitizer_pass.h): the later run takes its paths.
TEST_F(CorvaneWindow, WavesMoveBetweenTheirShots)
{
    REQUIRE_HOMEBREW("waves.cof");
    Screenshot early, late;
    for (const auto &[frames, shot] : {std::pair<const char *, Screenshot *>{"120", &early}, {"300", &late}}) {
        if (shot == &early && !sanpass::RunsRepeats())
            continue;
        const std::string path = Path(std::string("waves-") + frames + ".png");
        const toolrun::Output run = Shoot(kHomebrew + "/waves.cof", path, {"--screenshot-emu-frames", frames});
        EXPECT_EQ(run.exitCode, 0) << run.ErrText();
        EXPECT_EQ(ErrCount(run, "[shot]"), 0u) << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(path, *shot)) << path;
        ASSERT_EQ(shot->width, 960u);
        ASSERT_EQ(shot->height, 760u);
        EXPECT_GT(shot->Colours(kPictureTop, kPictureBottom), 8u) << frames;
    }
    if (!sanpass::RunsRepeats())
        return;
    // The notices are written at the top left; compare below them.
    size_t differing = 0;
    for (uint32_t y = 100; y < kPictureBottom; ++y)
        for (uint32_t x = 0; x < 960; ++x)
            differing += memcmp(early.At(x, y), late.At(x, y), 3) != 0;
    EXPECT_GT(differing, 1000u);
}

TEST_F(CorvaneWindow, FramePacingLogsItsDecisionWithAReasonToken)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    // The virtual display's refresh is whatever SDL reports for it, so which
    // reason applies is not fixed; that one is logged, and whether match
    // display was chosen, is.
    const std::regex line("\\[emu\\] frame pacing: mode [AB] \\((locked|setting|no_vsync|unlocked|ratio|settling|"
                          "fast_forward|link)\\), display [0-9]+\\.[0-9]{3} Hz, k=[0-9]+, base ratio [0-9]+\\.[0-9]{5}");
    // The sanitizer pass runs the two cases that between them take every
    // path of the four: the setting read and match display chosen, and the
    // option read over the setting and the Jaguar rate chosen.
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *config; // written to config.ini before the run
        bool chosen;        // match display chosen
        bool sanitized;     // run in the sanitizer pass too
    };
    const Case cases[] = {
        {"--pacing display", {"--pacing", "display"}, "", true, false},
        {"the setting", {}, "video.pacing=display\n", true, true},
        {"the Jaguar rate by default", {}, "", false, false},
        {"--pacing over the setting", {"--pacing", "jaguar"}, "video.pacing=display\n", false, true},
    };
    for (const Case &c : cases) {
        if (!c.sanitized && !sanpass::RunsRepeats())
            continue;
        const std::string data = Path(std::string("data-") + std::to_string(&c - cases));
        if (*c.config) {
            std::filesystem::create_directories(data);
            WriteFile(data + "/config.ini", c.config);
        }
        std::vector<std::string> args = {"--data-dir", data, kHomebrew + "/jag_ball.j64", "--verbose", "--screenshot",
                                         Path("shot.png"), "--screenshot-emu-frames", "60"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.ErrText();
        const std::vector<std::string> pacing = run.ErrStarting("[emu] frame pacing: ");
        ASSERT_FALSE(pacing.empty()) << c.name << "\n" << run.ErrText();
        for (const std::string &l : pacing) {
            EXPECT_TRUE(std::regex_match(l, line)) << c.name << ": " << l;
            EXPECT_EQ(l.find("(setting)") == std::string::npos, c.chosen) << c.name << ": " << l;
        }
        // A choice made for one run is not saved.
        if (!*c.config) {
            EXPECT_EQ(ReadFile(data + "/config.ini").find("video.pacing=display"), std::string::npos) << c.name;
        }
    }
}

TEST_F(CorvaneWindow, SigtermEndsTheLoopWithZero)
{
    const std::string data = Path("data");
    toolrun::Background run(testpaths::kCorvaneExe, {"--data-dir", data}, Path("out.txt"), Path("err.txt"));
    ASSERT_GT(run.pid, 0);
    // The loop is about to begin once start-up says it is ready.
    ASSERT_TRUE(run.waitForErr("[startup] ready (", 1)) << ReadFile(Path("err.txt"));
    EXPECT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    // The loop's end stored the window size with the settings.
    const std::string settings = ReadFile(data + "/config.ini");
    EXPECT_NE(settings.find("window.w=960"), std::string::npos) << settings;
    EXPECT_NE(settings.find("window.h=760"), std::string::npos) << settings;
}

// No display is needed: SDL's dummy video driver makes no OpenGL window.
using CorvaneGraphicsFailure = TempDirTest;

TEST_F(CorvaneGraphicsFailure, RetriesOnceOnTheSoftwareRendererThenExitsOne)
{
    ScopedEnvVar video("SDL_VIDEO_DRIVER", "dummy");
    ScopedEnvVar audio("SDL_AUDIO_DRIVER", "dummy");
    ScopedEnvVar software("LIBGL_ALWAYS_SOFTWARE", nullptr);
    ScopedEnvVar marker("CX_SOFTWARE_OPENGL_RETRY", nullptr);
    // Without a display the failure's message box cannot wait for a click.
    ScopedEnvVar display("DISPLAY", nullptr);
    ScopedEnvVar wayland("WAYLAND_DISPLAY", nullptr);
    const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", Path("data")});
    EXPECT_EQ(run.exitCode, 1) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[gl] automatically retrying with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1)"), 1u)
        << run.ErrText();
    // The first copy and its retry each fail to make the window.
    EXPECT_EQ(ErrCount(run, "cannot create window: "), 2u) << run.ErrText();
    EXPECT_EQ(ErrCount(run, "[startup] ready"), 0u) << run.ErrText();
}

}  // namespace
