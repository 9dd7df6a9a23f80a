// The frame decision of the emulation thread, driven without real time: each
// test builds a pacing record and the inputs of one turn and checks what the
// decision returns.
#include "host/emu_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using cx::PacingClock;
using cx::PacingDecision;
using cx::PacingInput;

namespace {

constexpr double kPeriod = 1.0 / 60.0;
constexpr double kNow = 1000.0;

// A turn of continuous running at the console's rate without audio.
PacingInput turnAt(double now)
{
    PacingInput in;
    in.now = now;
    in.period = kPeriod;
    in.queuedMs = -1.0;
    in.targetMs = 64.0;
    in.continuity = true;
    return in;
}

PacingInput withAudio(double now, double queuedMs)
{
    PacingInput in = turnAt(now);
    in.queuedMs = queuedMs;
    return in;
}

PacingClock primedAt(double now)
{
    PacingClock c;
    cx::primeClock(c, now, false);
    return c;
}

}  // namespace

TEST(EmuPacingTest, PrimingStartsFromNow)
{
    PacingClock c;
    c.trim = 1.004;
    c.sampleCount = 77;
    cx::primeClock(c, kNow, true);
    EXPECT_EQ(c.due, kNow);
    EXPECT_EQ(c.lastStart, kNow - 1.0);
    EXPECT_TRUE(c.primed);
    EXPECT_EQ(c.sampleCount, 0u);
    EXPECT_EQ(c.sampleStart, -1.0);
    EXPECT_EQ(c.lowBound, 1e9);
    EXPECT_EQ(c.highBound, -1e9);
    EXPECT_EQ(c.framesSinceSteering, 30u);
    EXPECT_EQ(c.trim, 1.004) << "continuous running keeps the trim";
    cx::primeClock(c, kNow, false);
    EXPECT_EQ(c.trim, 1.0);
}

TEST(EmuPacingTest, AudioQueueSteersTheTrim)
{
    struct Case {
        const char *name;
        bool filterValid;
        double filtered, sinceFilter, queued, wantFiltered, wantTrim;
    };
    const Case cases[] = {
        {"on target", false, 0, 0, 64, 64, 1.0},
        {"filtered at twice the target", true, 128, 0.1, 128, 128, 1.005},
        {"far above, clamped", true, 180, 0.0, 180, 180, 1.005},
        {"empty", false, 0, 0, 0, 0, 0.995},
        // weight min(2 dt, 1): 0.1, 0.5, then the whole way
        {"weight 0.1", true, 64, 0.05, 128, 70.4, 1.0005},
        {"weight 0.5", true, 64, 0.25, 128, 96, 1.0025},
        {"weight capped at 1", true, 64, 2.0, 128, 128, 1.005},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        PacingClock c = primedAt(kNow);
        c.filterValid = k.filterValid;
        c.filteredQueue = k.filtered;
        c.filterTime = kNow - k.sinceFilter;
        const PacingDecision d = cx::decideFrame(c, withAudio(kNow, k.queued));
        EXPECT_EQ(d.action, PacingDecision::Run);
        EXPECT_TRUE(d.clock.audioSteered);
        EXPECT_NEAR(d.clock.filteredQueue, k.wantFiltered, 1e-9);
        EXPECT_NEAR(d.clock.trim, k.wantTrim, 1e-12);
        EXPECT_EQ(d.clock.filterTime, kNow);
        // The steered period sets the next due time.
        EXPECT_NEAR(d.clock.due, kNow + kPeriod * k.wantTrim, 1e-12);
    }
}

