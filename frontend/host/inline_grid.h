// The inline step grid: when emulation runs inline on the UI thread and the
// swap waits for the display, the swaps' return times trace the display's
// refresh grid. This state machine follows that grid in seconds and, once it
// is steady, hands its phase to the inline stepping so frames line up with
// the refreshes. It lets go when swaps stop blocking, miss the grid or drift.
//
// Pure: fed the swap times and, every 60th turn, the display mode's period;
// the App wraps it with the clock and the log line. Runs once per presented
// frame and never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cx {

class InlineStepGrid
{
public:
    static constexpr uint32_t kPeriodTurns = 60;      // turns between period reads
    static constexpr double kBlockingSwap = 0.00025;  // s
    static constexpr uint32_t kShortSwaps = 32;
    static constexpr double kMissError = 0.0015;      // s
    static constexpr uint32_t kMisses = 4;
    static constexpr uint32_t kStableSwaps = 30;
    static constexpr double kLockAverage = 0.001;     // s
    static constexpr double kReleaseAverage = 0.002;  // s

    // One turn after the swap. readPeriod() gives the display mode's period
    // in nanoseconds; it is asked every 60th turn while the swap interval is
    // on.
    template <class ReadPeriod>
    void afterSwap(bool swapIntervalOn, uint64_t swapStartNs, uint64_t swapEndNs, ReadPeriod &&readPeriod)
    {
        if (swapIntervalOn && turn_ % kPeriodTurns == 0)
            periodNs_ = readPeriod();
        ++turn_;
        step(swapIntervalOn, swapStartNs, swapEndNs);
    }
    // A display change: the period is read again on the next turn.
    void restartTurns() { turn_ = 0; }
    // True once each time the locked state differs from the state logged
    // last; the caller then logs formatLog.
    bool logDue();
    // "[pacing] inline step grid locked: refresh ... ms" with a newline.
    void formatLog(char *out, size_t size) const;

    bool locked() const { return locked_; }
    bool phaseValid() const { return phaseValid_; }
    // This turn's swap lies on a locked grid: inline steps align to phase().
    bool gridValid() const { return gridValid_; }
    double phase() const { return phase_; }
    // The inline stepping's own grid flag must be cleared (this turn
    // released or restarted the grid).
    bool steppingCleared() const { return steppingCleared_; }
    uint64_t periodNs() const { return periodNs_; }
    double anchor() const { return anchor_; }
    double errorAverage() const { return average_; }
    uint32_t stableCount() const { return stable_; }
    uint32_t missCount() const { return misses_; }
    uint32_t shortCount() const { return short_; }

private:
    void step(bool swapIntervalOn, uint64_t swapStartNs, uint64_t swapEndNs);
    void release();

    uint64_t periodNs_ = 0;
    double periodSeen_ = 0.0; // s
    double anchor_ = 0.0;     // s
    double average_ = 0.0;    // s
    uint32_t stable_ = 0;
    uint32_t misses_ = 0;
    uint32_t short_ = 0;
    bool phaseValid_ = false;
    bool locked_ = false;
    bool gridValid_ = false;
    double phase_ = 0.0;      // s
    bool steppingCleared_ = false;
    bool loggedLocked_ = false;
    uint32_t turn_ = 0;
};

}  // namespace cx
