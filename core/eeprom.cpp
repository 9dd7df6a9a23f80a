// Stand-in: the word array, its one-time fill and the save-RAM packing; the
// serial protocol and the state block are not there yet.
#include "eeprom.h"

#include "cdrom.h"
#include "common/byteorder.h"
#include "libretro_core.h"
#include "memtrack.h"

#include <string.h>

uint16_t eeprom_ram[64];
uint8_t eeprom_initialized = 0;
void (*eeprom_dirty_cb)(void) = nullptr;

void EepromInit(void)
{
    if (eeprom_initialized)
        return;
    for (auto &w : eeprom_ram)
        w = 0xFFFF;
    eeprom_initialized = 1;
}

void EepromDone(void) { eeprom_initialized = 0; }

// Stand-in for the serial interface: it stays idle, so data-out reads 1.
void EepromReset(void) {}

uint8_t EepromReadByte(uint32_t address) { return (address & 0xFFFF) == 0x4001 ? 1 : 0; }

uint16_t EepromReadWord(uint32_t address)
{
    switch (address & 0xFFFF) {
    case 0x4000: return 1;
    case 0x4001: return 0x100;
    default: return 0;
    }
}

void EepromWriteByte(uint32_t address, uint8_t data) {}
void EepromWriteWord(uint32_t address, uint16_t data) {}

void eeprom_pack_save_buf(void)
{
    for (uint32_t i = 0; i < 64; i++) {
        SetBE16(eeprom_save_buf + 2 * i, eeprom_ram[i]);
        SetBE16(eeprom_save_buf + 128 + 2 * i, cdrom_eeprom_ram[i]);
    }
    if (jaguar_cd_mode) {
        memcpy(eeprom_save_buf + 256, mtMem, MT_FLASH_SIZE);
        mt_save_buf_dirty = 0;
    }
}