TEST(EmuPacingTest, AnOverFullQueueStopsSteeringUntilBelowTwiceTheTarget)
{
    struct Step {
        double queued;
        bool overFull, steered;
    };
    // target 64: above 192 switches steering off, below 128 back on.
    const Step steps[] = {
        {64, false, true}, {150, false, true}, {200, true, false}, {190, true, false},
        {128, true, false}, {127, false, true}, {150, false, true},
    };
    PacingClock c = primedAt(kNow);
    double now = kNow;
    int i = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(i++);
        const PacingDecision d = cx::decideFrame(c, withAudio(now, s.queued));
        ASSERT_EQ(d.action, PacingDecision::Run);
        EXPECT_EQ(d.clock.overFull, s.overFull);
        EXPECT_EQ(d.clock.audioSteered, s.steered);
        if (!s.steered) {
            EXPECT_EQ(d.clock.trim, 1.0);
            EXPECT_NEAR(d.clock.due, now + kPeriod, 1e-12) << "the plain period";
        }
        c = d.clock;
        now = c.due;
    }
}

TEST(EmuPacingTest, ALowQueueRefillsAtUpToTwiceTheRate)
{
    PacingClock c = primedAt(kNow);
    c.due = kNow + 0.015;
    c.lastStart = kNow - 0.005;  // half a period after it lies 3.3 ms ahead
    PacingDecision d = cx::decideFrame(c, withAudio(kNow, 10));
    EXPECT_TRUE(d.clock.refill);
    ASSERT_EQ(d.action, PacingDecision::Wait);
    const double halfPeriodOn = kNow - 0.005 + kPeriod / 2;
    EXPECT_NEAR(d.waitUntil, halfPeriodOn - 0.001, 1e-12) << "not the due time 15 ms ahead";

    // Half a period after the last start the frame runs, 11.7 ms early, and
    // the next one is due a (steered) period from now; refill frames are not
    // sampled.
    const double at = halfPeriodOn;
    d = cx::decideFrame(d.clock, withAudio(at, 10));
    ASSERT_EQ(d.action, PacingDecision::Run);
    EXPECT_NEAR(d.late, 0.0, 1e-12) << "against the early wake time";
    EXPECT_NEAR(d.clock.due, at + kPeriod * d.clock.trim, 1e-12);
    EXPECT_EQ(d.clock.lastStart, at);
    EXPECT_EQ(d.clock.sampleStart, -1.0);

    // Above target / 4 but below target it keeps refilling...
    PacingClock r = d.clock;
    r.lastStart = at + 0.001;
    d = cx::decideFrame(r, withAudio(at + 0.001 + kPeriod / 2, 40));
    EXPECT_TRUE(d.clock.refill);
    EXPECT_EQ(d.action, PacingDecision::Run);

    // ...until the queue reaches the target: the filter restarts there.
    r = d.clock;
    r.filteredQueue = 20;
    d = cx::decideFrame(r, withAudio(r.due, 70));
    EXPECT_FALSE(d.clock.refill);
    EXPECT_EQ(d.clock.filteredQueue, 70);
    EXPECT_NEAR(d.clock.trim, 1.0 + 0.005 * 6.0 / 64.0, 1e-12);
}

