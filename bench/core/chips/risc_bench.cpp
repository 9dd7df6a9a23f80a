// Throughput of the GPU and DSP: the instruction executor on a register-only
// sequence (each word split into its fields and handed to executeOpcode),
// and the execution loops on programs in local RAM.
#include "bench/bench.h"

#include "chips/gpu.h"

#include <stdint.h>
#include <stdio.h>

static inline uint16_t Op(uint32_t op, uint32_t first, uint32_t second) { return (uint16_t)((op << 10) | (first << 5) | second); }

static void GpuRegisterOnlyExecute()
{
    GPUInit();
    const uint16_t program[] = {
        Op(0, 1, 2),    // add r1,r2
        Op(2, 3, 4),    // addq #3,r4
        Op(4, 2, 5),    // sub r2,r5
        Op(9, 6, 7),    // and r6,r7
        Op(10, 7, 8),   // or r7,r8
        Op(11, 8, 9),   // xor r8,r9
        Op(24, 28, 10), // shlq #4,r10
        Op(25, 4, 11),  // shrq #4,r11
        Op(17, 12, 13), // imult r12,r13
        Op(16, 13, 14), // mult r13,r14
        Op(28, 15, 16), // ror r15,r16
        Op(30, 16, 17), // cmp r16,r17
        Op(34, 17, 18), // move r17,r18
        Op(8, 0, 19),   // neg r19
        Op(23, 20, 21), // sh r20,r21
        Op(1, 22, 23),  // addc r22,r23
        Op(20, 24, 25), // imacn r24,r25
        Op(56, 26, 27), // normi r26,r27
        Op(21, 28, 29), // div r28,r29
        Op(31, 16, 30), // cmpq #-16,r30
    };
    const uint32_t kLength = sizeof program / sizeof program[0];
    for (uint32_t i = 0; i < 32; i++)
        gpu_reg[i] = 0x9E3779B9u * (i + 1);
    gpu_reg[28] |= 1;  // a divisor that is never 0

    const uint32_t kRounds = 2000000;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t r = 0; r < kRounds; r++) {
        for (uint32_t i = 0; i < kLength; i++) {
            uint32_t word = program[i];
            gpu_opcode_first_parameter = (word >> 5) & 31;
            gpu_opcode_second_parameter = word & 31;
            executeOpcode(word >> 10);
        }
    }
    double s = benchSeconds(start);
    double n = (double)kRounds * kLength;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 32; i++)
        sum += gpu_reg[i];
    printf("  %.0f instructions in %.3f s = %.1f M instructions/s (checksum %08x)\n", n, s, n / s / 1e6, sum);
    GPUDone();
}

CORVANE_BENCH(GpuRegisterOnlyExecute);

// ---------------------------------------------------------------------------
// The execution loops on programs in local RAM, run in slices of the size
// the field loop hands out (about one half-line). The console asks for about
// 26.6 M instructions per processor per emulated second; goal in Release: at
// least 100 M simple GPU instructions per second.

#include "tests/support/jrisc.h"
#include "machine/bus_arbiter.h"
#include "chips/dsp.h"
#include "chips/risc_timing.h"
#include "debug/gdbstub.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <string.h>

namespace {

// A loop of simple register instructions closed by a JR with a NOP in its
// delay slot; with loads and stores to local RAM when `memory` is set.
jrisc::Program SimpleLoop(uint32_t base, uint32_t data, bool memory)
{
    using namespace jrisc;
    jrisc::Program p(base);
    p.movei(data, 14).moveq(1, 1).moveq(3, 2);
    const uint32_t loop = p.here();
    p.add(1, 2).addq(3, 3).sub(2, 4).and_(2, 5).cmp(4, 5).move(5, 6).subq(1, 7).moveq(9, 8);
    if (memory)
        p.load14n(1, 9).store14n(3, 2).load(14, 10).store(2, 14);
    else
        p.add(4, 9).add(5, 10).move(9, 11).addq(1, 12);
    p.jrTo(T, loop).nop();
    return p;
}

// Returns the instructions per second.
double RunLoop(const char *what, bool dsp, bool memory, bool pipeline = false)
{
    cxs = CoreSettings{};
    cxs.ntsc = 1;
    cxs.riscPipelineTiming = pipeline;
    bus_arbiter_init();
    riscClockScalePct = 100;
    gdbArmedGPU = gdbArmedDSP = 0;
    uint32_t base = dsp ? DSP_RAM_BASE + 0x100 : GPU_RAM_BASE + 0x100;
    uint32_t data = dsp ? DSP_RAM_BASE + 0x800 : GPU_RAM_BASE + 0x800;
    jrisc::Program p = SimpleLoop(base, data, memory);
    GPUPipeTimingReset();
    DSPPipeTimingReset();
    if (dsp) {
        DSPInit();
        p.writeTo(dsp_ram_8 + 0x100);
        dsp_pc = base;
        dsp_control |= DSP_CTRL_GO;
    } else {
        GPUInit();
        p.writeTo(gpu_ram_8 + 0x100);
        gpu_pc = base;
        gpu_control |= GPU_CTRL_GO;
    }
    const int32_t kSlice = 845;  // RISC cycles of one NTSC half-line
    const uint32_t kSlices = 400000;
    uint32_t &count = dsp ? dsp_exec_opcode_count : gpu_exec_opcode_count;
    count = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kSlices; i++) {
        if (dsp)
            DSPExec(kSlice);
        else
            GPUExec(kSlice);
    }
    double s = benchSeconds(start);
    printf("  %s: %u instructions in %.3f s = %.1f M instructions/s\n", what, count, s, count / s / 1e6);
    if (!dsp)
        GPUDone();
    cxs.riscPipelineTiming = 0;
    return count / s;
}

void GpuLoopLocalRam()
{
    RunLoop("GPU loop, register instructions", false, false);
    RunLoop("GPU loop, with local loads and stores", false, true);
}

void DspLoopLocalRam()
{
    RunLoop("DSP loop, register instructions", true, false);
    RunLoop("DSP loop, with local loads and stores", true, true);
}

// What the pipeline timing model costs the host: the same loops with it off
// and on (goal: no more than about 2 times slower).
void RiscPipelineCost()
{
    for (bool dsp : {false, true}) {
        for (bool memory : {false, true}) {
            const char *name = dsp ? "DSP" : "GPU";
            const char *kind = memory ? "with local loads and stores" : "register instructions";
            char off[96], on[96];
            snprintf(off, sizeof off, "%s %s, plain", name, kind);
            snprintf(on, sizeof on, "%s %s, pipeline model", name, kind);
            const double plain = RunLoop(off, dsp, memory, false);
            const double model = RunLoop(on, dsp, memory, true);
            printf("  %s %s: pipeline model %.2fx slower per instruction\n", name, kind, plain / model);
        }
    }
}

}  // namespace

CORVANE_BENCH(GpuLoopLocalRam);
CORVANE_BENCH(RiscPipelineCost);
CORVANE_BENCH(DspLoopLocalRam);
