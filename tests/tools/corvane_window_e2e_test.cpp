// The program with its window on a real X display (Xvfb with Mesa's
// software OpenGL) and the real core: start-up lines, the game picture in
// the program's own screenshots, inline and threaded emulation, the end by
// SIGTERM, and the software-renderer retry when no OpenGL window can be made.
#include "common/png.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

extern char **environ;

namespace {

const std::string kHomebrew = std::string(CORVANE_TESTDATA) + "/homebrew";

#define NEED_HOMEBREW(name)                                                                               \
    do {                                                                                                  \
        if (!std::filesystem::exists(kHomebrew + "/" + (name)))                                           \
            GTEST_SKIP() << "test data missing: " << kHomebrew << "/" << (name) << " (../shared/testdata)"; \
    } while (0)

// An environment variable set for one test and put back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        const char *old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// A decoded screenshot, rows top to bottom.
struct Shot {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> rows;

    const uint8_t *At(uint32_t x, uint32_t y) const { return rows.data() + ((size_t)y * width + x) * channels; }

    // The colours of a band of rows.
    size_t Colours(uint32_t top, uint32_t bottom) const
    {
        std::set<uint32_t> seen;
        for (uint32_t y = top; y < bottom && y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t *p = At(x, y);
                seen.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
            }
        return seen.size();
    }
};

bool ReadShot(const std::string &path, Shot &shot)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngImage image{};
    if (bytes.empty() || PngDecode(bytes.data(), bytes.size(), &image) != nullptr)
        return false;
    shot.width = image.width;
    shot.height = image.height;
    shot.channels = image.channels;
    shot.rows.assign(image.rows, image.rows + (size_t)image.width * image.height * image.channels);
    PngImageFree(&image);
    return shot.channels >= 3;
}

