/*
 * Emulates a word-wide flash chip on the cartridge bus. Reads from 0x900000 to 0x91FFFF come from
 * mtMem. Writes there are stored only after the three-write unlock sequence on the two command
 * addresses has selected program mode. The same sequence can instead select ID mode, which answers
 * two fixed registers, or read mode. mtState, mtCommand and mtOverride1 carry the sequence between
 * bus calls and are saved after the contents in a state.
 */
#include "cartridges/memtrack.h"

#include "common/byteorder.h"

#include <string.h>

#define MT_BASE 0x900000u
#define MT_END 0x91FFFFu
#define MT_CMD1 0x815554u  // flash address 0x5555 on a bus shifted by 2
#define MT_CMD2 0x80AAA8u  // flash address 0x2AAA shifted by 2
#define MT_ID_MANUFACTURER 0x800000u
#define MT_ID_DEVICE 0x800004u

enum
{
    MT_MODE_READ = 0,
    MT_MODE_ID = 1,
    MT_MODE_PROGRAM = 3,
};

// Contents, all 0xFF after MTInit.
uint8_t mtMem[MT_FLASH_SIZE];
// Unlock progress: 0 idle, 1 after 0xAA at CMD1, 2 after 0x55 at CMD2.
uint8_t mtState = 0;
uint8_t mtCommand = MT_MODE_READ;
// Latched by any 0x55 written to CMD2; after that, CMD2 reads back 0x0055 until a reset or state
// load clears it.
uint8_t mtOverride1 = 0;
uint8_t mt_initialized = 0;
void (*mt_dirty_cb)(void) = nullptr;
uint8_t mt_save_buf_dirty = 0;

void mt_mark_save_dirty(void) { mt_save_buf_dirty = 1; }

static inline bool InArray(uint32_t a) { return a >= MT_BASE && a <= MT_END; }

// Word-granular: a byte read of either half of a register word is answered.
int MTClaimsRead(uint32_t address)
{
    const uint32_t w = address & ~1u;
    if (InArray(address))
        return 1;
    // The ID registers are claimed only in ID mode; otherwise those addresses are left to the rest
    // of the bus.
    if (mtCommand == MT_MODE_ID && (w == MT_ID_MANUFACTURER || w == MT_ID_DEVICE))
        return 1;
    return mtOverride1 && w == MT_CMD2;
}

// Writes are claimed at the exact command addresses, while reads match either byte of the word.
int MTClaimsWrite(uint32_t address) { return InArray(address) || address == MT_CMD1 || address == MT_CMD2; }

uint16_t MTReadWord(uint32_t address)
{
    if (InArray(address))
        return GetBE16(mtMem + ((address - MT_BASE) & 0x1FFFE));
    const uint32_t w = address & ~1u;
    if (w == MT_CMD2 && mtOverride1)
        return 0x0055;
    if (mtCommand == MT_MODE_ID) {
        if (w == MT_ID_MANUFACTURER)
            return 0x001F;
        if (w == MT_ID_DEVICE)
            return 0x00D5;
    }
    return 0;
}

uint8_t MTReadByte(uint32_t address)
{
    const uint16_t w = MTReadWord(address);
    // Big-endian: an even address gets the high byte, an odd one the low byte.
    return (uint8_t)((address & 1) ? w : w >> 8);
}

uint32_t MTReadLong(uint32_t address) { return ((uint32_t)MTReadWord(address) << 16) | MTReadWord(address + 2); }

// One write cycle; `value` is the whole byte or word, so 0x00AA is a command
// byte and 0x12AA is not.
static void Write(uint32_t address, uint16_t value, bool isByte)
{
    if (InArray(address)) {
        // Program mode is not left after a store, so writes keep landing until another command is
        // selected.
        if (mtCommand != MT_MODE_PROGRAM)
            return;
        const uint32_t o = address - MT_BASE;
        if (isByte)
            mtMem[o] = (uint8_t)value;
        else
            SetBE16(mtMem + (o & 0x1FFFE), value);
        if (mt_dirty_cb)
            mt_dirty_cb();
        return;
    }
    if (address == MT_CMD1) {
        // Trace: 0xAA to CMD1 moves state to 1, 0x55 to CMD2 to 2, then 0xA0 to CMD1 selects
        // program and 0x90 selects ID. Any other third value returns to read mode. A CMD1 write in
        // state 1 aborts the sequence.
        if (mtState == 0) {
            if (value == 0xAA)
                mtState = 1;
        } else if (mtState == 1) {
            mtState = 0;
        } else {
            mtCommand = value == 0x90 ? MT_MODE_ID : value == 0xA0 ? MT_MODE_PROGRAM : MT_MODE_READ;
            mtState = 0;
        }
        return;
    }
    if (address == MT_CMD2) {
        // Latched whatever the sequence state.
        if (value == 0x55)
            mtOverride1 = 1;
        if (mtState == 1)
            mtState = value == 0x55 ? 2 : 0;
        else if (mtState == 2)
            mtState = 0;
    }
}

void MTWriteByte(uint32_t address, uint8_t data) { Write(address, data, true); }
void MTWriteWord(uint32_t address, uint16_t data) { Write(address, data, false); }

void MTInit(void)
{
    // Contents are filled only on the first init after MTDone, so repeated MTInit calls keep what
    // was written.
    if (mt_initialized)
        return;
    memset(mtMem, 0xFF, sizeof mtMem);
    mt_initialized = 1;
}

void MTReset(void)
{
    // A reset clears the command sequence but not the contents.
    mtState = 0;
    mtCommand = MT_MODE_READ;
    mtOverride1 = 0;
}

void MTDone(void) { mt_initialized = 0; }

uint32_t MTStateSave(uint8_t *buffer)
{
    memcpy(buffer, mtMem, MT_FLASH_SIZE);
    buffer[MT_FLASH_SIZE] = mtCommand;
    buffer[MT_FLASH_SIZE + 1] = mtState;
    buffer[MT_FLASH_SIZE + 2] = mtOverride1;
    return MT_STATE_SIZE;
}

uint32_t MTStateLoad(const uint8_t *buffer, uint32_t version)
{
    memcpy(mtMem, buffer, MT_FLASH_SIZE);
    const uint8_t command = buffer[MT_FLASH_SIZE];
    const uint8_t state = buffer[MT_FLASH_SIZE + 1];
    // An unknown command byte falls back to read mode, and a state above 2 becomes 0.
    mtCommand = command == MT_MODE_ID || command == MT_MODE_PROGRAM ? command : (uint8_t)MT_MODE_READ;
    mtState = state <= 2 ? state : 0;
    // States older than version 7 have no override byte and are MT_STATE_SIZE_V6 long. The
    // returned size is the number of bytes consumed.
    if (version < 7) {
        mtOverride1 = 0;
        return MT_STATE_SIZE_V6;
    }
    mtOverride1 = buffer[MT_FLASH_SIZE + 2] ? 1 : 0;
    return MT_STATE_SIZE;
}
