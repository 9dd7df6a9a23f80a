// Memory Track: the CD unit's 128 KB flash save cartridge at $900000, with
// the three-cycle unlock sequence of such flash parts and a product
// identification mode.
#pragma once

#include <stdint.h>

#define MT_FLASH_SIZE 0x20000
#define MT_STATE_SIZE (MT_FLASH_SIZE + 3)
#define MT_STATE_SIZE_V6 (MT_FLASH_SIZE + 2)  // streams before version 7: no mtOverride1

extern uint8_t mtMem[MT_FLASH_SIZE];  // the flash, bus byte order
extern uint8_t mtState;               // unlock position: 0 idle, 1 after 0xAA, 2 after 0x55
extern uint8_t mtCommand;             // 0 read, 1 product identification, 3 program
extern uint8_t mtOverride1;           // the second command address reads back 0x55
extern uint8_t mt_initialized;        // the array was filled once
extern void (*mt_dirty_cb)(void);     // called after every programmed write
extern uint8_t mt_save_buf_dirty;     // the save-RAM copy of the flash is stale

// The change callback content loading installs: marks the copy stale.
void mt_mark_save_dirty(void);

// Whether the flash answers a 68000 access at this address.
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

// State block: the flash, then mtCommand, mtState, mtOverride1.
uint32_t MTStateSave(uint8_t *buffer);
// Reads MT_STATE_SIZE bytes (MT_STATE_SIZE_V6 for a stream before version 7)
// and returns that count; out-of-range modes come back idle.
uint32_t MTStateLoad(const uint8_t *buffer, uint32_t version);
