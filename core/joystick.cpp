// Stand-in: no joypad is read until the ports are emulated; the Team Tap
// flags are kept.
#include "joystick.h"

uint32_t joystickExecCalls = 0;

static uint8_t teamTapAttached[2];

void JoystickExec(void) { joystickExecCalls++; }

void JoystickSetTeamTap(uint32_t port, uint8_t flag)
{
    if (port <= 1)
        teamTapAttached[port] = flag;
}

uint8_t JoystickGetTeamTap(uint32_t port) { return port <= 1 ? teamTapAttached[port] : 0; }
