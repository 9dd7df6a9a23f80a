// UART: JERRY's serial port.
#pragma once

#include <stdint.h>

void UARTTXCallback(void);
void UARTRXCallback(void);
// Once per field: ends the idle polling count and starts a reception when a
// link byte waits.
void UARTPoll(void);

void UARTInit(void);
void UARTReset(void);
void UARTDone(void);
// Registers at $F10030 (data), $F10032 (control/status), $F10034 (clock
// divisor); other addresses read 0.
uint16_t UARTReadWord(uint32_t address);
void UARTWriteWord(uint32_t address, uint16_t data);
