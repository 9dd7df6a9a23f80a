// DAC: capture of the I2S words into two rings at the emulated word rate,
// and their resampling by linear interpolation into the field's block of
// output frames, one scheduler event per frame.
#include "machine/dac.h"

#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/event.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "libretro/libretro_core.h"
#include "machine/perf_iface.h"
#include "machine/settings.h"

#include <math.h>
#include <string.h>

// Capture registers hold their values until DACReset or DACInit clears them; a DSP write here only
// reaches the ring at the next DACWordStrobe.
uint16_t ltxd = 0, rtxd = 0;
// The divider that power-on sets: with the internal clock a word lasts (19 + 1) x 64 = 1280 RISC
// cycles.
uint8_t sclk = 19;
uint32_t smode = 0;
uint16_t lrxd = 0, rrxd = 0;
uint8_t sstat = 0;

// Ring slots are picked with position & kRingMask, so DAC_RING_WORDS must stay a power of two.
int16_t i2sRingL[DAC_RING_WORDS];
int16_t i2sRingR[DAC_RING_WORDS];
uint32_t i2sWritePos = 0;
uint32_t i2sWriteCount = 0;
uint32_t i2sNonZeroCount = 0;
// Fractional read position in words, in the same numbering as i2sWritePos; it trails the write
// position by the lag that DSPSampleCallback keeps between 0 and 256.
double i2sPhase = 0;
uint32_t i2sResyncCount = 0;
double i2sRateRatio = 1.0;
double i2sStepScale = 1.0;
// 1e6 / 48000 µs, one output frame at 48 kHz, used until DACPrepareFrame works out the field's own
// period.
double i2sSamplePeriodUs = 20.833333333333332;

int16_t *sampleBuffer = nullptr;
int32_t numberOfSamples = 0;
int32_t bufferIndex = 0;
uint8_t bufferDone = 0;

// 4096 bytes give 2048 int16 samples, or 1024 stereo frames, which is room for the 960 frames of a
// PAL field.
static const int32_t kBufferSamples = DAC_SAMPLE_BUFFER_BYTES / 2;
static const uint32_t kRingMask = DAC_RING_WORDS - 1;

double DACRateRatio(void)
{
    // Without bit 0 (the internal clock) the word rate is taken as 44.1 kHz, so the ratio is
    // 0.91875.
    if (!(smode & 1))
        return 44100.0 / 48000.0;
    // Example: NTSC with sclk 19 gives 26590906 / 1280 ≈ 20774 words/s, so a ratio of about
    // 0.4328.
    const double clock = cxs.ntsc ? 26590906.0 : 26593900.0;
    return clock / (((double)sclk + 1.0) * 64.0) / 48000.0;
}

static void ClearCapture(void)
{
    // Zeroed rings make reads after a clear interpolate silence instead of stale words.
    i2sWritePos = i2sWriteCount = i2sNonZeroCount = 0;
    i2sPhase = 0;
    i2sResyncCount = 0;
    memset(i2sRingL, 0, sizeof i2sRingL);
    memset(i2sRingR, 0, sizeof i2sRingR);
}

// What both power-on and reset clear.
static void ClearRegistersAndCapture(void)
{
    ClearCapture();
    ltxd = rtxd = 0;
    lrxd = rrxd = 0;
    sstat = 0;
    i2sSamplePeriodUs = 20.833333333333332;
    i2sStepScale = 1.0;
}

void DACInit(void)
{
    // sclk is set before the ratio is computed because DACRateRatio reads it.
    ClearRegistersAndCapture();
    sclk = 19;
    i2sRateRatio = DACRateRatio();
}

// SCLK is left as JERRY's reset set it.
void DACReset(void)
{
    ClearRegistersAndCapture();
    // The ratio stays 1.0 only until DACPrepareFrame recomputes it from smode and sclk at the next
    // field.
    i2sRateRatio = 1.0;
}

void DACDone(void) {}

// ---------------------------------------------------------------------------
// Registers

// The readable register word at even address p; false outside them.
static bool ReadRegister(uint32_t p, uint16_t *value)
{
    // Even word addresses only: $F1A148, $F1A14C and $F1A150 read as 0, and only bits 0-1 of sstat
    // are visible.
    switch (p) {
    case 0xF1A148:
    case 0xF1A14C:
    case 0xF1A150: *value = 0; return true;
    case 0xF1A14A: *value = lrxd; return true;
    case 0xF1A14E: *value = rrxd; return true;
    case 0xF1A152: *value = sstat & 3; return true;
    default: return false;
    }
}

