// GPU lifecycle, save-state block and the accessors of the debugger.
#include "chips/gpu.h"

#include "chips/risc_timing.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <stdlib.h>
#include <string.h>

void GPUInit(void)
{
    build_branch_condition_table();
    GPUReset();
}

void GPUReset(void)
{
    // Whatever an idle loop was proven on may have changed.
    gpu_repeat_state.stage = 0;
    gpu_idle_effects++;
    GPUPipeTimingReset();
    GPUPipeCountersReset();
    memset(gpu_reg_bank_0, 0, sizeof gpu_reg_bank_0);
    memset(gpu_reg_bank_1, 0, sizeof gpu_reg_bank_1);
    gpu_reg = gpu_reg_bank_0;
    gpu_alternate_reg = gpu_reg_bank_1;
    gpu_flags = 0;
    gpu_flag_z = gpu_flag_n = gpu_flag_c = 0;
    gpu_matrix_control = 0;
    gpu_pointer_to_matrix = 0;
    gpu_hidata = 0;
    gpu_remain = 0;
    gpu_div_control = 0;
    gpu_acc = 0;
    gpu_data_organization = 0xFFFFFFFF;
    gpu_pc = GPU_RAM_BASE;
    gpu_control = 0x00002800;

    gpu_in_delay_slot = 0;
    gpu_ds_branch_target = 0;
    gpu_ds_irq_dispatched = 0;
    gpuFlagsRetireDelay = 0;
    gpuFlagsIRQPending = 0;
    gpuSliceBudget = gpuSliceSpent = 0;
    gpuExecSliceBudget = gpuExecSliceRemaining = 0;
    gpu_releaseTimeSlice_flag = 0;
    gpu_in_exec = 0;
    gpu_ldx_slot = nullptr;
    gpu_load_wb_fixups = 0;

    // Power-on noise, least significant byte first in each long.
    for (uint32_t o = 0; o < GPU_RAM_SIZE; o += 4)
        PutLE32(gpu_ram_8 + o, JaguarRand());
}

void GPUDone(void)
{
    free(branch_condition_table);
    branch_condition_table = nullptr;
}

// ---------------------------------------------------------------------------
// Save state

enum
{
    OFS_RAM = 0,
    OFS_PC = 4096,
    OFS_ACC = 4100,
    OFS_REMAIN = 4104,
    OFS_HIDATA = 4108,
    OFS_FLAGS = 4112,
    OFS_MTXC = 4116,
    OFS_MTXA = 4120,
    OFS_END = 4124,
    OFS_CTRL = 4128,
    OFS_DIVCTRL = 4132,
    OFS_Z = 4136,
    OFS_N = 4137,
    OFS_C = 4138,
    OFS_BANK0 = 4139,
    OFS_BANK1 = 4267,
    OFS_BANKBITS = 4395,
    OFS_INSTRUCTION = 4396,
    OFS_FIRST = 4400,
    OFS_SECOND = 4404,
    OFS_IN_EXEC = 4408,
    OFS_RELEASE = 4412,
};
static_assert(OFS_RELEASE + 4 == GPU_STATE_SIZE, "GPU state block size");

uint32_t GPUStateSave(uint8_t *buffer)
{
    memcpy(buffer + OFS_RAM, gpu_ram_8, GPU_RAM_SIZE);
    PutLE32(buffer + OFS_PC, gpu_pc);
    PutLE32(buffer + OFS_ACC, gpu_acc);
    PutLE32(buffer + OFS_REMAIN, gpu_remain);
    PutLE32(buffer + OFS_HIDATA, gpu_hidata);
    PutLE32(buffer + OFS_FLAGS, gpu_flags);
    PutLE32(buffer + OFS_MTXC, gpu_matrix_control);
    PutLE32(buffer + OFS_MTXA, gpu_pointer_to_matrix);
    PutLE32(buffer + OFS_END, gpu_data_organization);
    PutLE32(buffer + OFS_CTRL, gpu_control);
    PutLE32(buffer + OFS_DIVCTRL, gpu_div_control);
    buffer[OFS_Z] = gpu_flag_z;
    buffer[OFS_N] = gpu_flag_n;
    buffer[OFS_C] = gpu_flag_c;
    for (int i = 0; i < 32; i++) {
        PutLE32(buffer + OFS_BANK0 + 4 * i, gpu_reg_bank_0[i]);
        PutLE32(buffer + OFS_BANK1 + 4 * i, gpu_reg_bank_1[i]);
    }
    buffer[OFS_BANKBITS] = (uint8_t)((gpu_reg == gpu_reg_bank_1 ? 1 : 0) | ((gpuFlagsRetireDelay & 3) << 1) |
                                     (gpuFlagsIRQPending ? 8 : 0));
    PutLE32(buffer + OFS_INSTRUCTION, gpu_instruction);
    PutLE32(buffer + OFS_FIRST, gpu_opcode_first_parameter);
    PutLE32(buffer + OFS_SECOND, gpu_opcode_second_parameter);
    PutLE32(buffer + OFS_IN_EXEC, (uint32_t)gpu_in_exec);
    PutLE32(buffer + OFS_RELEASE, (uint32_t)gpu_releaseTimeSlice_flag);
    return GPU_STATE_SIZE;
}

