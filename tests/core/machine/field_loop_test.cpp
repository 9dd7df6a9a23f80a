// The field loop: list choice, slice budgets, stall and clock scaling of the
// 68000, the half-line event, the per-instruction hook and the constants of
// the two television standards.
#include "cd/jagcd_hle_internal.h"
#include "tests/support/machine_fixture.h"

#include <math.h>

#include <string>
#include <vector>

using namespace machinetest;

namespace {

// A 68000 that spins on one word at $10000, one cycle per instruction,
// recording the emulated time it sees.
constexpr uint16_t kSpin = 0x4AFC;
uint32_t spinCalls;
std::vector<double> spinElapsed;

int32_t Spin(uint32_t)
{
    spinCalls++;
    spinElapsed.push_back(JaguarSliceElapsedUs());
    return 1;
}

class FieldLoopTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        JaguarReset();  // nothing inserted
        spinCalls = 0;
        spinElapsed.clear();
    }

    // The 68000 takes no time of its own: slices pass without instructions.
    void Idle68K() { regs.haltedByStop = 1; }

    void Spin68K()
    {
        Install(kSpin, Spin);
        SetBE16(jaguarMainRAM + 0x10000, kSpin);
        regs.pc = 0x10000;
        regs.haltedByStop = 0;
    }

    void SetStandard(bool ntsc)
    {
        cxs.ntsc = ntsc;
        JaguarReset();
    }
};

// ---------------------------------------------------------------------------
// Television standards

TEST_F(FieldLoopTest, StandardConstants)
{
    struct Case { bool ntsc; double halfline; uint32_t halflines; double rate, m68kMHz, riscMHz; uint32_t charge; };
    const Case cases[] = {
        {true, 31.777777777, 524, 60.054449368896336, 13.295453, 26.590906, 845},
        {false, 32.0, 624, 50.080128205128204, 13.296950, 26.593900, 851},
    };
    for (const Case &c : cases) {
        cxs.ntsc = c.ntsc;
        EXPECT_EQ(JaguarGetHalflinePeriodUs(), c.halfline);
        EXPECT_EQ(JaguarGetDefaultFieldHalflines(), c.halflines);
        EXPECT_EQ(JaguarGetFieldRateHz(), c.rate);
        // The field rate is one field of default half-lines per second.
        EXPECT_NEAR(1e6 / (c.halflines * c.halfline), c.rate, 1e-9);
        const JaguarVideoStandard *s = JaguarGetVideoStandard();
        EXPECT_NEAR(1.0 / s->m68kCycleUs, c.m68kMHz, 1e-6);
        EXPECT_NEAR(1.0 / s->riscCycleUs, c.riscMHz, 1e-6);
        EXPECT_NEAR(s->m68kCycleUs, 2 * s->riscCycleUs, 1e-12);
        EXPECT_EQ(s->riscCyclesPerHalfline, c.charge);
        // The bus charge is the half-line in RISC cycles, rounded.
        EXPECT_EQ(s->riscCyclesPerHalfline, (uint32_t)lround(c.halfline / s->riscCycleUs));
    }
}

// ---------------------------------------------------------------------------
// Half-lines

struct FieldLoopStandard
{
    const char *name;
    bool ntsc;
    uint16_t vp;
    uint32_t m68kCyclesPerHalfline;  // half-line / 68000 cycle, rounded to nearest
};

const FieldLoopStandard kFieldLoopStandards[] = {
    {"NTSC", true, 523, 422},  // 31.777777777 / 0.07521368396 = 422.49995
    {"PAL", false, 623, 426},  // 32 / 0.07520521624 = 425.50240
};

class HalflineTest : public FieldLoopTest, public ::testing::WithParamInterface<FieldLoopStandard>
{
};

