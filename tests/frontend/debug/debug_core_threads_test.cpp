// The halt handshake across two threads: the core's halt loop pumps the
// bridge on one thread while the other reads the halt record and answers it,
// as the emulation thread and the interface do.
#include "debug/debug_core.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Only so that a fault cannot hang the suite.
constexpr auto kBridgeSafety = 5s;

// A wait step that blocks until woken, as the application's serves the
// debugger lane until a job arrives.
struct BridgeWait {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    int entered = 0;
    int timedOut = 0;

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++entered;
        cv.notify_all();
        if (!cv.wait_for(lock, kBridgeSafety, [this] { return woken; }))
            ++timedOut;
        woken = false;
    }
    void wake()
    {
        std::lock_guard<std::mutex> lock(mutex);
        woken = true;
        cv.notify_all();
    }
    bool waitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, kBridgeSafety, [&] { return entered >= count; });
    }
};

// Polls the record until it shows a halt newer than `after`.
bool waitForBridgeHalt(const cx::DebugCore &core, uint64_t after, cx::DebugHalt &out)
{
    const auto deadline = std::chrono::steady_clock::now() + kBridgeSafety;
    while (std::chrono::steady_clock::now() < deadline) {
        out = core.halt();
        if (out.halted && out.epoch > after)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Polls until the value reaches `count`; false after the safety bound.
bool waitForCount(const std::atomic<int> &value, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + kBridgeSafety;
    while (value.load() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// However a test ends, its emulation thread is answered until its halt
// loops return, and joined: a failed assertion fails the test instead of
// leaving a thread running, and a halt loop that answers never end fails it
// (the loops are then stopped) instead of hanging it.
struct JoinAtEnd {
    bounded::Thread &thread;
    cx::DebugCore &core;
    ~JoinAtEnd()
    {
        if (!thread.joinable())
            return;
        const bool ended = bounded::Until(
            [this] {
                const cx::DebugHalt h = core.halt();
                if (h.halted)
                    core.offerVerdict(1, h.epoch);
                return thread.ended();
            },
            kBridgeSafety);
        if (!ended) {
            ADD_FAILURE() << "the emulation thread's halt loop did not return within 5 s of its halts being answered";
            fakedebug::stopHaltLoops();
        }
        thread.join();
    }
};

class DebugCoreThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        core.setIface(&fakedebug::state().table);
        ASSERT_TRUE(core.attach());
    }
    void TearDown() override { fakedebug::reset(); }

    cx::DebugCore core;
};

TEST_F(DebugCoreThreads, AVerdictWakesThePendingWaitAndEndsThatSamePumpCall)
{
    BridgeWait waiter;
    std::atomic<int> pumpCalls{0};
    core.wait = [&] { waiter.wait(); };
    core.wake = [&] { waiter.wake(); };
    cx::DebugCore *bridge = &core;
    std::atomic<int> answer{0};
    bounded::Thread emu("the emulation thread", [&] {
        // The core's halt loop, counting its passes.
        while (!fakedebug::state().haltLoopsStopped.load()) {
            pumpCalls.fetch_add(1);
            answer = bridge->pump(0, 0x802000);
            if (answer != 0)
                break;
        }
    });
    const JoinAtEnd joiner{emu, core};
    ASSERT_TRUE(waiter.waitEntered(1)) << "the halt loop never waited";
    const cx::DebugHalt h = core.halt();
    ASSERT_TRUE(h.halted);
    core.offerVerdict(1, h.epoch);
    ASSERT_TRUE(emu.tryJoin(kBridgeSafety)) << "the verdict did not end the halt loop";
    EXPECT_EQ(answer.load(), cx::DebugCore::PumpResume);
    EXPECT_EQ(pumpCalls.load(), 1) << "answered from the call that was waiting";
    EXPECT_EQ(waiter.timedOut, 0) << "woken, not timed out";
    EXPECT_FALSE(core.halt().halted);
}

TEST_F(DebugCoreThreads, StaleAndStepVerdictsFromTheInterfaceThread)
{
    std::atomic<int> resumes{0};
    std::atomic<int> halts{0};
    // The halt loop's passes, counted as each enters its wait.
    std::atomic<int> waits{0};
    core.wait = [&] { waits.fetch_add(1); };
    core.haltListeners.push_back([&](int32_t, uint32_t, int32_t) { halts.fetch_add(1); });
    core.resumeListeners.push_back([&] { resumes.fetch_add(1); });
    std::atomic<int> firstAnswer{-1}, secondAnswer{-1};
    std::atomic<int> resumesAtStepHalt{-1};
    bounded::Thread emu("the emulation thread", [&] {
        // Halted at $802000; a step lets it halt at $802002.
        firstAnswer = fakedebug::haltLoop(0, 0x802000);
        resumesAtStepHalt = resumes.load();
        if (firstAnswer == cx::DebugCore::PumpStep)
            secondAnswer = fakedebug::haltLoop(0, 0x802002);
    });
    const JoinAtEnd joiner{emu, core};

    cx::DebugHalt first;
    ASSERT_TRUE(waitForBridgeHalt(core, 0, first)) << "no halt";
    // An answer for a halt that is already gone does nothing: the halt loop
    // takes it and stays. Of the next two passes to reach their wait, the
    // second does only after a pass took the answer offered before.
    const int waitsBefore = waits.load();
    core.offerVerdict(1, first.epoch - 1);
    ASSERT_TRUE(waitForCount(waits, waitsBefore + 2)) << "the halt loop did not stay after the stale answer";
    EXPECT_TRUE(core.halt().halted);
    EXPECT_EQ(core.halt().epoch, first.epoch);

    core.offerVerdict(2, first.epoch);
    cx::DebugHalt second;
    ASSERT_TRUE(waitForBridgeHalt(core, first.epoch, second)) << "the step did not halt again";
    EXPECT_EQ(second.epoch, first.epoch + 1);
    EXPECT_EQ(second.pc, 0x802002u);
    core.offerVerdict(1, second.epoch);
    ASSERT_TRUE(emu.tryJoin(kBridgeSafety)) << "the resume did not end the halt loop";
    EXPECT_EQ(firstAnswer.load(), cx::DebugCore::PumpStep);
    EXPECT_EQ(secondAnswer.load(), cx::DebugCore::PumpResume);
    EXPECT_EQ(resumesAtStepHalt.load(), 0) << "no resume between a step and its halt";
    EXPECT_EQ(resumes.load(), 1);
    EXPECT_EQ(halts.load(), 2);
    EXPECT_EQ(core.halt().epoch, second.epoch + 1);
}

TEST_F(DebugCoreThreads, AReleaseWithDetachFromAJobLetsTheFrameFinishThenDetaches)
{
    fakedebug::State &fake = fakedebug::state();
    std::atomic<int> answer{-1};
    std::atomic<bool> release{false};
    // The release runs as a job served inside the wait, as the session's
    // do on the emulation thread.
    core.wait = [&] {
        if (release.exchange(false))
            core.releaseHalt(true);
        std::this_thread::sleep_for(1ms);
    };
    bounded::Thread emu("the emulation thread", [&] {
        answer = fakedebug::haltLoop(0, 0x802000);
        core.frameEnded();
    });
    const JoinAtEnd joiner{emu, core};
    cx::DebugHalt h;
    ASSERT_TRUE(waitForBridgeHalt(core, 0, h)) << "no halt";
    release = true;
    ASSERT_TRUE(emu.tryJoin(kBridgeSafety)) << "the release did not end the halt loop";
    EXPECT_EQ(answer.load(), cx::DebugCore::PumpResume);
    EXPECT_EQ(core.releasedEpoch(), h.epoch);
    EXPECT_EQ(fake.detachCalls.load(), 1);
    EXPECT_FALSE(core.attached());
}

}  // namespace
