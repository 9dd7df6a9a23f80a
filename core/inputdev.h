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

// Selects a port's device type (0 joypad .. 9) and whether a Team Tap is
// wanted (it attaches only to a joypad port).
void apply_port_device(uint32_t port, uint32_t type, int teamTap);
void InputDevShutdown(void);
