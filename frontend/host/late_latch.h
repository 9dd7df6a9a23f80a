// The late latch: with the emulation thread running and vsync on, the UI
// thread wants to take input and the newest frame as close as possible to the
// display's next refresh. After every blocking swap this state machine learns
// the refresh phase from the swap's return time, keeps a ring of how long the
// UI thread's own work between waking and swapping took, judges whether the
// last take still made its refresh (growing a safety pad on misses, giving up
// for a while when too many miss), and plans the next wait. The same phase
// tracker measures the display's refresh period P, which match-display
// pacing needs.
//
// Pure: it is fed SDL nanosecond times and periods and never reads a clock,
// so every number can be checked with synthetic swaps. The App wraps it with
// the clock, the wait and the log line. Integer nanoseconds and fixed-size
// rings throughout: it runs once per presented frame and never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cx {

// What the next latch wait should do.
struct LatchPlan {
    bool wait = false;       // false: no wait this turn
    uint64_t wakeNs = 0;     // when the wait ends
    uint64_t targetNs = 0;   // the refresh the take aims at
    bool untilFrame = false; // match-display pacing: the emulation thread's report also ends it
};

class LateLatch
{
public:
    static constexpr uint32_t kWorkRing = 60;
    static constexpr uint32_t kMissWindow = 60;
    static constexpr uint64_t kPadStartNs = 1000000;
    static constexpr uint64_t kPadMaxNs = 4000000;
    static constexpr uint64_t kPadRaiseNs = 500000;
    static constexpr uint64_t kPadLowerNs = 100000;
    static constexpr uint32_t kQuietTakes = 600;       // takes without a miss that lower the pad
    static constexpr uint64_t kLateWakeNs = 500000;    // a wake this late is the UI thread's fault
    static constexpr uint32_t kUnjudgedLateWakes = 8;  // late wakes in a row dropped unjudged
    static constexpr uint32_t kMinTakes = 8;           // takes before the miss window can release
    static constexpr uint32_t kCooldownSwaps = 300;    // no relatch this long after a release
    static constexpr uint64_t kBlockingSwapNs = 250000;
    static constexpr uint32_t kShortSwaps = 32;        // non-blocking swaps in a row that unlatch
    static constexpr uint64_t kStableErrorNs = 1500000;
    static constexpr uint32_t kStableSwaps = 30;
    static constexpr uint64_t kLatchAverageNs = 1000000;
    static constexpr uint32_t kBadSwaps = 4;
    static constexpr uint64_t kUnlatchAverageNs = 2000000;
    static constexpr uint64_t kEstimateRefreshes = 120; // refreshes before P is measured
    static constexpr uint64_t kEstimateRestart = 1200;  // refreshes before the baseline restarts
    static constexpr uint64_t kWaitMarginNs = 1000000;  // a wait must leave this before the refresh

    // The display-mode period Pm as read now. When it changed it is stored
    // and the tracker and the estimate start again; true then.
    bool updatePeriod(uint64_t modePeriodNs);
    // The swap bookkeeping of a threaded turn: the work sample, the judgement
    // of the last take and the phase tracking. waitEndNs is the end of the
    // last wait, which is also when the last latch wait actually woke (0 when
    // there was none).
    void afterSwap(uint64_t swapStartNs, uint64_t swapEndNs, uint64_t waitEndNs);
    // Plans the latch wait of a turn that starts at now. lockedGrid: match
    // display follows the display and has a refresh count, so the wait aims
    // at the refresh minus the work alone and the emulation thread's report
    // ends it. The plan is remembered for the next judgement.
    LatchPlan planWait(uint64_t nowNs, bool lockedGrid);
    // Forgets the measured period P and its baseline.
    void clearEstimate();

    // The second-largest of the last (up to 60) work samples, the largest
    // when there is only one, 0 without any.
    uint64_t workEstimateNs() const;
    uint64_t budgetNs() const { return pad_ + workEstimateNs(); }
    // True once each time the latched state differs from the state logged
    // last; the caller then logs formatLog.
    bool logDue();
    // "[emu] late latch locked: period ..." with a newline.
    void formatLog(char *out, size_t size) const;

    uint64_t modePeriodNs() const { return period_; }
    uint64_t measuredPeriodNs() const { return measured_; }
    bool latched() const { return latched_; }
    bool phaseValid() const { return phaseValid_; }
    uint64_t anchorNs() const { return anchor_; }
    uint64_t padNs() const { return pad_; }
    uint32_t misses() const { return misses_; }
    uint32_t releases() const { return releases_; }
    uint32_t cooldown() const { return cooldown_; }
    uint32_t stableCount() const { return stable_; }
    uint32_t badCount() const { return bad_; }
    uint32_t shortCount() const { return short_; }
    uint64_t errorAverageNs() const { return errorAverage_; }
    uint32_t windowTakes() const { return windowCount_; }
    uint32_t lateWakes() const { return lateWakes_; }
    uint64_t estimateRefreshes() const { return estimateCount_; }
    uint64_t plannedWakeNs() const { return plannedWake_; }
    uint64_t targetNs() const { return target_; }

private:
    void judge(uint64_t swapEndNs);
    void release(uint64_t swapStartNs, uint64_t swapEndNs, bool &skipPhase);
    void trackPhase(uint64_t swapStartNs, uint64_t swapEndNs);
    void updateEstimate();
    void unlatchAll();
    void emptyWindow();
    void clearTracker();

    uint64_t period_ = 0; // Pm

    uint64_t work_[kWorkRing] = {};
    uint32_t workNext_ = 0;
    uint32_t workCount_ = 0; // at most kWorkRing

    uint64_t plannedWake_ = 0;
    uint64_t target_ = 0; // 0: no take to judge
    uint32_t lateWakes_ = 0;

    uint64_t pad_ = kPadStartNs;
    uint32_t quiet_ = 0;
    uint32_t misses_ = 0;
    uint32_t releases_ = 0;

    bool window_[kMissWindow] = {};
    uint32_t windowNext_ = 0;
    uint32_t windowCount_ = 0; // at most kMissWindow
    uint32_t windowMisses_ = 0;
    uint32_t cooldown_ = 0;

    uint64_t anchor_ = 0;
    bool phaseValid_ = false;
    bool latched_ = false;
    uint32_t stable_ = 0;
    uint32_t bad_ = 0;
    uint32_t short_ = 0;
    uint64_t errorAverage_ = 0;
    bool loggedLatched_ = false;

    bool estimateStarted_ = false;
    uint64_t estimateFirst_ = 0;
    uint64_t estimateLast_ = 0;
    uint64_t estimateCount_ = 0;
    uint64_t measured_ = 0; // P
};

// (t - anchor) modulo the period, folded into (-period/2, period/2]; the
// period must not be 0.
int64_t foldPhaseNs(uint64_t t, uint64_t anchor, uint64_t period);

}  // namespace cx
