// Alternative port devices. JOYSTICK writes arm the quadrature devices and
// step the bank of bank-switching ones; each JOYSTICK read clocks the
// quadrature devices once; both reads get the devices' bits laid over the
// joypad bits.
#include "ports/inputdev.h"

#include "common/byteorder.h"
#include "ports/joystick.h"
#include "libretro/libretro_input.h"
#include "machine/log.h"
#include "ports/paddle.h"

#include <string.h>

#include <algorithm>

// Indexed by port, 0 and 1. Type, scale and tuning survive resets; the rest is motion state.
InputDevPort inputdev_ports[2];
// Set by a JOYSTICK write and cleared once a read has stepped an encoder, so each write allows one
// step per quadrature device.
uint8_t inputdev_armed = 0;
// One bit per port that holds a device other than the joypad; the clock, row and overlay routines
// return at once when this is zero.
uint32_t inputdev_attach_mask = 0;
// The type last applied to each port, so logging and retuning happen only when it changes.
uint32_t port_device_active[2];
uint8_t port_teamtap_active[2];

namespace {

const char *const kDeviceNames[10] = {
    "standard joypad",
    "Atari ST / PS2 mouse",
    "Amiga mouse (Amiga adapter)",
    "Amiga mouse (ST adapter)",
    "Tempest rotary",
    "Analog joystick (bank-switching)",
    "Driving controller (bank-switching)",
    "light gun",
    "Paddle / analog stick (motherboard ADC)",
    "6D controller (bank-switching)",
};

// JOYSTICK bits driven by the mouse lines XA, XB, YA, YB, per mouse type 1-3.
const uint8_t mouse_wiring[3][4] = {{13, 12, 14, 15}, {13, 12, 15, 14}, {13, 15, 12, 14}};
// Per 6D bank and row: low 3 bits the axis, bit 3 its high nibble.
const uint8_t sixd_nibble_map[3][4] = {{0, 1, 2, 8}, {3, 4, 5, 9}, {11, 12, 13, 10}};
// Per 6D bank and row, the JOYBUTS button mask; 0xFFFF is always pressed.
const uint16_t sd_bcol[3][4] = {{0x0001, 0x0002, 0x0004, 0x0008}, {0x0800, 0x0400, 0x0200, 0x0100}, {0xFFFF, 0, 0, 0}};
// Maps each row to its button bit for the analog and driving devices in bank 0.
const uint8_t sw_of_row[4] = {1, 2, 4, 8};
const uint8_t sd_invert[6] = {1, 1, 1, 0, 0, 0};
// Which tuning each 6D axis uses: axes 0 and 3 take X, the rest take Y.
const uint8_t sd_use_tune_y[6] = {0, 1, 1, 0, 1, 1};
uint8_t *const inputdev_pad[2] = {joypad0Buttons, joypad1Buttons};

inline bool IsMouse(int32_t type) { return type >= INPUTDEV_MOUSE_ST && type <= INPUTDEV_MOUSE_AMIGA; }
inline bool IsBanked(int32_t type)
{
    return type == INPUTDEV_ANALOG || type == INPUTDEV_DRIVING || type == INPUTDEV_6D;
}
inline uint32_t BankCount(int32_t type) { return type == INPUTDEV_6D ? 3 : 2; }
// INT32_MIN has no positive counterpart, so it maps to INT32_MAX.
inline int32_t Negate(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

bool PortMayHold(uint32_t port, uint32_t type)
{
    // Mice fit only port 1 and the light gun only port 0; InputDevSetType turns a refused type
    // into the joypad.
    if (type > 9)
        return false;
    if (IsMouse((int32_t)type))
        return port == 1;
    if (type == INPUTDEV_LIGHTGUN)
        return port == 0;
    return true;
}

// The per-device state a type change (or a reset) starts from.
void ResetDynamic(InputDevPort &p, bool keepGun)
{
    QuadReset(&p.quadX);
    QuadReset(&p.quadY);
    p.buttonLeft = p.buttonRight = 0;
    p.bank = 0;
    // 0xFF means no row has been seen yet, so a first row 0 cannot count as a step from 3 to 0.
    p.lastRow = 0xFF;
    p.axisX = p.axisY = 0x80;
    p.buttons = 0;
    // A banked device overlays nothing until it is fed again.
    p.fed = 0;
    memset(p.axes6D, 0x80, sizeof p.axes6D);
    if (!keepGun)
        p.gunX = p.gunY = 0;
    // The gun starts off screen, so no aim is reported until it is fed.
    p.gunOffScreen = 1;
}

// Relative motion through the axis tuning into an encoder.
void FeedAxis(const InputDevPort &p, QuadEncoder *q, const AxisTune *tune, int32_t delta, bool negate)
{
    int32_t gain;
    const int32_t v = AxisTuneApply(tune, delta, &gain);
    // Port scale and curve gain are both in 1/256 units. Example: scale 384 with gain 128 gives
    // 192.
    const int32_t stepScale = (int32_t)std::clamp<int64_t>(((int64_t)p.scale * gain) >> 8, 1, 4096);
    QuadFeed(q, negate ? Negate(v) : v, stepScale);
}

// Brings the host axis value down to ±127, then tunes it within that range.
inline int32_t Tuned(const AxisTune *tune, int32_t v) { return AxisTuneApplyAbs(tune, InputDevAxisToDevice(v), 127); }

void SaveQuad(uint8_t *b, const QuadEncoder &q)
{
    PutLE32(b, (uint32_t)q.steps);
    PutLE32(b + 4, (uint32_t)q.fraction);
    b[8] = q.phase;
}

void LoadQuad(const uint8_t *b, QuadEncoder &q)
{
    // Loaded values are clamped to the encoder limits, and the phase is masked to its two bits.
    q.steps = std::clamp<int32_t>((int32_t)GetLE32(b), -QUAD_MAX_STEPS, QUAD_MAX_STEPS);
    q.fraction = std::clamp<int32_t>((int32_t)GetLE32(b + 4), -QUAD_MAX_FRACTION, QUAD_MAX_FRACTION);
    q.phase = b[8] & 3;
}

}  // namespace

int32_t InputDevAxisToDevice(int32_t v)
{
    // 33023 is the largest value that still divides to 127, so the result never goes past ±127.
    // Example: 16384 / 258 = 63.
    if (v > 33023)
        return 127;
    if (v < -33023)
        return -127;
    return v / 258;
}

void InputDevSetType(uint32_t port, uint32_t type)
{
    if (port > 1)
        return;
    const uint32_t effective = PortMayHold(port, type) ? type : 0;
    InputDevPort &p = inputdev_ports[port];
    // Only a real change resets motion state and disarms; setting the same type again keeps both.
    if ((int32_t)effective != p.type) {
        p.type = (int32_t)effective;
        ResetDynamic(p, false);
        inputdev_armed = 0;
    }
    if (effective)
        inputdev_attach_mask |= 1u << port;
    else
        inputdev_attach_mask &= ~(1u << port);
    // Tells the paddle module whether this port now feeds it.
    PaddleSetAttached(port, effective == INPUTDEV_PADDLE);
}

uint32_t InputDevGetType(uint32_t port) { return port <= 1 ? (uint32_t)inputdev_ports[port].type : 0; }
int InputDevAnyAttached(void) { return inputdev_attach_mask != 0; }

void InputDevSetScale(uint32_t port, int32_t scale)
{
    if (port <= 1)
        inputdev_ports[port].scale = std::clamp<int32_t>(scale, 1, 4096);
}

void InputDevSetTune(uint32_t port, int axis, int32_t deadZone, int32_t offset, int32_t exponent)
{
    if (port > 1)
        return;
    InputDevPort &p = inputdev_ports[port];
    AxisTuneSet(axis == 1 ? &p.tuneY : &p.tuneX, deadZone, offset, exponent);
}

void InputDevSetRotaryID(uint32_t port, int flag)
{
    if (port <= 1)
        inputdev_ports[port].rotaryId = flag != 0;
}

void apply_port_device(uint32_t port, uint32_t type, int teamTap)
{
    if (port > 1)
        return;
    InputDevSetType(port, type);
    const uint32_t effective = InputDevGetType(port);
    // A device on the port takes precedence over the Team Tap.
    const uint8_t tap = effective == 0 && teamTap ? 1 : 0;
    JoystickSetTeamTap(port, tap);
    if (tap != port_teamtap_active[port]) {
        port_teamtap_active[port] = tap;
        cx_log(RETRO_LOG_INFO, "[input] port %d: Team Tap %s\n", (int)port + 1,
               tap ? "attached (4 sockets)" : "detached");
    }
    if (effective != port_device_active[port]) {
        port_device_active[port] = effective;
        inputdev_live[port] = 0;
        // The device class decides which tuning set applies, so a new type needs a fresh copy.
        apply_port_tuning(port);
        if (effective == 0)
            cx_log(RETRO_LOG_INFO, "[input] port %d: standard joypad\n", (int)port + 1);
        else
            cx_log(RETRO_LOG_INFO, "[input] port %d: %s attached\n", (int)port + 1, kDeviceNames[effective]);
    }
}

void InputDevInit(void)
{
    // Scale and tuning already set before init are kept; only unset values get defaults.
    for (InputDevPort &p : inputdev_ports) {
        if (p.scale <= 0)
            p.scale = 256;
        if (p.tuneX.exponent <= 0)
            AxisTuneReset(&p.tuneX);
        if (p.tuneY.exponent <= 0)
            AxisTuneReset(&p.tuneY);
        ResetDynamic(p, true);
    }
    inputdev_armed = 0;
}

void InputDevReset(void)
{
    // Keeps the type, scale, tuning and gun position.
    for (InputDevPort &p : inputdev_ports)
        ResetDynamic(p, true);
    inputdev_armed = 0;
}

void InputDevShutdown(void)
{
    for (uint32_t port = 0; port < 2; port++) {
        InputDevPort &p = inputdev_ports[port];
        // Unlike reset, this also wipes the type and forgets the applied-device and Team Tap
        // records.
        memset(&p, 0, sizeof p);
        p.scale = 256;
        AxisTuneReset(&p.tuneX);
        AxisTuneReset(&p.tuneY);
        p.gunOffScreen = 1;
        port_device_active[port] = 0;
        port_teamtap_active[port] = 0;
    }
    inputdev_attach_mask = 0;
    inputdev_armed = 0;
}

void InputDevFeed(uint32_t port, int32_t dx, int32_t dy, uint32_t buttons)
{
    if (port > 1)
        return;
    InputDevPort &p = inputdev_ports[port];
    // Only the types from the mice through the rotary take relative motion.
    if (p.type < INPUTDEV_MOUSE_ST || p.type > INPUTDEV_ROTARY)
        return;
    if (p.scale <= 0)
        p.scale = 256;
    if (p.type == INPUTDEV_ROTARY) {
        // The rotary has a single axis, X, fed negated; its buttons are not touched.
        FeedAxis(p, &p.quadX, &p.tuneX, dx, true);
        return;
    }
    FeedAxis(p, &p.quadX, &p.tuneX, dx, false);
    FeedAxis(p, &p.quadY, &p.tuneY, dy, false);
    p.buttonLeft = buttons & 1;
    p.buttonRight = (buttons >> 1) & 1;
}

void InputDevFeedAnalog(uint32_t port, int32_t x, int32_t y, uint32_t buttons)
{
    if (port > 1)
        return;
    InputDevPort &p = inputdev_ports[port];
    if (p.type != INPUTDEV_ANALOG && p.type != INPUTDEV_DRIVING)
        return;
    p.axisX = (uint8_t)(Tuned(&p.tuneX, x) + 128);
    // Y is inverted. Example: with no tuning, y = -32768 becomes -127 and is stored as 255, while
    // the centre is stored as 128.
    p.axisY = (uint8_t)(128 - Tuned(&p.tuneY, y));
    // Eight buttons are kept here; the 6D keeps twelve.
    p.buttons = (uint16_t)(buttons & 0xFF);
    p.fed = 1;
}

void InputDevFeed6D(uint32_t port, const int32_t axes[6], uint32_t buttons)
{
    if (port > 1 || !axes)
        return;
    InputDevPort &p = inputdev_ports[port];
    if (p.type != INPUTDEV_6D)
        return;
    for (int i = 0; i < 6; i++) {
        int32_t a = Tuned(sd_use_tune_y[i] ? &p.tuneY : &p.tuneX, axes[i]);
        // Axes 0 to 2 are inverted; axes 3 to 5 are not.
        if (sd_invert[i])
            a = -a;
        p.axes6D[i] = (uint8_t)(a + 128);
    }
    p.buttons = (uint16_t)(buttons & 0xFFF);
    p.fed = 1;
}

void InputDevFeedPaddle(uint32_t port, int32_t x, int32_t y)
{
    if (port > 1)
        return;
    InputDevPort &p = inputdev_ports[port];
    if (p.type != INPUTDEV_PADDLE)
        return;
    // Passed on as bytes centred on 128, from 1 to 255 with no tuning.
    PaddleFeed(port, (uint8_t)(Tuned(&p.tuneX, x) + 128), (uint8_t)(Tuned(&p.tuneY, y) + 128));
}

void InputDevFeedLightgun(uint32_t port, int32_t x, int32_t y, int offscreen, uint32_t buttons)
{
    if (port > 1)
        return;
    InputDevPort &p = inputdev_ports[port];
    if (p.type != INPUTDEV_LIGHTGUN)
        return;
    p.gunX = x;
    p.gunY = y;
    p.gunOffScreen = offscreen != 0;
    // Only presses: the host clears the records every field.
    static const uint8_t kButtons[5] = {JOY_B, JOY_A, JOY_C, JOY_OPTION, JOY_PAUSE};
    // Bits 0 to 4 press B, A, C, Option and Pause.
    for (int b = 0; b < 5; b++)
        if (buttons & (1u << b))
            inputdev_pad[port][kButtons[b]] = 1;
}

int InputDevLightgunAim(int32_t *x, int32_t *y)
{
    const InputDevPort &p = inputdev_ports[0];
    // Only port 0 can aim, and only while the gun is on screen.
    if (!inputdev_attach_mask || p.type != INPUTDEV_LIGHTGUN || p.gunOffScreen)
        return 0;
    if (x)
        *x = p.gunX;
    if (y)
        *y = p.gunY;
    return 1;
}

void InputDevArm(void)
{
    if (inputdev_attach_mask)
        inputdev_armed = 1;
}

void InputDevClock(uint32_t row1, uint32_t row2)
{
    if (!inputdev_attach_mask)
        return;
    const bool armed = inputdev_armed != 0;
    bool advanced = false;
    const uint32_t rows[2] = {row1, row2};
    for (uint32_t port = 0; port < 2; port++) {
        InputDevPort &p = inputdev_ports[port];
        if (IsMouse(p.type)) {
            // Mice step on any read whose row is not 0xFF, with both axes stepping together.
            if (armed && rows[port] != 0xFF) {
                QuadAdvance(&p.quadX);
                QuadAdvance(&p.quadY);
                advanced = true;
            }
        } else if (p.type == INPUTDEV_ROTARY) {
            // Steps only on row 0; the levels show on every read.
            if (armed && rows[port] == 0) {
                QuadAdvance(&p.quadX);
                advanced = true;
            }
            uint8_t a, b;
            QuadLevels(&p.quadX, &a, &b);
            uint8_t *socket = inputdev_pad[port];
            // Up and down always read as released; an encoder level of 0 shows as that direction
            // pressed.
            socket[JOY_UP] = socket[JOY_DOWN] = 0;
            socket[JOY_LEFT] = a == 0;
            socket[JOY_RIGHT] = b == 0;
        }
    }
    // If nothing stepped, the arm carries over to the next read.
    if (advanced)
        inputdev_armed = 0;
}

void InputDevRowSelect(uint32_t row1, uint32_t row2)
{
    if (!inputdev_attach_mask)
        return;
    const uint32_t rows[2] = {row1, row2};
    for (uint32_t port = 0; port < 2; port++) {
        InputDevPort &p = inputdev_ports[port];
        if (!IsBanked(p.type) || !p.fed || rows[port] > 3)
            continue;
        // A move from row 3 to row 0 advances the bank. Example for the analog device: rows 0, 1,
        // 2, 3, 0 move bank 0 to 1, and the next 3, 0 moves it back to 0.
        if (p.lastRow == 3 && rows[port] == 0)
            p.bank = (uint8_t)((p.bank + 1) % BankCount(p.type));
        p.lastRow = (uint8_t)rows[port];
    }
}

uint16_t InputDevOverlayF14000(uint16_t value, uint32_t row1, uint32_t row2)
{
    if (!inputdev_attach_mask)
        return value;
    const uint32_t rows[2] = {row1, row2};
    for (uint32_t port = 0; port < 2; port++) {
        const InputDevPort &p = inputdev_ports[port];
        const uint32_t row = rows[port];
        const int shift = port == 0 ? 8 : 12;
        const uint16_t lines = (uint16_t)(0xF << shift);
        if ((p.type == INPUTDEV_ANALOG || p.type == INPUTDEV_DRIVING) && p.fed && row <= 3) {
            if (p.bank == 0) {
                const uint8_t axis = row < 2 ? p.axisX : p.axisY;
                const uint32_t nibble = (row & 1) ? axis >> 4 : axis & 0xF;
                // Lines are pulled low wherever the nibble has a 0. Example: an axisX of 0xA5
                // gives 5 on row 0 and A on row 1; rows 2 and 3 carry axisY.
                value &= (uint16_t)(~lines | (nibble << shift));
            } else if (row == 0) {
                // In bank 1 only row 0 shows anything: buttons 4 to 7, each pressed one as a
                // cleared line.
                value &= (uint16_t)~(((p.buttons >> 4) & 0xF) << shift);
            }
        } else if (p.type == INPUTDEV_6D && p.fed && row <= 3 && p.bank <= 2) {
            // Example: bank 2, row 3 gives 10, which selects the high nibble of axis 2.
            const uint8_t m = sixd_nibble_map[p.bank][row];
            const uint8_t axis = p.axes6D[m & 7];
            const uint32_t nibble = (m & 8) ? axis >> 4 : axis & 0xF;
            value &= (uint16_t)(~lines | (nibble << shift));
        } else if (port == 1 && IsMouse(p.type)) {
            uint8_t levels[4];
            QuadLevels(&p.quadX, &levels[0], &levels[1]);
            QuadLevels(&p.quadY, &levels[2], &levels[3]);
            // Type 1 uses the first wiring row; each line at level 0 is cleared.
            const uint8_t *wiring = mouse_wiring[p.type - 1];
            for (int i = 0; i < 4; i++)
                if (!levels[i])
                    value &= (uint16_t)~(1u << wiring[i]);
        }
    }
    return value;
}

uint16_t InputDevOverlayF14002(uint16_t value, uint32_t row1, uint32_t row2)
{
    if (!inputdev_attach_mask)
        return value;
    const uint32_t rows[2] = {row1, row2};
    for (uint32_t port = 0; port < 2; port++) {
        const InputDevPort &p = inputdev_ports[port];
        const uint32_t row = rows[port];
        // Each port has an identification bit and a button bit in the $F14002 value.
        const uint16_t idBit = port == 0 ? 0x1 : 0x4;
        const uint16_t buttonBit = port == 0 ? 0x2 : 0x8;
        if (p.type == INPUTDEV_ROTARY) {
            // When enabled, the rotary shows its identification on row 3 for port 0 and on row 2
            // for port 1.
            if (p.rotaryId && row == (port == 0 ? 3u : 2u))
                value &= (uint16_t)~idBit;
        } else if (IsBanked(p.type) && p.fed && row <= 3) {
            // Banked devices show identification on row 2 for port 0 or row 3 for port 1, and also
            // on row 0 while in bank 0.
            if (row == (port == 0 ? 2u : 3u) || (row == 0 && p.bank == 0))
                value &= (uint16_t)~idBit;
            bool pressed = false;
            if (p.type == INPUTDEV_6D) {
                if (p.bank <= 2) {
                    const uint16_t mask = sd_bcol[p.bank][row];
                    // The 0xFFFF entry, in bank 2 row 0, reads as pressed whatever the buttons
                    // are.
                    pressed = mask == 0xFFFF || (mask & p.buttons) != 0;
                }
            } else if (p.bank == 0) {
                // The analog and driving devices show buttons 0 to 3 only in bank 0.
                pressed = (p.buttons & sw_of_row[row]) != 0;
            }
            if (pressed)
                value &= (uint16_t)~buttonBit;
        } else if (port == 1 && IsMouse(p.type)) {
            // The left button clears bit 3 and the right button clears bit 2.
            if (p.buttonLeft)
                value &= (uint16_t)~0x8;
            if (p.buttonRight)
                value &= (uint16_t)~0x4;
        }
    }
    return value;
}

uint32_t InputDevStateSave(uint8_t *buffer)
{
    // Layout: 20 bytes per port at offsets 0 and 20 (encoder X and encoder Y, 9 bytes each, then
    // the two buttons); byte 40 holds the arm flag; 12 bytes per port at offsets 41 and 53 (bank,
    // last row, axes, buttons as LE16, then the six 6D axes). Type, feed flag and gun position are
    // not stored.
    for (uint32_t port = 0; port < 2; port++) {
        const InputDevPort &p = inputdev_ports[port];
        uint8_t *b = buffer + 20 * port;
        SaveQuad(b, p.quadX);
        SaveQuad(b + 9, p.quadY);
        b[18] = p.buttonLeft;
        b[19] = p.buttonRight;
        uint8_t *d = buffer + 41 + 12 * port;
        d[0] = p.bank;
        d[1] = p.lastRow;
        d[2] = p.axisX;
        d[3] = p.axisY;
        PutLE16(d + 4, p.buttons);
        memcpy(d + 6, p.axes6D, 6);
    }
    buffer[40] = inputdev_armed;
    return INPUTDEV_STATE_SIZE;
}

uint32_t InputDevStateLoad(const uint8_t *buffer)
{
    for (uint32_t port = 0; port < 2; port++) {
        InputDevPort &p = inputdev_ports[port];
        const uint8_t *b = buffer + 20 * port;
        LoadQuad(b, p.quadX);
        LoadQuad(b + 9, p.quadY);
        p.buttonLeft = b[18] != 0;
        p.buttonRight = b[19] != 0;
        const uint8_t *d = buffer + 41 + 12 * port;
        // The bank is checked against the port's current type, so the type must be set before
        // loading; a bad bank becomes 0 and a bad row becomes 0xFF.
        p.bank = d[0] < BankCount(p.type) ? d[0] : 0;
        p.lastRow = d[1] <= 3 ? d[1] : 0xFF;
        p.axisX = d[2];
        p.axisY = d[3];
        p.buttons = GetLE16(d + 4);
        memcpy(p.axes6D, d + 6, 6);
    }
    // Any nonzero byte arms.
    inputdev_armed = buffer[40] != 0;
    return INPUTDEV_STATE_SIZE;
}
