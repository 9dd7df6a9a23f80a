// The CD unit's serial EEPROM behind $DFFF2E: 64 words reached by clocked
// 9-bit commands (start bit, opcode, address), read out most significant bit
// first after one dummy 0 bit. Written data is never stored.
#include "cd/cdrom_internal.h"

uint16_t cdrom_eeprom_ram[64];

uint32_t currentState = 0;
bool cmdTx = false, firstTime = false;
uint16_t counter = 0, busCmd = 0, rxData = 0, txData = 0, rxDataBit = 0;

void CDROMEepromFactory(void)
{
    static const uint16_t kFactory[6] = {0x0024, 0x0004, 0x0071, 0xFF67, 0x892F, 0x8000};
    for (int i = 0; i < 64; i++)
        cdrom_eeprom_ram[i] = i < 6 ? kFactory[i] : 0xFFFF;
}

static void EndCommand(void)
{
    const uint32_t c = busCmd >> 2;
    const uint32_t address = c & 63;
    switch ((c >> 6) & 3) {
    case 2:  // read
        rxData = cdrom_eeprom_ram[address];
        break;
    case 3:  // erase
        cdrom_eeprom_ram[address] = 0xFFFF;
        rxData = 0;
        break;
    default:
        rxData = 0;
        break;
    }
    cmdTx = false;
    counter = 0;
    firstTime = true;
    txData = 0;
}

// Three writes make one clock; only the middle one carries the lines.
void CDROMEepromStep(uint16_t word)
{
    const uint32_t state = currentState;
    currentState = (currentState + 1) % 3;
    if (state != 1)
        return;

    if (word & 1) {
        cmdTx = true;
        counter = 0;
        busCmd = 0;
        return;
    }
    counter++;
    if (cmdTx) {
        busCmd = (uint16_t)(busCmd * 2 | (word & 4));
        if (counter >= 9)
            EndCommand();
        return;
    }
    if (firstTime) {
        rxDataBit = 0;
        firstTime = false;
        return;
    }
    txData = (uint16_t)(txData << 1 | ((word >> 2) & 1));
    rxDataBit = (rxData & 0x8000) ? 8 : 0;
    rxData = (uint16_t)(rxData << 1);
}
