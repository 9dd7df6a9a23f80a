// DAC registers, the per-field resampler and the state block.
#include "tests/support/machine_fixture.h"

#include "machine/dac.h"
#include "libretro/libretro_core.h"

#include <math.h>

#include <vector>

using namespace machinetest;

namespace {

// Each test sends DAC output into the fixture's own block instead of the global sample buffer and
// drives the JERRY event list by hand, so one event, one stereo pair of output, can be checked at
// a time.
class DacTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        InitializeEventList();
        JERRYReset();
        saved = sampleBuffer;
        sampleBuffer = block;
        // The 0x55 fill marks every slot the resampler has not written yet, so a slot it skipped
        // reads as 0x5555, not as a plausible zero.
        memset(block, 0x55, sizeof block);
    }
    void TearDown() override
    {
        sampleBuffer = saved;
        MachineTest::TearDown();
    }

    // Runs the JERRY list (only) until the block is full.
    void RunOutput()
    {
        // Each JERRY event writes one stereo pair (ten events give bufferIndex 20), so a PAL field
        // of 1920 samples needs 960 events; the 4000 cap only stops a loop that never sets
        // bufferDone.
        for (int i = 0; i < 4000 && !bufferDone; i++)
            HandleNextEvent(EVENT_JERRY);
    }

    // One int16_t for every two bytes of DAC_SAMPLE_BUFFER_BYTES, so the block is exactly as large
    // as the buffer it stands in for.
    int16_t block[DAC_SAMPLE_BUFFER_BYTES / 2];
    int16_t *saved = nullptr;
};

// In the cases, an NTSC VP from 199 to 1199 gives VP+1 lines of 31.78 µs and any other VP gives
// 524 lines, VP $800|523 also gives 524, and PAL always gives 624 lines of 32 µs.
TEST_F(DacTest, FieldLengthFromVP)
{
    struct
    {
        bool ntsc;
        uint16_t vp;
        double fieldUs;
    } cases[] = {
        {true, 523, 524 * 31.777777777}, {true, 0, 524 * 31.777777777}, {true, 198, 524 * 31.777777777},
        {true, 199, 200 * 31.777777777}, {true, 1199, 1200 * 31.777777777}, {true, 1200, 524 * 31.777777777},
        {false, 0, 624 * 32.0},          {false, 623, 624 * 32.0},          {true, 0x800 | 523, 524 * 31.777777777},
    };
    for (const auto &c : cases) {
        cxs.ntsc = c.ntsc;
        SetTomWord(0xF0003E, c.vp);
        const int32_t n = c.ntsc ? 1600 : 1920;
        DACPrepareFrame(n);
        // The period is the field length over n/2 stereo pairs: NTSC VP 523 gives 524 × 31.78 =
        // 16651.56 µs over 800 pairs, 20.8144 µs each.
        EXPECT_NEAR(i2sSamplePeriodUs, c.fieldUs / (n / 2), 1e-9) << c.vp;
        EXPECT_NEAR(i2sStepScale, c.fieldUs * 0.048 / (n / 2), 1e-12) << c.vp;
        // The next JERRY callback is expected half a sample period after DACPrepareFrame.
        EXPECT_NEAR(GetCallbackTime(DSPSampleCallback, EVENT_JERRY), i2sSamplePeriodUs / 2, 1e-9);
    }
    cxs.ntsc = 1;
    SetTomWord(0xF0003E, 523);
    DACPrepareFrame(1600);
    EXPECT_NEAR(524 * 31.777777777, 16651.56, 0.01);
    EXPECT_NEAR(i2sSamplePeriodUs, 20.8144, 0.0001);
    EXPECT_NEAR(i2sStepScale, 0.99909, 0.00001);
}

// With SMODE bit 0 set, the ratio is the system clock over 64 × (SCLK+1) over 48000; the cases
// with bit 0 clear give 0.91875 whatever SCLK holds.
TEST_F(DacTest, RateRatio)
{
    struct
    {
        bool ntsc;
        uint32_t smode;
        uint8_t sclk;
        double ratio;
    } cases[] = {
        {true, 1, 19, 26590906.0 / 1280 / 48000},
        {false, 1, 19, 26593900.0 / 1280 / 48000},
        {true, 0x15, 0, 26590906.0 / 64 / 48000},
        {true, 0, 19, 0.91875},
        {true, 0x14, 3, 0.91875},
    };
    for (const auto &c : cases) {
        cxs.ntsc = c.ntsc;
        JERRYWriteWord(0xF1A156, (uint16_t)c.smode, WHO_M68K);
        JERRYWriteWord(0xF1A152, c.sclk, WHO_M68K);
        EXPECT_DOUBLE_EQ(i2sRateRatio, c.ratio) << c.smode << " " << (int)c.sclk;
    }
    cxs.ntsc = 1;
    JERRYWriteWord(0xF1A156, 1, WHO_M68K);
    JERRYWriteWord(0xF1A152, 19, WHO_M68K);
    // Worked case: NTSC with SCLK 19 gives 26590906 / 1280 ≈ 20774 words a second, and 20774 /
    // 48000 ≈ 0.43279.
    EXPECT_NEAR(26590906.0 / 1280, 20774, 1);
    EXPECT_NEAR(i2sRateRatio, 0.43279, 0.00001);
    // A byte write of SMODE takes just the byte.
    JERRYWriteByte(0xF1A157, 0x00, WHO_M68K);
    // Writing the low byte at $F1A157 clears bit 0, so the ratio falls back to the fixed 0.91875.
    EXPECT_EQ(smode, 0u);
    EXPECT_DOUBLE_EQ(i2sRateRatio, 0.91875);
}

