// DAC: JERRY's audio output.
#pragma once

void DSPSampleCallback(void);
