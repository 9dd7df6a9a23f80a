// Throughput of the 68000's bus accessors on a mix of main RAM, cartridge and
// TOM register traffic.
#include "bench/bench.h"

#include "machine/bus_arbiter.h"
#include "chips/tom.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"

#include <stdint.h>
#include <stdio.h>

// Runs the same pseudo-random access sequence with the bus model off and then on. Both runs start
// from the same seed, so their checksums should be comparable.
static void BusMixedAccesses()
{
    const uint32_t kAccesses = 10000000;
    TOMReset();
    regs.pc = 0x00802000;
    regs.sliceRemaining = 0x7FFFFFFF;

    for (int model = 0; model < 2; model++) {
        busArbiter.enabled = (uint8_t)model;
        uint32_t rng = 0x12345678;
        // Read values are summed into sink and printed, so every read's result is used.
        uint32_t sink = 0;
        auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kAccesses; i++) {
            // This is a xorshift32 step. From a nonzero seed it never reaches zero.
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            // The RAM address is 4-byte aligned and below 2 MiB. For example, rng 0x12345678 gives
            // (0x123456 & 0x1FFFFC) = 0x123454.
            uint32_t ram = (rng >> 8) & 0x1FFFFC;
            // The cartridge address is an even offset below 1 MiB, above 0x800000.
            uint32_t cart = 0x800000 | ((rng >> 4) & 0x0FFFFE);
            // The low four bits pick the access: ten cases hit RAM, five hit the cartridge, and
            // one hits the TOM registers.
            switch (rng & 15) {
            case 0: case 1: case 2: sink += m68k_read_memory_16(ram); break;
            case 3: case 4: sink += m68k_read_memory_32(ram); break;
            // The byte read uses the odd address, the word's low byte.
            case 5: sink += m68k_read_memory_8(ram | 1); break;
            case 6: m68k_write_memory_8(ram, rng); break;
            case 7: case 8: m68k_write_memory_16(ram, rng); break;
            case 9: m68k_write_memory_32(ram, rng); break;
            case 10: case 11: case 12: sink += m68k_read_memory_16(cart); break;
            case 13: sink += m68k_read_memory_32(cart); break;
            case 14: sink += m68k_read_memory_8(cart); break;
            // The TOM read uses even offsets 0 to 0xE past 0xF00004.
            default: sink += m68k_read_memory_16(0xF00004 + (rng & 0x0E)); break;  // TOM registers
            }
        }
        double s = benchSeconds(start);
        printf("  model %-3s: %u accesses in %.3f s = %.1f M accesses/s (checksum %08x)\n", model ? "on" : "off",
               kAccesses, s, kAccesses / s / 1e6, sink);
    }
    // The bus model is left off afterwards for whatever runs next.
    busArbiter.enabled = 0;
}

CORVANE_BENCH(BusMixedAccesses);
