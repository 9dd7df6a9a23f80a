// TOM: video timing, interrupts and the register and RAM space $F00000-$F03FFF
// (mirrored at $F08000-$F0BFFF), home of the GPU, blitter and Object Processor.
#pragma once

#include <stdint.h>

#define TOM_RAM_SIZE 0x4000
#define TOM_STATE_SIZE 30
#define TOM_LINE_BUFFER 0x1800  // offset of line-buffer position 0 in tomRam8
#define TOM_CLUT 0x0400         // offset of the colour look-up table

// Register offsets inside tomRam8.
enum : uint32_t
{
    TOM_MEMCON1 = 0x00,
    TOM_MEMCON2 = 0x02,
    TOM_HC = 0x04,
    TOM_VC = 0x06,
    TOM_OB0 = 0x10,
    TOM_OLP = 0x20,
    TOM_OBF = 0x26,
    TOM_VMODE = 0x28,
    TOM_HP = 0x2E,
    TOM_HDE = 0x3C,
    TOM_VP = 0x3E,
    TOM_VDB = 0x46,
    TOM_VDE = 0x48,
    TOM_VI = 0x4E,
    TOM_PIT0 = 0x50,
    TOM_PIT1 = 0x52,
    TOM_BG = 0x58,
    TOM_INT1 = 0xE0,
};

// Interrupt sources folded into the 68000's level 2.
enum
{
    TOM_IRQ_VIDEO = 0,
    TOM_IRQ_GPU = 1,
    TOM_IRQ_OBJECT = 2,
    TOM_IRQ_TIMER = 3,
    TOM_IRQ_JERRY = 4,
};

extern uint8_t tomRam8[TOM_RAM_SIZE];
extern uint32_t tomWidth;
extern uint32_t tomHeight;
extern uint32_t tomSkipVideoPresent;

// Interrupt latches, each 0 or 1.
extern uint16_t tom_video_int_pending;
extern uint16_t tom_gpu_int_pending;
extern uint16_t tom_object_int_pending;
extern uint16_t tom_timer_int_pending;
extern uint16_t tom_jerry_int_pending;

// Programmable interval timer: PIT0 (prescaler) and PIT1 (divider).
extern uint32_t tomTimerPrescaler;
extern uint32_t tomTimerDivider;
extern int32_t tomTimerCounter;

// Diagnostic: the requester id of the last access TOM was handed.
extern uint32_t tomLastRequester;
// Diagnostics: half-lines handed to TOM and the last VC value.
extern uint32_t tomHalflineCalls;
extern uint16_t tomLastHalflineVC;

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
uint16_t TOMGetHC(void);  // the stored HC, not the computed count
uint16_t TOMGetMEMCON1(void);
uint16_t TOMGetMEMCON2(void);
// The stored VMODE; a bus read of $F00028 answers MEMCON1 instead.
uint16_t TOMGetVMODE(void);
uint8_t *TOMGetRamPointer(void);
// Rows written in the larger of the two fields before the current one.
uint32_t TOMGetWrittenRowExtent(void);
// First half-line below the output window.
uint32_t TOMGetBottomVisible(void);
void TOMSetPendingVideoInt(void);
void TOMSetPendingGPUInt(void);
void TOMSetPendingObjectInt(void);
void TOMPITCallback(void);
int TOMIRQEnabled(int source);
int TOMIRQRequestActive(void);
uint32_t TOMStateSave(uint8_t *buffer);
uint32_t TOMStateLoad(const uint8_t *buffer);

// Frame geometry (tomWidth, tomHeight) from VMODE and the vertical timing.
void TOMUpdateGeometry(void);

// Internal to TOM: the timer and the computed HC.
void TOMSetPendingTimerInt(void);
void TOMPITRestart(void);
uint16_t TOMPITRead(int divider);
uint16_t TOMComputeHC(void);
