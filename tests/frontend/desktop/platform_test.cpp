// Platform operations of the entry and start-up: launcher arguments, the
// ignored SIGPIPE, the immediate exit, and the relaunch on the software
// renderer, started for real with a probe program or a shell in its place.
#include "desktop/platform.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

using Strings = std::vector<std::string>;

TEST(PlatformLauncherArgs, CountsWhatTheLauncherAdded)
{
    struct Case {
        Strings argv;
        int index;
        int expected;
    };
    // The result is how many arguments from index on were added by the launcher: any argument
    // starting "-psn_" counts one, even with nothing after the underscore; the listed value flags
    // count two with their value and one when last; matching is case-sensitive, so "-applelocale"
    // and "--psn_0" count nothing, and an index at argc or below zero gives 0.
    const Case cases[] = {
        {{"corvane", "-psn_0_123"}, 1, 1},
        {{"corvane", "-psn_0_123", "x"}, 1, 1},
        {{"corvane", "-psn_"}, 1, 1},
        {{"corvane", "-psn"}, 1, 0},
        {{"corvane", "-AppleLanguages", "(en)"}, 1, 2},
        {{"corvane", "-AppleLanguages"}, 1, 1},
        {{"corvane", "-AppleLocale", "en_GB"}, 1, 2},
        {{"corvane", "-NSDocumentRevisionsDebugMode", "YES"}, 1, 2},
        {{"corvane", "-ApplePersistenceIgnoreState", "NO"}, 1, 2},
        {{"corvane", "-NSShowAllViews", "YES"}, 1, 2},
        {{"corvane", "-NSShowAllViews"}, 1, 1},
        {{"corvane", "-applelocale", "x"}, 1, 0},
        {{"corvane", "--psn_0"}, 1, 0},
        {{"corvane", "game.j64"}, 1, 0},
        {{"corvane", "-psn_0_1"}, 2, 0},
        {{"corvane", "-psn_0_1"}, -1, 0},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv;
        for (const std::string &a : c.argv)
            argv.push_back(a.c_str());
        // The null end mirrors a real argv; argc passed alongside excludes it.
        argv.push_back(nullptr);
        EXPECT_EQ(cx::platform::ignorableLauncherArgs((int)c.argv.size(), argv.data(), c.index), c.expected)
            << c.argv.back() << " at " << c.index;
    }
    // No arguments at all, with a null argv, count nothing.
    EXPECT_EQ(cx::platform::ignorableLauncherArgs(0, nullptr, 0), 0);
}

TEST(PlatformNetworking, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess)
{
    struct sigaction before {};
    // The current SIGPIPE disposition is saved first so it can be put back at the end.
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &before), 0);
    cx::platform::initNetworking();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    // With SIGPIPE ignored, writing to a pipe whose read end is closed fails with EPIPE instead of
    // killing the test process.
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    // Restoring the disposition keeps later tests seeing the process as it was before.
    sigaction(SIGPIPE, &before, nullptr);
}

TEST(PlatformDisplay, NeverAsleepAndNoBundledOpenGL)
{
    EXPECT_FALSE(cx::platform::displayAsleep(nullptr));
    // This platform never reports the display asleep and uses no bundled software GL.
    EXPECT_FALSE(cx::usingBundledSoftwareGL());
}

using PlatformExitDeathTest = TempDirTest;

TEST_F(PlatformExitDeathTest, FlushesOutputAndEndsWithTheCode)
{
    const std::string path = Path("buffered.txt");
    // The block runs in a child process; the text stays in stdio's buffer, so it reaches the file
    // only if exitWithoutUnloadingGL flushes before ending with code 7, and a failed open ends
    // with 99 so the exit check fails.
    EXPECT_EXIT(
        {
            FILE *f = fopen(path.c_str(), "w");
            if (!f)
                _exit(99);
            fputs("still buffered", f);  // no fclose: only the flush can write it
            cx::exitWithoutUnloadingGL(7);
        },
        testing::ExitedWithCode(7), "");
    // The file is read in the parent after the child has ended.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "still buffered");
}

