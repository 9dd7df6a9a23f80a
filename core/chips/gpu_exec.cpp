// The GPU's execution loop and its time slices: the budget the field loop
// hands out per slice, the catch-up to the 68000, the per-instruction cycle
// charge and the load write-back fix-up.
#include "chips/gpu_ops.h"

#include "blitter/blitter.h"
#include "chips/tom.h"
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

// The plain loop's view of the GPU: program counter, instruction fields,
// register pointer and budget live in locals (members of a view that never
// leaves the loop), so the compiler keeps them in host registers and a store
// into a register or local RAM reloads none of them; the flags and the
// instruction count stay in their globals. Everything that can look at or
// change the GPU from outside (the bus, an interrupt, a flags write
// retiring, the idle-loop fast-forward) is reached through Flush() before
// and Back() after.
//
// The budget is split in two: `cycles`, counted down per instruction, and
// `held`, which Back() takes the whole of `cycles` into. The loop then sees
// its count run out after the instruction and runs the checks it keeps for
// that moment; the budget itself is always cycles + held.
template <bool kDirect> struct GpuFast
{
    static constexpr bool kDsp = false;
    static constexpr uint32_t kRamBase = GPU_RAM_BASE;

    uint32_t *reg;
    uint32_t pc;
    uint32_t fields;  // the executing instruction's word: its first and second fields
    uint32_t nesting;
    int32_t cycles, held;
    uint32_t jumpFrom;  // where the last JR or JUMP started
    uint32_t effects;   // outside accesses not yet added to gpu_idle_effects

    RISC_INLINE void Load()
    {
        reg = gpu_reg;
        pc = gpu_pc;
        fields = gpu_opcode_first_parameter << 5 | gpu_opcode_second_parameter;
    }

    // Within an instruction cycles + held is the budget at its start.
    RISC_INLINE void Flush()
    {
        gpu_idle_effects += effects;
        effects = 0;
        gpu_pc = pc;
        gpu_opcode_first_parameter = First();
        gpu_opcode_second_parameter = Second();
        gpuExecSliceRemaining = cycles + held;
    }

    // Only a nested jump changes the fields (it reloads them itself).
    RISC_INLINE void Back()
    {
        reg = gpu_reg;
        pc = gpu_pc;
        Hold();
    }

    RISC_INLINE void Hold()
    {
        held += cycles;
        cycles = 0;
    }

    uint32_t *&Reg() { return reg; }
    static uint32_t *&Alt() { return gpu_alternate_reg; }
    static uint8_t &Z() { return gpu_flag_z; }
    static uint8_t &N() { return gpu_flag_n; }
    static uint8_t &C() { return gpu_flag_c; }
    uint32_t First() const { return (fields >> 5) & 31; }
    uint32_t Second() const { return fields & 31; }
    void SetFields(uint32_t word) { fields = word; }
    static uint32_t &Acc() { return gpu_acc; }
    static uint32_t &DivControl() { return gpu_div_control; }
    static uint32_t &Remain() { return gpu_remain; }
    static const int32_t *ConvertZero() { return gpu_convert_zero; }

    uint32_t &Pc() { return pc; }
    static const uint8_t *Ram() { return gpu_ram_8; }
    static const uint32_t *Bank1() { return gpu_reg_bank_1; }
    static uint32_t &MatrixControl() { return gpu_matrix_control; }
    static uint32_t &MatrixPointer() { return gpu_pointer_to_matrix; }
    uint32_t &SlotNesting() { return nesting; }

    RISC_INLINE void Outside()
    {
        gpu_idle_effects++;
        Flush();
    }

    // Main RAM straight from the loop: nothing there looks at the GPU.
    static RISC_INLINE bool ReadRam(uint32_t a, uint32_t *v) { return JaguarReadLongRam(a, v); }
    static RISC_INLINE bool WriteRam(uint32_t a, uint32_t v) { return JaguarWriteLongRam(a, v); }

    // The blitter's registers as GPUReadLong and GPUWriteLong hand them over,
    // when the access only reads or stores them (no launch, no busy time).
    static RISC_INLINE bool ReadRegister(uint32_t a, uint32_t *v)
    {
        const uint32_t p = a & 0xFFFFFF;
        if (p - BLITTER_WINDOW > BLITTER_WINDOW_LAST_LONG || blitMemoMode || blitMemoRecording ||
            !BlitterReadLongQuiet(p, v))
            return false;
        tomLastRequester = WHO_GPU;
        return true;
    }

    static RISC_INLINE bool WriteRegister(uint32_t a, uint32_t v)
    {
        const uint32_t p = a & 0xFFFFFF;
        if (p - BLITTER_WINDOW > BLITTER_WINDOW_LAST_LONG || blitMemoMode || !BlitterWriteLongQuiet(p, v))
            return false;
        tomLastRequester = WHO_GPU;
        return true;
    }

    // A load from main RAM completes late: the loop's checks are due only
    // when the next instruction overwrites the register without reading it
    // (in a delay slot the next instruction is not known yet).
    RISC_INLINE void LateLoad(uint32_t *rd)
    {
        if (nesting == 0) {
            const uint32_t o = pc - GPU_RAM_BASE;
            if (o > GPU_RAM_SIZE - 2)
                return;
            const uint32_t w = gpuops::RamWord(o);
            if (!risc::OverwritesWithoutReading(w >> 10, (w >> 5) & 31, w & 31) || &reg[w & 31] != rd)
                return;
        }
        gpu_ldx_slot = rd;
        Hold();
    }
    static RISC_INLINE void Charge(uint32_t, int) {}

    RISC_INLINE bool Taken(uint32_t cc) { return risc::kBranchConditions[risc::FlagIndex(*this) * 32 + cc]; }

    // Code in main RAM (or its mirrors) is read straight when nothing
    // observes the fetch: this loop runs without bus timing or breakpoints,
    // and kDirect says the blit memo does not look either. An odd address
    // takes the bus's way. The repeat detector still counts the fetch as an
    // outside access.
    static RISC_INLINE bool Straight(uint32_t at) { return kDirect && (at & 0x800001) == 0; }

    static RISC_INLINE uint32_t MainRamWord(uint32_t at)
    {
        uint16_t v;
        memcpy(&v, jagMemSpace + (at & (JAG_RAM_SIZE - 1)), sizeof v);
        return __builtin_bswap16(v);
    }

    RISC_INLINE bool MainWord(uint32_t at, uint32_t *w)
    {
        if (!Straight(at))
            return false;
        *w = MainRamWord(at);
        effects++;
        return true;
    }

    RISC_INLINE uint32_t FetchSlot(uint32_t at)
    {
        const uint32_t o = at - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 2)
            return gpuops::RamWord(o);
        uint32_t w;
        if (MainWord(at, &w))
            return w;
        Outside();
        w = GPUReadWord(at, WHO_GPU);
        Back();
        return w;
    }

    RISC_INLINE uint32_t Immediate(uint32_t at)
    {
        const uint32_t o = at - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 4)
            return (gpuops::RamWord(o + 2) << 16) | gpuops::RamWord(o);
        if (Straight(at) && Straight(at + 2)) {
            effects++;
            return MainRamWord(at + 2) << 16 | MainRamWord(at);  // the second word may wrap to RAM's start
        }
        Outside();
        const uint32_t low = GPUReadWord(at, WHO_GPU);
        const uint32_t v = ((uint32_t)GPUReadWord(at + 2, WHO_GPU) << 16) | low;
        Back();
        return v;
    }

    RISC_INLINE void RetireBeforeSlot()
    {
        if (gpuFlagsRetireDelay != 0) {
            Flush();
            gpuops::G::RetireBeforeSlot();
            Back();
        }
    }

    RISC_INLINE void RetireAfterSlot()
    {
        if (gpuFlagsRetireDelay != 0 || gpuFlagsIRQPending) {
            Flush();
            gpuops::G::RetireAfterSlot();
            Back();
        }
    }

    static RISC_INLINE void EnterSlot(uint32_t target, uint32_t, bool)
    {
        gpu_in_delay_slot = 1;
        gpu_ds_branch_target = target;
        gpu_ds_irq_dispatched = 0;
    }

    void ExecSlot(uint32_t op);

    RISC_INLINE void LeaveSlot(uint32_t target, uint32_t, bool)
    {
        gpu_in_delay_slot = 0;
        // An interrupt taken in the slot has already left for its vector.
        if (!gpu_ds_irq_dispatched)
            pc = target;
    }
};

