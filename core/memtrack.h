// Memory Track: the CD unit's 128 KB flash save cartridge.
#pragma once

#include <stdint.h>

// Placeholder controls for tests: when mtClaimAll is set every address is
// claimed; reads answer mtReadValue (truncated to the access size) and the
// calls are counted.
extern int mtClaimAll;
extern uint32_t mtReadValue;
extern uint32_t mtReadCalls;
extern uint32_t mtWriteCalls;
extern uint32_t mtLastWriteAddress;
extern uint32_t mtLastWriteValue;

#define MT_FLASH_SIZE 0x20000

extern uint8_t mtMem[MT_FLASH_SIZE];  // the flash, bus byte order
extern void (*mt_dirty_cb)(void);     // called after every programmed write
extern uint8_t mt_save_buf_dirty;     // the save-RAM copy of the flash is stale

// The change callback content loading installs: marks the copy stale.
void mt_mark_save_dirty(void);

int MTClaimsRead(uint32_t address);
int MTClaimsWrite(uint32_t address);
uint8_t MTReadByte(uint32_t address);
uint16_t MTReadWord(uint32_t address);
uint32_t MTReadLong(uint32_t address);
void MTWriteByte(uint32_t address, uint8_t data);
void MTWriteWord(uint32_t address, uint16_t data);

// Lifecycle with JERRY's.
void MTInit(void);
void MTReset(void);
void MTDone(void);
