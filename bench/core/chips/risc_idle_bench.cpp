// The idle-loop fast-forward on a GPU polling loop: emulated instructions
// per host second and emulated fields per host second with the skip off and
// on. The GPU runs alone, in slices of one NTSC half-line, 525 per field.
#include "bench/bench.h"

#include "tests/support/jrisc.h"
#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/risc_timing.h"
#include "debug/gdbstub.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <stdio.h>
#include <string.h>

namespace {

void RunPoll(bool skip, uint32_t fields)
{
    cxs = CoreSettings{};
    cxs.ntsc = 1;
    cxs.riscIdleSkip = skip;
    bus_arbiter_init();
    riscClockScalePct = 100;
    gdbArmedGPU = 0;
    GPUInit();
    // LOAD (R1),R2; CMPQ #0,R2; JR EQ back; NOP: waits for a main RAM long
    // that nobody writes.
    const uint32_t head = GPU_RAM_BASE + 0x100;
    jrisc::Program p(head);
    p.load(1, 2).cmpq(0, 2).jrTo(jrisc::EQ, head).nop();
    p.writeTo(gpu_ram_8 + 0x100);
    memset(jaguarMainRAM + 0x1000, 0, 4);
    gpu_reg[1] = 0x1000;
    gpu_pc = head;
    gpu_control |= GPU_CTRL_GO;
    gpu_exec_opcode_count = 0;
    gpu_idle_skip_fires = gpu_idle_skip_iters = 0;

    const int32_t kSlice = 845;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < fields; f++)
        for (uint32_t h = 0; h < 525; h++)
            GPUExec(kSlice);
    const double s = benchSeconds(start);
    printf("  skip %s: %u fields, %u instructions in %.3f s = %.1f M instructions/s, %.0f fields/s "
           "(%u skips, %u iterations skipped)\n",
           skip ? "on " : "off", fields, gpu_exec_opcode_count, s, gpu_exec_opcode_count / s / 1e6, fields / s,
           gpu_idle_skip_fires, gpu_idle_skip_iters);
    GPUDone();
}

void GpuIdlePoll()
{
    RunPoll(false, 300);
    RunPoll(true, 300);
}

}  // namespace

CORVANE_BENCH(GpuIdlePoll);
