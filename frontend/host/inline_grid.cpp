// The inline step grid's state machine (see the header).
#include "host/inline_grid.h"

#include <stdio.h>

#include <cmath>

namespace cx {

// Drops the lock and its error statistics but keeps anchor_, phaseValid_ and periodSeen_, so the
// next blocking swap is still measured against the same phase.
void InlineStepGrid::release()
{
    locked_ = false;
    stable_ = 0;
    misses_ = 0;
    average_ = 0.0;
    steppingCleared_ = true;
}

void InlineStepGrid::step(bool swapIntervalOn, uint64_t swapStartNs, uint64_t swapEndNs)
{
    // Set again only when this turn restarts or releases the grid.
    steppingCleared_ = false;
    if (!swapIntervalOn) {
        // The swap no longer waits for the display: nothing to follow.
        periodSeen_ = 0.0;
        average_ = 0.0;
        stable_ = 0;
        misses_ = 0;
        short_ = 0;
        phaseValid_ = false;
        locked_ = false;
        gridValid_ = false;
        steppingCleared_ = true;
        return;
    }
    const double period = (double)periodNs_ * 1e-9;
    // A changed period, including the first nonzero read since periodSeen_ starts at 0, restarts
    // the phase and every count.
    if (period != periodSeen_) {
        phaseValid_ = false;
        locked_ = false;
        short_ = 0;
        stable_ = 0;
        misses_ = 0;
        average_ = 0.0;
        steppingCleared_ = true;
        periodSeen_ = period;
    }
    gridValid_ = false;
    if (period <= 0.0)
        return;

    const double t1 = (double)swapEndNs * 1e-9;
    // A swap shorter than 0.25 ms did not wait for a refresh, so it neither moves the anchor nor
    // feeds the average.
    if ((double)(swapEndNs - swapStartNs) * 1e-9 < kBlockingSwap) {
        if (++short_ >= kShortSwaps) {
            short_ = 0;
            release();
        }
        return;
    }
    short_ = 0;
    if (!phaseValid_) {
        anchor_ = t1;
        phaseValid_ = true;
    }

    // n is the nearest whole number of periods since the anchor: anchor 1.000 s, period 0.0166 s
    // and t1 1.0505 s give 3.04, so n is 3, predicted is 1.0498 s and e is 0.0007 s.
    const double n = std::floor((t1 - anchor_) / period + 0.5);
    const double predicted = anchor_ + n * period;
    const double e = t1 - predicted;
    average_ += (std::fabs(e) - average_) * 0.125;
    if (std::fabs(e) >= kMissError) {
        if (++misses_ >= kMisses) {
            release();
            anchor_ = t1;
            return;
        }
        // An outlier moves the anchor to the prediction, not toward t1.
        anchor_ = predicted;
        if (!locked_)
            return;
    } else {
        ++stable_;
        misses_ = 0;
        // The anchor takes a quarter of the error while unlocked and a thirty-second once locked.
        anchor_ = predicted + e * (locked_ ? 0.03125 : 0.25);
        // A grid that locks now has an average under 1 ms, so the release
        // test below cannot undo it.
        if (!locked_ && stable_ >= kStableSwaps && average_ < kLockAverage)
            locked_ = true;
        if (!locked_)
            return;
    }
    if (average_ >= kReleaseAverage) {
        release();
        return;
    }
    gridValid_ = true;
    phase_ = anchor_;
}

bool InlineStepGrid::logDue()
{
    if (locked_ == loggedLocked_)
        return false;
    loggedLocked_ = locked_;
    return true;
}

void InlineStepGrid::formatLog(char *out, size_t size) const
{
    snprintf(out, size, "[pacing] inline step grid %s: refresh %.3f ms\n", locked_ ? "locked" : "released",
             (double)periodNs_ / 1e6);
}

}  // namespace cx