TEST_F(DacTest, RegisterReads)
{
    lrxd = 0x1234;
    rrxd = 0x5678;
    // SSTAT set to $FF reads back as 3 at $F1A152, so only its two low bits show.
    sstat = 0xFF;
    struct
    {
        uint32_t a;
        uint16_t word;
    } cases[] = {
        {0xF1A148, 0}, {0xF1A14A, 0x1234}, {0xF1A14C, 0}, {0xF1A14E, 0x5678}, {0xF1A150, 0}, {0xF1A152, 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DACReadWord(c.a), c.word) << std::hex << c.a;
        // Word reads at the odd address give $FFFF, while byte reads there give the low byte of
        // the even-address word.
        EXPECT_EQ(DACReadWord(c.a + 1), 0xFFFF) << std::hex << c.a + 1;
        EXPECT_EQ(DACReadByte(c.a), c.word >> 8) << std::hex << c.a;
        EXPECT_EQ(DACReadByte(c.a + 1), c.word & 0xFF) << std::hex << c.a + 1;
    }
    EXPECT_EQ(DACReadWord(0xF1A154), 0xFFFF);
    EXPECT_EQ(DACReadWord(0xF1A146), 0xFFFF);
    EXPECT_EQ(DACReadByte(0xF1A156), 0xFF);
}

TEST_F(DacTest, SilentFieldRepeatsTheTransmitWords)
{
    for (bool ntsc : {true, false}) {
        cxs.ntsc = ntsc;
        const int32_t n = ntsc ? 1600 : 1920;
        JERRYReset();
        memset(block, 0x55, sizeof block);
        DACPrepareFrame(n);
        RunOutput();
        // Even with no words strobed, a whole field of n samples is produced.
        EXPECT_EQ(bufferIndex, n);
        for (int32_t i = 0; i < n; i++)
            ASSERT_EQ(block[i], 0) << i;

        // Transmit words that were never strobed come out as they stand.
        ltxd = 0x0123;
        rtxd = 0xFEDC;
        DACPrepareFrame(n);
        RunOutput();
        for (int32_t i = 0; i < n; i += 2) {
            ASSERT_EQ(block[i], 0x0123) << i;
            ASSERT_EQ(block[i + 1], (int16_t)0xFEDC) << i;
        }
    }
}

TEST_F(DacTest, SoundCallbackPadsWithTheLastFrame)
{
    DACPrepareFrame(1600);
    for (int i = 0; i < 10; i++)
        HandleNextEvent(EVENT_JERRY);
    ASSERT_EQ(bufferIndex, 20);
    block[18] = 7;
    block[19] = -7;
    // The callback fills from bufferIndex 20 to 1600 by repeating the last pair written, block[18]
    // and block[19].
    SoundCallback(nullptr, block, 1600);
    for (int32_t i = 20; i < 1600; i += 2) {
        ASSERT_EQ(block[i], 7) << i;
        ASSERT_EQ(block[i + 1], -7) << i;
    }
    // Before any frame: the transmit words.
    DACPrepareFrame(1600);
    ltxd = 3;
    rtxd = 4;
    SoundCallback(nullptr, block, 1600);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[1599], 4);
}

TEST_F(DacTest, InterpolatesBetweenCapturedWords)
{
    // Capture a ramp 0, 100, 200, ...; read half-way between two words.
    for (int i = 0; i < 300; i++) {
        ltxd = (uint16_t)(100 * i);
        rtxd = (uint16_t)(-100 * i);
        DACWordStrobe();
    }
    // The first strobe writes 0, so 299 of the 300 words count as non-zero.
    EXPECT_EQ(i2sWriteCount, 300u);
    EXPECT_EQ(i2sNonZeroCount, 299u);
    DACPrepareFrame(1600);
    i2sPhase = 296.5;
    i2sRateRatio = 0.25;
    i2sStepScale = 1.0;
    HandleNextEvent(EVENT_JERRY);
    // Phase 296.5 falls between ring words 296 (29600) and 297 (29700), which blend to 29650.
    EXPECT_EQ(block[0], 29650);
    EXPECT_EQ(block[1], -29650);
    // The phase advances by i2sRateRatio × i2sStepScale = 0.25 per pair.
    EXPECT_DOUBLE_EQ(i2sPhase, 296.75);
    // More than 256 words behind: snapped to two words behind the writer.
    i2sPhase = 1.0;
    HandleNextEvent(EVENT_JERRY);
    // Phase 1.0 is 299 words behind the write position 300, so it is moved to 298 (29800) and then
    // advances to 298.25.
    EXPECT_EQ(i2sResyncCount, 1u);
    EXPECT_EQ(block[2], 29800);
    EXPECT_DOUBLE_EQ(i2sPhase, 298.25);
    // Ahead of the writer: snapped as well.
    i2sPhase = 310;
    HandleNextEvent(EVENT_JERRY);
    EXPECT_EQ(i2sResyncCount, 2u);
    EXPECT_EQ(block[4], 29800);
    // Never closer than one word behind: the position holds.
    i2sPhase = 299.0;
    HandleNextEvent(EVENT_JERRY);
    EXPECT_DOUBLE_EQ(i2sPhase, 299.0);
    EXPECT_EQ(block[6], 29900);
}

