// Stand-in: the devices are not emulated yet. A port choice sets the port's
// type and attaches or detaches the Team Tap; the host feeds are recorded;
// the register hooks leave the joypad bits alone.
#include "inputdev.h"

#include "joystick.h"
#include "libretro_input.h"

PortDeviceCall applyPortDeviceLog[2];
uint32_t inputDevShutdownCalls = 0;
InputDevFeedRecord inputDevFeedLog[2];

// The type each port uses after clamping; 0 is the joypad.
static uint32_t portType[2];

void apply_port_device(uint32_t port, uint32_t type, int teamTap)
{
    if (port > 1)
        return;
    // The request is recorded as given, before the clamp below, so the log can hold a type the
    // port does not use.
    applyPortDeviceLog[port].calls++;
    applyPortDeviceLog[port].type = type;
    applyPortDeviceLog[port].teamTap = teamTap;
    // Types above 9 fall back to the joypad, and only a real change of type clears the port's
    // inputdev_live flag.
    const uint32_t effective = type <= 9 ? type : 0;
    if (effective != portType[port]) {
        portType[port] = effective;
        inputdev_live[port] = 0;
    }
    // The Team Tap goes only on a joypad port. Type 12 with teamTap 1 clamps to 0 and attaches it;
    // type 3 with teamTap 1 detaches it.
    JoystickSetTeamTap(port, effective == 0 && teamTap ? 1 : 0);
}

void InputDevShutdown(void)
{
    inputDevShutdownCalls++;
    // Both ports return to the joypad type. Team Tap flags and inputdev_live are left as they are.
    portType[0] = portType[1] = 0;
}

void InputDevInit(void) {}
void InputDevReset(void) {}

uint32_t InputDevGetType(uint32_t port) { return port <= 1 ? portType[port] : 0; }
int InputDevAnyAttached(void) { return portType[0] != 0 || portType[1] != 0; }

static InputDevFeedRecord *Record(uint32_t port, int kind)
{
    if (port > 1)
        return nullptr;
    // The whole record is replaced and only the call count carries over, so any field a feed does
    // not set reads 0. A paddle feed, for example, leaves buttons at 0.
    InputDevFeedRecord *r = &inputDevFeedLog[port];
    *r = InputDevFeedRecord{r->calls + 1, kind, 0, 0, 0, 0, {}};
    return r;
}

void InputDevFeed(uint32_t port, int32_t x, int32_t y, uint32_t buttons)
{
    if (InputDevFeedRecord *r = Record(port, INPUTDEV_FEED_MOTION)) {
        r->x = x;
        r->y = y;
        r->buttons = buttons;
    }
}

void InputDevFeedAnalog(uint32_t port, int32_t x, int32_t y, uint32_t buttons)
{
    if (InputDevFeedRecord *r = Record(port, INPUTDEV_FEED_ANALOG)) {
        r->x = x;
        r->y = y;
        r->buttons = buttons;
    }
}

void InputDevFeedLightgun(uint32_t port, int32_t x, int32_t y, int offscreen, uint32_t buttons)
{
    if (InputDevFeedRecord *r = Record(port, INPUTDEV_FEED_LIGHTGUN)) {
        r->x = x;
        r->y = y;
        r->offscreen = offscreen;
        r->buttons = buttons;
    }
}

void InputDevFeedPaddle(uint32_t port, int32_t x, int32_t y)
{
    if (InputDevFeedRecord *r = Record(port, INPUTDEV_FEED_PADDLE)) {
        r->x = x;
        r->y = y;
    }
}

void InputDevFeed6D(uint32_t port, const int32_t axes[6], uint32_t buttons)
{
    // axes must point at six values; all six are copied.
    if (InputDevFeedRecord *r = Record(port, INPUTDEV_FEED_6D)) {
        for (int i = 0; i < 6; i++)
            r->axes[i] = axes[i];
        r->buttons = buttons;
    }
}

void InputDevArm(void) {}
void InputDevRowSelect(uint32_t row1, uint32_t row2) {}
void InputDevClock(uint32_t row1, uint32_t row2) {}
// Both overlays hand the register value back unchanged.
uint16_t InputDevOverlayF14000(uint16_t value, uint32_t row1, uint32_t row2) { return value; }
uint16_t InputDevOverlayF14002(uint16_t value, uint32_t row1, uint32_t row2) { return value; }

// No light gun is emulated yet: it never sees the screen.
int InputDevLightgunAim(int32_t *x, int32_t *y) { return 0; }
