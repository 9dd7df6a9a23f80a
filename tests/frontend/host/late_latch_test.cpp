// The late latch fed with synthetic swaps: the phase tracker's latch and its
// three ways out, the integer error average, the refresh-period estimate,
// the judgement of takes with its pad, late wakes and releases, and the wait
// it plans.
#include "host/late_latch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kLatchTestPeriod = 16666667; // 60 Hz
constexpr uint64_t kLatchTestWork = 2000000;     // the UI thread's work between wake and swap
constexpr uint64_t kLatchTestMs = 1000000;

// A display whose refreshes come every truePeriod, and the UI turns that
// swap on it, feeding one latch.
class LatchTestDisplay
{
public:
    explicit LatchTestDisplay(uint64_t modePeriod = kLatchTestPeriod, uint64_t truePeriod = 0)
        : period(modePeriod), truePeriod(truePeriod ? truePeriod : modePeriod)
    {
        latch.updatePeriod(modePeriod);
    }

    // A turn without a latch wait whose swap blocks until `refreshes`
    // refreshes on and returns errorNs after it.
    void swap(int64_t errorNs = 0, uint32_t refreshes = 1)
    {
        refresh += truePeriod * refreshes;
        t1 = refresh + (uint64_t)errorNs;
        const uint64_t t0 = t1 - 3 * kLatchTestMs;
        latch.afterSwap(t0, t1, t0 - kLatchTestWork);
    }
    // A swap that did not block.
    void shortSwap()
    {
        refresh += truePeriod;
        t1 = refresh;
        latch.afterSwap(t1 - 100000, t1, t1 - 100000 - kLatchTestWork);
    }
    // Blocking swaps until the latch locks; false when it did not within
    // the limit.
    bool latchUp(uint32_t limit = 100)
    {
        for (uint32_t i = 0; i < limit && !latch.latched(); ++i)
            swap();
        return latch.latched();
    }
    // One turn with a latch wait: the wake lateNs after the planned one,
    // the work, and a swap that returns on the target refresh, or one
    // refresh after it (a miss). False when no wait was planned.
    bool take(bool miss, uint64_t lateNs = 0)
    {
        const cx::LatchPlan plan = latch.planWait(t1 + kLatchTestMs, false);
        if (!plan.wait)
            return false;
        const uint64_t wake = plan.wakeNs + lateNs;
        const uint64_t end = plan.targetNs + (miss ? period : 0);
        const uint64_t t0 = std::min(wake + kLatchTestWork, end - 300000);
        t1 = end;
        refresh = end;
        latch.afterSwap(t0, t1, wake);
        return true;
    }

    cx::LateLatch latch;
    uint64_t period;
    uint64_t truePeriod;
    uint64_t refresh = 1000000000;
    uint64_t t1 = 1000000000;
};

TEST(LateLatch, LocksAfterThirtyStableSwapsAndKeepsItsLogLineToChanges)
{
    LatchTestDisplay display;
    display.swap(); // sets the anchor only
    EXPECT_TRUE(display.latch.phaseValid());
    for (uint32_t i = 1; i < cx::LateLatch::kStableSwaps; ++i)
        display.swap();
    EXPECT_FALSE(display.latch.latched());
    EXPECT_FALSE(display.latch.logDue());
    display.swap();
    EXPECT_TRUE(display.latch.latched());
    EXPECT_EQ(display.latch.stableCount(), cx::LateLatch::kStableSwaps);
    ASSERT_TRUE(display.latch.logDue());
    EXPECT_FALSE(display.latch.logDue()) << "one line per change";
    char line[160];
    display.latch.formatLog(line, sizeof line);
    EXPECT_STREQ(line, "[emu] late latch locked: period 16.667 ms, budget 3.00 ms, pad 1.0 ms, misses 0, releases 0\n");
}

TEST(LateLatch, TakesThreeQuartersOfTheErrorOut)
{
    struct Case {
        int64_t error;
        int64_t anchorAfter; // relative to the refresh
    };
    const Case cases[] = {{1000, 250}, {-1000, -250}, {400, 100}, {1400000, 350000}, {-3, 0}};
    for (const Case &c : cases) {
        LatchTestDisplay display;
        display.swap();
        display.swap(c.error);
        EXPECT_EQ((int64_t)(display.latch.anchorNs() - display.refresh), c.anchorAfter) << c.error;
        EXPECT_EQ(display.latch.stableCount(), 1u) << c.error;
    }
}

