// Stand-in: no CD unit answers until BUTCH is emulated.
#include "cdrom.h"

uint16_t cdrom_eeprom_ram[64];

uint32_t cdromLastRequester = 0;
uint32_t butchExecCalls = 0;

int CDROMInit(void) { return 0; }
void CDROMReset(void) {}
void CDROMDone(void) {}
void BUTCHExec(uint32_t cycles) { butchExecCalls++; }

uint8_t CDROMReadByte(uint32_t offset, uint32_t who)
{
    cdromLastRequester = who;
    return 0xFF;
}

uint16_t CDROMReadWord(uint32_t offset, uint32_t who)
{
    cdromLastRequester = who;
    return 0xFFFF;
}

void CDROMWriteByte(uint32_t offset, uint8_t data, uint32_t who) { cdromLastRequester = who; }
void CDROMWriteWord(uint32_t offset, uint16_t data, uint32_t who) { cdromLastRequester = who; }

// Stand-in: no CD audio reaches JERRY yet.
int ButchIsReadyToSend(void) { return 0; }
void SetSSIWordsXmittedFromButch(void) {}
