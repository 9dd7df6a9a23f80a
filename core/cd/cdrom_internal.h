// State of the CD controller shared by its source files (registers and DSA
// channel, data paths, EEPROM, trace and save states).
#pragma once

#include "cd/cdrom.h"
#include "machine/dac.h"  // lrxd, rrxd: JERRY's I2S receive words

#include <stdint.h>

#define CD_SECTOR 2352
#define CD_BUF_SIZE 2448

extern bool haveCDGoodness;
extern uint8_t cdRam[256];  // the register file, each word high byte first

// DSA command channel.
extern uint16_t cdCmd, cdPtr;
extern uint32_t min, sec, frm;
extern uint8_t trackNum, minTrack, maxTrack;
extern uint16_t dsaQueue[4];
extern uint32_t dsaQueueHead, dsaQueueTail, dsaQueueCount;
extern bool dsaResponseReady, isMultiWordResponse, txBufferEmpty;
extern uint32_t dsaResponseDelay;
extern uint16_t dsaLastMultiWord;

// Drive, FIFO and I2S paths.
extern uint32_t block;
extern bool cdPlaying;
extern uint32_t seekDelay, cdDriveSpeed;
extern uint8_t cdBuf[CD_BUF_SIZE];
extern uint32_t cdBufPtr;
extern bool fifoDataReady;
extern uint32_t fifoReadCount, fifoFillDelay, fifoRefillAccum;
extern uint8_t ssiBuf[CD_BUF_SIZE];
extern uint32_t ssiBufPtr, ssiBlock;
extern bool cdPrevShouldIRQ;

// Sub-channel Q.
extern uint8_t subQFrame[12];
extern bool subQValid, subQArmed;
extern uint32_t subQSeq, subQSampleCnt;

// EEPROM serial state.
extern uint32_t currentState;
extern bool cmdTx, firstTime;
extern uint16_t counter, busCmd, rxData, txData, rxDataBit;

// Trace and diagnostics.
struct CDTraceEntry
{
    uint32_t tick;
    uint16_t kind;
    uint16_t value;
    uint32_t block;
};
extern CDTraceEntry cdTrace[CD_TRACE_SIZE];
extern uint32_t cdTraceHead, cdTraceCount;
extern bool cdTraceEnabled;
extern bool cdTraceEnvChecked, cdTraceEnvWants, cdTraceLiveChecked, cdTraceLiveWants;
extern int32_t cdTraceLastI2SEnable;
extern uint32_t diag_butchGlobalDisabled, diag_seekCommands, diag_fifoIRQsFired,
    diag_dsaIRQsFired, diag_fifoReads, cdSeekStartCount, cdSeekDoneCount, cdFifoDrainCount;
extern int32_t diag_firstSeekBlock;

// The high-level read service streams sectors itself; the FIFO stays idle.
bool JaguarCDHLEStreamActive(void);

// Register bits.
#define BUTCH_INT_ENABLE 0x01   // $DFFF03: global interrupt enable
#define BUTCH_FIFO_INT 0x02     // FIFO interrupt enable
#define BUTCH_DSA_INT 0x20      // DSA response interrupt enable
#define I2S_READY_BIT 0x02      // $DFFF13: ready to send without samples
#define I2S_FIFO_BIT 0x04       // $DFFF13: sector data to the FIFO

void CDROMExecCommand(uint16_t word);
uint16_t CDROMResponseWord(void);
void CDROMQueueWord(uint16_t word);
void CDROMFifoBecomesReady(void);
uint16_t CDROMFifoWord(void);
void CDROMReadSector(uint32_t lba, uint8_t *buf);
void CDROMLoadHead(uint32_t lba);
void CDROMEepromStep(uint16_t word);
void CDROMEepromFactory(void);
void CDTraceReset(void);
void CDTraceI2SControl(void);
