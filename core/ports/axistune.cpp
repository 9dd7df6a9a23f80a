/*
 * Turns option values into tuning numbers and shapes port input with them. axistune_read_options
 * fills the global tables, then apply_port_tuning copies the set that matches each port's device
 * type into that port's record. For relative deltas the response curve comes back as a gain on the
 * step scale. For absolute positions the dead zone is stretched out and the curve is applied
 * directly. Powers are computed in 16.16 fixed point.
 */
#include "ports/axistune.h"

#include "ports/inputdev.h"
#include "libretro/libretro.h"
#include "libretro/libretro_options.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

int32_t mouse_scale_q8 = 256, rotary_scale_q8 = 256;
int32_t mouse_deadzone[2], mouse_offset[2], mouse_exponent_q8[2] = {256, 256};
int32_t rotary_deadzone, rotary_offset, rotary_exponent_q8 = 256;
int32_t analog_deadzone[2], analog_offset[2], analog_exponent_q8[2] = {256, 256};

// An exponent of zero or below also counts as linear, so a zero-filled record acts as identity.
static inline bool Linear(int32_t exponent) { return exponent == 256 || exponent <= 0; }

void AxisTuneReset(AxisTune *t)
{
    if (!t)
        return;
    t->deadZone = 0;
    t->offset = 0;
    t->exponent = 256;
}

void AxisTuneSet(AxisTune *t, int32_t deadZone, int32_t offset, int32_t exponent)
{
    if (!t)
        return;
    t->deadZone = (int32_t)std::clamp<int64_t>(deadZone, 0, 64);
    t->offset = (int32_t)std::clamp<int64_t>(offset, -64, 64);
    // Example: 512 (a square curve) stays 512, 5000 becomes 2048, and 0 or -3 become 256.
    t->exponent = exponent <= 0 ? 256 : (int32_t)std::clamp<int64_t>(exponent, 1, 2048);
}

int32_t AxisTuneApply(const AxisTune *t, int32_t v, int32_t *gain)
{
    if (gain)
        *gain = 256;
    if (!t)
        return v;
    // With identity tuning the delta comes back untouched and the gain stays at 256.
    if (t->deadZone == 0 && t->offset == 0 && Linear(t->exponent))
        return v;
    if (v == 0)
        return 0;
    // The offset is removed before the dead-zone test, so the zone is centred on the offset rather
    // than on zero.
    const int64_t d = (int64_t)v - t->offset;
    if (d == 0)
        return 0;
    const int64_t a = d < 0 ? -d : d;
    if (a <= t->deadZone)
        return 0;  // small moves are dropped; the rest is not rescaled
    // Only moves under 64 counts are curved. Example: a move of 32 with exponent 512 gives x =
    // 0x8000 and p = 0x4000; (p * 64) >> 8 = 4096, and 4096 / 32 is a gain of 128, which is half
    // speed.
    if (a < 64 && !Linear(t->exponent) && gain) {
        // (a/64)^curve as a gain relative to linear.
        const uint64_t p = axistune_pow_q16((uint32_t)((a << 16) >> 6), t->exponent);
        *gain = (int32_t)std::clamp<int64_t>((int64_t)((p * 64) >> 8) / a, 1, 4096);
    }
    return (int32_t)std::clamp<int64_t>(d, INT32_MIN, INT32_MAX);
}