// A jump in a delay slot nests: it runs through the handler table on the
// globals, which the view has handed over.
__attribute__((noinline)) void NestedJump(uint32_t nesting, uint32_t op)
{
    gpuops::slotNesting = nesting;
    executeOpcode(op);
    gpuops::slotNesting = 0;
}

template <bool kDirect> RISC_INLINE void GpuFast<kDirect>::ExecSlot(uint32_t op)
{
    GpuFast &p = *this;
    switch (op & 63) {
#define GPU_SLOT_CASE(n, f)                                                         \
    case n:                                                                         \
        if constexpr (n == 52 || n == 53) {                                         \
            Flush();                                                                \
            NestedJump(nesting, op);                                                \
            Back();                                                                 \
            fields = gpu_opcode_first_parameter << 5 | gpu_opcode_second_parameter; \
        } else {                                                                    \
            f(p);                                                                   \
        }                                                                           \
        break;
        GPU_OPCODES(GPU_SLOT_CASE)
#undef GPU_SLOT_CASE
    default: __builtin_unreachable();  // all 64 opcodes have a case
    }
}

// Only a jump in local RAM can close a loop the fast-forward skips: the
// probe takes loops in local RAM alone, and a fetch from anywhere else is an
// outside access, which keeps the repeat detector from ever proving a loop
// that makes one. Other backward jumps are not offered at all (offering them
// would only cut short the watch on a loop in local RAM).
RISC_INLINE bool IdleCandidate(uint32_t jump) { return jump - GPU_RAM_BASE < GPU_RAM_SIZE; }

