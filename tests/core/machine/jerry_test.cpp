// JERRY's bus front, interval timers, I2S clock, interrupts, wave table and
// state block.
#include "tests/support/machine_fixture.h"

#include "machine/crc32.h"
#include "machine/dac.h"
#include "link/uart.h"

#include <math.h>

using namespace machinetest;

namespace {

// Fixture for JERRY tests. Each test starts with an empty event list, a freshly reset JERRY and no
// pending 68000 interrupt. TOM's byte at $E1 is cleared so that JERRY interrupts reach the 68000
// only when a test sets bit $10 there.
class JerryTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        InitializeEventList();
        JERRYReset();
        IRQLevelToHandle = 0;
        checkForIRQToHandle = 0;
        tomRam8[0xE1] = 0;
    }

    // Timer and I2S periods are checked as multiples of this NTSC RISC cycle, given in
    // microseconds.
    static double Cycle() { return jaguarStandardNTSC.riscCycleUs; }
    // The four accessors act as the 68000 (WHO_M68K), so every access goes through JERRY's bus
    // decode.
    static void W(uint32_t a, uint16_t v) { JERRYWriteWord(a, v, WHO_M68K); }
    static void B(uint32_t a, uint8_t v) { JERRYWriteByte(a, v, WHO_M68K); }
    static uint16_t RW(uint32_t a) { return JERRYReadWord(a, WHO_M68K); }
    static uint8_t RB(uint32_t a) { return JERRYReadByte(a, WHO_M68K); }
};

struct TimerCase
{
    const char *name;
    uint16_t prescaler, divider;
    // The expected period is (prescaler + 1) * (divider + 1). For example, 99/9 gives 100 * 10 =
    // 1000 cycles.
    double cycles;  // period in RISC cycles, 0 = not running
};

class TimerPeriodTest : public JerryTest, public ::testing::WithParamInterface<TimerCase>
{
};

TEST_P(TimerPeriodTest, PeriodIsPrescalerPlusOneTimesDividerPlusOne)
{
    const TimerCase &c = GetParam();
    // Timer 1 uses $F10000/$F10002 and timer 2 uses $F10004/$F10006. The prescaler is written
    // before the divider, and both timers must follow the same rule.
    for (int timer = 0; timer < 2; timer++) {
        const uint32_t base = 0xF10000 + 4 * timer;
        EventCallback cb = timer == 0 ? JERRYPIT1Callback : JERRYPIT2Callback;
        W(base, c.prescaler);
        W(base + 2, c.divider);
        // GetCallbackTime returns -1 when no event for that callback is on the JERRY list.
        const double t = GetCallbackTime(cb, EVENT_JERRY);
        if (c.cycles == 0) {
            EXPECT_EQ(t, -1.0) << "timer " << timer + 1;
            continue;
        }
        EXPECT_NEAR(t, c.cycles * Cycle(), 1e-9) << "timer " << timer + 1;
        // Firing schedules the next period.
        HandleNextEvent(EVENT_JERRY);
        EXPECT_NEAR(GetCallbackTime(cb, EVENT_JERRY), c.cycles * Cycle(), 1e-9) << "timer " << timer + 1;
        // The registers read back as programmed at $F10036-$F1003D.
        EXPECT_EQ(RW(0xF10036 + 4 * timer), c.prescaler);
        EXPECT_EQ(RW(0xF10038 + 4 * timer), c.divider);
        // Writing 0/0 must remove the pending event rather than leave a stale one.
        W(base, 0);
        W(base + 2, 0);
        EXPECT_EQ(GetCallbackTime(cb, EVENT_JERRY), -1.0) << "0/0 stops it";
    }
}

const TimerCase kTimerCases[] = {
    {"ZeroZeroNeverRuns", 0, 0, 0},
    {"OneZeroEveryTwoCycles", 1, 0, 2},
    {"ZeroOne", 0, 1, 2},
    {"Mixed", 99, 9, 1000},
    {"Largest", 0xFFFF, 0xFFFF, 65536.0 * 65536.0},
};

