// The real program's file dialog on an X display of the test's own (Xvfb,
// no desktop portal), driven as a person would with xdotool: Ctrl+O while a
// game runs starts zenity, the path typed into it loads the game, and the
// window then shows it. Without zenity and without a portal, Ctrl+O tells
// why in a notice (logged with "[dialog]") and the game runs on. Needs Xvfb
// and xdotool, the first test zenity too; each skips with a message without.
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
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const char kDialogE2eDropHint[] = ". Drop the file on the window or give it on the command line.";

class CorvaneDialogE2e : public XdoDisplayTest
{
protected:
    // The first window `xdotool search` finds with these arguments, asked
    // again until one shows or `seconds` pass; "" when none did.
    std::string WaitForWindow(const std::vector<std::string> &search, int seconds)
    {
        std::vector<std::string> args = {"search", "--all", "--onlyvisible"};
        args.insert(args.end(), search.begin(), search.end());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            const toolrun::Output found = Xdo(args);
            if (found.exitCode == 0 && !found.lines.empty())
                return found.lines.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // The window's picture, read again until it differs from `unlike` (when
    // given) and satisfies `wanted` (when given), for up to a minute; false
    // when it never did.
    bool WaitForPicture(const std::string &window, Screenshot &shot, const Screenshot *unlike = nullptr,
                        const std::function<bool(const Screenshot &)> &wanted = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (xgrab::Grab(window, shot) &&
                (!unlike || shot.width != unlike->width || shot.height != unlike->height ||
                 DifferingPixels(shot, *unlike) > 0) &&
                (!wanted || wanted(shot)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Starts the program on `game` with its window shown and focused; the
    // window's id, "" (with a test failure) when it did not come up.
    std::string StartOn(std::unique_ptr<toolrun::Background> &run, const std::string &game)
    {
        run = std::make_unique<toolrun::Background>(testpaths::kCorvaneExe,
                                                    std::vector<std::string>{"--data-dir", Path("data"), game},
                                                    Path("out.txt"), Path("err.txt"));
        EXPECT_GT(run->pid, 0);
        EXPECT_TRUE(run->waitForErr("[startup] ready (", 1)) << ReadFile(Path("err.txt"));
        const std::string window = WaitForWindow({"--pid", std::to_string(run->pid)}, 30);
        EXPECT_FALSE(window.empty()) << ReadFile(Path("err.txt"));
        if (window.empty())
            return {};
        EXPECT_EQ(Xdo({"windowfocus", "--sync", window}).exitCode, 0);
        // The keys come once the program has taken the focus.
        EXPECT_TRUE(run->waitForErr("[window] keyboard focus gained", 1)) << ReadFile(Path("err.txt"));
        return window;
    }

    bool StillRunning(const toolrun::Background &run)
    {
        int status = 0;
        return waitpid(run.pid, &status, WNOHANG) == 0;
    }

    // No sound card is needed; the dummy device stands in.
    ScopedEnvVar audio{"SDL_AUDIO_DRIVER", "dummy"};
};

TEST_F(CorvaneDialogE2e, CtrlOOpensZenityAndTheTypedPathLoadsTheGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    REQUIRE_HOMEBREW("waves.cof");
    if (toolrun::FindOnPath("zenity").empty())
        GTEST_SKIP() << "zenity is not installed (scripts/deps.sh installs it)";
    const std::string game = kHomebrew + "/jag_ball.j64";

    // The picture jag_ball shows when started directly, after its first
    // notices have gone. That run serves only the comparison, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): there the
    // window need only come to differ from the first game's picture.
    const bool compare = sanpass::RunsRepeats();
    Screenshot reference;
    if (compare) {
        const toolrun::Output direct = toolrun::Run(
            testpaths::kCorvaneExe, {"--data-dir", Path("direct-data"), game, "--screenshot", Path("direct.png"),
                                     "--screenshot-emu-frames", "330"});
        ASSERT_TRUE(ReadScreenshot(Path("direct.png"), reference)) << direct.ErrText();
    }

    std::unique_ptr<toolrun::Background> run;
    std::string window;
    {
        // zenity even where the machine has a desktop portal.
        ScopedEnvVar driver("SDL_FILE_DIALOG_DRIVER", "zenity");
        window = StartOn(run, kHomebrew + "/waves.cof");
        ASSERT_FALSE(window.empty());
    }
    Screenshot before;
    ASSERT_TRUE(xgrab::Grab(window, before));

    ASSERT_EQ(Xdo({"key", "ctrl+o"}).exitCode, 0);
    const std::string dialog = WaitForWindow({"--name", "zenity"}, 60);
    ASSERT_FALSE(dialog.empty()) << "no zenity window\n" << ReadFile(Path("err.txt"));
    ASSERT_EQ(Xdo({"windowfocus", "--sync", dialog}).exitCode, 0);
    // GTK's file chooser opens its location field at the first "/": the
    // dialog's picture changes once it shows. GTK takes the keys in the
    // order they came, so the rest of the path and Return follow it.
    Screenshot chooser;
    ASSERT_TRUE(WaitForPicture(dialog, chooser));
    ASSERT_EQ(Xdo({"key", "slash"}).exitCode, 0);
    Screenshot field;
    ASSERT_TRUE(WaitForPicture(dialog, field, &chooser)) << "the location field never opened";
    ASSERT_EQ(Xdo({"type", game.substr(1)}).exitCode, 0);
    ASSERT_EQ(Xdo({"key", "Return"}).exitCode, 0);

    // The window's title names the loaded game.
    const std::string loaded = WaitForWindow({"--pid", std::to_string(run->pid), "--name", "jag_ball"}, 60);
    ASSERT_FALSE(loaded.empty()) << "jag_ball never loaded\n" << ReadFile(Path("err.txt"));
    EXPECT_EQ(loaded, window);
    // Then the game's picture, once the load's notice (3 s) has gone:
    // jag_ball alternates between two frames a few pixels apart.
    Screenshot after;
    ASSERT_TRUE(WaitForPicture(window, after, nullptr, [&](const Screenshot &shot) {
        if (!compare)
            return shot.width == before.width && shot.height == before.height && DifferingPixels(shot, before) > 20000u;
        return shot.width == reference.width && shot.height == reference.height &&
               DifferingPixels(shot, reference) < 5000u;
    })) << "the window never showed jag_ball\n" << ReadFile(Path("err.txt"));
    if (compare) {
        EXPECT_LT(DifferingPixels(after, reference), 5000u) << "the window does not show jag_ball";
    }
    EXPECT_GT(DifferingPixels(after, before), 20000u) << "the window still shows the first game";

    EXPECT_TRUE(StillRunning(*run));
    EXPECT_EQ(run->signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    EXPECT_EQ(ReadFile(Path("err.txt")).find("[dialog]"), std::string::npos) << ReadFile(Path("err.txt"));
}

TEST_F(CorvaneDialogE2e, WithoutZenityOrAPortalCtrlOSaysWhyAndTheGameRunsOn)
{
    REQUIRE_HOMEBREW("waves.cof");
    std::filesystem::create_directories(Path("empty-bin"));
    std::unique_ptr<toolrun::Background> run;
    {
        // No program on PATH, no session bus for a portal, no driver chosen.
        ScopedEnvVar path("PATH", Path("empty-bin").c_str());
        ScopedEnvVar bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Path("no-bus")).c_str());
        ScopedEnvVar driver("SDL_FILE_DIALOG_DRIVER", nullptr);
        ASSERT_FALSE(StartOn(run, kHomebrew + "/waves.cof").empty());
    }

    // One notice per failed dialog, each with SDL's reason and the other
    // ways to give the file.
    for (size_t tries = 1; tries <= 2; ++tries) {
        ASSERT_EQ(Xdo({"key", "ctrl+o"}).exitCode, 0);
        ASSERT_TRUE(run->waitForErr("[dialog] Could not open a file dialog: ", tries)) << ReadFile(Path("err.txt"));
    }
    // The game runs on, its window still there; then the program ends, so
    // that all it logged is in the file.
    EXPECT_TRUE(StillRunning(*run));
    EXPECT_FALSE(WaitForWindow({"--pid", std::to_string(run->pid), "--name", "waves"}, 10).empty());
    EXPECT_EQ(run->signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    const std::vector<std::string> lines = toolrun::SplitLines(ReadFile(Path("err.txt")));
    std::vector<std::string> notices;
    for (const std::string &line : lines)
        if (line.rfind("[dialog] ", 0) == 0)
            notices.push_back(line);
    ASSERT_EQ(notices.size(), 2u);
    for (const std::string &notice : notices) {
        EXPECT_GT(notice.size(), std::string("[dialog] Could not open a file dialog: ").size() + sizeof kDialogE2eDropHint);
        EXPECT_EQ(notice.substr(notice.size() - (sizeof kDialogE2eDropHint - 1)), kDialogE2eDropHint) << notice;
    }
}

}  // namespace