int32_t AxisTuneApplyAbs(const AxisTune *t, int32_t v, int32_t range)
{
    if (range <= 0)
        return 0;
    if (!t || (t->deadZone == 0 && t->offset == 0 && Linear(t->exponent)))
        return (int32_t)std::clamp<int64_t>(v, -range, range);
    // Clamping after the offset keeps the magnitude within range for the scaling below.
    const int64_t d = std::clamp<int64_t>((int64_t)v - t->offset, -range, range);
    const int64_t a = d < 0 ? -d : d;
    // Past the zone, the magnitude is stretched so that a full deflection still reaches range.
    // Example: range 127, zone 10 and a = 68 give (58 * 127) / 117 = 62.
    if (a <= t->deadZone)
        return 0;
    // A dead zone below range is guaranteed here: a <= range.
    int64_t m = t->deadZone > 0 ? (a - t->deadZone) * range / (range - t->deadZone) : a;
    // The curve is applied to m / range in 16.16 form and scaled back with rounding; a full
    // deflection skips it and stays at range.
    if (m < range && !Linear(t->exponent)) {
        const uint64_t x = ((uint64_t)m << 16) / (uint64_t)range;
        m = (int64_t)(((uint64_t)range * axistune_pow_q16((uint32_t)x, t->exponent) + 0x8000) >> 16);
    }
    if (m > range)
        m = range;
    return (int32_t)(d < 0 ? -m : m);
}

// Nearest integer to sqrt(n).
static uint32_t RoundSqrt(uint64_t n)
{
    uint64_t s = 0, bit = 1ull << 62;
    while (bit > n)
        bit >>= 2;
    while (bit) {
        if (n >= s + bit) {
            n -= s + bit;
            s = (s >> 1) + bit;
        } else {
            s >>= 1;
        }
        bit >>= 2;
    }
    // Since (s + 0.5)^2 = s^2 + s + 0.25, a remainder above s means s + 1 is the nearer root.
    return (uint32_t)(n > s ? s + 1 : s);  // n is now the remainder n - s^2
}

static inline uint32_t MulQ16(uint32_t a, uint32_t b) { return (uint32_t)(((uint64_t)a * b + 0x8000) >> 16); }

uint32_t axistune_pow_q16(uint32_t x, int32_t e)
{
    if (x == 0)
        return 0;
    if (x > 0x10000)
        x = 0x10000;
    if (e < 0)
        e = 0;
    // The integer part of the exponent, at most 8, is done by repeated multiplication; an input of
    // exactly 1.0 stays 1.0.
    uint32_t n = (uint32_t)e >> 8;
    if (n > 8)
        n = 8;
    uint32_t r;
    if (n == 0)
        r = 0x10000;
    else {
        r = x;
        if (x != 0x10000)
            for (uint32_t i = 1; i < n; i++)
                r = MulQ16(r, x);
    }
    // Fraction bits 7..0 weigh x^(1/2), x^(1/4), ... x^(1/256).
    uint32_t base = x;
    for (int bit = 7; bit >= 0; bit--) {
        // Each pass takes a square root in 16.16 form, so base is x^(1/2) at bit 7, x^(1/4) at bit
        // 6, and so on.
        base = base >= 0x10000 ? 0x10000 : RoundSqrt((uint64_t)base << 16);
        if (e & (1 << bit))
            r = r == 0x10000 ? base : MulQ16(r, base);
    }
    return r;
}

int32_t axistune_sensitivity_q8(int32_t percent)
{
    if (percent <= 0)
        return 256;
    // Example: 150 percent gives 384; anything above 1600 gives 4096.
    return (percent > 1600 ? 1600 : percent) * 256 / 100;
}

int32_t axistune_exponent_q8(int32_t value)
{
    if (value <= 0)
        return 256;
    // Capped at 800, which gives 2048, the highest value AxisTuneSet keeps; 200 gives 512, a
    // square curve.
    return (value > 800 ? 800 : value) * 256 / 100;
}

// The option's integer value, 0 when it is missing.
static int32_t OptionInt(const char *key)
{
    struct retro_variable var = {key, nullptr};
    // A missing or non-numeric option gives 0, which the conversions turn into 256 and which
    // AxisTuneSet reads as no dead zone and no offset.
    if (!get_variable_pertitle(&var))
        return 0;
    return (int32_t)strtol(var.value, nullptr, 10);
}

