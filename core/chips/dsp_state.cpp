// DSP lifecycle, save-state block and accessors.
#include "chips/dsp.h"

#include "chips/risc_timing.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <string.h>

uint8_t pipeline[4][44];
uint8_t plPtrFetch = 3, plPtrRead = 2, plPtrExec = 1, plPtrWrite = 0;
uint8_t scoreboard[32];
uint32_t prevR1 = 0;

void DSPInit(void)
{
    dsp_build_branch_condition_table();
    DSPReset();
}

void DSPReset(void)
{
    // Whatever an idle loop was proven on may have changed.
    dsp_repeat_state.stage = 0;
    dsp_idle_effects++;
    dsp_pc = DSP_RAM_BASE;
    dspgo_poll_count = 0;
    DSPPipeTimingReset();
    DSPPipeCountersReset();
    dsp_ldx_slot = nullptr;
    dsp_load_wb_fixups = 0;
    dsp_div_store_fixups = 0;
    memset(dsp_reg_bank_0, 0, sizeof dsp_reg_bank_0);
    memset(dsp_reg_bank_1, 0, sizeof dsp_reg_bank_1);
    dsp_reg = dsp_reg_bank_0;
    dsp_alternate_reg = dsp_reg_bank_1;
    dsp_acc = 0;
    dsp_remain = 0;
    dsp_modulo = 0xFFFFFFFF;
    dsp_flags = 0x00040000;
    dsp_matrix_control = 0;
    dsp_pointer_to_matrix = 0;
    dsp_div_control = 0;
    dsp_data_organization = 0xFFFFFFFF;
    dsp_control = 0x00002000;
    dsp_in_exec = 0;
    dspSliceBudget = dspSliceSpent = 0;
    dsp_releaseTimeSlice_flag = 0;
    dsp_flag_z = dsp_flag_n = dsp_flag_c = 0;
    IMASKCleared = 0;
    dspFlagsRetireDelay = 0;

    DSPResetLegacyPipeline();

    if (cxs.useBootRom) {
        for (uint32_t o = 0; o < DSP_RAM_SIZE; o += 4)
            PutLE32(dsp_ram_8 + o, JaguarRand());
    } else {
        memset(dsp_ram_8, 0, DSP_RAM_SIZE);
    }
}

void DSPDone(void) {}

void DSPResetLegacyPipeline(void)
{
    plPtrFetch = 3;
    plPtrRead = 2;
    plPtrExec = 1;
    plPtrWrite = 0;
    for (int i = 0; i < 4; i++)
        pipeline[i][2] = 0x40;
    memset(scoreboard, 0, sizeof scoreboard);
}

// ---------------------------------------------------------------------------
// Save state

enum
{
    OFS_RAM = 0,
    OFS_PC = 8192,
    OFS_ACC = 8196,
    OFS_REMAIN = 8204,
    OFS_MOD = 8208,
    OFS_FLAGS = 8212,
    OFS_MTXC = 8216,
    OFS_MTXA = 8220,
    OFS_END = 8224,
    OFS_CTRL = 8228,
    OFS_DIVCTRL = 8232,
    OFS_Z = 8236,
    OFS_N = 8237,
    OFS_C = 8238,
    OFS_BANK0 = 8239,
    OFS_BANK1 = 8367,
    OFS_BANKBITS = 8495,
    OFS_FIRST = 8496,
    OFS_SECOND = 8500,
    OFS_IN_EXEC = 8504,
    OFS_RELEASE = 8508,
    OFS_PIPELINE = 8512,
    OFS_PTR_FETCH = 8688,
    OFS_PTR_READ = 8689,
    OFS_PTR_EXEC = 8690,
    OFS_PTR_WRITE = 8691,
    OFS_SCOREBOARD = 8692,
    OFS_IMASK_CLEARED = 8724,
    OFS_PREV_R1 = 8725,
};
static_assert(OFS_PIPELINE + sizeof pipeline == OFS_PTR_FETCH, "legacy pipeline records");
static_assert(OFS_PREV_R1 + 4 == DSP_STATE_SIZE, "DSP state block size");

