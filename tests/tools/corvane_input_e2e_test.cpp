// Real key presses through the X server reach the core: the test build of
// the program runs the scripted core, which logs the RetroPad masks it reads
// (CX_TEST_JOYPAD_LOG), while xdotool focuses the window and holds keys.
// Runs on the emulation thread and inline, on an X display of its own
// (Xvfb) so that no other test's window takes the keys. The program polls
// the keys once a frame, so a key is let go only once the program has been
// seen to read it: a press shorter than a frame would never reach it. Needs
// Xvfb and xdotool; skips without either.
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/tool_run.h"
#include "tests/tools/x_window_grab.h"
#include "tests/tools/xdo_display_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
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

        // A Ctrl chord belongs to the application: while Ctrl is held, x
        // gives the game nothing. x goes down first and reaches the game,
        // so the game losing it once Ctrl goes down shows the program read
        // the keys with both held. A marker key pressed after the chord
        // shows that its release has been through: the log then holds the
        // marker alone.
        const size_t before = inputE2eLines(log).size();
        ASSERT_EQ(Xdo({"keydown", "x"}).exitCode, 0);
        EXPECT_TRUE(WaitForLast(log, "100 0")) << ReadFile(log);
        ASSERT_EQ(Xdo({"keydown", "ctrl"}).exitCode, 0);
        EXPECT_TRUE(WaitForLast(log, "0 0")) << "Ctrl+x reached the game\n" << ReadFile(log);
        ASSERT_EQ(Xdo({"keyup", "x"}).exitCode, 0);
        ASSERT_EQ(Xdo({"keyup", "ctrl"}).exitCode, 0);
        ASSERT_EQ(Xdo({"keydown", "z"}).exitCode, 0);
        EXPECT_TRUE(WaitForLast(log, "1 0")) << ReadFile(log);
        ASSERT_EQ(Xdo({"keyup", "z"}).exitCode, 0);
        EXPECT_TRUE(WaitForLast(log, "0 0")) << ReadFile(log);
        const std::vector<std::string> lines = inputE2eLines(log);
        ASSERT_GE(lines.size(), before);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + (long)before, lines.end()),
                  (std::vector<std::string>{"100 0", "0 0", "1 0", "0 0"}))
            << ReadFile(log);

        EXPECT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    }

    // A windowed run of the real program on jag_ball.j64 that ends with a
    // screenshot once the core has shown 330 frames, when the first start's
    // notices (at most 4 s) have gone; the shot must really come after that
    // many frames. `log` is the run's standard error.
    bool ShootJagBall(const std::string &name, Screenshot &picture, std::string &log)
    {
        const std::string shot = Path(name + ".png");
        const toolrun::Output run =
            toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", Path(name + "-data"), kHomebrew + "/jag_ball.j64",
                                                  "--screenshot", shot, "--screenshot-emu-frames", "330"});
        log = run.ErrText();
        EXPECT_EQ(run.exitCode, 0) << log;
        EXPECT_EQ(log.find("[shot]"), std::string::npos) << "the core showed fewer than 330 frames\n" << log;
        return ReadScreenshot(shot, picture);
    }

    // Waits until the last line of `err` in which the core tells what the
    // game read of port 1's pad names exactly `buttons` ("Up A", "no
    // button"), up to a minute.
    bool WaitForGameRead(const std::string &err, const std::string &buttons)
    {
        const std::string prefix = "[core INFO] [input] port 1: the game reads ";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string last;
            for (const std::string &line : inputE2eLines(err))
                if (line.rfind(prefix, 0) == 0)
                    last = line.substr(prefix.size());
            if (last == buttons)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The window's picture, read again until `wanted` holds for it, up to a
    // minute; false when it never did.
    bool WaitForPicture(const std::string &window, Screenshot &shot,
                        const std::function<bool(const Screenshot &)> &wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (xgrab::Grab(window, shot) && wanted(shot))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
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
    // jag_ball's picture alternates between two frames a few pixels apart,
    // so which frame a shot catches depends on timing: without keys the
    // pictures agree but for those few pixels; the keys turn the ball.
    // The second shot without keys serves only that comparison, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h).
    ScopedEnvVar audio("SDL_AUDIO_DRIVER", "dummy");
    Screenshot still, stillAgain;
    std::string log;
    ASSERT_TRUE(ShootJagBall("still", still, log)) << log;
    size_t idle = 0;
    if (sanpass::RunsRepeats()) {
        ASSERT_TRUE(ShootJagBall("still-again", stillAgain, log)) << log;
        idle = DifferingPixels(still, stillAgain);
        EXPECT_LT(idle, 5000u) << "without keys the pictures differ in " << idle << " pixels";
    }
    const size_t turnedAt = std::max<size_t>(20000, 4 * idle);

    // --verbose: the core logs each change in what the game reads of its pad.
    const std::string err = Path("turned-err.txt");
    toolrun::Background run(testpaths::kCorvaneExe,
                            {"--data-dir", Path("turned-data"), kHomebrew + "/jag_ball.j64", "--verbose"},
                            Path("turned-out.txt"), err);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.waitForErr("[startup] ready (", 1)) << ReadFile(err);
    const toolrun::Output search = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(run.pid)});
    ASSERT_EQ(search.exitCode, 0);
    ASSERT_FALSE(search.lines.empty());
    const std::string window = search.lines.front();
    ASSERT_EQ(Xdo({"windowfocus", "--sync", window}).exitCode, 0);
    ASSERT_TRUE(run.waitForErr("[window] keyboard focus gained", 1)) << ReadFile(err);
    // The window first shows the ball as the shots do, its notices gone.
    Screenshot shown;
    ASSERT_TRUE(WaitForPicture(window, shown, [&](const Screenshot &s) { return DifferingPixels(still, s) < 5000u; }))
        << "the window never showed the still ball (" << DifferingPixels(still, shown) << " pixels differ)\n"
        << ReadFile(err);

    // jag_ball turns the ball when A, B or C is newly pressed while a
    // direction was down at an earlier read of the pad. Each key is let go
    // only once the game has read what it should: Up alone, then Up with A
    // (the x key), then Up again without A.
    ASSERT_EQ(Xdo({"keydown", "Up"}).exitCode, 0);
    EXPECT_TRUE(WaitForGameRead(err, "Up")) << ReadFile(err);
    ASSERT_EQ(Xdo({"keydown", "x"}).exitCode, 0);
    EXPECT_TRUE(WaitForGameRead(err, "Up A")) << ReadFile(err);
    ASSERT_EQ(Xdo({"keyup", "x"}).exitCode, 0);
    EXPECT_TRUE(WaitForGameRead(err, "Up")) << ReadFile(err);
    ASSERT_EQ(Xdo({"keyup", "Up"}).exitCode, 0);
    EXPECT_TRUE(WaitForGameRead(err, "no button")) << ReadFile(err);

    Screenshot turned;
    EXPECT_TRUE(WaitForPicture(window, turned, [&](const Screenshot &s) { return DifferingPixels(still, s) > turnedAt; }))
        << "the keys did not turn the ball (" << DifferingPixels(still, turned) << " pixels differ)\n"
        << ReadFile(err);
    EXPECT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(err);
}
