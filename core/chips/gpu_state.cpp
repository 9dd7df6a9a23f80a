// GPU lifecycle, save-state block and the accessors of the debugger.
#include "chips/gpu.h"

#include "chips/risc_timing.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <stdlib.h>
#include <string.h>

// Builds the branch condition table before the first reset. If the table cannot be allocated it
// stays null and each branch test falls back to computing the condition from the flags.
void GPUInit(void)
{
    build_branch_condition_table();
    GPUReset();
}

void GPUReset(void)
{
    // Drops what the idle-loop fast-forward has recorded, so nothing seen before the reset counts
    // toward proving an idle loop.
    RiscForgetIdleProof(gpu_repeat_state, gpu_idle_state, gpu_idle_effects);
    GPUPipeTimingReset();
    GPUPipeCountersReset();
    RiscResetRegisters(GPURegisterFile(), 0, 0x00002800);
    gpu_hidata = 0;
    gpu_acc = 0;

    // A reset during a jump's delay slot must not leave a pending branch target or a
    // dispatched-interrupt mark for the next slot to act on.
    gpu_in_delay_slot = 0;
    gpu_ds_branch_target = 0;
    gpu_ds_irq_dispatched = 0;
    gpuFlagsRetireDelay = 0;
    gpuFlagsIRQPending = 0;
    gpuSliceBudget = gpuSliceSpent = 0;
    gpuExecSliceBudget = gpuExecSliceRemaining = 0;
    // This is the register a late load from outside the GPU's window still has to complete into;
    // clearing it keeps a load started before the reset from landing afterwards.
    gpu_ldx_slot = nullptr;
    gpu_load_wb_fixups = 0;

    // Power-on noise, least significant byte first in each long.
    for (uint32_t o = 0; o < GPU_RAM_SIZE; o += 4)
        PutLE32(gpu_ram_8 + o, JaguarRand());
}

// Nulling the pointer lets a later GPUInit allocate the table again, since the build returns early
// whenever the pointer is set.
void GPUDone(void)
{
    free(branch_condition_table);
    branch_condition_table = nullptr;
}

// ---------------------------------------------------------------------------
// Save state

// RAM, PC and the shared records (risc_regs.h) with the GPU's own longs
// between and after them.
enum
{
    // The asserts below fix the layout: OFS_ACC is 4100, so the RAM is 4096 bytes and the PC long
    // sits at 4096 to 4099.
    OFS_ACC = GPU_RAM_SIZE + 4,
    OFS_REMAIN = OFS_ACC + 4,
    OFS_HIDATA = OFS_REMAIN + 4,
    OFS_CONTROL_RECORD = OFS_HIDATA + 4,
    // The control record fills 4112 to 4394, leaving one byte at 4395 for the bank bits; the
    // instruction long then runs from 4396 to 4399.
    OFS_BANKBITS = OFS_CONTROL_RECORD + RISC_CONTROL_RECORD_SIZE,
    OFS_INSTRUCTION = OFS_BANKBITS + 1,
    OFS_FIELD_RECORD = OFS_INSTRUCTION + 4,
};
// Any change to the shared record sizes fails to compile here instead of silently moving fields in
// saved blocks.
static_assert(OFS_CONTROL_RECORD == 4112 && OFS_BANKBITS == 4395 && OFS_FIELD_RECORD == 4400, "GPU state layout");
static_assert(OFS_FIELD_RECORD + RISC_FIELD_RECORD_SIZE == GPU_STATE_SIZE, "GPU state block size");
static const RiscStateLayout kLayout = {OFS_CONTROL_RECORD, OFS_FIELD_RECORD};

uint32_t GPUStateSave(uint8_t *buffer)
{
    RiscSaveState(GPURegisterFile(), kLayout, buffer, gpuFlagsRetireDelay);
    // This must follow RiscSaveState, which writes this byte; bit 3 carries the pending interrupt.
    buffer[OFS_BANKBITS] |= gpuFlagsIRQPending ? 8 : 0;
    PutLE32(buffer + OFS_ACC, gpu_acc);
    PutLE32(buffer + OFS_REMAIN, gpu_remain);
    PutLE32(buffer + OFS_HIDATA, gpu_hidata);
    PutLE32(buffer + OFS_INSTRUCTION, gpu_instruction);
    return GPU_STATE_SIZE;
}

uint32_t GPUStateLoad(const uint8_t *buffer)
{
    RiscForgetIdleProof(gpu_repeat_state, gpu_idle_state, gpu_idle_effects);
    GPUPipeTimingReset();  // not saved: its clock carried over would replay the state differently
    gpuFlagsRetireDelay = RiscLoadState(GPURegisterFile(), kLayout, buffer);
    // Bit 3 counts only when a retire delay was restored; with a zero delay the pending flag is
    // cleared.
    gpuFlagsIRQPending = gpuFlagsRetireDelay != 0 && (buffer[OFS_BANKBITS] & 8);
    gpu_acc = GetLE32(buffer + OFS_ACC);
    gpu_remain = GetLE32(buffer + OFS_REMAIN);
    gpu_hidata = GetLE32(buffer + OFS_HIDATA);
    gpu_instruction = GetLE32(buffer + OFS_INSTRUCTION);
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
uint32_t GPUGetReg(uint32_t index) { return RiscGetReg(GPURegisterFile(), index); }
void GPUSetReg(uint32_t index, uint32_t value) { RiscSetReg(GPURegisterFile(), index, value); }

void GPUDumpState(const char *tag)
{
    // A null tag prints as empty.
    cx_log(RETRO_LOG_INFO, "[GPU %s] PC=%08X ctrl=%08X flags=%08X running=%d\n", tag ? tag : "", gpu_pc, gpu_control,
           gpu_flags, GPUIsRunning());
}
