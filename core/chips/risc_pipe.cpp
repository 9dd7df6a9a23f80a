// Stand-in for the pipeline timing model: the hooks are called where the
// model will charge its costs, but charge nothing and only count the calls.
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/risc_timing.h"

uint64_t dsp_pipe_stall_total = 0;
RiscPipeHookCounts riscPipeHookCounts;

void GPUPipeCheckUse(uint32_t opcode) { riscPipeHookCounts.gpuCheckUse++; }
void DSPPipeCheckUse(uint32_t opcode) { riscPipeHookCounts.dspCheckUse++; }
void GPUPipeMemAccess(uint32_t address, int is_load) { riscPipeHookCounts.gpuMemAccess++; }
void DSPMemTimed(uint32_t address, int is_load, int is_long) { riscPipeHookCounts.dspMemTimed++; }
void GPUPipeIssue(uint32_t opcode) { riscPipeHookCounts.gpuIssue++; }
void DSPPipeIssue(uint32_t opcode) { riscPipeHookCounts.dspIssue++; }
void GPUPipeTimingReset(void) {}
void DSPPipeTimingReset(void) {}
