// The match-display lock fed with synthetic swaps: which display and core
// rates lock and with what k and ratio, every reason for staying at the
// Jaguar rate, the log line, the notices after 120 steady checks, the grid
// published for the emulation thread, and the status line.
#include "host/display_lock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// One millisecond in nanoseconds, the unit of every time in DisplayLockInput; the default swap
// below blocks for five of them.
constexpr uint64_t kLockTestMs = 1000000;

// Rounds the period to the nearest nanosecond: 60 Hz gives 16666666.67 + 0.5, so 16666667 ns, and
// 59.94 Hz gives 16683350 ns. Callers pass a positive rate; the status-line test checks its zeros
// before calling.
uint64_t LockTestPeriod(double hz)
{
    return (uint64_t)(1e9 / hz + 0.5);
}

// A display at a rate whose late latch is locked and measured, swapping for
// one lock.
class LockTestDisplay
{
public:
    // Every condition the lock needs is set true, so only the two rates decide the outcome. The
    // measured and mode periods start equal, and the phase anchor is the refresh counter's
    // starting value, so each later swap lands a whole number of mode periods after it.
    LockTestDisplay(double hz, double fps)
    {
        in.measuredPeriodNs = in.modePeriodNs = LockTestPeriod(hz);
        in.latched = true;
        in.phaseValid = true;
        in.anchorNs = refresh;
        in.matchDisplay = true;
        in.vsync = true;
        in.loaded = true;
        in.coreFps = fps;
    }

    // One check after a swap that blocked for durationNs and returned
    // jitterNs after the refresh `refreshes` on; a notice it made is kept.
    void check(uint32_t refreshes = 1, int64_t jitterNs = 300000, uint64_t durationNs = 5 * kLockTestMs)
    {
        // The refresh advances by whole mode periods, so the swap end is the grid point plus
        // jitter. A negative jitter converts to a huge uint64_t, and the unsigned addition wraps
        // round to refresh minus the jitter.
        refresh += in.modePeriodNs * refreshes;
        in.swapEndNs = refresh + (uint64_t)jitterNs;
        // The start is taken from the end so the blocking time is exact; 5 ms is well above the
        // 250 µs under which a swap counts as not blocking on vsync.
        in.swapStartNs = in.swapEndNs - durationNs;
        lock.check(in);
        // logDue is read after every check, so logLines counts each decision the lock wanted
        // written.
        if (lock.logDue())
            ++logLines;
        // The rates go to notice() separately from the input that check() saw; the
        // mode-period-only case near the end of the file relies on that.
        if (lock.notice(in.matchDisplay, in.measuredPeriodNs, in.modePeriodNs, in.coreFps))
            notices.push_back(lock.noticeText());
    }
    void checks(uint32_t n)
    {
        // Each default check is one refresh on, 0.3 ms late, with a 5 ms swap.
        for (uint32_t i = 0; i < n; ++i)
            check();
    }
    std::string logLine() const
    {
        // 160 bytes holds every line these tests expect, trailing newline included.
        char line[160];
        lock.formatLog(line, sizeof line, in.measuredPeriodNs);
        return line;
    }

    cx::DisplayLock lock;
    cx::DisplayLockInput in;
    // The counter starts at one second, so negative jitters and the swap start subtracted from the
    // end never pass below zero.
    uint64_t refresh = 1000000000;
    uint32_t logLines = 0;
    std::vector<std::string> notices;
};

