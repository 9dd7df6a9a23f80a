// Link statistics: one line per interval of at least 5 s while connected.
#include "link/jlink_internal.h"

#include <stdio.h>

// Start of the current report interval in microseconds. 0 means no interval is running, so the
// next poll while connected starts one instead of reporting.
uint64_t jlinkStatStartUsec = 0;
uint32_t jlinkStatFrames = 0, jlinkStatHops = 0, jlinkStatWaits = 0, jlinkStatSlipped = 0, jlinkStatTimeouts = 0;
uint32_t jlinkStatNoBudget = 0, jlinkStatIdleWaits = 0, jlinkStatIdleHits = 0;
int64_t jlinkStatHopUsec = 0, jlinkStatWaitUsec = 0;

// Figures from the last written report, returned by JLinkStatsLast. ResetCounters leaves them
// alone, so they hold until the next report overwrites them.
static uint32_t lastHopsPerSec = 0, lastHopX100 = 0, lastSlipped = 0, lastTimeouts = 0;

static void ResetCounters(void)
{
    jlinkStatFrames = jlinkStatHops = jlinkStatWaits = jlinkStatSlipped = jlinkStatTimeouts = 0;
    jlinkStatNoBudget = jlinkStatIdleWaits = jlinkStatIdleHits = 0;
    jlinkStatHopUsec = jlinkStatWaitUsec = 0;
}

void JLinkResetStats(void)
{
    jlinkStatStartUsec = 0;
    ResetCounters();
}

int JLinkStatsPoll(char *buf, size_t size)
{
    if (jlinkMode == JLINK_MODE_OFF || !JLinkConnected()) {
        jlinkStatStartUsec = 0;
        return 0;
    }
    // Prefers the current field's start time, so intervals line up with field boundaries. Falls
    // back to the clock when no field is being timed.
    const uint64_t t = jlinkFrameStartUsec ? jlinkFrameStartUsec : JLinkNowUsec();
    jlinkStatFrames++;
    // The first poll after connecting only marks the start. The frame count is zeroed so that this
    // poll's own increment is not counted.
    if (jlinkStatStartUsec == 0) {
        jlinkStatStartUsec = t;
        jlinkStatFrames = 0;
        return 0;
    }
    const int64_t d = (int64_t)(t - jlinkStatStartUsec);
    // Reports only once more than 5 s have passed: d = 5,000,000 passes, 4,999,999 does not.
    if (d <= 4999999)
        return 0;
    int written = 0;
    // An interval with no hops writes nothing, but it still starts a new interval below, so its
    // counters are discarded.
    if (jlinkStatHops > 0 && buf && size > 0) {
        const int64_t hops = jlinkStatHops;
        const int64_t avgHop = jlinkStatHopUsec / hops;
        const int64_t avgWait = jlinkStatWaitUsec / hops;
        lastSlipped = jlinkStatSlipped;
        lastTimeouts = jlinkStatTimeouts;
        // Example: 600 hops over d = 5,200,000 µs gives 600 * 1,000,000 / 5,200,000 = 115 hops/s.
        lastHopsPerSec = (uint32_t)(hops * 1000000 / d);
        // Hop time in hundredths of a millisecond: an average hop of 2,345 µs gives 234.
        lastHopX100 = (uint32_t)(avgHop / 10);
        const int64_t waitPerFrame = jlinkStatFrames ? jlinkStatWaitUsec / jlinkStatFrames : 0;
        // Millisecond figures print as whole.tenths, so 2,345 µs prints as 2.3ms. Slipped prints
        // as a percentage of hops, followed by the raw counts.
        snprintf(buf, size,
                 "link stats %lds: hops/s=%u hop=%ld.%ldms wait/hop=%ld.%ldms slipped=%u%% (%u/%u) timeouts=%u "
                 "budget_cut=%u budget_us=%d (emu=%ldus margin_adj=%+dus) wait/frame=%ldus idle_wait=%u/%u",
                 (long)(d / 1000000), lastHopsPerSec, (long)(avgHop / 1000), (long)((avgHop % 1000) / 100),
                 (long)(avgWait / 1000), (long)((avgWait % 1000) / 100), (unsigned)(jlinkStatSlipped * 100ull / hops),
                 jlinkStatSlipped, jlinkStatHops, jlinkStatTimeouts, jlinkStatNoBudget, (int)jlinkFrameBudgetUsec,
                 (long)jlinkEmuEwmaUsec, (int)jlinkSlotExtraUsec, (long)waitPerFrame, jlinkStatIdleHits,
                 jlinkStatIdleWaits);
        written = 1;
    }
    jlinkStatStartUsec = t;
    ResetCounters();
    return written;
}

void JLinkStatsLast(uint32_t *hopsPerSec, uint32_t *hopX100, uint32_t *slipped, uint32_t *timeouts)
{
    if (hopsPerSec)
        *hopsPerSec = lastHopsPerSec;
    if (hopX100)
        *hopX100 = lastHopX100;
    if (slipped)
        *slipped = lastSlipped;
    if (timeouts)
        *timeouts = lastTimeouts;
}
