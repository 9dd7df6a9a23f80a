// Runs a test tool and collects its exit code, its standard output lines
// and its standard error lines, within a time limit.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bounded_wait.h"
#include "tests/support/text_lines.h"
#include "tests/tools/checker_crash.h"

namespace toolrun {

struct Output
{
    int exitCode = -1;  // -1 when it did not exit (a signal ended it)
    int signal = 0;     // the signal that ended it, else 0
    std::vector<std::string> lines;     // standard output
    std::vector<std::string> errLines;  // standard error

    bool Has(const std::string &line) const
    {
        for (const std::string &l : lines)
            if (l == line)
                return true;
        return false;
    }

    // Lines that begin with `prefix`.
    std::vector<std::string> Starting(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    // The single line that begins with `prefix`, or "".
    std::string One(const std::string &prefix) const
    {
        std::vector<std::string> found = Starting(prefix);
        return found.size() == 1 ? found[0] : std::string();
    }

    // The same for standard error.
    bool HasErr(const std::string &line) const
    {
        for (const std::string &l : errLines)
            if (l == line)
                return true;
        return false;
    }

    // Standard error, one line after another, for failure messages.
    std::string ErrText() const
    {
        std::string text;
        for (const std::string &l : errLines)
            text += l + "\n";
        return text;
    }

    std::vector<std::string> ErrStarting(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &l : errLines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
};

using testtext::SplitLines;

// A program's path from PATH; empty when it is not installed.
inline std::string FindOnPath(const std::string &name)
{
    const char *path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs the tool (a path, or a name looked up on PATH) and waits for it, at
// most `limit`: a run still going then fails the test saying so, and the
// tool and whatever it started are killed (exit code -1). A run whose leak
// checker crashed at its exit answers 0 (checker_crash.h).
inline Output Run(const std::string &tool, const std::vector<std::string> &args,
                  std::chrono::milliseconds limit = bounded::kRunLimit)
{
    Output run;
    // Standard error goes to a file of its own, so the two streams stay apart.
    const char *base = getenv("TMPDIR");
    std::string errPath = std::string(base && *base ? base : "/tmp") + "/toolrun-err-XXXXXX";
    const int errFd = mkostemp(errPath.data(), O_CLOEXEC);
    if (errFd < 0)
        return run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(errFd);
        unlink(errPath.c_str());
        return run;
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(tool.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // A process group of its own, so that a run given up on ends with every
    // process it started. (posix_spawn, not fork: a copy of a sanitizer
    // build's large address space costs a fork far more.)
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_adddup2(&files, errFd, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    close(errFd);
    if (spawned != 0) {
        // As a shell answers for a program it cannot start.
        close(out[0]);
        unlink(errPath.c_str());
        run.exitCode = 127;
        run.errLines = {tool + ": " + strerror(spawned)};
        return run;
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool late = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd ready = {out[0], POLLIN, 0};
        const int polled = poll(&ready, 1, (int)std::min<long long>(left.count(), 1000));
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0)
            continue;
        char buf[4096];
        const ssize_t got = read(out[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buf, (size_t)got);
    }
    close(out[0]);
    std::string said = tool;
    for (const std::string &a : args)
        said += " " + a;
    std::optional<int> status;
    if (late) {
        kill(-pid, SIGKILL);
        int killed = 0;
        while (waitpid(pid, &killed, 0) < 0 && errno == EINTR) {
        }
        ADD_FAILURE() << "waited " << limit.count() << " ms for the end of " << said << " in vain; killed it";
    } else {
        const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                      deadline - std::chrono::steady_clock::now()));
        status = bounded::ChildEnded(pid, "the end of " + said, left);
    }
    run.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    run.signal = status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
    run.lines = SplitLines(text);
    std::ifstream err(errPath, std::ios::binary);
    run.errLines = SplitLines(std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()));
    unlink(errPath.c_str());
    if (run.exitCode != 0 && CheckerCrashed(run.ErrText()))
        run.exitCode = NoVerdict(tool, run.ErrText());
    return run;
}

}  // namespace toolrun
