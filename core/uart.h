// UART: JERRY's serial port.
#pragma once

void UARTTXCallback(void);
void UARTRXCallback(void);
// Once per field: ends the idle polling count and starts a reception when a
// link byte waits.
void UARTPoll(void);
