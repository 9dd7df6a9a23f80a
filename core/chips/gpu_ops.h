// The GPU's 64 instruction handlers, shared by the execution loop (which
// carries them inline in a switch) and executeOpcode (which dispatches them
// through a table for delay-slot instructions). One list, GPU_OPCODES, names
// the handler of every opcode for both.
#pragma once

#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/risc_flow.h"
#include "chips/risc_isa.h"
#include "chips/risc_timing.h"
#include "machine/jaguar.h"

namespace gpuops {

extern uint32_t slotNesting;

inline bool Local(uint32_t a) { return a - GPU_RAM_BASE < GPU_RAM_SIZE; }

inline uint32_t RamLong(uint32_t offset)
{
    const uint8_t *m = gpu_ram_8 + offset;
    return ((uint32_t)m[0] << 24) | ((uint32_t)m[1] << 16) | ((uint32_t)m[2] << 8) | m[3];
}

// Every store of the GPU's own goes through here or leaves local RAM.
inline void SetRamLong(uint32_t offset, uint32_t v)
{
    gpu_idle_effects++;
    uint8_t *m = gpu_ram_8 + offset;
    m[0] = (uint8_t)(v >> 24);
    m[1] = (uint8_t)(v >> 16);
    m[2] = (uint8_t)(v >> 8);
    m[3] = (uint8_t)v;
}

inline uint32_t RamWord(uint32_t offset) { return (gpu_ram_8[offset] << 8) | gpu_ram_8[offset + 1]; }

// An access outside local RAM, for the idle-loop fast-forward.
inline void Outside() { gpu_idle_effects++; }

inline uint32_t FetchOutside(uint32_t pc)
{
    Outside();
    return GPUReadWord(pc, WHO_GPU);
}

struct GpuCore
{
    static constexpr bool kDsp = false;
    static constexpr uint32_t kRamBase = GPU_RAM_BASE;
    static uint32_t *&Reg() { return gpu_reg; }
    static uint32_t *&Alt() { return gpu_alternate_reg; }
    static uint8_t &Z() { return gpu_flag_z; }
    static uint8_t &N() { return gpu_flag_n; }
    static uint8_t &C() { return gpu_flag_c; }
    static uint32_t &First() { return gpu_opcode_first_parameter; }
    static uint32_t &Second() { return gpu_opcode_second_parameter; }
    static uint32_t &Acc() { return gpu_acc; }
    static uint32_t &DivControl() { return gpu_div_control; }
    static uint32_t &Remain() { return gpu_remain; }
    static const int32_t *ConvertZero() { return gpu_convert_zero; }

    static uint32_t &Pc() { return gpu_pc; }
    static const uint8_t *Ram() { return gpu_ram_8; }
    static const uint32_t *Bank1() { return gpu_reg_bank_1; }
    static uint32_t &MatrixControl() { return gpu_matrix_control; }
    static uint32_t &MatrixPointer() { return gpu_pointer_to_matrix; }
    static uint32_t &SlotNesting() { return slotNesting; }

    static bool Taken(uint32_t cc)
    {
        uint32_t f = risc::FlagIndex<GpuCore>();
        const uint8_t *t = branch_condition_table;
        return t ? t[f * 32 + cc] : risc::BranchTaken(f, cc);
    }

    static uint32_t FetchSlot(uint32_t pc)
    {
        uint32_t o = pc - GPU_RAM_BASE;
        return o <= GPU_RAM_SIZE - 2 ? RamWord(o) : FetchOutside(pc);
    }

    static uint32_t Immediate(uint32_t pc)
    {
        uint32_t o = pc - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 4)
            return (RamWord(o + 2) << 16) | RamWord(o);
        Outside();
        uint32_t low = GPUReadWord(pc, WHO_GPU);
        return ((uint32_t)GPUReadWord(pc + 2, WHO_GPU) << 16) | low;
    }

