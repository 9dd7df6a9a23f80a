// JERRY: the sound and I/O chip at $F10000-$F1FFFF.
#pragma once

#include <stdint.h>

#define JERRY_RAM_SIZE 0x10000

extern uint8_t jerry_ram_8[JERRY_RAM_SIZE];  // indexed by the low 16 bits of the address

// Placeholder recorder: the last requester id seen by a JERRY access.
extern uint32_t jerryLastRequester;

void JERRYInit(void);
void JERRYReset(void);
void JERRYDone(void);

uint8_t JERRYReadByte(uint32_t address, uint32_t who);
uint16_t JERRYReadWord(uint32_t address, uint32_t who);
void JERRYWriteByte(uint32_t address, uint8_t data, uint32_t who);
void JERRYWriteWord(uint32_t address, uint16_t data, uint32_t who);

void JERRYPIT1Callback(void);
void JERRYPIT2Callback(void);
void JERRYI2SCallback(void);

// Interrupt sources (bits) of JERRY; placeholders hold only the mask and the
// pending bits.
extern uint32_t jerryInterruptMask;
extern uint32_t jerryPendingInterrupt;
bool JERRYIRQEnabled(uint32_t bits);   // any of the bits enabled in the mask
int JERRYIRQRequestActive(void);       // an enabled JERRY interrupt is pending (not yet: 0)
void JERRYSetPendingIRQ(uint32_t bits);
