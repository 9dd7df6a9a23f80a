// GPU instruction executor for delay-slot instructions and single steps: the
// handlers of gpu_ops.h dispatched through a 64-entry table.
#include "chips/gpu_ops.h"

#include <stdlib.h>

const int32_t gpu_convert_zero[32] = RISC_QUICK_VALUES;

uint8_t *branch_condition_table = nullptr;

uint32_t gpuops::slotNesting = 0;

static constexpr std::array<RiscOpcodeHandler, 64> gpuOpcode = RISC_HANDLER_TABLE(GPU_OPCODES, gpuops::G);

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
    risc::FillBranchConditions(branch_condition_table);
}
