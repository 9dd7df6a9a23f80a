// Reading of the host's input into the joypad records (fixed layouts or the
// core-option remapping), the Team Tap sockets and the port devices.
#include "libretro/libretro_input.h"

#include "chips/shadowfb.h"
#include "ports/inputdev.h"
#include "ports/joystick.h"
#include "libretro/libretro_core.h"
#include "machine/log.h"

#include <stdlib.h>
#include <string.h>

#define NONE8 JAG_RETROPAD_NONE, JAG_RETROPAD_NONE, JAG_RETROPAD_NONE, JAG_RETROPAD_NONE, \
              JAG_RETROPAD_NONE, JAG_RETROPAD_NONE, JAG_RETROPAD_NONE, JAG_RETROPAD_NONE
// Each port's remap table starts with every entry unmapped. MapRemapped reads entries below 16 as
// RetroPad ids and entries from 16 on as stick directions. Each entry holds the button it presses
// or JAG_RETROPAD_NONE.
int32_t jag_retropad[2][JAG_RETROPAD_ENTRIES] = {{NONE8, NONE8, NONE8}, {NONE8, NONE8, NONE8}};
#undef NONE8
// When set, update_input maps both ports through jag_retropad with MapRemapped instead of the
// fixed layouts of MapFixed.
uint8_t enable_alt_inputs = 0;
// Per port, 1 or 2 lets MapRemapped read the keypad from the keyboard. Mode 1 uses the main-row
// keys and mode 2 the numeric-pad keys of keypad_keys; any other value reads no keys.
int32_t numpad_to_kb[2];
// A nonzero entry makes MapFixed use kProLayout for that port.
uint8_t pro_controller[2];
// Set by GoLive once the attached device first moves or clicks. From then on FeedDevice clears the
// port's first pad socket every frame, so the device alone drives the port.
uint8_t inputdev_live[2];
// Base of each console port's sockets. The three Team Tap sockets follow at JOY_SOCKET_BYTES steps
// (see MapTeamTap).
uint8_t *const joypad_buttons[2] = {joypad0Buttons, joypad1Buttons};
// Front-end user ports read for Team Tap sockets 2 to 4: users 2-4 feed console port 1 and users
// 5-7 feed console port 2.
const int32_t teamtap_user[2][3] = {{2, 3, 4}, {5, 6, 7}};
// Indexed by button index b, with mode 1 reading entry 12+b and mode 2 entry b-4. The main-row key
// for a button therefore sits 16 entries after its numeric-pad key, and the zeros fill the gap
// between the two runs.
const int32_t keypad_keys[28] = {
    RETROK_KP_DIVIDE, RETROK_KP7, RETROK_KP4, RETROK_KP1, RETROK_KP0, RETROK_KP8, RETROK_KP5,
    RETROK_KP2, RETROK_KP_MULTIPLY, RETROK_KP9, RETROK_KP6, RETROK_KP3, 0, 0, 0, 0,
    RETROK_MINUS, RETROK_7, RETROK_4, RETROK_1, RETROK_0, RETROK_8, RETROK_5,
    RETROK_2, RETROK_EQUALS, RETROK_9, RETROK_6, RETROK_3,
};
// RetroPad ids read as analog buttons for the 6D controller. FeedDevice pairs them into the axes
// R2 minus L2 and R minus L.
const int32_t sh_id[4] = {RETRO_DEVICE_ID_JOYPAD_L2, RETRO_DEVICE_ID_JOYPAD_R2, RETRO_DEVICE_ID_JOYPAD_L,
                          RETRO_DEVICE_ID_JOYPAD_R};

// The RetroPad bitmask read for each console port in the current update_input, in RetroPad id
// order (B is bit 0).
uint16_t hostPadMask[2];
// Bit k is set when kKeypadKeys[port][k] was held during MapFixed: bits 0-9 are the digits, bit 10
// is '*' and bit 11 is '#'. MapRemapped never writes it.
uint16_t hostKeypadKeys[2];

