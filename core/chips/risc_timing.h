// Timing inputs shared by the GPU and DSP execution loops, and the hooks of the
// pipeline timing model and the idle-loop fast-forward that the loops call.
#pragma once

#include <stdint.h>

// Cost of one 6-bit opcode in RISC cycles, without memory timing.
extern const uint8_t gpu_opcode_cycles[64];
extern const uint8_t dsp_opcode_cycles[64];

// Stall inputs of the instruction being executed, in RISC cycles: waits for
// the external bus, and cycles lost inside the processor.
extern uint32_t gpu_bus_stall;
extern uint32_t gpu_pipe_core_stall;
extern uint32_t dsp_bus_stall;
extern uint32_t dsp_pipe_core_stall;

// Remainder (0-99) of bus stalls scaled by the RISC clock percentage.
extern int32_t gpu_stall_scale_accum;
extern int32_t dsp_stall_scale_accum;

// Memory timing of the running loop: 0 none, 1 DRAM timing, 2 pipeline
// model. Latched on entry to GPUExec and to the timed DSP loop.
extern uint8_t gpu_mem_timed;
extern uint8_t dsp_mem_timed;

// Fix-ups performed by the execution loops (zeroed by the processor resets).
extern uint64_t gpu_load_wb_fixups;
extern uint64_t dsp_load_wb_fixups;
extern uint64_t dsp_div_store_fixups;

// Taken DSP JRs.
extern uint32_t dsp_jr_taken;

// ---------------------------------------------------------------------------
// Pipeline timing model

void GPUPipeCheckUse(uint32_t opcode);             // wait before issue
void DSPPipeCheckUse(uint32_t opcode);
void GPUPipeMemAccess(uint32_t address, int is_load);
void DSPMemTimed(uint32_t address, int is_load, int is_long);
void GPUPipeIssue(uint32_t opcode);                // bookkeeping after an instruction
void DSPPipeIssue(uint32_t opcode);
extern uint64_t dsp_pipe_stall_total;

// Calls of the model's hooks, for diagnostics.
struct RiscPipeHookCounts
{
    uint32_t gpuCheckUse, gpuMemAccess, gpuIssue;
    uint32_t dspCheckUse, dspMemTimed, dspIssue;
};
extern RiscPipeHookCounts riscPipeHookCounts;

// ---------------------------------------------------------------------------
// Idle-loop fast-forward

// Forget the loop under probe and the rejected loops (start of every call).
void GPUIdleProbeReset(void);
void DSPIdleProbeReset(void);
// Offered after a taken JR at most 30 bytes backward; returns the budget
// left, the argument itself when nothing is skipped.
int32_t GPUIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr);
int32_t DSPIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr);

// The last offers made to the probes, for diagnostics.
struct RiscIdleProbeCall
{
    uint8_t dsp;
    int32_t cycles;
    uint32_t target;
    uint32_t jr;
};
#define RISC_IDLE_PROBE_LOG_SIZE 16
extern RiscIdleProbeCall riscIdleProbeLog[RISC_IDLE_PROBE_LOG_SIZE];
extern uint32_t riscIdleProbeCalls;