// With k the whole number of refreshes per core frame, the ratio is display Hz / (k × core fps).
// For example, 120 / (2 × 59.94) equals 60 / 59.94. A 0.1 % mismatch still locks, 0.4 % does not,
// and k must lie between 1 and 8.
TEST(DisplayLock, LocksWhenAWholeNumberOfRefreshesFitsTheCoreRate)
{
    struct Case {
        double displayHz;
        double coreFps;
        cx::LockReason reason; // after 120 checks
        uint32_t k;
        double ratio;
    };
    // The cases that do not lock report k 0 and ratio 1. The locking ratios are matched to 1e-6,
    // which also absorbs the nanosecond rounding of LockTestPeriod.
    const Case cases[] = {
        {60.0, 59.94, cx::LockReason::Locked, 1, 60.0 / 59.94},
        {59.94, 60.0, cx::LockReason::Locked, 1, 59.94 / 60.0},
        {120.0, 59.94, cx::LockReason::Locked, 2, 60.0 / 59.94},
        {50.0, 49.86, cx::LockReason::Locked, 1, 50.0 / 49.86},
        {240.0, 60.0, cx::LockReason::Locked, 4, 1.0},
        {144.0, 60.0, cx::LockReason::Ratio, 0, 1.0},  // k = 2 leaves 72 Hz
        {600.0, 60.0, cx::LockReason::Ratio, 0, 1.0},  // k = 10 > 8
        {30.0, 60.0, cx::LockReason::Ratio, 0, 1.0},   // fewer refreshes than frames
        {75.0, 59.94, cx::LockReason::Ratio, 0, 1.0},
        {60.0, 60.25, cx::LockReason::Ratio, 0, 1.0},  // off by 0.4 %
    };
    for (const Case &c : cases) {
        LockTestDisplay display(c.displayHz, c.coreFps);
        // One check short of steady: a rate that will lock is still settling and publishes no grid
        // yet. The cases that never lock already show their final reason, so only the locking ones
        // are checked here.
        display.checks(cx::DisplayLock::kSteadyChecks - 1);
        if (c.reason == cx::LockReason::Locked) {
            EXPECT_EQ(display.lock.reason(), cx::LockReason::Settling) << c.displayHz;
            EXPECT_FALSE(display.lock.grid().active);
        }
        // This check is the one that completes the steady count.
        display.check();
        EXPECT_EQ(display.lock.reason(), c.reason) << c.displayHz << " Hz, core " << c.coreFps;
        EXPECT_EQ(display.lock.refreshesPerFrame(), c.k) << c.displayHz;
        EXPECT_NEAR(display.lock.ratio(), c.ratio, 1e-6) << c.displayHz;
        EXPECT_EQ(display.lock.locked(), c.reason == cx::LockReason::Locked);
    }
}

TEST(DisplayLock, LogsTheDecisionOnlyWhenTheReasonChanges)
{
    // 59.94 fps on a 60 Hz display: k = 1, and the ratio is 60 / 59.94 ≈ 1.001, printed as 1.00100
    // once locked.
    LockTestDisplay display(60.0, 59.94);
    display.check();
    // The very first check logs, because the reason goes from nothing to Settling.
    EXPECT_EQ(display.logLines, 1u);
    // While settling the line already shows k = 1 but a base ratio of 1; mode A is used for every
    // reason except Locked.
    EXPECT_EQ(display.logLine(), "[emu] frame pacing: mode A (settling), display 60.000 Hz, k=1, base ratio 1.00000\n");
    display.checks(cx::DisplayLock::kSteadyChecks - 1);
    // Reaching the lock changes the reason once more, so a second line is logged.
    EXPECT_EQ(display.logLines, 2u);
    EXPECT_EQ(display.logLine(), "[emu] frame pacing: mode B (locked), display 60.000 Hz, k=1, base ratio 1.00100\n");
    display.checks(200);
    // A steady reason writes nothing further.
    EXPECT_EQ(display.logLines, 2u);
    EXPECT_TRUE(display.notices.empty()) << "the first lock is no news";
}

TEST(DisplayLock, A144HzDisplayAndA60HzCoreStayAtTheJaguarRateWithOneNotice)
{
    // 144 / 60 = 2.4 refreshes per frame, not a whole number, so the reason is Ratio from the
    // first check onward.
    LockTestDisplay display(144.0, 60.0);
    // A notice needs the same reason for kNoticeChecks checks in a row; one fewer yields nothing.
    display.checks(cx::DisplayLock::kNoticeChecks - 1);
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Ratio);
    EXPECT_TRUE(display.notices.empty());
    display.check();
    ASSERT_EQ(display.notices.size(), 1u);
    // The notice formats both rates with two decimals.
    EXPECT_EQ(display.notices[0], "Match display: using Jaguar rate (144.00 Hz is not a multiple of 60.00 Hz)");
    display.checks(300);
    EXPECT_EQ(display.notices.size(), 1u) << "said once";
    // The log takes its rate from the measured period passed to formatLog, with three decimals.
    EXPECT_EQ(display.logLine(), "[emu] frame pacing: mode A (ratio), display 144.000 Hz, k=0, base ratio 1.00000\n");
}