TEST(LateLatch, TheErrorAverageIsAnIntegerWithWeightOneEighth)
{
    struct Case {
        int64_t error;
        uint64_t average;
    };
    // One swap from an average of 0: (7 * 0 + e) / 8.
    const Case cases[] = {{7, 0}, {-7, 0}, {8, 1}, {800000, 100000}, {-1600000, 200000}};
    for (const Case &c : cases) {
        LatchTestDisplay display;
        display.swap();
        display.swap(c.error);
        EXPECT_EQ(display.latch.errorAverageNs(), c.average) << c.error;
    }
    // An error of 7 ns every swap never lifts the average off 0.
    LatchTestDisplay steady;
    steady.swap();
    for (int i = 0; i < 50; ++i)
        steady.swap(7);
    EXPECT_EQ(steady.latch.errorAverageNs(), 0u);
}

TEST(LateLatch, FourBadSwapsInARowUnlatchWithoutMovingTheAnchorBefore)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    const uint64_t anchor = display.latch.anchorNs();
    for (uint32_t i = 1; i < cx::LateLatch::kBadSwaps; ++i) {
        display.swap(1600000);
        EXPECT_TRUE(display.latch.latched()) << i;
        EXPECT_EQ(display.latch.badCount(), i);
        EXPECT_EQ(display.latch.anchorNs(), anchor) << "a bad swap leaves the anchor";
    }
    display.swap(1600000);
    EXPECT_FALSE(display.latch.latched());
    EXPECT_EQ(display.latch.badCount(), 0u);
    EXPECT_EQ(display.latch.stableCount(), 0u);
    EXPECT_EQ(display.latch.anchorNs(), display.t1) << "the tracker starts again from this swap";
    EXPECT_EQ(display.latch.measuredPeriodNs(), 0u);
}

TEST(LateLatch, AGoodSwapBetweenBadOnesKeepsTheLatch)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 3; ++i)
            display.swap(1600000);
        display.swap(0);
    }
    // The average of these errors stays under 2 ms.
    EXPECT_TRUE(display.latch.latched());
    EXPECT_EQ(display.latch.badCount(), 0u);
}

TEST(LateLatch, AnAverageOfTwoMillisecondsUnlatches)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    display.swap(8000000); // average 1.0 ms
    display.swap(8000000); // 1.875 ms
    EXPECT_TRUE(display.latch.latched());
    display.swap(8000000); // 2.64 ms with only three bad swaps
    EXPECT_FALSE(display.latch.latched());
    EXPECT_EQ(display.latch.badCount(), 3u) << "only the latched flag changes";
}

TEST(LateLatch, ThirtyTwoShortSwapsUnlatch)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    for (uint32_t i = 1; i < cx::LateLatch::kShortSwaps; ++i) {
        display.shortSwap();
        EXPECT_TRUE(display.latch.latched()) << i;
    }
    display.shortSwap();
    EXPECT_FALSE(display.latch.latched());
    EXPECT_EQ(display.latch.shortCount(), 0u);
    EXPECT_EQ(display.latch.stableCount(), 0u);
    // A blocking swap in between starts the count again.
    ASSERT_TRUE(display.latchUp());
    for (int i = 0; i < 31; ++i)
        display.shortSwap();
    display.swap();
    for (int i = 0; i < 31; ++i)
        display.shortSwap();
    EXPECT_TRUE(display.latch.latched());
}

TEST(LateLatch, MeasuresTheDisplaysPeriodAfterOneHundredTwentyRefreshes)
{
    struct Case {
        uint64_t truePeriod;
        uint32_t refreshesPerSwap;
    };
    // A display that runs a little slower than its mode says, and swaps
    // that skip refreshes.
    const Case cases[] = {{16683333, 1}, {16666667, 2}, {16650000, 3}};
    for (const Case &c : cases) {
        LatchTestDisplay display(kLatchTestPeriod, c.truePeriod);
        ASSERT_TRUE(display.latchUp());
        // The first latched swap starts the estimate.
        uint64_t counted = 0;
        while (display.latch.estimateRefreshes() + c.refreshesPerSwap < cx::LateLatch::kEstimateRefreshes) {
            display.swap(0, c.refreshesPerSwap);
            ASSERT_EQ(display.latch.measuredPeriodNs(), 0u) << display.latch.estimateRefreshes();
            ASSERT_GT(display.latch.estimateRefreshes(), counted);
            counted = display.latch.estimateRefreshes();
        }
        display.swap(0, c.refreshesPerSwap);
        ASSERT_TRUE(display.latch.latched());
        EXPECT_GE(display.latch.estimateRefreshes(), cx::LateLatch::kEstimateRefreshes);
        const int64_t off = (int64_t)display.latch.measuredPeriodNs() - (int64_t)c.truePeriod;
        EXPECT_LT(off < 0 ? -off : off, 1000) << c.truePeriod << ": " << display.latch.measuredPeriodNs();
    }
}

