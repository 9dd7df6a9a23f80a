// The DSP's 64 instruction handlers, shared by the execution loops and
// dsp_executeOpcode. DSP_OPCODES names the handler of every opcode for both.
// JUMP and JR come in two flavours: the untimed one runs its delay slot
// through dsp_executeOpcode, the timed one through dsp_executeOpcodeT.
#pragma once

#include "chips/dsp.h"
#include "chips/risc_flow.h"
#include "chips/risc_isa.h"
#include "chips/risc_timing.h"
#include "machine/jaguar.h"

void dsp_executeOpcodeT(uint32_t opcode);

namespace dspops {

extern uint32_t slotNesting;

inline bool Local(uint32_t a) { return a - DSP_RAM_BASE < DSP_RAM_SIZE; }

inline uint32_t RamLong(uint32_t offset)
{
    const uint8_t *m = dsp_ram_8 + offset;
    return ((uint32_t)m[0] << 24) | ((uint32_t)m[1] << 16) | ((uint32_t)m[2] << 8) | m[3];
}

// Every store of the DSP's own goes through here or leaves local RAM.
inline void SetRamLong(uint32_t offset, uint32_t v)
{
    dsp_idle_effects++;
    uint8_t *m = dsp_ram_8 + offset;
    m[0] = (uint8_t)(v >> 24);
    m[1] = (uint8_t)(v >> 16);
    m[2] = (uint8_t)(v >> 8);
    m[3] = (uint8_t)v;
}

inline uint32_t RamWord(uint32_t offset) { return (dsp_ram_8[offset] << 8) | dsp_ram_8[offset + 1]; }

// An access outside local RAM, for the idle-loop fast-forward.
inline void Outside() { dsp_idle_effects++; }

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

    static bool Taken(uint32_t cc) { return dsp_branch_condition_table[risc::FlagIndex<DspCore>() * 32 + cc]; }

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

    static void ExecSlot(uint32_t op);  // defined below, after the table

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

inline uint32_t Quick() { return (uint32_t)dsp_convert_zero[dsp_opcode_first_parameter]; }

// Local RAM is read as longs: a byte or word load returns the whole long.
RISC_INLINE void Loadb()
{
    uint32_t a = risc::Rs<D>();
    uint32_t *rd = &risc::Rd<D>();
    if (Local(a)) {
        *rd = RamLong((a - DSP_RAM_BASE) & ~3u);
        return;
    }
    Outside();
    *rd = JaguarReadByte(a, WHO_DSP);
    NoteLoad(a, rd);
}

RISC_INLINE void Loadw()
{
    uint32_t a = risc::Rs<D>();
    uint32_t *rd = &risc::Rd<D>();
    if (Local(a)) {
        *rd = RamLong((a - DSP_RAM_BASE) & ~3u);
        return;
    }
    Outside();
    *rd = JaguarReadWord(a & ~1u, WHO_DSP);
    NoteLoad(a, rd);
}

// The DSP's own long read at a long-aligned address.
RISC_INLINE void LoadLongAt(uint32_t a)
{
    uint32_t *rd = &risc::Rd<D>();
    if (Local(a)) {
        *rd = RamLong(a - DSP_RAM_BASE);
        return;
    }
    Outside();
    *rd = DSPReadLong(a, WHO_DSP);
    NoteLoad(a, rd);
}

RISC_INLINE void Load() { LoadLongAt(risc::Rs<D>() & ~3u); }
RISC_INLINE void LoadR14n() { LoadLongAt((dsp_reg[14] & ~3u) + 4 * Quick()); }
RISC_INLINE void LoadR15n() { LoadLongAt((dsp_reg[15] & ~3u) + 4 * Quick()); }
RISC_INLINE void LoadR14rn() { LoadLongAt((dsp_reg[14] + risc::Rs<D>()) & ~3u); }
RISC_INLINE void LoadR15rn() { LoadLongAt((dsp_reg[15] + risc::Rs<D>()) & ~3u); }

// Byte and word stores into local RAM write a zero-extended long at the
// long-aligned address.
RISC_INLINE void Storeb()
{
    uint32_t a = risc::Rs<D>();
    uint32_t v = risc::Rd<D>() & 0xFF;
    if (Local(a))
        SetRamLong((a - DSP_RAM_BASE) & ~3u, v);
    else
        Outside(), JaguarWriteByte(a, (uint8_t)v, WHO_DSP);
}

RISC_INLINE void Storew()
{
    uint32_t a = risc::Rs<D>();
    uint32_t v = risc::Rd<D>() & 0xFFFF;
    if (Local(a))
        SetRamLong((a - DSP_RAM_BASE) & ~3u, v);
    else
        Outside(), JaguarWriteWord(a & ~1u, (uint16_t)v, WHO_DSP);
}

RISC_INLINE void StoreLongAt(uint32_t a)
{
    uint32_t v = risc::Rd<D>();
    if (Local(a))
        SetRamLong(a - DSP_RAM_BASE, v);
    else
        Outside(), DSPWriteLong(a, v, WHO_DSP);
}

RISC_INLINE void Store() { StoreLongAt(risc::Rs<D>() & ~3u); }
RISC_INLINE void StoreR14n() { StoreLongAt((dsp_reg[14] & ~3u) + 4 * Quick()); }
RISC_INLINE void StoreR15n() { StoreLongAt((dsp_reg[15] & ~3u) + 4 * Quick()); }
RISC_INLINE void StoreR14rn() { StoreLongAt((dsp_reg[14] + risc::Rs<D>()) & ~3u); }
RISC_INLINE void StoreR15rn() { StoreLongAt((dsp_reg[15] + risc::Rs<D>()) & ~3u); }

// Opcode 62 has no instruction on the DSP and changes nothing.
RISC_INLINE void Illegal() {}

}  // namespace dspops

