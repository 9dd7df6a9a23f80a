// Stand-in: the engine comparison harness is never enabled until it exists.
#include "blitter/blitter.h"

int BlitterCompareIsEnabled(void) { return 0; }
void BlitterRunComparison(void) {}
