// Pipeline timing model of the GPU and the DSP: a register scoreboard with
// ready times, one-cycle interlocks, extra issue cycles, a local bus busy for
// two cycles per access and an external gateway with two outstanding
// transactions. It only decides what an instruction costs; it never changes a
// result. Also the DSP's DRAM-only memory charge.
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/risc_timing.h"

#include "machine/bus_arbiter.h"

#include <string.h>

// ---------------------------------------------------------------------------
// State

uint64_t gpu_pipe_clock = 0;
// Cycle at which each register's pending result becomes readable; a value at or below the pipe
// clock means no wait. The matching _ext entry is 1 when that result comes from an external load,
// so waiting on it is charged to the bus stall rather than the core stall.
uint64_t gpu_reg_ready[32];
uint8_t gpu_reg_ready_ext[32];
// Cycle at which the local window accepts its next access; each access holds it for two cycles.
uint64_t gpu_local_busy_until = 0;
// Earliest start of the next external transaction, set two cycles after the last one started.
uint64_t gpu_gate_issue_free = 0;
// Completion cycles of the two outstanding external transactions; a new one replaces whichever
// finishes first (slot 0 on a tie).
uint64_t gpu_ext_done[2];
// 255 means the previous instruction wrote no register, which disables the RAW and port
// interlocks.
uint8_t gpu_pipe_prev_dest = 255;
uint8_t gpu_pipe_prev_flags = 0;

// The DSP's copy of the same state, with the same meanings.
uint64_t dsp_pipe_clock = 0;
uint64_t dsp_reg_ready[32];
uint8_t dsp_reg_ready_ext[32];
uint64_t dsp_local_busy_until = 0;
uint64_t dsp_gate_issue_free = 0;
uint64_t dsp_ext_done[2];
uint8_t dsp_pipe_prev_dest = 255;
uint8_t dsp_pipe_prev_flags = 0;

// Per-processor totals of issues, ticks and stalls by kind, plus per-opcode breakdowns for
// scoreboard and RAW stalls only.
#define PIPE_COUNTERS(p)                                                                             \
    uint64_t p##_pipe_issue_total, p##_pipe_ticks_total, p##_pipe_stall_total, p##_pipe_stall_score,   \
        p##_pipe_stall_raw, p##_pipe_stall_port, p##_pipe_stall_flags, p##_pipe_stall_extra,           \
        p##_pipe_ext_total, p##_pipe_score_by_op[64], p##_pipe_raw_by_op[64];
PIPE_COUNTERS(gpu)
PIPE_COUNTERS(dsp)
#undef PIPE_COUNTERS

RiscPipeHookCounts riscPipeHookCounts;

// ---------------------------------------------------------------------------
// Tables

enum : uint8_t
{
    RS = 1,       // reads the register of the first field
    RD = 2,       // reads the register of the second field
    WD = 4,       // writes the register of the second field
    NOWAIT = 8,   // DSP: the Rd read is neither waited for nor a dependence
    WAITN = 16,   // DSP: the register numbered by the first field is waited for
};

// One bit set per opcode, 0-31 shared by both processors: 7 reads both fields' registers and
// writes Rd, 6 reads and writes Rd only, 3 reads both and writes nothing.
#define PIPE_FLAGS_COMMON                                                                      \
    7, 7, 6, 6, 7, 7, 6, 6, 6, 7, 7, 7, 6, 2, 6, 6,    /* add ... bclr */                  \
    7, 7, 3, 4, 3, 7, 6, 7, 6, 6, 7, 6, 7, 6, 3, 2,    /* mult ... cmpq */

const uint8_t gpu_pipe_flags[64] = {
    PIPE_FLAGS_COMMON
    6, 6, 5, 4, 1, 4, 4, 5, 5, 5, 5, 4, 4, 3, 3, 3,  // sat8 ... store
    3, 2, 2, 4, 1, 0, 6, 5, 5, 0, 5, 5, 3, 3, 6, 6,  // storep ... pack
};

// DSP entries also use the DSP-only bits: 20 is WD|WAITN, 26 is RD|NOWAIT|WAITN and 11 is
// RS|RD|NOWAIT.
const uint8_t dsp_pipe_flags[64] = {
    PIPE_FLAGS_COMMON
    6, 6, 5, 4, 1, 4, 4, 5, 5, 5, 6, 20, 20, 3, 3, 3,  // subqmod ... store
    6, 26, 26, 4, 1, 0, 6, 5, 5, 0, 5, 5, 11, 11, 0, 6,  // mirror ... addqmod
};