TEST_P(HalflineTest, LinesRunThroughTheFieldAndWrapWithTheFieldBit)
{
    const FieldLoopStandard &c = GetParam();
    SetStandard(c.ntsc);
    ASSERT_EQ(TOMGetVP(), c.vp);
    InitializeEventList();

    for (uint16_t field = 0; field < 2; field++) {
        uint16_t fieldBit = field ? 0x0800 : 0;
        for (uint16_t line = 1; line <= c.vp; line++) {
            frameDone = 0;
            HalflineCallback();
            ASSERT_EQ(TomWord(0xF00006), fieldBit | line) << line;
            ASSERT_EQ(tomLastHalflineVC, fieldBit | line);
            ASSERT_EQ(frameDone, 0) << line;
        }
        EXPECT_EQ(joystickExecCalls, field);
        HalflineCallback();  // the wrap
        uint16_t next = field ? 0 : 0x0800;
        EXPECT_EQ(TomWord(0xF00006), next);
        EXPECT_EQ(lowerField, field ? 0 : 1);
        EXPECT_EQ(frameDone, 1);
        EXPECT_EQ(tomLastHalflineVC, next);  // the wrapping half-line is drawn
        EXPECT_EQ(joystickExecCalls, field + 1u);
        EXPECT_EQ(tomHalflineCalls, (field + 1u) * (c.vp + 1u));
    }
    // Each half-line schedules the next one, one period later.
    EXPECT_EQ(eventCount, 32u);  // the list is full; later requests were dropped
    EXPECT_DOUBLE_EQ(GetCallbackTime(HalflineCallback, EVENT_MAIN), c.ntsc ? 31.777777777 : 32.0);
}

TEST_P(HalflineTest, ExecuteNewRunsOneFieldOfHalflines)
{
    const FieldLoopStandard &c = GetParam();
    SetStandard(c.ntsc);
    Spin68K();
    for (uint32_t field = 1; field <= 3; field++) {
        JaguarExecuteNew();
        EXPECT_EQ(frameDone, 1);
        EXPECT_EQ(tomHalflineCalls, field * (c.vp + 1u));
        EXPECT_EQ(joystickExecCalls, field);
        EXPECT_EQ(TomWord(0xF00006), field & 1 ? 0x0800 : 0);
        // One slice per half-line, of the half-line's 68000 cycles.
        EXPECT_EQ(spinCalls, field * (c.vp + 1u) * c.m68kCyclesPerHalfline);
        EXPECT_EQ(eventCount, 1u);
    }
    EXPECT_EQ(sliceDoneUs, 0.0);
    EXPECT_EQ(m68kSliceActive, 0);
}

INSTANTIATE_TEST_SUITE_P(Standards, HalflineTest, ::testing::ValuesIn(kFieldLoopStandards),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FieldLoopTest, VideoInterruptLine)
{
    struct Case { uint16_t vi; uint32_t perField; };
    const Case cases[] = {{0, 0}, {1, 1}, {5, 1}, {523, 1}, {524, 0}, {0x7FF, 0}};
    Idle68K();
    for (const Case &c : cases) {
        SetTomWord(0xF0004E, c.vi);
        for (int field = 0; field < 2; field++) {
            tom_video_int_pending = 0;
            JaguarExecuteNew();
            EXPECT_EQ(tom_video_int_pending, c.perField) << c.vi;
        }
    }
}

// With VP at the top of the line counter, line 0 is reached by counting (the
// carry lands in the field bit) rather than by the wrap; VI 0 still never
// interrupts there.
TEST_F(FieldLoopTest, VideoInterruptNeverAtLineZeroReachedByCounting)
{
    struct Case { uint16_t vi; uint32_t interrupts; };
    const Case cases[] = {{0, 0}, {0x7FF, 1}};
    for (const Case &c : cases) {
        InitializeEventList();
        SetTomWord(0xF0003E, 0x7FF);
        SetTomWord(0xF0004E, c.vi);
        SetTomWord(0xF00006, 0x7FE);
        tom_video_int_pending = 0;
        frameDone = 0;
        HalflineCallback();
        EXPECT_EQ(TomWord(0xF00006), 0x7FF);
        EXPECT_EQ(frameDone, 0);
        HalflineCallback();
        EXPECT_EQ(TomWord(0xF00006), 0x800);
        EXPECT_EQ(frameDone, 1);
        EXPECT_EQ(tom_video_int_pending, c.interrupts) << c.vi;
    }
}

TEST_F(FieldLoopTest, CdUnitTicksOnlyWithDiscContent)
{
    struct Case { uint8_t cd; uint32_t ticks; };
    const Case cases[] = {{0, 0}, {1, 524}};
    Idle68K();
    for (const Case &c : cases) {
        bootConfig.cdContent = c.cd;
        diag_butchExecCalls = 0;
        // A read stream still waiting for its seek counts its half-lines.
        hleStream.active = 1;
        hleStream.total = 4;
        hleStream.startDelay = 10000;
        JaguarExecuteNew();
        EXPECT_EQ(diag_butchExecCalls, c.ticks);
        EXPECT_EQ(10000 - hleStream.startDelay, c.ticks);
    }
}

