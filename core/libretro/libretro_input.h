// Host input: once per field the front-end's pads, keyboard and pointing
// devices are read into the console's joypad records and port devices.
// Front-end port 0 drives console port 1, port 1 drives console port 2,
// ports 2-7 the Team Tap sockets; the keyboard is read on port 0.
#pragma once

#include <stdint.h>

#define JAG_RETROPAD_ENTRIES 24
#define JAG_RETROPAD_NONE 21
#define JAG_STICK_THRESHOLD 20000  // a stick direction beyond this counts as pressed

// Remapping (core options): entry e of a port is the button pressed by
// RetroPad id e (0-15) or a stick direction (16-19 left up, down, left,
// right; 20-23 the right stick), or JAG_RETROPAD_NONE.
extern int32_t jag_retropad[2][JAG_RETROPAD_ENTRIES];
extern uint8_t enable_alt_inputs;
extern int32_t numpad_to_kb[2];  // per port: 0 off, 1 number row, 2 numeric keypad
extern uint8_t pro_controller[2];  // per port: six-button pad layout
extern uint8_t inputdev_live[2];   // per port: the device has produced input since attached
extern uint8_t *const joypad_buttons[2];
extern const int32_t teamtap_user[2][3];
// Keyboard codes for buttons 4-15: entries 0-11 the numeric keypad, 16-27
// the number row.
extern const int32_t keypad_keys[28];
extern const int32_t sh_id[4];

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

// Light-gun position in native pixels from front-end screen coordinates
// (-32767..32767) on a w x h picture; off-screen when outside it.
void LightgunScale(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t *x, int32_t *y, int *offscreen);
