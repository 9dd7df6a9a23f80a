// Instance numbers through lock files, and starting a new copy of the
// program: its argument vector, its filtered environment and a real start of
// a probe program that reports what it received.
#include "host/instance.h"

#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/bounded_wait.h"
#include "tests/support/test_paths.h"

namespace {

using Strings = std::vector<std::string>;

class InstanceLockTest : public TempDirTest
{
protected:
    // acquire is given the folder with a trailing '/'.
    std::string dataDir() const { return dir + "/"; }
};

TEST_F(InstanceLockTest, TakesTheLowestFreeNumber)
{
    cx::InstanceLock first, second, third;
    // Numbers start at 1, and the lock file name carries the number.
    EXPECT_EQ(first.acquire(dataDir()), 1);
    EXPECT_TRUE(first.held);
    EXPECT_EQ(first.number, 1);
    EXPECT_GE(first.handle, 0);
    EXPECT_EQ(second.acquire(dataDir()), 2);
    EXPECT_TRUE(Exists(Path("instance-1.lock")));
    EXPECT_TRUE(Exists(Path("instance-2.lock")));

    first.release();
    EXPECT_EQ(first.number, 0);
    EXPECT_FALSE(first.held);
    EXPECT_EQ(first.handle, -1);
    EXPECT_TRUE(Exists(Path("instance-1.lock"))) << "lock files are never deleted";

    // Number 1 was released, so it is the lowest free one again, even though its file remains.
    EXPECT_EQ(third.acquire(dataDir()), 1);
    EXPECT_EQ(ReadFile(Path("instance-1.lock")), "") << "lock files are never written";
}

TEST_F(InstanceLockTest, AcquireAgainDropsTheHeldNumberFirst)
{
    cx::InstanceLock lock;
    EXPECT_EQ(lock.acquire(dataDir()), 1);
    // The held number is released before the search, so the same lock gets 1 again and another
    // lock then gets 2.
    EXPECT_EQ(lock.acquire(dataDir()), 1);
    cx::InstanceLock other;
    EXPECT_EQ(other.acquire(dataDir()), 2);
}

TEST_F(InstanceLockTest, DestroyingTheLockFreesItsNumber)
{
    {
        cx::InstanceLock lock;
        // Leaving the block runs the destructor, which frees number 1 for the next lock.
        EXPECT_EQ(lock.acquire(dataDir()), 1);
    }
    cx::InstanceLock next;
    EXPECT_EQ(next.acquire(dataDir()), 1);
}

TEST_F(InstanceLockTest, AllSixteenTakenGivesZero)
{
    std::vector<std::unique_ptr<cx::InstanceLock>> held;
    for (int n = 1; n <= 16; n++) {
        held.push_back(std::make_unique<cx::InstanceLock>());
        // Takes 1 to 16; the seventeenth acquire gets 0 without writing to stderr.
        ASSERT_EQ(held.back()->acquire(dataDir()), n);
    }
    cx::InstanceLock extra;
    testing::internal::CaptureStderr();
    EXPECT_EQ(extra.acquire(dataDir()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(extra.number, 0);
    EXPECT_FALSE(extra.held);

    // Frees number 7, which becomes the lowest free one.
    held[6].reset();
    EXPECT_EQ(extra.acquire(dataDir()), 7);
}

TEST_F(InstanceLockTest, WithoutLockFilesTheCopyRunsAsOneAndSaysSo)
{
    // A folder that does not exist: each acquire reports once, runs as number 1 without holding a
    // file (handle -1) and creates no folder.
    const std::string missing = Path("missing") + "/";
    cx::InstanceLock a, b;
    testing::internal::CaptureStderr();
    EXPECT_EQ(a.acquire(missing), 1);
    EXPECT_EQ(b.acquire(missing), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line =
        "[app] instance locks are unavailable in " + missing + ": other copies will share settings and saves\n";
    EXPECT_EQ(err, line + line) << "one line per acquire, not one per number tried";
    EXPECT_FALSE(a.held);
    EXPECT_EQ(a.number, 1);
    EXPECT_EQ(a.handle, -1);
    EXPECT_FALSE(Exists(Path("missing")));
}

TEST_F(InstanceLockTest, LockIsNotInheritedByStartedPrograms)
{
    cx::InstanceLock lock;
    ASSERT_EQ(lock.acquire(dataDir()), 1);
    const int flags = fcntl(lock.handle, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(InstanceArguments, ExecutableThenDataDirWithoutTrailingSeparators)
{
    // Trailing '/' and '\\' are stripped down to a single "/" for the root; blanks and quotes stay
    // inside one argument, and an empty folder gives the executable alone.
    struct Case {
        std::string arg;
        Strings want;
    } cases[] = {
        {"", {"/bin/corvane"}},
        {"/data/my dir/", {"/bin/corvane", "--data-dir", "/data/my dir"}},
        {"/data/x//\\/", {"/bin/corvane", "--data-dir", "/data/x"}},
        {"rel \"quoted\" 'dir'", {"/bin/corvane", "--data-dir", "rel \"quoted\" 'dir'"}},
        {"/", {"/bin/corvane", "--data-dir", "/"}},
        {"//", {"/bin/corvane", "--data-dir", "/"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::instanceArguments("/bin/corvane", c.arg), c.want) << c.arg;
}

TEST(InstanceEnvironment, DropsOnlyTheLinkPeerAndStartReportVariables)
{
    // Names are matched exactly but in any case: CX_NETLINK_HOST, CX_NETLINK_PORT and
    // CX_START_REPORT_FD are dropped with any value or none ("CX_NETLINK_PORT",
    // "CX_NETLINK_PORT==a=b"). Longer or prefixed names stay, and the order is kept.
    const Strings in{"PATH=/usr/bin",        "CX_NETLINK_HOST=10.0.0.2", "cx_netlink_port=42171",
                     "Cx_NetLink_Host=",     "CX_NETLINK_HOSTX=keep",    "XCX_NETLINK_PORT=keep",
                     "CX_NETLINK=keep",      "HOME=/root",               "CX_NETLINK_PORT",
                     "CX_NETLINK_PORT==a=b", "CX_LIBRASHADER=/x",        "CX_START_REPORT_FD=7",
                     "CX_START_REPORT_FDX=keep"};
    const Strings want{"PATH=/usr/bin", "CX_NETLINK_HOSTX=keep", "XCX_NETLINK_PORT=keep", "CX_NETLINK=keep",
                       "HOME=/root",    "CX_LIBRASHADER=/x",     "CX_START_REPORT_FDX=keep"};
    EXPECT_EQ(cx::instanceEnvironment(in), want);
    EXPECT_TRUE(cx::instanceEnvironment({}).empty());
}

TEST(InstanceBundle, CutsAfterTheAppFolder)
{
    // Cut only when the path ends in ".app/Contents/MacOS/" with its trailing separator; any other
    // path gives an empty string.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/Applications/Corvane.app/Contents/MacOS/", "/Applications/Corvane.app"},
        {"/Applications/Corvane.app/Contents/MacOS", ""},
        {"/opt/corvane/", ""},
        {".app/Contents/MacOS/", ".app"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::bundleOfExecutableDir(c.in), c.out) << c.in;
}

TEST(InstanceSpawn, ExecutablePathIsThisProgram)
{
    const std::string exe = cx::executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "corvane_frontend_tests");
}

TEST(InstanceSpawn, FailuresAreReported)
{
    std::string error;
    // An empty executable fails before any spawn; a missing file reports posix_spawn's error
    // number, 2 (ENOENT on Linux).
    EXPECT_FALSE(cx::spawnInstanceOf("", "/tmp", error));
    EXPECT_EQ(error, "cannot find the executable");
    EXPECT_FALSE(cx::spawnInstanceOf("/nonexistent/corvane", "", error));
    EXPECT_EQ(error, "posix_spawn failed (2)");
}

std::string readText(const std::string &path)
{
    // Binary mode keeps bytes as they are; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the probe program reported: its arguments, environment and the
// targets of its descriptors above the standard three.
struct ProbeReport {
    Strings args, env, fds;
};

bool readProbe(const std::string &path, ProbeReport &out)
{
    // The probe renames its finished report into place; wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Up to 30 s in 10 ms steps, for the started program to finish writing.
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream in(readText(path));
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 is a starts-with test; lines with any other prefix are ignored.
        if (line.rfind("arg:", 0) == 0)
            out.args.push_back(line.substr(4));
        else if (line.rfind("env:", 0) == 0)
            out.env.push_back(line.substr(4));
        else if (line.rfind("fd:", 0) == 0)
            out.fds.push_back(line.substr(3));
    }
    return true;
}

// Processes whose parent is this one, in any state (a zombie included).
int childProcesses()
{
    // readdir rather than std::filesystem: processes come and go while the
    // folder is listed, which must not end the walk with an exception.
    int count = 0;
    DIR *proc = opendir("/proc");
    if (!proc)
        return -1;
    while (dirent *e = readdir(proc)) {
        const std::string name = e->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat;
        try {
            stat = readText("/proc/" + name + "/stat");
        } catch (const std::ios_base::failure &) {
            continue;  // it ended while it was read (ESRCH)
        }
        // The name in parentheses can hold blanks or ')', so the fields are read after the last
        // ')'. E.g. "123 (a b) S 456 ..." gives state 'S' and parent 456.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
            count++;
    }
    closedir(proc);
    // -1 when /proc cannot be opened; childrenGone() then waits out its deadline and returns
    // false.
    return count;
}

// Waits until this process has no child left: the started copy has ended and
// has been reaped, so no zombie stays behind.
bool childrenGone()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (childProcesses() != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool contains(const Strings &list, const std::string &s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Suites ending in "Threads" run again under ThreadSanitizer.
using InstanceThreads = TempDirTest;

TEST_F(InstanceThreads, SimultaneousAcquiresTakeDistinctNumbers)
{
    // Each thread spins until all eight have started, so the acquires overlap. The sorted result
    // must be exactly 1 to 8: no number twice, none skipped.
    const int kCopies = 8;
    std::vector<cx::InstanceLock> locks(kCopies);
    std::vector<int> got(kCopies, -1);
    std::atomic<int> ready{0};
    std::vector<bounded::Thread> threads;
    for (int i = 0; i < kCopies; i++)
        threads.emplace_back("a copy's lock", [&, i] {
            ready++;
            const bounded::Deadline deadline;
            while (ready.load() < kCopies && !deadline.passed("every copy's start"))
                std::this_thread::yield();
            got[i] = locks[i].acquire(dir + "/");
        });
    for (bounded::Thread &t : threads)
        t.join();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(InstanceThreads, NewCopyGetsItsArgumentsAndAFilteredEnvironment)
{
    // A folder with blanks and quotes, given with a trailing slash.
    const std::string data = Path("my \"data\" dir");
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);

    // A descriptor this copy leaves open (no close-on-exec) must not reach
    // the new one.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    char pipeName[64];
    // Its /proc target names the pipe, so the probe's descriptor list would show that name if the
    // pipe were inherited.
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(pipeFds[0])).c_str(), pipeName, sizeof pipeName - 1);
    ASSERT_GT(n, 0);
    pipeName[n] = '\0';

    // Mixed case checks that dropping ignores case on a real start; the variables are removed
    // right after the spawn, which read them, so later tests do not see them.
    setenv("CX_NETLINK_HOST", "10.1.2.3", 1);
    setenv("cx_netlink_port", "42171", 1);
    setenv("CX_NETLINK_HOSTX", "stays", 1);
    std::string error;
    const bool started = cx::spawnInstanceOf(testpaths::kSpawnProbe, data + "/", error);
    unsetenv("CX_NETLINK_HOST");
    unsetenv("cx_netlink_port");
    unsetenv("CX_NETLINK_HOSTX");
    close(pipeFds[0]);
    close(pipeFds[1]);
    ASSERT_TRUE(started) << error;

    ProbeReport report;
    ASSERT_TRUE(readProbe(data + "/probe.txt", report)) << "the probe did not report";
    // The trailing '/' passed in is gone from the --data-dir argument.
    EXPECT_EQ(report.args, (Strings{testpaths::kSpawnProbe, "--data-dir", data}));
    EXPECT_TRUE(contains(report.env, "CX_NETLINK_HOSTX=stays"));
    EXPECT_FALSE(contains(report.env, "CX_NETLINK_HOST=10.1.2.3"));
    EXPECT_FALSE(contains(report.env, "cx_netlink_port=42171"));
    const char *path = getenv("PATH");
    if (path) {
        EXPECT_TRUE(contains(report.env, std::string("PATH=") + path)) << "the rest of the environment passes";
    }
    EXPECT_FALSE(contains(report.fds, pipeName)) << "inherited " << pipeName;
    EXPECT_TRUE(childrenGone()) << "the ended copy was not reaped";
}

// The new copy gets a start-report channel of its own as descriptor 3, and
// what it says there reaches the report from the thread that waits for it:
// a failure's reason, or nothing from a copy that started. An inherited
// channel's name never passes on.
TEST_F(InstanceThreads, NewCopySaysHowItsStartUpWentThroughItsChannel)
{
    const struct {
        const char *name;
        const char *say; // nullptr: no say.txt
    } cases[] = {
        {"failed", "16 copies of Corvane are already running on /data/"},
        {"started", nullptr},
    };
    // A channel number inherited from a parent, set for the whole loop, must be replaced by the
    // new copy's own 3.
    ScopedEnvVar inherited("CX_START_REPORT_FD", "9");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = Path(c.name);
        ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
        if (c.say)
            WriteFile(data + "/say.txt", c.say);
        auto report = std::make_shared<cx::StartReport>();
        std::string error;
        ASSERT_TRUE(cx::spawnInstanceOf(testpaths::kSpawnProbe, data, error, report)) << error;
        ProbeReport probe;
        ASSERT_TRUE(readProbe(data + "/probe.txt", probe)) << "the probe did not report";
        EXPECT_TRUE(contains(probe.env, "CX_START_REPORT_FD=3"));
        EXPECT_FALSE(contains(probe.env, "CX_START_REPORT_FD=9"));
        // Of the probe's descriptors above the standard three, exactly one is a socket.
        EXPECT_EQ(std::count_if(probe.fds.begin(), probe.fds.end(),
                                [](const std::string &fd) { return fd.rfind("socket:", 0) == 0; }),
                  1)
            << "the channel alone";
        std::string failure;
        // Polls under the report's mutex and copies failure while holding it, since the waiting
        // thread writes both fields.
        EXPECT_TRUE(bounded::Until([&] {
            std::lock_guard<std::mutex> lock(report->mutex);
            failure = report->failure;
            return report->done;
        })) << "the new copy never said";
        // A copy that started says nothing, so failure stays empty.
        EXPECT_EQ(failure, c.say ? c.say : "");
        EXPECT_TRUE(childrenGone()) << "the ended copy was not reaped";
    }
}

TEST_F(InstanceThreads, NewCopyWithoutFolderGetsOnlyTheExecutable)
{
    // Without --data-dir the probe reports into its working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory is process-wide; it is restored before started is checked so a failed
    // spawn cannot leave later tests in the temporary folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string error;
    const bool started = cx::spawnInstanceOf(testpaths::kSpawnProbe, "", error);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(started) << error;

    ProbeReport report;
    ASSERT_TRUE(readProbe(Path("probe.txt"), report)) << "the probe did not report";
    EXPECT_EQ(report.args, Strings{testpaths::kSpawnProbe});
    EXPECT_TRUE(childrenGone()) << "the ended copy was not reaped";
}

}  // namespace