TEST(DisplayLock, TabHeldLeavesTheLockAtOnceAndReturnsToItWithoutANotice)
{
    LockTestDisplay display(60.0, 59.94);
    // Exactly kSteadyChecks checks are enough to lock.
    display.checks(cx::DisplayLock::kSteadyChecks);
    ASSERT_TRUE(display.lock.locked());
    display.in.fastForward = true;
    // Fast-forward takes effect on the very check that sees it; no steady count is needed to leave
    // the lock.
    display.check();
    EXPECT_EQ(display.lock.reason(), cx::LockReason::FastForward);
    EXPECT_FALSE(display.lock.grid().active);
    display.checks(300);
    EXPECT_TRUE(display.notices.empty()) << "fast-forward is never announced";
    display.in.fastForward = false;
    display.check();
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Locked) << "the steady count did not restart";
    // Fast-forward left the steady count at its full value, so clearing the flag relocks on the
    // next check.
    EXPECT_EQ(display.lock.stableCount(), cx::DisplayLock::kSteadyChecks);
    display.checks(300);
    EXPECT_TRUE(display.notices.empty()) << "following the display was the announced reason";
}

TEST(DisplayLock, EveryReasonForStayingAtTheJaguarRate)
{
    struct Case {
        const char *name;
        void (*change)(cx::DisplayLockInput &);
        cx::LockReason reason;
    };
    // The precedence shows here: Setting outranks vsync off, Link outranks everything below it,
    // Unlocked outranks Ratio, and a non-blocking swap gives NoVsync even with nothing loaded. A
    // core rate of 0 or 1 yields no usable k, so it gives Ratio.
    const Case cases[] = {
        {"vsync off", [](cx::DisplayLockInput &in) { in.vsync = false; }, cx::LockReason::NoVsync},
        {"display asleep", [](cx::DisplayLockInput &in) { in.displayAsleep = true; }, cx::LockReason::NoVsync},
        {"asleep at start", [](cx::DisplayLockInput &in) { in.asleepAtStart = true; }, cx::LockReason::NoVsync},
        {"swap under 250 us", [](cx::DisplayLockInput &in) { in.swapStartNs = in.swapEndNs - 249999; },
         cx::LockReason::NoVsync},
        {"no measured period", [](cx::DisplayLockInput &in) { in.measuredPeriodNs = 0; }, cx::LockReason::Unlocked},
        {"latch not locked", [](cx::DisplayLockInput &in) { in.latched = false; }, cx::LockReason::Unlocked},
        {"match display not chosen", [](cx::DisplayLockInput &in) { in.matchDisplay = false; },
         cx::LockReason::Setting},
        {"not chosen and vsync off",
         [](cx::DisplayLockInput &in) {
             in.matchDisplay = false;
             in.vsync = false;
         },
         cx::LockReason::Setting},
        {"link being set up", [](cx::DisplayLockInput &in) { in.linkState = 1; }, cx::LockReason::Link},
        {"link up", [](cx::DisplayLockInput &in) { in.linkState = 2; }, cx::LockReason::Link},
        {"nothing loaded, measured", [](cx::DisplayLockInput &in) { in.loaded = false; }, cx::LockReason::Ratio},
        {"nothing loaded, no period",
         [](cx::DisplayLockInput &in) {
             in.loaded = false;
             in.measuredPeriodNs = 0;
         },
         cx::LockReason::Unlocked},
        {"nothing loaded, swap not blocking",
         [](cx::DisplayLockInput &in) {
             in.loaded = false;
             in.swapStartNs = in.swapEndNs - 1000;
         },
         cx::LockReason::NoVsync},
        {"core without a rate", [](cx::DisplayLockInput &in) { in.coreFps = 0.0; }, cx::LockReason::Ratio},
        {"core rate of 1", [](cx::DisplayLockInput &in) { in.coreFps = 1.0; }, cx::LockReason::Ratio},
        {"core without a rate, not latched",
         [](cx::DisplayLockInput &in) {
             in.coreFps = 0.0;
             in.latched = false;
         },
         cx::LockReason::Unlocked},
        {"no display at all",
         [](cx::DisplayLockInput &in) {
             in.measuredPeriodNs = 0;
             in.modePeriodNs = 0;
             in.phaseValid = false;
         },
         cx::LockReason::Unlocked},
    };
    for (const Case &c : cases) {
        LockTestDisplay display(60.0, 59.94);
        display.checks(cx::DisplayLock::kSteadyChecks);
        ASSERT_TRUE(display.lock.locked());
        // The swap is built by hand rather than through check(), because check() sets the swap
        // times itself and would overwrite the changes the swap-timing cases make.
        display.refresh += display.in.modePeriodNs;
        display.in.swapEndNs = display.refresh + 300000;
        display.in.swapStartNs = display.in.swapEndNs - 5 * kLockTestMs;
        c.change(display.in);
        display.lock.check(display.in);
        EXPECT_EQ(display.lock.reason(), c.reason) << c.name;
        EXPECT_FALSE(display.lock.locked()) << c.name;
        // Off the lock, the grid falls back to neutral values: inactive, one refresh per frame,
        // ratio 1 and no period.
        const cx::DisplayGridPublication &grid = display.lock.grid();
        EXPECT_FALSE(grid.active) << c.name;
        EXPECT_EQ(grid.refreshesPerFrame, 1u) << c.name;
        EXPECT_EQ(grid.ratio, 1.0) << c.name;
        EXPECT_EQ(grid.periodNs, 0u) << c.name;
        EXPECT_EQ(display.lock.ratio(), 1.0) << c.name;
        // Link play keeps the k it had found; every other reason reports 0.
        if (c.reason != cx::LockReason::Link) {
            EXPECT_EQ(display.lock.refreshesPerFrame(), 0u) << c.name;
        }
        char line[160];
        display.lock.formatLog(line, sizeof line, display.in.measuredPeriodNs);
        // Whatever the reason, the log names it by its token in parentheses.
        EXPECT_NE(std::string(line).find(std::string("(") + cx::lockReasonToken(c.reason) + ")"), std::string::npos)
            << line;
    }
}

