// Alternative port devices: mice, rotary, analog and driving controllers,
// light gun, paddle stick and 6D controller. They have no registers of their
// own: the game's JOYSTICK/JOYBUTS traffic drives them and they overlay their
// bits on the joypad bits.
#pragma once

#include "ports/axistune.h"
#include "ports/quadrature.h"

#include <stdint.h>

enum
{
    INPUTDEV_JOYPAD = 0,
    INPUTDEV_MOUSE_ST = 1,
    INPUTDEV_MOUSE_AMIGA_ADAPTER = 2,
    INPUTDEV_MOUSE_AMIGA = 3,
    INPUTDEV_ROTARY = 4,
    INPUTDEV_ANALOG = 5,
    INPUTDEV_DRIVING = 6,
    INPUTDEV_LIGHTGUN = 7,
    INPUTDEV_PADDLE = 8,
    INPUTDEV_6D = 9,
};

#define INPUTDEV_STATE_SIZE 65

struct InputDevPort
{
    int32_t type;
    QuadEncoder quadX, quadY;
    int32_t scale;  // relative-motion gain, 1/256 units, 1-4096
    AxisTune tuneX, tuneY;
    uint8_t buttonLeft, buttonRight;
    uint8_t rotaryId;  // the rotary reports itself as a rotary
    uint8_t bank;      // bank of a bank-switching device
    uint8_t lastRow;   // last row selected, 0-3 or 0xFF
    uint8_t axisX, axisY;  // analog/driving position, 0x80 = centre
    uint16_t buttons;      // analog/driving (8 used) or 6D (12 used)
    uint8_t fed;           // an analog or 6D feed arrived since the type changed
    uint8_t axes6D[6];
    int32_t gunX, gunY;  // aim point in output-frame pixels
    uint8_t gunOffScreen;
};

extern InputDevPort inputdev_ports[2];
extern uint8_t inputdev_armed;          // a JOYSTICK write since the last clocked read
extern uint32_t inputdev_attach_mask;   // bit p: port p holds a device other than the joypad
// What apply_port_device last reported per port.
extern uint32_t port_device_active[2];
extern uint8_t port_teamtap_active[2];

// Selects a port's device type (0 joypad .. 9) and whether a Team Tap is
// wanted (it attaches only to a joypad port); logs changes.
void apply_port_device(uint32_t port, uint32_t type, int teamTap);

void InputDevInit(void);
void InputDevReset(void);
void InputDevShutdown(void);

// A type the port cannot hold becomes the joypad; re-selecting the current
// type keeps the device's state.
void InputDevSetType(uint32_t port, uint32_t type);
// The port's device type; 0 for a port above 1.
uint32_t InputDevGetType(uint32_t port);
int InputDevAnyAttached(void);
void InputDevSetScale(uint32_t port, int32_t scale);
// axis 1 = Y, anything else X.
void InputDevSetTune(uint32_t port, int axis, int32_t deadZone, int32_t offset, int32_t exponent);
void InputDevSetRotaryID(uint32_t port, int flag);

// Host feeds, once per field (port 0/1); axis values are -32768..32767.
void InputDevFeed(uint32_t port, int32_t dx, int32_t dy, uint32_t buttons);
void InputDevFeedAnalog(uint32_t port, int32_t x, int32_t y, uint32_t buttons);
void InputDevFeedLightgun(uint32_t port, int32_t x, int32_t y, int offscreen, uint32_t buttons);
void InputDevFeedPaddle(uint32_t port, int32_t x, int32_t y);
void InputDevFeed6D(uint32_t port, const int32_t axes[6], uint32_t buttons);
// A front-end axis value as the devices see it, -127..127.
int32_t InputDevAxisToDevice(int32_t v);

// The light gun's aim point: 1 when port 1 holds a light gun on screen.
int InputDevLightgunAim(int32_t *x, int32_t *y);

// Register hooks of the joypad ports, given the device rows of ports 1 and 2
// (0-3, or 0xFF for none).
void InputDevArm(void);
void InputDevRowSelect(uint32_t row1, uint32_t row2);
void InputDevClock(uint32_t row1, uint32_t row2);
uint16_t InputDevOverlayF14000(uint16_t value, uint32_t row1, uint32_t row2);
uint16_t InputDevOverlayF14002(uint16_t value, uint32_t row1, uint32_t row2);

uint32_t InputDevStateSave(uint8_t *buffer);
uint32_t InputDevStateLoad(const uint8_t *buffer);
