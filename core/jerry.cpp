// Stand-in: JERRY is plain memory over jerry_ram_8 (with the DSP's ranges
// handed to the DSP) until the chip is emulated.
#include "jerry.h"

#include "chips/dsp.h"

#include <string.h>

uint8_t jerry_ram_8[JERRY_RAM_SIZE];
uint32_t jerryLastRequester = 0;

void JERRYInit(void) { memset(jerry_ram_8, 0, sizeof(jerry_ram_8)); }

// The image above $D000 (the wave table) survives a reset.
void JERRYReset(void) { memset(jerry_ram_8, 0, 0xD000); }

void JERRYDone(void) {}

static inline bool IsDspAddress(uint32_t p)
{
    p &= 0xFFFFFF;
    return (p >= 0xF1A100 && p <= 0xF1A11F) || (p >= 0xF1B000 && p <= 0xF1CFFF);
}

uint8_t JERRYReadByte(uint32_t address, uint32_t who)
{
    jerryLastRequester = who;
    if (IsDspAddress(address))
        return DSPReadByte(address, who);
    return jerry_ram_8[address & 0xFFFF];
}

uint16_t JERRYReadWord(uint32_t address, uint32_t who)
{
    jerryLastRequester = who;
    if (IsDspAddress(address))
        return DSPReadWord(address, who);
    return (uint16_t)((jerry_ram_8[address & 0xFFFF] << 8) | jerry_ram_8[(address + 1) & 0xFFFF]);
}

void JERRYWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    jerryLastRequester = who;
    if (IsDspAddress(address)) {
        DSPWriteByte(address, data, who);
        return;
    }
    jerry_ram_8[address & 0xFFFF] = data;
}

void JERRYWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    jerryLastRequester = who;
    if (IsDspAddress(address)) {
        DSPWriteWord(address, data, who);
        return;
    }
    jerry_ram_8[address & 0xFFFF] = data >> 8;
    jerry_ram_8[(address + 1) & 0xFFFF] = data & 0xFF;
}

void JERRYPIT1Callback(void) {}
void JERRYPIT2Callback(void) {}
void JERRYI2SCallback(void) {}

uint32_t jerryInterruptMask = 0;
uint32_t jerryPendingInterrupt = 0;

bool JERRYIRQEnabled(uint32_t bits) { return (jerryInterruptMask & bits) != 0; }
void JERRYSetPendingIRQ(uint32_t bits) { jerryPendingInterrupt |= bits; }

// JERRY's interrupt sources are not wired to TOM yet.
int JERRYIRQRequestActive(void) { return 0; }
