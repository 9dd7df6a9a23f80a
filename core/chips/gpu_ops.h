// The GPU's 64 instruction handlers, shared by the execution loops (which
// carry them inline in a switch, each on its own view of the GPU) and
// executeOpcode (which dispatches them on the globals through a table, for
// single steps and jumps nested in a delay slot). One list, GPU_OPCODES,
// names the handler of every opcode for all of them.
#pragma once

#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/risc_flow.h"
#include "chips/risc_isa.h"
#include "chips/risc_timing.h"
#include "machine/jaguar.h"

#include <string.h>

namespace gpuops {

extern uint32_t slotNesting;

inline bool Local(uint32_t a) { return a - GPU_RAM_BASE < GPU_RAM_SIZE; }

// Local RAM is big-endian; a long or word moves as one host access.
inline uint32_t RamLong(uint32_t offset)
{
    uint32_t v;
    memcpy(&v, gpu_ram_8 + offset, 4);
    return __builtin_bswap32(v);
}

// Every store of the GPU's own goes through here or leaves local RAM.
inline void SetRamLong(uint32_t offset, uint32_t v)
{
    gpu_idle_effects++;
    const uint32_t be = __builtin_bswap32(v);
    memcpy(gpu_ram_8 + offset, &be, 4);
}

inline uint32_t RamWord(uint32_t offset)
{
    uint16_t v;
    memcpy(&v, gpu_ram_8 + offset, 2);
    return __builtin_bswap16(v);
}

// The GPU's globals as a view for the shared handlers. A view also says
// what surrounds an access outside local RAM: Outside() before it (the
// idle-loop fast-forward counts it) and Back() after it, Charge() for its
// bus time.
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
    static void SetFields(uint32_t word)
    {
        gpu_opcode_first_parameter = (word >> 5) & 31;
        gpu_opcode_second_parameter = word & 31;
    }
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

    static void Outside() { gpu_idle_effects++; }
    static void Back() {}

    // A view may reach main RAM directly (true when it did, without counting
    // the access); this one always goes through the bus.
    static bool ReadRam(uint32_t, uint32_t *) { return false; }
    static bool WriteRam(uint32_t, uint32_t) { return false; }
    static void LateLoad(uint32_t *) {}
    // Likewise the blitter's register file, when the access only reads or
    // stores it.
    static bool ReadRegister(uint32_t, uint32_t *) { return false; }
    static bool WriteRegister(uint32_t, uint32_t) { return false; }

    // Bus time of a load or store that does not go straight to local RAM.
    static void Charge(uint32_t address, int isLoad)
    {
        if (gpu_mem_timed == 2)
            GPUPipeMemAccess(address, isLoad);
        else if (gpu_mem_timed)
            gpu_bus_stall += bus_arbiter_charge_access(0, address);
    }

    static bool Taken(uint32_t cc)
    {
        GpuCore p;
        uint32_t f = risc::FlagIndex(p);
        const uint8_t *t = branch_condition_table;
        return t ? t[f * 32 + cc] : risc::BranchTaken(f, cc);
    }

