// Running JRISC programs on the GPU and the DSP in tests: both processors
// reset with every mode switch of the execution loops off, programs placed in
// local or main RAM, and a uniform view of each processor's loop.
#pragma once

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "chips/risc_timing.h"
#include "debug/gdbstub.h"
#include "tests/support/jrisc.h"
#include "machine/perf_iface.h"
#include "tests/core/chips/risc_fixture.h"

namespace risctest {

inline uint32_t BE32(const uint8_t *p) { return GetBE32(p); }

class RiscExecTest : public RiscTest
{
protected:
    void SetUp() override
    {
        RiscTest::SetUp();
        bus_arbiter_init();
        riscClockScalePct = 100;
        m68kClockScalePct = 100;
        GDBTargetClose();  // no breakpoint, pending halt or host
        blitMemoRecording = 0;
        cxPerfActive = 0;
        riscIdleProbeCalls = 0;
        riscPipeHookCounts = RiscPipeHookCounts{};
        gpu_stall_scale_accum = dsp_stall_scale_accum = 0;
        gpu_exec_opcode_count = dsp_exec_opcode_count = 0;
        initialCycles = 0;
    }

    void TearDown() override
    {
        busArbiter.enabled = 0;
        riscClockScalePct = 100;
        GDBTargetClose();
        RiscTest::TearDown();
    }
};

// Where a program's bytes go: local RAM of either processor or main RAM.
inline uint8_t *MemoryAt(uint32_t address)
{
    if (address - GPU_RAM_BASE < GPU_RAM_SIZE)
        return gpu_ram_8 + (address - GPU_RAM_BASE);
    if (address - DSP_RAM_BASE < DSP_RAM_SIZE)
        return dsp_ram_8 + (address - DSP_RAM_BASE);
    return jaguarMainRAM + (address & (JAG_RAM_SIZE - 1));
}

inline void Place(const jrisc::Program &p) { p.writeTo(MemoryAt(p.base())); }

// Both processors reset, with zeroed local RAM, instruction counts and taken
// DSP JRs.
inline void ResetBothProcessors()
{
    GPUReset();
    DSPReset();
    memset(gpu_ram_8, 0, GPU_RAM_SIZE);
    memset(dsp_ram_8, 0, DSP_RAM_SIZE);
    gpu_exec_opcode_count = dsp_exec_opcode_count = 0;
    dsp_jr_taken = 0;
}

// The idle probe's skip counters of both processors at zero.
inline void ZeroIdleSkipCounters()
{
    gpu_idle_skip_fires = gpu_idle_skip_iters = gpu_idle_skip_opcodes = gpu_idle_skip_rejects = 0;
    dsp_idle_skip_fires = dsp_idle_skip_iters = dsp_idle_skip_opcodes = dsp_idle_skip_rejects = 0;
}

// One processor's loop seen through the same names.
struct GpuRun : Gpu
{
    static constexpr uint32_t kRamBase = GPU_RAM_BASE;
    static constexpr uint32_t kRamSize = GPU_RAM_SIZE;
    static constexpr uint32_t kFlags = 0xF02100;
    static constexpr uint32_t kCtrl = 0xF02114;
    static constexpr int kTarget = 1;  // debugger target number
    static uint8_t *Ram() { return gpu_ram_8; }
    static uint32_t &Pc() { return gpu_pc; }
    static uint32_t &Control() { return gpu_control; }
    static uint32_t &Count() { return gpu_exec_opcode_count; }
    static int32_t &InExec() { return gpu_in_exec; }
    static uint32_t &MatrixControl() { return gpu_matrix_control; }
    static uint32_t &MatrixPointer() { return gpu_pointer_to_matrix; }
    static uint64_t &LoadFixups() { return gpu_load_wb_fixups; }
    static void Start(uint32_t pc)
    {
        gpu_pc = pc;
        gpu_control |= GPU_CTRL_GO;
    }
    static void Run(int32_t cycles) { GPUExec(cycles); }
    static void Begin(int32_t budget) { GPUBeginSlice(budget); }
    static void Sync() { GPUSyncToM68K(); }
    static uint32_t Remaining() { return GPUSliceRemaining(); }
    static int32_t &Spent() { return gpuSliceSpent; }
};

struct DspRun : Dsp
{
    static constexpr uint32_t kRamBase = DSP_RAM_BASE;
    static constexpr uint32_t kRamSize = DSP_RAM_SIZE;
    static constexpr uint32_t kFlags = 0xF1A100;
    static constexpr uint32_t kCtrl = 0xF1A114;
    static constexpr int kTarget = 2;
    static uint8_t *Ram() { return dsp_ram_8; }
    static uint32_t &Pc() { return dsp_pc; }
    static uint32_t &Control() { return dsp_control; }
    static uint32_t &Count() { return dsp_exec_opcode_count; }
    static int32_t &InExec() { return dsp_in_exec; }
    static uint32_t &MatrixControl() { return dsp_matrix_control; }
    static uint32_t &MatrixPointer() { return dsp_pointer_to_matrix; }
    static uint64_t &LoadFixups() { return dsp_load_wb_fixups; }
    static void Start(uint32_t pc)
    {
        dsp_pc = pc;
        dsp_control |= DSP_CTRL_GO;
    }
    static void Run(int32_t cycles) { DSPExec(cycles); }
    static void Begin(int32_t budget) { DSPBeginSlice(budget); }
    static void Sync() { DSPSyncToM68K(); }
    static uint32_t Remaining() { return DSPSliceRemaining(); }
    static int32_t &Spent() { return dspSliceSpent; }
};

// Places the program and starts the processor at its first word.
template <class P> void Load(const jrisc::Program &p)
{
    Place(p);
    P::Start(p.base());
}

// Both processors' loops, for typed tests named after the processor.
using RunProcessors = ::testing::Types<GpuRun, DspRun>;
struct ProcessorNames
{
    template <class P> static std::string GetName(int) { return P::kName; }
};

}  // namespace risctest
