// The program itself, started as a process: exit codes and the first lines
// of help, version, refusals and the native-menu dump, and start-up with
// SDL's dummy drivers (headless, or windowed into a failure before the
// window). No window is needed.
#include "host/instance.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <fcntl.h>
#include <string.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

toolrun::Output Corvane(const std::vector<std::string> &args)
{
    return toolrun::Run(testpaths::kCorvaneExe, args);
}

TEST(CorvaneProgram, HelpAndVersionExitZero)
{
    const toolrun::Output help = Corvane({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    ASSERT_GE(help.lines.size(), 3u);
    EXPECT_EQ(help.lines[0], "Corvane " CORVANE_VERSION " -- Atari Jaguar emulator");
    EXPECT_EQ(help.lines[2], std::string("usage: ") + testpaths::kCorvaneExe + " [options] [game.j64 | disc.cue | disc.chd ...]");
    EXPECT_TRUE(help.errLines.empty());

    const toolrun::Output version = Corvane({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.lines, std::vector<std::string>{"Corvane " CORVANE_VERSION});
}

// Every guide --help sends the reader to is in the source tree.
TEST(CorvaneProgram, EveryDocumentHelpNamesExists)
{
    const toolrun::Output help = Corvane({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::vector<std::string> named;
    for (const std::string &line : help.lines)
        for (size_t at = line.find("docs/"); at != std::string::npos; at = line.find("docs/", at + 1)) {
            size_t end = at + 5;
            while (end < line.size() && (isalnum((unsigned char)line[end]) || strchr("-_./", line[end])))
                end++;
            std::string path = line.substr(at, end - at);
            while (!path.empty() && path.back() == '.')  // a full stop after the name
                path.pop_back();
            named.push_back(path);
        }
    ASSERT_GE(named.size(), 3u) << "--help names the debugger, Neuro and TV-mode guides";
    EXPECT_NE(std::find(named.begin(), named.end(), "docs/app-debug-tools.md"), named.end());
    for (const std::string &path : named)
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(testpaths::kSourceDir) + "/" + path))
            << "--help names " << path << ", which is not in the source tree";
}

TEST(CorvaneProgram, CommandLineErrorsExitTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frames"}, "--frames needs an argument"},
        {{"--bogus"}, "unknown option --bogus (try --help)"},
        {{"--help", "--bogus"}, "unknown option --bogus (try --help)"},
        {{"--theme", "Dark"}, "--theme wants system, dark, light or custom:NAME, got 'Dark'"},
    };
    for (const Case &c : cases) {
        const toolrun::Output run = Corvane(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.lines.empty()) << c.message;
        EXPECT_EQ(run.errLines, std::vector<std::string>{c.message});
    }
}

TEST(CorvaneProgram, NativeMenuDumpSkipsWith77)
{
    const toolrun::Output run = Corvane({"--dump-native-menu"});
    EXPECT_EQ(run.exitCode, 77);
    EXPECT_EQ(run.lines,
              std::vector<std::string>{"native-menu: SKIP no native menu bar on this OS (the in-window menu is used)"});
}

TEST(CorvaneProgram, LauncherArgumentIsSkipped)
{
    const toolrun::Output run = Corvane({"-psn_0_123", "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"Corvane " CORVANE_VERSION});
    EXPECT_TRUE(run.errLines.empty());
}

// Holds instance lock files of a data directory the way another running
// copy does: this test process keeps them locked while the program starts.
class HeldLocks
{
public:
    HeldLocks(const std::string &dataDir, int first, int last)
    {
        for (int n = first; n <= last; ++n) {
            const std::string path = dataDir + "/instance-" + std::to_string(n) + ".lock";
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
                fds_.push_back(fd);
            else if (fd >= 0)
                close(fd);
        }
    }
    ~HeldLocks()
    {
        for (int fd : fds_)
            close(fd);
    }
    size_t count() const { return fds_.size(); }

private:
    std::vector<int> fds_;
};

using CorvaneHeadless = TempDirTest;

TEST_F(CorvaneHeadless, TemporaryDataFolderIsGoneAfterTheRun)
{
    const std::string tmp = Path("tmp");
    std::filesystem::create_directory(tmp);
    const char *old = getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    const toolrun::Output run = Corvane({"--headless"});
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // Started up, then refused by the runner for want of content.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.HasErr("headless: no content given"));
    for (const auto &entry : std::filesystem::directory_iterator(tmp))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(CorvaneHeadless, DataDirectoryAndItsFoldersStay)
{
    const std::string data = Path("data");
    const toolrun::Output run = Corvane({"--headless", "--data-dir", data});
    EXPECT_EQ(run.exitCode, 2); // no content: the runner's refusal after start-up
    for (const char *folder : {"", "/saves", "/states", "/system"})
        EXPECT_TRUE(std::filesystem::is_directory(data + folder)) << folder;
}

// Refused headless, and windowed too: a scripted run into a failure that
// ends the program before its window ends without a click. (SDL's dummy
// video starts without a display; without one no box is shown.)
TEST_F(CorvaneHeadless, SeventeenthCopyIsRefused)
{
    const std::string data = Path("data");
    std::filesystem::create_directory(data);
    HeldLocks locks(data, 1, 16);
    ASSERT_EQ(locks.count(), 16u);
    ScopedEnvVar video("SDL_VIDEO_DRIVER", "dummy");
    ScopedEnvVar audio("SDL_AUDIO_DRIVER", "dummy");
    ScopedEnvVar display("DISPLAY", nullptr);
    ScopedEnvVar wayland("WAYLAND_DISPLAY", nullptr);
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        std::vector<std::string> args = {"--data-dir", data};
        if (headless)
            args.insert(args.begin(), "--headless");
        const toolrun::Output run = Corvane(args);
        EXPECT_EQ(run.exitCode, 1) << run.ErrText();
        EXPECT_TRUE(run.HasErr("16 copies of Corvane are already running on " + data + "/")) << run.ErrText();
    }
}

// A second copy starts as instance 2, also when its own saves folder cannot
// be made (a file stands in its place): its save RAM then goes to its
// rescued saves folder, and the log says why.
TEST_F(CorvaneHeadless, SecondCopyRunsAsInstanceTwo)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "saves/instance-2 cannot be made" : "saves/instance-2 made");
        const std::string data = Path(blocked ? "blocked" : "data");
        std::filesystem::create_directories(data + "/saves");
        if (blocked)
            WriteFile(data + "/saves/instance-2", "in the way");
        HeldLocks locks(data, 1, 1);
        ASSERT_EQ(locks.count(), 1u);
        const toolrun::Output run = Corvane({"--headless", "--data-dir", data});
        EXPECT_EQ(run.exitCode, 2) << run.ErrText(); // no content: the runner's refusal after start-up
        const std::string saves = data + (blocked ? "/rescued-saves/instance-2/" : "/saves/instance-2/");
        EXPECT_TRUE(run.HasErr("[app] instance 2 (saves in " + saves + ")")) << run.ErrText();
        EXPECT_TRUE(std::filesystem::is_directory(saves));
        const std::vector<std::string> told = run.ErrStarting("[app] cannot create " + data + "/saves/instance-2/: ");
        ASSERT_EQ(told.size(), blocked ? 1u : 0u) << run.ErrText();
        if (blocked) {
            const std::string tail = ": this copy's save RAM goes to " + saves;
            EXPECT_EQ(told[0].substr(told[0].size() - std::min(told[0].size(), tail.size())), tail) << told[0];
            EXPECT_EQ(ReadFile(data + "/saves/instance-2"), "in the way");
        }
    }
}

// "New window" with every number taken: the copy it starts cannot start,
// shows no box of its own and sends its reason back, which reaches the
// report the first copy turns into a notice.
TEST_F(CorvaneHeadless, ACopyStartedForANewWindowSendsBackWhyItCouldNotStart)
{
    const std::string data = Path("data");
    std::filesystem::create_directory(data);
    HeldLocks locks(data, 1, 16);
    ASSERT_EQ(locks.count(), 16u);
    // On the tests' display when there is one; the dummy video otherwise.
    ScopedEnvVar video("SDL_VIDEO_DRIVER", getenv("DISPLAY") ? getenv("SDL_VIDEO_DRIVER") : "dummy");
    ScopedEnvVar audio("SDL_AUDIO_DRIVER", "dummy");
    auto report = std::make_shared<cx::StartReport>();
    std::string error;
    ASSERT_TRUE(cx::spawnInstanceOf(testpaths::kCorvaneExe, data, error, report)) << error;
    std::string failure;
    EXPECT_TRUE(bounded::Until(
        [&] {
            std::lock_guard<std::mutex> lock(report->mutex);
            failure = report->failure;
            return report->done;
        },
        bounded::kRunLimit))
        << "the new copy never said";
    EXPECT_EQ(failure, "16 copies of Corvane are already running on " + data + "/");
}

TEST_F(CorvaneHeadless, EmptySettingsFileWantsTheEmulationThread)
{
    const std::string data = Path("data");
    std::filesystem::create_directory(data);
    WriteFile(data + "/config.ini", "");
    const toolrun::Output run = Corvane({"--headless", "--data-dir", data});
    EXPECT_EQ(run.exitCode, 2); // no content: the runner's refusal after start-up
    EXPECT_TRUE(run.HasErr("[emu] channel=release, emulation thread default on, this run off"));
    EXPECT_TRUE(run.HasErr("[emu] ui.emu_thread unset -> wanted on"));
}

TEST_F(CorvaneHeadless, TheBuildDefaultPresetIsBesideTheProgram)
{
    const std::string preset =
        std::filesystem::canonical(std::filesystem::path(testpaths::kCorvaneExe).parent_path()).string() +
        "/shaders/cx-scanlines.slangp";
    ASSERT_TRUE(std::filesystem::is_regular_file(preset)) << preset;
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    const toolrun::Output run =
        Corvane({"--headless", "--data-dir", Path("data"), "--shader", "cx-scanlines", cart, "--frames", "1", "--allow-blank"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.HasErr("[shader] this run: " + preset + " (--shader)"));

    // Without a choice the default applies quietly and nothing is stored.
    const toolrun::Output plain = Corvane({"--headless", "--data-dir", Path("data"), cart, "--frames", "1", "--allow-blank"});
    EXPECT_EQ(plain.exitCode, 0);
    for (const std::string &line : plain.errLines)
        EXPECT_EQ(line.find("[shader]"), std::string::npos) << line;
    const std::string saved = ReadFile(Path("data") + "/config.ini");
    EXPECT_EQ(saved.find("shader.preset"), std::string::npos);
    EXPECT_NE(saved.find("shader.folder="), std::string::npos);
}

TEST_F(CorvaneHeadless, RefusedChoicesAndTheirLines)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string line;
    };
    const Case cases[] = {
        {{"--shader", "nosuch"}, 2,
         "--shader: no preset 'nosuch' (a name in the bundled shaders folder such as cx-scanlines or "
         "slang-shaders/crt/crt-easymode, a .slangp file, or off)"},
        {{"--emu-thread", "on", "--tv-test-script", "x"}, 1,
         "[emu] --emu-thread on is ignored with --headless --tv-test-script (the script runs the core inline)"},
        {{"--emu-thread", "on", "--tv-test-script", "x"}, 1, "headless: FAIL tv script: cannot read x"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--headless", "--data-dir", Path("data")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const toolrun::Output run = Corvane(args);
        EXPECT_EQ(run.exitCode, c.code) << c.line;
        EXPECT_TRUE(run.HasErr(c.line)) << c.line;
        EXPECT_TRUE(run.lines.empty()) << c.line;
    }
}

}  // namespace