#undef PIPE_FLAGS_COMMON

// 1 where the opcode sets flags; Issue copies the entry into the previous-flags state so the next
// flag reader can be charged.
const uint8_t gpu_pipe_sets_flags[64] = {
    1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
};

const uint8_t dsp_pipe_sets_flags[64] = {
    1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};

// Extra issue cycles: MOVEI, the R14/R15-based loads and stores.
static inline uint32_t ExtraIssue(uint32_t op)
{
    switch (op) {
    case 38: case 43: case 44: case 58: case 59: return 2;
    case 49: case 50: case 60: case 61: return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// The model, written once over a view of one processor's globals

namespace {

// Pointers to one processor's globals, so every function below is written once and instantiated on
// kGpu or kDsp as a template argument; dsp selects the DSP-only flag bits and the source of the
// external access cost.
struct Model
{
    bool dsp;
    uint64_t *clock;
    uint64_t *ready;
    uint8_t *readyExt;
    uint64_t *localBusy;
    uint64_t *gate;
    uint64_t *extDone;
    uint8_t *prevDest;
    uint8_t *prevFlags;
    uint32_t *busStall;
    uint32_t *coreStall;
    const uint32_t *first;
    const uint32_t *second;
    const uint8_t *flags;
    const uint8_t *setsFlags;
    uint64_t *issueTotal, *ticksTotal, *stallTotal, *stallScore, *stallRaw, *stallPort, *stallFlags,
        *stallExtra, *extTotal, *scoreByOp, *rawByOp;
    uint32_t localLow, localHigh;  // the processor's local window, 24-bit
};

constexpr Model kGpu = {
    false, &gpu_pipe_clock, gpu_reg_ready, gpu_reg_ready_ext, &gpu_local_busy_until, &gpu_gate_issue_free,
    gpu_ext_done, &gpu_pipe_prev_dest, &gpu_pipe_prev_flags, &gpu_bus_stall, &gpu_pipe_core_stall,
    &gpu_opcode_first_parameter, &gpu_opcode_second_parameter, gpu_pipe_flags, gpu_pipe_sets_flags,
    &gpu_pipe_issue_total, &gpu_pipe_ticks_total, &gpu_pipe_stall_total, &gpu_pipe_stall_score,
    &gpu_pipe_stall_raw, &gpu_pipe_stall_port, &gpu_pipe_stall_flags, &gpu_pipe_stall_extra, &gpu_pipe_ext_total,
    gpu_pipe_score_by_op, gpu_pipe_raw_by_op, 0xF02000, 0xF03FFF,
};

constexpr Model kDsp = {
    true, &dsp_pipe_clock, dsp_reg_ready, dsp_reg_ready_ext, &dsp_local_busy_until, &dsp_gate_issue_free,
    dsp_ext_done, &dsp_pipe_prev_dest, &dsp_pipe_prev_flags, &dsp_bus_stall, &dsp_pipe_core_stall,
    &dsp_opcode_first_parameter, &dsp_opcode_second_parameter, dsp_pipe_flags, dsp_pipe_sets_flags,
    &dsp_pipe_issue_total, &dsp_pipe_ticks_total, &dsp_pipe_stall_total, &dsp_pipe_stall_score,
    &dsp_pipe_stall_raw, &dsp_pipe_stall_port, &dsp_pipe_stall_flags, &dsp_pipe_stall_extra, &dsp_pipe_ext_total,
    dsp_pipe_score_by_op, dsp_pipe_raw_by_op, 0xF18000, 0xF1FFFF,
};

enum Kind
{
    KIND_SCORE,
    KIND_RAW,
    KIND_PORT,
    KIND_FLAGS,
};

// Adds w to the bus stall when the awaited result is external, otherwise to the core stall, and to
// the total and the kind's counter.
template <const Model &m> inline void Stall(Kind kind, uint32_t op, uint32_t w, bool ext)
{
    (ext ? *m.busStall : *m.coreStall) += w;
    *m.stallTotal += w;
    switch (kind) {
    case KIND_SCORE:
        *m.stallScore += w;
        m.scoreByOp[op] += w;
        break;
    case KIND_RAW:
        *m.stallRaw += w;
        m.rawByOp[op] += w;
        break;
    case KIND_PORT: *m.stallPort += w; break;
    case KIND_FLAGS: *m.stallFlags += w; break;
    }
}

// Takes the later ready time of the registers this opcode waits for. Example: clock 100, Rs ready
// at 103 (external), Rd ready at 105: the wait is 5 cycles, charged to the core stall because the
// later register, Rd, is not external.
template <const Model &m> inline void CheckUse(uint32_t op)
{
    op &= 63;
    const uint32_t f = m.flags[op];
    const uint32_t rs = *m.first & 31, rd = *m.second & 31;
    const uint64_t t = *m.clock;
    const bool waitRs = (f & RS) || (m.dsp && (f & WAITN));
    const bool waitRd = (f & RD) && !(m.dsp && (f & NOWAIT));

    uint64_t r = t;
    bool ext = false;
    if (waitRs && m.ready[rs] > t) {
        r = m.ready[rs];
        ext = m.readyExt[rs] != 0;
    }
    if (waitRd && m.ready[rd] > r) {
        r = m.ready[rd];
        ext = m.readyExt[rd] != 0;
    }
    const uint32_t wait = (uint32_t)(r - t);

    // The one-cycle interlocks are charged only when the scoreboard wait is zero, and at most one
    // of RAW and port per instruction.
    if (wait != 0) {
        Stall<m>(KIND_SCORE, op, wait, ext);
    } else {
        bool charged = false;
        const uint32_t prev = *m.prevDest;
        if (prev != 255) {
            // The DSP tests the waited-for registers, so WAITN adds a dependence and NOWAIT
            // removes one; the GPU tests only the RS and RD bits.
            const bool raw = m.dsp ? (waitRs && prev == rs) || (waitRd && prev == rd)
                                   : ((f & RS) && prev == rs) || ((f & RD) && prev == rd);
            if (raw) {
                Stall<m>(KIND_RAW, op, 1, false);
                charged = true;
            } else if ((f & RS) && (f & RD) && prev != rs && prev != rd) {
                Stall<m>(KIND_PORT, op, 1, false);
                charged = true;
            }
        }
        // After a flag-setting instruction, opcodes 1 and 5, and 52 or 53 with a nonzero second
        // field, lose one cycle unless another interlock was already charged.
        if (!charged && *m.prevFlags == 1) {
            const bool readsFlags = op == 1 || op == 5 || ((op == 52 || op == 53) && rd != 0);
            if (readsFlags)
                Stall<m>(KIND_FLAGS, op, 1, false);
        }
    }

    // Extra issue cycles are charged to the core stall even when a wait was already charged.
    const uint32_t extra = ExtraIssue(op);
    if (extra) {
        *m.coreStall += extra;
        *m.stallTotal += extra;
        *m.stallExtra += extra;
    }
}

// Advances the clock by the base cost plus both pending stalls. Example: base 1, core stall 2, bus
// stall 0: the clock moves 3. The instruction's destination and flag-setting then become the state
// for the next CheckUse.
template <const Model &m> inline void Issue(uint32_t op, uint32_t base)
{
    op &= 63;
    (*m.issueTotal)++;
    const uint64_t total = (uint64_t)*m.busStall + *m.coreStall + base;
    *m.ticksTotal += total;
    *m.clock += total;
    const uint32_t rd = *m.second & 31;
    *m.prevDest = (m.flags[op] & WD) ? (uint8_t)rd : 255;
    *m.prevFlags = m.setsFlags[op];
    if (op == 21) {  // a quotient is usable 16 cycles after the divide issued
        m.ready[rd] = *m.clock + 16;
        m.readyExt[rd] = 0;
    }
}

// Now includes the stalls already charged to this instruction, so the access starts after them.
template <const Model &m> inline void MemAccess(uint32_t address, bool isLoad, bool isLong)
{
    const uint32_t a = address & 0xFFFFFF;
    const uint64_t now = *m.clock + *m.coreStall + *m.busStall;
    const uint32_t rd = *m.second & 31;

    // Example: now 50, bus busy until 52: the access starts at 52, the bus is busy until 54, the
    // core stalls 2 cycles and a loaded register is ready at 55.
    if (a >= m.localLow && a <= m.localHigh) {
        const uint64_t old = *m.localBusy;
        const uint64_t start = now > old ? now : old;
        *m.localBusy = start + 2;
        if (isLoad) {
            m.ready[rd] = start + 3;
            m.readyExt[rd] = 0;
        }
        if (now < old) {
            *m.coreStall += (uint32_t)(start - now);
            *m.stallTotal += start - now;
        }
        return;
    }

    (*m.extTotal)++;
    uint64_t *done = m.extDone;
    uint64_t cand;
    // A load starts now if either slot has finished, else when the earlier slot finishes; a store
    // waits for both slots.
    if (isLoad)
        cand = (now >= done[0] || now >= done[1]) ? now : (done[0] < done[1] ? done[0] : done[1]);
    else
        cand = done[0] > done[1] ? done[0] : done[1];
    if (!isLoad && now > cand)
        cand = now;
    // The gateway also limits starts to one every two cycles; any delay beyond now goes to the bus
    // stall.
    const uint64_t start = cand > *m.gate ? cand : *m.gate;
    if (now < start) {
        *m.busStall += (uint32_t)(start - now);
        *m.stallTotal += start - now;
    }
    uint32_t cost;
    if (m.dsp) {
        cost = bus_arbiter_dsp_access(a, isLong ? 1 : 0);
    } else {
        cost = bus_arbiter_charge_access(0, a);
        // A GPU access the arbiter reports as costing nothing is charged 4 cycles.
        if (cost == 0)
            cost = 4;
    }
    const uint64_t fin = start + cost;
    *m.gate = start + 2;
    const int slot = done[1] < done[0] ? 1 : 0;
    // Example: now 10, completions {12, 20}, gate 0, cost 4: the load starts at 12 with 2
    // bus-stall cycles, slot 0 completes at 23, and the register is ready at 23, marked external.
    if (isLoad) {
        done[slot] = fin + 7;
        m.ready[rd] = fin + 7;
        m.readyExt[rd] = 1;
    } else {
        done[slot] = fin + 4;
    }
}

// Clears the timing state only; the counters survive, and the bus stall is left to the caller.
template <const Model &m> inline void Reset()
{
    *m.prevDest = 255;
    *m.clock = 0;
    *m.coreStall = 0;
    *m.gate = 0;
    *m.localBusy = 0;
    *m.prevFlags = 0;
    m.extDone[0] = m.extDone[1] = 0;
    memset(m.ready, 0, 32 * sizeof m.ready[0]);
    memset(m.readyExt, 0, 32);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

void GPUPipeCheckUse(uint32_t opcode)
{
    riscPipeHookCounts.gpuCheckUse++;
    CheckUse<kGpu>(opcode);
}

void DSPPipeCheckUse(uint32_t opcode)
{
    riscPipeHookCounts.dspCheckUse++;
    CheckUse<kDsp>(opcode);
}

void GPUPipeIssue(uint32_t opcode)
{
    riscPipeHookCounts.gpuIssue++;
    // The GPU's base cost comes from its per-opcode cycle table; the DSP's is 1 cycle.
    Issue<kGpu>(opcode, gpu_opcode_cycles[opcode & 63]);
}

void DSPPipeIssue(uint32_t opcode)
{
    riscPipeHookCounts.dspIssue++;
    Issue<kDsp>(opcode, 1);
}

void GPUPipeMemAccess(uint32_t address, int is_load)
{
    riscPipeHookCounts.gpuMemAccess++;
    MemAccess<kGpu>(address, is_load != 0, true);
}

void DSPMemTimed(uint32_t address, int is_load, int is_long)
{
    riscPipeHookCounts.dspMemTimed++;
    // Mode 2 runs the full gateway model; any other mode adds the arbiter's cost straight to the
    // bus stall, with no scoreboard update.
    if (dsp_mem_timed == 2)
        MemAccess<kDsp>(address, is_load != 0, is_long != 0);
    else
        dsp_bus_stall += bus_arbiter_dsp_access(address, is_long);
}

void GPUPipeTimingReset(void) { Reset<kGpu>(); }

void DSPPipeTimingReset(void)
{
    // The DSP reset also zeroes its bus stall.
    Reset<kDsp>();
    dsp_bus_stall = 0;
}

// Zeroes only the statistics, leaving the timing state intact, so counts can restart in the middle
// of a run.
template <const Model &m> void ClearCounters()
{
    *m.issueTotal = *m.ticksTotal = *m.stallTotal = *m.stallScore = *m.stallRaw = 0;
    *m.stallPort = *m.stallFlags = *m.stallExtra = *m.extTotal = 0;
    memset(m.scoreByOp, 0, 64 * sizeof m.scoreByOp[0]);
    memset(m.rawByOp, 0, 64 * sizeof m.rawByOp[0]);
}

void GPUPipeCountersReset(void) { ClearCounters<kGpu>(); }
void DSPPipeCountersReset(void) { ClearCounters<kDsp>(); }
