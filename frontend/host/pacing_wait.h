// The UI thread's two waits between loop turns, written against a small host
// interface so their rules run on a synthetic clock in tests:
//
// - the present nap, when the swap does not pace the loop: any event wakes
//   it, is handled with everything queued behind it and the input is
//   published, then the nap goes on to its deadline (only a quit ends it
//   early); the last 2 ms are a precise delay so the next turn starts on
//   time;
// - the late latch's wait before the take: the same, ending 3 ms early from
//   the event wait and finishing with a precise delay (in slices when the
//   emulation thread's report for the refresh may end it first), keeping a
//   record of overshoots for the pacing trace.
#pragma once

#include <cstdint>

namespace cx {

class PacingWaitHost
{
public:
    virtual ~PacingWaitHost() = default;
    // SDL's nanosecond clock.
    virtual uint64_t clockNs() = 0;
    // Waits for an event at most timeoutMs; true when one arrived (it is
    // kept for drainEvents). deadlineNs is when the wait should end.
    virtual bool waitEvent(uint64_t deadlineNs, int32_t timeoutMs) = 0;
    // Handles the event that arrived and every further pending one until
    // the queue is empty or a quit is requested, then publishes the input;
    // returns how many were handled (wake-up events are dropped, uncounted).
    virtual uint32_t drainEvents() = 0;
    virtual void delayPreciseNs(uint64_t ns) = 0;
    virtual bool quitRequested() = 0;
    // The emulation thread finished the frame the latch wait is for.
    virtual bool frameReported() { return false; }
};

// What the last latch wait did, for the pacing trace.
struct LatchWaitRecord {
    uint64_t wakeNs = 0;
    uint64_t targetNs = 0;
    uint32_t events = 0;
    uint64_t overshootNs = 0;
    uint8_t overshootKind = 0; // 1 an event wait woke late, 2 the precise delay did
};

constexpr uint64_t kNapPreciseNs = 2000000;   // the nap's last stretch
constexpr uint64_t kLatchPreciseNs = 4000000; // the latch wait's last stretch
constexpr uint64_t kLatchEarlyMs = 3;         // the event wait ends this much before
constexpr uint64_t kLatchSliceNs = 250000;    // precise slices while a report may end the wait

// The present nap until deadlineNs.
void runPresentNap(PacingWaitHost &host, uint64_t deadlineNs);
// The latch wait until wakeNs; untilFrame: the emulation thread's report
// also ends it. The record gets the events handled and the overshoots.
void runLatchWait(PacingWaitHost &host, uint64_t wakeNs, bool untilFrame, LatchWaitRecord &record);

}  // namespace cx
