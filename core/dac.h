// DAC: JERRY's audio output.
#pragma once

#include <stdint.h>

// Non-silent stereo samples the DSP sent since the start of the frame.
extern uint32_t i2sNonZeroCount;

void DSPSampleCallback(void);
uint32_t DACGetI2SNonZeroCount(void);