namespace {

// Button of each RetroPad id (B, Y, Select, Start, Up, Down, Left, Right, A,
// X, L, R, L2, R2, L3, R3) on a standard pad and on the six-button pad.
const uint8_t kStandardLayout[16] = {JOY_B, JOY_C, JOY_PAUSE, JOY_OPTION, JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT,
                                     JOY_A, JOY_0, JOY_1,     JOY_2,      JOY_3,  JOY_4,    JOY_5,    JOY_6};
// Matches the standard layout up to A. From X on it presses keypad buttons, and R and R3 both give
// JOY_6.
const uint8_t kProLayout[16] = {JOY_B, JOY_C, JOY_PAUSE, JOY_OPTION, JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT,
                                JOY_A, JOY_9, JOY_4,     JOY_6,      JOY_8,  JOY_7,    JOY_5,    JOY_6};

// Keypad digits 0-9, '*' and '#' as button indices, and the keyboard keys
// that press them on console ports 1 and 2.
const uint8_t kKeypadButtons[12] = {JOY_0, JOY_1, JOY_2, JOY_3, JOY_4, JOY_5, JOY_6, JOY_7, JOY_8, JOY_9, JOY_STAR, JOY_HASH};
// Entry k presses kKeypadButtons[k]. Port 1 uses the number row with minus and equals, port 2 the
// P-to-O row with the brackets.
const unsigned kKeypadKeys[2][12] = {
    {RETROK_0, RETROK_1, RETROK_2, RETROK_3, RETROK_4, RETROK_5, RETROK_6, RETROK_7, RETROK_8, RETROK_9,
     RETROK_MINUS, RETROK_EQUALS},
    {RETROK_p, RETROK_q, RETROK_w, RETROK_e, RETROK_r, RETROK_t, RETROK_y, RETROK_u, RETROK_i, RETROK_o,
     RETROK_LEFTBRACKET, RETROK_RIGHTBRACKET},
};

inline bool Bit(uint16_t mask, unsigned id) { return (mask >> id) & 1; }
// Presses only accumulate; update_input zeroes the sockets before any mapping. Indices outside
// 0..JOY_NONE-1, including JOY_NONE itself, are ignored.
inline void Press(uint8_t *socket, int32_t button)
{
    if (button >= 0 && button < JOY_NONE)
        socket[button] = 0xFF;
}

// Calls input_state_cb unchecked. The helpers rely on update_input having returned early when it
// is null.
inline int32_t State(unsigned port, unsigned device, unsigned index, unsigned id)
{
    return input_state_cb(port, device, index, id);
}

// Always queries port 0, so both console ports share the one host keyboard.
inline bool KeyDown(unsigned key) { return State(0, RETRO_DEVICE_KEYBOARD, 0, key) != 0; }

uint16_t ReadPad(unsigned port)
{
    // With bitmask support this is one query. Otherwise the loop builds the same mask from 16
    // single-id queries; for example, B (id 0) plus Start (id 3) gives 0x0009.
    if (libretro_supports_bitmasks)
        return (uint16_t)State(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK);
    uint16_t mask = 0;
    for (unsigned id = 0; id <= RETRO_DEVICE_ID_JOYPAD_R3; id++)
        if (State(port, RETRO_DEVICE_JOYPAD, 0, id))
            mask |= (uint16_t)(1u << id);
    return mask;
}

void MapFixed(unsigned port, uint16_t mask, bool kbActive)
{
    uint8_t *socket = joypad_buttons[port];
    const uint8_t *layout = pro_controller[port] ? kProLayout : kStandardLayout;
    for (unsigned id = 0; id < 16; id++)
        if (Bit(mask, id))
            Press(socket, layout[id]);
    // Cleared before the keyboard check, so an inactive keyboard reports no keys held.
    hostKeypadKeys[port] = 0;
    if (!kbActive)
        return;
    for (unsigned k = 0; k < 12; k++) {
        if (KeyDown(kKeypadKeys[port][k])) {
            Press(socket, kKeypadButtons[k]);
            hostKeypadKeys[port] |= (uint16_t)(1u << k);
        }
    }
}

inline bool StickPressed(int32_t value, bool negative)
{
    // The comparison is strict: a value exactly at the threshold counts as released.
    return negative ? value < -JAG_STICK_THRESHOLD : value > JAG_STICK_THRESHOLD;
}

void MapRemapped(unsigned port, uint16_t mask)
{
    const int32_t ly = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
    const int32_t lx = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    const int32_t ry = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y);
    const int32_t rx = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X);
    // Order of the remap entries from 16 on: left stick up, down, left, right, then the right
    // stick the same way. For example, entry 18 is pressed when the left X is below minus the
    // threshold.
    const bool stick[8] = {StickPressed(ly, true), StickPressed(ly, false), StickPressed(lx, true),
                           StickPressed(lx, false), StickPressed(ry, true), StickPressed(ry, false),
                           StickPressed(rx, true),  StickPressed(rx, false)};
    uint8_t *socket = joypad_buttons[port];
    for (unsigned e = 0; e < JAG_RETROPAD_ENTRIES; e++) {
        const int32_t button = jag_retropad[port][e];
        if (button == JAG_RETROPAD_NONE)
            continue;
        if (e < 16 ? Bit(mask, e) : stick[e - 16])
            Press(socket, button);
    }
    if (numpad_to_kb[port] != 1 && numpad_to_kb[port] != 2)
        return;
    for (int32_t b = JOY_STAR; b <= JOY_3; b++) {
        // Mode 1 reads index 12+b and mode 2 reads b-4, which for the same b are 16 apart in
        // keypad_keys.
        const int32_t key = numpad_to_kb[port] == 1 ? keypad_keys[12 + b] : keypad_keys[b - 4];
        if (KeyDown((unsigned)key))
            Press(socket, b);
    }
}