uint8_t DACReadByte(uint32_t address)
{
    const uint32_t p = address & 0xFFFFFF;
    uint16_t w;
    if (!ReadRegister(p & ~1u, &w))
        return 0xFF;
    // The bytes are big-endian: an even address gives the high byte and an odd one the low byte,
    // so $F1A14B reads the low byte of lrxd.
    return (p & 1) ? (uint8_t)w : (uint8_t)(w >> 8);
}

uint16_t DACReadWord(uint32_t address)
{
    const uint32_t p = address & 0xFFFFFF;
    uint16_t w;
    // An odd or unmapped word address reads as $FFFF.
    if ((p & 1) || !ReadRegister(p, &w))
        return 0xFFFF;
    return w;
}

// A new divider changes the word period, so JERRY's pending I2S event is removed and rescheduled;
// otherwise the old period would still govern the next strobe.
static void SetSclk(uint8_t v)
{
    sclk = v;
    i2sRateRatio = DACRateRatio();
    JERRYI2SInterruptTimer = -1;
    RemoveCallback(JERRYI2SCallback);
    JERRYRescheduleI2S();
}

void DACWriteByte(uint32_t address, uint8_t data)
{
    // Only the odd (low) bytes of SCLK and SMODE take byte writes; every other byte write is
    // ignored.
    switch (address & 0xFFFFFF) {
    case 0xF1A153: SetSclk(data); break;
    case 0xF1A157:
        smode = data;
        i2sRateRatio = DACRateRatio();
        break;
    default: break;
    }
}

