// DSP: JERRY's RISC processor with its 8 KB local RAM at $F1B000-$F1CFFF, its
// control registers at $F1A100-$F1A11F and the accumulator's high bits at
// $F1A120.
#pragma once

#include "chips/risc_regs.h"

#include <stdint.h>

#define DSP_STATE_SIZE 8729
#define DSP_RAM_SIZE 0x2000
#define DSP_RAM_BASE 0xF1B000u
#define DSP_REG_BASE 0xF1A100u  // D_FLAGS; the registers end at $F1A11F, D_MACHI is $F1A120

// D_CTRL bits (D_FLAGS bits are in chips/risc_regs.h).
enum : uint32_t
{
    DSP_CTRL_GO = 0x01,
    DSP_CTRL_CPUINT = 0x02,
    DSP_CTRL_FORCEINT0 = 0x04,
    DSP_CTRL_SINGLE_STEP = 0x08,
    DSP_CTRL_LATCH5 = 0x10000,  // latch of line 5; lines 0-4 latch at bits 6-10
};

// Local RAM, big-endian.
extern uint8_t dsp_ram_8[DSP_RAM_SIZE];

extern uint32_t dsp_reg_bank_0[32];
extern uint32_t dsp_reg_bank_1[32];
extern uint32_t *dsp_reg;
extern uint32_t *dsp_alternate_reg;

extern uint8_t dsp_flag_z;
extern uint8_t dsp_flag_n;
extern uint8_t dsp_flag_c;

extern uint32_t dsp_opcode_first_parameter;
extern uint32_t dsp_opcode_second_parameter;

extern const int32_t dsp_convert_zero[32];
extern uint16_t mirror_table[65536];             // i with its 16 bits reversed
extern uint8_t dsp_branch_condition_table[256];  // as the GPU's table

extern uint64_t dsp_acc;  // 40-bit accumulator; bits 40-63 stay 0
extern uint32_t dsp_remain;
extern uint32_t dsp_div_control;
extern uint32_t dsp_modulo;

// Control registers.
extern uint32_t dsp_flags;
extern uint32_t dsp_matrix_control;
extern uint32_t dsp_pointer_to_matrix;
extern uint32_t dsp_data_organization;
extern uint32_t dsp_pc;
extern uint32_t dsp_control;

extern uint8_t IMASKCleared;          // an interrupt check is due
extern int32_t dspFlagsRetireDelay;   // instructions until the DSP's own flags write selects the banks
extern uint32_t dspgo_poll_count;     // 68000 polls of D_CTRL that found a silent running DSP
extern uint32_t *dsp_ldx_slot;

// Legacy pipeline records, carried in the save state only.
extern uint8_t pipeline[4][44];
extern uint8_t plPtrFetch, plPtrRead, plPtrExec, plPtrWrite;
extern uint8_t scoreboard[32];
extern uint32_t prevR1;
void DSPResetLegacyPipeline(void);  // as when the DSP is started

extern uint32_t dsp_exec_opcode_count;
extern int32_t dspSliceBudget;
extern int32_t dspSliceSpent;
extern int32_t dsp_in_exec;
extern int32_t dsp_releaseTimeSlice_flag;

// How often the 68000 bus asked for a catch-up (diagnostics).
extern uint32_t dspSyncToM68KCalls;

// The DSP's registers as the shared register-file helpers see them.
inline RiscRegisterFile DSPRegisterFile(void)
{
    return RiscRegisterFile{dsp_ram_8,
                            DSP_RAM_BASE,
                            DSP_RAM_SIZE,
                            dsp_pc,
                            dsp_flags,
                            dsp_matrix_control,
                            dsp_pointer_to_matrix,
                            dsp_data_organization,
                            dsp_control,
                            dsp_div_control,
                            dsp_remain,
                            dsp_flag_z,
                            dsp_flag_n,
                            dsp_flag_c,
                            dsp_reg_bank_0,
                            dsp_reg_bank_1,
                            dsp_reg,
                            dsp_alternate_reg,
                            dsp_opcode_first_parameter,
                            dsp_opcode_second_parameter,
                            dsp_in_exec,
                            dsp_releaseTimeSlice_flag};
}

// The main-RAM snapshot for CX_CDDA_SNAPDIR is taken once per process; set
// when it was.
extern uint8_t dspMainRAMSnapshotTaken;

void DSPInit(void);
void DSPReset(void);
void DSPDone(void);
void dsp_build_branch_condition_table(void);
void DSPBeginSlice(int32_t budget);
uint32_t DSPSliceRemaining(void);
// Runs the DSP for about `cycles` RISC cycles through one of three loops:
// with memory timing (DRAM or pipeline timing on), with breakpoint checks,
// or plain.
void DSPExec(int32_t cycles);
void DSPExecTimed(int32_t cycles);
void DSPExecUntimedArmed(int32_t cycles);
void DSPExecUntimed(int32_t cycles);
// Runs the DSP up to the 68000's position in the current slice.
void DSPSyncToM68K(void);
void DSPReleaseTimeslice(void);
// The timed loop's charge for one instruction, in RISC cycles.
uint32_t DSPTimedCharge(uint32_t opcode, int32_t pct);
void dsp_reset_stats(void);

// Performs instruction `opcode` (0-63) with its fields already in place;
// the T variant adds memory timing.
void dsp_executeOpcode(uint32_t opcode);
void dsp_executeOpcodeT(uint32_t opcode);
// Makes bank 1 current when REGPAGE is set and IMASK clear, else bank 0.
void DSPUpdateRegisterBanks(void);

uint8_t DSPReadByte(uint32_t address, uint32_t who);
uint16_t DSPReadWord(uint32_t address, uint32_t who);
uint32_t DSPReadLong(uint32_t address, uint32_t who);
void DSPWriteByte(uint32_t address, uint8_t data, uint32_t who);
void DSPWriteWord(uint32_t address, uint16_t data, uint32_t who);
void DSPWriteLong(uint32_t address, uint32_t value, uint32_t who);

void DSPSetIRQLine(int line, int state);
void DSPHandleIRQsNP(void);
int DSPIsRunning(void);

void DSPClockScaleReset(void);
void DSPPipeTimingReset(void);
uint32_t DSPStateSave(uint8_t *buffer);
uint32_t DSPStateLoad(const uint8_t *buffer);

// Accessors of the debugger and other chips.
uint8_t *DSPGetRAM(void);
uint32_t DSPGetFlags(void);
void DSPSetFlags(uint32_t flags);
uint32_t DSPGetPC(void);
void DSPSetPC(uint32_t pc);
uint32_t DSPGetControl(void);
uint32_t DSPGetReg(uint32_t index);
void DSPSetReg(uint32_t index, uint32_t value);
