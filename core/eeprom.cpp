// Stand-in: the word array and its one-time fill; the serial protocol, the
// save-RAM packing and the state block are not there yet.
#include "eeprom.h"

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
