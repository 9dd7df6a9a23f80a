// Serial EEPROM of the cartridge: 64 16-bit words.
#pragma once

#include <stdint.h>

extern uint16_t eeprom_ram[64];        // host byte order
extern void (*eeprom_dirty_cb)(void);  // called after a write changed the array
