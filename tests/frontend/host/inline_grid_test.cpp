// The inline step grid fed with synthetic swaps: when it reads the display's
// period, how it locks onto the refreshes, the three ways it lets go, and
// that it hands its phase to the inline stepping only while locked.
#include "host/inline_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// One refresh of a display at about 60 Hz, in nanoseconds; the lock log prints it as 16.667 ms.
constexpr uint64_t kGridTestPeriod = 16666667;
constexpr uint64_t kGridTestMs = 1000000;

// Turns of the inline loop on a display with this period.
class GridTestDisplay
{
public:
    // One turn whose swap blocked for durationNs and returned errorNs after
    // the next refresh.
    void swap(int64_t errorNs = 0, uint64_t durationNs = 3 * kGridTestMs)
    {
        // Each turn lands one period later; t1 is errorNs past the refresh, and the swap began
        // durationNs before t1. The 3 ms default is a swap that blocked, and shortSwap's 0.1 ms is
        // one that did not.
        refresh += period;
        t1 = refresh + (uint64_t)errorNs;
        // The period callback counts its calls, so tests see on which turns the grid reads it.
        grid.afterSwap(intervalOn, t1 - durationNs, t1, [this] {
            ++reads;
            return period;
        });
        // Gathers each line the grid reports as due, so tests compare the whole log text.
        if (grid.logDue()) {
            char line[96];
            grid.formatLog(line, sizeof line);
            logs += line;
        }
    }
    void shortSwap() { swap(0, 100000); }
    bool lockUp(uint32_t limit = 100)
    {
        // Swaps until the grid locks or limit turns pass; false when it never locked.
        for (uint32_t i = 0; i < limit && !grid.locked(); ++i)
            swap();
        return grid.locked();
    }
    static double seconds(uint64_t ns) { return (double)ns * 1e-9; }

    cx::InlineStepGrid grid;
    uint64_t period = kGridTestPeriod;
    // Starts at 1 s so t1 - durationNs never wraps below zero.
    uint64_t refresh = 1000000000;
    uint64_t t1 = 0;
    bool intervalOn = true;
    uint32_t reads = 0;
    std::string logs;
};

TEST(InlineStepGrid, ReadsThePeriodEverySixtiethTurnWhileTheIntervalIsOn)
{
    GridTestDisplay display;
    for (int i = 0; i < 121; ++i)
        display.swap();
    // 121 swaps cover turns 0 to 120, three of them multiples of 60.
    EXPECT_EQ(display.reads, 3u) << "turns 0, 60 and 120";
    display.grid.restartTurns();
    display.swap();
    EXPECT_EQ(display.reads, 4u) << "a display change reads it on the next turn";
    display.intervalOn = false;
    for (int i = 0; i < 200; ++i)
        display.swap();
    EXPECT_EQ(display.reads, 4u);
}

TEST(InlineStepGrid, LocksAfterThirtyStableSwapsAndGivesItsPhase)
{
    GridTestDisplay display;
    // kStableSwaps - 1 swaps leave the grid unlocked and without a phase; the next one locks it
    // with its phase on that refresh.
    for (uint32_t i = 1; i < cx::InlineStepGrid::kStableSwaps; ++i) {
        display.swap();
        EXPECT_FALSE(display.grid.locked()) << i;
        EXPECT_FALSE(display.grid.gridValid()) << i;
    }
    display.swap();
    EXPECT_TRUE(display.grid.locked());
    EXPECT_TRUE(display.grid.gridValid());
    EXPECT_NEAR(display.grid.phase(), GridTestDisplay::seconds(display.refresh), 1e-9);
    EXPECT_EQ(display.logs, "[pacing] inline step grid locked: refresh 16.667 ms\n");
    // A 0.2 ms error keeps the grid and writes no second log line.
    display.swap(200000);
    EXPECT_TRUE(display.grid.gridValid());
    EXPECT_EQ(display.logs, "[pacing] inline step grid locked: refresh 16.667 ms\n") << "logged on changes only";
}

TEST(InlineStepGrid, MovesItsAnchorByAQuarterOfTheErrorThenAThirtySecond)
{
    GridTestDisplay display;
    display.swap();
    // Unlocked, a 1 ms error moves the anchor 0.25 ms; locked, the same error moves it 1/32 ms,
    // about 0.031 ms.
    display.swap(1000000);
    EXPECT_NEAR(display.grid.anchor(), GridTestDisplay::seconds(display.refresh) + 0.25e-3, 1e-9);
    GridTestDisplay locked;
    ASSERT_TRUE(locked.lockUp());
    locked.swap(1000000);
    EXPECT_NEAR(locked.grid.anchor(), GridTestDisplay::seconds(locked.refresh) + 1e-3 / 32, 1e-9);
    EXPECT_NEAR(locked.grid.phase(), locked.grid.anchor(), 1e-12);
}

