// UART: JERRY's serial port, the console side of the link cable. Bytes take
// one character time each way on JERRY's event list; the status register is
// where a game polling for a reply lets the link wait for the peer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define UART_STATE_SIZE 277
#define UART_SPEEDUP_STATE_SIZE 4

// Status bits of $F10032 beyond the control bits 0-5.
enum
{
    UART_ST_RX_FULL = 0x0080,
    UART_ST_TX_EMPTY = 0x0100,  // nothing waits behind the byte shifting out
    UART_ST_OVERRUN = 0x0800,
    UART_ST_ALWAYS = 0x2000,
    UART_ST_ERROR = 0x8000,
};

// Event callbacks: a byte finished shifting out / in.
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
// As reset, and also drops the intent and closes the link.
void UARTDone(void);
// Closes the link and opens the new mode (0 leaves it off); nothing when the
// mode is already the current one.
void UARTSetLinkMode(int mode);
// One character time in microseconds of emulated time.
double UARTCharTimeUs(void);
// Registers at $F10030 (data), $F10032 (control/status), $F10034 (clock
// divisor); other addresses read 0.
uint16_t UARTReadWord(uint32_t address);
// The same registers as the debugger sees them: reading the data register
// leaves it full and the status read never waits for the link.
uint16_t UARTPeekWord(uint32_t address);
void UARTWriteWord(uint32_t address, uint16_t data);

// Registers, shifters and the link's receive ring (277 bytes).
size_t UARTStateSave(uint8_t *buf);
size_t UARTStateLoad(const uint8_t *buf);
// The effective wire factor as a u32 (4 bytes); loading clamps it to 1..4.
size_t UARTWireSpeedupStateSave(uint8_t *buf);
size_t UARTWireSpeedupStateLoad(const uint8_t *buf);
