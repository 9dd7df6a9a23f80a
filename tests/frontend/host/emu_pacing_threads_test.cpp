// The paced thread body with a scripted client: free-running frames, waits
// that commands end, idle turns that restart pacing, display lock and the
// scheduling text. The numbers of the pacing are checked in the decision's own
// tests; these check the thread around it. Waits for frames have a generous
// bound only so that a broken body fails instead of hanging.
#include "host/emu_pacing.h"
#include "host/emu_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using cx::EmuThread;
using cx::PacingClock;

namespace {

constexpr auto kBound = std::chrono::seconds(60);

class PacingClient : public EmuThread::Client
{
public:
    std::atomic<double> period{1.0 / 60.0};
    std::atomic<double> queued{-1.0};
    std::atomic<bool> gridOn{false};
    std::atomic<double> refresh{0.005};
    double gridStart = 0.0;  // written before start

    struct Paced {
        double late;
        bool locked;
        uint64_t tick;
        bool primed;
        bool behind;
    };

    bool canRun() override { return true; }
    double framePeriod() override { return period.load(); }
    double audioQueuedMs() override { return queued.load(); }
    void runFrame() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_++;
        cond_.notify_all();
    }
    void framePaced(double late, const PacingClock &clock) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paced_.push_back({late, clock.displayLocked, clock.tick, clock.primed, clock.behind});
    }
    bool displayGrid(double now, DisplayGrid &grid) override
    {
        (void)now;
        if (!gridOn.load())
            return false;
        grid.swapSerial = 1;
        grid.swapTime = gridStart;
        grid.refreshPeriod = refresh.load();
        grid.refreshesPerFrame = 1;
        return true;
    }

    // True once at least n frames have run.
    bool waitFrames(uint64_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, kBound, [&] { return frames_ >= n; });
    }
    uint64_t frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    std::vector<Paced> paced()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return paced_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    uint64_t frames_ = 0;
    std::vector<Paced> paced_;
};

}  // namespace

TEST(EmuPacingThreads, TheSchedulingTextSaysWhatThePriorityRequestGot)
{
    {
        PacingClient client;
        EmuThread emu;
        emu.paused = true;
        emu.realTimePriority = false;
        ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
        EXPECT_EQ(emu.scheduling, "normal (not requested)");
        EXPECT_TRUE(emu.stop(60000));
    }
    PacingClient client;
    EmuThread emu;
    emu.paused = true;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    const std::string &text = emu.scheduling;
    const bool granted = text.rfind("real-time (Linux SCHED_FIFO priority ", 0) == 0 && text.back() == ')';
    const bool refused = text.rfind("normal (SCHED_FIFO refused: ", 0) == 0 && text.size() > 29 && text.back() == ')';
    EXPECT_TRUE(granted || refused) << text;
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuPacingThreads, FreeRunningFramesAreEachPaced)
{
    PacingClient client;
    client.period = 0.001;
    EmuThread emu;
    emu.realTimePriority = false;  // some of these run frames back to back
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    ASSERT_TRUE(client.waitFrames(10));
    emu.paused = true;
    emu.commands.wakeAll();
    emu.submit([] {});  // the thread has seen the pause once this returns
    ASSERT_TRUE(emu.stop(60000));
    const auto paced = client.paced();
    EXPECT_EQ(paced.size(), client.frames()) << "one framePaced per free-running frame";
    EXPECT_EQ(emu.framesRun.load(), client.frames());
    EXPECT_EQ(emu.framesAdvanced.load(), 0u);
    for (const auto &p : paced) {
        EXPECT_TRUE(p.primed);
        EXPECT_FALSE(p.locked);
        EXPECT_GE(p.late, -0.0002 - 1e-9) << "a frame starts at most 0.2 ms before its wake time";
    }
    EXPECT_FALSE(emu.displayLocked.load());
}

TEST(EmuPacingThreads, AdvanceFramesWhilePausedAreNotPaced)
{
    PacingClient client;
    EmuThread emu;
    emu.realTimePriority = false;  // some of these run frames back to back
    emu.paused = true;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    EXPECT_TRUE(emu.advance(3));
    EXPECT_EQ(client.frames(), 3u);
    EXPECT_TRUE(client.paced().empty());
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuPacingThreads, ACommandEndsAFrameWaitWithoutMovingTheDueTime)
{
    PacingClient client;
    client.period = 3600.0;  // after the first frame the next one is an hour away
    EmuThread emu;
    emu.realTimePriority = false;  // some of these run frames back to back
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    ASSERT_TRUE(client.waitFrames(1));
    int ran = 0;
    for (int i = 0; i < 5; i++)
        emu.submit([&ran] { ran++; });
    EXPECT_EQ(ran, 5);
    EXPECT_EQ(client.frames(), 1u) << "the waits resumed against the same due time";
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuPacingThreads, AfterAnIdleTurnPacingStartsFromNow)
{
    PacingClient client;
    client.period = 3600.0;
    EmuThread emu;
    emu.realTimePriority = false;  // some of these run frames back to back
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    ASSERT_TRUE(client.waitFrames(1));
    emu.paused = true;
    emu.commands.wakeAll();
    // The turn that runs the first command then sees the pause and idles;
    // the second command runs in a later turn, so the idle turn is over.
    emu.submit([] {});
    emu.submit([] {});
    emu.paused = false;
    emu.commands.wakeAll();
    ASSERT_TRUE(client.waitFrames(2)) << "still waiting for the hour-long due time";
    EXPECT_EQ(emu.ticksDropped.load(), 0u) << "the pause is not counted as lag";
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuPacingThreads, ADisplayGridLocksFramesToItsRefreshes)
{
    PacingClient client;
    client.gridStart = cx::pacingNow();
    client.gridOn = true;
    EmuThread emu;
    emu.realTimePriority = false;  // some of these run frames back to back
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    ASSERT_TRUE(client.waitFrames(6));
    emu.paused = true;
    emu.commands.wakeAll();
    emu.submit([] {});
    EXPECT_TRUE(emu.displayLocked.load());
    const auto paced = client.paced();
    ASSERT_GE(paced.size(), 6u);
    for (size_t i = 0; i < paced.size(); i++) {
        EXPECT_TRUE(paced[i].locked);
        if (i == 0)
            continue;
        // Frames follow the refreshes in order. Which refresh each one lands
        // in depends on how the machine schedules this thread, so the exact
        // rule (one frame per refresh, a late frame letting the next follow
        // in its own refresh) is checked by the decision's table tests.
        EXPECT_GE(paced[i].tick, paced[i - 1].tick) << "frame " << i;
    }

    // Without the grid the next frames leave the lock.
    client.gridOn = false;
    emu.paused = false;
    emu.commands.wakeAll();
    const uint64_t before = client.frames();
    ASSERT_TRUE(client.waitFrames(before + 2));
    emu.paused = true;
    emu.commands.wakeAll();
    emu.submit([] {});
    EXPECT_FALSE(emu.displayLocked.load());
    EXPECT_FALSE(client.paced().back().locked);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuPacingThreads, APeriodShorterThanTheWorkDropsTicksInsteadOfBursting)
{
    PacingClient client;
    client.period = 1e-7;
    EmuThread emu;
    emu.realTimePriority = false;  // some of these run frames back to back
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    ASSERT_TRUE(client.waitFrames(200));
    emu.paused = true;
    emu.commands.wakeAll();
    emu.submit([] {});
    EXPECT_GT(emu.ticksDropped.load(), 0u);
    EXPECT_TRUE(emu.stop(60000));
}