TEST(DisplayLock, LosingTheConditionsRestartsTheSteadyCount)
{
    struct Case {
        const char *name;
        void (*change)(cx::DisplayLockInput &);
        bool restarts;
    };
    // Vsync, the latch and the core rate restart the steady count. Link play and match display
    // being off only suspend the lock, so it returns on the next good check.
    const Case cases[] = {
        {"vsync off", [](cx::DisplayLockInput &in) { in.vsync = false; }, true},
        {"latch released", [](cx::DisplayLockInput &in) { in.latched = false; }, true},
        {"core rate changed", [](cx::DisplayLockInput &in) { in.coreFps = 50.0; }, true},
        {"link", [](cx::DisplayLockInput &in) { in.linkState = 2; }, false},
        {"match display off", [](cx::DisplayLockInput &in) { in.matchDisplay = false; }, false},
    };
    for (const Case &c : cases) {
        LockTestDisplay display(60.0, 59.94);
        display.checks(cx::DisplayLock::kSteadyChecks);
        // A copy to restore afterwards; check() rewrites the swap times anyway.
        const cx::DisplayLockInput steady = display.in;
        c.change(display.in);
        // A single check with the condition lost is enough.
        display.check();
        display.in = steady;
        display.check();
        EXPECT_EQ(display.lock.locked(), !c.restarts) << c.name;
        if (c.restarts) {
            // The restoring check is itself the first of the new steady run. After kSteadyChecks −
            // 2 more the lock is still one check short, and the next check locks.
            EXPECT_EQ(display.lock.reason(), cx::LockReason::Settling) << c.name;
            display.checks(cx::DisplayLock::kSteadyChecks - 2);
            EXPECT_FALSE(display.lock.locked()) << c.name;
            display.check();
            EXPECT_TRUE(display.lock.locked()) << c.name;
        }
    }
}

TEST(DisplayLock, ANewKMustProveSteadyAgain)
{
    LockTestDisplay display(60.0, 60.0);
    display.checks(cx::DisplayLock::kSteadyChecks);
    ASSERT_TRUE(display.lock.locked());
    // Both periods change, so swaps now come every 1/120 s and k becomes 2 at a 60 fps core.
    display.in.measuredPeriodNs = display.in.modePeriodNs = LockTestPeriod(120.0);
    // The new k starts its own count, although k = 1 was steady before.
    display.checks(cx::DisplayLock::kSteadyChecks - 1);
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Settling);
    display.check();
    EXPECT_TRUE(display.lock.locked());
    EXPECT_EQ(display.lock.refreshesPerFrame(), 2u);
    // A display change clears the count as well.
    display.lock.clearStable();
    display.check();
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Settling);
}

