// Stand-in: no samples are produced until the DAC is emulated.
#include "dac.h"

uint32_t i2sNonZeroCount = 0;

void DSPSampleCallback(void) {}
uint32_t DACGetI2SNonZeroCount(void) { return i2sNonZeroCount; }
