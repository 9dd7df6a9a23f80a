// An X display of the test's own (Xvfb), for tests that press keys or move
// the pointer through the X server, or whose screenshots must show only
// their own window: on the display every window test shares, the keys would
// go to whichever test's window is under the pointer.
#pragma once

#include "tests/support/bounded_wait.h"
#include "tests/support/env_var.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
        // Xvfb writes its display number once it accepts clients; its pipe
        // ends at once when it cannot be started.
        std::string number;
        bool late = false;
        const auto deadline = std::chrono::steady_clock::now() + bounded::kLimit;
        for (char c = 0; pid_ > 0 && c != '\n';) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                late = true;
                break;
            }
            pollfd ready = {fds[0], POLLIN, 0};
            const int polled = poll(&ready, 1, (int)left.count());
            if (polled == 0 || (polled < 0 && errno == EINTR))
                continue;
            const ssize_t got = polled < 0 ? -1 : read(fds[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1)
                break;
            if (c != '\n')
                number += c;
        }
        close(fds[0]);
        if (late) {
            ADD_FAILURE() << "waited " << bounded::kLimit.count() << " s for Xvfb's display number in vain";
            error_ = "Xvfb gave no display number";
            return;
        }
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
            bounded::ChildEnded(pid_, "Xvfb's end after SIGTERM");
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