void axistune_read_options(void)
{
    mouse_scale_q8 = axistune_sensitivity_q8(OptionInt("corvane_mouse_sensitivity"));
    rotary_scale_q8 = axistune_sensitivity_q8(OptionInt("corvane_rotary_sensitivity"));
    mouse_deadzone[0] = OptionInt("corvane_mouse_deadzone_x");
    mouse_deadzone[1] = OptionInt("corvane_mouse_deadzone_y");
    mouse_offset[0] = OptionInt("corvane_mouse_offset_x");
    mouse_offset[1] = OptionInt("corvane_mouse_offset_y");
    mouse_exponent_q8[0] = axistune_exponent_q8(OptionInt("corvane_mouse_exponent_x"));
    mouse_exponent_q8[1] = axistune_exponent_q8(OptionInt("corvane_mouse_exponent_y"));
    rotary_deadzone = OptionInt("corvane_rotary_deadzone");
    rotary_offset = OptionInt("corvane_rotary_offset");
    rotary_exponent_q8 = axistune_exponent_q8(OptionInt("corvane_rotary_exponent"));
    analog_deadzone[0] = OptionInt("corvane_analog_deadzone_x");
    analog_deadzone[1] = OptionInt("corvane_analog_deadzone_y");
    analog_offset[0] = OptionInt("corvane_analog_offset_x");
    analog_offset[1] = OptionInt("corvane_analog_offset_y");
    analog_exponent_q8[0] = axistune_exponent_q8(OptionInt("corvane_analog_exponent_x"));
    analog_exponent_q8[1] = axistune_exponent_q8(OptionInt("corvane_analog_exponent_y"));
    // The ports copy from the globals, so these calls must come after the reads above.
    apply_port_tuning(0);
    apply_port_tuning(1);

    struct retro_variable var = {"corvane_rotary_id", nullptr};
    // Only the exact value "rotary" turns identification on; a missing option turns it off.
    const int rotaryId = get_variable_pertitle(&var) && !strcmp(var.value, "rotary");
    InputDevSetRotaryID(0, rotaryId);
    InputDevSetRotaryID(1, rotaryId);
}

// Only the globals change here; port records keep their tuning until apply_port_tuning runs.
void axistune_reset_options(void)
{
    mouse_scale_q8 = rotary_scale_q8 = 256;
    rotary_deadzone = rotary_offset = 0;
    rotary_exponent_q8 = 256;
    for (int i = 0; i < 2; i++) {
        mouse_deadzone[i] = mouse_offset[i] = 0;
        analog_deadzone[i] = analog_offset[i] = 0;
        mouse_exponent_q8[i] = analog_exponent_q8[i] = 256;
    }
}

void apply_port_tuning(uint32_t port)
{
    if (port > 1)
        return;
    // Analog-type devices run at scale 256 with the analog set, and the rotary uses its single set
    // on both axes. Every other type, the joypad included, takes the mouse set.
    switch (InputDevGetType(port)) {
    case INPUTDEV_ANALOG:
    case INPUTDEV_DRIVING:
    case INPUTDEV_PADDLE:
    case INPUTDEV_6D:
        InputDevSetScale(port, 256);
        InputDevSetTune(port, 0, analog_deadzone[0], analog_offset[0], analog_exponent_q8[0]);
        InputDevSetTune(port, 1, analog_deadzone[1], analog_offset[1], analog_exponent_q8[1]);
        break;
    case INPUTDEV_ROTARY:
        InputDevSetScale(port, rotary_scale_q8);
        InputDevSetTune(port, 0, rotary_deadzone, rotary_offset, rotary_exponent_q8);
        InputDevSetTune(port, 1, rotary_deadzone, rotary_offset, rotary_exponent_q8);
        break;
    default:
        InputDevSetScale(port, mouse_scale_q8);
        InputDevSetTune(port, 0, mouse_deadzone[0], mouse_offset[0], mouse_exponent_q8[0]);
        InputDevSetTune(port, 1, mouse_deadzone[1], mouse_offset[1], mouse_exponent_q8[1]);
        break;
    }
}
