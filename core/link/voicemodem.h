// Voice Modem: the telephone modem a console can plug into its serial port.
// The console sends 16-bit command words (low byte first) and reads 3-byte
// messages ($FF, high, low); two modems exchange 2-byte wire messages over
// the link.
#pragma once

#include <stdint.h>

#define VM_RX_QUEUE_SIZE 1024
#define VM_DIGIT_QUEUE_SIZE 32
#define VM_KEPT_DIGITS 16

// Wire messages, modem to modem: type, then value.
enum
{
    VM_WIRE_DIGIT = 1,
    VM_WIRE_RING = 2,
    VM_WIRE_ANSWERED = 3,
    VM_WIRE_HANGUP = 4,
    VM_WIRE_DATA = 5,
    VM_WIRE_BURST_END = 6,
};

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
