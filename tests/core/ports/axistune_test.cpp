// Quadrature encoders and axis shaping: step accounting with carried
// fractions, the Gray-code phases, relative and absolute shaping, the
// fixed-point power and the option conversions.
#include "ports/axistune.h"
#include "ports/quadrature.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

// Each feed adds delta times scale to the carried fraction, and 256 of those units make one step:
// 64 per field reaches 256 on the fourth feed, which leaves one step and a fraction of 0.
TEST(QuadratureTest, FractionsCarryFromFieldToField)
{
    QuadEncoder q;
    QuadReset(&q);
    // +1 at a quarter of full scale: a step every fourth field.
    for (int i = 0; i < 3; i++) {
        QuadFeed(&q, 1, 64);
        EXPECT_EQ(q.steps, 0) << i;
    }
    QuadFeed(&q, 1, 64);
    EXPECT_EQ(q.steps, 1);
    EXPECT_EQ(q.fraction, 0);

    // Back and forth cancels without a step.
    QuadReset(&q);
    QuadFeed(&q, 1, 64);
    QuadFeed(&q, -1, 64);
    EXPECT_EQ(q.steps, 0);
    EXPECT_EQ(q.fraction, 0);

    // A negative remainder stays negative: -3 x 100 = -300 = -1 step, -44.
    QuadReset(&q);
    QuadFeed(&q, -3, 100);
    EXPECT_EQ(q.steps, -1);
    // The division truncates toward zero: -300 splits as -256 and -44, not as -512 and +212, which
    // would give -2 steps.
    EXPECT_EQ(q.fraction, -44);
}

// Pending steps clamp to the range -64..64: 10000 × 4096 far exceeds 64 steps, and one feed of
// -32768 takes the count from +64 down to the -64 limit.
TEST(QuadratureTest, PendingStepsSaturateAt64)
{
    QuadEncoder q;
    QuadReset(&q);
    QuadFeed(&q, 10000, 4096);
    EXPECT_EQ(q.steps, 64);
    QuadFeed(&q, 100000, 4096);  // movement beyond 32767 is clamped first
    EXPECT_EQ(q.steps, 64);
    QuadFeed(&q, -32768, 4096);
    EXPECT_EQ(q.steps, -64);
    QuadFeed(nullptr, 5, 256);  // ignored
}

