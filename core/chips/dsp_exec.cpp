// The DSP's execution loops and its time slices. Three loops share one body:
// with memory timing, with breakpoint checks, and plain (the common case,
// which tests for neither, keeps the DSP's program counter, instruction
// fields and register pointer in locals, and is the only one offering idle
// loops to the fast-forward). The choice is made once per call.
#include "chips/dsp_ops.h"

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "debug/gdbstub.h"
#include "m68k/m68kinterface.h"
#include "machine/perf_iface.h"
#include "machine/settings.h"

#include <type_traits>

const uint8_t dsp_opcode_cycles[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // div 9
    1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 3, 3, 1, 1, 1, 1,  // loads, mmult
};

uint32_t dsp_bus_stall = 0;
uint32_t dsp_pipe_core_stall = 0;
int32_t dsp_stall_scale_accum = 0;
uint8_t dsp_mem_timed = 0;
uint64_t dsp_load_wb_fixups = 0;
uint64_t dsp_div_store_fixups = 0;
uint32_t dsp_jr_taken = 0;

uint32_t dsp_exec_opcode_count = 0;
int32_t dspSliceBudget = 0;
int32_t dspSliceSpent = 0;
int32_t dsp_in_exec = 0;
int32_t dsp_releaseTimeSlice_flag = 0;
uint32_t dspSyncToM68KCalls = 0;

enum
{
    PERF_DSP_EXEC = 2,
    PERF_DSP_SYNC = 4,
};

// ---------------------------------------------------------------------------
// Slices

void DSPBeginSlice(int32_t budget)
{
    dspSliceBudget = budget;
    dspSliceSpent = 0;
}

uint32_t DSPSliceRemaining(void)
{
    int32_t left = dspSliceBudget - dspSliceSpent;
    return left > 0 ? (uint32_t)left : 0;
}

void DSPExec(int32_t cycles)
{
    if (cxs.riscPipelineTiming || busArbiter.enabled)
        DSPExecTimed(cycles);
    else if (gdbArmedDSP)
        DSPExecUntimedArmed(cycles);
    else
        DSPExecUntimed(cycles);
}

void DSPSyncToM68K(void)
{
    dspSyncToM68KCalls++;
    if (!(dsp_control & DSP_CTRL_GO) || dsp_in_exec != 0)
        return;
    int64_t owed = (int64_t)m68k_cycles_run() * (int64_t)riscClockScalePct * 2 /
                   (int64_t)JaguarClampClockScalePct(m68kClockScalePct);
    int64_t target = owed < dspSliceBudget ? owed : dspSliceBudget;
    int64_t diff = target - dspSliceSpent;
    if (diff <= 0)
        return;
    dspSliceSpent = (int32_t)target;
    const bool perf = cxPerfActive != 0;
    if (perf)
        CXPerfEnter(PERF_DSP_SYNC);
    DSPExec((int32_t)diff);
    if (perf)
        CXPerfLeave(PERF_DSP_SYNC);
}

void DSPReleaseTimeslice(void) { dsp_releaseTimeSlice_flag = 1; }
void DSPClockScaleReset(void) { dsp_stall_scale_accum = 0; }
void dsp_reset_stats(void) {}

uint32_t DSPTimedCharge(uint32_t opcode, int32_t pct)
{
    uint32_t base;
    if (dsp_mem_timed == 2) {
        DSPPipeIssue(opcode);
        base = dsp_pipe_core_stall + 1;
    } else {
        base = dsp_opcode_cycles[opcode & 63];
    }
    uint32_t b = dsp_bus_stall;
    if (b != 0 && pct != 100)
        b = risc::ScaleStall(b, pct, &dsp_stall_scale_accum);
    dsp_bus_stall = 0;
    dsp_pipe_core_stall = 0;
    return base + b;
}

// ---------------------------------------------------------------------------
// The views of the loops

namespace {

enum LoopKind
{
    LOOP_TIMED,
    LOOP_ARMED,
    LOOP_PLAIN,
};

// The timed and armed loops' view, on the globals: nothing to hand over.
// A taken jump runs its delay-slot instruction through the inline dispatch;
// a jump in the slot nests through the handler table.
struct DspGlobal : dspops::DspCore
{
    static void Load() {}
    static void Flush() {}
    static void Back() {}