// Team Tap sockets take the standard layout, without keyboard or sticks.
void MapTeamTap(unsigned port)
{
    for (unsigned k = 0; k < 3; k++) {
        const uint16_t mask = ReadPad((unsigned)teamtap_user[port][k]);
        // For k = 0 this is the second socket; the first socket stays with the host pad mapped
        // earlier.
        uint8_t *socket = joypad_buttons[port] + JOY_SOCKET_BYTES * (k + 1);
        for (unsigned id = 0; id < 16; id++)
            if (Bit(mask, id))
                Press(socket, kStandardLayout[id]);
    }
}

void GoLive(unsigned port, const char *what)
{
    inputdev_live[port] = 1;
    // The port is printed 1-based; the flag is never cleared here.
    cx_log(RETRO_LOG_INFO, "[input] port %d: %s is live, RetroPad released\n", (int)port + 1, what);
}

// Clears only the first socket; Team Tap sockets are left alone.
inline void ReleasePad(unsigned port) { memset(joypad_buttons[port], 0, JOY_SOCKET_BYTES); }

// An analog button, or full travel when only its digital state is reported.
int32_t AnalogButton(unsigned port, unsigned id)
{
    int32_t v = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, id);
    // When the analog query reports 0 but the digital button is held, this substitutes full
    // travel, 0x7FFF.
    if (v == 0 && State(port, RETRO_DEVICE_JOYPAD, 0, id))
        v = 0x7FFF;
    return v;
}

