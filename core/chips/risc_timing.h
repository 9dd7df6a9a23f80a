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
// Zero the diagnostic counters (processor reset only; the model resets of
// GPUPipeTimingReset and DSPPipeTimingReset leave them alone).
void GPUPipeCountersReset(void);
void DSPPipeCountersReset(void);

// Register use per opcode: 1 reads Rs, 2 reads Rd, 4 writes Rd; DSP only: 8
// the Rd read is not waited for, 16 the register numbered by the first field
// is waited for.
extern const uint8_t gpu_pipe_flags[64];
extern const uint8_t dsp_pipe_flags[64];
// 1: the opcode sets the flags for the model's flag interlock.
extern const uint8_t gpu_pipe_sets_flags[64];
extern const uint8_t dsp_pipe_sets_flags[64];

// Model state, in model clock cycles. Scoreboards are indexed by register
// number only: a bank switch does not move ready times.
extern uint64_t gpu_pipe_clock, dsp_pipe_clock;
extern uint64_t gpu_reg_ready[32], dsp_reg_ready[32];
extern uint8_t gpu_reg_ready_ext[32], dsp_reg_ready_ext[32];  // 1: the wait is for an external load
extern uint64_t gpu_local_busy_until, dsp_local_busy_until;
extern uint64_t gpu_gate_issue_free, dsp_gate_issue_free;
extern uint64_t gpu_ext_done[2], dsp_ext_done[2];  // the two outstanding external transactions
extern uint8_t gpu_pipe_prev_dest, dsp_pipe_prev_dest;  // 255: none
extern uint8_t gpu_pipe_prev_flags, dsp_pipe_prev_flags;

// Diagnostic counters.
extern uint64_t gpu_pipe_issue_total, gpu_pipe_ticks_total, gpu_pipe_stall_total, gpu_pipe_stall_score,
    gpu_pipe_stall_raw, gpu_pipe_stall_port, gpu_pipe_stall_flags, gpu_pipe_stall_extra, gpu_pipe_ext_total,
    gpu_pipe_score_by_op[64], gpu_pipe_raw_by_op[64];
extern uint64_t dsp_pipe_issue_total, dsp_pipe_ticks_total, dsp_pipe_stall_total, dsp_pipe_stall_score,
    dsp_pipe_stall_raw, dsp_pipe_stall_port, dsp_pipe_stall_flags, dsp_pipe_stall_extra, dsp_pipe_ext_total,
    dsp_pipe_score_by_op[64], dsp_pipe_raw_by_op[64];

// Calls of the model's hooks, for diagnostics.
struct RiscPipeHookCounts
{
    uint32_t gpuCheckUse, gpuMemAccess, gpuIssue;
    uint32_t dspCheckUse, dspMemTimed, dspIssue;
};
extern RiscPipeHookCounts riscPipeHookCounts;

// ---------------------------------------------------------------------------
// Idle-loop fast-forward

// Forget the loop under probe and the rejections that rest on nothing the
// probe can check again (start of every call).
void GPUIdleProbeReset(void);
void DSPIdleProbeReset(void);
// Offered after a taken JR at most 30 bytes backward; returns the budget
// left, the argument itself when nothing is skipped.
int32_t GPUIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr);
int32_t DSPIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr);
// Put a loop (head, closing JR) into the memo of rejected loops, which is not
// probed again during the same execution call. Called from outside, the
// rejection records nothing and lasts for that call only.
void gpu_idle_memo_reject(uint32_t head, uint32_t jr);
void dsp_idle_memo_reject(uint32_t head, uint32_t jr);

// Exact-repeat detector, for loops the probe above does not take: at a taken
// backward JR or JUMP, a loop whose iteration left every register of both
// banks, the flags, the accumulator, the divide remainder, the matrix
// pointer and G_HIDATA as they were, stored nothing and read nothing outside
// local RAM repeats itself exactly; whole iterations are skipped up to the
// budget. The proof is kept across calls while nothing is stored, read from
// outside or written into local RAM (`*_idle_effects` unchanged).
int32_t GPUIdleRepeatProbe(int32_t cycles, uint32_t head, uint32_t jump);
int32_t DSPIdleRepeatProbe(int32_t cycles, uint32_t head, uint32_t jump);
// Called at a taken backward jump (target at or before the jump): the probe
// above for a short JR, then the exact-repeat detector when the probe has
// nothing to do with the loop.
int32_t GPUIdleOffer(int32_t cycles, uint32_t head, uint32_t jump, bool jr);
int32_t DSPIdleOffer(int32_t cycles, uint32_t head, uint32_t jump, bool jr);