    static void ExecSlot(uint32_t op)
    {
        dspops::D p;
        switch (op & 63) {
#define DSP_SLOT_CASE(n, f)               \
    case n:                               \
        if constexpr (n == 52 || n == 53) \
            dsp_executeOpcode(op);        \
        else                              \
            f(p);                         \
        break;
            DSP_OPCODES(DSP_SLOT_CASE)
#undef DSP_SLOT_CASE
        }
    }
};

// The plain loop's view: program counter, instruction fields and register
// pointer live in locals (members of a view that never leaves the loop), so
// the compiler keeps them in host registers and a store into a register or
// local RAM reloads none of them. Everything that can look at or change the
// DSP from outside (the bus, an interrupt, a flags write retiring, a jump
// nested in a delay slot) is reached through Flush() before and Back() after.
struct DspLocal : dspops::DspCore
{
    uint32_t *reg;
    uint32_t pc;
    uint32_t first, second;

    RISC_INLINE void Load()
    {
        reg = dsp_reg;
        pc = dsp_pc;
        first = dsp_opcode_first_parameter;
        second = dsp_opcode_second_parameter;
    }

    RISC_INLINE void Flush()
    {
        dsp_pc = pc;
        dsp_opcode_first_parameter = first;
        dsp_opcode_second_parameter = second;
    }

    // Only a nested jump changes the fields (it reloads them itself).
    RISC_INLINE void Back()
    {
        reg = dsp_reg;
        pc = dsp_pc;
    }

    uint32_t *&Reg() { return reg; }
    uint32_t First() const { return first; }
    uint32_t Second() const { return second; }
    RISC_INLINE void SetFields(uint32_t word)
    {
        first = (word >> 5) & 31;
        second = word & 31;
    }
    uint32_t &Pc() { return pc; }

    RISC_INLINE void Outside()
    {
        dsp_idle_effects++;
        Flush();
    }

    RISC_INLINE uint32_t FetchSlot(uint32_t at)
    {
        const uint32_t o = at - DSP_RAM_BASE;
        if (o <= DSP_RAM_SIZE - 2)
            return dspops::RamWord(o);
        Outside();
        const uint32_t w = DSPReadWord(at, WHO_DSP);
        Back();
        return w;
    }

    RISC_INLINE uint32_t Immediate(uint32_t at)
    {
        const uint32_t o = at - DSP_RAM_BASE;
        if (o <= DSP_RAM_SIZE - 4 && !(o & 1))
            return (dspops::RamWord(o + 2) << 16) | dspops::RamWord(o);
        Outside();
        const uint32_t low = DSPReadWord(at, WHO_DSP);
        const uint32_t v = ((uint32_t)DSPReadWord(at + 2, WHO_DSP) << 16) | low;
        Back();
        return v;
    }

    RISC_INLINE void RetireBeforeSlot()
    {
        if (dspFlagsRetireDelay != 0) {
            dspFlagsRetireDelay = 0;
            DSPUpdateRegisterBanks();
            reg = dsp_reg;
        }
    }

    RISC_INLINE void RetireAfterSlot() { RetireBeforeSlot(); }

    void ExecSlot(uint32_t op);

    // The DSP never takes an interrupt inside a delay slot.
    RISC_INLINE void LeaveSlot(uint32_t target, uint32_t, bool) { pc = target; }
};

RISC_INLINE void DspLocal::ExecSlot(uint32_t op)
{
    DspLocal &p = *this;
    switch (op & 63) {
#define DSP_LOCAL_SLOT_CASE(n, f)                                                   \
    case n:                                                                         \
        if constexpr (n == 52 || n == 53) {                                         \
            Flush();                                                                \
            dsp_executeOpcode(op);                                                  \
            Back();                                                                 \
            first = dsp_opcode_first_parameter;                                     \
            second = dsp_opcode_second_parameter;                                   \
        } else {                                                                    \
            f(p);                                                                   \
        }                                                                           \
        break;
        DSP_OPCODES(DSP_LOCAL_SLOT_CASE)
#undef DSP_LOCAL_SLOT_CASE
    default: __builtin_unreachable();  // all 64 opcodes have a case
    }
}

template <LoopKind K> using View = std::conditional_t<K == LOOP_PLAIN, DspLocal, DspGlobal>;

}  // namespace

