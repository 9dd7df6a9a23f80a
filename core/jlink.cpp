// Stand-in: the link stays off until the link cable is emulated; only the
// clock runs.
#include "jlink.h"

#include <time.h>

int JLinkMode(void) { return 0; }
void JLinkFrameTick(void) {}
void JLinkPoll(void) {}
double JLinkFrameEnd(double rateHz) { return rateHz; }

uint32_t JLinkNowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t us = (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
    return (uint32_t)(us / 1000u);
}
