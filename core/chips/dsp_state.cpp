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
    RiscForgetIdleProof(dsp_repeat_state, dsp_idle_state, dsp_idle_effects);
    dspgo_poll_count = 0;
    DSPPipeTimingReset();
    DSPPipeCountersReset();
    dsp_ldx_slot = nullptr;
    dsp_load_wb_fixups = 0;
    dsp_div_store_fixups = 0;
    RiscResetRegisters(DSPRegisterFile(), 0x00040000, 0x00002000);
    dsp_acc = 0;
    dsp_modulo = 0xFFFFFFFF;
    dspSliceBudget = dspSliceSpent = 0;
    IMASKCleared = 0;
    dspFlagsRetireDelay = 0;

    DSPResetLegacyPipeline();

    // With the boot ROM in use, local RAM starts as JaguarRand values, one per 4-byte long;
    // otherwise it starts zeroed.
    if (cxs.useBootRom) {
        for (uint32_t o = 0; o < DSP_RAM_SIZE; o += 4)
            PutLE32(dsp_ram_8 + o, JaguarRand());
    } else {
        memset(dsp_ram_8, 0, DSP_RAM_SIZE);
    }
}

// Nothing to release: all DSP state lives in fixed globals.
void DSPDone(void) {}

void DSPResetLegacyPipeline(void)
{
    // Resets the four stage indices to distinct rows of pipeline, fetch at 3 down to write at 0,
    // the same values the globals start with.
    plPtrFetch = 3;
    plPtrRead = 2;
    plPtrExec = 1;
    plPtrWrite = 0;
    for (int i = 0; i < 4; i++)
        pipeline[i][2] = 0x40;
    // An all-zero scoreboard, one byte per register, is the reset state.
    memset(scoreboard, 0, sizeof scoreboard);
}

// ---------------------------------------------------------------------------
// Save state

// RAM, PC and the shared records (risc_regs.h) with the DSP's 40-bit
// accumulator and modulo before them, then the legacy pipeline records.
enum
{
    // Offset 0 holds the RAM and DSP_RAM_SIZE holds the PC. The asserts below fix DSP_RAM_SIZE at
    // 8192: PC at 8192, accumulator at 8196-8203, remainder at 8204, modulo at 8208 and the
    // control record from 8212.
    OFS_ACC = DSP_RAM_SIZE + 4,  // 8 bytes
    OFS_REMAIN = OFS_ACC + 8,
    OFS_MOD = OFS_REMAIN + 4,
    OFS_CONTROL_RECORD = OFS_MOD + 4,
    // A single byte sits between the control record (283 bytes, 8212-8494) and the field record at
    // 8496.
    OFS_BANKBITS = OFS_CONTROL_RECORD + RISC_CONTROL_RECORD_SIZE,
    OFS_FIELD_RECORD = OFS_BANKBITS + 1,
    OFS_PIPELINE = OFS_FIELD_RECORD + RISC_FIELD_RECORD_SIZE,
    OFS_PTR_FETCH = OFS_PIPELINE + sizeof pipeline,
    // Each of these takes the next value, so every pointer gets one byte: 8688, 8689, 8690 and
    // 8691, with the scoreboard at 8692-8723.
    OFS_PTR_READ, OFS_PTR_EXEC, OFS_PTR_WRITE,
    OFS_SCOREBOARD,
    OFS_IMASK_CLEARED = OFS_SCOREBOARD + sizeof scoreboard,
    OFS_PREV_R1,
};
// Pins the byte offsets, so a size change in the shared records or the pipeline arrays fails the
// build instead of moving fields in existing save files.
static_assert(OFS_CONTROL_RECORD == 8212 && OFS_FIELD_RECORD == 8496 && OFS_PTR_FETCH == 8688 &&
                  OFS_IMASK_CLEARED == 8724,
              "DSP state layout");
static_assert(OFS_PREV_R1 + 4 == DSP_STATE_SIZE, "DSP state block size");
// Tells RiscSaveState and RiscLoadState where the two shared records go inside this block.
static const RiscStateLayout kLayout = {OFS_CONTROL_RECORD, OFS_FIELD_RECORD};

uint32_t DSPStateSave(uint8_t *buffer)
{
    // The shared helper writes RAM, PC and both records, with the flags retire delay inside them;
    // the DSP-only fields follow.
    RiscSaveState(DSPRegisterFile(), kLayout, buffer, dspFlagsRetireDelay);
    PutLE64(buffer + OFS_ACC, dsp_acc);
    PutLE32(buffer + OFS_REMAIN, dsp_remain);
    PutLE32(buffer + OFS_MOD, dsp_modulo);
    memcpy(buffer + OFS_PIPELINE, pipeline, sizeof pipeline);
    buffer[OFS_PTR_FETCH] = plPtrFetch;
    buffer[OFS_PTR_READ] = plPtrRead;
    buffer[OFS_PTR_EXEC] = plPtrExec;
    buffer[OFS_PTR_WRITE] = plPtrWrite;
    memcpy(buffer + OFS_SCOREBOARD, scoreboard, sizeof scoreboard);
    buffer[OFS_IMASK_CLEARED] = IMASKCleared;
    PutLE32(buffer + OFS_PREV_R1, prevR1);
    // The caller's buffer must hold DSP_STATE_SIZE bytes, which is 8729 (OFS_PREV_R1 8725 plus 4).
    return DSP_STATE_SIZE;
}

uint32_t DSPStateLoad(const uint8_t *buffer)
{
    // Drops any proven idle loop, since the loaded RAM and registers may no longer match that
    // proof.
    RiscForgetIdleProof(dsp_repeat_state, dsp_idle_state, dsp_idle_effects);
    DSPPipeTimingReset();  // not saved: its clock carried over would replay the state differently
    dspFlagsRetireDelay = RiscLoadState(DSPRegisterFile(), kLayout, buffer);
    // Only the low 40 bits are kept, matching the 40-bit accumulator even if the 8-byte field
    // carries more.
    dsp_acc = GetLE64(buffer + OFS_ACC) & 0xFFFFFFFFFFull;
    dsp_remain = GetLE32(buffer + OFS_REMAIN);
    dsp_modulo = GetLE32(buffer + OFS_MOD);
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
// Register index handling is left to the shared RiscGetReg and RiscSetReg helpers.
uint32_t DSPGetReg(uint32_t index) { return RiscGetReg(DSPRegisterFile(), index); }
void DSPSetReg(uint32_t index, uint32_t value) { RiscSetReg(DSPRegisterFile(), index, value); }