TEST(LateLatch, TheEstimateRestartsItsBaselineAfterTwelveHundredRefreshesKeepingP)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    while (display.latch.estimateRefreshes() < cx::LateLatch::kEstimateRestart - 1)
        display.swap();
    const uint64_t p = display.latch.measuredPeriodNs();
    EXPECT_EQ(p, kLatchTestPeriod);
    display.swap();
    EXPECT_EQ(display.latch.estimateRefreshes(), 0u) << "the baseline restarted";
    EXPECT_EQ(display.latch.measuredPeriodNs(), p);
    display.swap();
    EXPECT_EQ(display.latch.estimateRefreshes(), 1u);
    EXPECT_EQ(display.latch.measuredPeriodNs(), p) << "P stays until 120 refreshes are counted again";
}

TEST(LateLatch, WorkEstimateIsTheSecondLargestOfTheLastSixtySamples)
{
    struct Case {
        std::vector<uint64_t> work; // ms
        uint64_t estimate;          // ms
    };
    const Case cases[] = {
        {{}, 0}, {{5}, 5}, {{3, 9}, 3}, {{4, 9, 7, 1}, 7}, {{9, 9, 2}, 9},
    };
    for (const Case &c : cases) {
        cx::LateLatch latch;
        uint64_t t = 1000000000;
        for (uint64_t w : c.work) {
            t += 20 * kLatchTestMs;
            latch.afterSwap(t, t + kLatchTestMs, t - w * kLatchTestMs);
        }
        EXPECT_EQ(latch.workEstimateNs(), c.estimate * kLatchTestMs) << c.work.size();
    }
    // Only the last sixty count: one long turn ages out.
    cx::LateLatch latch;
    uint64_t t = 1000000000;
    latch.afterSwap(t, t + kLatchTestMs, t - 12 * kLatchTestMs);
    latch.afterSwap(t, t + kLatchTestMs, t - 11 * kLatchTestMs);
    for (int i = 0; i < 59; ++i)
        latch.afterSwap(t, t + kLatchTestMs, t - 2 * kLatchTestMs);
    EXPECT_EQ(latch.workEstimateNs(), 2 * kLatchTestMs);
    // Turns without an end of wait add no sample.
    latch.afterSwap(t, t + kLatchTestMs, 0);
    EXPECT_EQ(latch.workEstimateNs(), 2 * kLatchTestMs);
}

TEST(LateLatch, NoWaitWhenTheLeadLeavesLessThanAMillisecond)
{
    // 60 Hz and 15 ms of work: 15 + 1 (pad) + 1 >= 16.67.
    LatchTestDisplay display;
    for (int i = 0; i < 40; ++i) {
        display.refresh += kLatchTestPeriod;
        display.t1 = display.refresh;
        const uint64_t t0 = display.t1 - 300000;
        display.latch.afterSwap(t0, display.t1, t0 - 15 * kLatchTestMs);
    }
    ASSERT_TRUE(display.latch.latched());
    EXPECT_EQ(display.latch.workEstimateNs(), 15 * kLatchTestMs);
    EXPECT_FALSE(display.latch.planWait(display.t1 + kLatchTestMs, false).wait);
    EXPECT_EQ(display.latch.targetNs(), 0u);
}

