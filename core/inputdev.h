// Alternative port devices: mice, rotary, analog and driving controllers,
// light gun, paddle stick and 6D controller.
#pragma once

#include <stdint.h>

// Placeholder recorder of apply_port_device, per port.
struct PortDeviceCall
{
    uint32_t calls;
    uint32_t type;
    int teamTap;
};
extern PortDeviceCall applyPortDeviceLog[2];
extern uint32_t inputDevShutdownCalls;

// Placeholder recorder of the host feeds, per port: which feed ran last and
// what it was given.
enum
{
    INPUTDEV_FEED_NONE = 0,
    INPUTDEV_FEED_MOTION,   // InputDevFeed
    INPUTDEV_FEED_ANALOG,   // InputDevFeedAnalog
    INPUTDEV_FEED_LIGHTGUN, // InputDevFeedLightgun
    INPUTDEV_FEED_PADDLE,   // InputDevFeedPaddle
    INPUTDEV_FEED_6D,       // InputDevFeed6D
};
struct InputDevFeedRecord
{
    uint32_t calls;
    int kind;
    int32_t x, y;
    int offscreen;
    uint32_t buttons;
    int32_t axes[6];
};
extern InputDevFeedRecord inputDevFeedLog[2];

// Selects a port's device type (0 joypad .. 9) and whether a Team Tap is
// wanted (it attaches only to a joypad port).
void apply_port_device(uint32_t port, uint32_t type, int teamTap);
void InputDevShutdown(void);
void InputDevInit(void);
void InputDevReset(void);

// The port's device type; 0 for a port above 1.
uint32_t InputDevGetType(uint32_t port);
int InputDevAnyAttached(void);

// Host feeds, once per field (port 0/1).
void InputDevFeed(uint32_t port, int32_t x, int32_t y, uint32_t buttons);
void InputDevFeedAnalog(uint32_t port, int32_t x, int32_t y, uint32_t buttons);
void InputDevFeedLightgun(uint32_t port, int32_t x, int32_t y, int offscreen, uint32_t buttons);
void InputDevFeedPaddle(uint32_t port, int32_t x, int32_t y);
void InputDevFeed6D(uint32_t port, const int32_t axes[6], uint32_t buttons);
// The light gun's aim on the first port (output pixels, frame rows): 1 with
// the point while one is attached and on screen, else 0 (x, y untouched).
int InputDevLightgunAim(int32_t *x, int32_t *y);

// Register hooks of the joypad ports, given the device rows of ports 1 and 2
// (0-3, or 0xFF for none).
void InputDevArm(void);
void InputDevRowSelect(uint32_t row1, uint32_t row2);
void InputDevClock(uint32_t row1, uint32_t row2);
uint16_t InputDevOverlayF14000(uint16_t value, uint32_t row1, uint32_t row2);
uint16_t InputDevOverlayF14002(uint16_t value, uint32_t row1, uint32_t row2);