// The common case, chosen once per call: no timing model, no clock scaling,
// no breakpoints, no delay slot in progress. Per instruction it fetches,
// dispatches and counts a cycle; the checks of the general loop below (late
// load write-back, bus stall, a flags write retiring, the end of the run,
// an idle loop) wait for the count to run out, which the view makes happen
// after an instruction that went outside local RAM and after a taken
// backward jump, and the loop itself while one of them is still pending.
template <bool kIdleSkip, bool kDirect> int32_t RunPlain(int32_t budget)
{
    GpuFast<kDirect> p;
    p.Load();
    p.nesting = 0;
    p.cycles = budget;
    p.held = 0;
    p.jumpFrom = 0;
    p.effects = 0;
    if (gpuFlagsRetireDelay != 0)
        p.Hold();

    // Load write-back fix-up waiting for the instruction at fixAddr; fixHere
    // says the instruction run next starts there.
    uint32_t *fixReg = nullptr;
    uint32_t fixAddr = 0, fixValue = 0;
    bool fixHere = false;
    int32_t cycles = budget;

    if (budget > 0) {
        for (;;) {
            {
                const uint32_t pc = p.pc;
                const uint32_t off = pc - GPU_RAM_BASE;
                uint16_t word;
                if (__builtin_expect(off <= GPU_RAM_SIZE - 2, 1)) {
                    word = (uint16_t)gpuops::RamWord(off);
                } else {
                    uint32_t w;
                    if (!p.MainWord(pc, &w)) {
                        p.Outside();
                        w = GPUReadWord(pc, WHO_GPU);
                        p.Back();
                    }
                    word = (uint16_t)w;
                }
                gpu_instruction = word;
                p.fields = word;
                gpu_exec_opcode_count++;
                p.pc = pc + 2;

                switch ((word >> 10) & 63) {
#define GPU_PLAIN_CASE(n, f)                               \
    case n:                                                \
        if constexpr (kIdleSkip && (n == 52 || n == 53)) { \
            const uint32_t from = p.pc - 2;                \
            f(p);                                          \
            p.jumpFrom = from;                             \
            if (p.pc <= from && IdleCandidate(from))       \
                p.Hold();                                  \
        } else {                                           \
            f(p);                                          \
        }                                                  \
        break;
                    GPU_OPCODES(GPU_PLAIN_CASE)
#undef GPU_PLAIN_CASE
                default: __builtin_unreachable();  // all 64 opcodes have a case
                }
            }

            if (__builtin_expect(--p.cycles > 0, 1))
                continue;

            // The budget at the start of the instruction.
            cycles = p.cycles + 1 + p.held;
            p.cycles = cycles;
            p.held = 0;
            const uint32_t op = gpu_instruction >> 10;

            if (fixReg) {
                if (fixHere && &p.reg[p.Second()] == fixReg) {
                    *fixReg = fixValue;
                    gpu_load_wb_fixups++;
                }
                fixReg = nullptr;
            }
            if (gpu_ldx_slot) {
                uint32_t *slot = gpu_ldx_slot;
                gpu_ldx_slot = nullptr;
                const uint32_t next = p.pc, noff = next - GPU_RAM_BASE;
                if (noff <= GPU_RAM_SIZE - 2) {
                    const uint32_t w = gpuops::RamWord(noff);
                    if (risc::OverwritesWithoutReading(w >> 10, (w >> 5) & 31, w & 31) && &p.reg[w & 31] == slot) {
                        fixReg = slot;
                        fixAddr = next;
                        fixValue = *slot;
                    }
                }
            }

            // Without a timing model only the blitter's busy time stalls
            // (GPUChargeBusStall) and the core stall stays 0.
            const uint32_t b = gpu_bus_stall;
            if (b == 0) {
                cycles -= cycles != INT32_MIN;
            } else {
                gpu_bus_stall = 0;
                cycles = risc::Spend(cycles, (int64_t)b + 1);
            }

            if (gpuFlagsRetireDelay != 0 && --gpuFlagsRetireDelay == 0) {
                p.Flush();
                GPUUpdateRegisterBanks();
                if (gpuFlagsIRQPending) {
                    gpuFlagsIRQPending = 0;
                    GPUHandleIRQs();
                }
                p.Back();
            }

            // A taken backward JR or JUMP (or one to itself) may close an idle loop.
            if (kIdleSkip && (op == 53 || op == 52) && p.pc <= p.jumpFrom && IdleCandidate(p.jumpFrom)) {
                p.Flush();
                cycles = GPUIdleOffer(cycles, p.pc, p.jumpFrom, op == 53);
                p.Back();
            }

            // The loop also ends after an instruction that set SINGLE_STEP.
            if (!(cycles > 0 || fixReg) || (gpu_control & (GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP)) != GPU_CTRL_GO) {
                p.Flush();
                break;
            }
            fixHere = p.pc == fixAddr;
            p.cycles = cycles;
            p.held = 0;
            if (fixReg || gpuFlagsRetireDelay != 0)
                p.Hold();
        }
    }
    return cycles;
}