// ---------------------------------------------------------------------------
// Fix-ups

namespace {

// An instruction at `addr` whose register gets `value` written over it after
// it has run (load write-back), or the store at `addr` that stores `value`,
// the register's value from before a DIV (divide-store).
struct Pending
{
    uint32_t *reg = nullptr;
    uint32_t addr = 0;
    uint32_t value = 0;
};

inline bool InRamFetch(uint32_t pc) { return pc - DSP_RAM_BASE <= DSP_RAM_SIZE - 2; }

// A load from outside the DSP's window followed by an instruction that
// overwrites the loaded register without reading it: the late load wins.
inline void LoadOverwritePeek(Pending &fix, uint32_t pc, uint32_t *reg)
{
    uint32_t *slot = dsp_ldx_slot;
    dsp_ldx_slot = nullptr;
    if (!InRamFetch(pc))
        return;
    const uint32_t w = dspops::RamWord(pc - DSP_RAM_BASE);
    if (risc::OverwritesWithoutReading(w >> 10, (w >> 5) & 31, w & 31) && &reg[w & 31] == slot)
        fix = {slot, pc, *slot};
}

// DIV into `target` followed by an indexed STORE of that register: the store
// sees the value from before the division.
inline void DivStorePeek(Pending &div, uint32_t pc, uint32_t *reg, uint32_t *target, uint32_t before)
{
    if (!InRamFetch(pc))
        return;
    const uint32_t w = dspops::RamWord(pc - DSP_RAM_BASE);
    const uint32_t op = w >> 10, first = (w >> 5) & 31, second = w & 31;
    uint32_t base;
    switch (op) {
    case 49: case 60: base = 14; break;  // store (r14+n), store (r14+rn)
    case 50: case 61: base = 15; break;  // store (r15+n), store (r15+rn)
    default: return;
    }
    if (&reg[second] == target && second != base && second != first)
        div = {target, pc, before};
}

// ---------------------------------------------------------------------------
// The loops

template <LoopKind K, class V> RISC_INLINE void Execute(V &p, uint32_t op)
{
    if constexpr (K == LOOP_TIMED) {
        dsp_executeOpcodeT(op);
    } else {
        switch (op & 63) {
#define DSP_LOOP_CASE(n, f) \
    case n: f(p); break;
            DSP_OPCODES(DSP_LOOP_CASE)
#undef DSP_LOOP_CASE
        }
    }
}

template <LoopKind K> void Run(int32_t cycles)
{
    const bool perf = cxPerfActive != 0;
    if (perf)
        CXPerfEnter(PERF_DSP_EXEC);
    int32_t armed = K == LOOP_PLAIN ? 0 : gdbArmedDSP;
    dsp_releaseTimeSlice_flag = 0;
    DSPIdleProbeReset();
    dsp_ldx_slot = nullptr;
    dsp_in_exec++;
    const int32_t pct = (int32_t)riscClockScalePct;
    uint8_t mode = 0;
    if constexpr (K == LOOP_TIMED)
        mode = dsp_mem_timed = cxs.riscPipelineTiming ? 2 : 1;
    const bool idleSkip = K == LOOP_PLAIN && cxs.riscIdleSkip && !busArbiter.enabled && !cxs.riscPipelineTiming &&
                          !(dsp_control & 0x18) && !blitMemoRecording;

    // A stopped DSP (the common case of content without sound code) costs
    // no hand-over of the view.
    if (cycles > 0 && (dsp_control & DSP_CTRL_GO)) {
        View<K> p;
        p.Load();
        Pending fix, div;
        do {
            if (!(dsp_control & DSP_CTRL_GO))
                break;
            if (IMASKCleared && dspFlagsRetireDelay == 0) {
                p.Flush();
                DSPHandleIRQsNP();
                IMASKCleared = 0;
                p.Back();
            }
            // Code runs from local RAM, main RAM or ROM; anywhere else the
            // DSP waits for a later call.
            if (!(p.Pc() - DSP_RAM_BASE < DSP_RAM_SIZE || p.Pc() <= 0xE3FFFF))
                break;
            if (K != LOOP_PLAIN && armed && GDBCheckPC(2, p.Pc())) {
                GDBHalt(2, 0, p.Pc());  // the debugger may move PC
                armed = gdbArmedDSP;
            }

            const uint32_t pc = p.Pc();
            const uint32_t off = pc - DSP_RAM_BASE;
            uint32_t word;
            if (off <= DSP_RAM_SIZE - 2) {
                word = dspops::RamWord(off);
            } else {
                dsp_idle_effects++;  // fetched from outside local RAM
                if (K != LOOP_PLAIN) {
                    word = DSPReadWord(pc, WHO_DSP);
                } else if (off == DSP_RAM_SIZE - 1) {
                    word = dspops::RamWord(DSP_RAM_SIZE - 2);
                } else {
                    p.Flush();
                    word = JaguarReadWord(pc & ~1u, WHO_DSP);
                    p.Back();
                }
            }
            const uint32_t op = word >> 10;
            p.SetFields(word);
            p.Pc() = pc + 2;
            dsp_exec_opcode_count++;
            if (K == LOOP_TIMED && mode == 2) {
                dsp_bus_stall = 0;
                dsp_pipe_core_stall = 0;
                DSPPipeCheckUse(op);
            }

            if (div.reg) {
                uint32_t *reg = div.reg;
                div.reg = nullptr;
                if (pc == div.addr && &p.Reg()[p.Second()] == reg) {
                    const uint32_t quotient = *reg;
                    *reg = div.value;
                    Execute<K>(p, op);
                    *reg = quotient;
                    dsp_div_store_fixups++;
                } else {
                    Execute<K>(p, op);
                }
            } else if (op == 21) {
                uint32_t *reg = &p.Reg()[p.Second()];
                const uint32_t before = *reg;
                Execute<K>(p, op);
                DivStorePeek(div, p.Pc(), p.Reg(), reg, before);
            } else {
                Execute<K>(p, op);
            }

            if constexpr (K == LOOP_TIMED)
                cycles = risc::Spend(cycles, DSPTimedCharge(op, pct));
            else
                cycles = risc::Spend(cycles, dsp_opcode_cycles[op]);

            if (fix.reg) {
                if (pc == fix.addr && &p.Reg()[p.Second()] == fix.reg) {
                    *fix.reg = fix.value;
                    dsp_load_wb_fixups++;
                }
                fix.reg = nullptr;
            }
            if (dsp_ldx_slot)
                LoadOverwritePeek(fix, p.Pc(), p.Reg());

            // A taken backward JR or JUMP (or one to itself) may close an idle
            // loop, if it lies in local RAM: a fetch from anywhere else is an
            // outside access, so no loop closed there is ever skipped.
            if (idleSkip && (op == 53 || op == 52) && p.Pc() <= pc && pc - DSP_RAM_BASE < DSP_RAM_SIZE) {
                p.Flush();
                cycles = DSPIdleOffer(cycles, p.Pc(), pc, op == 53);
                p.Back();
            }

            if (dspFlagsRetireDelay != 0 && --dspFlagsRetireDelay == 0) {
                DSPUpdateRegisterBanks();
                p.Reg() = dsp_reg;
            }
        } while (cycles > 0 || fix.reg || div.reg);
        p.Flush();
    }

    dsp_in_exec = dsp_in_exec > 0 ? dsp_in_exec - 1 : 0;
    if (perf)
        CXPerfLeave(PERF_DSP_EXEC);
}

}  // namespace

void DSPExecTimed(int32_t cycles) { Run<LOOP_TIMED>(cycles); }
void DSPExecUntimedArmed(int32_t cycles) { Run<LOOP_ARMED>(cycles); }
void DSPExecUntimed(int32_t cycles) { Run<LOOP_PLAIN>(cycles); }
