// Stand-in: the flash claims nothing until the Memory Track is emulated.
#include "memtrack.h"

uint8_t mtMem[MT_FLASH_SIZE];
void (*mt_dirty_cb)(void) = nullptr;
uint8_t mt_save_buf_dirty = 0;

// This only sets the flag; nothing in this file clears it.
void mt_mark_save_dirty(void) { mt_save_buf_dirty = 1; }

int mtClaimAll = 0;
uint32_t mtReadValue = 0;
uint32_t mtReadCalls = 0;
uint32_t mtWriteCalls = 0;
uint32_t mtLastWriteAddress = 0;
uint32_t mtLastWriteValue = 0;

// The address is not examined: one flag decides for every address, for reads and writes alike.
int MTClaimsRead(uint32_t address) { return mtClaimAll != 0; }
int MTClaimsWrite(uint32_t address) { return mtClaimAll != 0; }

uint8_t MTReadByte(uint32_t address)
{
    mtReadCalls++;
    return (uint8_t)mtReadValue;
}

uint16_t MTReadWord(uint32_t address)
{
    mtReadCalls++;
    return (uint16_t)mtReadValue;
}

uint32_t MTReadLong(uint32_t address)
{
    mtReadCalls++;
    return mtReadValue;
}

// The byte is widened, so the recorded value never exceeds 0xFF; the word write records values up
// to 0xFFFF.
void MTWriteByte(uint32_t address, uint8_t data)
{
    mtWriteCalls++;
    mtLastWriteAddress = address;
    mtLastWriteValue = data;
}

void MTWriteWord(uint32_t address, uint16_t data)
{
    mtWriteCalls++;
    mtLastWriteAddress = address;
    mtLastWriteValue = data;
}

// Stand-in: nothing to set up until the flash is emulated.
void MTInit(void) {}
// Reset leaves mtMem, the counters and the recorded write untouched.
void MTReset(void) {}
void MTDone(void) {}