TEST_F(FieldLoopTest, HalflineChargesBusTimeAgainstThe68000)
{
    // After reset MEMCON2 $35CC refreshes every 384 RISC cycles and MEMCON1
    // $1861 makes a refresh cost 3, so 845 (or 851) cycles from a remainder of
    // 0 hold two refreshes: 6 cycles.
    struct Case { bool ntsc; uint8_t model; uint32_t opSlots, added; };
    const Case cases[] = {
        {true, 0, 10, 0},     {true, 1, 0, 6},    {true, 1, 10, 16},
        {true, 1, 5000, 845}, {false, 1, 5000, 851}, {false, 1, 0, 6},
    };
    for (const Case &c : cases) {
        SetStandard(c.ntsc);
        busArbiter.enabled = c.model;
        busArbiter.opSlots = c.opSlots;
        busArbiter.refreshRemainder = 0;
        busArbiter.stallOwed = 100;
        BlitterTimingSetBusy(1000);
        HalflineCallback();
        EXPECT_EQ(busArbiter.stallOwed, 100 + c.added) << c.ntsc << int(c.model) << " " << c.opSlots;
        EXPECT_EQ(busArbiter.opSlots, c.model ? 0 : c.opSlots);
        // The blitter's clock runs whether or not the model is on.
        EXPECT_EQ(BlitterTimingGetBusy(), 1000u - (c.ntsc ? 845 : 851));
    }
}

// ---------------------------------------------------------------------------
// Choosing the list, slice budgets

std::vector<char> firedEvents;
void MainEvent(void)
{
    firedEvents.push_back('M');
    frameDone = 1;
}
void JerryEvent(void)
{
    firedEvents.push_back('J');
    frameDone = 1;
}

TEST_F(FieldLoopTest, EarlierListGoesFirstAndTiesGoToMain)
{
    struct Case { double tm, tj; char first; double otherLeft; uint32_t m68k, risc; };
    const Case cases[] = {
        {10, 10, 'M', 0, 133, 266},   // 10 µs: 132.95 68000 and 265.91 RISC cycles
        {10, 5, 'J', 5, 66, 133},     // 5 µs: 66.48 and 132.95
        {5, 10, 'M', 5, 66, 133},
        {-1, 7, 'J', -1, 93, 186},    // no main event; 7 µs: 93.07 and 186.14
        {7, -1, 'M', -1, 93, 186},
    };
    Idle68K();
    for (const Case &c : cases) {
        InitializeEventList();
        if (c.tm >= 0)
            SetCallbackTime(MainEvent, c.tm, EVENT_MAIN);
        if (c.tj >= 0)
            SetCallbackTime(JerryEvent, c.tj, EVENT_JERRY);
        firedEvents.clear();
        JaguarExecuteNew();
        ASSERT_EQ(firedEvents.size(), 1u) << c.tm << " " << c.tj;
        EXPECT_EQ(firedEvents[0], c.first);
        if (c.otherLeft >= 0) {
            EventCallback other = c.first == 'M' ? JerryEvent : MainEvent;
            EXPECT_DOUBLE_EQ(GetCallbackTime(other, c.first == 'M' ? EVENT_JERRY : EVENT_MAIN), c.otherLeft);
        }
        EXPECT_EQ(m68kSliceBudget, c.m68k);
        EXPECT_EQ(gpuSliceBudget, (int32_t)c.risc);
        EXPECT_EQ(dspSliceBudget, (int32_t)c.risc);
    }
}

TEST_F(FieldLoopTest, RiscBudgetIsScaledIn64Bits)
{
    // 1e6 µs is 26590905.9987 RISC cycles, rounded to 26590906; at 400 % the
    // product passes 2^32 before the division by 100.
    struct Case { double t; uint32_t pct; int32_t budget; };
    const Case cases[] = {
        {1e6, 100, 26590906}, {1e6, 400, 106363624}, {10, 150, 399}, {10, 25, 66}, {0, 400, 0},
    };
    Idle68K();
    for (const Case &c : cases) {
        riscClockScalePct = c.pct;
        InitializeEventList();
        SetCallbackTime(MainEvent, c.t, EVENT_MAIN);
        JaguarExecuteNew();
        EXPECT_EQ(gpuSliceBudget, c.budget) << c.t << " " << c.pct;
        EXPECT_EQ(dspSliceBudget, c.budget) << c.t << " " << c.pct;
    }
}