void FeedDevice(unsigned port, uint16_t mask)
{
    // Cases follow the device types InputDevGetType returns. Mice are fed even before they go
    // live, but the pad is released only once they are live.
    switch (InputDevGetType(port)) {
    case 1:
    case 2:
    case 3: {  // mice
        const int32_t x = State(port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
        const int32_t y = State(port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y);
        uint32_t buttons = 0;
        if (State(port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT))
            buttons |= 1;
        if (State(port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_RIGHT))
            buttons |= 2;
        if (!inputdev_live[port] && (x || y || buttons))
            GoLive(port, "mouse");
        if (inputdev_live[port])
            ReleasePad(port);
        InputDevFeed(port, x, y, buttons);
        break;
    }
    case 4: {  // rotary
        const int32_t x = State(port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
        // The rotary clears the first four socket bytes every frame, whether or not it moved, and
        // passes only the mouse X.
        memset(joypad_buttons[port], 0, 4);
        InputDevFeed(port, x, 0, 0);
        break;
    }
    case 5:
    case 6: {  // analog joystick, driving controller
        const int32_t x = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
        int32_t y = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
        if (InputDevGetType(port) == 6) {
            const int32_t l2 = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_L2);
            const int32_t r2 = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R2);
            // On the driving controller the triggers replace the stick Y while either is nonzero.
            // For example, L2 0x4000 with R2 0 gives y = 0x4000.
            if (l2 || r2)
                y = l2 - r2;
        }
        if (!inputdev_live[port] && (abs(x) > JAG_STICK_THRESHOLD || abs(y) > JAG_STICK_THRESHOLD))
            GoLive(port, "analog controller");
        // Until a stick passes the threshold, nothing is fed and the RetroPad mapping keeps the
        // port.
        if (!inputdev_live[port])
            break;
        static const unsigned kIds[8] = {RETRO_DEVICE_ID_JOYPAD_A,  RETRO_DEVICE_ID_JOYPAD_B,
                                         RETRO_DEVICE_ID_JOYPAD_Y,  RETRO_DEVICE_ID_JOYPAD_X,
                                         RETRO_DEVICE_ID_JOYPAD_UP, RETRO_DEVICE_ID_JOYPAD_DOWN,
                                         RETRO_DEVICE_ID_JOYPAD_LEFT, RETRO_DEVICE_ID_JOYPAD_RIGHT};
        uint32_t buttons = 0;
        for (unsigned b = 0; b < 8; b++)
            if (Bit(mask, kIds[b]))
                buttons |= 1u << b;
        ReleasePad(port);
        InputDevFeedAnalog(port, x, y, buttons);
        break;
    }
    case 7: {  // light gun
        static const unsigned kIds[5] = {RETRO_DEVICE_ID_LIGHTGUN_TRIGGER, RETRO_DEVICE_ID_LIGHTGUN_AUX_A,
                                         RETRO_DEVICE_ID_LIGHTGUN_AUX_B, RETRO_DEVICE_ID_LIGHTGUN_START,
                                         RETRO_DEVICE_ID_LIGHTGUN_SELECT};
        uint32_t buttons = 0;
        for (unsigned b = 0; b < 5; b++)
            if (State(port, RETRO_DEVICE_LIGHTGUN, 0, kIds[b]))
                buttons |= 1u << b;
        const int32_t sx = State(port, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X);
        const int32_t sy = State(port, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y);
        const bool off = State(port, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN) != 0;
        // game_width/n recovers the native size from the scaled output. With n at zero or below,
        // the gun reports offscreen at 0,0.
        const int32_t n = shadowHiresN;
        int32_t x = 0, y = 0;
        int offscreen = 1;
        if (n > 0)
            LightgunScale(sx, sy, (int32_t)game_width / n, (int32_t)game_height / n, &x, &y, &offscreen);
        InputDevFeedLightgun(port, x, y, offscreen || off, buttons);
        break;
    }
    case 8: {  // paddle / analog stick on the motherboard ADC
        const int32_t x = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
        const int32_t y = State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
        // The paddle is fed every frame without a live check and leaves the pad socket pressed as
        // mapped.
        InputDevFeedPaddle(port, x, y);
        break;
    }
    case 9: {  // 6D controller
        const int32_t l2 = AnalogButton(port, (unsigned)sh_id[0]), r2 = AnalogButton(port, (unsigned)sh_id[1]);
        const int32_t l = AnalogButton(port, (unsigned)sh_id[2]), r = AnalogButton(port, (unsigned)sh_id[3]);
        const int32_t axes[6] = {
            State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X),
            State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y),
            r2 - l2,
            State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X),
            r - l,
            State(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y),
        };
        bool moved = false;
        for (int32_t a : axes)
            moved = moved || abs(a) > JAG_STICK_THRESHOLD;
        if (!inputdev_live[port] && moved)
            GoLive(port, "6D controller");
        if (!inputdev_live[port])
            break;
        static const struct
        {
            unsigned id, bit;
        } kButtons[8] = {{RETRO_DEVICE_ID_JOYPAD_A, 0},  {RETRO_DEVICE_ID_JOYPAD_B, 1},
                         {RETRO_DEVICE_ID_JOYPAD_Y, 2},  {RETRO_DEVICE_ID_JOYPAD_X, 3},
                         {RETRO_DEVICE_ID_JOYPAD_L3, 8}, {RETRO_DEVICE_ID_JOYPAD_R3, 9},
                         {RETRO_DEVICE_ID_JOYPAD_START, 10}, {RETRO_DEVICE_ID_JOYPAD_SELECT, 11}};
        uint32_t buttons = 0;
        for (const auto &b : kButtons)
            if (Bit(mask, b.id))
                buttons |= 1u << b.bit;
        ReleasePad(port);
        InputDevFeed6D(port, axes, buttons);
        break;
    }
    default: break;
    }
}

}  // namespace