TEST(LateLatch, PlansTheWakeAheadOfTheNextRefreshByWorkAndPad)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    const uint64_t refresh = display.refresh;
    struct Case {
        uint64_t now;    // after the last refresh
        uint64_t target; // refreshes after the last
    };
    // lead = 2 ms work + 1 ms pad.
    const Case cases[] = {{kLatchTestMs, 1}, {13 * kLatchTestMs, 1}, {14 * kLatchTestMs, 2}, {0, 1}};
    for (const Case &c : cases) {
        const cx::LatchPlan plan = display.latch.planWait(refresh + c.now, false);
        ASSERT_TRUE(plan.wait) << c.now;
        EXPECT_EQ(plan.targetNs, refresh + c.target * kLatchTestPeriod) << c.now;
        EXPECT_EQ(plan.wakeNs, plan.targetNs - 3 * kLatchTestMs) << c.now;
        EXPECT_FALSE(plan.untilFrame);
        EXPECT_EQ(display.latch.plannedWakeNs(), plan.wakeNs);
    }
    // Following the display grid, the wait ends at the target minus the
    // work alone; the emulation thread's report may end it sooner.
    const cx::LatchPlan locked = display.latch.planWait(refresh + kLatchTestMs, true);
    ASSERT_TRUE(locked.wait);
    EXPECT_EQ(locked.wakeNs, locked.targetNs - 2 * kLatchTestMs);
    EXPECT_TRUE(locked.untilFrame);
    // Without a latch there is no wait.
    cx::LateLatch loose;
    loose.updatePeriod(kLatchTestPeriod);
    EXPECT_FALSE(loose.planWait(refresh, false).wait);
}

TEST(LateLatch, AMissRaisesThePadByHalfAMillisecondUpToFour)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    const uint64_t expected[] = {1500000, 2000000, 2500000, 3000000, 3500000, 4000000, 4000000};
    uint32_t n = 0;
    for (uint64_t pad : expected) {
        ASSERT_TRUE(display.take(true));
        EXPECT_EQ(display.latch.padNs(), pad);
        EXPECT_EQ(display.latch.misses(), ++n);
    }
    EXPECT_EQ(display.latch.releases(), 0u) << "fewer than eight takes never release";
    EXPECT_TRUE(display.latch.latched());
}

TEST(LateLatch, SixHundredQuietTakesLowerThePadByATenthNeverBelowOne)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(display.take(false));
    EXPECT_EQ(display.latch.padNs(), 1000000u) << "the pad never goes below 1 ms";

    ASSERT_TRUE(display.take(true));
    EXPECT_EQ(display.latch.padNs(), 1500000u);
    for (int i = 0; i < 599; ++i)
        ASSERT_TRUE(display.take(false));
    EXPECT_EQ(display.latch.padNs(), 1500000u);
    ASSERT_TRUE(display.take(false));
    EXPECT_EQ(display.latch.padNs(), 1400000u);
    EXPECT_EQ(display.latch.misses(), 1u);
}

TEST(LateLatch, LateWakesDropUpToEightTakesUnjudged)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    for (uint32_t i = 1; i <= cx::LateLatch::kUnjudgedLateWakes; ++i) {
        ASSERT_TRUE(display.take(true, 600000));
        EXPECT_EQ(display.latch.lateWakes(), i);
        EXPECT_EQ(display.latch.misses(), 0u) << "dropped unjudged";
        EXPECT_EQ(display.latch.padNs(), 1000000u);
    }
    ASSERT_TRUE(display.take(true, 600000));
    EXPECT_EQ(display.latch.misses(), 1u) << "the ninth is judged";
    // A wake on time (within 0.5 ms) starts the count again.
    ASSERT_TRUE(display.take(false, 500000));
    EXPECT_EQ(display.latch.lateWakes(), 0u);
    EXPECT_EQ(display.latch.windowTakes(), 2u);
}

