// UART: JERRY's serial port.
#pragma once

void UARTTXCallback(void);
void UARTRXCallback(void);
