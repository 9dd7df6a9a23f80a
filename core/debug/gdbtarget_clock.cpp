// The halt loop's clock: monotonic whole seconds and a sleep, replaceable.
#include "debug/gdbtarget.h"

#include <time.h>

static uint32_t SystemSeconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)ts.tv_sec;
}

static void SystemSleepMs(uint32_t ms)
{
    struct timespec ts = {(time_t)(ms / 1000u), (long)(ms % 1000u) * 1000000L};
    nanosleep(&ts, nullptr);
}

static GDBClockSecondsFn clockNow = SystemSeconds;
static GDBSleepMsFn clockSleep = SystemSleepMs;

void GDBTargetSetClock(GDBClockSecondsFn nowSeconds, GDBSleepMsFn sleepMs)
{
    clockNow = nowSeconds ? nowSeconds : SystemSeconds;
    clockSleep = sleepMs ? sleepMs : SystemSleepMs;
}

uint32_t GDBTargetNowSeconds(void) { return clockNow(); }
void GDBTargetSleepMs(uint32_t ms) { clockSleep(ms); }
