// The fast blitter engine's internals shared with the engine comparison
// harness and the tests.
#pragma once

#include <stdint.h>

// While set, the fast engine drops its writes outside main RAM instead of
// making them through the bus; every such write (made or dropped) counts in
// blitFastBusWrites. The comparison harness uses this to keep a fast pass
// rewindable.
extern int32_t blitFastDryBus;
extern uint32_t blitFastBusWrites;

void blitter_generic(uint32_t cmd);
void gouraud_lane_advance(uint32_t cmd, uint32_t lane);
// A half-step texel sample for the 2x plane: out receives pixel | fraction << 16
// (def when the texel lies outside memory the blitter may read).
void shadow_hires_sub_fast(uint32_t *out, uint32_t cmd, int32_t x, int32_t y, uint32_t d, uint32_t def);