TEST_F(FieldLoopTest, ExecuteNewWithNothingScheduledReturns)
{
    InitializeEventList();
    frameDone = 1;
    JaguarExecuteNew();
    EXPECT_EQ(frameDone, 0);
    EXPECT_EQ(tomHalflineCalls, 0u);
}

// ---------------------------------------------------------------------------
// 68000 stall and clock scale

struct StallCase
{
    const char *name;
    uint32_t pct, owed, accum, cycles;
    bool runs;
    uint32_t budget, stall, owedAfter, accumAfter;
};

const StallCase kStallCases[] = {
    // 16 cycles owing 100 RISC cycles: at most 14 (7/8) go to stall.
    {"sevenEighthsCap", 100, 100, 0, 16, true, 2, 14, 72, 0},
    {"oneRiscCycleIsNotPaid", 100, 1, 0, 16, true, 16, 0, 1, 0},
    {"twoRiscCyclesAreOne", 100, 2, 0, 16, true, 15, 1, 0, 0},
    {"oddOwedLeavesOne", 100, 7, 0, 16, true, 13, 3, 1, 0},
    {"capRoundsTheEighthUp", 100, 1000, 0, 9, true, 2, 7, 986, 0},
    {"singleCycleIsNeverStalled", 100, 1000, 0, 1, true, 1, 0, 1000, 0},
    {"emptySliceWithStall", 100, 10, 0, 0, false, 0, 0, 10, 0},
    {"scaled150", 150, 0, 0, 3, true, 4, 0, 0, 50},
    {"scaled150Carry", 150, 0, 50, 3, true, 5, 0, 0, 0},
    {"scaled50", 50, 0, 0, 3, true, 1, 0, 0, 50},
    {"scaled25TooShort", 25, 0, 0, 3, false, 0, 0, 0, 75},
    {"scaled200AfterStall", 200, 100, 0, 16, true, 4, 14, 72, 0},
};

class StallTest : public FieldLoopTest, public ::testing::WithParamInterface<StallCase>
{
};

