// Stand-in: the word array exists; the serial protocol is not emulated yet.
#include "eeprom.h"

uint16_t eeprom_ram[64];
void (*eeprom_dirty_cb)(void) = nullptr;
