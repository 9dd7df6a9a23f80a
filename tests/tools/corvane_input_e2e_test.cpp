// Real key presses through the X server reach the core: the test build of
// the program runs the scripted core, which logs the RetroPad masks it reads
// (CX_TEST_JOYPAD_LOG), while xdotool focuses the window and holds keys.
// Runs on the emulation thread and inline, on an X display of its own
// (Xvfb) so that no other test's window takes the keys. Needs Xvfb and
// xdotool; skips without either.
#include "tests/support/homebrew.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/tool_run.h"
#include "tests/tools/xdo_display_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

std::vector<std::string> inputE2eLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CorvaneInputE2e : public XdoDisplayTest
{
protected:
    // Waits until the log's last line is `mask` (ports 0 and 1), up to ten seconds.
    bool WaitForLast(const std::string &log, const std::string &mask)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> lines = inputE2eLines(log);
            if (!lines.empty() && lines.back() == mask)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void PlayKeys(const std::vector<std::string> &extraArgs)
    {
        const std::string log = Path("joypad.log");
        const std::string game = Path("game.j64");
        WriteFile(game, "plain game");
        setenv("CX_TEST_JOYPAD_LOG", log.c_str(), 1);
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        std::vector<std::string> args = {"--data-dir", Path("data"), game};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        toolrun::Background run(testpaths::kScriptedExe, args, Path("out.txt"), Path("err.txt"));
        unsetenv("CX_TEST_JOYPAD_LOG");
        unsetenv("SDL_AUDIO_DRIVER");
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(run.waitForErr("[startup] ready (", 1)) << ReadFile(Path("err.txt"));
        ASSERT_TRUE(WaitForLast(log, "0 0")) << "the core never read its pads\n" << ReadFile(Path("err.txt"));

        const toolrun::Output search = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(run.pid)});
        ASSERT_EQ(search.exitCode, 0);
        ASSERT_FALSE(search.lines.empty());
        const std::string window = search.lines.front();
        ASSERT_EQ(Xdo({"windowfocus", "--sync", window}).exitCode, 0);
        ASSERT_TRUE(run.waitForErr("[window] keyboard focus gained", 1)) << ReadFile(Path("err.txt"));

        const struct {
            const char *key;
            const char *held;
        } keys[] = {{"x", "100 0"}, {"z", "1 0"}, {"Up", "10 0"}};
        for (const auto &k : keys) {
            SCOPED_TRACE(k.key);
            ASSERT_EQ(Xdo({"keydown", k.key}).exitCode, 0);
            EXPECT_TRUE(WaitForLast(log, k.held)) << ReadFile(log);
            ASSERT_EQ(Xdo({"keyup", k.key}).exitCode, 0);
            EXPECT_TRUE(WaitForLast(log, "0 0")) << ReadFile(log);
        }

        // A Ctrl chord belongs to the application: Ctrl+X gives the game
        // nothing. A marker key pressed after it shows that the chord's
        // keys have been through: the log then holds the marker alone.
        const size_t before = inputE2eLines(log).size();
        ASSERT_EQ(Xdo({"keydown", "ctrl"}).exitCode, 0);
        ASSERT_EQ(Xdo({"keydown", "x"}).exitCode, 0);
        ASSERT_EQ(Xdo({"keyup", "x"}).exitCode, 0);
        ASSERT_EQ(Xdo({"keyup", "ctrl"}).exitCode, 0);
        ASSERT_EQ(Xdo({"keydown", "z"}).exitCode, 0);
        EXPECT_TRUE(WaitForLast(log, "1 0")) << ReadFile(log);
        ASSERT_EQ(Xdo({"keyup", "z"}).exitCode, 0);
        EXPECT_TRUE(WaitForLast(log, "0 0")) << ReadFile(log);
        const std::vector<std::string> lines = inputE2eLines(log);
        ASSERT_GE(lines.size(), before);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + (long)before, lines.end()),
                  (std::vector<std::string>{"1 0", "0 0"}))
            << ReadFile(log);

        EXPECT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    }

    // A windowed run of the real program on jag_ball.j64 that ends with a
    // screenshot once the core has shown `frames` frames, when the first
    // start's notices (at most 4 s) have gone; the shot must really come
    // after that many frames. With `steer`, the run steers the ball as the
    // game wants it (see below) until the screenshot has been taken, and
    // returns in `presses` how many presses of A ended before it.
    bool ShootJagBall(const std::string &name, uint32_t frames, bool steer, Screenshot &picture, int &presses)
    {
        const std::string shot = Path(name + ".png");
        const std::string err = Path(name + "-err.txt");
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        toolrun::Background run(testpaths::kCorvaneExe,
                                {"--data-dir", Path(name + "-data"), kHomebrew + "/jag_ball.j64", "--screenshot", shot,
                                 "--screenshot-emu-frames", std::to_string(frames)},
                                Path(name + "-out.txt"), err);
        unsetenv("SDL_AUDIO_DRIVER");
        EXPECT_GT(run.pid, 0);
        EXPECT_TRUE(run.waitForErr("[startup] ready (", 1)) << ReadFile(err);
        presses = 0;
        if (steer) {
            const toolrun::Output search = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(run.pid)});
            EXPECT_FALSE(search.lines.empty());
            if (!search.lines.empty()) {
                EXPECT_EQ(Xdo({"windowfocus", "--sync", search.lines.front()}).exitCode, 0);
            }
            // jag_ball reads its pad every other field and turns the ball
            // when A, B or C is newly pressed while a direction was already
            // down at an earlier read. Up goes down (once the program has
            // taken the focus event) and stays down; A (the x key) is then
            // pressed and released again and again, each press and each gap
            // long enough for a few reads even when the machine is slow,
            // until the screenshot has been taken. How many presses came
            // before it depends on the machine's speed, so it is counted.
            EXPECT_TRUE(run.waitForErr("[window] keyboard focus gained", 1)) << ReadFile(err);
            EXPECT_EQ(Xdo({"keydown", "Up"}).exitCode, 0);
            for (int cycle = 0; cycle < 60 && !Exists(shot); ++cycle) {
                Xdo({"sleep", "0.4", "keydown", "x", "sleep", "0.4", "keyup", "x"});
                presses += !Exists(shot);
            }
            Xdo({"keyup", "Up"});
        }
        // Returns once the program has ended (it quits after its screenshot).
        run.waitForErr("(no such line)", 1);
        const std::string log = ReadFile(err);
        EXPECT_EQ(log.find("[shot]"), std::string::npos) << "the core showed fewer than " << frames << " frames\n" << log;
        return ReadScreenshot(shot, picture);
    }
};

}  // namespace