uint32_t GPUStateLoad(const uint8_t *buffer)
{
    // Whatever an idle loop was proven on may have changed.
    gpu_repeat_state.stage = 0;
    gpu_idle_effects++;
    // The pipeline model is not saved; carrying its clock over would make the
    // same state replay differently.
    GPUPipeTimingReset();
    memcpy(gpu_ram_8, buffer + OFS_RAM, GPU_RAM_SIZE);
    gpu_pc = GetLE32(buffer + OFS_PC);
    gpu_acc = GetLE32(buffer + OFS_ACC);
    gpu_remain = GetLE32(buffer + OFS_REMAIN);
    gpu_hidata = GetLE32(buffer + OFS_HIDATA);
    gpu_flags = GetLE32(buffer + OFS_FLAGS);
    gpu_matrix_control = GetLE32(buffer + OFS_MTXC);
    gpu_pointer_to_matrix = GetLE32(buffer + OFS_MTXA);
    gpu_data_organization = GetLE32(buffer + OFS_END);
    gpu_control = GetLE32(buffer + OFS_CTRL);
    gpu_div_control = GetLE32(buffer + OFS_DIVCTRL);
    gpu_flag_z = buffer[OFS_Z] != 0;
    gpu_flag_n = buffer[OFS_N] != 0;
    gpu_flag_c = buffer[OFS_C] != 0;
    for (int i = 0; i < 32; i++) {
        gpu_reg_bank_0[i] = GetLE32(buffer + OFS_BANK0 + 4 * i);
        gpu_reg_bank_1[i] = GetLE32(buffer + OFS_BANK1 + 4 * i);
    }
    uint8_t bits = buffer[OFS_BANKBITS];
    gpu_reg = (bits & 1) ? gpu_reg_bank_1 : gpu_reg_bank_0;
    gpu_alternate_reg = (bits & 1) ? gpu_reg_bank_0 : gpu_reg_bank_1;
    gpuFlagsRetireDelay = (bits >> 1) & 3;
    if (gpuFlagsRetireDelay > 2)
        gpuFlagsRetireDelay = 2;
    gpuFlagsIRQPending = gpuFlagsRetireDelay != 0 && (bits & 8);
    gpu_instruction = GetLE32(buffer + OFS_INSTRUCTION);
    gpu_opcode_first_parameter = GetLE32(buffer + OFS_FIRST) & 31;
    gpu_opcode_second_parameter = GetLE32(buffer + OFS_SECOND) & 31;
    // The block is loaded between execution calls: no loop is running, and a
    // stale count would refuse every later catch-up.
    gpu_in_exec = 0;
    gpu_releaseTimeSlice_flag = (int32_t)GetLE32(buffer + OFS_RELEASE);
    return GPU_STATE_SIZE;
}

// ---------------------------------------------------------------------------
// Debugger and diagnostics

uint32_t GPUGetPC(void) { return gpu_pc; }
uint32_t GPUReadPC(void) { return gpu_pc; }
void GPUSetPC(uint32_t pc) { gpu_pc = pc; }
uint32_t GPUGetControl(void) { return gpu_control; }
uint32_t GPUGetFlags(void) { return gpu_flags; }
void GPUSetFlags(uint32_t flags) { gpu_flags = flags; }
uint32_t GPUGetReg(uint32_t index) { return index < 32 ? gpu_reg[index] : 0; }

void GPUSetReg(uint32_t index, uint32_t value)
{
    if (index < 32)
        gpu_reg[index] = value;
}

void GPUDumpState(const char *tag)
{
    cx_log(RETRO_LOG_INFO, "[GPU %s] PC=%08X ctrl=%08X flags=%08X running=%d\n", tag ? tag : "", gpu_pc, gpu_control,
           gpu_flags, GPUIsRunning());
}