// Bumped by every store of the processor, every read (instruction fetches
// included) outside its local RAM and every write into its local RAM from
// elsewhere (bus, state load, reset).
extern uint32_t gpu_idle_effects, dsp_idle_effects;

#define RISC_REPEAT_MEMO_SIZE 8

struct RiscRepeatState
{
    uint8_t stage;   // 0 nothing, 1 snapshot taken, 2 proven
    uint8_t misses;  // snapshots that did not repeat, this call
    uint32_t head, jump;
    uint32_t regs[64];  // bank 0, then bank 1
    uint8_t z, n, c, bank;
    uint64_t acc;
    uint32_t remain, matrixPointer, hidata;
    uint32_t effects, count, jrTaken;
    int32_t cycles;
    // Proven: per iteration.
    int32_t d;
    uint32_t ops, jrs;
    // Loops rejected in this call.
    uint32_t memoHead[RISC_REPEAT_MEMO_SIZE], memoJump[RISC_REPEAT_MEMO_SIZE];
    uint32_t memoCount, memoNext;
    uint32_t lastHead, lastJump;  // the last loop found in or put into the memo
};
extern RiscRepeatState gpu_repeat_state, dsp_repeat_state;
extern uint32_t gpu_idle_repeat_fires, gpu_idle_repeat_iters, gpu_idle_repeat_opcodes, gpu_idle_repeat_rejects;
extern uint32_t dsp_idle_repeat_fires, dsp_idle_repeat_iters, dsp_idle_repeat_opcodes, dsp_idle_repeat_rejects;

#define RISC_IDLE_BODY_MAX 16  // 15 instructions before the JR and its delay slot
#define RISC_IDLE_MEMO_SIZE 16
#define RISC_IDLE_CODE_MAX 17  // words from the loop head to the delay slot

// A loop body as the probe decodes it.
struct RiscIdleBody
{
    uint8_t idx[RISC_IDLE_BODY_MAX];   // opcode
    uint8_t p1[RISC_IDLE_BODY_MAX];    // first field
    uint8_t p2[RISC_IDLE_BODY_MAX];    // second field
    uint32_t imm[RISC_IDLE_BODY_MAX];  // MOVEI's value
    uint8_t count;
    int8_t intJr;             // DSP: index of an inner forward JR, or -1
    uint8_t intFrom, intTo;   // DSP: entries the inner JR skips
};

// What a rejected loop rested on, checked when a later call meets the loop
// again: its code words, the register bank it ran in, and the data it read
// (the registers it reads and does not write, and the long around every
// load's address, which came from those registers or from constants), and
// for the last, that no interrupt was taken since. A rejection with
// `codeBytes` 0 recorded nothing and is dropped at the next call.
#define RISC_IDLE_INPUTS_MAX 8
struct RiscIdleReject
{
    uint32_t call;  // the call (or interrupt) after which it was last found to hold
    uint32_t irqs;  // interrupts taken before the rejection
    uint8_t bank;   // 0xFF: rests on its code alone
    uint8_t codeBytes;
    uint8_t loads, inputs;
    uint8_t code[2 * RISC_IDLE_CODE_MAX];
    uint32_t loadAt[RISC_IDLE_BODY_MAX], loadValue[RISC_IDLE_BODY_MAX];  // the aligned long read
    uint8_t inputReg[RISC_IDLE_INPUTS_MAX];  // physical numbers
    uint32_t inputValue[RISC_IDLE_INPUTS_MAX];
};

