// Stand-in: no serial traffic until the UART is emulated.
#include "uart.h"

void UARTTXCallback(void) {}
void UARTRXCallback(void) {}
void UARTPoll(void) {}
