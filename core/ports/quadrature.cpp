/*
 * Turns scaled movement into pending steps with a carried sub-step remainder; each QuadAdvance
 * spends one step and moves the phase, and QuadLevels maps the phase to line levels.
 */
#include "ports/quadrature.h"

#include <algorithm>

// Phases 0-3 give A,B = 00, 10, 11, 01: one line changes per step.
static const uint8_t quad_level_a[4] = {0, 1, 1, 0};
static const uint8_t quad_level_b[4] = {0, 0, 1, 1};


void QuadReset(QuadEncoder *q)
{
    if (!q)
        return;
    q->steps = 0;
    q->fraction = 0;
    q->phase = 2;
}

void QuadFeed(QuadEncoder *q, int32_t movement, int32_t scale)
{
    if (!q || movement == 0)
        return;
    movement = std::clamp<int32_t>(movement, -32767, 32767);
    const int64_t total = (int64_t)movement * scale + q->fraction;
    // Example: movement -3, scale 100 gives total -300, whole -1, fraction -44.
    const int64_t whole = total / 256;  // toward zero
    q->fraction = (int32_t)(total - whole * 256);
    const int64_t steps = q->steps + whole;
    q->steps = steps < -QUAD_MAX_STEPS ? -QUAD_MAX_STEPS : steps > QUAD_MAX_STEPS ? QUAD_MAX_STEPS : (int32_t)steps;
}

int QuadAdvance(QuadEncoder *q)
{
    if (!q || q->steps == 0)
        return 0;
    if (q->steps > 0) {
        q->steps--;
        q->phase = (uint8_t)((q->phase + 1) & 3);
    } else {
        q->steps++;
        // Adding 3 mod 4 steps back one phase.
        q->phase = (uint8_t)((q->phase + 3) & 3);
    }
    return 1;
}

void QuadLevels(const QuadEncoder *q, uint8_t *a, uint8_t *b)
{
    const uint8_t phase = q ? (q->phase & 3) : 0;
    if (a)
        *a = quad_level_a[phase];
    if (b)
        *b = quad_level_b[phase];
}
