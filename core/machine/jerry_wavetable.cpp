// JERRY's 4 KB wave table at $F1D000: eight 128-entry waveforms, generated
// here rather than copied from any console ROM. The first two are a triangle
// and a sine; the rest are our own set.
#include "machine/jerry.h"

#include "common/byteorder.h"

#include <math.h>

uint8_t waveTableROM[JERRY_WAVETABLE_SIZE];

static int32_t Round(double v) { return (int32_t)lround(v); }

static int32_t Entry(int wave, int i)
{
    const double pi = 3.14159265358979323846;
    const double s = sin(2.0 * pi * i / 128.0);
    switch (wave) {
    case 0:  // triangle: 0 up to +32767 at 32, down to -32767 at 96
        if (i < 32)
            return Round(32767.0 * i / 32.0);
        if (i < 96)
            return Round(32767.0 * (64 - i) / 32.0);
        return Round(32767.0 * (i - 128) / 32.0);
    case 1: return Round(32767.0 * s);
    case 2: return i < 64 ? 32767 : -32768;
    case 3: return -32768 + 512 * i;
    case 4: return 32767 - 512 * i;
    case 5: return i < 64 ? Round(32767.0 * s) : 0;
    case 6: return Round(8191.0 * s);
    default: return 0;
    }
}

void JERRYBuildWaveTable(void)
{
    for (int wave = 0; wave < 7; wave++)
        for (int i = 0; i < 128; i++)
            SetBE32(waveTableROM + 4 * (128 * wave + i), (uint32_t)Entry(wave, i));
    // Noise: a fixed xorshift sequence, its high halves as signed samples.
    uint32_t x = 0x2545F491u;
    for (int i = 0; i < 128; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        SetBE32(waveTableROM + 4 * (128 * 7 + i), (uint32_t)(int32_t)(int16_t)(x >> 16));
    }
}
