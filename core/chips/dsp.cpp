// Stand-in: the DSP does not execute yet; its RAM and registers are plain
// bytes of JERRY's image.
#include "chips/dsp.h"

#include "jerry.h"

#include <string.h>

uint32_t dsp_pc = 0xF1B000;
uint32_t dsp_exec_opcode_count = 0;
int32_t dspSliceBudget = 0;
int32_t dspSliceSpent = 0;
int32_t dsp_in_exec = 0;
uint32_t dspSyncToM68KCalls = 0;

static uint32_t dspControl = 0x2000;

void DSPInit(void) { DSPReset(); }

void DSPReset(void)
{
    dsp_pc = 0xF1B000;
    dspControl = 0x2000;
    dspSliceBudget = 0;
    dspSliceSpent = 0;
    dsp_in_exec = 0;
}

void DSPDone(void) {}

void DSPBeginSlice(int32_t budget)
{
    dspSliceBudget = budget;
    dspSliceSpent = 0;
}

uint32_t DSPSliceRemaining(void)
{
    int32_t left = dspSliceBudget - dspSliceSpent;
    return left > 0 ? (uint32_t)left : 0;
}

void DSPExec(int32_t cycles) {}

void DSPSyncToM68K(void) { dspSyncToM68KCalls++; }  // placeholder: only counts

uint8_t DSPReadByte(uint32_t address, uint32_t who)
{
    return jerry_ram_8[address & 0xFFFF];
}

uint16_t DSPReadWord(uint32_t address, uint32_t who)
{
    return (uint16_t)((jerry_ram_8[address & 0xFFFF] << 8) | jerry_ram_8[(address + 1) & 0xFFFF]);
}

void DSPWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    jerry_ram_8[address & 0xFFFF] = data;
}

void DSPWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    jerry_ram_8[address & 0xFFFF] = data >> 8;
    jerry_ram_8[(address + 1) & 0xFFFF] = data & 0xFF;
}

void DSPSetIRQLine(int line, int state) {}
int DSPIsRunning(void) { return dspControl & 1; }
void DSPClockScaleReset(void) {}
void DSPPipeTimingReset(void) {}

uint32_t DSPStateSave(uint8_t *buffer)
{
    memset(buffer, 0, DSP_STATE_SIZE);
    return DSP_STATE_SIZE;
}

uint32_t DSPStateLoad(const uint8_t *buffer) { return DSP_STATE_SIZE; }
