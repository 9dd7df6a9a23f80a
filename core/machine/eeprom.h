// Serial EEPROM of cartridges: 64 16-bit words driven bit by bit through
// chip select ($F15000), data in ($F14801) and data out (bit 0 of $F14000),
// and the packing of the save RAM the host sees.
#pragma once

#include <stdint.h>

#define EEPROM_STATE_SIZE 146

extern uint16_t eeprom_ram[64];        // host byte order
extern uint8_t eeprom_initialized;     // the array was filled once
extern void (*eeprom_dirty_cb)(void);  // called after a command changed the array

// Serial state (states 1-20; 1 idle, 9 address bits, 15 data bits, 16 busy
// once after programming, 19 READ shifting out).
extern uint16_t jerry_ee_state, jerry_ee_op, jerry_ee_rstate;
extern uint16_t jerry_ee_address_data, jerry_ee_address_cnt;
extern uint16_t jerry_ee_data, jerry_ee_data_cnt;
extern uint16_t jerry_writes_enabled, jerry_ee_direct_jump;

// Fills the array with $FFFF the first time only; called when content is loaded.
void EepromInit(void);
void EepromDone(void);
// JERRY reset: the serial state back to idle, writes disabled.
void EepromReset(void);
// The serial interface in JERRY's space ($F14000-$F1A0FF).
uint8_t EepromReadByte(uint32_t address);
uint16_t EepromReadWord(uint32_t address);
// The same as the debugger sees them: no clock, no chip select, and data out
// leaves a busy chip busy.
uint8_t EepromPeekByte(uint32_t address);
uint16_t EepromPeekWord(uint32_t address);
void EepromWriteByte(uint32_t address, uint8_t data);
// High byte to the address, low byte to the address + 1.
void EepromWriteWord(uint32_t address, uint16_t data);
uint32_t EepromStateSave(uint8_t *buffer);
uint32_t EepromStateLoad(const uint8_t *buffer);
// Packs the cartridge and CD unit EEPROMs (and, for CD content, the Memory
// Track flash) into the save-RAM buffer; the change callback content loading
// installs.
void eeprom_pack_save_buf(void);
