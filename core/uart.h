// UART: JERRY's serial port.
#pragma once

#include <stdint.h>

void UARTTXCallback(void);
void UARTRXCallback(void);
// Once per field: ends the idle polling count and starts a reception when a
// link byte waits.
void UARTPoll(void);

// Wire speed-up: the user's permission (intent) and the factor both link
// ends agreed on (1..4). Turning the intent off drops the factor to 1.
void UARTSetWireSpeedupIntent(int on);
int UARTWireSpeedupIntent(void);
// Stores the factor, 0 as 1 and anything above 4 as 4; returns it.
uint32_t UARTSetWireSpeedupEffective(uint32_t factor);
uint32_t UARTWireSpeedup(void);
void UARTInit(void);
void UARTReset(void);
void UARTDone(void);
// Registers at $F10030 (data), $F10032 (control/status), $F10034 (clock
// divisor); other addresses read 0.
uint16_t UARTReadWord(uint32_t address);
void UARTWriteWord(uint32_t address, uint16_t data);
