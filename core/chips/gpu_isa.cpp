// GPU instruction executor for delay-slot instructions and single steps: the
// handlers of gpu_ops.h dispatched through a 64-entry table.
#include "chips/gpu_ops.h"

#include <stdlib.h>

#include <array>

const int32_t gpu_convert_zero[32] = {
    32, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
};

uint8_t *branch_condition_table = nullptr;

uint32_t gpuops::slotNesting = 0;

namespace {

constexpr std::array<RiscOpcodeHandler, 64> MakeTable()
{
    std::array<RiscOpcodeHandler, 64> t{};
#define GPU_TABLE_ENTRY(n, f) t[n] = f;
    GPU_OPCODES(GPU_TABLE_ENTRY)
#undef GPU_TABLE_ENTRY
    return t;
}

constexpr std::array<RiscOpcodeHandler, 64> gpuOpcode = MakeTable();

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
