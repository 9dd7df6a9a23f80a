// The emulation thread's command queue on its own: lanes, failure reports,
// closing at thread end, the command wait and the precise sleep.
#include "host/emu_thread.h"

#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using cx::EmuCommands;

double secondsSince(Clock::time_point t)
{
    // Elapsed seconds on the steady clock.
    return std::chrono::duration<double>(Clock::now() - t).count();
}

TEST(EmuCommandsTest, DrainRunsOneLaneInOrderAndCountsIt)
{
    // Both lanes are fed here, but only one is drained at a time; the empty first argument means
    // no failure callback.
    EmuCommands q;
    std::vector<int> ran;
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(q.post([&ran, i] { ran.push_back(i); }, EmuCommands::App));
    ASSERT_TRUE(q.post([&ran] { ran.push_back(100); }, EmuCommands::Debug));

    // drain returns how many commands it ran and runs them in posting order.
    EXPECT_EQ(q.drain({}, EmuCommands::App), 3u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(q.queued(EmuCommands::Debug), 1u) << "the other lane stays queued";
    EXPECT_EQ(q.drain({}, EmuCommands::App), 0u);
    EXPECT_EQ(q.drain({}, EmuCommands::Debug), 1u);
    EXPECT_EQ(ran.back(), 100);
}

TEST(EmuCommandsTest, CommandsPostedByACommandWaitForTheNextDrain)
{
    EmuCommands q;
    int inner = 0;
    // A command that posts to its own lane while that lane is draining.
    q.post([&] { q.post([&] { inner++; }, EmuCommands::App); }, EmuCommands::App);
    // The drain runs only what was queued when it began, so the nested post waits for the next
    // one.
    EXPECT_EQ(q.drain({}, EmuCommands::App), 1u);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(q.drain({}, EmuCommands::App), 1u);
    EXPECT_EQ(inner, 1);
}

struct FailureCase {
    const char *name;
    std::function<void()> command;
    const char *text;
};

TEST(EmuCommandsTest, FailuresAreReportedAndTheNextCommandStillRuns)
{
    // A command throwing something derived from std::exception is reported by its message.
    // Anything else thrown, even a text pointer, is reported as "unknown error".
    const std::vector<FailureCase> cases = {
        {"standard exception", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"logic error", [] { throw std::out_of_range("slot 12"); }, "slot 12"},
        {"an int", [] { throw 42; }, "unknown error"},
        {"a text pointer", [] { throw "oops"; }, "unknown error"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        EmuCommands q;
        std::vector<std::string> failures;
        bool nextRan = false;
        q.post(std::function<void()>(c.command), EmuCommands::Debug);
        q.post([&] { nextRan = true; }, EmuCommands::Debug);
        // The failing command still counts as run, and the one after it runs too.
        EXPECT_EQ(q.drain([&](const std::string &t) { failures.push_back(t); }, EmuCommands::Debug), 2u);
        EXPECT_EQ(failures, (std::vector<std::string>{c.text}));
        EXPECT_TRUE(nextRan);
    }
}

TEST(EmuCommandsTest, WithoutAFailureCallbackFailuresAreSwallowed)
{
    EmuCommands q;
    bool nextRan = false;
    q.post([] { throw std::runtime_error("ignored"); }, EmuCommands::App);
    q.post([&] { nextRan = true; }, EmuCommands::App);
    // With no callback, the exception is dropped and both commands are counted.
    EXPECT_EQ(q.drain({}, EmuCommands::App), 2u);
    EXPECT_TRUE(nextRan);
}

TEST(EmuCommandsTest, CloseAndDrainRunsLateCommandsThenRefusesPosts)
{
    EmuCommands q;
    std::vector<std::string> ran;
    q.post([&] { ran.push_back("debug"); }, EmuCommands::Debug);
    q.post(
        [&] {
            ran.push_back("app");
            // Posted while the queue drains for the last time: still runs.
            EXPECT_TRUE(q.post([&] { ran.push_back("late"); }, EmuCommands::Debug));
        },
        EmuCommands::App);
    // The App lane is drained before the Debug lane. A command posted during this last drain is
    // still accepted and run, so three run in all.
    EXPECT_EQ(q.closeAndDrain({}), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"app", "debug", "late"})) << "lane 0 before lane 1";
    EXPECT_TRUE(q.closed());

    bool refusedRan = false;
    EmuCommands::Command refused = [&] { refusedRan = true; };
    // Once closed, post returns false, and the command is left in the caller's object rather than
    // consumed.
    EXPECT_FALSE(q.post(std::move(refused), EmuCommands::App));
    EXPECT_EQ(q.queued(EmuCommands::App), 0u);
    ASSERT_TRUE(refused) << "a refused command stays with the caller";
    refused();
    EXPECT_TRUE(refusedRan);

    // reopen makes the queue accept posts again.
    q.reopen();
    EXPECT_FALSE(q.closed());
    EXPECT_TRUE(q.post([] {}, EmuCommands::App));
}

