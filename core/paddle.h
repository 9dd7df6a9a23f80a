// The motherboard's paddle ADC behind $F17C00.
#pragma once

#include <stdint.h>

void PaddleInit(void);
void PaddleReset(void);
void PaddleShutdown(void);
// The word read answers 0x00FF; the byte read gives its big-endian halves, 0 at even addresses and
// 0xFF at odd ones.
uint16_t PaddleReadWord(uint32_t address);
uint8_t PaddleReadByte(uint32_t address);
void PaddleWriteWord(uint32_t address, uint16_t data);
void PaddleWriteByte(uint32_t address, uint8_t data);