// Maps the front-end's -32768..32767 range onto 0..w-1 and 0..h-1. For example, with w = 320, sx =
// 0 gives 32768*320/65536 = 160 and sx = 32767 gives 319. Outputs are set to 0 and offscreen
// first, so early returns leave them defined.
void LightgunScale(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t *x, int32_t *y, int *offscreen)
{
    *x = *y = 0;
    *offscreen = 1;
    if (w <= 0 || h <= 0)
        return;
    const int64_t px = ((int64_t)sx + 32768) * w, py = ((int64_t)sy + 32768) * h;
    // Division truncates toward zero, so a product between -65535 and 0 still lands on pixel 0
    // rather than offscreen.
    if (px < -65535 || py < -65535)
        return;
    *x = (int32_t)(px / 65536);
    *y = (int32_t)(py / 65536);
    *offscreen = *x >= w || *y >= h;
}

// Order matters. The sockets are zeroed because Press only sets bytes. Live devices clear the pad
// after mapping, overriding it. Team Tap sockets are filled last, beyond the first socket that
// ReleasePad clears.
void update_input(void)
{
    // Digits are read once the front-end delivered a key event, or always
    // when it refused the keyboard callback.
    const bool kbActive = !kb_callback_registered || kb_event_seen;
    // Without the poll callback nothing changes, so the sockets keep the previous frame's presses.
    if (!input_poll_cb)
        return;
    input_poll_cb();
    if (!input_state_cb)
        return;

    // Clears the whole arrays, Team Tap sockets included.
    memset(joypad0Buttons, 0, sizeof joypad0Buttons);
    memset(joypad1Buttons, 0, sizeof joypad1Buttons);
    for (unsigned port = 0; port < 2; port++)
        hostPadMask[port] = ReadPad(port);
    for (unsigned port = 0; port < 2; port++) {
        if (enable_alt_inputs)
            MapRemapped(port, hostPadMask[port]);
        else
            MapFixed(port, hostPadMask[port], kbActive);
    }
    if (InputDevAnyAttached())
        for (unsigned port = 0; port < 2; port++)
            FeedDevice(port, hostPadMask[port]);
    for (unsigned port = 0; port < 2; port++)
        if (JoystickGetTeamTap(port))
            MapTeamTap(port);
}

// Restores the unmapped tables, the fixed layout and cleared masks. inputdev_live and the sockets
// are left as they are.
void input_reset_mapping(void)
{
    for (auto &table : jag_retropad)
        for (int32_t &e : table)
            e = JAG_RETROPAD_NONE;
    enable_alt_inputs = 0;
    numpad_to_kb[0] = numpad_to_kb[1] = 0;
    pro_controller[0] = pro_controller[1] = 0;
    hostPadMask[0] = hostPadMask[1] = 0;
    hostKeypadKeys[0] = hostKeypadKeys[1] = 0;
}