TEST(EmuCommandsTest, CommandWaitEndsAtOnceForAWatchedCommand)
{
    EmuCommands q;
    q.post([] {}, EmuCommands::Debug);
    const auto begin = Clock::now();
    // A command already queued in a watched lane ends the wait at once. The 60 s deadline against
    // the 30 s bound below shows it did not wait.
    EXPECT_TRUE(q.waitUntil(Clock::now() + std::chrono::seconds(60), EmuCommands::Watch::DebugOnly));
    EXPECT_TRUE(q.waitUntil(Clock::now() + std::chrono::seconds(60), EmuCommands::Watch::Any));
    EXPECT_LT(secondsSince(begin), 30.0);
}

TEST(EmuCommandsTest, DebuggerWaitIgnoresApplicationCommands)
{
    EmuCommands q;
    // Posting also sets the wake flag that an Any wait sees.
    q.post([] {}, EmuCommands::App);  // sets the wake flag and fills lane 0
    const auto begin = Clock::now();
    // A DebugOnly wait neither sees the App command nor the wake flag, so it runs to its deadline
    // and returns false.
    EXPECT_FALSE(q.waitUntil(begin + std::chrono::milliseconds(30), EmuCommands::Watch::DebugOnly));
    EXPECT_GE(secondsSince(begin), 0.030) << "the wait lasts until its deadline";

    q.drain({}, EmuCommands::App);
    EXPECT_TRUE(q.waitUntil(Clock::now(), EmuCommands::Watch::Any)) << "the wake flag stays set after a drain";
    q.clearWake();
    // A deadline of now only polls, so this shows the flag is cleared.
    EXPECT_FALSE(q.waitUntil(Clock::now(), EmuCommands::Watch::Any));
}

TEST(EmuCommandsTest, WakeAllEndsBothKindsOfWait)
{
    EmuCommands q;
    // wakeAll sets both the debug wake and the general wake.
    q.wakeAll();
    EXPECT_TRUE(q.waitUntil(Clock::now() + std::chrono::seconds(60), EmuCommands::Watch::DebugOnly));
    // clearDebugWake clears only the debug wake; the general one still ends an Any wait.
    q.clearDebugWake();
    EXPECT_FALSE(q.waitUntil(Clock::now(), EmuCommands::Watch::DebugOnly));
    EXPECT_TRUE(q.waitUntil(Clock::now(), EmuCommands::Watch::Any));
    // reopen clears the general wake as well.
    q.reopen();
    EXPECT_FALSE(q.waitUntil(Clock::now(), EmuCommands::Watch::Any));
}

TEST(EmuCommandsTest, CommandWaitWithoutCommandsReachesItsDeadline)
{
    EmuCommands q;
    for (int ms : {5, 25, 60}) {
        SCOPED_TRACE(ms);
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        // With nothing posted, the wait returns false and never before its deadline.
        EXPECT_FALSE(q.waitUntil(deadline, EmuCommands::Watch::Any));
        EXPECT_GE(Clock::now(), deadline);
    }
}

TEST(EmuCommandsTest, PreciseSleepLastsAtLeastTheRequestedTime)
{
    // Every length, zero included, must take at least that long.
    for (int64_t ns : {0LL, 200000LL, 1000000LL, 3000000LL}) {
        SCOPED_TRACE(ns);
        const auto begin = Clock::now();
        cx::preciseSleepNs(ns);
        EXPECT_GE(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count(), ns);
    }
    // A negative length returns without sleeping.
    cx::preciseSleepNs(-5);  // nothing to sleep
}

