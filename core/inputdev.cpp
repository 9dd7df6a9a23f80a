// Stand-in: the devices are not emulated yet; a port choice attaches or
// detaches the Team Tap and is recorded.
#include "inputdev.h"

#include "joystick.h"

PortDeviceCall applyPortDeviceLog[2];
uint32_t inputDevShutdownCalls = 0;

void apply_port_device(uint32_t port, uint32_t type, int teamTap)
{
    if (port > 1)
        return;
    applyPortDeviceLog[port].calls++;
    applyPortDeviceLog[port].type = type;
    applyPortDeviceLog[port].teamTap = teamTap;
    JoystickSetTeamTap(port, type == 0 && teamTap ? 1 : 0);
}

void InputDevShutdown(void) { inputDevShutdownCalls++; }
