// The swap-interval rules, the refresh period of a display mode and the
// present nap's grid, as functions of numbers.
#include "host/swap_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One millisecond in the nanosecond units that planNap takes and returns, so 4 * kNapTestMs is the
// four milliseconds in the test name below.
constexpr uint64_t kNapTestMs = 1000000;

// Only the first row gives interval 1: vsync on with neither asleep flag set. Either asleep flag,
// or vsync off, gives 0.
TEST(SwapPacing, VsyncAsksForIntervalOneOnlyWithTheDisplayAwake)
{
    struct Case {
        bool vsync, asleep, asleepAtStart;
        int32_t interval;
    };
    const Case cases[] = {
        {true, false, false, 1}, {false, false, false, 0}, {true, true, false, 0},
        {true, false, true, 0},  {true, true, true, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::swapIntervalFor(c.vsync, c.asleep, c.asleepAtStart), c.interval)
            << c.vsync << c.asleep << c.asleepAtStart;
}

// The rows trace these edges. While on, a late share of exactly 0.15 keeps it on, 0.151 turns it
// off, and a load of 1.5 alone does not. While off, it comes back at 10 - 8 = 2 s since the last
// change but not at 1.99 s, and only with the late share under 0.05 (0.049 yes, 0.05 no) and the
// load under 0.8 (0.79 yes, 0.8 no).
TEST(SwapPacing, InlineIntervalGoesOffAboveFifteenPercentLateAndBackAfterTwoQuietSeconds)
{
    struct Case {
        const char *name;
        bool on;
        double lastChange;
        cx::SwapIntervalInput in;
        bool want;
    };
    // Sets only the three numbers; the first row expects true, so the remaining defaults must have
    // vsync on and both asleep flags off.
    auto input = [](double running, double late, double load) {
        cx::SwapIntervalInput in;
        in.runningTime = running;
        in.lateShare = late;
        in.load = load;
        return in;
    };
    // Each variant flips one flag on otherwise quiet numbers, so a false result can come only from
    // that flag.
    cx::SwapIntervalInput vsyncOff = input(10.0, 0.0, 0.1);
    vsyncOff.vsync = false;
    cx::SwapIntervalInput asleep = input(10.0, 0.0, 0.1);
    asleep.displayAsleep = true;
    cx::SwapIntervalInput asleepAtStart = input(10.0, 0.0, 0.1);
    asleepAtStart.asleepAtStart = true;
    const Case cases[] = {
        {"on, 15 % late", true, 0.0, input(10.0, 0.15, 0.5), true},
        {"on, over 15 % late", true, 0.0, input(10.0, 0.151, 0.5), false},
        {"on, heavy load alone", true, 0.0, input(10.0, 0.0, 1.5), true},
        {"off, quiet for 2 s", false, 8.0, input(10.0, 0.049, 0.79), true},
        {"off, under 2 s", false, 8.01, input(10.0, 0.0, 0.1), false},
        {"off, 5 % late", false, 0.0, input(10.0, 0.05, 0.1), false},
        {"off, load 0.8", false, 0.0, input(10.0, 0.0, 0.8), false},
        {"on, vsync off", true, 0.0, vsyncOff, false},
        {"off, vsync off", false, 0.0, vsyncOff, false},
        {"on, display asleep", true, 0.0, asleep, false},
        {"off, asleep at start", false, 0.0, asleepAtStart, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::wantSwapInterval(c.on, c.lastChange, c.in), c.want) << c.name;
}

// With both parts positive the exact ratio wins: 1e9 * 1001 / 60000 = 16683333.3 truncates to
// 16683333, while 59.94 alone would give about 16683350. With no denominator the float rate is
// used: 1e9 / 144 = 6944444.4 gives 6944444. A zero or negative rate with no usable ratio gives 0.
TEST(SwapPacing, RefreshPeriodOfADisplayMode)
{
    struct Case {
        int32_t numerator, denominator;
        float rate;
        uint64_t period;
    };
    const Case cases[] = {
        {60000, 1001, 59.94f, 16683333}, // exact NTSC rate
        {60, 1, 60.0f, 16666666},
        {0, 0, 60.0f, 16666666},         // only the rounded rate
        {144, 0, 144.0f, 6944444},
        {-5, 1, 0.0f, 0},
        {0, 0, 0.0f, 0},                 // no rate at all
        {0, 0, -1.0f, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::refreshPeriodNs(c.numerator, c.denominator, c.rate), c.period) << c.numerator << "/" << c.denominator;
}

TEST(SwapPacing, NapsFourMillisecondsWithoutAPeriod)
{
    // Starts nonzero so the test can see that a call without a period clears the target.
    uint64_t target = 123;
    EXPECT_EQ(cx::planNap(target, 0, 5000 * kNapTestMs), 4 * kNapTestMs);
    EXPECT_EQ(target, 0u);
}

// With period p, the target moves one p per call, and the nap is target minus now. At 2p + 16 ms
// only 0.67 ms remain, yet the nap is 1 ms. At 6p + 1 ms the next grid point 5p is more than a
// period gone, so the target restarts at now and the grid shifts by 1 ms.
TEST(SwapPacing, NapsAlongThePeriodsGrid)
{
    const uint64_t period = 16666667;
    const uint64_t start = 5000 * kNapTestMs;
    uint64_t target = 0;
    struct Step {
        uint64_t now;    // after start
        uint64_t nap;
        uint64_t target; // after start
    };
    const Step steps[] = {
        {0, period, period},                                  // no target yet: one period on
        {period + 3 * kNapTestMs, period - 3 * kNapTestMs, 2 * period}, // the grid holds
        {2 * period + 16 * kNapTestMs, kNapTestMs, 3 * period},  // under 1 ms left: 1 ms
        {3 * period + 2 * kNapTestMs, period - 2 * kNapTestMs, 4 * period},
        {6 * period + kNapTestMs, kNapTestMs, 6 * period + kNapTestMs}, // too far behind: from now
        {6 * period + 2 * kNapTestMs, period - kNapTestMs, 7 * period + kNapTestMs},
    };
    // target is passed by reference, so each step starts from the target the previous step left.
    for (const Step &s : steps) {
        EXPECT_EQ(cx::planNap(target, period, start + s.now), s.nap) << s.now;
        EXPECT_EQ(target, start + s.target) << s.now;
    }
    // A target never lies more than one period ahead.
    uint64_t ahead = start + 10 * period;
    // A target ten periods ahead is pulled back to start + p, and the nap is one full period.
    EXPECT_EQ(cx::planNap(ahead, period, start), period);
    EXPECT_EQ(ahead, start + period);
}

}  // namespace
