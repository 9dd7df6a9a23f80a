// Named timing counters published to the front-end's performance interface.
#pragma once

#include <stdint.h>

extern int32_t cxPerfActive;  // at least one counter is registered

void CXPerfEnter(uint32_t counter);
void CXPerfLeave(uint32_t counter);
