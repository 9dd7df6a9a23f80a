// Reading of the host's input. Stand-in for the mapping: the front-end is
// asked as the ports need it (pads by bitmask or button by button, keyboard
// digits while the keyboard counts as readable), but nothing reaches the
// console's joypad records until the ports are emulated.
#include "libretro_input.h"

#include "libretro_core.h"

uint16_t hostPadMask[2];
uint16_t hostKeypadKeys[2];

// Keyboard keys of keypad 0-9, '*' and '#' for console ports 1 and 2.
static const unsigned kKeypadKeys[2][12] = {
    {RETROK_0, RETROK_1, RETROK_2, RETROK_3, RETROK_4, RETROK_5, RETROK_6, RETROK_7, RETROK_8, RETROK_9,
     RETROK_MINUS, RETROK_EQUALS},
    {RETROK_p, RETROK_q, RETROK_w, RETROK_e, RETROK_r, RETROK_t, RETROK_y, RETROK_u, RETROK_i, RETROK_o,
     RETROK_LEFTBRACKET, RETROK_RIGHTBRACKET},
};

static uint16_t ReadPad(unsigned port)
{
    if (libretro_supports_bitmasks)
        return (uint16_t)input_state_cb(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK);
    uint16_t mask = 0;
    for (unsigned id = 0; id <= RETRO_DEVICE_ID_JOYPAD_R3; id++)
        if (input_state_cb(port, RETRO_DEVICE_JOYPAD, 0, id))
            mask |= (uint16_t)(1u << id);
    return mask;
}

void update_input(void)
{
    // Digits are read once the front-end delivered a key event, or always
    // when it refused the keyboard callback.
    const bool kbActive = !kb_callback_registered || kb_event_seen;
    if (!input_poll_cb)
        return;
    input_poll_cb();
    if (!input_state_cb)
        return;
    for (unsigned port = 0; port < 2; port++) {
        hostPadMask[port] = ReadPad(port);
        hostKeypadKeys[port] = 0;
        if (!kbActive)
            continue;
        for (unsigned k = 0; k < 12; k++)
            if (input_state_cb(0, RETRO_DEVICE_KEYBOARD, 0, kKeypadKeys[port][k]))
                hostKeypadKeys[port] |= (uint16_t)(1u << k);
    }
}

void input_reset_mapping(void)
{
    hostPadMask[0] = hostPadMask[1] = 0;
    hostKeypadKeys[0] = hostKeypadKeys[1] = 0;
}
