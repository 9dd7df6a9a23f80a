// The halt loop's clock: monotonic whole seconds and a sleep, replaceable.
#include "debug/gdbtarget.h"

#include "common/sys_clock.h"

// Microseconds from the monotonic clock, divided down to whole seconds and cut to 32 bits.
static uint32_t SystemSeconds(void) { return (uint32_t)(SysMonotonicUsec() / 1000000u); }
static void SystemSleepMs(uint32_t ms) { SysSleepUsec(ms * 1000u); }

static GDBClockSecondsFn clockNow = SystemSeconds;
static GDBSleepMsFn clockSleep = SystemSleepMs;

void GDBTargetSetClock(GDBClockSecondsFn nowSeconds, GDBSleepMsFn sleepMs)
{
    // A null pointer puts back the system function, so neither pointer is ever null and the two
    // wrappers below call them without a check.
    clockNow = nowSeconds ? nowSeconds : SystemSeconds;
    clockSleep = sleepMs ? sleepMs : SystemSleepMs;
}

uint32_t GDBTargetNowSeconds(void) { return clockNow(); }
void GDBTargetSleepMs(uint32_t ms) { clockSleep(ms); }
