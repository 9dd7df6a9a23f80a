// The motherboard's paddle ADC behind $F17C00-$F17FFF: a 4-bit channel
// select picks one axis of a paddle port, whose value the next read returns.
#pragma once

#include <stdint.h>

#define PADDLE_STATE_SIZE 2

extern uint8_t paddle_attached[2];  // per port
extern uint8_t paddle_axis[4];      // X, Y of port 1, then of port 2; 0x80 = centre
extern uint8_t paddle_mux;          // channel select last written
extern uint8_t paddle_result;       // the byte the ADC presents

void PaddleInit(void);
void PaddleReset(void);
void PaddleShutdown(void);
// A change of the flag centres the port's axes.
void PaddleSetAttached(uint32_t port, int flag);
int PaddleFitted(void);
void PaddleFeed(uint32_t port, uint8_t x, uint8_t y);
uint16_t PaddleReadWord(uint32_t address);
uint8_t PaddleReadByte(uint32_t address);
void PaddleWriteWord(uint32_t address, uint16_t data);
void PaddleWriteByte(uint32_t address, uint8_t data);
uint32_t PaddleStateSave(uint8_t *buffer);
uint32_t PaddleStateLoad(const uint8_t *buffer);