INSTANTIATE_TEST_SUITE_P(Timers, TimerPeriodTest, ::testing::ValuesIn(kTimerCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Byte writes to the timer registers are ignored. So is a word write at an odd address. The
// readback stays $FFFF and no event is scheduled.
TEST_F(JerryTest, NoTimerRunsAfterResetAndByteWritesAreDropped)
{
    EXPECT_EQ(eventCountJERRY, 0u);
    EXPECT_EQ(RW(0xF10036), 0xFFFF);
    B(0xF10000, 0x00);
    B(0xF10001, 0x01);
    EXPECT_EQ(eventCountJERRY, 0u);
    EXPECT_EQ(RW(0xF10036), 0xFFFF);
    EXPECT_EQ(RB(0xF10036), 0xFF);
    W(0xF10001, 5);  // odd word address
    EXPECT_EQ(RW(0xF10036), 0xFFFF);
    EXPECT_EQ(eventCountJERRY, 0u);
}

TEST_F(JerryTest, TimerInterruptsTheDspAlwaysAndThe68000OnlyThroughTom)
{
    // The cases are: without TOM's enable bit, nothing reaches the 68000. With it but a zero mask,
    // still nothing. With mask bit 2, timer 1 raises 68000 level 2.
    struct Case
    {
        bool tomJerryEnabled;
        uint16_t mask;
        bool m68k;
    } cases[] = {{false, 0x0C, false}, {true, 0x00, false}, {true, 0x04, true}};
    for (const Case &c : cases) {
        // SetUp is rerun so each case starts from a reset JERRY and an empty event list.
        SetUp();
        tomRam8[0xE1] = c.tomJerryEnabled ? 0x10 : 0;
        W(0xF10020, c.mask);
        dsp_control = 0;
        // Prescaler 1 and divider 0 give a two-cycle period. HandleNextEvent then fires that
        // timer.
        W(0xF10000, 1);
        W(0xF10002, 0);
        HandleNextEvent(EVENT_JERRY);
        EXPECT_NE(dsp_control & (0x40u << 2), 0u) << "DSP line 2 latched";
        EXPECT_EQ(jerryPendingInterrupt, c.m68k ? JERRY_IRQ_TIMER1 : 0);
        EXPECT_EQ(checkForIRQToHandle != 0 && IRQLevelToHandle == 2, c.m68k);
        EXPECT_EQ(JERRYIRQRequestActive(), c.m68k);
    }
    // Timer 2 uses DSP line 3 and source bit 3.
    SetUp();
    tomRam8[0xE1] = 0x10;
    W(0xF10020, 0x08);
    dsp_control = 0;
    W(0xF10004, 0);
    W(0xF10006, 3);
    HandleNextEvent(EVENT_JERRY);
    EXPECT_NE(dsp_control & (0x40u << 3), 0u);
    EXPECT_EQ(jerryPendingInterrupt, JERRY_IRQ_TIMER2);
}

// On a word write, the low byte sets the mask and the high byte acknowledges pending bits. Here
// $0C clears bits 2 and 3, so $1F becomes $13. Byte writes also update the register image.
TEST_F(JerryTest, MaskAndPendingRegister)
{
    jerry_ram_8[0x20] = 0xAB;
    jerry_ram_8[0x21] = 0xCD;
    jerryPendingInterrupt = 0x1F;
    W(0xF10020, 0x0C04);
    EXPECT_EQ(jerryInterruptMask, 0x04);
    EXPECT_EQ(jerryPendingInterrupt, 0x13);
    EXPECT_EQ(jerry_ram_8[0x20], 0xAB) << "a word write leaves the image alone";
    EXPECT_EQ(RB(0xF10020), 0xAB);
    EXPECT_EQ(RB(0xF10021), 0xCD);
    EXPECT_EQ(RW(0xF10020), 0x13) << "the word reads the pending bits";

    // A byte write to $F10020 acknowledges: $13 with bit 1 cleared gives $11.
    B(0xF10020, 0x02);  // acknowledge
    EXPECT_EQ(jerryPendingInterrupt, 0x11);
    EXPECT_EQ(jerry_ram_8[0x20], 0x02);
    B(0xF10021, 0x18);
    EXPECT_EQ(jerryInterruptMask, 0x18);
    EXPECT_EQ(jerry_ram_8[0x21], 0x18);
    EXPECT_TRUE(JERRYIRQEnabled(0x08));
    EXPECT_FALSE(JERRYIRQEnabled(0x04));
    // The request is active because pending $11 AND mask $18 leaves bit 4 set.
    EXPECT_TRUE(JERRYIRQRequestActive());
    // Setting a pending bit ORs it in: $11 | $20 = $31.
    JERRYSetPendingIRQ(0x20);
    EXPECT_EQ(jerryPendingInterrupt, 0x31);
}

// $F10034 holds the high byte and $F10035 the low byte of the divisor word. UARTReadWord sees the
// same value as JERRY's own read.
TEST_F(JerryTest, UartBytesBuildTheClockDivisorWord)
{
    B(0xF10034, 0x12);
    B(0xF10035, 0x34);
    EXPECT_EQ(RW(0xF10034), 0x1234);
    EXPECT_EQ(UARTReadWord(0xF10034), 0x1234);
    EXPECT_EQ(RB(0xF10034), 0x12);
    EXPECT_EQ(RB(0xF10035), 0x34);
    B(0xF10035, 0x56);
    EXPECT_EQ(RW(0xF10034), 0x1256);
    W(0xF10035, 0xBEEF);  // a word at the odd address goes to the even one
    EXPECT_EQ(RW(0xF10034), 0xBEEF);
}

// Writes into $F1D000 and above never change the table. Reset clears the image below it and copies
// the table back.
TEST_F(JerryTest, WaveTableIsReadOnlyAndSurvivesReset)
{
    const uint8_t first = waveTableROM[0], some = waveTableROM[0x444];
    EXPECT_EQ(RB(0xF1D000), first);
    W(0xF1D000, 0x5A5A);
    B(0xF1D444, (uint8_t)~some);
    EXPECT_EQ(RB(0xF1D444), some);
    jerry_ram_8[0x0100] = 0x77;
    JERRYReset();
    EXPECT_EQ(RB(0xF1D000), first);
    EXPECT_EQ(memcmp(jerry_ram_8 + 0xD000, waveTableROM, JERRY_WAVETABLE_SIZE), 0);
    EXPECT_EQ(jerry_ram_8[0x0100], 0) << "the image below the wave table is cleared";
}

// Reads sample i of wave w as a signed big-endian long. Each wave has 128 four-byte samples. For
// example, wave 1, sample 16 is at byte 4 * (128 + 16) = 576.
int32_t Wave(int wave, int i) { return (int32_t)GetBE32(waveTableROM + 4 * (128 * wave + i)); }

TEST_F(JerryTest, WaveTableShapes)
{
    for (int w = 0; w < 8; w++)
        for (int i = 0; i < 128; i++) {
            EXPECT_GE(Wave(w, i), -32768) << w << " " << i;
            EXPECT_LE(Wave(w, i), 32767) << w << " " << i;
        }
    // Triangle: zero, peak at a quarter, trough at three quarters.
    EXPECT_EQ(Wave(0, 0), 0);
    EXPECT_EQ(Wave(0, 32), 32767);
    EXPECT_EQ(Wave(0, 64), 0);
    EXPECT_EQ(Wave(0, 96), -32767);
    // Sine: the same quarter points, and symmetric halves.
    EXPECT_EQ(Wave(1, 0), 0);
    EXPECT_EQ(Wave(1, 32), 32767);
    EXPECT_EQ(Wave(1, 96), -32767);
    for (int i = 1; i < 64; i++)
        EXPECT_EQ(Wave(1, i), -Wave(1, 128 - i)) << i;
    // Sample 16 is an eighth of the period: 32767 * sqrt(0.5) rounds to 23170.
    EXPECT_EQ(Wave(1, 16), (int32_t)lround(32767 * sqrt(0.5)));
    EXPECT_EQ(Wave(2, 63), 32767);
    EXPECT_EQ(Wave(2, 64), -32768);
    EXPECT_EQ(Wave(3, 0), -32768);
    EXPECT_EQ(Wave(3, 127), 32256);
    EXPECT_EQ(Wave(4, 0), 32767);
    EXPECT_EQ(Wave(5, 96), 0);
    EXPECT_EQ(Wave(6, 32), 8191);
    // The table is fixed: any change to it shows here.
    EXPECT_EQ(crc32_calcCheckSum(waveTableROM, JERRY_WAVETABLE_SIZE), 0xE48E8CE1u) << std::hex
        << crc32_calcCheckSum(waveTableROM, JERRY_WAVETABLE_SIZE);
}

TEST_F(JerryTest, I2SWithTheExternalClockStrobesWithoutDspInterrupt)
{
    // With SMODE bit 0 clear, the period does not depend on SCLK. It stays 22.675737 µs, while the
    // internal clock below uses 1280 cycles for the same SCLK.
    W(0xF1A156, 0x14);  // SMODE bit 0 clear
    W(0xF1A152, 19);
    EXPECT_NEAR(GetCallbackTime(JERRYI2SCallback, EVENT_JERRY), 22.675737, 1e-9);
    dsp_control = 0;
    W(0xF1A14A, 0x1234);
    const uint32_t before = i2sWriteCount;
    HandleNextEvent(EVENT_JERRY);
    EXPECT_EQ(i2sWriteCount, before + 1);
    // The left ring holds $4000 entries, so the last written slot is (write position - 1) masked
    // to 14 bits.
    EXPECT_EQ(i2sRingL[(i2sWritePos - 1) & 0x3FFF], 0x1234);
    EXPECT_EQ(dsp_control & (0x40u << 1), 0u) << "no CD data: no DSP interrupt";
    EXPECT_NEAR(GetCallbackTime(JERRYI2SCallback, EVENT_JERRY), 22.675737, 1e-9);
}

TEST_F(JerryTest, I2SWithTheInternalClockInterruptsTheDsp)
{
    W(0xF1A156, 0x15);
    W(0xF1A152, 19);
    // With the internal clock, the period is (SCLK + 1) * 64 RISC cycles: 20 * 64 = 1280.
    EXPECT_EQ(jerryI2SCycles, 20u * 64);
    EXPECT_NEAR(GetCallbackTime(JERRYI2SCallback, EVENT_JERRY), 1280 * Cycle(), 1e-9);
    dsp_control = 0;
    HandleNextEvent(EVENT_JERRY);
    EXPECT_NE(dsp_control & (0x40u << 1), 0u);
    EXPECT_NEAR(GetCallbackTime(JERRYI2SCallback, EVENT_JERRY), 1280 * Cycle(), 1e-9);
    // A new SCLK replaces the pending event, one new period ahead.
    B(0xF1A153, 3);
    EXPECT_EQ(sclk, 3);
    EXPECT_NEAR(GetCallbackTime(JERRYI2SCallback, EVENT_JERRY), 256 * Cycle(), 1e-9);
    // Counting the list entries shows that the reschedule replaced the old event and did not add a
    // second one.
    uint32_t events = 0;
    for (uint32_t i = 0; i < eventCountJERRY; i++)
        events += eventListJERRY[i].callback == JERRYI2SCallback;
    EXPECT_EQ(events, 1u);
}

TEST_F(JerryTest, PIT1Frequency)
{
    // The frequency is the RISC clock in whole hertz divided by the period. For example, 26590906
    // / 1000 truncates to 26590. At 65536 * 65536 the result falls to 0.
    struct
    {
        bool ntsc;
        uint16_t pre, div;
        int64_t hz;
    } cases[] = {
        {true, 0, 0, 26590906}, {true, 1, 0, 13295453}, {true, 99, 9, 26590}, {false, 99, 9, 26593},
        {true, 0xFFFF, 0xFFFF, 0},
    };
    for (const auto &c : cases) {
        cxs.ntsc = c.ntsc;
        JERRYPIT1Prescaler = c.pre;
        JERRYPIT1Divider = c.div;
        EXPECT_EQ(JERRYGetPIT1Frequency(), c.hz) << c.pre << "/" << c.div;
    }
}

// The block is 40 little-endian bytes. It holds four 32-bit timer values, then mask and pending as
// 16-bit words at 24 and 26, then 32-bit fields at 28 and 32.
TEST_F(JerryTest, StateBlockRoundTripsAndClampsTimers)
{
    W(0xF10000, 0x1111);
    W(0xF10002, 0x2222);
    W(0xF10004, 0x3333);
    W(0xF10006, 0x4444);
    // The word write sets the mask to $1C. The high byte's acknowledge is overwritten by the
    // pending value assigned next.
    W(0xF10020, 0x0A1C);
    jerryPendingInterrupt = 0x0013;
    W(0xF1A152, 5);
    uint8_t a[JERRY_STATE_SIZE];
    ASSERT_EQ(JERRYStateSave(a), 40u);
    EXPECT_EQ(GetLE32(a + 0), 0x1111u);
    EXPECT_EQ(GetLE32(a + 12), 0x4444u);
    EXPECT_EQ(GetLE16(a + 24), 0x1Cu);
    EXPECT_EQ(GetLE16(a + 26), 0x13u);
    EXPECT_EQ((int32_t)GetLE32(a + 28), -1);
    // SCLK 5 gives (5 + 1) * 64 = 384 I2S cycles.
    EXPECT_EQ(GetLE32(a + 32), 6u * 64);

    JERRYReset();
    ASSERT_EQ(JERRYStateLoad(a), 40u);
    uint8_t b[JERRY_STATE_SIZE];
    JERRYStateSave(b);
    // A second save after the load must match byte for byte.
    EXPECT_EQ(memcmp(a, b, sizeof a), 0);

    // A divider value beyond 16 bits is cut to its low half on load: $FFFF0005 becomes 5.
    PutLE32(a + 4, 0xFFFF0005);
    JERRYStateLoad(a);
    EXPECT_EQ(JERRYPIT1Divider, 5u);
}

// Word reads and writes of the other devices' windows reach them.
TEST_F(JerryTest, DecodeReachesTheDevices)
{
    // DSP registers.
    W(0xF1A110, 0x00F1);
    W(0xF1A112, 0xB020);
    EXPECT_EQ(dsp_pc, 0xF1B020u);
    // DAC: receive words read back, odd word reads give all ones.
    lrxd = 0xCAFE;
    EXPECT_EQ(RW(0xF1A14A), 0xCAFE);
    EXPECT_EQ(RB(0xF1A14A), 0xCA);
    EXPECT_EQ(RB(0xF1A14B), 0xFE);
    // An odd word address in the DAC window reads all ones instead of the neighbouring register.
    EXPECT_EQ(RW(0xF1A14B), 0xFFFF);
    // The transmit words are write-only.
    W(0xF1A14E, 0x1357);
    EXPECT_EQ(rtxd, 0x1357);
    // Joypad: disabled JOYSTICK reads all ones (EEPROM data-out idle high).
    W(0xF14000, 0x0000);
    EXPECT_EQ(RW(0xF14000), 0xFFFF);
    // With the joystick disabled, the second joypad word reads $FF7F. Odd word addresses in that
    // window read $FFFF.
    EXPECT_EQ(RW(0xF14002), 0xFF7F);
    EXPECT_EQ(RW(0xF14001), 0xFFFF);
    EXPECT_EQ(RW(0xF14003), 0xFFFF);
    // Paddle window without a paddle.
    EXPECT_EQ(RW(0xF17C00), 0x00FF);
    // Plain image elsewhere.
    W(0xF10100, 0xA55A);
    EXPECT_EQ(jerry_ram_8[0x100], 0xA5);
    EXPECT_EQ(RW(0xF10100), 0xA55A);
}

}  // namespace