// The ring holds $4000 words: the strobe writes slot $7FFF & $3FFF, and both positions then drop
// by $4000 together, so their distance and slots are unchanged.
TEST_F(DacTest, PositionsRebaseWithoutMovingTheirSlots)
{
    i2sWritePos = 0x7FFF;
    i2sPhase = 0x7FF0;
    ltxd = 42;
    DACWordStrobe();
    EXPECT_EQ(i2sWritePos, 0x4000u);
    EXPECT_DOUBLE_EQ(i2sPhase, 0x3FF0);
    EXPECT_EQ(i2sRingL[0x7FFF & 0x3FFF], 42);
}

// The state block of each stream version: bytes used, and what is kept.
TEST_F(DacTest, StateVersions)
{
    for (int i = 0; i < 300; i++) {
        ltxd = (uint16_t)(i + 1);
        rtxd = (uint16_t)(2 * i + 1);
        DACWordStrobe();
    }
    JERRYWriteWord(0xF1A156, 1, WHO_M68K);
    JERRYWriteWord(0xF1A152, 9, WHO_M68K);
    lrxd = 0x1111;
    rrxd = 0x2222;
    sstat = 2;
    bufferIndex = 40;
    numberOfSamples = 1600;
    i2sPhase = 250.5;
    std::vector<uint8_t> full(DAC_STATE_SIZE);
    // 51 bytes of fields plus two rings of $4000 int16 words (65536 bytes) make 65587.
    ASSERT_EQ(DACStateSave(full.data()), 65587u);
    // Ring L starts at offset 51, and its slot 5 holds the sixth strobed word, 6; offset 41 holds
    // SCLK 9.
    EXPECT_EQ(GetLE16(full.data() + 51 + 2 * 5), 6u);
    EXPECT_EQ(full[41], 9);

    struct
    {
        uint32_t version, size;
        bool rings, registers;
    } cases[] = {{0, 9, false, false},  {1, 9, false, false},  {2, 33, false, false}, {3, 37, false, false},
                 {7, 37, false, false}, {8, 51, false, true},  {9, 65587, true, true}, {17, 65587, true, true}};
    for (const auto &c : cases) {
        JERRYReset();
        // Zeroing the transmit words lets the register check tell a restored ltxd of 300 from what
        // JERRYReset leaves.
        ltxd = rtxd = 0;
        EXPECT_EQ(DACStateLoad(full.data(), c.version), c.size) << c.version;
        EXPECT_EQ(bufferIndex, 40) << c.version;
        EXPECT_EQ(i2sRingL[5] == 6, c.rings) << c.version;
        EXPECT_EQ(lrxd == 0x1111 && sclk == 9 && ltxd == 300, c.registers) << c.version;
        // From version 8 the ratio is computed again from the loaded SMODE 1 and SCLK 9: a divisor
        // of 64 × 10 = 640.
        if (c.version >= 8) {
            EXPECT_DOUBLE_EQ(i2sRateRatio, 26590906.0 / 640 / 48000);
        }
        // Versions 0 and 1 do not hold the write position, so it stays 0 after JERRYReset.
        EXPECT_EQ(i2sWritePos, c.version <= 1 ? 0u : 300u) << c.version;
    }
    // After a v8 load the rings are empty: output is silence until words come.
    JERRYReset();
    DACStateLoad(full.data(), 8);
    EXPECT_EQ(i2sRingR[100], 0);
}

TEST_F(DacTest, HostileStateIsTamed)
{
    // Every byte set to $FF, with NaN and infinity placed in the doubles at offsets 21 and 29,
    // gives a state with no sane field in it.
    std::vector<uint8_t> s(DAC_STATE_SIZE, 0xFF);
    PutLEDouble(s.data() + 21, NAN);
    PutLEDouble(s.data() + 29, INFINITY);
    for (uint32_t v : {2u, 5u, 9u}) {
        // Versions 2, 5 and 9 cover the short, middle and full layouts; after each load, index and
        // doubles must be usable and a full field must still be produced.
        DACStateLoad(s.data(), v);
        EXPECT_LE(bufferIndex, DAC_SAMPLE_BUFFER_BYTES / 2);
        EXPECT_GE(bufferIndex, 0);
        EXPECT_TRUE(isfinite(i2sPhase));
        EXPECT_TRUE(isfinite(i2sRateRatio));
        // Output keeps running inside the block.
        DACPrepareFrame(1600);
        RunOutput();
        EXPECT_EQ(bufferIndex, 1600);
    }
}

}  // namespace
