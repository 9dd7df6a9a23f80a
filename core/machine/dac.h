// DAC: JERRY's serial audio port. Every I2S word the DSP's last left and
// right samples are captured into a ring; once per field the ring is
// resampled into a fixed block of stereo frames for the front-end (800 NTSC,
// 960 PAL), spread evenly over the field by a scheduler event.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define DAC_SAMPLE_BUFFER_BYTES 4096
#define DAC_RING_WORDS 16384
#define DAC_STATE_SIZE 65587

// Registers.
extern uint16_t ltxd, rtxd;  // left/right sample the DSP writes ($F1A14A, $F1A14E)
extern uint8_t sclk;         // serial clock divider: a word lasts (sclk + 1) x 64 RISC cycles
extern uint32_t smode;       // serial mode; bit 0 = internal clock
extern uint16_t lrxd, rrxd;  // words received from the CD unit
extern uint8_t sstat;        // serial status; bits 0-1 readable

// Capture and resampling.
extern int16_t i2sRingL[DAC_RING_WORDS];
extern int16_t i2sRingR[DAC_RING_WORDS];
extern uint32_t i2sWritePos;      // next captured word (slot = position & $3FFF)
extern uint32_t i2sWriteCount;    // words captured this field
extern uint32_t i2sNonZeroCount;  // captured words of this field with a non-zero sample
extern double i2sPhase;           // read position in words
extern uint32_t i2sResyncCount;
extern double i2sRateRatio;       // word rate / 48000
extern double i2sStepScale;       // output period / (1/48000 s) for this field
extern double i2sSamplePeriodUs;  // output period for this field

extern int16_t *sampleBuffer;    // output block, left and right interleaved
extern int32_t numberOfSamples;  // samples (both channels) wanted this field
extern int32_t bufferIndex;      // samples produced so far
extern uint8_t bufferDone;       // the block is full

void DACInit(void);
void DACReset(void);
void DACDone(void);

uint8_t DACReadByte(uint32_t address);
uint16_t DACReadWord(uint32_t address);
void DACWriteByte(uint32_t address, uint8_t data);
void DACWriteWord(uint32_t address, uint16_t data);

// The word rate of smode and sclk over 48 kHz.
double DACRateRatio(void);
// Captures one word pair; called at every I2S word.
void DACWordStrobe(void);

void DSPSampleCallback(void);
uint32_t DACGetI2SNonZeroCount(void);
uint32_t DACGetI2SWriteCount(void);
double DACGetI2SLag(void);
uint32_t DACGetI2SResyncCount(void);
// Starts the field's block of n samples (both channels counted).
void DACPrepareFrame(int32_t samples);
// Completes the block in buffer and hands its samples / 2 frames to the
// front-end; returns what the batch callback returns.
size_t SoundCallback(void *unused, int16_t *buffer, int32_t samples);

// The block of a save-state stream of version `version`; both return the
// bytes used.
uint32_t DACStateSave(uint8_t *buffer);
uint32_t DACStateLoad(const uint8_t *buffer, uint32_t version);
