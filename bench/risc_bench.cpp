// Throughput of the GPU's instruction executor on a register-only sequence:
// each word is split into its fields and handed to executeOpcode, as the
// execution loop will do.
#include "bench.h"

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
