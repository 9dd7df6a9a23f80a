// GPU instruction executor: one handler per opcode, dispatched through a
// 64-entry table.
#include "chips/gpu.h"
#include "chips/risc_isa.h"

#include <stdlib.h>

const int32_t gpu_convert_zero[32] = {
    32, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
};

uint8_t *branch_condition_table = nullptr;

namespace {

struct GpuCore
{
    static constexpr bool kDsp = false;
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
};

using G = GpuCore;

// Loads, stores, MOVEI, MOVE PC, JUMP, JR and MMULT come with the execution
// loops; until then these opcodes change nothing.
void MemoryOrFlow(void) {}

const RiscOpcodeHandler gpuOpcode[64] = {
    risc::Add<G>,    risc::Addc<G>,   risc::Addq<G>,   risc::Addqt<G>,                   // 0-3
    risc::Sub<G>,    risc::Subc<G>,   risc::Subq<G>,   risc::Subqt<G>,                   // 4-7
    risc::Neg<G>,    risc::And<G>,    risc::Or<G>,     risc::Xor<G>,                     // 8-11
    risc::Not<G>,    risc::Btst<G>,   risc::Bset<G>,   risc::Bclr<G>,                    // 12-15
    risc::Mult<G>,   risc::Imult<G>,  risc::Imultn<G>, risc::Resmac<G>,                  // 16-19
    risc::Imacn<G>,  risc::Div<G>,    risc::Abs<G>,    risc::Sh<G>,                      // 20-23
    risc::Shlq<G>,   risc::Shrq<G>,   risc::Sha<G>,    risc::Sharq<G>,                   // 24-27
    risc::Ror<G>,    risc::Rorq<G>,   risc::Cmp<G>,    risc::Cmpq<G>,                    // 28-31
    risc::SatUnsigned<G, 0xFF>, risc::SatUnsigned<G, 0xFFFF>, risc::Move<G>, risc::Moveq<G>,  // 32-35
    risc::Moveta<G>, risc::Movefa<G>, MemoryOrFlow,    MemoryOrFlow,                     // 36-39 movei, loadb
    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,                     // 40-43 loadw, load, loadp, load(r14+n)
    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,                     // 44-47 load(r15+n), storeb, storew, store
    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,                     // 48-51 storep, store(r14+n), store(r15+n), move pc
    MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,    risc::Mtoi<G>,                    // 52-55 jump, jr, mmult
    risc::Normi<G>,  risc::Nop<G>,    MemoryOrFlow,    MemoryOrFlow,                     // 56-59 load(r14+rn), load(r15+rn)
    MemoryOrFlow,    MemoryOrFlow,    risc::SatUnsigned<G, 0xFFFFFF>, risc::Pack<G>,     // 60-63 store(r14+rn), store(r15+rn)
};

}  // namespace

void executeOpcode(uint32_t opcode)
{
    gpuOpcode[opcode & 63]();
}

// Entry f * 32 + cc, f = N * 4 + C * 2 + Z: 1 when condition cc holds.
void build_branch_condition_table(void)
{
    if (branch_condition_table)
        return;
    branch_condition_table = (uint8_t *)malloc(8 * 32);
    if (!branch_condition_table)
        return;
    for (uint32_t f = 0; f < 8; f++)
        for (uint32_t cc = 0; cc < 32; cc++)
            branch_condition_table[f * 32 + cc] = risc::BranchTaken(f, cc);
}
