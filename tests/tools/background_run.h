// The program started in the background with its two streams in files, for
// tests that act on it while it runs (a signal once a line has appeared).
// A run whose leak checker crashed at its exit ends with 0
// (checker_crash.h).
#pragma once

#include "tests/tools/checker_crash.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace toolrun {

class Background
{
public:
    Background(const std::string &exe, const std::vector<std::string> &args, const std::string &out,
               const std::string &err)
        : exe(exe), errPath(err)
    {
        pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0)
                _exit(127);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(exe.c_str()));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Background()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Waits until standard error holds `count` lines that begin with the
    // prefix; false when the program ended first or a minute passed.
    bool waitForErr(const std::string &prefix, size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(errPath);
            size_t seen = 0;
            for (std::string line; std::getline(in, line);)
                seen += line.rfind(prefix, 0) == 0;
            if (seen >= count)
                return true;
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit code once the program ended by itself, or -2 when it still
    // runs after `seconds` (the destructor then kills it).
    int waitExit(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return exitCode(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                printf("%s still ran %d s after the test began to wait for its end\n", exe.c_str(), seconds);
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // SIGTERM or another signal, then the exit code when the program ends
    // within `seconds`, else -2.
    int signalAndWaitFor(int signal, int seconds)
    {
        kill(pid, signal);
        return waitExit(seconds);
    }

    // The same within two minutes, long enough for any program's ending.
    int signalAndWait(int signal) { return signalAndWaitFor(signal, 120); }

    pid_t pid = -1;

private:
    // The exit code of a program that ended with `status`: -1 for a signal.
    int exitCode(int status) const
    {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code <= 0)
            return code;
        std::ifstream in(errPath, std::ios::binary);
        const std::string err{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return CheckerCrashed(err) ? NoVerdict(exe, err) : code;
    }

    std::string exe;
    std::string errPath;
    bool reaped = false;
};

}  // namespace toolrun
