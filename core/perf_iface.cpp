// Stand-in: no counter is registered until the performance interface is
// emulated, so every bracket is skipped.
#include "perf_iface.h"

int32_t cxPerfActive = 0;

void CXPerfInit(retro_environment_t environ) { cxPerfActive = 0; }
void CXPerfDeinit(void) { cxPerfActive = 0; }
void CXPerfEnter(uint32_t counter) {}
void CXPerfLeave(uint32_t counter) {}
