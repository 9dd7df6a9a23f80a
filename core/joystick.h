// Joypad ports: JOYSTICK and JOYBUTS, Team Taps.
#pragma once

#include <stdint.h>

// Placeholder recorder: how often the field's joypad latch ran.
extern uint32_t joystickExecCalls;

void JoystickExec(void);
