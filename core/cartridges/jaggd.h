// GameDrive: a 16 MB cartridge image shown through six 1 MB banks, with a
// command register at $F16006 (banks, image writes, host file calls) and a
// byte-wide mailbox at $F16002/$F16004 that answers two information
// requests.
#pragma once

#include <stdint.h>

#define JGD_IMAGE_SIZE 0x1000000
#define JGD_STATE_SIZE 540
#define JGD_BLOB_SIZE 338
#define JGD_FIFO_SIZE 512
#define JGD_PARAMS_SIZE 64

extern uint32_t jgdMode;  // 0 off, 1 auto (images longer than the window), 2 forced

extern uint8_t jgdActive;        // the image is mapped into the cartridge window
extern uint8_t jgdWriteEnabled;  // window writes go into the image
extern uint8_t jgdPage[6];       // per 1 MB of the window, the 1 MB page of the image (0-15)
extern uint8_t *jgdROM;          // the 16 MB image, or none

// The 68000 routine table handed out by mailbox request 0x0080: header word
// 0x0100, 26 entries of four bytes, then the routines (jaggd_blob.s).
extern const uint8_t jgdBlob[JGD_BLOB_SIZE];

// Image position of a cartridge-window offset (0 to 0x5FFFFF).
static inline uint32_t JGDImageOffset(uint32_t windowOffset)
{
    return ((uint32_t)(jgdPage[(windowOffset >> 20) % 6] & 0x0F) << 20) | (windowOffset & 0xFFFFF);
}

void JGDReset(void);
void JGDUnload(void);
void JGDDone(void);
void JGDWriteROM8(uint32_t offset, uint8_t data);

void JGDSetMode(uint32_t mode);
uint32_t JGDGetMode(void);
// `corvane_jgd`: "enabled" 2, "disabled" 0, anything else 1.
uint32_t JGDModeFromOption(const char *value);
// Takes a cartridge image into the 16 MB buffer and maps it when the mode
// says so (jgdActive tells whether it did).
void JGDLoadROM(const uint8_t *image, uint32_t length);

// $F16000-$F16007 while an image is mapped. `who` is the writing bus
// master: only the 68000 triggers host calls.
uint16_t JGDControlReadWord(uint32_t address);
uint8_t JGDControlReadByte(uint32_t address);
// The same as the debugger sees them: the received byte stays in the latch.
uint16_t JGDControlPeekWord(uint32_t address);
uint8_t JGDControlPeekByte(uint32_t address);
void JGDControlWriteWord(uint32_t address, uint16_t data, uint32_t who);
void JGDControlWriteByte(uint32_t address, uint8_t data);

// File call `op` with the 68000's registers; the result goes to D0.
void JGDHostCall(uint32_t op);

uint32_t JGDStateSave(uint8_t *buffer);
uint32_t JGDStateLoad(const uint8_t *buffer);
