// The GPU's execution loop and its time slices: the budget the field loop
// hands out per slice, the catch-up to the 68000, the per-instruction cycle
// charge and the load write-back fix-up.
#include "chips/gpu_ops.h"

#include "blitter/blitter.h"
#include "debug/gdbstub.h"
#include "m68k/m68kinterface.h"
#include "machine/perf_iface.h"
#include "machine/settings.h"

const uint8_t gpu_opcode_cycles[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

uint32_t gpu_bus_stall = 0;
uint32_t gpu_pipe_core_stall = 0;
int32_t gpu_stall_scale_accum = 0;
uint8_t gpu_mem_timed = 0;
uint64_t gpu_load_wb_fixups = 0;

uint32_t gpu_exec_opcode_count = 0;
int32_t gpuSliceBudget = 0;
int32_t gpuSliceSpent = 0;
int32_t gpu_in_exec = 0;
int32_t gpuExecSliceBudget = 0;
int32_t gpuExecSliceRemaining = 0;
int32_t gpu_releaseTimeSlice_flag = 0;
uint32_t gpuSyncToM68KCalls = 0;

enum
{
    PERF_GPU_EXEC = 1,
    PERF_GPU_SYNC = 3,
};

static inline bool Runnable(void)
{
    return (gpu_control & (GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP)) == GPU_CTRL_GO;
}

// ---------------------------------------------------------------------------
// Slices

void GPUBeginSlice(int32_t budget)
{
    gpuSliceBudget = budget;
    gpuSliceSpent = 0;
}

uint32_t GPUSliceRemaining(void)
{
    int32_t left = gpuSliceBudget - gpuSliceSpent;
    return left > 0 ? (uint32_t)left : 0;
}

// Runs the GPU up to the 68000's position in the slice, handing out each
// cycle of the budget once.
void GPUSyncToM68K(void)
{
    gpuSyncToM68KCalls++;
    if (!Runnable() || gpu_in_exec != 0)
        return;
    int64_t owed = (int64_t)m68k_cycles_run() * (int64_t)riscClockScalePct * 2 /
                   (int64_t)JaguarClampClockScalePct(m68kClockScalePct);
    int64_t target = owed < gpuSliceBudget ? owed : gpuSliceBudget;
    int64_t diff = target - gpuSliceSpent;
    if (diff <= 0)
        return;
    gpuSliceSpent = (int32_t)target;
    const bool perf = cxPerfActive != 0;
    if (perf)
        CXPerfEnter(PERF_GPU_SYNC);
    GPUExec((int32_t)diff);
    if (perf)
        CXPerfLeave(PERF_GPU_SYNC);
}

void GPUReleaseTimeslice(void) { gpu_releaseTimeSlice_flag = 1; }
void GPUClockScaleReset(void) { gpu_stall_scale_accum = 0; }
void GPUChargeBusStall(uint32_t cycles) { gpu_bus_stall += cycles; }
void GPUResetStats(void) {}

// ---------------------------------------------------------------------------
// The loop

void GPUExec(int32_t cycles)
{
    if (!Runnable())
        return;
    const bool perf = cxPerfActive != 0;
    if (perf)
        CXPerfEnter(PERF_GPU_EXEC);
    GPUHandleIRQs();
    gpu_in_exec++;
    gpu_releaseTimeSlice_flag = 0;
    gpuExecSliceBudget = cycles;

    // Modes are fixed for the whole call.
    const bool pipe = cxs.riscPipelineTiming != 0;
    const uint8_t timed = pipe ? 2 : busArbiter.enabled ? 1 : 0;
    const int32_t pct = (int32_t)riscClockScalePct;
    int32_t armed = gdbArmedGPU;
    const bool idleSkip = cxs.riscIdleSkip && !busArbiter.enabled && !pipe && !(gpu_control & 0x18) &&
                          !blitMemoRecording && !armed;
    const uint8_t outerTimed = gpu_mem_timed;
    gpu_mem_timed = timed;

    GPUIdleProbeReset();
    gpu_ldx_slot = nullptr;
    // Load write-back fix-up waiting for the instruction at fixAddr.
    uint32_t *fixReg = nullptr;
    uint32_t fixAddr = 0, fixValue = 0;

    while ((cycles > 0 || fixReg) && (gpu_control & GPU_CTRL_GO)) {
        gpuExecSliceRemaining = cycles;
        if (armed && GDBCheckPC(1, gpu_pc)) {
            GDBHalt(1, 0, gpu_pc);
            armed = gdbArmedGPU;
        }

        const uint32_t pc = gpu_pc;
        const uint32_t off = pc - GPU_RAM_BASE;
        const uint32_t word = off <= GPU_RAM_SIZE - 2 ? gpuops::RamWord(off) : GPUReadWord(pc, WHO_GPU);
        const uint32_t op = word >> 10;
        gpu_instruction = word;
        gpu_opcode_first_parameter = (word >> 5) & 31;
        gpu_opcode_second_parameter = word & 31;
        gpu_exec_opcode_count++;
        gpu_pc = pc + 2;
        gpu_bus_stall = 0;
        gpu_pipe_core_stall = 0;
        if (timed == 2)
            GPUPipeCheckUse(op);

        switch (op) {
#define GPU_LOOP_CASE(n, f) \
    case n: f(); break;
            GPU_OPCODES(GPU_LOOP_CASE)
#undef GPU_LOOP_CASE
        }

        if (fixReg) {
            if (pc == fixAddr && &gpu_reg[gpu_opcode_second_parameter] == fixReg) {
                *fixReg = fixValue;
                gpu_load_wb_fixups++;
            }
            fixReg = nullptr;
        }
        if (gpu_ldx_slot) {
            uint32_t *slot = gpu_ldx_slot;
            gpu_ldx_slot = nullptr;
            const uint32_t next = gpu_pc, noff = next - GPU_RAM_BASE;
            if (noff <= GPU_RAM_SIZE - 2) {
                const uint32_t w = gpuops::RamWord(noff);
                if (risc::OverwritesWithoutReading(w >> 10, (w >> 5) & 31, w & 31) && &gpu_reg[w & 31] == slot) {
                    fixReg = slot;
                    fixAddr = next;
                    fixValue = *slot;
                }
            }
        }

        if (timed == 2)
            GPUPipeIssue(op);
        const uint32_t b = gpu_bus_stall, k = gpu_pipe_core_stall, c = gpu_opcode_cycles[op];
        if (pct == 100 || b == 0)
            cycles = risc::Spend(cycles, (int64_t)b + k + c);
        else
            cycles = risc::Spend(cycles, (int64_t)risc::ScaleStall(b, pct, &gpu_stall_scale_accum) + k + c);

        if (gpuFlagsRetireDelay != 0 && --gpuFlagsRetireDelay == 0) {
            GPUUpdateRegisterBanks();
            if (gpuFlagsIRQPending) {
                gpuFlagsIRQPending = 0;
                GPUHandleIRQs();
            }
        }

        // A taken JR at most 30 bytes backward (or to itself) may close an idle loop.
        if (idleSkip && op == 53 && pc - gpu_pc <= 30)
            cycles = GPUIdleLoopProbe(cycles, gpu_pc, pc);

        if (gpu_control & GPU_CTRL_SINGLE_STEP)
            break;
    }

    gpu_mem_timed = outerTimed;
    gpu_in_exec = gpu_in_exec > 0 ? gpu_in_exec - 1 : 0;
    if (perf)
        CXPerfLeave(PERF_GPU_EXEC);
}
