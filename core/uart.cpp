// Stand-in: no serial traffic until the UART is emulated; the wire speed-up
// factor the link negotiates is kept.
#include "uart.h"

static int uartWireSpeedupIntent = 0;
static uint32_t uartWireSpeedupEffective = 1;

void UARTTXCallback(void) {}
void UARTRXCallback(void) {}
void UARTPoll(void) {}

void UARTSetWireSpeedupIntent(int on)
{
    uartWireSpeedupIntent = on ? 1 : 0;
    if (!uartWireSpeedupIntent)
        uartWireSpeedupEffective = 1;
}

int UARTWireSpeedupIntent(void) { return uartWireSpeedupIntent; }

uint32_t UARTSetWireSpeedupEffective(uint32_t factor)
{
    uartWireSpeedupEffective = factor == 0 ? 1 : factor > 4 ? 4 : factor;
    return uartWireSpeedupEffective;
}

uint32_t UARTWireSpeedup(void) { return uartWireSpeedupEffective; }
