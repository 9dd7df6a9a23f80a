// GPU: TOM's RISC processor with its 4 KB local RAM at $F03000-$F03FFF and its
// control registers at $F02100-$F0211F.
#pragma once

#include "chips/risc_regs.h"

#include <stdint.h>

#define GPU_STATE_SIZE 4416
#define GPU_RAM_SIZE 0x1000
#define GPU_RAM_BASE 0xF03000u
#define GPU_REG_BASE 0xF02100u      // G_FLAGS; the registers end at $F0211F
#define GPU_BANK_WINDOW 0xF02000u   // long reads of both banks, $F02000-$F020FF

// G_CTRL bits.
enum : uint32_t
{
    GPU_CTRL_GO = 0x01,
    GPU_CTRL_CPUINT = 0x02,
    GPU_CTRL_FORCEINT0 = 0x04,
    GPU_CTRL_SINGLE_STEP = 0x08,
    GPU_CTRL_LATCHES = 0x7C0,  // lines 0-4 at bits 6-10
};

// Local RAM, big-endian.
extern uint8_t gpu_ram_8[GPU_RAM_SIZE];

// Register banks; gpu_reg is the current bank, gpu_alternate_reg the other.
extern uint32_t gpu_reg_bank_0[32];
extern uint32_t gpu_reg_bank_1[32];
extern uint32_t *gpu_reg;
extern uint32_t *gpu_alternate_reg;

// Condition flags, each 0 or 1; merged into G_FLAGS only when it is read.
extern uint8_t gpu_flag_z;
extern uint8_t gpu_flag_n;
extern uint8_t gpu_flag_c;

// Fields of the executing instruction (0-31 each) and its whole word.
extern uint32_t gpu_opcode_first_parameter;
extern uint32_t gpu_opcode_second_parameter;
extern uint32_t gpu_instruction;

extern const int32_t gpu_convert_zero[32];  // quick values: 0 means 32

extern uint32_t gpu_acc;  // IMULTN/IMACN accumulator, 32 bits
extern uint32_t gpu_remain;
extern uint32_t gpu_div_control;

// Control registers.
extern uint32_t gpu_flags;
extern uint32_t gpu_matrix_control;
extern uint32_t gpu_pointer_to_matrix;
extern uint32_t gpu_data_organization;
extern uint32_t gpu_pc;
extern uint32_t gpu_control;
extern uint32_t gpu_hidata;

// A G_FLAGS write by the GPU itself selects the banks this many instructions
// later; gpuFlagsIRQPending says that write also cleared IMASK.
extern int32_t gpuFlagsRetireDelay;
extern uint8_t gpuFlagsIRQPending;

// Delay-slot state of a taken jump.
extern uint8_t gpu_in_delay_slot;
extern uint32_t gpu_ds_branch_target;
extern uint8_t gpu_ds_irq_dispatched;

extern uint32_t *gpu_ldx_slot;  // register of a pending outside load, or null

// Jump conditions: 8 flag combinations x 32 condition codes; null until GPUInit.
extern uint8_t *branch_condition_table;

// Slice bookkeeping of the execution loop.
extern uint32_t gpu_exec_opcode_count;
extern int32_t gpuSliceBudget;
extern int32_t gpuSliceSpent;
extern int32_t gpu_in_exec;
extern int32_t gpuExecSliceBudget;
extern int32_t gpuExecSliceRemaining;
extern int32_t gpu_releaseTimeSlice_flag;

// How often the 68000 bus asked for a catch-up (diagnostics).
extern uint32_t gpuSyncToM68KCalls;

// The GPU's registers as the shared register-file helpers see them.
inline RiscRegisterFile GPURegisterFile(void)
{
    return RiscRegisterFile{gpu_ram_8,
                            GPU_RAM_BASE,
                            GPU_RAM_SIZE,
                            gpu_pc,
                            gpu_flags,
                            gpu_matrix_control,
                            gpu_pointer_to_matrix,
                            gpu_data_organization,
                            gpu_control,
                            gpu_div_control,
                            gpu_remain,
                            gpu_flag_z,
                            gpu_flag_n,
                            gpu_flag_c,
                            gpu_reg_bank_0,
                            gpu_reg_bank_1,
                            gpu_reg,
                            gpu_alternate_reg,
                            gpu_opcode_first_parameter,
                            gpu_opcode_second_parameter,
                            gpu_in_exec,
                            gpu_releaseTimeSlice_flag};
}

void GPUInit(void);
void GPUReset(void);
void GPUDone(void);
void build_branch_condition_table(void);
void GPUBeginSlice(int32_t budget);
uint32_t GPUSliceRemaining(void);
// Runs the GPU for about `cycles` RISC cycles (nothing unless GPUGO is set
// and SINGLE_STEP clear).
void GPUExec(int32_t cycles);
// Runs the GPU up to the 68000's position in the current slice.
void GPUSyncToM68K(void);
void GPUReleaseTimeslice(void);
void GPUResetStats(void);

// Performs instruction `opcode` (0-63) with its fields already in place.
void executeOpcode(uint32_t opcode);
// Makes bank 1 current when REGPAGE is set and IMASK clear, else bank 0.
void GPUUpdateRegisterBanks(void);

uint8_t GPUReadByte(uint32_t address, uint32_t who);
uint16_t GPUReadWord(uint32_t address, uint32_t who);
uint32_t GPUReadLong(uint32_t address, uint32_t who);
void GPUWriteByte(uint32_t address, uint8_t data, uint32_t who);
void GPUWriteWord(uint32_t address, uint16_t data, uint32_t who);
void GPUWriteLong(uint32_t address, uint32_t value, uint32_t who);

void GPUSetIRQLine(int line, int state);
void GPUHandleIRQs(void);
void GPUCPUINTCallback(void);
int GPUCanCaptureIRQ(void);
int GPUIsRunning(void);
int GPUOPInterruptEnabled(void);

void GPUClockScaleReset(void);
void GPUPipeTimingReset(void);
uint32_t GPUStateSave(uint8_t *buffer);
uint32_t GPUStateLoad(const uint8_t *buffer);

// Debugger and diagnostics.
uint32_t GPUGetPC(void);
uint32_t GPUReadPC(void);
void GPUSetPC(uint32_t pc);
uint32_t GPUGetControl(void);
uint32_t GPUGetFlags(void);
void GPUSetFlags(uint32_t flags);
uint32_t GPUGetReg(uint32_t index);
void GPUSetReg(uint32_t index, uint32_t value);
void GPUDumpState(const char *tag);

// Cycles the GPU spent waiting for the external bus.
extern uint32_t gpu_bus_stall;
// Adds cycles of bus stall to the GPU (a GPU access to a busy blitter pays the
// blitter's remaining busy time this way).
void GPUChargeBusStall(uint32_t cycles);