TEST_P(StallTest, PaysStallThenScales)
{
    const StallCase &c = GetParam();
    Spin68K();
    m68kClockScalePct = c.pct;
    busArbiter.stallOwed = c.owed;
    m68kScaleAccum = c.accum;
    m68kSliceBudget = 0xDEAD;
    m68kSliceStall = 0xDEAD;
    M68KExecuteWithStalls(c.cycles);
    EXPECT_EQ(m68kSliceStall, c.stall);
    EXPECT_EQ(busArbiter.stallOwed, c.owedAfter);
    EXPECT_EQ(m68kScaleAccum, c.accumAfter);
    EXPECT_EQ(m68kSliceActive, 0);
    if (c.runs) {
        EXPECT_EQ(m68kSliceBudget, c.budget);
        EXPECT_EQ(spinCalls, c.budget);  // one-cycle instructions
    } else {
        EXPECT_EQ(m68kSliceBudget, 0xDEADu);
        EXPECT_EQ(spinCalls, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StallTest, ::testing::ValuesIn(kStallCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FieldLoopTest, ScaledSlicesCarryTheirRemainder)
{
    Spin68K();
    m68kClockScalePct = 150;
    M68KExecuteWithStalls(3);
    EXPECT_EQ(spinCalls, 4u);
    EXPECT_EQ(m68kScaleAccum, 50u);
    M68KExecuteWithStalls(3);
    EXPECT_EQ(spinCalls, 9u);
    EXPECT_EQ(m68kScaleAccum, 0u);

    // A changed scale starts from a clean remainder.
    M68KExecuteWithStalls(3);
    EXPECT_EQ(m68kScaleAccum, 50u);
    M68KClockScaleReset();
    EXPECT_EQ(m68kScaleAccum, 0u);
}

TEST_F(FieldLoopTest, ScaledFieldKeepsExactTotals)
{
    // At 150 % a 422-cycle NTSC half-line is 633 cycles, nothing carried.
    Spin68K();
    m68kClockScalePct = 150;
    JaguarExecuteNew();
    EXPECT_EQ(spinCalls, 524u * 633u);
    EXPECT_EQ(m68kScaleAccum, 0u);
}

TEST_F(FieldLoopTest, ElapsedTimeInsideASlice)
{
    // The 68000 sees its own cycles (capped at the budget, unscaled) plus the
    // stall taken at the start of the slice.
    const double cycle = jaguarStandardNTSC.m68kCycleUs;
    Spin68K();
    busArbiter.stallOwed = 20;  // 10 68000 cycles of stall
    M68KExecuteWithStalls(14);
    ASSERT_EQ(spinElapsed.size(), 4u);
    for (size_t i = 0; i < spinElapsed.size(); i++)
        EXPECT_NEAR(spinElapsed[i], (i + 10) * cycle, 1e-12) << i;

    spinElapsed.clear();
    busArbiter.stallOwed = 0;
    m68kClockScalePct = 200;
    M68KExecuteWithStalls(2);  // 4 cycles at twice the clock take 2 cycles of time
    ASSERT_EQ(spinElapsed.size(), 4u);
    for (size_t i = 0; i < spinElapsed.size(); i++)
        EXPECT_NEAR(spinElapsed[i], i * 0.5 * cycle, 1e-12) << i;
}

TEST_F(FieldLoopTest, ElapsedTimeOutsideASlice)
{
    struct Case { bool ntsc; int32_t initial, remaining; uint32_t budget, pct, stall; double cycles; };
    const Case cases[] = {
        {true, 200, 100, 200, 100, 0, 100},    // 100 run
        {true, 300, 0, 200, 100, 0, 200},      // overshoot capped at the budget
        {true, 10, 20, 200, 100, 5, 5},        // a negative count is 0; the stall stays
        {true, 200, 100, 200, 200, 3, 53},     // 100 at 200 % + 3
        {false, 200, 100, 200, 50, 0, 200},    // 100 at 50 %, PAL cycle
    };
    for (const Case &c : cases) {
        cxs.ntsc = c.ntsc;
        m68kSliceActive = 1;
        initialCycles = c.initial;
        regs.sliceRemaining = c.remaining;
        m68kSliceBudget = c.budget;
        m68kClockScalePct = c.pct;
        m68kSliceStall = c.stall;
        double cycle = c.ntsc ? 0.07521368396 : 0.07520521624;
        EXPECT_NEAR(JaguarSliceElapsedUs(), c.cycles * cycle, 1e-12) << c.initial << " " << c.pct;
    }
    m68kSliceActive = 0;
    sliceDoneUs = 12.5;
    EXPECT_EQ(JaguarSliceElapsedUs(), 12.5);
    sliceDoneUs = 0;
}

// ---------------------------------------------------------------------------
// Clock scales out of range

TEST_F(FieldLoopTest, ClockScaleClamp)
{
    struct Case { uint32_t in, out; };
    const Case cases[] = {{0, 25}, {24, 25}, {25, 25}, {100, 100}, {400, 400}, {401, 400}, {0xFFFFFFFF, 400}};
    for (const Case &c : cases)
        EXPECT_EQ(JaguarClampClockScalePct(c.in), c.out) << c.in;
}

TEST_F(FieldLoopTest, OutOfRangeScalesNeverReachTheArithmetic)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { uint32_t pct, cycles, runs; };
    // Release builds run them as the nearest valid scale; debug builds stop.
    const Case cases[] = {{0, 4, 1}, {1000, 3, 12}};
    for (const Case &c : cases) {
        Spin68K();
        spinCalls = 0;
        m68kScaleAccum = 0;
        m68kClockScalePct = c.pct;
        EXPECT_DEBUG_DEATH(M68KExecuteWithStalls(c.cycles), "") << c.pct;
#ifdef NDEBUG
        EXPECT_EQ(spinCalls, c.runs) << c.pct;
        m68kSliceActive = 1;
        initialCycles = 1;
        regs.sliceRemaining = 0;
        m68kSliceBudget = 10;
        m68kSliceStall = 0;
        EXPECT_TRUE(std::isfinite(JaguarSliceElapsedUs()));
        m68kSliceActive = 0;
#endif
    }
    m68kClockScalePct = 100;
    riscClockScalePct = 0;
    Idle68K();
    InitializeEventList();
    SetCallbackTime(MainEvent, 10, EVENT_MAIN);
    EXPECT_DEBUG_DEATH(JaguarExecuteNew(), "");
#ifdef NDEBUG
    EXPECT_EQ(gpuSliceBudget, 66);  // 266 at 25 %
#endif
}

// ---------------------------------------------------------------------------
// The per-instruction hook

uint32_t strategyHookCalls, strategyHookPC;
bool StrategyHook(uint32_t pc)
{
    strategyHookCalls++;
    strategyHookPC = pc;
    return true;
}
void StrategyReset(void) {}
const CDBootStrategy kHookedStrategy = {"hooked", nullptr, StrategyHook, StrategyReset};
const CDBootStrategy kPlainStrategy = {"plain", nullptr, nullptr, StrategyReset};

// hleTableRts: the call-table word at $3000 is still RTS, so an active HLE
// serves a call there (the $3000 entry records A0 at $3074). The Memory Track
// BIOS serves $2404 only with its marker in RAM; a call it serves before
// Initialize answers -1 in D0. The boot strategy's hook comes last and only
// when neither served.
struct HookCase
{
    const char *name;
    bool hle, memTrack;
    const CDBootStrategy *strategy;
    uint32_t pc;
    bool hleTableRts, nvmMarker;
    bool hleServed, nvmServed;
    uint32_t strategyCalls;
};

const HookCase kHookCases[] = {
    {"nothingToServe", false, false, &kPlainStrategy, 0x802000, false, false, false, false, 0},
    {"noStrategy", false, false, nullptr, 0x3000, true, true, false, false, 0},
    {"hleActive", true, false, &kPlainStrategy, 0x3000, false, false, false, false, 0},
    {"memoryTrack", false, true, nullptr, 0x2404, false, true, false, true, 0},
    {"memoryTrackWithoutMarker", false, true, &kHookedStrategy, 0x2404, false, false, false, false, 1},
    {"strategyHookAlone", false, false, &kHookedStrategy, 0x802000, false, false, false, false, 1},
    {"hleServesFirst", true, true, &kHookedStrategy, 0x3000, true, true, true, false, 0},
    {"nvmServesSecond", true, true, &kHookedStrategy, 0x2404, false, true, false, true, 0},
    {"strategyLast", true, true, &kHookedStrategy, 0x802000, false, true, false, false, 1},
    {"oddPcStopsEarly", true, true, &kHookedStrategy, 0x3001, true, true, false, false, 0},
};

class HookTest : public FieldLoopTest, public ::testing::WithParamInterface<HookCase>
{
};

TEST_P(HookTest, OffersTheInstructionInOrder)
{
    const HookCase &c = GetParam();
    hle_active = c.hle;
    jaguarMemTrackInserted = c.memTrack;
    bootConfig.strategy = c.strategy;
    SetBE16(jaguarMainRAM + 0x3000, c.hleTableRts ? 0x4E75 : 0x4E71);
    SetBE32(jaguarMainRAM + 0x3074, 0);
    strategyHookCalls = 0;
    if (c.nvmMarker)
        NVMBiosInstall();
    else
        memset(jaguarMainRAM + 0x2400, 0, 6);
    SetBE32(jaguarMainRAM + 0x1000, 0x802000);  // the caller's return address
    SetBE16(jaguarMainRAM + 0x1004, 11);        // a function code
    regs.reg[15] = 0x1000;
    regs.reg[8] = 0x00F03B00;
    regs.reg[0] = 0x12345678;
    regs.pc = c.pc;

    M68KInstructionHook();

    EXPECT_EQ(RamLong(0x3074), c.hleServed ? 0x00F03B00u : 0u);
    EXPECT_EQ(regs.reg[0], c.nvmServed ? 0xFFFFFFFFu : 0x12345678u);
    EXPECT_EQ(strategyHookCalls, c.strategyCalls);
    if (c.strategyCalls) {
        EXPECT_EQ(strategyHookPC, c.pc);
    }
    bootConfig.strategy = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, HookTest, ::testing::ValuesIn(kHookCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FieldLoopTest, HookRunsBeforeEveryInstruction)
{
    Spin68K();
    bootConfig.strategy = &kHookedStrategy;
    strategyHookCalls = 0;
    M68KExecuteWithStalls(5);
    EXPECT_EQ(spinCalls, 5u);
    EXPECT_EQ(strategyHookCalls, 5u);
    EXPECT_EQ(strategyHookPC, 0x10000u);
    bootConfig.strategy = nullptr;
}

}  // namespace
