// The DSP's 64 instruction handlers, shared by the execution loops and
// dsp_executeOpcode. DSP_OPCODES names the handler of every opcode for both.
// JUMP and JR come in three flavours: the untimed loops run the delay slot
// through their own inline dispatch, dsp_executeOpcode through its table and
// the timed loop through dsp_executeOpcodeT.
#pragma once

#include "chips/dsp.h"
#include "chips/risc_flow.h"
#include "chips/risc_isa.h"
#include "chips/risc_timing.h"
#include "machine/jaguar.h"

#include <string.h>

void dsp_executeOpcodeT(uint32_t opcode);

namespace dspops {

extern uint32_t slotNesting;

inline bool Local(uint32_t a) { return a - DSP_RAM_BASE < DSP_RAM_SIZE; }

// Local RAM is big-endian; a long or word moves as one host access.
inline uint32_t RamLong(uint32_t offset)
{
    uint32_t v;
    memcpy(&v, dsp_ram_8 + offset, 4);
    return __builtin_bswap32(v);
}

// Every store of the DSP's own goes through here or leaves local RAM.
inline void SetRamLong(uint32_t offset, uint32_t v)
{
    dsp_idle_effects++;
    const uint32_t be = __builtin_bswap32(v);
    memcpy(dsp_ram_8 + offset, &be, 4);
}

inline uint32_t RamWord(uint32_t offset)
{
    uint16_t v;
    memcpy(&v, dsp_ram_8 + offset, 2);
    return __builtin_bswap16(v);
}

// The DSP's globals as a view for the shared handlers. Outside() comes
// before an access outside local RAM (the idle-loop fast-forward counts
// it), Back() after it.
struct DspCore
{
    static constexpr bool kDsp = true;
    static constexpr uint32_t kRamBase = DSP_RAM_BASE;
    static uint32_t *&Reg() { return dsp_reg; }
    static uint32_t *&Alt() { return dsp_alternate_reg; }
    static uint8_t &Z() { return dsp_flag_z; }
    static uint8_t &N() { return dsp_flag_n; }
    static uint8_t &C() { return dsp_flag_c; }
    static uint32_t &First() { return dsp_opcode_first_parameter; }
    static uint32_t &Second() { return dsp_opcode_second_parameter; }
    static void SetFields(uint32_t word)
    {
        dsp_opcode_first_parameter = (word >> 5) & 31;
        dsp_opcode_second_parameter = word & 31;
    }
    static uint64_t &Acc() { return dsp_acc; }
    static uint32_t &DivControl() { return dsp_div_control; }
    static uint32_t &Remain() { return dsp_remain; }
    static const int32_t *ConvertZero() { return dsp_convert_zero; }
    static uint32_t &Modulo() { return dsp_modulo; }
    static const uint16_t *MirrorTable() { return mirror_table; }

    static uint32_t &Pc() { return dsp_pc; }
    static const uint8_t *Ram() { return dsp_ram_8; }
    static const uint32_t *Bank1() { return dsp_reg_bank_1; }
    static uint32_t &MatrixControl() { return dsp_matrix_control; }
    static uint32_t &MatrixPointer() { return dsp_pointer_to_matrix; }
    static uint32_t &SlotNesting() { return slotNesting; }

    static void Outside() { dsp_idle_effects++; }
    static void Back() {}

    static bool Taken(uint32_t cc)
    {
        DspCore p;
        return dsp_branch_condition_table[risc::FlagIndex(p) * 32 + cc];
    }

    static uint32_t FetchSlot(uint32_t pc)
    {
        uint32_t o = pc - DSP_RAM_BASE;
        if (o <= DSP_RAM_SIZE - 2)
            return RamWord(o);
        Outside();
        return DSPReadWord(pc, WHO_DSP);
    }

    // Both words through the DSP's own word read; local RAM answers directly.
    static uint32_t Immediate(uint32_t pc)
    {
        uint32_t o = pc - DSP_RAM_BASE;
        if (o <= DSP_RAM_SIZE - 4 && !(o & 1))
            return (RamWord(o + 2) << 16) | RamWord(o);
        Outside();
        uint32_t low = DSPReadWord(pc, WHO_DSP);
        return ((uint32_t)DSPReadWord(pc + 2, WHO_DSP) << 16) | low;
    }

