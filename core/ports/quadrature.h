// Quadrature encoders of the relative port devices (mice, rotary): movement
// fed once per field becomes pending steps that the game clocks out one at a
// time through two Gray-coded lines.
#pragma once

#include <stdint.h>

#define QUAD_MAX_STEPS 64
#define QUAD_MAX_FRACTION 255

struct QuadEncoder
{
    int32_t steps;     // whole steps not yet clocked out, -64..64
    int32_t fraction;  // remainder in 1/256 step, -255..255
    uint8_t phase;     // line position 0-3
};

// Steps 0, fraction 0, phase 2. A null encoder is ignored.
void QuadReset(QuadEncoder *q);
// Adds movement x scale (1/256 units) to the pending steps; beyond +-64 the
// steps are lost, the fraction is kept.
void QuadFeed(QuadEncoder *q, int32_t movement, int32_t scale);
// One step toward zero pending steps; 1 when a step was taken.
int QuadAdvance(QuadEncoder *q);
// Line levels of the current phase (a null encoder reads as phase 0).
void QuadLevels(const QuadEncoder *q, uint8_t *a, uint8_t *b);
