// The present nap and the latch wait on a synthetic clock: how they split
// the time into event waits and a precise last stretch, that events wake
// them, are handled in one batch with the input published, and that only a
// quit (or, for the latch, the emulation thread's report) ends them early;
// overshoots land in the wait record.
#include "host/pacing_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

constexpr uint64_t kWaitTestMs = 1000000;
constexpr uint64_t kWaitTestStart = 7000 * kWaitTestMs;

// A clock that only moves when the wait sleeps, and events that arrive at
// set times.
class WaitTestHost : public cx::PacingWaitHost
{
public:
    uint64_t clockNs() override { return now; }
    bool waitEvent(uint64_t deadlineNs, int32_t timeoutMs) override
    {
        timeouts.push_back(timeoutMs);
        deadlines.push_back(deadlineNs);
        const uint64_t until = now + (uint64_t)timeoutMs * kWaitTestMs;
        if (!events.empty() && events.front() <= until) {
            now = std::max(now, events.front());
            return true;
        }
        now = until + eventOversleep;
        return false;
    }
    uint32_t drainEvents() override
    {
        uint32_t handled = 0;
        while (!events.empty() && events.front() <= now && !quitRequested()) {
            if (events.front() == quitEvent)
                quit = true;
            events.pop_front();
            ++handled;
        }
        ++publishes;
        return handled;
    }
    void delayPreciseNs(uint64_t ns) override
    {
        precise.push_back(ns);
        now += ns + preciseOversleep;
    }
    bool quitRequested() override { return quit; }
    bool frameReported() override { return reportAt != 0 && now >= reportAt; }

    uint64_t now = kWaitTestStart;
    std::deque<uint64_t> events; // arrival times, in order
    uint64_t quitEvent = 0;      // the event at this time asks to quit
    bool quit = false;
    uint64_t reportAt = 0;       // 0: never
    uint64_t eventOversleep = 0;
    uint64_t preciseOversleep = 0;
    std::vector<int32_t> timeouts;
    std::vector<uint64_t> deadlines;
    std::vector<uint64_t> precise;
    uint32_t publishes = 0;
};

TEST(PacingWait, TheNapWaitsForEventsThenFinishesPrecisely)
{
    struct Case {
        uint64_t nap;
        std::vector<int32_t> timeouts;
        std::vector<uint64_t> precise;
    };
    const Case cases[] = {
        {16666667, {15}, {1666667}},
        {4 * kWaitTestMs, {3}, {kWaitTestMs}},  // the fallback nap
        {kWaitTestMs, {}, {kWaitTestMs}},       // shorter than 2 ms: precise alone
        {2 * kWaitTestMs, {1}, {kWaitTestMs}},
    };
    for (const Case &c : cases) {
        WaitTestHost host;
        cx::runPresentNap(host, kWaitTestStart + c.nap);
        EXPECT_EQ(host.timeouts, c.timeouts) << c.nap;
        EXPECT_EQ(host.precise, c.precise) << c.nap;
        EXPECT_EQ(host.now, kWaitTestStart + c.nap) << c.nap;
        EXPECT_EQ(host.publishes, 0u);
    }
}

TEST(PacingWait, AnEventWakesTheNapWhichThenGoesOnToItsDeadline)
{
    WaitTestHost host;
    const uint64_t t = kWaitTestStart;
    // Three events at 5 ms (one batch), one at 9 ms.
    host.events = {t + 5 * kWaitTestMs, t + 5 * kWaitTestMs, t + 5 * kWaitTestMs, t + 9 * kWaitTestMs};
    cx::runPresentNap(host, t + 16666667);
    EXPECT_EQ(host.now, t + 16666667) << "the nap still ends at its deadline";
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(host.publishes, 2u) << "input is published after each batch";
    EXPECT_EQ(host.timeouts, (std::vector<int32_t>{15, 10, 6}));
    EXPECT_EQ(host.precise, (std::vector<uint64_t>{1666667}));
}

TEST(PacingWait, OnlyAQuitEndsTheNapEarly)
{
    WaitTestHost host;
    const uint64_t t = kWaitTestStart;
    host.events = {t + 3 * kWaitTestMs, t + 6 * kWaitTestMs};
    host.quitEvent = t + 3 * kWaitTestMs;
    cx::runPresentNap(host, t + 16666667);
    EXPECT_EQ(host.now, t + 3 * kWaitTestMs);
    EXPECT_TRUE(host.precise.empty());
    EXPECT_EQ(host.events.size(), 1u) << "nothing is handled after the quit";
}

