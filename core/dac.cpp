// Stand-in: no samples are produced until the DAC is emulated; every field's
// block goes out as silence.
#include "dac.h"

#include "libretro_core.h"

#include <string.h>

int16_t *sampleBuffer = nullptr;
int32_t numberOfSamples = 0;
int32_t bufferIndex = 0;
uint8_t bufferDone = 0;
uint32_t i2sNonZeroCount = 0;

void DSPSampleCallback(void) {}
uint32_t DACGetI2SNonZeroCount(void) { return i2sNonZeroCount; }

void DACPrepareFrame(int32_t samples)
{
    numberOfSamples = samples;
    bufferIndex = 0;
    bufferDone = 0;
    i2sNonZeroCount = 0;
}

size_t SoundCallback(void *unused, int16_t *buffer, int32_t samples)
{
    const int32_t capacity = DAC_SAMPLE_BUFFER_BYTES / 2;
    if (!buffer || samples <= 0)
        return 0;
    if (samples > capacity)
        samples = capacity;
    const int32_t from = bufferIndex > 0 ? bufferIndex : 0;
    if (from < samples)  // placeholder: nothing was produced, pad with silence
        memset(buffer + from, 0, (size_t)(samples - from) * sizeof(int16_t));
    if (!audio_batch_cb)
        return 0;
    return audio_batch_cb(buffer, (size_t)samples / 2);
}
