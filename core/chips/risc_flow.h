// Flow-control instructions shared by the GPU and the DSP (JR and JUMP with
// their delay slot, MOVE PC, MOVEI) and the matrix multiply, written once and
// instantiated per processor and per execution path.
//
// Besides the accessors listed in risc_isa.h, a view p provides:
//   p.Pc()                                uint32_t &
//   p.Taken(cc)                           the jump condition under the flags
//   p.SlotNesting()                       uint32_t &, delay slots in progress
//   p.FetchSlot(pc)                       the 16-bit word at pc
//   p.SetFields(word)                     First() and Second() from an instruction word
//   p.Immediate(pc)                       MOVEI's value, low word at pc
//   p.RetireBeforeSlot(), p.RetireAfterSlot()
//                                         apply a pending flags write now
//   p.EnterSlot(target, op, jr)           before the slot instruction runs
//   p.ExecSlot(op)                        runs the slot instruction
//   p.LeaveSlot(target, op, jr)           sets PC for the taken jump
//   p.Ram(), P::kRamBase                  local RAM (MMULT reads its first 4 KB)
//   p.Bank1()                             register bank 1
//   p.MatrixControl(), p.MatrixPointer()  uint32_t &
#pragma once

#include "chips/risc_isa.h"
#include "machine/crash_detect.h"

#include <stdint.h>

namespace risc {

// A jump in the delay slot of a jump runs its own slot first. Chains deeper
// than this (a run of jump words) turn the further jumps into no-ops, so that
// memory full of jumps cannot exhaust the host stack.
constexpr uint32_t kMaxSlotNesting = 16;

// Index f = N * 4 + C * 2 + Z into the branch-condition table.
template <class P> RISC_INLINE uint32_t FlagIndex(P &p)
{
    return ((p.N() & 1u) << 2) | ((p.C() & 1u) << 1) | (p.Z() & 1u);
}

template <class P> RISC_INLINE void TakeJump(P &p, uint32_t target, bool jr)
{
    p.RetireBeforeSlot();
    uint32_t pc = p.Pc();
    uint32_t word = p.FetchSlot(pc);
    p.Pc() = pc + 2;
    uint32_t op = word >> 10;
    p.SetFields(word);
    p.EnterSlot(target, op, jr);
    p.SlotNesting()++;
    p.ExecSlot(op);
    p.SlotNesting()--;
    p.LeaveSlot(target, op, jr);
    p.RetireAfterSlot();
}

// JR cc,n: relative to the address after the JR, n a 5-bit signed count of words.
template <class P> RISC_INLINE void Jr(P &p)
{
    if (!p.Taken(p.Second()) || p.SlotNesting() >= kMaxSlotNesting)
        return;
    TakeJump(p, p.Pc() + 2 * (uint32_t)sqtable[p.First()], true);
}

// JUMP cc,(Rs): the target is read before the delay slot runs. A GPU jump
// out of its local RAM is shown to the crash watchdog, which only looks.
template <class P> RISC_INLINE void Jump(P &p)
{
    if (!p.Taken(p.Second()) || p.SlotNesting() >= kMaxSlotNesting)
        return;
    const uint32_t target = Rs(p);
    if constexpr (!P::kDsp) {
        if ((target & 0xFFFFFFu) - 0xF03000u > 0xFFFu)
            CrashDetectNoteGPUJump(p.Pc() - 2, target);
    }
    TakeJump(p, target, false);
}

template <class P> RISC_INLINE void MovePc(P &p) { Rd(p) = p.Pc() - 2; }

template <class P> RISC_INLINE void Movei(P &p)
{
    uint32_t pc = p.Pc();
    Rd(p) = p.Immediate(pc);
    p.Pc() = pc + 4;
}

// MMULT: dot product of the bank-1 register vector starting at Rs (a low and
// a high half per register) with the matrix words at MTXA, which walks inside
// the first 4 KB of local RAM by a long (rows) or w longs (columns).
template <class P> RISC_INLINE void Mmult(P &p)
{
    const uint32_t mtxc = p.MatrixControl();
    const uint32_t w = mtxc & 15;
    const uint32_t step = (mtxc & 0x10) ? 4 * w : 4;
    const uint8_t *ram = p.Ram();
    const uint32_t *bank1 = p.Bank1();
    const uint32_t rs = p.First();
    uint32_t off = p.MatrixPointer() & 0xFFC;
    int64_t sum = 0;
    for (uint32_t i = 0; i < w; i++) {
        uint32_t x = bank1[(rs + (i >> 1)) & 31];  // past register 31 the vector wraps to register 0
        int32_t xs = (int16_t)((i & 1) ? x >> 16 : x);
        int32_t m = (int16_t)((ram[off + 2] << 8) | ram[off + 3]);
        sum += (int32_t)(xs * m);
        off = (off + step) & 0xFFC;
    }
    Store(p, (uint32_t)sum);
    p.MatrixPointer() = off | P::kRamBase;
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