TEST(PacingWait, TheLatchWaitEndsItsEventWaitThreeMillisecondsEarly)
{
    WaitTestHost host;
    const uint64_t wake = kWaitTestStart + 12 * kWaitTestMs + 500000;
    cx::LatchWaitRecord record;
    cx::runLatchWait(host, wake, false, record);
    EXPECT_EQ(host.timeouts, (std::vector<int32_t>{9}));
    EXPECT_EQ(host.deadlines, (std::vector<uint64_t>{kWaitTestStart + 9 * kWaitTestMs}));
    EXPECT_EQ(host.precise, (std::vector<uint64_t>{3 * kWaitTestMs + 500000}));
    EXPECT_EQ(host.now, wake);
    EXPECT_EQ(record.overshootNs, 0u);
    EXPECT_EQ(record.overshootKind, 0u);
    EXPECT_EQ(record.events, 0u);
}

TEST(PacingWait, TheLatchWaitCountsEventsAndRecordsTheLargestOvershoot)
{
    struct Case {
        uint64_t eventOversleep;
        uint64_t preciseOversleep;
        uint64_t overshoot;
        uint8_t kind;
    };
    const Case cases[] = {
        {400000, 0, 400000, 1},
        {400000, 100000, 400000, 1},
        {0, 150000, 150000, 2},
        {100000, 150000, 150000, 2},
        {150000, 150000, 150000, 1}, // a tie keeps the first
    };
    for (const Case &c : cases) {
        WaitTestHost host;
        const uint64_t t = kWaitTestStart;
        host.events = {t + 2 * kWaitTestMs, t + 2 * kWaitTestMs};
        host.eventOversleep = c.eventOversleep;
        host.preciseOversleep = c.preciseOversleep;
        cx::LatchWaitRecord record;
        cx::runLatchWait(host, t + 16 * kWaitTestMs, false, record);
        EXPECT_EQ(record.events, 2u);
        EXPECT_EQ(host.publishes, 1u);
        EXPECT_EQ(record.overshootNs, c.overshoot) << c.eventOversleep << " " << c.preciseOversleep;
        EXPECT_EQ(record.overshootKind, c.kind) << c.eventOversleep << " " << c.preciseOversleep;
        EXPECT_GE(host.now, t + 16 * kWaitTestMs);
    }
}

TEST(PacingWait, InMatchDisplayPacingTheFramesReportEndsTheLatchWait)
{
    struct Case {
        uint64_t reportAfter; // ns after the start; 0 never
        uint64_t endsBy;      // ns after the start
    };
    const uint64_t wake = 14 * kWaitTestMs;
    const Case cases[] = {
        {1, 11 * kWaitTestMs},                                  // during the event wait: at its end
        {12 * kWaitTestMs, 12 * kWaitTestMs + cx::kLatchSliceNs}, // during the precise stretch: within a slice
        {0, wake},                                              // never: at the wake time
    };
    for (const Case &c : cases) {
        WaitTestHost host;
        host.reportAt = c.reportAfter ? kWaitTestStart + c.reportAfter : 0;
        cx::LatchWaitRecord record;
        cx::runLatchWait(host, kWaitTestStart + wake, true, record);
        EXPECT_LE(host.now, kWaitTestStart + c.endsBy) << c.reportAfter;
        if (c.reportAfter) {
            EXPECT_GE(host.now, host.reportAt) << c.reportAfter;
        }
        for (uint64_t slice : host.precise)
            EXPECT_LE(slice, cx::kLatchSliceNs);
    }
    // A report that is already in ends the wait before it begins.
    WaitTestHost done;
    done.reportAt = kWaitTestStart;
    cx::LatchWaitRecord record;
    cx::runLatchWait(done, kWaitTestStart + wake, true, record);
    EXPECT_EQ(done.now, kWaitTestStart);
    EXPECT_TRUE(done.timeouts.empty());
}

TEST(PacingWait, AWakeTimeAlreadyPastReturnsAtOnce)
{
    WaitTestHost host;
    cx::LatchWaitRecord record;
    cx::runLatchWait(host, kWaitTestStart - 1, false, record);
    cx::runPresentNap(host, kWaitTestStart);
    EXPECT_EQ(host.now, kWaitTestStart);
    EXPECT_TRUE(host.timeouts.empty());
    EXPECT_TRUE(host.precise.empty());
}

}  // namespace
