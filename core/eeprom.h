// Serial EEPROM of cartridges: 64 16-bit words.
#pragma once

#include <stdint.h>

extern uint16_t eeprom_ram[64];        // host byte order
extern uint8_t eeprom_initialized;     // the array was filled once
extern void (*eeprom_dirty_cb)(void);  // called after a write changed the array

// Fills the array with $FFFF the first time only; called when content is loaded.
void EepromInit(void);
void EepromDone(void);
// JERRY reset: the serial state back to idle, writes disabled.
void EepromReset(void);
// The serial interface in JERRY's space ($F14000-$F1A0FF): data-in at
// $F14801, chip select at $F15000, data-out in bit 0 of $F14000.
uint8_t EepromReadByte(uint32_t address);
uint16_t EepromReadWord(uint32_t address);
void EepromWriteByte(uint32_t address, uint8_t data);
void EepromWriteWord(uint32_t address, uint16_t data);
// Packs the cartridge and CD unit EEPROMs (and, for CD content, the Memory
// Track flash) into the save-RAM buffer; the change callback content loading
// installs.
void eeprom_pack_save_buf(void);