uint32_t DSPStateSave(uint8_t *buffer)
{
    memcpy(buffer + OFS_RAM, dsp_ram_8, DSP_RAM_SIZE);
    PutLE32(buffer + OFS_PC, dsp_pc);
    PutLE64(buffer + OFS_ACC, dsp_acc);
    PutLE32(buffer + OFS_REMAIN, dsp_remain);
    PutLE32(buffer + OFS_MOD, dsp_modulo);
    PutLE32(buffer + OFS_FLAGS, dsp_flags);
    PutLE32(buffer + OFS_MTXC, dsp_matrix_control);
    PutLE32(buffer + OFS_MTXA, dsp_pointer_to_matrix);
    PutLE32(buffer + OFS_END, dsp_data_organization);
    PutLE32(buffer + OFS_CTRL, dsp_control);
    PutLE32(buffer + OFS_DIVCTRL, dsp_div_control);
    buffer[OFS_Z] = dsp_flag_z;
    buffer[OFS_N] = dsp_flag_n;
    buffer[OFS_C] = dsp_flag_c;
    for (int i = 0; i < 32; i++) {
        PutLE32(buffer + OFS_BANK0 + 4 * i, dsp_reg_bank_0[i]);
        PutLE32(buffer + OFS_BANK1 + 4 * i, dsp_reg_bank_1[i]);
    }
    buffer[OFS_BANKBITS] = (uint8_t)((dsp_reg == dsp_reg_bank_1 ? 1 : 0) | ((dspFlagsRetireDelay & 3) << 1));
    PutLE32(buffer + OFS_FIRST, dsp_opcode_first_parameter);
    PutLE32(buffer + OFS_SECOND, dsp_opcode_second_parameter);
    PutLE32(buffer + OFS_IN_EXEC, (uint32_t)dsp_in_exec);
    PutLE32(buffer + OFS_RELEASE, (uint32_t)dsp_releaseTimeSlice_flag);
    memcpy(buffer + OFS_PIPELINE, pipeline, sizeof pipeline);
    buffer[OFS_PTR_FETCH] = plPtrFetch;
    buffer[OFS_PTR_READ] = plPtrRead;
    buffer[OFS_PTR_EXEC] = plPtrExec;
    buffer[OFS_PTR_WRITE] = plPtrWrite;
    memcpy(buffer + OFS_SCOREBOARD, scoreboard, sizeof scoreboard);
    buffer[OFS_IMASK_CLEARED] = IMASKCleared;
    PutLE32(buffer + OFS_PREV_R1, prevR1);
    return DSP_STATE_SIZE;
}

uint32_t DSPStateLoad(const uint8_t *buffer)
{
    // Whatever an idle loop was proven on may have changed.
    dsp_repeat_state.stage = 0;
    dsp_idle_effects++;
    // The pipeline model is not saved; carrying its clock over would make the
    // same state replay differently.
    DSPPipeTimingReset();
    memcpy(dsp_ram_8, buffer + OFS_RAM, DSP_RAM_SIZE);
    dsp_pc = GetLE32(buffer + OFS_PC);
    dsp_acc = GetLE64(buffer + OFS_ACC) & 0xFFFFFFFFFFull;
    dsp_remain = GetLE32(buffer + OFS_REMAIN);
    dsp_modulo = GetLE32(buffer + OFS_MOD);
    dsp_flags = GetLE32(buffer + OFS_FLAGS);
    dsp_matrix_control = GetLE32(buffer + OFS_MTXC);
    dsp_pointer_to_matrix = GetLE32(buffer + OFS_MTXA);
    dsp_data_organization = GetLE32(buffer + OFS_END);
    dsp_control = GetLE32(buffer + OFS_CTRL);
    dsp_div_control = GetLE32(buffer + OFS_DIVCTRL);
    dsp_flag_z = buffer[OFS_Z] != 0;
    dsp_flag_n = buffer[OFS_N] != 0;
    dsp_flag_c = buffer[OFS_C] != 0;
    for (int i = 0; i < 32; i++) {
        dsp_reg_bank_0[i] = GetLE32(buffer + OFS_BANK0 + 4 * i);
        dsp_reg_bank_1[i] = GetLE32(buffer + OFS_BANK1 + 4 * i);
    }
    uint8_t bits = buffer[OFS_BANKBITS];
    dsp_reg = (bits & 1) ? dsp_reg_bank_1 : dsp_reg_bank_0;
    dsp_alternate_reg = (bits & 1) ? dsp_reg_bank_0 : dsp_reg_bank_1;
    dspFlagsRetireDelay = (bits >> 1) & 3;
    if (dspFlagsRetireDelay > 2)
        dspFlagsRetireDelay = 2;
    dsp_opcode_first_parameter = GetLE32(buffer + OFS_FIRST) & 31;
    dsp_opcode_second_parameter = GetLE32(buffer + OFS_SECOND) & 31;
    // The block is loaded between execution calls: no loop is running, and a
    // stale count would refuse every later catch-up.
    dsp_in_exec = 0;
    dsp_releaseTimeSlice_flag = (int32_t)GetLE32(buffer + OFS_RELEASE);
    memcpy(pipeline, buffer + OFS_PIPELINE, sizeof pipeline);
    plPtrFetch = buffer[OFS_PTR_FETCH];
    plPtrRead = buffer[OFS_PTR_READ];
    plPtrExec = buffer[OFS_PTR_EXEC];
    plPtrWrite = buffer[OFS_PTR_WRITE];
    memcpy(scoreboard, buffer + OFS_SCOREBOARD, sizeof scoreboard);
    IMASKCleared = buffer[OFS_IMASK_CLEARED];
    prevR1 = GetLE32(buffer + OFS_PREV_R1);
    return DSP_STATE_SIZE;
}

// ---------------------------------------------------------------------------
// Accessors

uint8_t *DSPGetRAM(void) { return dsp_ram_8; }
uint32_t DSPGetFlags(void) { return dsp_flags; }
void DSPSetFlags(uint32_t flags) { dsp_flags = flags; }
uint32_t DSPGetPC(void) { return dsp_pc; }
void DSPSetPC(uint32_t pc) { dsp_pc = pc; }
uint32_t DSPGetControl(void) { return dsp_control; }
uint32_t DSPGetReg(uint32_t index) { return index < 32 ? dsp_reg[index] : 0; }

void DSPSetReg(uint32_t index, uint32_t value)
{
    if (index < 32)
        dsp_reg[index] = value;
}