// The general loop, on the globals: memory timing, the pipeline model,
// clock scaling and breakpoints.
int32_t RunGeneral(int32_t cycles, uint8_t timed, int32_t pct, int32_t armed, bool idleSkip)
{
    gpuops::G p;
    // Load write-back fix-up waiting for the instruction at fixAddr.
    uint32_t *fixReg = nullptr;
    uint32_t fixAddr = 0, fixValue = 0;

    // The loop also ends after an instruction that set SINGLE_STEP.
    while ((cycles > 0 || fixReg) && (gpu_control & (GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP)) == GPU_CTRL_GO) {
        gpuExecSliceRemaining = cycles;
        if (armed && GDBCheckPC(1, gpu_pc)) {
            GDBHalt(1, 0, gpu_pc);
            armed = gdbArmedGPU;
        }

        const uint32_t pc = gpu_pc;
        const uint32_t off = pc - GPU_RAM_BASE;
        uint32_t word;
        if (off <= GPU_RAM_SIZE - 2) {
            word = gpuops::RamWord(off);
        } else {
            p.Outside();
            word = GPUReadWord(pc, WHO_GPU);
        }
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
    case n: f(p); break;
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
    if (timed == 0 && pct == 100 && !armed && gpuops::slotNesting == 0) {
        // The plain loop clears the stall inputs after a charge instead of
        // before every instruction: nothing left over may reach the first.
        gpu_bus_stall = 0;
        gpu_pipe_core_stall = 0;
        if (Runnable()) {
            // The blit memo keeps its flags for the whole call.
            const bool direct = !blitMemoRecording && !blitMemoMode;
            if (idleSkip)
                direct ? RunPlain<true, true>(cycles) : RunPlain<true, false>(cycles);
            else
                direct ? RunPlain<false, true>(cycles) : RunPlain<false, false>(cycles);
        }
    } else {
        RunGeneral(cycles, timed, pct, armed, idleSkip);
    }

    gpu_mem_timed = outerTimed;
    gpu_in_exec = gpu_in_exec > 0 ? gpu_in_exec - 1 : 0;
    if (perf)
        CXPerfLeave(PERF_GPU_EXEC);
}