// X(opcode, handler) for all 64 DSP opcodes.
#define DSP_OPCODES(X)                                                                                    \
    X(0, risc::Add<dspops::D>) X(1, risc::Addc<dspops::D>) X(2, risc::Addq<dspops::D>)                    \
    X(3, risc::Addqt<dspops::D>) X(4, risc::Sub<dspops::D>) X(5, risc::Subc<dspops::D>)                   \
    X(6, risc::Subq<dspops::D>) X(7, risc::Subqt<dspops::D>) X(8, risc::Neg<dspops::D>)                   \
    X(9, risc::And<dspops::D>) X(10, risc::Or<dspops::D>) X(11, risc::Xor<dspops::D>)                     \
    X(12, risc::Not<dspops::D>) X(13, risc::Btst<dspops::D>) X(14, risc::Bset<dspops::D>)                 \
    X(15, risc::Bclr<dspops::D>) X(16, risc::Mult<dspops::D>) X(17, risc::Imult<dspops::D>)               \
    X(18, risc::Imultn<dspops::D>) X(19, risc::Resmac<dspops::D>) X(20, risc::Imacn<dspops::D>)           \
    X(21, risc::Div<dspops::D>) X(22, risc::Abs<dspops::D>) X(23, risc::Sh<dspops::D>)                    \
    X(24, risc::Shlq<dspops::D>) X(25, risc::Shrq<dspops::D>) X(26, risc::Sha<dspops::D>)                 \
    X(27, risc::Sharq<dspops::D>) X(28, risc::Ror<dspops::D>) X(29, risc::Rorq<dspops::D>)                \
    X(30, risc::Cmp<dspops::D>) X(31, risc::Cmpq<dspops::D>) X(32, risc::Subqmod<dspops::D>)              \
    X(33, risc::Sat16s<dspops::D>) X(34, risc::Move<dspops::D>) X(35, risc::Moveq<dspops::D>)             \
    X(36, risc::Moveta<dspops::D>) X(37, risc::Movefa<dspops::D>) X(38, risc::Movei<dspops::D>)           \
    X(39, dspops::Loadb) X(40, dspops::Loadw) X(41, dspops::Load) X(42, risc::Sat32s<dspops::D>)          \
    X(43, dspops::LoadR14n) X(44, dspops::LoadR15n) X(45, dspops::Storeb) X(46, dspops::Storew)           \
    X(47, dspops::Store) X(48, risc::Mirror<dspops::D>) X(49, dspops::StoreR14n)                          \
    X(50, dspops::StoreR15n) X(51, risc::MovePc<dspops::D>) X(52, risc::Jump<dspops::D>)                  \
    X(53, risc::Jr<dspops::D>) X(54, risc::Mmult<dspops::D>) X(55, risc::Mtoi<dspops::D>)                 \
    X(56, risc::Normi<dspops::D>) X(57, risc::Nop<dspops::D>) X(58, dspops::LoadR14rn)                    \
    X(59, dspops::LoadR15rn) X(60, dspops::StoreR14rn) X(61, dspops::StoreR15rn) X(62, dspops::Illegal)   \
    X(63, risc::Addqmod<dspops::D>)

inline void dspops::DspCore::ExecSlot(uint32_t op) { dsp_executeOpcode(op); }