TEST(InlineStepGrid, ThirtyTwoNonBlockingSwapsRelease)
{
    GridTestDisplay display;
    ASSERT_TRUE(display.lockUp());
    for (uint32_t i = 1; i < cx::InlineStepGrid::kShortSwaps; ++i) {
        display.shortSwap();
        EXPECT_TRUE(display.grid.locked()) << i;
        EXPECT_FALSE(display.grid.gridValid()) << "a swap that did not block is not on the grid";
    }
    display.shortSwap();
    EXPECT_FALSE(display.grid.locked());
    EXPECT_TRUE(display.grid.steppingCleared());
    for (int i = 0; i < 3; ++i)
        display.shortSwap();
    EXPECT_FALSE(display.grid.locked());
    EXPECT_EQ(display.logs,
              "[pacing] inline step grid locked: refresh 16.667 ms\n"
              "[pacing] inline step grid released: refresh 16.667 ms\n");
}

TEST(InlineStepGrid, FourMissesInARowRelease)
{
    GridTestDisplay display;
    ASSERT_TRUE(display.lockUp());
    for (uint32_t i = 1; i < cx::InlineStepGrid::kMisses; ++i) {
        // A 1.6 ms error counts as a miss, but while locked the anchor stays on the refresh. The
        // fourth miss releases the grid, moves the anchor to t1 and zeroes the miss count and
        // error average.
        display.swap(1600000);
        EXPECT_TRUE(display.grid.locked()) << i;
        EXPECT_TRUE(display.grid.gridValid()) << "a locked grid keeps its phase through a miss";
        EXPECT_NEAR(display.grid.anchor(), GridTestDisplay::seconds(display.refresh), 1e-9);
    }
    display.swap(1600000);
    EXPECT_FALSE(display.grid.locked());
    EXPECT_FALSE(display.grid.gridValid());
    EXPECT_TRUE(display.grid.steppingCleared());
    EXPECT_NEAR(display.grid.anchor(), GridTestDisplay::seconds(display.t1), 1e-9);
    EXPECT_EQ(display.grid.missCount(), 0u);
    EXPECT_EQ(display.grid.errorAverage(), 0.0);
}

TEST(InlineStepGrid, AnAverageOfTwoMillisecondsReleases)
{
    GridTestDisplay display;
    ASSERT_TRUE(display.lockUp());
    display.swap(8000000); // average 1.0 ms
    display.swap(8000000); // 1.875 ms
    EXPECT_TRUE(display.grid.locked());
    display.swap(8000000); // 2.64 ms after three misses
    EXPECT_FALSE(display.grid.locked());
    EXPECT_TRUE(display.grid.steppingCleared());
}

TEST(InlineStepGrid, TurningTheIntervalOffOrChangingThePeriodStartsAgain)
{
    GridTestDisplay display;
    ASSERT_TRUE(display.lockUp());
    display.intervalOn = false;
    display.swap();
    EXPECT_FALSE(display.grid.locked());
    EXPECT_FALSE(display.grid.phaseValid());
    EXPECT_FALSE(display.grid.gridValid());
    EXPECT_TRUE(display.grid.steppingCleared());
    EXPECT_EQ(display.grid.stableCount(), 0u);

    GridTestDisplay changed;
    ASSERT_TRUE(changed.lockUp());
    // About 144 Hz; restartTurns() makes the next swap read the new period.
    changed.period = 6944444;
    changed.grid.restartTurns();
    changed.swap();
    EXPECT_FALSE(changed.grid.locked());
    EXPECT_TRUE(changed.grid.steppingCleared());
    EXPECT_EQ(changed.grid.stableCount(), 1u) << "the swap starts the new phase at once";
    EXPECT_TRUE(changed.lockUp());
    EXPECT_NE(changed.logs.find("locked: refresh 6.944 ms"), std::string::npos) << changed.logs;
}

TEST(InlineStepGrid, NoPeriodNoGrid)
{
    GridTestDisplay display;
    // With period 0 no phase ever forms and nothing is logged.
    display.period = 0;
    for (int i = 0; i < 100; ++i)
        display.swap();
    EXPECT_FALSE(display.grid.phaseValid());
    EXPECT_FALSE(display.grid.locked());
    EXPECT_TRUE(display.logs.empty());
}

}  // namespace