TEST(DisplayLock, PublishesTheGridOnTheLatchsPhaseWhileLocked)
{
    LockTestDisplay display(60.0, 59.94);
    display.checks(cx::DisplayLock::kSteadyChecks);
    // This is the first published grid, from the check that completed the lock.
    const cx::DisplayGridPublication first = display.lock.grid();
    ASSERT_TRUE(first.active);
    EXPECT_EQ(first.refreshCount, 1u);
    // The swap ended 0.3 ms after the refresh, but the published time is the refresh itself.
    EXPECT_EQ(first.gridTimeNs, display.refresh) << "the swap's jitter is folded out";
    EXPECT_EQ(first.periodNs, LockTestPeriod(60.0));
    EXPECT_EQ(first.refreshesPerFrame, 1u);
    EXPECT_NEAR(first.ratio, 60.0 / 59.94, 1e-6);

    struct Step {
        uint32_t refreshes;
        int64_t jitter;
        uint64_t count;
    };
    // Swaps a refresh apart count one; a skipped refresh counts two; a swap
    // early by up to half a period still belongs to its refresh.
    const Step steps[] = {{1, 300000, 2}, {1, -4000000, 3}, {2, 1000, 5}, {3, 8000000, 8}, {1, 0, 9}};
    for (const Step &s : steps) {
        display.check(s.refreshes, s.jitter);
        EXPECT_EQ(display.lock.grid().refreshCount, s.count) << s.jitter;
        EXPECT_EQ(display.lock.grid().gridTimeNs, display.refresh) << s.jitter;
    }

    // Out of the lock the grid is inactive; the count goes on from where it
    // was once it locks again.
    display.in.linkState = 2;
    display.check();
    const cx::DisplayGridPublication off = display.lock.grid();
    EXPECT_FALSE(off.active);
    EXPECT_EQ(off.refreshCount, 0u);
    EXPECT_EQ(off.gridTimeNs, 0u);
    EXPECT_EQ(off.periodNs, 0u);
    // The suspended grid is the same neutral publication as in the reasons test.
    EXPECT_EQ(off.refreshesPerFrame, 1u);
    EXPECT_EQ(off.ratio, 1.0);
    display.in.linkState = 0;
    // The relock check comes one refresh after the link check. The count goes from 9 to 10 rather
    // than being measured from a stored grid time.
    display.check();
    ASSERT_TRUE(display.lock.grid().active);
    EXPECT_EQ(display.lock.grid().refreshCount, 10u) << "one step without a last grid time";
}

TEST(DisplayLock, ThePublishedRatioMovesOnlyByMoreThanTwoTenThousandths)
{
    // k = 1 at a core of 60 Hz: ratio = display Hz / 60.
    LockTestDisplay display(60.0, 60.0);
    display.checks(cx::DisplayLock::kSteadyChecks);
    ASSERT_TRUE(display.lock.locked());
    EXPECT_NEAR(display.lock.grid().ratio, 1.0, 1e-6);
    struct Step {
        double hz;
        double published;
    };
    // The published ratio changes only when the new ratio differs from the last published one by
    // more than 0.0002. At 60.006 and 60.011 Hz the new ratio (1.0001 and 1.000183) stays. At
    // 60.013 Hz it is 1.000217 and is published. Returning to 60 Hz differs from that by 0.000217
    // and is published. At 60.01 Hz it is 1.000167 from 1.0 and stays.
    const Step steps[] = {{60.006, 1.0}, {60.011, 1.0}, {60.013, 60.013 / 60.0}, {60.0, 1.0}, {60.01, 1.0}};
    for (const Step &s : steps) {
        // Only the measured period moves; swaps keep the mode period, so the lock and its k hold
        // throughout.
        display.in.measuredPeriodNs = LockTestPeriod(s.hz);
        display.check();
        ASSERT_TRUE(display.lock.locked()) << s.hz;
        // The ratio the lock reports follows every measurement; only the published copy has the
        // hysteresis.
        EXPECT_NEAR(display.lock.ratio(), s.hz / 60.0, 1e-6) << s.hz;
        EXPECT_NEAR(display.lock.grid().ratio, s.published, 1e-6) << s.hz;
    }
}

