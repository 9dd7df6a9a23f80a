// BUTCH: the CD unit's controller registers at $DFFF00-$DFFFFF and the drive
// behind them (DSA commands, seeks, the data FIFO, the I2S sample stream to
// JERRY, sub-channel Q and the unit's serial EEPROM), with its event trace,
// diagnostic counters and save-state blocks.
#pragma once

#include <stdint.h>

// Recorder of the last requester id seen by a BUTCH access.
extern uint32_t cdromLastRequester;

// Controller ticks since the last reset.
extern uint32_t diag_butchExecCalls;

// The CD unit's EEPROM, 64 words in host byte order.
extern uint16_t cdrom_eeprom_ram[64];

// Number of sessions of a readable disc, 0 without one.
int CDROMInit(void);
void CDROMReset(void);
void CDROMDone(void);
// One controller tick; runs once per half-line while a CD is in use.
void BUTCHExec(uint32_t cycles);

// Accesses from the bus; only the low 8 bits of the address count.
uint8_t CDROMReadByte(uint32_t offset, uint32_t who);
uint16_t CDROMReadWord(uint32_t offset, uint32_t who);
void CDROMWriteByte(uint32_t offset, uint8_t data, uint32_t who);
void CDROMWriteWord(uint32_t offset, uint16_t data, uint32_t who);

// JERRY's I2S side: whether a sample is ready, and the delivery of one stereo
// sample into JERRY's receive words.
int ButchIsReadyToSend(void);
void SetSSIWordsXmittedFromButch(void);
uint16_t GetWordFromButchSSI(uint32_t address);

uint8_t CDROMReadFifoByte(void);
bool CDROMHasData(void);
bool CDROMIsBiosOverride(void);
uint32_t CDROMSeekDistanceTicks(uint32_t a, uint32_t b);
// Parks the head on lba with its sector loaded, not playing.
void CDROMSetHeadPosition(uint32_t lba);
void CDROMHLEStartAudio(uint32_t lba);
void CDROMHLESetAudioPlaying(bool flag);
void CDROMHLEDataReadBegin(void);
void CDROMBuildSubQ(void);

// Trace ring of controller events.
enum CDTraceKind : uint16_t {
    CD_TRACE_DSA_TX,
    CD_TRACE_DSA_RX,
    CD_TRACE_SEEK_START,
    CD_TRACE_SEEK_DONE,
    CD_TRACE_FIFO_FILL,
    CD_TRACE_FIFO_DRAIN,
    CD_TRACE_STOP,
    CD_TRACE_HLE_READ,
    CD_TRACE_I2S_CTRL,
};
#define CD_TRACE_SIZE 256

// On for a non-zero flag; otherwise on only when CX_CD_TRACE starts with "1".
void CDTraceSetEnabled(int flag);
void CDTracePush(uint16_t kind, uint16_t value, uint32_t block);
void CDTraceHLERead(uint32_t block, uint16_t value);
void CDTraceDump(void);

// Diagnostics for the crash watchdog. Null pointers are skipped.
void CDROMDiagGetCounters(uint32_t *ticks, uint32_t *fifoIRQs, uint32_t *dsaIRQs, uint32_t *fifoReads,
                          uint32_t *seeks, uint32_t *globalDisabled, uint32_t *unused);
void CDROMDiagGetSeekWedgeState(uint32_t *starts, uint32_t *dones, uint32_t *drains);
uint8_t CDROMDiagGetButchIntCtrl(void);
uint8_t CDROMDiagGetI2SCtrl(void);
int32_t CDROMDiagGetFirstSeekBlock(void);
void CDROMDiagSummary(void);

// Save-state blocks: the controller (its size depends on the state version
// when loading) and the extension block tagged "CDX1".
#define CDROM_STATE_SIZE 5379
#define CDROM_STATE_EXT_SIZE 9
uint32_t CDROMStateSave(uint8_t *buffer);
uint32_t CDROMStateLoad(const uint8_t *buffer, uint32_t version);
uint32_t CDROMStateExtSize(void);
uint32_t CDROMStateExtSave(uint8_t *buffer);
uint32_t CDROMStateExtLoad(const uint8_t *buffer);
void CDROMStateExtReset(void);