TEST_F(CorvaneInputE2e, KeysReachTheCoreOnTheEmulationThread)
{
    PlayKeys({});
}

TEST_F(CorvaneInputE2e, KeysReachTheCoreInline)
{
    PlayKeys({"--emu-thread", "off"});
}

TEST_F(CorvaneInputE2e, JagBallTurnsWhenAIsPressedWhileADirectionIsHeld)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    Screenshot still, stillAgain, turned;
    int presses = 0;
    ASSERT_TRUE(ShootJagBall("still", 330, false, still, presses)) << ReadFile(Path("still-err.txt"));
    ASSERT_TRUE(ShootJagBall("still-again", 330, false, stillAgain, presses)) << ReadFile(Path("still-again-err.txt"));
    // More frames here: the window is found and focused before the keys.
    ASSERT_TRUE(ShootJagBall("turned", 600, true, turned, presses)) << ReadFile(Path("turned-err.txt"));
    ASSERT_GE(presses, 2) << "the screenshot was taken before A had been pressed twice";
    // jag_ball's picture alternates between two frames a few pixels apart,
    // so which frame a shot catches depends on timing: without keys the
    // pictures agree but for those few pixels; the keys turn the ball.
    const size_t idle = DifferingPixels(still, stillAgain);
    const size_t moved = DifferingPixels(still, turned);
    EXPECT_LT(idle, 5000u) << "without keys the pictures differ in " << idle << " pixels";
    EXPECT_GT(moved, std::max<size_t>(20000, 4 * idle)) << "the keys did not turn the ball (" << moved << " pixels differ)";
}
