// Serial EEPROM of cartridges: 64 16-bit words.
#pragma once

#include <stdint.h>

extern uint16_t eeprom_ram[64];        // host byte order
extern uint8_t eeprom_initialized;     // the array was filled once
extern void (*eeprom_dirty_cb)(void);  // called after a write changed the array

// Fills the array with $FFFF the first time only; called when content is loaded.
void EepromInit(void);
void EepromDone(void);
// Packs the cartridge and CD unit EEPROMs (and, for CD content, the Memory
// Track flash) into the save-RAM buffer; the change callback content loading
// installs.
void eeprom_pack_save_buf(void);