TEST(DisplayLock, AnnouncesTheJaguarRateAndFollowingTheDisplayAgain)
{
    LockTestDisplay display(60.0, 59.94);
    display.in.latched = false;
    // An unlatched display gives Unlocked, announced after kNoticeChecks checks with that reason.
    display.checks(cx::DisplayLock::kNoticeChecks);
    ASSERT_EQ(display.notices.size(), 1u);
    EXPECT_EQ(display.notices[0], "Match display: using Jaguar rate (the display's refresh is not steady)");
    display.in.latched = true;
    // Settling is never announced; the lock arrives on the last of these checks.
    display.checks(cx::DisplayLock::kSteadyChecks); // settling, not announced
    ASSERT_TRUE(display.lock.locked()); // the first check with this reason
    EXPECT_EQ(display.notices.size(), 1u);
    // The new reason has held for 1 check plus kNoticeChecks − 2, one short of a notice.
    display.checks(cx::DisplayLock::kNoticeChecks - 2);
    EXPECT_EQ(display.notices.size(), 1u);
    display.check();
    ASSERT_EQ(display.notices.size(), 2u);
    // Returning to the lock after a Jaguar-rate notice is announced, with the measured rate.
    EXPECT_EQ(display.notices[1], "Match display: following the display again (60.00 Hz)");

    // Vsync off for a while.
    display.in.vsync = false;
    display.checks(cx::DisplayLock::kNoticeChecks);
    ASSERT_EQ(display.notices.size(), 3u);
    EXPECT_EQ(display.notices[2], "Match display: using Jaguar rate (vsync is off)");
}

TEST(DisplayLock, NothingIsAnnouncedWhileMatchDisplayIsNotChosen)
{
    LockTestDisplay display(60.0, 59.94);
    display.in.matchDisplay = false;
    // Neither the Setting reason nor vsync being off is announced. The reason stays Setting, so
    // only the first check's log line is written.
    display.checks(400);
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Setting);
    display.in.vsync = false;
    display.checks(400);
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Setting);
    EXPECT_TRUE(display.notices.empty());
    EXPECT_EQ(display.logLines, 1u);

    // Choosing it follows the display once k has been steady for 120
    // checks (vsync off restarted the count) and says nothing more:
    // choosing was the confirmation.
    display.in.vsync = true;
    display.in.matchDisplay = true;
    // Vsync off restarted the steady count, so a full kSteadyChecks is needed before the lock.
    display.checks(cx::DisplayLock::kSteadyChecks);
    EXPECT_TRUE(display.lock.locked());
    display.checks(400);
    EXPECT_TRUE(display.notices.empty());
}

TEST(DisplayLock, WithoutAnyPeriodTheNoticeAndLogSayZeroHertz)
{
    // No period at all, not even the mode's: Unlocked, and the rates in the log and notice come
    // out as 0.
    LockTestDisplay display(60.0, 0.0);
    display.in.measuredPeriodNs = 0;
    display.in.modePeriodNs = 0;
    display.in.phaseValid = false;
    display.checks(cx::DisplayLock::kNoticeChecks);
    EXPECT_EQ(display.lock.reason(), cx::LockReason::Unlocked);
    EXPECT_EQ(display.logLine(), "[emu] frame pacing: mode A (unlocked), display 0.000 Hz, k=0, base ratio 1.00000\n");
    ASSERT_EQ(display.notices.size(), 1u);
    // A measured period with a core without a rate: "not a multiple" of 0.
    LockTestDisplay rateless(60.0, 0.0);
    rateless.checks(cx::DisplayLock::kNoticeChecks);
    ASSERT_EQ(rateless.notices.size(), 1u);
    EXPECT_EQ(rateless.notices[0], "Match display: using Jaguar rate (60.00 Hz is not a multiple of 0.00 Hz)");
    // Only the display mode's period known: the notice takes its rate.
    cx::DisplayLock lock;
    cx::DisplayLockInput in;
    in.vsync = true;
    in.matchDisplay = true;
    in.loaded = true;
    in.coreFps = 60.0;
    in.swapEndNs = 2000000000;
    in.swapStartNs = in.swapEndNs - 5 * kLockTestMs;
    in.latched = true;
    in.measuredPeriodNs = LockTestPeriod(600.0); // k = 10
    std::string text;
    for (uint32_t i = 0; i < cx::DisplayLock::kNoticeChecks; ++i) {
        lock.check(in);
        // The notice is given a zero measured period and a 144 Hz mode period, and its text takes
        // the mode's rate. The wording therefore comes from notice()'s arguments, not from the
        // input check() saw.
        if (lock.notice(true, 0, LockTestPeriod(144.0), 60.0))
            text = lock.noticeText();
    }
    EXPECT_EQ(text, "Match display: using Jaguar rate (144.00 Hz is not a multiple of 60.00 Hz)");
}

