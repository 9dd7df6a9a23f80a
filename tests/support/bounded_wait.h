// Waits that end: a test that waits for another thread, a condition or a
// future gives up after a limit and fails saying what it waited for, so a
// fault fails the test instead of hanging it until CTest's time-out.
#pragma once

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace bounded {

// Far longer than any wait of a test that works takes, on a loaded machine
// under the sanitizers.
constexpr std::chrono::seconds kLimit{60};
// The same for a whole run of a program, or of the machine in a child
// process: far longer than the slowest (a windowed session of the program
// under the sanitizers) takes there.
constexpr std::chrono::minutes kRunLimit{5};

// Asks `done` every millisecond until it answers true; false once `limit`
// has passed.
template <class Done>
bool Until(Done &&done, std::chrono::milliseconds limit = kLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether a future (or shared future) is ready within `limit`.
template <class Future>
bool Ready(const Future &future, std::chrono::milliseconds limit = kLimit)
{
    return future.wait_for(limit) == std::future_status::ready;
}

// Fails the test and stops the process: for a wait in vain on a thread that
// still uses the test's objects, which the test can then neither free nor
// leave.
[[noreturn]] inline void Stop(const std::string &why)
{
    ADD_FAILURE() << why << "; stopping the test process";
    fflush(stdout);
    abort();
}

// Waits for a future that another thread, using the test's objects, makes
// ready; see Stop for one that is not ready within the limit.
template <class Future>
void Await(const Future &future, const std::string &what, std::chrono::milliseconds limit = kLimit)
{
    if (!Ready(future, limit))
        Stop(what + " did not happen within " + std::to_string(limit.count()) + " ms");
}

// The wait status of the child process `pid` once it has ended. When it
// has not ended within `limit`, the test fails saying what it waited for,
// and the child is killed and reaped (nothing of the test outlives it):
// nullopt, as for a child that cannot be waited for (a failure too).
inline std::optional<int> ChildEnded(pid_t pid, const std::string &what, std::chrono::milliseconds limit = kLimit)
{
    int status = 0, error = 0;
    pid_t got = 0;
    const bool ended = Until(
        [&] {
            got = waitpid(pid, &status, WNOHANG);
            error = got < 0 ? errno : 0;
            return got != 0 && error != EINTR;
        },
        limit);
    if (ended && got == pid)
        return status;
    if (ended) {
        ADD_FAILURE() << "could not wait for " << what << ": errno " << error;
        return std::nullopt;
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ADD_FAILURE() << "waited " << limit.count() << " ms for " << what << " in vain; killed it";
    return std::nullopt;
}

// The end of a loop that works while it waits, for a loop that must not
// sleep between its turns:
//
//   const bounded::Deadline deadline;
//   while (!done.load() && !deadline.passed("the filler's 200 fills")) { ... }
class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds limit = kLimit)
        : limit_(limit), end_(std::chrono::steady_clock::now() + limit)
    {
    }
    // Whether the limit has passed; when it has, the test fails saying
    // what it waited for in vain.
    bool passed(const std::string &what) const
    {
        if (std::chrono::steady_clock::now() < end_)
            return false;
        ADD_FAILURE() << "waited " << limit_.count() << " ms for " << what << " in vain";
        return true;
    }

private:
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point end_;
};

// A thread whose end the test waits for within a limit. `what` names what
// it does, for the failure.
class Thread
{
public:
    Thread() = default;
    template <class Body>
    Thread(std::string what, Body &&body) : what_(std::move(what))
    {
        std::promise<void> ended;
        ended_ = ended.get_future();
        thread_ = std::thread([body = std::forward<Body>(body), ended = std::move(ended)]() mutable {
            body();
            ended.set_value();
        });
    }
    Thread(Thread &&) = default;
    Thread &operator=(Thread &&) = default;
    ~Thread()
    {
        if (joinable())
            join();
    }

    bool joinable() const { return thread_.joinable(); }
    // Whether the thread's body has returned.
    bool ended() const { return ended_.valid() && Ready(ended_, std::chrono::milliseconds(0)); }
    // Joins the thread once its body has returned, waiting at most
    // `limit`; false, without joining, when it has not. True at once
    // without a thread to join.
    bool tryJoin(std::chrono::milliseconds limit = kLimit)
    {
        if (!joinable())
            return true;
        if (!Ready(ended_, limit))
            return false;
        thread_.join();
        return true;
    }
    // Joins the thread; see Stop for one that has not ended within the
    // limit.
    void join(std::chrono::milliseconds limit = kLimit)
    {
        if (!tryJoin(limit))
            Stop(what_ + " did not end within " + std::to_string(limit.count()) + " ms");
    }

private:
    std::string what_;
    std::thread thread_;
    std::future<void> ended_;
};

}  // namespace bounded
