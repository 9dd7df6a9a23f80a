// Named timing counters published to the front-end's performance interface.
#pragma once

#include <stdint.h>

extern int32_t cxPerfActive;  // at least one counter is registered

void CXPerfEnter(uint32_t counter);
void CXPerfLeave(uint32_t counter);

// Placeholder recorder, read by tests: brackets entered and left per counter.
#define CX_PERF_RECORDED_COUNTERS 8
extern uint32_t cxPerfEnterCalls[CX_PERF_RECORDED_COUNTERS];
extern uint32_t cxPerfLeaveCalls[CX_PERF_RECORDED_COUNTERS];
