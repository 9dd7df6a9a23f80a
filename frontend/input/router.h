// The router: one polled frame of every host device turned into the
// console's input. Each player slot merges the pads and the keyboard that
// feed it, then each console port is written according to the device
// plugged into it (joypad, Team Tap, mice, rotary, analog devices, light
// gun, Pro Controller) and the Team Tap sockets get their buttons. Pure over
// its arguments apart from the state it carries from frame to frame (mouse
// and rotary remainders, light-gun aim); no SDL, no settings.
#pragma once

#include "input/core_input.h"
#include "input/devices.h"
#include "input/profile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cx {

struct KeypadOverlay;

// One host device's input for one frame.
struct HostSource {
    const Profile *profile = nullptr;    // for a standard port; null: the device adds nothing
    const Profile *proProfile = nullptr; // for a Pro Controller port; null for the keyboard
    DeviceSnapshot snapshot;
    // The keypad overlay's source index: a pad's position in the open-pad
    // list capped at 7; the keyboard has the overlay's own index 8.
    uint32_t index = 0;
};

// What the router needs of the settings this frame.
struct RouterConfig {
    std::array<DevKind, kConsolePortCount> portKinds{DevKind::Pad, DevKind::Pad};
    SlotAssignment routes{{-1, -1, -1, -1, -1, -1, -1, -1}, {}};
    int32_t mousePort = -1; // the console port the host mouse drives; -1 none
    DeviceSettings settings;
    PicRect rect;           // the game picture in window coordinates
};

// The host mouse this frame.
struct PointerInput {
    float dx = 0.0f;          // relative motion while captured, else 0
    float dy = 0.0f;
    uint32_t buttons = 0;     // bit 0 left, bit 1 right, bit 2 middle
    bool hasPosition = false; // x, y may be used for aiming
    float x = 0.0f;           // window coordinates, always filled
    float y = 0.0f;
};

// The state carried from frame to frame; a new router is in the reset state.
struct Router {
    float remainder[kConsolePortCount][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}}; // unsent mouse or rotary motion
    float gunAim[kConsolePortCount][2] = {{0.5f, 0.5f}, {0.5f, 0.5f}};    // stick aim, fraction of the picture
    bool gunStick[kConsolePortCount] = {false, false};                    // the gun follows the stick
    float lastPointerX[kConsolePortCount] = {-1.0f, -1.0f};
    float lastPointerY[kConsolePortCount] = {-1.0f, -1.0f};

    void reset();
    // Adds this frame's input to `out`, which the caller has cleared. Pad
    // indices of the routes outside `pads` are ignored; the keyboard and the
    // overlay may be null.
    void route(const RouterConfig &config, const std::vector<HostSource> &pads, const HostSource *keyboard,
               const PointerInput &pointer, KeypadOverlay *overlay, CoreInput &out);

private:
    void routeGun(unsigned port, const RouterConfig &config, const int16_t *analog, ControlSet extra,
                  const PointerInput &pointer, CoreInput &out);
};

}  // namespace cx
