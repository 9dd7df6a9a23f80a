// Host input: once per field the front-end's pads and keyboard are read for
// the console's ports.
#pragma once

#include <stdint.h>

// What the last reading got, per front-end port 0 and 1: the RetroPad
// buttons (bit = RetroPad id) and the keypad keys of the fixed layout
// (bits 0-9 the digits, 10 '*', 11 '#').
extern uint16_t hostPadMask[2];
extern uint16_t hostKeypadKeys[2];

// Polls and reads the host input (nothing without input_poll_cb).
void update_input(void);
// The RetroPad remapping tables and keyboard-number settings back to their
// initial values.
void input_reset_mapping(void);
