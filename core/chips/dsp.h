// DSP: JERRY's RISC processor with its 8 KB local RAM at $F1B000-$F1CFFF.
#pragma once

#include <stdint.h>

#define DSP_STATE_SIZE 8729

extern uint32_t dsp_pc;
extern uint32_t dsp_exec_opcode_count;
extern int32_t dspSliceBudget;
extern int32_t dspSliceSpent;
extern int32_t dsp_in_exec;

// Placeholder recorder: how often the 68000 bus asked for a catch-up.
extern uint32_t dspSyncToM68KCalls;

void DSPInit(void);
void DSPReset(void);
void DSPDone(void);
void DSPBeginSlice(int32_t budget);
uint32_t DSPSliceRemaining(void);
void DSPExec(int32_t cycles);
void DSPSyncToM68K(void);
uint8_t DSPReadByte(uint32_t address, uint32_t who);
uint16_t DSPReadWord(uint32_t address, uint32_t who);
void DSPWriteByte(uint32_t address, uint8_t data, uint32_t who);
void DSPWriteWord(uint32_t address, uint16_t data, uint32_t who);
void DSPSetIRQLine(int line, int state);
int DSPIsRunning(void);
void DSPClockScaleReset(void);
void DSPPipeTimingReset(void);
uint32_t DSPStateSave(uint8_t *buffer);
uint32_t DSPStateLoad(const uint8_t *buffer);