size_t Count(const toolrun::Output &run, const std::string &prefix)
{
    size_t n = 0;
    for (const std::string &l : run.errLines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

std::string Joined(const toolrun::Output &run)
{
    std::string text;
    for (const std::string &l : run.errLines)
        text += l + "\n";
    return text;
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
        return toolrun::Run(CORVANE_EXE, args);
    }

    // No sound card is needed; the dummy device stands in.
    ScopedEnv audio_{"SDL_AUDIO_DRIVER", "dummy"};
};

// The picture area at the default 960 x 760: 4:3 between rows 20 and 740.
constexpr uint32_t kPictureTop = 20;
constexpr uint32_t kPictureBottom = 740;

TEST_F(CorvaneWindow, JagBallRunsOnTheEmulationThreadAndIsShot)
{
    NEED_HOMEBREW("jag_ball.j64");
    const std::string shot = Path("shot.png");
    const toolrun::Output run = Shoot(kHomebrew + "/jag_ball.j64", shot, {"--screenshot-emu-frames", "300"});
    EXPECT_EQ(run.exitCode, 0) << Joined(run);
    EXPECT_EQ(Count(run, "[startup] Checking graphics ("), 1u) << Joined(run);
    EXPECT_EQ(Count(run, "[startup] renderer qualified: interface draw and swap passed"), 1u) << Joined(run);
    EXPECT_EQ(Count(run, "[startup] ready ("), 1u) << Joined(run);
    EXPECT_EQ(Count(run, "[emu] emulation thread on; "), 1u) << Joined(run);
    EXPECT_EQ(Count(run, "[shot]"), 0u) << "the core showed fewer than 300 frames\n" << Joined(run);
    Shot picture;
    ASSERT_TRUE(ReadShot(shot, picture));
    EXPECT_EQ(picture.width, 960u);
    EXPECT_EQ(picture.height, 760u);
    EXPECT_GT(picture.Colours(kPictureTop, kPictureBottom), 64u);
    // Outside the picture: only the cleared window.
    EXPECT_EQ(picture.Colours(0, 8), 1u);
    EXPECT_EQ(picture.Colours(752, 760), 1u);
}

TEST_F(CorvaneWindow, JagBallRunsInlineToo)
{
    NEED_HOMEBREW("jag_ball.j64");
    const std::string shot = Path("shot.png");
    const toolrun::Output run =
        Shoot(kHomebrew + "/jag_ball.j64", shot, {"--emu-thread", "off", "--screenshot-emu-frames", "120"});
    EXPECT_EQ(run.exitCode, 0) << Joined(run);
    EXPECT_EQ(Count(run, "[emu] channel=release, emulation thread default on, this run off"), 1u) << Joined(run);
    EXPECT_EQ(Count(run, "[emu] emulation thread on; "), 0u) << Joined(run);
    Shot picture;
    ASSERT_TRUE(ReadShot(shot, picture));
    EXPECT_EQ(picture.width, 960u);
    EXPECT_EQ(picture.height, 760u);
    EXPECT_GT(picture.Colours(kPictureTop, kPictureBottom), 64u);
}

TEST_F(CorvaneWindow, WavesMoveBetweenTheirShots)
{
    NEED_HOMEBREW("waves.cof");
    Shot early, late;
    for (const auto &[frames, shot] : {std::pair<const char *, Shot *>{"120", &early}, {"300", &late}}) {
        const std::string path = Path(std::string("waves-") + frames + ".png");
        const toolrun::Output run = Shoot(kHomebrew + "/waves.cof", path, {"--screenshot-emu-frames", frames});
        EXPECT_EQ(run.exitCode, 0) << Joined(run);
        EXPECT_EQ(Count(run, "[shot]"), 0u) << Joined(run);
        ASSERT_TRUE(ReadShot(path, *shot)) << path;
        ASSERT_EQ(shot->width, 960u);
        ASSERT_EQ(shot->height, 760u);
        EXPECT_GT(shot->Colours(kPictureTop, kPictureBottom), 8u) << frames;
    }
    // The notices are written at the top left; compare below them.
    size_t differing = 0;
    for (uint32_t y = 100; y < kPictureBottom; ++y)
        for (uint32_t x = 0; x < 960; ++x)
            differing += memcmp(early.At(x, y), late.At(x, y), 3) != 0;
    EXPECT_GT(differing, 1000u);
}

TEST_F(CorvaneWindow, SigtermEndsTheLoopWithZero)
{
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string data = Path("data");
    const char *argv[] = {CORVANE_EXE, "--data-dir", data.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, CORVANE_EXE, &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    ASSERT_EQ(spawned, 0);

    // Read standard error until the loop is about to begin. The deadline
    // only keeps a broken build from hanging the suite.
    std::string text;
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{errPipe[0], POLLIN, 0};
        if (poll(&fd, 1, 200) <= 0)
            continue;
        char buf[4096];
        const ssize_t got = read(errPipe[0], buf, sizeof buf);
        if (got <= 0)
            break;
        text.append(buf, (size_t)got);
        ready = text.find("\n[startup] ready (") != std::string::npos;
    }
    if (ready)
        kill(pid, SIGTERM);
    else
        kill(pid, SIGKILL);
    char buf[4096];
    for (ssize_t got; (got = read(errPipe[0], buf, sizeof buf)) > 0;)
        text.append(buf, (size_t)got);
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(ready) << text;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // The loop's end stored the window size with the settings.
    std::ifstream config(data + "/config.ini");
    const std::string settings((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("window.w=960"), std::string::npos) << settings;
    EXPECT_NE(settings.find("window.h=760"), std::string::npos) << settings;
}

// No display is needed: SDL's dummy video driver makes no OpenGL window.
using CorvaneGraphicsFailure = TempDirTest;

TEST_F(CorvaneGraphicsFailure, RetriesOnceOnTheSoftwareRendererThenExitsOne)
{
    ScopedEnv video("SDL_VIDEO_DRIVER", "dummy");
    ScopedEnv audio("SDL_AUDIO_DRIVER", "dummy");
    ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", nullptr);
    ScopedEnv marker("CX_SOFTWARE_OPENGL_RETRY", nullptr);
    // Without a display the failure's message box cannot wait for a click.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const toolrun::Output run = toolrun::Run(CORVANE_EXE, {"--data-dir", Path("data")});
    EXPECT_EQ(run.exitCode, 1) << Joined(run);
    EXPECT_EQ(Count(run, "[gl] automatically retrying with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1)"), 1u)
        << Joined(run);
    // The first copy and its retry each fail to make the window.
    EXPECT_EQ(Count(run, "cannot create window: "), 2u) << Joined(run);
    EXPECT_EQ(Count(run, "[startup] ready"), 0u) << Joined(run);
}

}  // namespace