TEST(EmuPacingTest, LagOfMoreThanTwoPeriodsResynchronises)
{
    struct Case {
        const char *name;
        double lag;
        double queued;
        uint64_t dropped;
        bool fromDue;  // the next frame is due a period after the old due time
    };
    const Case cases[] = {
        {"100 ms late, no audio", 0.1, -1, 6, false},
        {"100 ms late, steering", 0.1, 64, 6, false},
        {"1.5 periods late", 1.5 * kPeriod, -1, 0, true},
        {"just under 2 periods late", 1.99 * kPeriod, -1, 0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        PacingClock c = primedAt(kNow - 1.0);
        c.due = kNow - k.lag;
        c.ticksDropped = 4;
        const PacingDecision d = cx::decideFrame(c, withAudio(kNow, k.queued));
        ASSERT_EQ(d.action, PacingDecision::Run);
        EXPECT_EQ(d.clock.ticksDropped, 4 + k.dropped);
        const double base = k.fromDue ? kNow - k.lag : kNow;
        EXPECT_NEAR(d.clock.due, base + kPeriod * d.clock.trim, 1e-12) << "no burst of catch-up frames";
        EXPECT_NEAR(d.late, k.fromDue ? k.lag : 0.0, 1e-12);
    }
}

TEST(EmuPacingTest, FastForwardRunsOnAQuarterPeriodWithoutSteering)
{
    PacingClock c = primedAt(kNow);
    double now = kNow;
    int frames = 0;
    // One period's worth of turns: every quarter period a frame.
    for (int i = 0; i < 4; i++) {
        PacingInput in = withAudio(now, 200);
        in.fastForward = true;
        const PacingDecision d = cx::decideFrame(c, in);
        ASSERT_EQ(d.action, PacingDecision::Run);
        frames++;
        EXPECT_FALSE(d.clock.audioSteered);
        EXPECT_FALSE(d.clock.overFull);
        EXPECT_FALSE(d.clock.filterValid);
        EXPECT_EQ(d.clock.trim, 1.0);
        EXPECT_EQ(d.clock.sampleStart, -1.0) << "fast frames are not sampled";
        EXPECT_NEAR(d.clock.due, now + kPeriod / 4, 1e-12);
        c = d.clock;
        now = c.due;
    }
    EXPECT_EQ(frames, 4);

    // Lag counts in quarter periods: 101 ms behind drops 24 of them.
    PacingInput in = turnAt(c.due + 0.101);
    in.fastForward = true;
    const PacingDecision d = cx::decideFrame(c, in);
    EXPECT_EQ(d.clock.ticksDropped, 24u);
}

TEST(EmuPacingTest, FramesAskedForByAdvanceRunAtOnce)
{
    PacingClock c = primedAt(kNow);
    c.due = kNow + 10.0;  // free-running pacing would wait
    PacingInput in = turnAt(kNow);
    in.pendingFrames = 3;
    for (int i = 0; i < 3; i++) {
        const PacingDecision d = cx::decideFrame(c, in);
        ASSERT_EQ(d.action, PacingDecision::Run);
        EXPECT_TRUE(d.pendingFrame) << "no framePaced for them";
        c = d.clock;
        in.pendingFrames--;
    }
    // A display lock ends when advance frames run.
    PacingClock locked = primedAt(kNow);
    locked.displayLocked = true;
    in.pendingFrames = 1;
    EXPECT_FALSE(cx::decideFrame(locked, in).clock.displayLocked);
}

TEST(EmuPacingTest, WakeTimesBecomeRunsSleepsOrWaits)
{
    struct Case {
        double ahead;
        bool precise;
        PacingDecision::Action action;
        double until;  // ahead of now, for waits
    };
    const Case cases[] = {
        {0.0, true, PacingDecision::Run, 0},
        {0.00019, true, PacingDecision::Run, 0},
        {0.00019, false, PacingDecision::Run, 0},
        {0.00021, true, PacingDecision::ShortSleep, 0},
        {0.0009, true, PacingDecision::ShortSleep, 0},
        {0.0011, true, PacingDecision::Wait, 0.0001},
        {0.0150, true, PacingDecision::Wait, 0.0140},
        {0.5, true, PacingDecision::Wait, 0.1},
        {0.0005, false, PacingDecision::Wait, 0.0005},
        {0.0150, false, PacingDecision::Wait, 0.0150},
        {0.5, false, PacingDecision::Wait, 0.1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(::testing::Message() << k.ahead << (k.precise ? " precise" : " coarse"));
        PacingClock c = primedAt(kNow);
        c.due = kNow + k.ahead;
        PacingInput in = turnAt(kNow);
        in.preciseWake = k.precise;
        const PacingDecision d = cx::decideFrame(c, in);
        EXPECT_EQ(d.action, k.action);
        if (k.action == PacingDecision::ShortSleep) {
            EXPECT_EQ(d.sleepSeconds, 0.0002);
        }
        if (k.action == PacingDecision::Wait) {
            EXPECT_NEAR(d.waitUntil - kNow, k.until, 1e-9);
            EXPECT_EQ(d.clock.due, kNow + k.ahead) << "a wait keeps the due time";
        }
    }
}

TEST(EmuPacingTest, AnIdleTurnRestartsPacingFromNow)
{
    PacingClock c = primedAt(kNow - 5.0);
    c.due = kNow + 3.0;
    c.trim = 1.003;
    PacingInput in = turnAt(kNow);
    in.continuity = false;
    const PacingDecision d = cx::decideFrame(c, in);
    EXPECT_EQ(d.action, PacingDecision::Run);
    EXPECT_EQ(d.clock.ticksDropped, 0u) << "no catching up after a pause";
    EXPECT_NEAR(d.clock.due, kNow + kPeriod, 1e-12);
    EXPECT_EQ(d.clock.trim, 1.0);
}

namespace {

// A clock running at the console's rate with 30 frames that each ended
// 5 ms after their start, and a take point every period.
struct LatchSetup {
    PacingClock clock = primedAt(kNow);
    PacingInput in = turnAt(kNow);

    explicit LatchSetup(uint32_t samples = 30)
    {
        for (uint32_t i = 0; i < samples; i++)
            clock.samples[i] = 0.005;
        clock.sampleCount = samples;
        in.takePeriod = kPeriod;
        // The take point falls inside the spread of frame ends.
        in.takeTime = kNow + kPeriod + 0.005;
    }
};

}  // namespace

TEST(EmuPacingTest, LateLatchMovesTheDueTimeOffTheTakePoint)
{
    LatchSetup s;
    const PacingDecision d = cx::decideFrame(s.clock, s.in);
    ASSERT_EQ(d.action, PacingDecision::Run);
    // Bounds 5 ms, margin 0.75 ms; no drift, so the take point is put after
    // the latest frame end: shift = 5 - 5.75 ms.
    EXPECT_EQ(d.clock.steeringSteps, 1u);
    EXPECT_EQ(d.clock.framesSinceSteering, 0u);
    EXPECT_NEAR(d.clock.lowBound, 0.005, 1e-12);
    EXPECT_NEAR(d.clock.highBound, 0.005, 1e-12);
    EXPECT_NEAR(d.clock.due, kNow + kPeriod - 0.00075, 1e-9);
    EXPECT_EQ(d.clock.sampleStart, kNow) << "the frame is sampled";

    // The next frame does not steer again: at most once per 30 frames.
    PacingInput next = s.in;
    next.now = d.clock.due;
    next.takeTime = s.in.takeTime + kPeriod;
    PacingDecision again = cx::decideFrame(d.clock, next);
    EXPECT_EQ(again.clock.steeringSteps, 1u);
    EXPECT_EQ(again.clock.framesSinceSteering, 1u);
    // Thirty frames later it may.
    PacingClock later = d.clock;
    later.framesSinceSteering = 29;
    next.takeTime = d.clock.due + kPeriod + 0.005;
    again = cx::decideFrame(later, next);
    EXPECT_EQ(again.clock.steeringSteps, 2u);
}

TEST(EmuPacingTest, LateLatchIsInertWhereItMustNotSteer)
{
    struct Case {
        const char *name;
        uint32_t samples;
        double takePeriod;
        double lag;  // how far behind its due time the frame starts
    };
    const Case cases[] = {
        {"29 samples", 29, kPeriod, 0.0},
        {"no take grid", 30, 0.0, 0.0},
        {"period not a multiple of the take period", 30, 1.0 / 50.0, 0.0},
        {"the shift would reach into the past", 30, kPeriod, 0.0166},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        LatchSetup s(k.samples);
        s.in.takePeriod = k.takePeriod;
        s.clock.due = kNow - k.lag;
        s.in.takeTime = s.clock.due + kPeriod + 0.005;
        const PacingDecision d = cx::decideFrame(s.clock, s.in);
        ASSERT_EQ(d.action, PacingDecision::Run);
        EXPECT_EQ(d.clock.steeringSteps, 0u);
        EXPECT_NEAR(d.clock.due, kNow - k.lag + kPeriod, 1e-12);
        EXPECT_GE(d.clock.due, kNow - k.lag) << "never earlier than the frame itself";
    }
}

namespace {

constexpr double kRefresh = 1.0 / 60.0;
constexpr uint64_t kSerial = 100;
constexpr double kSwap = 500.0;

PacingInput onGrid(uint64_t refresh, uint32_t k, double queued = -1.0)
{
    // 3 ms into the refresh: past the 2 ms allowance for swap jitter.
    PacingInput in = withAudio(kSwap + (refresh - kSerial) * kRefresh + 0.003, queued);
    in.haveGrid = true;
    in.grid.swapSerial = kSerial;
    in.grid.swapTime = kSwap;
    in.grid.refreshPeriod = kRefresh;
    in.grid.refreshesPerFrame = k;
    return in;
}

}  // namespace

TEST(EmuPacingTest, MatchDisplayRunsOneFrameEveryKRefreshes)
{
    PacingClock c = primedAt(onGrid(kSerial, 2).now);
    std::vector<uint64_t> ran;
    for (uint64_t refresh = kSerial; refresh < kSerial + 9; refresh++) {
        const PacingInput in = onGrid(refresh, 2);
        const PacingDecision d = cx::decideFrame(c, in);
        if (d.action == PacingDecision::Run) {
            ran.push_back(refresh);
            EXPECT_TRUE(d.displayLocked);
            EXPECT_EQ(d.clock.tick, refresh);
            EXPECT_NEAR(d.late, 0.003, 1e-9) << "against the refresh's start";
        } else {
            ASSERT_EQ(d.action, PacingDecision::Wait);
            // Until 2 ms into the refresh the next frame is due at.
            const double at = kSwap + (d.clock.nextTick - kSerial) * kRefresh + 0.002;
            EXPECT_NEAR(d.waitUntil, std::min(at, in.now + 0.1), 1e-9);
        }
        c = d.clock;
    }
    EXPECT_EQ(ran, (std::vector<uint64_t>{101, 103, 105, 107}));
    EXPECT_EQ(c.refreshesPerFrame, 2u);
    EXPECT_EQ(c.ticksDropped, 0u);
}

TEST(EmuPacingTest, MatchDisplayCountsMissedRefreshes)
{
    PacingClock c = primedAt(onGrid(kSerial, 2).now);
    c = cx::decideFrame(c, onGrid(kSerial, 2)).clock;  // locks: next tick 101
    PacingDecision d = cx::decideFrame(c, onGrid(101, 2));
    ASSERT_EQ(d.action, PacingDecision::Run);
    EXPECT_EQ(d.clock.nextTick, 103u);
    // The frame due at 103 gets to run only at 108: after its own slot (103)
    // and the next one (105), 3 more refreshes went by.
    d = cx::decideFrame(d.clock, onGrid(108, 2));
    ASSERT_EQ(d.action, PacingDecision::Run);
    EXPECT_EQ(d.clock.displayTicksMissed, 3u);
    EXPECT_EQ(d.clock.ticksDropped, 1u);
    EXPECT_TRUE(d.clock.behind);
    EXPECT_EQ(d.clock.nextTick, 108u);
    EXPECT_NEAR(d.late, 0.003, 1e-9);
}

TEST(EmuPacingTest, MatchDisplayRelocksWhenTheGridChanges)
{
    PacingClock c = primedAt(onGrid(kSerial, 2).now);
    c = cx::decideFrame(c, onGrid(kSerial, 2)).clock;
    c = cx::decideFrame(c, onGrid(101, 2)).clock;
    ASSERT_EQ(c.nextTick, 103u);

    // k changes from 2 to 3: a fresh lock one refresh ahead.
    PacingDecision d = cx::decideFrame(c, onGrid(102, 3));
    EXPECT_EQ(d.action, PacingDecision::Wait);
    EXPECT_EQ(d.clock.refreshesPerFrame, 3u);
    EXPECT_EQ(d.clock.nextTick, 103u);
    EXPECT_EQ(d.clock.lastTick, UINT64_MAX);

    // The grid's count went backwards (tick + k < next tick): re-lock too.
    PacingInput back = onGrid(102, 3);
    back.grid.swapSerial = 10;
    d = cx::decideFrame(d.clock, back);
    EXPECT_EQ(d.clock.nextTick, 13u);

    // Without a grid the decision takes the console's rate and leaves the
    // lock, priming the clock afresh.
    PacingInput plain = turnAt(back.now);
    d = cx::decideFrame(d.clock, plain);
    EXPECT_FALSE(d.clock.displayLocked);
    EXPECT_EQ(d.action, PacingDecision::Run);
    EXPECT_FALSE(d.displayLocked);
}

TEST(EmuPacingTest, MatchDisplayRunsEarlyFramesToRefillAudio)
{
    PacingClock c = primedAt(onGrid(kSerial, 1).now);
    // Locked at 100 with the next frame due at 101, and the queue nearly dry.
    PacingDecision d = cx::decideFrame(c, onGrid(kSerial, 1, 10.0));
    ASSERT_EQ(d.action, PacingDecision::Run) << "an early frame";
    EXPECT_EQ(d.clock.earlyFrames, 1u);
    EXPECT_TRUE(d.clock.doubled);
    EXPECT_TRUE(d.clock.refill);
    // Never two early frames inside one refresh.
    d = cx::decideFrame(d.clock, onGrid(kSerial, 1, 10.0));
    EXPECT_EQ(d.action, PacingDecision::Wait);
    // A full queue ends the refill; frames keep to their refreshes.
    d = cx::decideFrame(d.clock, onGrid(101, 1, 64.0));
    EXPECT_EQ(d.action, PacingDecision::Run);
    EXPECT_FALSE(d.clock.refill);
    EXPECT_FALSE(d.clock.doubled);
    EXPECT_EQ(d.clock.trim, 1.0);
    EXPECT_FALSE(d.clock.audioSteered);
}

TEST(EmuPacingTest, FinishedFramesFillTheSampleRing)
{
    PacingClock c = primedAt(kNow);
    for (uint32_t i = 0; i < 125; i++) {
        c.sampleStart = 10.0 * i;
        cx::frameFinished(c, 10.0 * i + 0.001 * i);
    }
    EXPECT_EQ(c.sampleCount, 125u);
    EXPECT_NEAR(c.samples[4], 0.124, 1e-9) << "the 125th sample wrapped round";
    EXPECT_NEAR(c.samples[5], 0.005, 1e-9);
    EXPECT_EQ(c.sampleStart, -1.0);
    cx::frameFinished(c, 5.0);
    EXPECT_EQ(c.sampleCount, 125u) << "an unsampled frame records nothing";
}

TEST(EmuPacingTest, AbsurdInputsDoNotBreakTheDecision)
{
    PacingClock c = primedAt(kNow);
    c.due = -1e300;
    PacingInput in = turnAt(kNow);
    in.period = 0.0;
    PacingDecision d = cx::decideFrame(c, in);
    EXPECT_EQ(d.action, PacingDecision::Run);
    EXPECT_EQ(d.clock.due, kNow);

    in.period = std::nan("");
    in.queuedMs = std::nan("");
    EXPECT_NO_FATAL_FAILURE(cx::decideFrame(c, in));

    PacingInput grid = onGrid(kSerial, 0);
    grid.now = 1e300;
    d = cx::decideFrame(primedAt(kNow), grid);
    EXPECT_TRUE(d.clock.displayLocked) << "k = 0 counts as 1";
    EXPECT_EQ(d.clock.refreshesPerFrame, 1u);
}