    static void RetireBeforeSlot()
    {
        if (gpuFlagsRetireDelay != 0) {
            gpuFlagsRetireDelay = 0;
            GPUUpdateRegisterBanks();
        }
    }

    static void RetireAfterSlot()
    {
        if (gpuFlagsRetireDelay != 0) {
            gpuFlagsRetireDelay = 0;
            GPUUpdateRegisterBanks();
            if (gpuFlagsIRQPending) {
                gpuFlagsIRQPending = 0;
                GPUHandleIRQs();
            }
        } else if (gpuFlagsIRQPending) {
            GPUUpdateRegisterBanks();
            gpuFlagsIRQPending = 0;
            GPUHandleIRQs();
        }
    }

    static void EnterSlot(uint32_t target, uint32_t op, bool jr)
    {
        gpu_in_delay_slot = 1;
        gpu_ds_branch_target = target;
        gpu_ds_irq_dispatched = 0;
        if (gpu_mem_timed == 2)
            GPUPipeCheckUse(op);
    }

    static void ExecSlot(uint32_t op) { executeOpcode(op); }

    static void LeaveSlot(uint32_t target, uint32_t op, bool jr)
    {
        gpu_in_delay_slot = 0;
        // An interrupt taken in the slot has already left for its vector.
        if (!gpu_ds_irq_dispatched)
            gpu_pc = target;
        if (gpu_mem_timed == 2) {
            const uint32_t extra = gpu_opcode_cycles[op] + (jr ? 3 : 2);
            gpu_pipe_core_stall += extra;
            gpu_pipe_stall_total += extra;
        }
    }
};

using G = GpuCore;

// ---------------------------------------------------------------------------
// Memory access

// Bus time of a load or store that does not go straight to local RAM.
RISC_INLINE void Charge(uint32_t address, int isLoad)
{
    if (gpu_mem_timed == 2)
        GPUPipeMemAccess(address, isLoad);
    else if (gpu_mem_timed)
        gpu_bus_stall += bus_arbiter_charge_access(0, address);
}

// A load from outside the GPU's own window completes late (load write-back
// fix-up of the execution loop).
RISC_INLINE void NoteLoad(uint32_t address, uint32_t *rd)
{
    if ((address & 0xFFFFFF) - 0xF02000 >= 0x2000)
        gpu_ldx_slot = rd;
}

inline uint32_t Quick() { return (uint32_t)gpu_convert_zero[gpu_opcode_first_parameter]; }

// Local RAM is read as longs: a byte or word load returns the whole long.
RISC_INLINE void Loadb()
{
    uint32_t a = risc::Rs<G>();
    uint32_t *rd = &risc::Rd<G>();
    if (Local(a)) {
        *rd = RamLong((a - GPU_RAM_BASE) & ~3u);
        return;
    }
    Outside();
    Charge(a, 1);
    *rd = JaguarReadByte(a, WHO_GPU);
    NoteLoad(a, rd);
}

RISC_INLINE void Loadw()
{
    uint32_t a = risc::Rs<G>();
    uint32_t *rd = &risc::Rd<G>();
    if (Local(a)) {
        *rd = RamLong((a - GPU_RAM_BASE) & ~3u);
        return;
    }
    Outside();
    Charge(a, 1);
    *rd = JaguarReadWord(a, WHO_GPU);
    NoteLoad(a, rd);
}

// LOAD, and the R14/R15 forms: the long at a, local RAM taken at a AND NOT 3.
RISC_INLINE void LoadLongAt(uint32_t a)
{
    uint32_t *rd = &risc::Rd<G>();
    Charge(a, 1);
    if (Local(a)) {
        *rd = RamLong((a - GPU_RAM_BASE) & ~3u);
        return;
    }
    Outside();
    *rd = GPUReadLong(a, WHO_GPU);
    NoteLoad(a, rd);
}

