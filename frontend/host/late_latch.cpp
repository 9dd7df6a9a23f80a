// The late latch's state machine (see the header for what it is for).
#include "host/late_latch.h"

#include <stdio.h>

#include <algorithm>

namespace cx {

int64_t foldPhaseNs(uint64_t t, uint64_t anchor, uint64_t period)
{
    const int64_t p = (int64_t)period;
    // The unsigned difference cast to signed gives a negative distance when t is before anchor,
    // and % keeps the dividend's sign, hence the shift up. With period 16,000,000, a difference of
    // 9,000,000 is past half and folds to -7,000,000.
    int64_t d = (int64_t)(t - anchor) % p;
    if (d < 0)
        d += p;
    if (d > p / 2)
        d -= p;
    return d;
}

bool LateLatch::updatePeriod(uint64_t modePeriodNs)
{
    // A period of 0 is stored too; afterSwap then only records work samples.
    if (modePeriodNs == period_)
        return false;
    period_ = modePeriodNs;
    clearTracker();
    clearEstimate();
    return true;
}

// Keeps the pad, the miss and release counts and the work ring.
void LateLatch::clearTracker()
{
    phaseValid_ = false;
    latched_ = false;
    stable_ = 0;
    bad_ = 0;
    short_ = 0;
    errorAverage_ = 0;
    target_ = 0;
    emptyWindow();
    cooldown_ = 0;
}

void LateLatch::clearEstimate()
{
    estimateStarted_ = false;
    estimateFirst_ = 0;
    estimateLast_ = 0;
    estimateCount_ = 0;
    measured_ = 0;
}

void LateLatch::emptyWindow()
{
    windowNext_ = 0;
    windowCount_ = 0;
    windowMisses_ = 0;
}

// Keeps the anchor, phaseValid_, the error average and any cooldown.
void LateLatch::unlatchAll()
{
    latched_ = false;
    stable_ = 0;
    bad_ = 0;
    emptyWindow();
    clearEstimate();
}

uint64_t LateLatch::workEstimateNs() const
{
    uint64_t largest = 0, second = 0;
    for (uint32_t i = 0; i < workCount_; ++i) {
        const uint64_t w = work_[i];
        if (w > largest) {
            second = largest;
            largest = w;
        } else if (w > second) {
            second = w;
        }
    }
    // The second-largest ignores one outlier: samples of 2, 9 and 3 ms give 3 ms.
    return workCount_ > 1 ? second : largest;
}

void LateLatch::afterSwap(uint64_t swapStartNs, uint64_t swapEndNs, uint64_t waitEndNs)
{
    // How long the UI thread worked between its wake and the swap.
    if (waitEndNs != 0) {
        // Clamped to 0 when the swap started before the recorded wake.
        work_[workNext_] = swapStartNs > waitEndNs ? swapStartNs - waitEndNs : 0;
        workNext_ = (workNext_ + 1) % kWorkRing;
        workCount_ = std::min(workCount_ + 1, kWorkRing);
    }
    if (period_ == 0)
        return;
    if (cooldown_ > 0)
        --cooldown_;

    bool skipPhase = false;
    if (target_ != 0) {
        // A wake the UI thread itself was late for says nothing about the
        // pad: up to eight in a row are dropped, so slow turns do not grow it.
        const bool lateWake = waitEndNs > plannedWake_ + kLateWakeNs;
        bool judged = true;
        if (lateWake) {
            ++lateWakes_;
            // The ninth late wake in a row is judged again.
            judged = lateWakes_ > kUnjudgedLateWakes;
        } else {
            lateWakes_ = 0;
        }
        if (judged) {
            judge(swapEndNs);
            // More than a quarter of the window missed releases: 10 takes with 3 misses give 12 >
            // 10.
            if (latched_ && windowCount_ >= kMinTakes && windowMisses_ * 4 > windowCount_)
                release(swapStartNs, swapEndNs, skipPhase);
        }
        // Each plan is judged at most once.
        target_ = 0;
    }
    if (!skipPhase)
        trackPhase(swapStartNs, swapEndNs);
}

void LateLatch::judge(uint64_t swapEndNs)
{
    // A swap ending more than half a period after the target landed on a later refresh.
    const bool missed = (int64_t)(swapEndNs - target_) > (int64_t)(period_ / 2);
    if (missed) {
        pad_ = std::min(pad_ + kPadRaiseNs, kPadMaxNs);
        ++misses_;
        quiet_ = 0;
    } else if (++quiet_ >= kQuietTakes) {
        // After 600 takes without a miss the pad drops 0.1 ms, never below 1 ms; each miss adds
        // 0.5 ms up to 4 ms.
        pad_ = std::max(pad_ - std::min(pad_, kPadLowerNs), kPadStartNs);
        quiet_ = 0;
    }
    // When the ring is full, the overwritten slot's miss leaves the count first.
    if (windowCount_ == kMissWindow && window_[windowNext_])
        --windowMisses_;
    window_[windowNext_] = missed;
    windowNext_ = (windowNext_ + 1) % kMissWindow;
    windowCount_ = std::min(windowCount_ + 1, kMissWindow);
    if (missed)
        ++windowMisses_;
}

void LateLatch::release(uint64_t swapStartNs, uint64_t swapEndNs, bool &skipPhase)
{
    ++releases_;
    latched_ = false;
    stable_ = 0;
    bad_ = 0;
    emptyWindow();
    cooldown_ = kCooldownSwaps;
    clearEstimate();
    // A non-blocking releasing swap counts as the first of a short run and skips phase tracking
    // this turn.
    if (swapEndNs - swapStartNs < kBlockingSwapNs) {
        short_ = 1;
        skipPhase = true;
    }
}

void LateLatch::trackPhase(uint64_t swapStartNs, uint64_t swapEndNs)
{
    // A swap that did not block says nothing about the refresh.
    if (swapEndNs - swapStartNs < kBlockingSwapNs) {
        if (++short_ >= kShortSwaps) {
            short_ = 0;
            unlatchAll();
        }
        return;
    }
    short_ = 0;
    if (!phaseValid_) {
        anchor_ = swapEndNs;
        phaseValid_ = true;
        return;
    }

    const int64_t d = foldPhaseNs(swapEndNs, anchor_, period_);
    const uint64_t e = (uint64_t)(d < 0 ? -d : d);
    errorAverage_ = (7 * errorAverage_ + e) / 8;
    if (e < kStableErrorNs) {
        bad_ = 0;
        // Three quarters of the error come out at once.
        anchor_ = swapEndNs - (uint64_t)(d - d / 4);
        ++stable_;
        if (stable_ >= kStableSwaps && errorAverage_ < kLatchAverageNs && cooldown_ == 0)
            latched_ = true;
        if (latched_)
            updateEstimate();
    } else if (++bad_ >= kBadSwaps) {
        unlatchAll();
        anchor_ = swapEndNs;
        return;
    }
    // Dropping the latch here sets no cooldown, unlike release.
    if (latched_ && errorAverage_ >= kUnlatchAverageNs)
        latched_ = false;
}

void LateLatch::updateEstimate()
{
    if (!estimateStarted_) {
        estimateStarted_ = true;
        estimateFirst_ = estimateLast_ = anchor_;
        estimateCount_ = 0;
        return;
    }
    const int64_t gap = (int64_t)(anchor_ - estimateLast_);
    // Refreshes between anchors are counted by rounding the gap to whole periods; measured_ is the
    // span over that count, and the baseline restarts at 1200 so P follows drift.
    if (gap > 0)
        estimateCount_ += ((uint64_t)gap + period_ / 2) / period_;
    estimateLast_ = anchor_;
    if (estimateCount_ >= kEstimateRefreshes)
        measured_ = (anchor_ - estimateFirst_) / estimateCount_;
    if (estimateCount_ >= kEstimateRestart) {
        estimateFirst_ = anchor_;
        estimateCount_ = 0;
    }
}

LatchPlan LateLatch::planWait(uint64_t nowNs, bool lockedGrid)
{
    LatchPlan plan;
    target_ = 0;
    plannedWake_ = 0;
    if (!latched_ || period_ == 0)
        return plan;
    const uint64_t work = workEstimateNs();
    const uint64_t lead = work + pad_;
    // A wait that would not leave a millisecond before the refresh is none.
    if (lead + kWaitMarginNs >= period_)
        return plan;
    const uint64_t earliest = nowNs + lead;
    uint64_t target = anchor_;
    if (earliest > anchor_)
        target = anchor_ + (earliest - anchor_ + period_ - 1) / period_ * period_;
    plan.wait = true;
    plan.targetNs = target;
    plan.wakeNs = target - lead;
    if (lockedGrid) {
        // The emulation thread's frame for this refresh is what is waited
        // for; the pad only guards the UI thread's own work.
        plan.wakeNs = target - work;
        plan.untilFrame = true;
    }
    // Read by afterSwap to judge the take and spot a late wake.
    target_ = target;
    plannedWake_ = plan.wakeNs;
    return plan;
}

bool LateLatch::logDue()
{
    if (latched_ == loggedLatched_)
        return false;
    loggedLatched_ = latched_;
    return true;
}

void LateLatch::formatLog(char *out, size_t size) const
{
    snprintf(out, size, "[emu] late latch %s: period %.3f ms, budget %.2f ms, pad %.1f ms, misses %u, releases %u\n",
             latched_ ? "locked" : "released", (double)period_ / 1e6, (double)budgetNs() / 1e6, (double)pad_ / 1e6,
             misses_, releases_);
}

}  // namespace cx
