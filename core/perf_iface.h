// Named timing counters published to the front-end's performance interface.
#pragma once

#include "libretro.h"

#include <stdint.h>

extern int32_t cxPerfActive;  // at least one counter is registered

// Registers the counters with the front-end (from retro_init).
void CXPerfInit(retro_environment_t environ);
// Logs once when active, then forgets everything (from retro_deinit).
void CXPerfDeinit(void);
void CXPerfEnter(uint32_t counter);
void CXPerfLeave(uint32_t counter);

// Placeholder recorder, read by tests: brackets entered and left per counter.
#define CX_PERF_RECORDED_COUNTERS 8
extern uint32_t cxPerfEnterCalls[CX_PERF_RECORDED_COUNTERS];
extern uint32_t cxPerfLeaveCalls[CX_PERF_RECORDED_COUNTERS];
