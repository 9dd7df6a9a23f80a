// The inline pacing clock's credit rules: how many frames a UI turn runs for
// the time since the last turn, with and without vertical sync stepping.
#include "shell/inline_step.h"

#include <gtest/gtest.h>

namespace {

constexpr double kPeriod = 1.0 / 60.0;

TEST(InlineStep, CreditRules)
{
    struct Case {
        const char *name;
        double periods;   // time since the last turn, in frame periods
        double gapSeconds; // or this many seconds when not 0
        bool vsync;       // vsync stepping applies (swap interval on, 2 steps last turn)
        int32_t frames;
        double keptPeriods;
        bool behind;
        bool wrapped;
    };
    const Case cases[] = {
        {"vsync, 1.5 periods", 1.5, 0, true, 1, 0.5, false, false},
        {"vsync, 2.5 periods", 2.5, 0, true, 1, 0.5, false, true},
        {"plain, 0.5 periods", 0.5, 0, false, 0, 0.5, false, false},
        {"plain, 1.5 periods", 1.5, 0, false, 1, 0.5, false, false},
        {"plain, 2.5 periods", 2.5, 0, false, 2, 0.5, false, false},
        {"plain, 3.5 periods", 3.5, 0, false, 3, 0.5, false, false},
        {"plain, 4.5 periods", 4.5, 0, false, 3, 1.5, true, false},
        {"after a 1 s block", 0, 1.0, false, 1, 0.0, false, false},
        {"vsync after a 1 s block", 0, 1.0, true, 1, 0.0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cx::InlineClock clock;
        clock.lastStep = 100.0;
        clock.steps = c.vsync ? 2 : 0;
        cx::InlineStepInput in;
        in.period = kPeriod;
        in.now = 100.0 + (c.gapSeconds != 0 ? c.gapSeconds : c.periods * kPeriod);
        in.canRun = true;
        in.swapInterval = c.vsync;
        EXPECT_EQ(cx::planInlineStep(clock, in), c.frames);
        EXPECT_NEAR(clock.credit, c.keptPeriods * kPeriod, 1e-9);
        EXPECT_EQ(clock.behind, c.behind);
        EXPECT_EQ(clock.wrapped, c.wrapped);
        EXPECT_EQ(clock.steps, c.frames);
        EXPECT_EQ(clock.lastStep, in.now);
    }
}

TEST(InlineStep, NothingRunsWhenStoppedAndTheClockStartsAfresh)
{
    cx::InlineClock clock;
    clock.lastStep = 1.0;
    clock.credit = 0.01;
    clock.steps = 3;
    clock.behind = clock.wrapped = clock.caughtUp = clock.stepping = true;
    cx::InlineStepInput in;
    in.now = 2.0;
    in.canRun = false; // no content, paused or halted
    EXPECT_EQ(cx::planInlineStep(clock, in), 0);
    EXPECT_EQ(clock.credit, 0.0);
    EXPECT_EQ(clock.steps, 0);
    EXPECT_FALSE(clock.behind || clock.wrapped || clock.caughtUp || clock.stepping);
    EXPECT_EQ(clock.lastStep, 2.0);
}

TEST(InlineStep, FastForwardRunsFourFramesAndKeepsNoCredit)
{
    cx::InlineClock clock;
    clock.lastStep = 1.0;
    clock.credit = 0.01;
    cx::InlineStepInput in;
    in.now = 1.5;
    in.canRun = true;
    in.fastForward = true;
    EXPECT_EQ(cx::planInlineStep(clock, in), 4);
    EXPECT_EQ(clock.credit, 0.0);
    EXPECT_EQ(clock.steps, 0);
}

TEST(InlineStep, VsyncSteppingNeedsFewLateTurns)
{
    cx::InlineClock clock;
    clock.lastStep = 0.0;
    clock.steps = 2;
    clock.lateShare = 0.05; // too many late turns: plain stepping catches up
    cx::InlineStepInput in;
    in.period = kPeriod;
    in.now = 2.5 * kPeriod;
    in.canRun = true;
    in.swapInterval = true;
    EXPECT_EQ(cx::planInlineStep(clock, in), 2);
    EXPECT_FALSE(clock.wrapped);
}

TEST(InlineStep, TheStepGridCorrectsTheMeasuredTime)
{
    cx::InlineClock clock;
    clock.lastStep = 0.0;
    cx::InlineStepInput in;
    in.period = kPeriod;
    in.canRun = true;
    in.gridValid = true;
    in.gridOffset = 0.010;
    in.now = 0.5 * kPeriod;
    // The first turn on the grid only notes its offset.
    EXPECT_EQ(cx::planInlineStep(clock, in), 0);
    EXPECT_TRUE(clock.stepping);
    EXPECT_NEAR(clock.credit, 0.5 * kPeriod, 1e-9);
    // The grid's offset fell by 0.6 periods: that time counts as passed.
    in.gridOffset = 0.010 - 0.6 * kPeriod;
    in.now = 0.9 * kPeriod;
    EXPECT_EQ(cx::planInlineStep(clock, in), 1);
    EXPECT_NEAR(clock.credit, 0.5 * kPeriod, 1e-9);
    // Without the grid the stepping flag drops.
    in.gridValid = false;
    in.now += kPeriod * 0.1;
    cx::planInlineStep(clock, in);
    EXPECT_FALSE(clock.stepping);
}

TEST(InlineStep, SettlingHoldsCreditToTwoPeriodsAndTracksLateTurns)
{
    cx::InlineClock clock;
    clock.lastStep = 1.0;
    clock.steps = 1;
    clock.credit = 0.0;
    cx::settleInlineStep(clock, 1.0 + 3 * kPeriod, kPeriod);
    EXPECT_NEAR(clock.credit, 2 * kPeriod, 1e-12);
    EXPECT_TRUE(clock.caughtUp);
    EXPECT_DOUBLE_EQ(clock.lateShare, 0.0625);
    EXPECT_NEAR(clock.load, 3.0 * 0.0625, 1e-9);
    EXPECT_EQ(clock.lastStep, 1.0 + 3 * kPeriod);

    cx::InlineClock quick;
    quick.lastStep = 1.0;
    quick.steps = 1;
    cx::settleInlineStep(quick, 1.0 + 0.25 * kPeriod, kPeriod);
    EXPECT_FALSE(quick.caughtUp);
    EXPECT_EQ(quick.lateShare, 0.0);
}

}  // namespace
