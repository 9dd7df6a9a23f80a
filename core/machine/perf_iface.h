// Named timing counters published to the front-end's performance interface.
// The instrumented code tests cxPerfActive before every enter and leave.
#pragma once

#include "libretro/libretro.h"

#include <stdint.h>

#define CX_PERF_COUNTERS 8

extern int32_t cxPerfActive;  // at least one counter is registered

// Registers the counters with the front-end (from retro_init).
void CXPerfInit(retro_environment_t environ);
// Logs once when active, then forgets everything (from retro_deinit).
void CXPerfDeinit(void);
// Counter indexes above 7 are ignored; only the outermost pair of a nested
// counter reaches the front-end, and a leave without an enter is ignored.
void CXPerfEnter(uint32_t counter);
void CXPerfLeave(uint32_t counter);
// Counters the front-end accepted.
uint32_t CXPerfRegisteredCount(void);
// Counters entered more often than left.
uint32_t CXPerfLeakedSlots(void);

// Brackets entered and left per counter, for tests.
#define CX_PERF_RECORDED_COUNTERS CX_PERF_COUNTERS
extern uint32_t cxPerfEnterCalls[CX_PERF_RECORDED_COUNTERS];
extern uint32_t cxPerfLeaveCalls[CX_PERF_RECORDED_COUNTERS];