RISC_INLINE void Load() { LoadLongAt(risc::Rs<G>() & ~3u); }
RISC_INLINE void LoadR14n() { LoadLongAt(gpu_reg[14] + 4 * Quick()); }
RISC_INLINE void LoadR15n() { LoadLongAt(gpu_reg[15] + 4 * Quick()); }
RISC_INLINE void LoadR14rn() { LoadLongAt(gpu_reg[14] + risc::Rs<G>()); }
RISC_INLINE void LoadR15rn() { LoadLongAt(gpu_reg[15] + risc::Rs<G>()); }

// LOADP: the high long into G_HIDATA, the low long into Rd.
RISC_INLINE void Loadp()
{
    uint32_t a = risc::Rs<G>();
    uint32_t *rd = &risc::Rd<G>();
    if (Local(a)) {
        uint32_t o = (a - GPU_RAM_BASE) & ~7u;
        gpu_hidata = RamLong(o);
        *rd = RamLong(o + 4);
        return;
    }
    Outside();
    Charge(a, 1);
    gpu_hidata = GPUReadLong(a, WHO_GPU);
    *rd = GPUReadLong(a + 4, WHO_GPU);
    NoteLoad(a, rd);
}

// Byte and word stores into local RAM write a zero-extended long starting at
// the (even) address; near the end of the RAM the long goes to the bus.
RISC_INLINE void Storeb()
{
    uint32_t a = risc::Rs<G>();
    uint32_t v = risc::Rd<G>() & 0xFF;
    if (Local(a)) {
        uint32_t o = a - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 4)
            SetRamLong(o, v);
        else
            Outside(), JaguarWriteLong(a, v, WHO_GPU);
        return;
    }
    Outside();
    Charge(a, 0);
    JaguarWriteByte(a, (uint8_t)v, WHO_GPU);
}

RISC_INLINE void Storew()
{
    uint32_t a = risc::Rs<G>();
    uint32_t v = risc::Rd<G>() & 0xFFFF;
    if (Local(a)) {
        uint32_t o = (a & ~1u) - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 4)
            SetRamLong(o, v);
        else
            Outside(), JaguarWriteLong(a & ~1u, v, WHO_GPU);
        return;
    }
    Outside();
    Charge(a, 0);
    JaguarWriteWord(a, (uint16_t)v, WHO_GPU);
}

RISC_INLINE void Store()
{
    uint32_t a = risc::Rs<G>();
    uint32_t v = risc::Rd<G>();
    if (Local(a)) {
        SetRamLong((a - GPU_RAM_BASE) & ~3u, v);
        return;
    }
    Outside();
    Charge(a, 0);
    GPUWriteLong(a, v, WHO_GPU);
}

RISC_INLINE void StoreLongAt(uint32_t a)
{
    uint32_t v = risc::Rd<G>();
    Charge(a, 0);
    if (Local(a))
        SetRamLong((a - GPU_RAM_BASE) & ~3u, v);
    else
        Outside(), GPUWriteLong(a, v, WHO_GPU);
}

RISC_INLINE void StoreR14n() { StoreLongAt(gpu_reg[14] + 4 * Quick()); }
RISC_INLINE void StoreR15n() { StoreLongAt(gpu_reg[15] + 4 * Quick()); }
RISC_INLINE void StoreR14rn() { StoreLongAt(gpu_reg[14] + risc::Rs<G>()); }
RISC_INLINE void StoreR15rn() { StoreLongAt(gpu_reg[15] + risc::Rs<G>()); }

// STOREP: G_HIDATA to the phrase's first long, Rd to its second.
RISC_INLINE void Storep()
{
    uint32_t b = risc::Rs<G>() & ~7u;
    uint32_t v = risc::Rd<G>();
    Charge(b, 0);
    uint32_t o = b - GPU_RAM_BASE;
    if (o <= GPU_RAM_SIZE - 8) {
        SetRamLong(o, gpu_hidata);
        SetRamLong(o + 4, v);
        return;
    }
    Outside();
    GPUWriteLong(b, gpu_hidata, WHO_GPU);
    GPUWriteLong(b + 4, v, WHO_GPU);
}

