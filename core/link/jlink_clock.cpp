// The link's clock: monotonic microseconds and a sleep, replaceable.
#include "link/jlink.h"

#include "common/sys_clock.h"

static JLinkClockFn clockNow = SysMonotonicUsec;
static JLinkSleepFn clockSleep = SysSleepUsec;

void JLinkSetClock(JLinkClockFn nowUsec, JLinkSleepFn sleepUsec)
{
    // A null argument restores the system function, so clockNow and clockSleep are never null when
    // called.
    clockNow = nowUsec ? nowUsec : SysMonotonicUsec;
    clockSleep = sleepUsec ? sleepUsec : SysSleepUsec;
}

uint64_t JLinkNowUsec(void) { return clockNow(); }
void JLinkSleepUsec(uint32_t usec) { clockSleep(usec); }
uint32_t JLinkNowMs(void) { return (uint32_t)(clockNow() / 1000u); }

uint32_t JLinkNowMsNonZero(void)
{
    const uint32_t now = JLinkNowMs();
    // Callers use 0 to mean "not yet", so a reading of 0 ms is reported as 1.
    return now ? now : 1;
}

uint32_t JLinkDrawId(void)
{
    static const int anchor = 0;  // its address differs between processes
    uint32_t x = JLinkNowMs() ^ (uint32_t)(uintptr_t)&anchor;
    // Xorshift maps 0 to 0, so a zero seed returns a fixed nonzero constant instead.
    if (x == 0)
        return 0x3330A88Du;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x ? x : 1;
}
