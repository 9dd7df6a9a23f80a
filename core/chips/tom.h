// TOM: video timing, interrupts and the register and RAM space $F00000-$F03FFF
// (mirrored at $F08000-$F0BFFF), home of the GPU, blitter and Object Processor.
#pragma once

#include <stdint.h>

#define TOM_RAM_SIZE 0x4000
#define TOM_STATE_SIZE 30

extern uint8_t tomRam8[TOM_RAM_SIZE];
extern uint32_t tomWidth;
extern uint32_t tomHeight;
extern uint32_t tomSkipVideoPresent;

// Placeholder controls for tests: TOMIRQRequestActive answers this value, and
// the last requester id seen by a TOM access is recorded.
extern int tomIrqRequestActiveOverride;
extern uint32_t tomLastRequester;
// Placeholder recorders: half-lines handed to TOM (and the last VC value),
// and video interrupts latched.
extern uint32_t tomHalflineCalls;
extern uint16_t tomLastHalflineVC;
extern uint32_t tomVideoIntCalls;
// Placeholder control and recorder of the output: TOMGetWrittenRowExtent
// answers tomWrittenRowExtent; half-lines handed over while rendering is on
// (tomSkipVideoPresent clear) are counted.
extern uint32_t tomWrittenRowExtent;
extern uint32_t tomPresentedHalflines;

void TOMInit(void);
void TOMReset(void);
void TOMDone(void);
uint8_t TOMReadByte(uint32_t address, uint32_t who);
uint16_t TOMReadWord(uint32_t address, uint32_t who);
void TOMWriteByte(uint32_t address, uint8_t data, uint32_t who);
void TOMWriteWord(uint32_t address, uint16_t data, uint32_t who);
void TOMExecHalfline(uint16_t vc, int render);
uint16_t TOMGetVP(void);
uint16_t TOMGetVI(void);
uint16_t TOMGetMEMCON1(void);
uint16_t TOMGetMEMCON2(void);
uint32_t TOMGetWrittenRowExtent(void);
void TOMSetPendingVideoInt(void);
void TOMSetPendingGPUInt(void);
void TOMPITCallback(void);
int TOMIRQEnabled(int source);
int TOMIRQRequestActive(void);
uint32_t TOMStateSave(uint8_t *buffer);
uint32_t TOMStateLoad(const uint8_t *buffer);