// A loop the probe proved in an earlier call, with what one iteration did
// then. A later call, or the same one after an interrupt, checks one
// interpreted iteration against it instead of proving the loop again. It is
// dropped when its code words change or when the register bank it ran in is
// no longer the current one; a reset or a state load drops it too.
struct RiscIdleKept
{
    uint8_t valid;
    uint8_t bank;
    uint8_t codeBytes;
    uint32_t head, jr;
    uint8_t code[2 * RISC_IDLE_CODE_MAX];  // as local RAM held them, head first
    RiscIdleBody body;
    int32_t d;          // budget per iteration
    uint32_t n, j;      // instructions and taken JRs per iteration
    int32_t delta[64];  // every register's step, physical order
    uint64_t moving;    // bit r: register r steps
    int32_t now[64];    // the registers it was proven on, physical order
    // Registers the body writes and reads, physical numbers. Without an
    // interrupt, an iteration that ran the body's instructions changed no
    // other register, and the analysis depends on no other value.
    uint64_t writes, reads;
};

// One processor's probe: the loop under probe, its two snapshots (registers
// in physical order, bank 0 then bank 1), the decoded body, the memo of
// rejected loops and the loop kept from an earlier call.
struct RiscIdleState
{
    uint8_t idleProbeStage;  // 0 idle, 1 first snapshot taken, 2 second taken
    uint8_t idleProbeRecheck;  // stage 1 checks one iteration against the kept loop
    uint32_t idleProbeHead, idleProbeJr;

    int32_t idleProbeS0[64], idleProbeS1[64];
    uint8_t idleProbeFz0, idleProbeFn0, idleProbeFc0;
    uint8_t idleProbeFz1, idleProbeFn1, idleProbeFc1;
    uint32_t idleProbeOpc0, idleProbeOpc1;
    int32_t idleProbeCyc0, idleProbeCyc1;
    uint8_t idleProbeBank;
    uint64_t idleProbeLdxFix;
    uint64_t idleProbeDivFix;                // DSP
    uint32_t idleProbeJrt0, idleProbeJrt1;   // DSP

    RiscIdleBody idleBody;

    uint32_t idleMemoHead[RISC_IDLE_MEMO_SIZE], idleMemoJr[RISC_IDLE_MEMO_SIZE];
    uint32_t idleMemoCount;  // 0-16
    uint32_t idleMemoNext;   // 0-15, the slot written next
    uint32_t idleMemoLastHead, idleMemoLastJr;  // last pair found or inserted in this call
    RiscIdleReject idleMemoWhy[RISC_IDLE_MEMO_SIZE];
    uint32_t idleMemoTransient;  // entries to drop at the next call (an upper bound)
    uint32_t idleCall;       // execution calls and interrupts so far
    uint32_t idleIrqs;       // interrupts taken so far
    uint32_t idleProbeIrqs;  // idleIrqs at the first snapshot
    uint8_t idleProbeDone;  // the last offer ended in the memo or at the gate

    RiscIdleKept idleKept;
};
extern RiscIdleState gpu_idle_state;
extern RiscIdleState dsp_idle_state;

// Drops the proofs of idle loops: whatever they rested on may have changed
// (reset, state load).
inline void RiscForgetIdleProof(RiscRepeatState &state, RiscIdleState &probe, uint32_t &effects)
{
    state.stage = 0;
    probe.idleKept.valid = 0;
    probe.idleMemoCount = 0;
    probe.idleMemoNext = 0;
    probe.idleMemoTransient = 0;
    effects++;
}

// An interrupt is being taken: whatever its handler changes may make a
// rejected loop skippable, and an iteration it runs in is no iteration of
// the loop. Every rejection is checked again where it is next met, as in a
// new call; only those that rest on their code alone still hold.
inline void RiscIdleInterrupted(RiscIdleState &probe)
{
    probe.idleIrqs++;
    probe.idleCall++;
    probe.idleMemoLastHead = probe.idleMemoLastJr = 1;  // matches no loop
}

// Admitted opcodes of a loop body (bit n: opcode n).
extern const uint64_t gpu_idle_whitelist;
extern const uint64_t dsp_idle_whitelist;

// Diagnostic counters: skips done, iterations and instructions skipped, loops
// put into the memo.
extern uint32_t gpu_idle_skip_fires, gpu_idle_skip_iters, gpu_idle_skip_opcodes, gpu_idle_skip_rejects;
extern uint32_t dsp_idle_skip_fires, dsp_idle_skip_iters, dsp_idle_skip_opcodes, dsp_idle_skip_rejects;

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
