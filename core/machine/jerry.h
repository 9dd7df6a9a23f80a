// JERRY: the sound and I/O chip at $F10000-$F1FFFF. Its bus front routes
// accesses to the DSP, DAC, UART, joypad ports, EEPROM, paddle and GameDrive
// registers; it owns the two interval timers, the I2S word clock and the
// interrupt mask and pending bits.
#pragma once

#include <stdint.h>

#define JERRY_RAM_SIZE 0x10000
#define JERRY_STATE_SIZE 40
#define JERRY_WAVETABLE_OFFSET 0xD000
#define JERRY_WAVETABLE_SIZE 4096

// Interrupt sources of the mask and pending bits.
enum
{
    JERRY_IRQ_DSP = 0x02,
    JERRY_IRQ_TIMER1 = 0x04,
    JERRY_IRQ_TIMER2 = 0x08,
    JERRY_IRQ_UART = 0x10,
};

extern uint8_t jerry_ram_8[JERRY_RAM_SIZE];  // indexed by the low 16 bits of the address

// Eight 128-entry waveforms, big-endian signed 32-bit values within the
// 16-bit range: triangle, sine, square, rising saw, falling saw, half-wave
// rectified sine, quarter-amplitude sine, noise.
extern uint8_t waveTableROM[JERRY_WAVETABLE_SIZE];

// Placeholder recorder: the last requester id seen by a JERRY access.
extern uint32_t jerryLastRequester;

extern uint16_t jerryInterruptMask;
extern uint16_t jerryPendingInterrupt;
extern uint32_t JERRYPIT1Prescaler, JERRYPIT1Divider;
extern uint32_t JERRYPIT2Prescaler, JERRYPIT2Divider;
extern uint32_t jerryI2SCycles;          // one I2S word in RISC cycles: (SCLK + 1) x 64
extern int32_t JERRYI2SInterruptTimer;  // kept in the state only

void JERRYInit(void);
void JERRYReset(void);
void JERRYDone(void);

uint8_t JERRYReadByte(uint32_t address, uint32_t who);
uint16_t JERRYReadWord(uint32_t address, uint32_t who);
void JERRYWriteByte(uint32_t address, uint8_t data, uint32_t who);
void JERRYWriteWord(uint32_t address, uint16_t data, uint32_t who);

// Scheduler callbacks on the JERRY list.
void JERRYPIT1Callback(void);
void JERRYPIT2Callback(void);
void JERRYI2SCallback(void);

bool JERRYIRQEnabled(uint32_t bits);  // any of the bits enabled in the mask
void JERRYSetPendingIRQ(uint32_t bits);
bool JERRYIRQRequestActive(void);     // a pending source is enabled

// Schedules the I2S event one word period ahead (the caller removes a
// scheduled one first).
void JERRYRescheduleI2S(void);
void JERRYResetI2S(void);
void JERRYResetPIT1(void);
void JERRYResetPIT2(void);
// Timer rates in Hz of the RISC clock; 0 for a zero period.
int64_t JERRYGetPIT1Frequency(void);
int64_t JERRYGetPIT2Frequency(void);

uint32_t JERRYStateSave(uint8_t *buffer);
uint32_t JERRYStateLoad(const uint8_t *buffer);

// Fills waveTableROM (the same bytes every time).
void JERRYBuildWaveTable(void);
