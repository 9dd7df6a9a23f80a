// The system's monotonic clock and sleep, the defaults of the replaceable
// clocks of the link and the debugger's halt loop.
#pragma once

#include <stdint.h>

uint64_t SysMonotonicUsec(void);
void SysSleepUsec(uint32_t usec);
