// An X display of the test's own (Xvfb), for tests that press keys or move
// the pointer through the X server, or whose screenshots must show only
// their own window: on the display every window test shares, the keys would
// go to whichever test's window is under the pointer.
#pragma once

#include "tests/support/env_var.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

class PrivateDisplay
{
public:
    // Starts Xvfb and points DISPLAY at it; `error()` says why when it
    // could not start.
    PrivateDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe for Xvfb";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid_ <= 0 || number.empty()) {
            error_ = "Xvfb could not be started";
            return;
        }
        display_ = std::make_unique<ScopedEnvVar>("DISPLAY", (":" + number).c_str());
    }
    ~PrivateDisplay()
    {
        display_.reset();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    const std::string &error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string error_;
    std::unique_ptr<ScopedEnvVar> display_;
};
