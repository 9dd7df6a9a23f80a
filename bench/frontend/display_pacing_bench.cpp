// The cost per presented frame of the UI thread's pacing state machines:
// the late latch (with its wait plan), the match-display lock and the inline
// step grid, each fed a million synthetic swaps on a 60 Hz display with a
// little jitter. They run once per swap, so a few tens of nanoseconds each
// are expected.
#include "bench/bench.h"

#include "host/display_lock.h"
#include "host/inline_grid.h"
#include "host/late_latch.h"

#include <stdio.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr uint32_t kPacingBenchSwaps = 1000000;
constexpr uint64_t kPacingBenchPeriod = 16666667;
constexpr uint64_t kPacingBenchMs = 1000000;

// Swap jitter of up to +-0.25 ms from a fixed xorshift sequence.
struct PacingBenchJitter {
    uint32_t state = 0x9E3779B9u;
    int64_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (int64_t)(state % 500001u) - 250000;
    }
};

void display_pacing_state_machines()
{
    PacingBenchJitter jitter;
    uint64_t sink = 0;

    cx::LateLatch latch;
    latch.updatePeriod(kPacingBenchPeriod);
    uint64_t refresh = 1000000000;
    uint64_t t1 = refresh;
    auto begin = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kPacingBenchSwaps; ++i) {
        const cx::LatchPlan plan = latch.planWait(t1 + kPacingBenchMs, false);
        refresh += kPacingBenchPeriod;
        t1 = refresh + (uint64_t)jitter.next();
        const uint64_t t0 = t1 - 3 * kPacingBenchMs;
        latch.afterSwap(t0, t1, plan.wait ? plan.wakeNs : t0 - 2 * kPacingBenchMs);
        sink += latch.latched();
    }
    double seconds = benchSeconds(begin);
    printf("  late latch: %.1f ns per swap (%u swaps; latched %s, P %llu ns, pad %.1f ms, misses %u, releases %u)\n",
           seconds * 1e9 / kPacingBenchSwaps, kPacingBenchSwaps, latch.latched() ? "yes" : "no",
           (unsigned long long)latch.measuredPeriodNs(), (double)latch.padNs() / 1e6, latch.misses(),
           latch.releases());

    cx::DisplayLock lock;
    cx::DisplayLockInput in;
    in.measuredPeriodNs = in.modePeriodNs = kPacingBenchPeriod;
    in.latched = in.phaseValid = in.matchDisplay = in.vsync = in.loaded = true;
    in.anchorNs = refresh;
    in.coreFps = 59.94;
    begin = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kPacingBenchSwaps; ++i) {
        refresh += kPacingBenchPeriod;
        in.swapEndNs = refresh + (uint64_t)jitter.next();
        in.swapStartNs = in.swapEndNs - 3 * kPacingBenchMs;
        lock.check(in);
        sink += lock.notice(true, in.measuredPeriodNs, in.modePeriodNs, in.coreFps);
        sink += lock.logDue();
        sink += lock.grid().refreshCount;
    }
    seconds = benchSeconds(begin);
    printf("  match-display lock: %.1f ns per swap (reason %s, refreshes %llu)\n", seconds * 1e9 / kPacingBenchSwaps,
           cx::lockReasonToken(lock.reason()), (unsigned long long)lock.grid().refreshCount);

    cx::InlineStepGrid grid;
    begin = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kPacingBenchSwaps; ++i) {
        refresh += kPacingBenchPeriod;
        const uint64_t end = refresh + (uint64_t)jitter.next();
        grid.afterSwap(true, end - 3 * kPacingBenchMs, end, [] { return kPacingBenchPeriod; });
        sink += grid.gridValid();
    }
    seconds = benchSeconds(begin);
    printf("  inline step grid: %.1f ns per swap (locked %s)\n", seconds * 1e9 / kPacingBenchSwaps,
           grid.locked() ? "yes" : "no");
    printf("  (checksum %llu)\n", (unsigned long long)sink);
}

CORVANE_BENCH(display_pacing_state_machines);

}  // namespace