// Suites ending in "Threads" run again under ThreadSanitizer.
TEST(EmuCommandsThreads, APostFromAnotherThreadEndsTheWait)
{
    // The flag is set just before waitUntil is entered, so the post may land before the wait
    // begins. Either way the wait returns true, because a post sets the wake flag the wait checks.
    EmuCommands q;
    std::atomic<bool> waiting{false};
    bool signalled = false;
    const auto begin = Clock::now();
    bounded::Thread waiter("the wait", [&] {
        waiting = true;
        signalled = q.waitUntil(Clock::now() + std::chrono::seconds(60), EmuCommands::Watch::Any);
    });
    ASSERT_TRUE(bounded::Until([&] { return waiting.load(); })) << "the waiting thread never began";
    q.post([] {}, EmuCommands::App);
    waiter.join();
    EXPECT_TRUE(signalled);
    EXPECT_LT(secondsSince(begin), 30.0);
}

TEST(EmuCommandsThreads, CommandsPostedFromManyThreadsRunOnceEach)
{
    EmuCommands q;
    // 2000 commands in all, alternating between lanes, each with its own slot in runs.
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::atomic<int>> runs(kThreads * kEach);
    std::atomic<int> done{0};
    std::vector<bounded::Thread> posters;
    for (int t = 0; t < kThreads; t++)
        posters.emplace_back("a thread's posts", [&, t] {
            for (int i = 0; i < kEach; i++)
                q.post([&runs, n = t * kEach + i] { runs[n]++; }, i % 2 ? EmuCommands::Debug : EmuCommands::App);
            done++;
        });
    size_t total = 0;
    const bounded::Deadline deadline;
    // The main thread drains both lanes while the posters are still at work, so posts and drains
    // overlap.
    while (done.load() < kThreads && !deadline.passed("the posting threads")) {
        total += q.drain({}, EmuCommands::App);
        total += q.drain({}, EmuCommands::Debug);
    }
    for (bounded::Thread &p : posters)
        p.join();
    // Whatever was posted after the last drain in the loop is picked up here.
    total += q.closeAndDrain({});
    EXPECT_EQ(total, size_t(kThreads * kEach));
    // Each command runs exactly once: none are lost between lanes or drains, and none run twice.
    for (size_t n = 0; n < runs.size(); n++)
        ASSERT_EQ(runs[n].load(), 1) << "command " << n;
}

// Counts deliveries of SIGUSR1 to the handler below.
std::atomic<int> gSignals{0};
void countSignal(int) { gSignals++; }

TEST(EmuCommandsThreads, PreciseSleepSleepsOnAfterASignal)
{
    struct sigaction action = {}, old = {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, an interrupted sleep returns early with EINTR, so the signals actually
    // cut into the sleep under test.
    action.sa_flags = 0;  // no SA_RESTART: the sleep returns EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    gSignals = 0;

    std::atomic<bool> sleeping{false}, woke{false};
    double slept = 0.0;
    std::thread sleeper([&] {
        sleeping = true;
        const auto begin = Clock::now();
        cx::preciseSleepNs(300000000);  // 300 ms
        slept = secondsSince(begin);
        woke = true;
    });
    EXPECT_TRUE(bounded::Until([&] { return sleeping.load(); })) << "the sleeping thread never began";
    // Keep interrupting until the sleep is over; every signal that lands
    // inside it cuts it short unless the remainder is slept.
    const bounded::Deadline deadline;
    // The main thread signals the sleeper every 5 ms until it wakes. If preciseSleepNs did not
    // sleep the remainder after each interruption, it would end well short of 300 ms.
    while (!woke.load() && !deadline.passed("the end of the 300 ms sleep")) {
        pthread_kill(sleeper.native_handle(), SIGUSR1);
        cx::preciseSleepNs(5000000);
    }
    sleeper.join();
    // The previous SIGUSR1 handler is restored for the tests that follow.
    sigaction(SIGUSR1, &old, nullptr);
    // At least one signal must have arrived, or the test shows nothing about interruption.
    EXPECT_GE(gSignals.load(), 1);
    EXPECT_GE(slept, 0.300);
}

}  // namespace