TEST(DisplayLock, ReasonTextsAndTokens)
{
    struct Case {
        uint32_t value;
        const char *text;
        const char *token;
    };
    // Values 0 to 7 are the reasons in enum order; anything past them, up to the largest uint32_t,
    // gives an empty text and the token "?".
    const Case cases[] = {
        {0, "following the display", "locked"},
        {1, "Jaguar rate", "setting"},
        {2, "vsync is off", "no_vsync"},
        {3, "the display's refresh is not steady", "unlocked"},
        {4, "not a multiple", "ratio"},
        {5, "measuring the display", "settling"},
        {6, "fast-forward", "fast_forward"},
        {7, "link play", "link"},
        {8, "", "?"},
        {0xFFFFFFFFu, "", "?"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(cx::lockReasonText((cx::LockReason)c.value), c.text) << c.value;
        EXPECT_STREQ(cx::lockReasonToken((cx::LockReason)c.value), c.token) << c.value;
    }
}

TEST(DisplayLock, StatusLines)
{
    struct Case {
        bool threaded;
        bool matchDisplay;
        cx::LockReason reason;
        uint32_t k;
        double measuredHz; // 0: not measured
        double modeHz;     // 0: unknown
        double fps;
        const char *line;
    };
    // Without the emulation thread, the line depends only on whether match display is chosen. When
    // locked, it gives the measured rate and k, with "refresh" singular for 1. For Ratio, the rate
    // falls back from measured to mode to 0.00. Other reasons show their reason text, and an
    // unchosen setting with the thread names the sound card.
    const Case cases[] = {
        {false, true, cx::LockReason::Setting, 0, 0, 60, 60,
         "Match display needs the emulation thread: running at the Jaguar rate"},
        {false, false, cx::LockReason::Setting, 0, 0, 60, 60, ""},
        {true, true, cx::LockReason::Locked, 1, 60, 60, 59.94, "Now: following the display, 60.00 Hz, 1 refresh per frame"},
        {true, true, cx::LockReason::Locked, 2, 120, 120, 59.94,
         "Now: following the display, 120.00 Hz, 2 refreshes per frame"},
        {true, true, cx::LockReason::Ratio, 0, 144, 144, 60,
         "Now: Jaguar rate (144.00 Hz is not a multiple of 60.00 Hz)"},
        {true, true, cx::LockReason::Ratio, 0, 0, 144, 60,
         "Now: Jaguar rate (144.00 Hz is not a multiple of 60.00 Hz)"},
        {true, true, cx::LockReason::Ratio, 0, 0, 0, 60, "Now: Jaguar rate (0.00 Hz is not a multiple of 60.00 Hz)"},
        {true, true, cx::LockReason::NoVsync, 0, 0, 60, 60, "Now: Jaguar rate (vsync is off)"},
        {true, true, cx::LockReason::Settling, 1, 60, 60, 60, "Now: Jaguar rate (measuring the display)"},
        {true, true, cx::LockReason::Link, 1, 60, 60, 60, "Now: Jaguar rate (link play)"},
        {true, false, cx::LockReason::Setting, 0, 60, 60, 60, "Now: the Jaguar's own rate, kept by the sound card"},
    };
    for (const Case &c : cases) {
        cx::PacingStatusInput in;
        in.threaded = c.threaded;
        in.matchDisplay = c.matchDisplay;
        in.reason = c.reason;
        in.refreshesPerFrame = c.k;
        in.measuredPeriodNs = c.measuredHz > 0 ? LockTestPeriod(c.measuredHz) : 0;
        in.modePeriodNs = c.modeHz > 0 ? LockTestPeriod(c.modeHz) : 0;
        in.coreFps = c.fps;
        EXPECT_EQ(cx::pacingStatusText(in), c.line);
    }
}

}  // namespace
