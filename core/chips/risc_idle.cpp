// Stand-in for the idle-loop fast-forward: every offer is recorded and
// nothing is skipped.
#include "chips/risc_timing.h"

RiscIdleProbeCall riscIdleProbeLog[RISC_IDLE_PROBE_LOG_SIZE];
uint32_t riscIdleProbeCalls = 0;

static int32_t Record(uint8_t dsp, int32_t cycles, uint32_t target, uint32_t jr)
{
    riscIdleProbeLog[riscIdleProbeCalls % RISC_IDLE_PROBE_LOG_SIZE] = {dsp, cycles, target, jr};
    riscIdleProbeCalls++;
    return cycles;
}

void GPUIdleProbeReset(void) {}
void DSPIdleProbeReset(void) {}

int32_t GPUIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr) { return Record(0, cycles, target, jr); }
int32_t DSPIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr) { return Record(1, cycles, target, jr); }
