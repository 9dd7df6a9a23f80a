// Axis shaping of port-device input: dead zone, offset and response curve
// for relative (mouse, rotary) and absolute (analog, 6D, paddle) values, and
// the tuning options copied into the port records.
#pragma once

#include <stdint.h>

struct AxisTune
{
    int32_t deadZone;  // 0..64
    int32_t offset;    // -64..64
    int32_t exponent;  // 1/256 units, 1..2048; 256 = linear
};

// Identity: no dead zone, no offset, linear. A null record is ignored.
void AxisTuneReset(AxisTune *t);
// Stores the values clamped; an exponent of 0 or below means linear.
void AxisTuneSet(AxisTune *t, int32_t deadZone, int32_t offset, int32_t exponent);
// Shapes a relative delta. The response curve acts through *gain (1/256,
// may be null), which the caller multiplies into its step scale.
int32_t AxisTuneApply(const AxisTune *t, int32_t v, int32_t *gain);
// Shapes an absolute position into -range..range.
int32_t AxisTuneApplyAbs(const AxisTune *t, int32_t v, int32_t range);
// x^(e/256) for x in 1/65536 units (0..0x10000).
uint32_t axistune_pow_q16(uint32_t x, int32_t e);

// Tuning values from the options.
extern int32_t mouse_scale_q8, rotary_scale_q8;
extern int32_t mouse_deadzone[2], mouse_offset[2], mouse_exponent_q8[2];  // X, Y
extern int32_t rotary_deadzone, rotary_offset, rotary_exponent_q8;
extern int32_t analog_deadzone[2], analog_offset[2], analog_exponent_q8[2];

// Option value conversions: a sensitivity in percent and a response curve
// (100 = linear) into 1/256 units; missing or not above 0 gives 256.
int32_t axistune_sensitivity_q8(int32_t percent);
int32_t axistune_exponent_q8(int32_t value);
// Reads the tuning options, applies them to both ports and sets the rotary
// identification.
void axistune_read_options(void);
// Back to the defaults of a fresh process.
void axistune_reset_options(void);
// Copies the tuning for the port's device type into its record (port 0/1).
void apply_port_tuning(uint32_t port);