// ---------------------------------------------------------------------------
// Handlers whose names would not fit the list below.

RISC_INLINE void Sat8() { risc::SatUnsigned<G, 0xFF>(); }
RISC_INLINE void Sat16() { risc::SatUnsigned<G, 0xFFFF>(); }
RISC_INLINE void Sat24() { risc::SatUnsigned<G, 0xFFFFFF>(); }

}  // namespace gpuops

// X(opcode, handler) for all 64 GPU opcodes.
#define GPU_OPCODES(X)                                                                                   \
    X(0, risc::Add<gpuops::G>) X(1, risc::Addc<gpuops::G>) X(2, risc::Addq<gpuops::G>)                   \
    X(3, risc::Addqt<gpuops::G>) X(4, risc::Sub<gpuops::G>) X(5, risc::Subc<gpuops::G>)                  \
    X(6, risc::Subq<gpuops::G>) X(7, risc::Subqt<gpuops::G>) X(8, risc::Neg<gpuops::G>)                  \
    X(9, risc::And<gpuops::G>) X(10, risc::Or<gpuops::G>) X(11, risc::Xor<gpuops::G>)                    \
    X(12, risc::Not<gpuops::G>) X(13, risc::Btst<gpuops::G>) X(14, risc::Bset<gpuops::G>)                \
    X(15, risc::Bclr<gpuops::G>) X(16, risc::Mult<gpuops::G>) X(17, risc::Imult<gpuops::G>)              \
    X(18, risc::Imultn<gpuops::G>) X(19, risc::Resmac<gpuops::G>) X(20, risc::Imacn<gpuops::G>)          \
    X(21, risc::Div<gpuops::G>) X(22, risc::Abs<gpuops::G>) X(23, risc::Sh<gpuops::G>)                   \
    X(24, risc::Shlq<gpuops::G>) X(25, risc::Shrq<gpuops::G>) X(26, risc::Sha<gpuops::G>)                \
    X(27, risc::Sharq<gpuops::G>) X(28, risc::Ror<gpuops::G>) X(29, risc::Rorq<gpuops::G>)               \
    X(30, risc::Cmp<gpuops::G>) X(31, risc::Cmpq<gpuops::G>) X(32, gpuops::Sat8) X(33, gpuops::Sat16)    \
    X(34, risc::Move<gpuops::G>) X(35, risc::Moveq<gpuops::G>) X(36, risc::Moveta<gpuops::G>)            \
    X(37, risc::Movefa<gpuops::G>) X(38, risc::Movei<gpuops::G>) X(39, gpuops::Loadb)                    \
    X(40, gpuops::Loadw) X(41, gpuops::Load) X(42, gpuops::Loadp) X(43, gpuops::LoadR14n)                \
    X(44, gpuops::LoadR15n) X(45, gpuops::Storeb) X(46, gpuops::Storew) X(47, gpuops::Store)             \
    X(48, gpuops::Storep) X(49, gpuops::StoreR14n) X(50, gpuops::StoreR15n)                              \
    X(51, risc::MovePc<gpuops::G>) X(52, risc::Jump<gpuops::G>) X(53, risc::Jr<gpuops::G>)               \
    X(54, risc::Mmult<gpuops::G>) X(55, risc::Mtoi<gpuops::G>) X(56, risc::Normi<gpuops::G>)             \
    X(57, risc::Nop<gpuops::G>) X(58, gpuops::LoadR14rn) X(59, gpuops::LoadR15rn)                        \
    X(60, gpuops::StoreR14rn) X(61, gpuops::StoreR15rn) X(62, gpuops::Sat24) X(63, risc::Pack<gpuops::G>)
