#include "host/instance.h"

#include "host/spawn.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

extern char **environ;

namespace cx {

namespace {

const int kMaxInstances = 16;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The entry's name (the text before its first "=") is one of the link-cable
// peer variables, whatever its letter case.
bool isLinkPeerVariable(const std::string &entry)
{
    const std::string name = entry.substr(0, entry.find('='));
    return strcasecmp(name.c_str(), "CX_NETLINK_HOST") == 0 || strcasecmp(name.c_str(), "CX_NETLINK_PORT") == 0;
}

}  // namespace

int32_t InstanceLock::acquire(const std::string &dataDir)
{
    release();
    bool taken = false;
    for (int n = 1; n <= kMaxInstances; n++) {
        const std::string path = dataDir + "instance-" + std::to_string(n) + ".lock";
        // Close-on-exec: a copy started later must not inherit (and so keep
        // holding) this copy's number.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        // flock belongs to the open file, so two locks of one process
        // conflict just as two processes do.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle = fd;
            number = n;
            held = true;
            return n;
        }
        const int err = errno;
        close(fd);
        if (err == EWOULDBLOCK)
            taken = true;
    }
    if (taken)
        return 0;
    // Copies sharing number 1 overwrite each other's settings and saves; run
    // anyway, but leave a line the application can turn into a notice.
    fprintf(stderr, "[app] instance locks are unavailable in %s: other copies will share settings and saves\n",
            dataDir.c_str());
    number = 1;
    return 1;
}

void InstanceLock::release()
{
    if (handle >= 0)
        close(handle);
    handle = -1;
    held = false;
    number = 0;
}

std::vector<std::string> instanceArguments(const std::string &executable, const std::string &dataDirArg)
{
    std::vector<std::string> args{executable};
    if (dataDirArg.empty())
        return args;
    std::string dir = dataDirArg;
    while (dir.size() > 1 && isSeparator(dir.back()))
        dir.pop_back();
    args.push_back("--data-dir");
    args.push_back(dir);
    return args;
}

std::vector<std::string> instanceEnvironment(const std::vector<std::string> &environment)
{
    std::vector<std::string> out;
    out.reserve(environment.size());
    for (const std::string &entry : environment)
        if (!isLinkPeerVariable(entry) && entry.compare(0, entry.find('='), kStartReportVariable) != 0)
            out.push_back(entry);
    return out;
}

std::string executablePath()
{
    std::string buf(4096, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if ((size_t)n < buf.size()) {
            buf.resize((size_t)n);
            return buf;
        }
        if (buf.size() >= 1u << 20)
            return {};
        buf.resize(buf.size() * 2);
    }
}

bool spawnNewInstance(const std::string &dataDirArg, std::string &error, const std::shared_ptr<StartReport> &report)
{
    return spawnInstanceOf(executablePath(), dataDirArg, error, report);
}

bool spawnInstanceOf(const std::string &executable, const std::string &dataDirArg, std::string &error,
                     const std::shared_ptr<StartReport> &report)
{
    if (executable.empty()) {
        error = "cannot find the executable";
        return false;
    }
    // An argument vector, not a shell line: blanks and quotes in the folder
    // pass unchanged.
    std::vector<std::string> args = instanceArguments(executable, dataDirArg);
    std::vector<std::string> current;
    for (char **e = environ; e && *e; e++)
        current.emplace_back(*e);
    std::vector<std::string> env = instanceEnvironment(current);
    // Without a channel the copy starts all the same, and tells a failure
    // of its start-up the way a copy started from a menu does.
    int ours = -1, theirs = -1;
    if (openStartChannel(ours, theirs))
        env.push_back(std::string(kStartReportVariable) + "=" + std::to_string(kStartReportFd));
    pid_t pid = 0;
    const int rc = spawnClean(executable, std::move(args), std::move(env), pid, theirs);
    if (theirs >= 0)
        close(theirs);
    if (rc != 0) {
        if (ours >= 0)
            close(ours);
        error = "posix_spawn failed (" + std::to_string(rc) + ")";
        return false;
    }
    // Nobody waits for the new window, but it must not stay a zombie when it
    // ends before this copy does; its word on its start-up comes first.
    std::thread([pid, ours, report] {
        const std::string failure = ours >= 0 ? readStartChannel(ours) : std::string();
        if (report) {
            std::lock_guard<std::mutex> lock(report->mutex);
            report->failure = failure;
            report->done = true;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::string bundleOfExecutableDir(const std::string &dir)
{
    static const std::string tail = ".app/Contents/MacOS/";
    if (dir.size() < tail.size() || dir.compare(dir.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    return dir.substr(0, dir.size() - tail.size() + 4);
}

}  // namespace cx
