// DAC: JERRY's audio output, resampled into one block of stereo frames per
// field for the front-end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define DAC_SAMPLE_BUFFER_BYTES 4096

extern int16_t *sampleBuffer;    // output block, left and right interleaved
extern int32_t numberOfSamples;  // samples (both channels) wanted this field
extern int32_t bufferIndex;      // samples produced so far
extern uint8_t bufferDone;       // the block is full

// Non-silent stereo samples the DSP sent since the start of the frame.
extern uint32_t i2sNonZeroCount;

void DSPSampleCallback(void);
uint32_t DACGetI2SNonZeroCount(void);
// Starts the field's block of n samples (both channels counted).
void DACPrepareFrame(int32_t samples);
// Completes the block in buffer and hands its samples / 2 frames to the
// front-end; returns what the batch callback returns.
size_t SoundCallback(void *unused, int16_t *buffer, int32_t samples);