TEST(LateLatch, TooManyMissesReleaseThenThreeHundredSwapsPassBeforeARelatch)
{
    struct Case {
        const char *name;
        std::vector<bool> takes; // true: missed
        uint32_t releaseAt;      // 1-based take
    };
    auto pattern = [](std::initializer_list<std::pair<bool, int>> runs) {
        std::vector<bool> out;
        for (const auto &[miss, count] : runs)
            out.insert(out.end(), count, miss);
        return out;
    };
    std::vector<bool> alternating;
    for (int i = 0; i < 20; ++i)
        alternating.push_back(i % 2 == 1);
    const Case cases[] = {
        {"a miss every other take", alternating, 8},
        {"ten hits then ten misses", pattern({{false, 10}, {true, 10}}), 14},
        {"ten misses first", pattern({{true, 10}, {false, 10}}), 8},
        // Two misses in eight takes are exactly a quarter: not yet.
        {"six hits then misses", pattern({{false, 6}, {true, 14}}), 9},
    };
    for (const Case &c : cases) {
        LatchTestDisplay display;
        ASSERT_TRUE(display.latchUp()) << c.name;
        uint32_t released = 0;
        for (uint32_t i = 0; i < c.takes.size() && !released; ++i) {
            ASSERT_TRUE(display.take(c.takes[i])) << c.name << " " << i;
            if (display.latch.releases() == 1)
                released = i + 1;
        }
        ASSERT_EQ(released, c.releaseAt) << c.name;
        EXPECT_FALSE(display.latch.latched()) << c.name;
        EXPECT_EQ(display.latch.cooldown(), cx::LateLatch::kCooldownSwaps) << c.name;
        EXPECT_EQ(display.latch.windowTakes(), 0u) << c.name;
        EXPECT_EQ(display.latch.measuredPeriodNs(), 0u) << c.name;
        EXPECT_FALSE(display.latch.planWait(display.t1, false).wait) << c.name;
        // Steady swaps: no relatch until the cooldown has run out.
        for (uint32_t i = 1; i < cx::LateLatch::kCooldownSwaps; ++i) {
            display.swap();
            ASSERT_FALSE(display.latch.latched()) << c.name << " swap " << i;
        }
        display.swap();
        EXPECT_TRUE(display.latch.latched()) << c.name;
        EXPECT_EQ(display.latch.cooldown(), 0u);
    }
}

TEST(LateLatch, AReleaseOnANonBlockingSwapCountsItShort)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(display.take(true));
    // The eighth take misses on a swap that returned at once.
    const cx::LatchPlan plan = display.latch.planWait(display.t1 + kLatchTestMs, false);
    ASSERT_TRUE(plan.wait);
    const uint64_t t1 = plan.targetNs + kLatchTestPeriod;
    display.latch.afterSwap(t1 - 100000, t1, plan.wakeNs);
    EXPECT_EQ(display.latch.releases(), 1u);
    EXPECT_EQ(display.latch.shortCount(), 1u);
}

TEST(LateLatch, APeriodChangeStartsTheTrackerAgainButKeepsThePad)
{
    LatchTestDisplay display;
    ASSERT_TRUE(display.latchUp());
    ASSERT_TRUE(display.take(true));
    EXPECT_FALSE(display.latch.updatePeriod(kLatchTestPeriod)) << "the same period changes nothing";
    EXPECT_TRUE(display.latch.latched());
    EXPECT_TRUE(display.latch.updatePeriod(6944444));
    EXPECT_FALSE(display.latch.latched());
    EXPECT_FALSE(display.latch.phaseValid());
    EXPECT_EQ(display.latch.stableCount(), 0u);
    EXPECT_EQ(display.latch.windowTakes(), 0u);
    EXPECT_EQ(display.latch.targetNs(), 0u);
    EXPECT_EQ(display.latch.measuredPeriodNs(), 0u);
    EXPECT_EQ(display.latch.padNs(), 1500000u);
    EXPECT_EQ(display.latch.misses(), 1u);
}

TEST(LateLatch, WithoutAPeriodOnlyTheWorkIsSampled)
{
    cx::LateLatch latch;
    uint64_t t = 1000000000;
    for (int i = 0; i < 100; ++i) {
        t += kLatchTestPeriod;
        latch.afterSwap(t - 3 * kLatchTestMs, t, t - 5 * kLatchTestMs);
    }
    EXPECT_FALSE(latch.phaseValid());
    EXPECT_FALSE(latch.latched());
    EXPECT_EQ(latch.workEstimateNs(), 2 * kLatchTestMs);
    EXPECT_FALSE(latch.planWait(t, false).wait);
}

TEST(LateLatch, FoldsThePhaseIntoHalfAPeriodEitherSide)
{
    struct Case {
        uint64_t t;
        uint64_t anchor;
        int64_t folded;
    };
    const Case cases[] = {
        {1000, 1000, 0},   {1003, 1000, 3},   {1000 + 49, 1000, 49}, {1000 + 50, 1000, 50},
        {1000 + 51, 1000, -49}, {1000 + 99, 1000, -1}, {1000 + 250, 1000, 50}, {990, 1000, -10},
        {900, 1000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::foldPhaseNs(c.t, c.anchor, 100), c.folded) << c.t;
}

}  // namespace
