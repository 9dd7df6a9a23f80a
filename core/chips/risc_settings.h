// What the GPU and DSP read of the machine: the settings they follow and the
// machine's random generator.
#pragma once

#include <stdint.h>

// Stand-in for the core's settings record until it exists (risc_pending.cpp).
struct RiscSettings
{
    uint8_t ntsc;                // NTSC timing
    uint8_t useBootRom;          // the real boot ROM runs instead of the high-level boot
    uint8_t riscPipelineTiming;  // pipeline timing model on
};
extern RiscSettings riscSettings;

static inline bool RiscNtsc(void) { return riscSettings.ntsc != 0; }
static inline bool RiscRealBios(void) { return riscSettings.useBootRom != 0; }
static inline bool RiscPipelineTiming(void) { return riscSettings.riscPipelineTiming != 0; }

uint32_t JaguarRand(void);
