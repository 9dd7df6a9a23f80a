// The tests' bounded waits (tests/support/bounded_wait.h) reach their limit
// and then fail saying what they waited for. Each check of a limit has a
// bound of its own, so that a wait that never ends fails the check instead
// of hanging it: a thread waited for a minute at most, a loop of counted
// turns, or a child process that ends itself.
#include "tests/support/bounded_wait.h"
#include "tests/tools/child_test.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Runs `body` on a thread of its own and waits a minute at most for it;
// a body that does not end then is left running until the process ends.
bool BoundedWaitEndsWithinAMinute(std::function<void()> body)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([body = std::move(body), ended] {
        body();
        ended->set_value();
    }).detach();
    return done.wait_for(1min) == std::future_status::ready;
}

TEST(BoundedWait, UntilAnswersOnceDoneAndFalseAtItsLimit)
{
    auto answers = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(BoundedWaitEndsWithinAMinute([answers] {
        int turns = 0;
        *answers = bounded::Until([&] { return ++turns == 3; }, 1h) ? 1 : 0;
        *answers = *answers * 10 + (bounded::Until([] { return false; }, 5ms) ? 1 : 0);
    })) << "bounded::Until never reached its limit of 5 ms";
    EXPECT_EQ(answers->load(), 10) << "true once done, false at the limit";
}

TEST(BoundedWait, ADeadlinePassesAtItsLimitAndFailsSayingWhatItWaitedFor)
{
    const bounded::Deadline later(1h);
    EXPECT_FALSE(later.passed("nothing")) << "long before its limit";

    // Ten thousand turns of at least a millisecond: far past the 5 ms.
    const bounded::Deadline soon(5ms);
    bool passed = false;
    EXPECT_NONFATAL_FAILURE(
        {
            for (int turn = 0; turn < 10000 && !passed; ++turn) {
                std::this_thread::sleep_for(1ms);
                passed = soon.passed("the filler's fills");
            }
        },
        "waited 5 ms for the filler's fills in vain");
    EXPECT_TRUE(passed) << "the deadline never passed";
}

// A 5 ms limit ends the wait after 5 ms, not at some larger multiple of it:
// Until asks its condition every millisecond and a Deadline's loop here
// sleeps a millisecond a turn, so at most six turns fit in 5 ms however slow
// the machine. The condition gives in at its thousandth turn (a second at
// least), which ends a wait whose limit has grown without waiting it out.
TEST(BoundedWait, AFiveMillisecondLimitEndsTheWaitWithinAFewTurns)
{
    constexpr int kGivesIn = 1000;
    // Waits at a 5 ms limit on a condition true only at its kGivesIn-th
    // turn; whether the wait reached its limit, and the turns taken.
    struct Wait {
        const char *name;
        std::function<bool(int &turns)> run;
    };
    const Wait waits[] = {
        {"Until",
         [](int &turns) { return !bounded::Until([&] { return ++turns >= kGivesIn; }, 5ms); }},
        {"Deadline",
         [](int &turns) {
             const bounded::Deadline deadline(5ms);
             bool passed = false;
             EXPECT_NONFATAL_FAILURE(
                 {
                     while (++turns < kGivesIn && !(passed = deadline.passed("the condition")))
                         std::this_thread::sleep_for(1ms);
                 },
                 "waited 5 ms for the condition in vain");
             return passed;
         }},
    };
    for (const Wait &wait : waits) {
        SCOPED_TRACE(wait.name);
        int turns = 0;
        EXPECT_TRUE(wait.run(turns)) << "the 5 ms limit was not reached in " << turns << " turns of 1 ms or more";
        EXPECT_LE(turns, 6) << "turns of at least 1 ms after a 5 ms limit";
    }
}

TEST(BoundedWait, ReadyAndTryJoinGiveUpAtTheirLimit)
{
    std::promise<void> never;
    EXPECT_FALSE(bounded::Ready(never.get_future(), 5ms));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bounded::Thread held("the held thread", [released] { released.wait(); });
    EXPECT_FALSE(held.tryJoin(5ms));
    EXPECT_FALSE(held.ended());
    EXPECT_TRUE(held.joinable()) << "not joined when it did not end";
    release.set_value();
    EXPECT_TRUE(held.tryJoin());
    EXPECT_FALSE(held.joinable());
}

// A wait in vain on a thread that still uses the test's objects stops the
// process, failing the test with what it waited for first.
TEST(BoundedWait, AWaitInVainStopsTheProcessSayingWhatItWaitedFor)
{
    if (const char *mark = childtest::Mark()) {
        // No core file of the child's abort in the test's folder.
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::promise<void> never;
        std::shared_future<void> answer = never.get_future().share();
        if (std::string(mark) == "await")
            bounded::Await(answer, "the answer", 5ms);
        bounded::Thread held("the held thread", [answer] { answer.wait(); });
        held.join(5ms);
        return;
    }
    // (what the child waits for, what its failure says)
    const std::pair<const char *, const char *> rows[] = {
        {"await", "the answer did not happen within 5 ms; stopping the test process"},
        {"join", "the held thread did not end within 5 ms; stopping the test process"},
    };
    for (const auto &[which, said] : rows) {
        SCOPED_TRACE(which);
        const toolrun::Output run = childtest::RunChild(which);
        EXPECT_EQ(run.signal, SIGABRT) << childtest::Printed(run);
        // GoogleTest's report of a failure: "FILE:LINE: Failure", "Failed",
        // then its message.
        const auto at = std::find(run.lines.begin(), run.lines.end(), said);
        ASSERT_TRUE(at != run.lines.end()) << childtest::Printed(run);
        ASSERT_GE(at - run.lines.begin(), 2) << childtest::Printed(run);
        const std::string &where = *(at - 2);
        EXPECT_TRUE(where.size() >= 9 && where.compare(where.size() - 9, 9, ": Failure") == 0 && *(at - 1) == "Failed")
            << "a failure of the test, not a bare message:\n"
            << childtest::Printed(run);
    }
}

// A child that has not ended at the limit is killed and reaped, and the test
// fails saying what it waited for; one that ended gives its status.
TEST(BoundedWait, AChildProcessIsWaitedForWithinALimit)
{
    const pid_t quick = fork();
    ASSERT_GE(quick, 0);
    if (quick == 0)
        _exit(3);
    const std::optional<int> status = bounded::ChildEnded(quick, "the quick child");
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);

    // The sleeper ends itself after a minute: the check's own bound.
    const pid_t sleeper = fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        alarm(60);
        for (;;)
            pause();
    }
    std::optional<int> late;
    EXPECT_NONFATAL_FAILURE(late = bounded::ChildEnded(sleeper, "the sleeper", 5ms),
                            "waited 5 ms for the sleeper in vain; killed it");
    EXPECT_FALSE(late) << "it ended by itself";
    EXPECT_EQ(waitpid(sleeper, nullptr, WNOHANG), -1) << "killed and reaped";
}

}  // namespace
