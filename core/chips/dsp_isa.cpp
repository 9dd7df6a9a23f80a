// DSP instruction executor: one handler per opcode, dispatched through a
// 64-entry table.
#include "chips/dsp.h"
#include "chips/risc_isa.h"

const int32_t dsp_convert_zero[32] = {
    32, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
};

uint16_t mirror_table[65536];
uint8_t dsp_branch_condition_table[256];

namespace {

struct DspCore
{
    static constexpr bool kDsp = true;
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
};

using D = DspCore;

// Loads, stores, MOVEI, MOVE PC, JUMP, JR and MMULT come with the execution
// loops; until then these opcodes change nothing.
void MemoryOrFlow(void) {}

// Opcode 62 has no instruction on the DSP and changes nothing.
void Illegal(void) {}

const RiscOpcodeHandler dspOpcode[64] = {
    risc::Add<D>,     risc::Addc<D>,   risc::Addq<D>,   risc::Addqt<D>,   // 0-3
    risc::Sub<D>,     risc::Subc<D>,   risc::Subq<D>,   risc::Subqt<D>,   // 4-7
    risc::Neg<D>,     risc::And<D>,    risc::Or<D>,     risc::Xor<D>,     // 8-11
    risc::Not<D>,     risc::Btst<D>,   risc::Bset<D>,   risc::Bclr<D>,    // 12-15
    risc::Mult<D>,    risc::Imult<D>,  risc::Imultn<D>, risc::Resmac<D>,  // 16-19
    risc::Imacn<D>,   risc::Div<D>,    risc::Abs<D>,    risc::Sh<D>,      // 20-23
    risc::Shlq<D>,    risc::Shrq<D>,   risc::Sha<D>,    risc::Sharq<D>,   // 24-27
    risc::Ror<D>,     risc::Rorq<D>,   risc::Cmp<D>,    risc::Cmpq<D>,    // 28-31
    risc::Subqmod<D>, risc::Sat16s<D>, risc::Move<D>,   risc::Moveq<D>,   // 32-35
    risc::Moveta<D>,  risc::Movefa<D>, MemoryOrFlow,    MemoryOrFlow,     // 36-39 movei, loadb
    MemoryOrFlow,     MemoryOrFlow,    risc::Sat32s<D>, MemoryOrFlow,     // 40-43 loadw, load, -, load(r14+n)
    MemoryOrFlow,     MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,     // 44-47 load(r15+n), storeb, storew, store
    risc::Mirror<D>,  MemoryOrFlow,    MemoryOrFlow,    MemoryOrFlow,     // 48-51 -, store(r14+n), store(r15+n), move pc
    MemoryOrFlow,     MemoryOrFlow,    MemoryOrFlow,    risc::Mtoi<D>,    // 52-55 jump, jr, mmult
    risc::Normi<D>,   risc::Nop<D>,    MemoryOrFlow,    MemoryOrFlow,     // 56-59 load(r14+rn), load(r15+rn)
    MemoryOrFlow,     MemoryOrFlow,    Illegal,         risc::Addqmod<D>, // 60-63 store(r14+rn), store(r15+rn)
};

}  // namespace

void dsp_executeOpcode(uint32_t opcode)
{
    dspOpcode[opcode & 63]();
}

// The jump conditions and the 16-bit bit-reversal table.
void dsp_build_branch_condition_table(void)
{
    for (uint32_t f = 0; f < 8; f++)
        for (uint32_t cc = 0; cc < 32; cc++)
            dsp_branch_condition_table[f * 32 + cc] = risc::BranchTaken(f, cc);
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t r = 0;
        for (int b = 0; b < 16; b++)
            r |= ((i >> b) & 1) << (15 - b);
        mirror_table[i] = (uint16_t)r;
    }
}