// Clears the two variables that mark a retry for the test and puts back
// what was there.
class PlatformRetry : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Each variable's value, or nullopt when unset, is saved at the same index as its name,
        // then removed so every test starts with neither set.
        for (const char *name : kNames) {
            const char *v = getenv(name);
            saved.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }

    void TearDown() override
    {
        // saved and kNames share indexes, so each variable gets back exactly its own value or
        // stays unset.
        for (size_t i = 0; i < saved.size(); i++) {
            if (saved[i])
                setenv(kNames[i], saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        TempDirTest::TearDown();
    }

    bool Retry(const std::string &exe, const Strings &args, int &code)
    {
        std::vector<const char *> argv;
        for (const std::string &a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        // dir, the temporary folder, is the data folder handed to the copy; tests start code at -7
        // to see whether Retry wrote it.
        return cx::retrySoftwareOpenGLWith(exe, (int)args.size(), argv.data(), dir, code);
    }

    Strings ProbeLines() const
    {
        Strings lines;
        // A missing file gives no lines, which is how the refusal tests see that the probe never
        // ran.
        std::ifstream in(Path("probe.txt"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Index 0 is the retry marker and index 1 the software switch; the loops below rely on that
    // order.
    static constexpr const char *kNames[] = {"CX_SOFTWARE_OPENGL_RETRY", "LIBGL_ALWAYS_SOFTWARE"};
    std::vector<std::optional<std::string>> saved;
};

TEST_F(PlatformRetry, StartsTheCopyWithTheArgumentsDataDirAndSoftwareEnvironment)
{
    // The sentinel shows the copy inherits the parent's environment, not just the two added
    // variables.
    setenv("CX_TEST_RETRY_SENTINEL", "kept", 1);
    int code = -7;
    testing::internal::CaptureStderr();
    // "game one.j64" checks that an argument with a space arrives as one argument.
    const bool ran = Retry(testpaths::kSpawnProbe, {"corvane", "--headless", "game one.j64", "--data-dir", "old"}, code);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("CX_TEST_RETRY_SENTINEL");
    ASSERT_TRUE(ran);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(err, "[gl] automatically retrying with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1)\n");

    const Strings lines = ProbeLines();
    Strings args, env;
    for (const std::string &l : lines) {
        if (l.rfind("arg:", 0) == 0)
            args.push_back(l.substr(4));
        if (l.rfind("env:", 0) == 0)
            env.push_back(l.substr(4));
    }
    // The original arguments, including the old --data-dir, are kept and a second --data-dir with
    // the temporary folder is appended after them.
    EXPECT_EQ(args, (Strings{"corvane", "--headless", "game one.j64", "--data-dir", "old", "--data-dir", dir}));
    // Each entry must appear exactly once, so a variable already in the environment is not
    // duplicated.
    auto has = [&env](const std::string &entry) { return std::count(env.begin(), env.end(), entry) == 1; };
    EXPECT_TRUE(has("LIBGL_ALWAYS_SOFTWARE=1"));
    EXPECT_TRUE(has("CX_SOFTWARE_OPENGL_RETRY=1"));
    EXPECT_TRUE(has("CX_TEST_RETRY_SENTINEL=kept"));
}

TEST_F(PlatformRetry, KeepsTheCopysExitCodeAndOneForASignal)
{
    struct Case {
        const char *script;
        int expected;
    };
    // A normal exit passes its status through; the copy killed by a signal is reported as 1.
    const Case cases[] = {{"exit 0", 0}, {"exit 5", 5}, {"exit 77", 77}, {"kill -KILL $$", 1}};
    for (const Case &c : cases) {
        int code = -7;
        testing::internal::CaptureStderr();
        const bool ran = Retry("/bin/sh", {"sh", "-c", c.script}, code);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ran) << c.script;
        EXPECT_EQ(code, c.expected) << c.script;
    }
}

TEST_F(PlatformRetry, RefusesWhenAlreadyARetryOrOnSoftware)
{
    for (const char *name : kNames) {
        // Either variable alone, set to "1", makes Retry refuse: it returns false, leaves code at
        // -7 and the probe never writes its file.
        setenv(name, "1", 1);
        int code = -7;
        EXPECT_FALSE(Retry(testpaths::kSpawnProbe, {"corvane"}, code)) << name;
        EXPECT_EQ(code, -7) << name;
        EXPECT_TRUE(ProbeLines().empty()) << name;
        unsetenv(name);
    }
    // Set but empty still counts as set.
    setenv("CX_SOFTWARE_OPENGL_RETRY", "", 1);
    int code = -7;
    EXPECT_FALSE(Retry(testpaths::kSpawnProbe, {"corvane"}, code));
}

TEST_F(PlatformRetry, ReportsACopyThatCannotStart)
{
    int code = -7;
    testing::internal::CaptureStderr();
    // A program that does not exist makes Retry return false with code untouched, and the report
    // carries the system's error text.
    const bool ran = Retry(Path("no-such-program"), {"corvane"}, code);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ran);
    EXPECT_EQ(code, -7);
    EXPECT_NE(err.find("[gl] software renderer could not start (No such file or directory)\n"), std::string::npos)
        << err;
}

TEST_F(PlatformRetry, TheRelaunchedCopyKnowsItselfByTheMarkerAlone)
{
    struct Case {
        const char *marker;   // null: unset
        const char *software; // LIBGL_ALWAYS_SOFTWARE; null: unset
        bool child;
    };
    // Only the marker decides: set to "1", "" or even "0" it marks the copy, while
    // LIBGL_ALWAYS_SOFTWARE alone does not.
    const Case cases[] = {
        {nullptr, nullptr, false}, {"1", nullptr, true}, {"", nullptr, true}, {nullptr, "1", false}, {"0", "1", true},
    };
    for (const Case &c : cases) {
        for (size_t i = 0; i < 2; i++) {
            // i picks the variable through kNames: 0 the marker, 1 the software switch.
            const char *value = i == 0 ? c.marker : c.software;
            if (value)
                setenv(kNames[i], value, 1);
            else
                unsetenv(kNames[i]);
        }
        EXPECT_EQ(cx::softwareGLChild(), c.child) << (c.marker ? c.marker : "unset");
    }
    // What a retry starts is such a copy: its environment holds the marker.
    unsetenv(kNames[0]);
    unsetenv(kNames[1]);
    int code = -7;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Retry(testpaths::kSpawnProbe, {"corvane"}, code));
    testing::internal::GetCapturedStderr();
    const Strings lines = ProbeLines();
    // The copy's environment holds the marker once, while the parent's own environment stays
    // without it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("env:CX_SOFTWARE_OPENGL_RETRY=1")), 1);
    EXPECT_FALSE(cx::softwareGLChild()) << "the parent is not the copy";
}

}  // namespace
