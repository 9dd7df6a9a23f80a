// The present nap and the latch wait (see the header).
#include "host/pacing_wait.h"

#include <algorithm>

namespace cx {

void runPresentNap(PacingWaitHost &host, uint64_t deadlineNs)
{
    // Each turn rereads the clock, so time spent handling events comes out of what is left.
    while (!host.quitRequested()) {
        const uint64_t now = host.clockNs();
        if (now >= deadlineNs)
            return;
        const uint64_t left = deadlineNs - now;
        if (left < kNapPreciseNs) {
            host.delayPreciseNs(left);
            return;
        }
        // The timeout is one millisecond short of the time left, rounded down: with 7.6 ms left it
        // waits at most 6 ms. Since left is at least 2 ms here, the timeout is at least 1.
        if (host.waitEvent(deadlineNs, (int32_t)(left / 1000000 - 1)))
            host.drainEvents();
    }
}

void runLatchWait(PacingWaitHost &host, uint64_t wakeNs, bool untilFrame, LatchWaitRecord &record)
{
    // Keeps only the largest overshoot and its kind. The record is not reset here, so the maximum
    // includes whatever the caller left in it.
    auto noteOvershoot = [&record](uint64_t over, uint8_t kind) {
        if (over > record.overshootNs) {
            record.overshootNs = over;
            record.overshootKind = kind;
        }
    };
    // With untilFrame set, a report seen at the top of a turn ends the wait with no overshoot
    // noted.
    while (!host.quitRequested() && !(untilFrame && host.frameReported())) {
        uint64_t now = host.clockNs();
        if (now >= wakeNs)
            return;
        const uint64_t left = wakeNs - now;
        if (left < kLatchPreciseNs) {
            if (!untilFrame) {
                host.delayPreciseNs(left);
            } else {
                // Short slices, so the frame's report ends the wait soon.
                while (now < wakeNs && !host.frameReported()) {
                    host.delayPreciseNs(std::min(wakeNs - now, kLatchSliceNs));
                    now = host.clockNs();
                }
            }
            now = host.clockNs();
            if (now > wakeNs)
                noteOvershoot(now - wakeNs, 2);
            return;
        }
        // left is at least 4 ms here, so waitMs is at least 1. With 9.5 ms left, waitMs is 9 - 3 =
        // 6, and the event wait's deadline falls 3.5 ms before wakeNs.
        const uint64_t waitMs = left / 1000000 - kLatchEarlyMs;
        const uint64_t deadline = now + waitMs * 1000000;
        if (host.waitEvent(deadline, (int32_t)waitMs)) {
            record.events += host.drainEvents();
        } else {
            now = host.clockNs();
            // A late wake from the event wait is measured against its own deadline, not against
            // wakeNs.
            if (now > deadline)
                noteOvershoot(now - deadline, 1);
        }
    }
}

}  // namespace cx
