// Stand-in: no samples are produced until the DAC is emulated.
#include "dac.h"

void DSPSampleCallback(void) {}
