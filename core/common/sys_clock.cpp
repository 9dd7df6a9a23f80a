/*
 * Reads the monotonic clock in microseconds, and sleeps for a microsecond count split into seconds
 * and nanoseconds.
 */
#include "common/sys_clock.h"

#include <time.h>

uint64_t SysMonotonicUsec(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

void SysSleepUsec(uint32_t usec)
{
    struct timespec ts = {(time_t)(usec / 1000000u), (long)(usec % 1000000u) * 1000};
    nanosleep(&ts, nullptr);
}
