// Voice Modem: the telephone modem a console can plug into its serial port;
// two modems talk over the link.
#pragma once

#include <stdint.h>

// One byte from the console (command words arrive low byte first).
void VMConsoleTx(uint8_t byte);
// Oldest byte queued for the console; 0 when none.
int VMConsoleRecv(uint8_t *out);
uint32_t VMConsoleRxPending(void);
// One byte from the peer modem.
void VMWireInput(uint8_t byte);
// The console's transmitter ran empty.
void VMTxBurstEnd(void);
// Once per field: ring messages.
void VMFrameTick(void);
void VMReset(void);
