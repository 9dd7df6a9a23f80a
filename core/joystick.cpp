// Stand-in: no joypad is read until the ports are emulated.
#include "joystick.h"

uint32_t joystickExecCalls = 0;

void JoystickExec(void) { joystickExecCalls++; }
