// Stand-in: no serial traffic until the UART is emulated; the wire speed-up
// factor the link negotiates and the control and clock-divisor words are kept.
#include "uart.h"

// Kept separate from the effective factor so that turning the intent off can force the factor back
// to 1.
static int uartWireSpeedupIntent = 0;
static uint32_t uartWireSpeedupEffective = 1;

static uint16_t asiCtrl, asiClk;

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
    // Clamps into 1..4: 0 stores 1, 3 stores 3, 9 stores 4. The stored value is returned so the
    // caller learns what took effect.
    uartWireSpeedupEffective = factor == 0 ? 1 : factor > 4 ? 4 : factor;
    return uartWireSpeedupEffective;
}

uint32_t UARTWireSpeedup(void) { return uartWireSpeedupEffective; }
void UARTInit(void) { asiCtrl = asiClk = 0; }
void UARTReset(void) { asiCtrl = asiClk = 0; }
void UARTDone(void) { asiCtrl = asiClk = 0; }

uint16_t UARTReadWord(uint32_t address)
{
    // Only the low 24 address bits select a register, so addresses above them decode alike.
    switch (address & 0xFFFFFF) {
    // Bit 13 always reads set, and only the bits in the 0x403F mask come back: a stored 0xFFFF
    // reads 0x603F.
    case 0xF10032: return (uint16_t)(0x2000 | (asiCtrl & 0x403F));
    case 0xF10034: return asiClk;
    default: return 0;
    }
}

void UARTWriteWord(uint32_t address, uint16_t data)
{
    if ((address & 0xFFFFFF) == 0xF10032)
        asiCtrl = data & 0x403F;
    else if ((address & 0xFFFFFF) == 0xF10034)
        asiClk = data;
}
