// Stand-in: no serial traffic until the UART is emulated; the control and
// clock-divisor words are kept as written.
#include "uart.h"

static uint16_t asiCtrl, asiClk;

void UARTTXCallback(void) {}
void UARTRXCallback(void) {}
void UARTPoll(void) {}

void UARTInit(void) { asiCtrl = asiClk = 0; }
void UARTReset(void) { asiCtrl = asiClk = 0; }
void UARTDone(void) { asiCtrl = asiClk = 0; }

uint16_t UARTReadWord(uint32_t address)
{
    switch (address & 0xFFFFFF) {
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
