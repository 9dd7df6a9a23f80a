// BUTCH: the CD unit's controller registers at $DFFF00-$DFFFFF.
#pragma once

#include <stdint.h>

// Placeholder recorder: the last requester id seen by a BUTCH access.
extern uint32_t cdromLastRequester;

// Placeholder recorder: controller ticks run.
extern uint32_t butchExecCalls;

// The CD unit's EEPROM, 64 words in host byte order.
extern uint16_t cdrom_eeprom_ram[64];

// Number of sessions of a readable disc, 0 without one.
int CDROMInit(void);
void CDROMReset(void);
void CDROMDone(void);
void BUTCHExec(uint32_t cycles);

uint8_t CDROMReadByte(uint32_t offset, uint32_t who);
uint16_t CDROMReadWord(uint32_t offset, uint32_t who);
void CDROMWriteByte(uint32_t offset, uint8_t data, uint32_t who);
void CDROMWriteWord(uint32_t offset, uint16_t data, uint32_t who);

// The I2S hand-over to JERRY at 44.1 kHz: whether a stereo sample is ready,
// and its delivery into the DAC's receive words.
int ButchIsReadyToSend(void);
void SetSSIWordsXmittedFromButch(void);
