// Flow-control instructions shared by the GPU and the DSP (JR and JUMP with
// their delay slot, MOVE PC, MOVEI) and the matrix multiply, written once and
// instantiated per processor and per execution path.
//
// Besides the accessors listed in risc_isa.h, P provides:
//   P::Pc()                              uint32_t &
//   P::Taken(cc)                         the branch-condition table entry
//   P::SlotNesting()                     uint32_t &, delay slots in progress
//   P::FetchSlot(pc)                     the 16-bit word at pc
//   P::Immediate(pc)                     MOVEI's value, low word at pc
//   P::RetireBeforeSlot(), P::RetireAfterSlot()
//                                        apply a pending flags write now
//   P::EnterSlot(target, op, jr)         before the slot instruction runs
//   P::ExecSlot(op)                      runs the slot instruction
//   P::LeaveSlot(target, op, jr)         sets PC for the taken jump
//   P::Ram(), P::kRamBase                local RAM (MMULT reads its first 4 KB)
//   P::Bank1()                           register bank 1
//   P::MatrixControl(), P::MatrixPointer()  uint32_t &
#pragma once

#include "chips/risc_isa.h"

#include <stdint.h>

namespace risc {

// A jump in the delay slot of a jump runs its own slot first. Chains deeper
// than this (a run of jump words) turn the further jumps into no-ops, so that
// memory full of jumps cannot exhaust the host stack.
constexpr uint32_t kMaxSlotNesting = 16;

// Index f = N * 4 + C * 2 + Z into the branch-condition table.
template <class P> inline uint32_t FlagIndex()
{
    return ((P::N() & 1u) << 2) | ((P::C() & 1u) << 1) | (P::Z() & 1u);
}

template <class P> RISC_INLINE void TakeJump(uint32_t target, bool jr)
{
    P::RetireBeforeSlot();
    uint32_t pc = P::Pc();
    uint32_t word = P::FetchSlot(pc);
    P::Pc() = pc + 2;
    uint32_t op = word >> 10;
    P::First() = (word >> 5) & 31;
    P::Second() = word & 31;
    P::EnterSlot(target, op, jr);
    P::SlotNesting()++;
    P::ExecSlot(op);
    P::SlotNesting()--;
    P::LeaveSlot(target, op, jr);
    P::RetireAfterSlot();
}

// JR cc,n: relative to the address after the JR, n a 5-bit signed count of words.
template <class P> RISC_INLINE void Jr()
{
    if (!P::Taken(P::Second()) || P::SlotNesting() >= kMaxSlotNesting)
        return;
    TakeJump<P>(P::Pc() + 2 * (uint32_t)sqtable[P::First()], true);
}

// JUMP cc,(Rs): the target is read before the delay slot runs.
template <class P> RISC_INLINE void Jump()
{
    if (!P::Taken(P::Second()) || P::SlotNesting() >= kMaxSlotNesting)
        return;
    TakeJump<P>(Rs<P>(), false);
}

template <class P> RISC_INLINE void MovePc() { Rd<P>() = P::Pc() - 2; }

template <class P> RISC_INLINE void Movei()
{
    uint32_t pc = P::Pc();
    Rd<P>() = P::Immediate(pc);
    P::Pc() = pc + 4;
}

// MMULT: dot product of the bank-1 register vector starting at Rs (a low and
// a high half per register) with the matrix words at MTXA, which walks inside
// the first 4 KB of local RAM by a long (rows) or w longs (columns).
template <class P> inline void Mmult()
{
    const uint32_t mtxc = P::MatrixControl();
    const uint32_t w = mtxc & 15;
    const uint32_t step = (mtxc & 0x10) ? 4 * w : 4;
    const uint8_t *ram = P::Ram();
    const uint32_t *bank1 = P::Bank1();
    const uint32_t rs = P::First();
    uint32_t off = P::MatrixPointer() & 0xFFC;
    int64_t sum = 0;
    for (uint32_t i = 0; i < w; i++) {
        uint32_t x = bank1[(rs + (i >> 1)) & 31];  // past register 31 the vector wraps to register 0
        int32_t xs = (int16_t)((i & 1) ? x >> 16 : x);
        int32_t m = (int16_t)((ram[off + 2] << 8) | ram[off + 3]);
        sum += (int32_t)(xs * m);
        off = (off + step) & 0xFFC;
    }
    Store<P>((uint32_t)sum);
    P::MatrixPointer() = off | P::kRamBase;
}

// Does the instruction write its destination (second field) without reading
// it? RESMAC, MOVEQ, MOVEFA, MOVEI and MOVE PC always; MOVE, MTOI and NORMI
// when their source is another register. A late load into that register
// lands after such an instruction.
inline bool OverwritesWithoutReading(uint32_t op, uint32_t first, uint32_t second)
{
    switch (op) {
    case 19: case 35: case 37: case 38: case 51: return true;
    case 34: case 55: case 56: return first != second;
    default: return false;
    }
}

// budget - charge, kept from running past the most negative budget.
inline int32_t Spend(int32_t budget, int64_t charge)
{
    int64_t left = (int64_t)budget - charge;
    return left < INT32_MIN ? INT32_MIN : (int32_t)left;
}

// A bus stall in RISC cycles at a clock of pct percent, carrying the
// remainder of the division in *accum (0-99) from one stall to the next.
inline uint32_t ScaleStall(uint32_t stall, int32_t pct, int32_t *accum)
{
    uint32_t v = stall * (uint32_t)pct + (uint32_t)*accum;
    *accum = (int32_t)(v % 100);
    return v / 100;
}

}  // namespace risc