void DACWriteWord(uint32_t address, uint16_t data)
{
    switch (address & 0xFFFFFF) {
    case 0xF1A14A: ltxd = data; break;
    case 0xF1A14E: rtxd = data; break;
    case 0xF1A152: SetSclk((uint8_t)data); break;
    case 0xF1A156:
        smode = data;
        i2sRateRatio = DACRateRatio();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Capture

void DACWordStrobe(void)
{
    i2sWriteCount++;
    const uint32_t p = i2sWritePos;
    i2sRingL[p & kRingMask] = (int16_t)ltxd;
    i2sRingR[p & kRingMask] = (int16_t)rtxd;
    i2sWritePos = p + 1;
    if (ltxd || rtxd)
        i2sNonZeroCount++;
    // Keep both positions small; the ring slot of each stays the same.
    if (p + 1 > 0x7FFF && i2sPhase >= 16384) {
        // Subtracting one full ring (0x4000) from both keeps their difference, the lag, unchanged;
        // the phase test keeps the phase from going negative. Example: write 0x8000 and phase
        // 16400 become 0x4000 and 16.
        i2sWritePos -= 0x4000;
        i2sPhase -= 16384;
    }
}

uint32_t DACGetI2SNonZeroCount(void) { return i2sNonZeroCount; }
uint32_t DACGetI2SWriteCount(void) { return i2sWriteCount; }
// Words captured but not yet consumed by the resampler.
double DACGetI2SLag(void) { return (double)i2sWritePos - i2sPhase; }
uint32_t DACGetI2SResyncCount(void) { return i2sResyncCount; }

// ---------------------------------------------------------------------------
// Output

void DACPrepareFrame(int32_t samples)
{
    if (cxPerfActive)
        CXPerfEnter(7);
    // Removes any sample event still pending from the previous field before the block restarts.
    RemoveCallback(DSPSampleCallback);
    if (samples < 0)
        samples = 0;
    if (samples > kBufferSamples)
        samples = kBufferSamples;
    numberOfSamples = samples;
    bufferIndex = 0;
    bufferDone = 0;

    const uint32_t vp = TOMGetVP() & 0x7FF;
    // VP holds the field's last halfline, so a VP of 524 gives 525 halflines; values outside
    // 199..1199 use the default field length.
    const uint32_t lines = vp >= 199 && vp <= 1199 ? vp + 1 : JaguarGetDefaultFieldHalflines();
    const double fieldUs = lines * JaguarGetHalflinePeriodUs();
    i2sWriteCount = 0;
    i2sNonZeroCount = 0;

    const int32_t frames = samples / 2;
    if (frames > 0) {
        // Spreads the frames evenly over the field. Example: a 16000 µs field with 800 frames
        // gives a 20 µs period and a step scale of 0.96 (20 µs in units of 1/48000 s).
        i2sSamplePeriodUs = fieldUs / frames;
        i2sStepScale = fieldUs * 0.048 / frames;
    }
    i2sRateRatio = DACRateRatio();
    if (frames > 0)
        SetCallbackTime(DSPSampleCallback, i2sSamplePeriodUs * 0.5, EVENT_JERRY);
    else
        bufferDone = 1;
    if (cxPerfActive)
        CXPerfLeave(7);
}

// Linear blend truncated toward zero. Example: s0 100, s1 200 and f 0.25 give 125.
static inline int16_t Interpolate(const int16_t *ring, uint32_t i0, uint32_t i1, double f)
{
    const int32_t s0 = ring[i0 & kRingMask], s1 = ring[i1 & kRingMask];
    return (int16_t)(s0 + (int32_t)((s1 - s0) * f));
}

void DSPSampleCallback(void)
{
    // Until two words have been captured, the live register values are output.
    int16_t left = (int16_t)ltxd, right = (int16_t)rtxd;
    const uint32_t w = i2sWritePos;
    if (w > 1) {
        double lag = (double)w - i2sPhase;
        // A lag that is negative, above 256 or NaN counts as a resync, and the phase jumps to two
        // words behind the writer.
        if (!(lag >= 0 && lag <= 256)) {
            i2sResyncCount++;
            i2sPhase = (double)(w - 2);
            lag = 2;
        }
        const uint32_t i = (uint32_t)i2sPhase;
        const double f = i2sPhase - i;
        // Both indices are clamped below w, so a slot that has not been written yet is never read.
        const uint32_t i0 = i >= w ? w - 1 : i;
        const uint32_t i1 = i + 1 >= w ? w - 1 : i + 1;
        left = Interpolate(i2sRingL, i0, i1, f);
        right = Interpolate(i2sRingR, i0, i1, f);
        // The phase advances only while more than one word is buffered; otherwise it holds and
        // repeats. Example: ratio 0.4328 and step 1.0 move it 0.43 words per output frame.
        if (lag > 1.0)
            i2sPhase += i2sRateRatio * i2sStepScale;
    }
    // With no buffer, or no room for another frame, the block is ended instead of written past its
    // end.
    if (!sampleBuffer || bufferIndex < 0 || bufferIndex + 2 > kBufferSamples) {
        bufferDone = 1;
        return;
    }
    sampleBuffer[bufferIndex] = left;
    sampleBuffer[bufferIndex + 1] = right;
    bufferIndex += 2;
    if (bufferIndex < numberOfSamples)
        SetCallbackTime(DSPSampleCallback, i2sSamplePeriodUs, EVENT_JERRY);
    else
        bufferDone = 1;
}

size_t SoundCallback(void *unused, int16_t *buffer, int32_t samples)
{
    if (!buffer || samples <= 0)
        return 0;
    if (samples > kBufferSamples)
        samples = kBufferSamples;
    // bufferIndex rounded down to a whole frame: this is where the filler starts.
    const int32_t from = bufferIndex > 0 ? bufferIndex & ~1 : 0;
    if (from < samples) {
        // The field ended early: repeat the last frame, letting the read
        // position move on as it would have.
        int16_t left = (int16_t)ltxd, right = (int16_t)rtxd;
        if (from >= 2) {
            left = buffer[from - 2];
            right = buffer[from - 1];
        }
        const double w = (double)i2sWritePos;
        double phase = i2sPhase;
        // The phase is advanced exactly as DSPSampleCallback would have done, so the next field
        // reads from where a full field would have left off.
        for (int32_t i = from; i + 1 < samples; i += 2) {
            buffer[i] = left;
            buffer[i + 1] = right;
            if (w - phase > 1.0)
                phase += i2sRateRatio * i2sStepScale;
        }
        // An odd count leaves one slot, which is given the left sample.
        if (samples & 1)
            buffer[samples - 1] = left;
        i2sPhase = phase;
    }
    if (!audio_batch_cb)
        return 0;
    // The front-end takes frames, so samples / 2.
    return audio_batch_cb(buffer, (size_t)samples / 2);
}

// ---------------------------------------------------------------------------
// State

uint32_t DACStateSave(uint8_t *buffer)
{
    // Layout: 51 bytes of counters and registers, then the left and right rings as LE16; 51 + 4 x
    // 16384 = 65587 = DAC_STATE_SIZE.
    PutLE32(buffer + 0, (uint32_t)bufferIndex);
    PutLE32(buffer + 4, (uint32_t)numberOfSamples);
    buffer[8] = bufferDone;
    PutLE32(buffer + 9, i2sWritePos);
    PutLE32(buffer + 13, i2sWriteCount);
    PutLE32(buffer + 17, i2sNonZeroCount);
    PutLEDouble(buffer + 21, i2sPhase);
    PutLEDouble(buffer + 29, i2sRateRatio);
    PutLE16(buffer + 37, ltxd);
    PutLE16(buffer + 39, rtxd);
    buffer[41] = sclk;
    PutLE32(buffer + 42, smode);
    PutLE16(buffer + 46, lrxd);
    PutLE16(buffer + 48, rrxd);
    buffer[50] = sstat;
    for (uint32_t i = 0; i < DAC_RING_WORDS; i++) {
        PutLE16(buffer + 51 + 2 * i, (uint16_t)i2sRingL[i]);
        PutLE16(buffer + 51 + 2 * DAC_RING_WORDS + 2 * i, (uint16_t)i2sRingR[i]);
    }
    return DAC_STATE_SIZE;
}

// A stored value above INT32_MAX reads as negative and becomes 0; values above 2048 become 2048.
static int32_t ClampSamples(uint32_t v) { return (int32_t)v < 0 ? 0 : (int32_t)v > kBufferSamples ? kBufferSamples : (int32_t)v; }

// A restored phase or ratio that is not a usable number is replaced.
static double SanePhase(double v) { return isfinite(v) && v >= 0 ? v : 0; }
// NaN, infinity, zero, negative values or values of 1e6 or more are replaced by the rate computed
// from the registers.
static double SaneRatio(double v) { return isfinite(v) && v > 0 && v < 1e6 ? v : DACRateRatio(); }

// Each version reads a prefix of the current layout: version 1 and below use 9 bytes, 2 uses 33
// (phase at 17, ratio at 25), 3 to 7 use 37, 8 uses 51, and later versions read the rings too. A
// phase far from the write position is corrected by the resync in DSPSampleCallback.
uint32_t DACStateLoad(const uint8_t *buffer, uint32_t version)
{
    bufferIndex = ClampSamples(GetLE32(buffer + 0));
    numberOfSamples = ClampSamples(GetLE32(buffer + 4));
    bufferDone = buffer[8];
    if (version <= 1) {
        i2sWritePos = i2sWriteCount = i2sNonZeroCount = 0;
        i2sPhase = 0;
        i2sRateRatio = 1.0;
        memset(i2sRingL, 0, sizeof i2sRingL);
        memset(i2sRingR, 0, sizeof i2sRingR);
        return 9;
    }
    i2sWritePos = GetLE32(buffer + 9);
    i2sWriteCount = GetLE32(buffer + 13);
    if (version == 2) {
        i2sPhase = SanePhase(GetLEDouble(buffer + 17));
        i2sRateRatio = SaneRatio(GetLEDouble(buffer + 25));
        i2sNonZeroCount = 0;
        memset(i2sRingL, 0, sizeof i2sRingL);
        memset(i2sRingR, 0, sizeof i2sRingR);
        return 33;
    }
    i2sNonZeroCount = GetLE32(buffer + 17);
    i2sPhase = SanePhase(GetLEDouble(buffer + 21));
    i2sRateRatio = SaneRatio(GetLEDouble(buffer + 29));
    if (version <= 7) {
        memset(i2sRingL, 0, sizeof i2sRingL);
        memset(i2sRingR, 0, sizeof i2sRingR);
        return 37;
    }
    ltxd = GetLE16(buffer + 37);
    rtxd = GetLE16(buffer + 39);
    sclk = buffer[41];
    smode = GetLE32(buffer + 42);
    lrxd = GetLE16(buffer + 46);
    rrxd = GetLE16(buffer + 48);
    sstat = buffer[50];
    // From version 8 on, the saved ratio is overridden by one derived from the restored sclk and
    // smode.
    i2sRateRatio = DACRateRatio();
    if (version == 8) {
        memset(i2sRingL, 0, sizeof i2sRingL);
        memset(i2sRingR, 0, sizeof i2sRingR);
        return 51;
    }
    for (uint32_t i = 0; i < DAC_RING_WORDS; i++) {
        i2sRingL[i] = (int16_t)GetLE16(buffer + 51 + 2 * i);
        i2sRingR[i] = (int16_t)GetLE16(buffer + 51 + 2 * DAC_RING_WORDS + 2 * i);
    }
    return DAC_STATE_SIZE;
}