    static void RetireBeforeSlot()
    {
        if (dspFlagsRetireDelay != 0) {
            dspFlagsRetireDelay = 0;
            DSPUpdateRegisterBanks();
        }
    }

    static void RetireAfterSlot() { RetireBeforeSlot(); }

    static void EnterSlot(uint32_t target, uint32_t op, bool jr)
    {
        if (jr) {
            dsp_jr_taken++;
            dsp_exec_opcode_count++;
        }
    }

    static void ExecSlot(uint32_t op) { dsp_executeOpcode(op); }

    // The DSP never takes an interrupt inside a delay slot.
    static void LeaveSlot(uint32_t target, uint32_t op, bool jr) { dsp_pc = target; }
};

// The timed loop's jumps: the slot runs with memory timing, is counted for
// JUMP too, and in pipeline mode is checked before issue and charged after.
struct DspTimedCore : DspCore
{
    static void EnterSlot(uint32_t target, uint32_t op, bool jr)
    {
        if (jr)
            dsp_jr_taken++;
        dsp_exec_opcode_count++;
        if (dsp_mem_timed == 2)
            DSPPipeCheckUse(op);
    }

    static void ExecSlot(uint32_t op) { dsp_executeOpcodeT(op); }

    static void LeaveSlot(uint32_t target, uint32_t op, bool jr)
    {
        dsp_pc = target;
        if (dsp_mem_timed == 2) {
            uint32_t extra = jr ? 4 : 3;
            dsp_pipe_core_stall += extra;
            dsp_pipe_stall_total += extra;
        }
    }
};

using D = DspCore;

// ---------------------------------------------------------------------------
// Memory access

// A load from outside the DSP's own window completes late (load write-back
// fix-up of the execution loops).
RISC_INLINE void NoteLoad(uint32_t address, uint32_t *rd)
{
    if ((address & 0xFFFFFF) - 0xF1A000 >= 0x4000)
        dsp_ldx_slot = rd;
}

// Local RAM is read as longs: a byte or word load returns the whole long.
template <class P> RISC_INLINE void Loadb(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t *rd = &risc::Rd(p);
    if (Local(a)) {
        *rd = RamLong((a - DSP_RAM_BASE) & ~3u);
        return;
    }
    p.Outside();
    const uint32_t v = JaguarReadByte(a, WHO_DSP);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

template <class P> RISC_INLINE void Loadw(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t *rd = &risc::Rd(p);
    if (Local(a)) {
        *rd = RamLong((a - DSP_RAM_BASE) & ~3u);
        return;
    }
    p.Outside();
    const uint32_t v = JaguarReadWord(a & ~1u, WHO_DSP);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

// The DSP's own long read at a long-aligned address.
template <class P> RISC_INLINE void LoadLongAt(P &p, uint32_t a)
{
    uint32_t *rd = &risc::Rd(p);
    if (Local(a)) {
        *rd = RamLong(a - DSP_RAM_BASE);
        return;
    }
    p.Outside();
    const uint32_t v = DSPReadLong(a, WHO_DSP);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

template <class P> RISC_INLINE void Load(P &p) { LoadLongAt(p, risc::Rs(p) & ~3u); }
template <class P> RISC_INLINE void LoadR14n(P &p) { LoadLongAt(p, (p.Reg()[14] & ~3u) + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void LoadR15n(P &p) { LoadLongAt(p, (p.Reg()[15] & ~3u) + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void LoadR14rn(P &p) { LoadLongAt(p, (p.Reg()[14] + risc::Rs(p)) & ~3u); }
template <class P> RISC_INLINE void LoadR15rn(P &p) { LoadLongAt(p, (p.Reg()[15] + risc::Rs(p)) & ~3u); }

// Byte and word stores into local RAM write a zero-extended long at the
// long-aligned address.
template <class P> RISC_INLINE void Storeb(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t v = risc::Rd(p) & 0xFF;
    if (Local(a)) {
        SetRamLong((a - DSP_RAM_BASE) & ~3u, v);
        return;
    }
    p.Outside();
    JaguarWriteByte(a, (uint8_t)v, WHO_DSP);
    p.Back();
}

template <class P> RISC_INLINE void Storew(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t v = risc::Rd(p) & 0xFFFF;
    if (Local(a)) {
        SetRamLong((a - DSP_RAM_BASE) & ~3u, v);
        return;
    }
    p.Outside();
    JaguarWriteWord(a & ~1u, (uint16_t)v, WHO_DSP);
    p.Back();
}

template <class P> RISC_INLINE void StoreLongAt(P &p, uint32_t a)
{
    uint32_t v = risc::Rd(p);
    if (Local(a)) {
        SetRamLong(a - DSP_RAM_BASE, v);
        return;
    }
    p.Outside();
    DSPWriteLong(a, v, WHO_DSP);
    p.Back();
}

template <class P> RISC_INLINE void Store(P &p) { StoreLongAt(p, risc::Rs(p) & ~3u); }
template <class P> RISC_INLINE void StoreR14n(P &p) { StoreLongAt(p, (p.Reg()[14] & ~3u) + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void StoreR15n(P &p) { StoreLongAt(p, (p.Reg()[15] & ~3u) + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void StoreR14rn(P &p) { StoreLongAt(p, (p.Reg()[14] + risc::Rs(p)) & ~3u); }
template <class P> RISC_INLINE void StoreR15rn(P &p) { StoreLongAt(p, (p.Reg()[15] + risc::Rs(p)) & ~3u); }

// Opcode 62 has no instruction on the DSP and changes nothing.
template <class P> RISC_INLINE void Illegal(P &) {}

}  // namespace dspops

// X(opcode, handler) for all 64 DSP opcodes.
#define DSP_OPCODES(X)                                                                                       \
    X(0, risc::Add) X(1, risc::Addc) X(2, risc::Addq) X(3, risc::Addqt) X(4, risc::Sub) X(5, risc::Subc)     \
    X(6, risc::Subq) X(7, risc::Subqt) X(8, risc::Neg) X(9, risc::And) X(10, risc::Or) X(11, risc::Xor)      \
    X(12, risc::Not) X(13, risc::Btst) X(14, risc::Bset) X(15, risc::Bclr) X(16, risc::Mult)                 \
    X(17, risc::Imult) X(18, risc::Imultn) X(19, risc::Resmac) X(20, risc::Imacn) X(21, risc::Div)           \
    X(22, risc::Abs) X(23, risc::Sh) X(24, risc::Shlq) X(25, risc::Shrq) X(26, risc::Sha) X(27, risc::Sharq) \
    X(28, risc::Ror) X(29, risc::Rorq) X(30, risc::Cmp) X(31, risc::Cmpq) X(32, risc::Subqmod)               \
    X(33, risc::Sat16s) X(34, risc::Move) X(35, risc::Moveq) X(36, risc::Moveta) X(37, risc::Movefa)         \
    X(38, risc::Movei) X(39, dspops::Loadb) X(40, dspops::Loadw) X(41, dspops::Load) X(42, risc::Sat32s)     \
    X(43, dspops::LoadR14n) X(44, dspops::LoadR15n) X(45, dspops::Storeb) X(46, dspops::Storew)              \
    X(47, dspops::Store) X(48, risc::Mirror) X(49, dspops::StoreR14n) X(50, dspops::StoreR15n)               \
    X(51, risc::MovePc) X(52, risc::Jump) X(53, risc::Jr) X(54, risc::Mmult) X(55, risc::Mtoi)               \
    X(56, risc::Normi) X(57, risc::Nop) X(58, dspops::LoadR14rn) X(59, dspops::LoadR15rn)                    \
    X(60, dspops::StoreR14rn) X(61, dspops::StoreR15rn) X(62, dspops::Illegal) X(63, risc::Addqmod)

