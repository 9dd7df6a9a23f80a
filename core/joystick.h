// Joypad ports: JOYSTICK and JOYBUTS, Team Taps.
#pragma once

#include <stdint.h>

// Placeholder recorder: how often the field's joypad latch ran.
extern uint32_t joystickExecCalls;

void JoystickExec(void);
// Port 0/1; other ports are ignored.
void JoystickSetTeamTap(uint32_t port, uint8_t flag);
uint8_t JoystickGetTeamTap(uint32_t port);