// Reset starts at phase 2, where A and B are both high; each QuadAdvance spends one pending step
// and moves one place through 2, 3, 0, 1, so four steps bring the phase back to 2.
TEST(QuadratureTest, PhasesWalkTheGrayCode)
{
    QuadEncoder q;
    QuadReset(&q);
    EXPECT_EQ(q.phase, 2);
    QuadFeed(&q, 4, 256);
    // Levels A/B per phase: 0 -> 0/0, 1 -> 1/0, 2 -> 1/1, 3 -> 0/1.
    const struct
    {
        uint8_t phase, a, b;
    } kForward[] = {{3, 0, 1}, {0, 0, 0}, {1, 1, 0}, {2, 1, 1}};
    for (const auto &step : kForward) {
        EXPECT_EQ(QuadAdvance(&q), 1);
        uint8_t a, b;
        QuadLevels(&q, &a, &b);
        EXPECT_EQ(q.phase, step.phase);
        EXPECT_EQ(a, step.a);
        EXPECT_EQ(b, step.b);
    }
    EXPECT_EQ(QuadAdvance(&q), 0) << "nothing pending";
    EXPECT_EQ(q.phase, 2);

    // One step back from phase 2 lands on 1, and the pending count returns toward zero instead of
    // growing.
    QuadFeed(&q, -1, 256);
    EXPECT_EQ(QuadAdvance(&q), 1);
    EXPECT_EQ(q.phase, 1) << "backwards";
    EXPECT_EQ(q.steps, 0);

    // a and b start at 9 so the test can see that a null encoder writes low levels to both.
    uint8_t a = 9, b = 9;
    QuadLevels(nullptr, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// Exponent 256 is 1.0 in Q8, so the gain stays linear at 256, and inputs beyond the dead zone pass
// through unchanged: 3 stays 3 rather than being rescaled to 1.
TEST(AxisTuneTest, RelativeDeadZoneDropsSmallMovesWithoutRescaling)
{
    AxisTune t;
    AxisTuneSet(&t, 2, 0, 256);
    const struct
    {
        int32_t in, out;
    } kCases[] = {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 3}, {-3, -3}, {100, 100}};
    for (const auto &c : kCases) {
        int32_t gain = 0;
        EXPECT_EQ(AxisTuneApply(&t, c.in, &gain), c.out) << c.in;
        EXPECT_EQ(gain, 256) << c.in;
    }
    // The offset is taken off before the dead zone.
    AxisTuneSet(&t, 0, 5, 256);
    // 5 - 5 = 0 and 12 - 5 = 7; a null record returns the input as it is.
    EXPECT_EQ(AxisTuneApply(&t, 5, nullptr), 0);
    EXPECT_EQ(AxisTuneApply(&t, 12, nullptr), 7);
    EXPECT_EQ(AxisTuneApply(nullptr, 12, nullptr), 12);
}

// With full scale 64, the squared curve leaves the output alone and sets gain = 256 × (in/64)^2 /
// (in/64) = 4 × |in|: 32 gives 128 and 1 gives 4, and the sign of the input does not change the
// gain.
TEST(AxisTuneTest, ResponseCurveActsThroughTheGain)
{
    AxisTune t;
    AxisTuneSet(&t, 0, 0, 512);  // squared
    // (32/64)^2 = 1/4, relative to linear 1/2: half speed.
    int32_t gain = 0;
    EXPECT_EQ(AxisTuneApply(&t, 32, &gain), 32);
    EXPECT_EQ(gain, 128);
    EXPECT_EQ(AxisTuneApply(&t, -32, &gain), -32);
    EXPECT_EQ(gain, 128);
    EXPECT_EQ(AxisTuneApply(&t, 64, &gain), 64);
    EXPECT_EQ(gain, 256) << "full-scale moves are not curved";
    EXPECT_EQ(AxisTuneApply(&t, 1, &gain), 1);
    EXPECT_EQ(gain, 4) << "(1/64)^2 x 64 x 256 / 256 = 4/1";
}

// Past the dead zone the span 17..127 is stretched over 1..127: out = (|in| - 16) × 127 / 111, so
// 71 gives 55 × 127 / 111 and 17 gives 1; inputs above 127 clamp and the sign is restored
// afterwards.
TEST(AxisTuneTest, AbsoluteShapingRescalesPastTheDeadZone)
{
    AxisTune t;
    AxisTuneSet(&t, 16, 0, 256);
    const struct
    {
        int32_t in, out;
    } kCases[] = {{16, 0}, {-16, 0}, {127, 127}, {200, 127}, {71, 55 * 127 / 111}, {-71, -(55 * 127 / 111)}, {17, 1}};
    for (const auto &c : kCases)
        EXPECT_EQ(AxisTuneApplyAbs(&t, c.in, 127), c.out) << c.in;

    // Linear without a record clamps only.
    EXPECT_EQ(AxisTuneApplyAbs(nullptr, -500, 127), -127);
    // A range of 0 gives 0 for any input.
    EXPECT_EQ(AxisTuneApplyAbs(&t, 50, 0), 0);

    // Squared: 64/127 of the way gives (64/127)^2 x 127 = 32.25 -> 32.
    AxisTuneSet(&t, 0, 0, 512);
    EXPECT_EQ(AxisTuneApplyAbs(&t, 64, 127), 32);
    // Full scale maps onto itself under any curve: (127/127)^2 × 127 = 127, with the sign kept.
    EXPECT_EQ(AxisTuneApplyAbs(&t, -127, 127), -127);
}

// Dead zone is held to 0..64 and offset to -64..64; an exponent above 2048 becomes 2048, and one
// below the range comes back as 256.
TEST(AxisTuneTest, SetterClampsEveryField)
{
    AxisTune t;
    AxisTuneSet(&t, 100, -100, 5000);
    EXPECT_EQ(t.deadZone, 64);
    EXPECT_EQ(t.offset, -64);
    EXPECT_EQ(t.exponent, 2048);
    AxisTuneSet(&t, -3, 100, 0);
    EXPECT_EQ(t.deadZone, 0);
    EXPECT_EQ(t.offset, 64);
    EXPECT_EQ(t.exponent, 256);
}

TEST(AxisTuneTest, FixedPointPowerMatchesTheRealPower)
{
    for (uint32_t x : {1u, 0x1000u, 0x8000u, 0xC000u, 0xFFFFu, 0x10000u}) {
        EXPECT_EQ(axistune_pow_q16(x, 256), x) << x;
        EXPECT_EQ(axistune_pow_q16(x, 0), 0x10000u) << x;
    }
    EXPECT_EQ(axistune_pow_q16(0, 256), 0u);
    EXPECT_EQ(axistune_pow_q16(0, 0), 0u);
    EXPECT_EQ(axistune_pow_q16(0x8000, 512), 0x4000u);
    EXPECT_EQ(axistune_pow_q16(0x4000, 128), 0x8000u) << "square root of 1/4";
    // Within a few units of the real power for curves of 1.25, 1.5 and 3.
    for (int32_t e : {320, 384, 768, 200})
        for (uint32_t x : {0x2000u, 0x6000u, 0xA000u}) {
            const double want = pow(x / 65536.0, e / 256.0) * 65536.0;
            EXPECT_NEAR((double)axistune_pow_q16(x, e), want, 8.0) << x << "^" << e;
        }
}

// Exponent options are in hundredths, so 300 becomes 3.0 = 768, with a cap at 800; sensitivity is
// a percentage, so 400 becomes 4 × 256 = 1024, with a cap at 1600. Values of 0 or below give 256.
TEST(AxisTuneTest, OptionValuesBecomeQ8)
{
    EXPECT_EQ(axistune_exponent_q8(300), 768);
    EXPECT_EQ(axistune_exponent_q8(100), 256);
    EXPECT_EQ(axistune_exponent_q8(900), 2048) << "capped at 800";
    EXPECT_EQ(axistune_exponent_q8(0), 256);
    EXPECT_EQ(axistune_sensitivity_q8(400), 1024);
    EXPECT_EQ(axistune_sensitivity_q8(25), 64);
    EXPECT_EQ(axistune_sensitivity_q8(5000), 4096) << "capped at 1600";
    EXPECT_EQ(axistune_sensitivity_q8(-5), 256);
}

}  // namespace
