// DSP instruction executors: the handlers of dsp_ops.h dispatched through a
// 64-entry table, and the variant with memory timing used by the timed loop.
#include "chips/dsp_ops.h"

const int32_t dsp_convert_zero[32] = RISC_QUICK_VALUES;

uint16_t mirror_table[65536];
uint8_t dsp_branch_condition_table[256];

uint32_t dspops::slotNesting = 0;

static constexpr std::array<RiscOpcodeHandler, 64> dspOpcode = RISC_HANDLER_TABLE(DSP_OPCODES, dspops::D);

void dsp_executeOpcode(uint32_t opcode)
{
    dspOpcode[opcode & 63]();
}

// Loads and stores first tell the timing model where they go; jumps run
// their delay slot through this executor too.
void dsp_executeOpcodeT(uint32_t opcode)
{
    using namespace dspops;
    D p;
    const uint32_t rs = risc::Rs(p);
    const uint32_t q4 = 4 * risc::Quick(p);
    switch (opcode & 63) {
    case 39: case 40: DSPMemTimed(rs, 1, 0); break;                 // loadb, loadw
    case 41: DSPMemTimed(rs, 1, 1); break;                          // load
    case 43: DSPMemTimed(dsp_reg[14] + q4, 1, 1); break;            // load (r14+n)
    case 44: DSPMemTimed(dsp_reg[15] + q4, 1, 1); break;            // load (r15+n)
    case 45: case 46: DSPMemTimed(rs, 0, 0); break;                 // storeb, storew
    case 47: DSPMemTimed(rs, 0, 1); break;                          // store
    case 49: DSPMemTimed(dsp_reg[14] + q4, 0, 1); break;            // store (r14+n)
    case 50: DSPMemTimed(dsp_reg[15] + q4, 0, 1); break;            // store (r15+n)
    case 58: DSPMemTimed(dsp_reg[14] + rs, 1, 1); break;            // load (r14+rn)
    case 59: DSPMemTimed(dsp_reg[15] + rs, 1, 1); break;            // load (r15+rn)
    case 60: DSPMemTimed(dsp_reg[14] + rs, 0, 1); break;            // store (r14+rn)
    case 61: DSPMemTimed(dsp_reg[15] + rs, 0, 1); break;            // store (r15+rn)
    case 52: {
        DspTimedCore t;
        risc::Jump(t);
        return;
    }
    case 53: {
        DspTimedCore t;
        risc::Jr(t);
        return;
    }
    default: break;
    }
    dspOpcode[opcode & 63]();
}

// The jump conditions and the 16-bit bit-reversal table.
void dsp_build_branch_condition_table(void)
{
    risc::FillBranchConditions(dsp_branch_condition_table);
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t r = 0;
        for (int b = 0; b < 16; b++)
            r |= ((i >> b) & 1) << (15 - b);
        mirror_table[i] = (uint16_t)r;
    }
}