    static uint32_t FetchSlot(uint32_t pc)
    {
        uint32_t o = pc - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 2)
            return RamWord(o);
        Outside();
        return GPUReadWord(pc, WHO_GPU);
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

// A load from outside the GPU's own window completes late (load write-back
// fix-up of the execution loop).
RISC_INLINE void NoteLoad(uint32_t address, uint32_t *rd)
{
    if ((address & 0xFFFFFF) - 0xF02000 >= 0x2000)
        gpu_ldx_slot = rd;
}

// Local RAM is read as longs: a byte or word load returns the whole long.
template <class P> RISC_INLINE void Loadb(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t *rd = &risc::Rd(p);
    if (Local(a)) {
        *rd = RamLong((a - GPU_RAM_BASE) & ~3u);
        return;
    }
    p.Outside();
    p.Charge(a, 1);
    const uint32_t v = JaguarReadByte(a, WHO_GPU);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

template <class P> RISC_INLINE void Loadw(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t *rd = &risc::Rd(p);
    if (Local(a)) {
        *rd = RamLong((a - GPU_RAM_BASE) & ~3u);
        return;
    }
    p.Outside();
    p.Charge(a, 1);
    const uint32_t v = JaguarReadWord(a, WHO_GPU);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

// LOAD, and the R14/R15 forms: the long at a, local RAM taken at a AND NOT 3.
template <class P> RISC_INLINE void LoadLongAt(P &p, uint32_t a)
{
    uint32_t *rd = &risc::Rd(p);
    p.Charge(a, 1);
    if (Local(a)) {
        *rd = RamLong((a - GPU_RAM_BASE) & ~3u);
        return;
    }
    uint32_t ram;
    if (p.ReadRam(a, &ram)) {
        gpu_idle_effects++;
        *rd = ram;
        p.LateLoad(rd);  // main RAM is outside the GPU's window
        return;
    }
    if (p.ReadRegister(a, &ram)) {
        gpu_idle_effects++;
        *rd = ram;  // inside the window: on time
        return;
    }
    p.Outside();
    const uint32_t v = GPUReadLong(a, WHO_GPU);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

template <class P> RISC_INLINE void Load(P &p) { LoadLongAt(p, risc::Rs(p) & ~3u); }
template <class P> RISC_INLINE void LoadR14n(P &p) { LoadLongAt(p, p.Reg()[14] + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void LoadR15n(P &p) { LoadLongAt(p, p.Reg()[15] + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void LoadR14rn(P &p) { LoadLongAt(p, p.Reg()[14] + risc::Rs(p)); }
template <class P> RISC_INLINE void LoadR15rn(P &p) { LoadLongAt(p, p.Reg()[15] + risc::Rs(p)); }

// LOADP: the high long into G_HIDATA, the low long into Rd.
template <class P> RISC_INLINE void Loadp(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t *rd = &risc::Rd(p);
    if (Local(a)) {
        uint32_t o = (a - GPU_RAM_BASE) & ~7u;
        gpu_hidata = RamLong(o);
        *rd = RamLong(o + 4);
        return;
    }
    uint32_t hi, lo;
    if (p.ReadRam(a, &hi) && p.ReadRam(a + 4, &lo)) {
        gpu_idle_effects++;
        gpu_hidata = hi;
        *rd = lo;
        p.LateLoad(rd);  // main RAM is outside the GPU's window
        return;
    }
    p.Outside();
    p.Charge(a, 1);
    gpu_hidata = GPUReadLong(a, WHO_GPU);
    const uint32_t v = GPUReadLong(a + 4, WHO_GPU);
    p.Back();
    *rd = v;
    NoteLoad(a, rd);
}

// Byte and word stores into local RAM write a zero-extended long starting at
// the (even) address; near the end of the RAM the long goes to the bus.
template <class P> RISC_INLINE void Storeb(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t v = risc::Rd(p) & 0xFF;
    if (Local(a)) {
        uint32_t o = a - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 4) {
            SetRamLong(o, v);
        } else {
            p.Outside();
            JaguarWriteLong(a, v, WHO_GPU);
            p.Back();
        }
        return;
    }
    p.Outside();
    p.Charge(a, 0);
    JaguarWriteByte(a, (uint8_t)v, WHO_GPU);
    p.Back();
}

template <class P> RISC_INLINE void Storew(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t v = risc::Rd(p) & 0xFFFF;
    if (Local(a)) {
        uint32_t o = (a & ~1u) - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 4) {
            SetRamLong(o, v);
        } else {
            p.Outside();
            JaguarWriteLong(a & ~1u, v, WHO_GPU);
            p.Back();
        }
        return;
    }
    p.Outside();
    p.Charge(a, 0);
    JaguarWriteWord(a, (uint16_t)v, WHO_GPU);
    p.Back();
}

template <class P> RISC_INLINE void Store(P &p)
{
    uint32_t a = risc::Rs(p);
    uint32_t v = risc::Rd(p);
    if (Local(a)) {
        SetRamLong((a - GPU_RAM_BASE) & ~3u, v);
        return;
    }
    if (p.WriteRam(a, v) || p.WriteRegister(a, v)) {
        gpu_idle_effects++;
        return;
    }
    p.Outside();
    p.Charge(a, 0);
    GPUWriteLong(a, v, WHO_GPU);
    p.Back();
}

template <class P> RISC_INLINE void StoreLongAt(P &p, uint32_t a)
{
    uint32_t v = risc::Rd(p);
    p.Charge(a, 0);
    if (Local(a)) {
        SetRamLong((a - GPU_RAM_BASE) & ~3u, v);
        return;
    }
    if (p.WriteRam(a, v) || p.WriteRegister(a, v)) {
        gpu_idle_effects++;
        return;
    }
    p.Outside();
    GPUWriteLong(a, v, WHO_GPU);
    p.Back();
}

template <class P> RISC_INLINE void StoreR14n(P &p) { StoreLongAt(p, p.Reg()[14] + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void StoreR15n(P &p) { StoreLongAt(p, p.Reg()[15] + 4 * risc::Quick(p)); }
template <class P> RISC_INLINE void StoreR14rn(P &p) { StoreLongAt(p, p.Reg()[14] + risc::Rs(p)); }
template <class P> RISC_INLINE void StoreR15rn(P &p) { StoreLongAt(p, p.Reg()[15] + risc::Rs(p)); }

// STOREP: G_HIDATA to the phrase's first long, Rd to its second.
template <class P> RISC_INLINE void Storep(P &p)
{
    uint32_t b = risc::Rs(p) & ~7u;
    uint32_t v = risc::Rd(p);
    p.Charge(b, 0);
    uint32_t o = b - GPU_RAM_BASE;
    if (o <= GPU_RAM_SIZE - 8) {
        SetRamLong(o, gpu_hidata);
        SetRamLong(o + 4, v);
        return;
    }
    p.Outside();
    GPUWriteLong(b, gpu_hidata, WHO_GPU);
    GPUWriteLong(b + 4, v, WHO_GPU);
    p.Back();
}

// ---------------------------------------------------------------------------
// Handlers whose names would not fit the list below.

template <class P> RISC_INLINE void Sat8(P &p) { risc::SatUnsigned<P, 0xFF>(p); }
template <class P> RISC_INLINE void Sat16(P &p) { risc::SatUnsigned<P, 0xFFFF>(p); }
template <class P> RISC_INLINE void Sat24(P &p) { risc::SatUnsigned<P, 0xFFFFFF>(p); }

}  // namespace gpuops

// X(opcode, handler) for all 64 GPU opcodes.
#define GPU_OPCODES(X)                                                                                       \
    X(0, risc::Add) X(1, risc::Addc) X(2, risc::Addq) X(3, risc::Addqt) X(4, risc::Sub) X(5, risc::Subc)     \
    X(6, risc::Subq) X(7, risc::Subqt) X(8, risc::Neg) X(9, risc::And) X(10, risc::Or) X(11, risc::Xor)      \
    X(12, risc::Not) X(13, risc::Btst) X(14, risc::Bset) X(15, risc::Bclr) X(16, risc::Mult)                 \
    X(17, risc::Imult) X(18, risc::Imultn) X(19, risc::Resmac) X(20, risc::Imacn) X(21, risc::Div)           \
    X(22, risc::Abs) X(23, risc::Sh) X(24, risc::Shlq) X(25, risc::Shrq) X(26, risc::Sha) X(27, risc::Sharq) \
    X(28, risc::Ror) X(29, risc::Rorq) X(30, risc::Cmp) X(31, risc::Cmpq) X(32, gpuops::Sat8)                \
    X(33, gpuops::Sat16) X(34, risc::Move) X(35, risc::Moveq) X(36, risc::Moveta) X(37, risc::Movefa)        \
    X(38, risc::Movei) X(39, gpuops::Loadb) X(40, gpuops::Loadw) X(41, gpuops::Load) X(42, gpuops::Loadp)    \
    X(43, gpuops::LoadR14n) X(44, gpuops::LoadR15n) X(45, gpuops::Storeb) X(46, gpuops::Storew)              \
    X(47, gpuops::Store) X(48, gpuops::Storep) X(49, gpuops::StoreR14n) X(50, gpuops::StoreR15n)             \
    X(51, risc::MovePc) X(52, risc::Jump) X(53, risc::Jr) X(54, risc::Mmult) X(55, risc::Mtoi)               \
    X(56, risc::Normi) X(57, risc::Nop) X(58, gpuops::LoadR14rn) X(59, gpuops::LoadR15rn)                    \
    X(60, gpuops::StoreR14rn) X(61, gpuops::StoreR15rn) X(62, gpuops::Sat24) X(63, risc::Pack)
