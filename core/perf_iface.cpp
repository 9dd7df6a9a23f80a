// Stand-in: no counter is registered until the performance interface is
// emulated; the brackets are only counted.
#include "perf_iface.h"

int32_t cxPerfActive = 0;
uint32_t cxPerfEnterCalls[CX_PERF_RECORDED_COUNTERS];
uint32_t cxPerfLeaveCalls[CX_PERF_RECORDED_COUNTERS];

void CXPerfInit(retro_environment_t environ) { cxPerfActive = 0; }
void CXPerfDeinit(void) { cxPerfActive = 0; }

void CXPerfEnter(uint32_t counter)
{
    if (counter < CX_PERF_RECORDED_COUNTERS)
        cxPerfEnterCalls[counter]++;
}

void CXPerfLeave(uint32_t counter)
{
    if (counter < CX_PERF_RECORDED_COUNTERS)
        cxPerfLeaveCalls[counter]++;
}
