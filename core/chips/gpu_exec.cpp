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

namespace {

// The common case, chosen once per call: no timing model, no clock scaling,
// no breakpoints. Its taken jumps run their delay-slot instruction through
// the same inline dispatch as the loop instead of the handler table.
struct GpuPlain : gpuops::GpuCore
{
    static void EnterSlot(uint32_t target, uint32_t, bool)
    {
        gpu_in_delay_slot = 1;
        gpu_ds_branch_target = target;
        gpu_ds_irq_dispatched = 0;
    }
    static void LeaveSlot(uint32_t target, uint32_t, bool)
    {
        gpu_in_delay_slot = 0;
        // An interrupt taken in the slot has already left for its vector.
        if (!gpu_ds_irq_dispatched)
            gpu_pc = target;
    }
    static void ExecSlot(uint32_t op);
};

// One instruction of the plain loop; the jumps take their slot inline.
#define GPU_PLAIN_CASE(n, f)                   \
    case n:                                    \
        if constexpr (n == 52)                 \
            risc::Jump<GpuPlain>();            \
        else if constexpr (n == 53)            \
            risc::Jr<GpuPlain>();              \
        else                                   \
            f();                               \
        break;

__attribute__((always_inline)) inline void ExecutePlain(uint32_t op)
{
    switch (op) {
        GPU_OPCODES(GPU_PLAIN_CASE)
    }
}

// Out of line: a jump in a delay slot nests.
__attribute__((noinline)) void ExecutePlainSlot(uint32_t op) { ExecutePlain(op); }

void GpuPlain::ExecSlot(uint32_t op) { ExecutePlainSlot(op); }

template <bool kPlain> __attribute__((always_inline)) inline void Execute(uint32_t op)
{
    if constexpr (kPlain) {
        ExecutePlain(op);
    } else {
        switch (op) {
#define GPU_LOOP_CASE(n, f) \
    case n: f(); break;
            GPU_OPCODES(GPU_LOOP_CASE)
#undef GPU_LOOP_CASE
        }
    }
}

template <bool kPlain> int32_t Run(int32_t cycles, uint8_t timed, int32_t pct, int32_t armed, bool idleSkip)
{
    // Load write-back fix-up waiting for the instruction at fixAddr.
    uint32_t *fixReg = nullptr;
    uint32_t fixAddr = 0, fixValue = 0;

    // The loop also ends after an instruction that set SINGLE_STEP.
    while ((cycles > 0 || fixReg) && (gpu_control & (GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP)) == GPU_CTRL_GO) {
        gpuExecSliceRemaining = cycles;
        if (!kPlain && armed && GDBCheckPC(1, gpu_pc)) {
            GDBHalt(1, 0, gpu_pc);
            armed = gdbArmedGPU;
        }

        const uint32_t pc = gpu_pc;
        const uint32_t off = pc - GPU_RAM_BASE;
        const uint32_t word = off <= GPU_RAM_SIZE - 2 ? gpuops::RamWord(off) : gpuops::FetchOutside(pc);
        const uint32_t op = word >> 10;
        gpu_instruction = word;
        gpu_opcode_first_parameter = (word >> 5) & 31;
        gpu_opcode_second_parameter = word & 31;
        gpu_exec_opcode_count++;
        gpu_pc = pc + 2;
        if (!kPlain) {
            gpu_bus_stall = 0;
            gpu_pipe_core_stall = 0;
            if (timed == 2)
                GPUPipeCheckUse(op);
        }

        Execute<kPlain>(op);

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

        if constexpr (kPlain) {
            // Without a timing model only the blitter's busy time stalls
            // (GPUChargeBusStall) and the core stall stays 0.
            const uint32_t b = gpu_bus_stall;
            if (b == 0) {
                cycles -= cycles != INT32_MIN;
            } else {
                gpu_bus_stall = 0;
                cycles = risc::Spend(cycles, (int64_t)b + 1);
            }
        } else {
            if (timed == 2)
                GPUPipeIssue(op);
            const uint32_t b = gpu_bus_stall, k = gpu_pipe_core_stall, c = gpu_opcode_cycles[op];
            if (pct == 100 || b == 0)
                cycles = risc::Spend(cycles, (int64_t)b + k + c);
            else
                cycles = risc::Spend(cycles, (int64_t)risc::ScaleStall(b, pct, &gpu_stall_scale_accum) + k + c);
        }

        if (gpuFlagsRetireDelay != 0 && --gpuFlagsRetireDelay == 0) {
            GPUUpdateRegisterBanks();
            if (gpuFlagsIRQPending) {
                gpuFlagsIRQPending = 0;
                GPUHandleIRQs();
            }
        }

        // A taken backward JR or JUMP (or one to itself) may close an idle loop.
        if (idleSkip && (op == 53 || op == 52) && gpu_pc <= pc)
            cycles = GPUIdleOffer(cycles, gpu_pc, pc, op == 53);
    }
    return cycles;
}

}  // namespace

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
    const int32_t armed = gdbArmedGPU;
    const bool idleSkip = cxs.riscIdleSkip && !busArbiter.enabled && !pipe && !(gpu_control & 0x18) &&
                          !blitMemoRecording && !armed;
    const uint8_t outerTimed = gpu_mem_timed;
    gpu_mem_timed = timed;

    GPUIdleProbeReset();
    gpu_ldx_slot = nullptr;
    if (timed == 0 && pct == 100 && !armed) {
        // The plain loop clears the stall inputs after a charge instead of
        // before every instruction: nothing left over may reach the first.
        gpu_bus_stall = 0;
        gpu_pipe_core_stall = 0;
        Run<true>(cycles, timed, pct, armed, idleSkip);
    } else {
        Run<false>(cycles, timed, pct, armed, idleSkip);
    }

    gpu_mem_timed = outerTimed;
    gpu_in_exec = gpu_in_exec > 0 ? gpu_in_exec - 1 : 0;
    if (perf)
        CXPerfLeave(PERF_GPU_EXEC);
}
