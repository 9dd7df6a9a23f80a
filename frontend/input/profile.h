// A device's resolved bindings (Profile), the built-in profiles of the
// keyboard and of gamepads, one device's input state for a polled frame
// (DeviceSnapshot) and the pure functions that turn a snapshot into control
// states. The binding store (binding_store.h) starts every resolved profile
// from the built-in one; the per-frame router evaluates the resolved profiles.
#pragma once

#include "input/remap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cx {

// The class of host device a binding layer and a built-in profile are for.
// Wherever keys or profiles are built, any value other than Keyboard counts
// as a pad.
enum class DeviceClass : int32_t { Keyboard = 0, Pad = 1 };

// What a pad has that changes its built-in profile. The keyboard passes
// hasShare true.
struct PadCaps {
    bool hasShare = false; // a Share / Capture button (SDL gamepad button 15, "misc1")
};

// One device's input state for one polled frame; a new one is all released.
struct DeviceSnapshot {
    static constexpr int kKeys = 512;
    static constexpr int kButtons = 26;
    static constexpr int kAxes = 6;

    uint8_t keys[kKeys] = {};       // by SDL scancode, non-zero = pressed; keyboard only
    uint8_t buttons[kButtons] = {}; // by SDL gamepad button; pads only
    int16_t axes[kAxes] = {};       // left X, left Y, right X, right Y (-32768..32767,
                                    // negative is left or up), left and right trigger (0..32767)
};

// Per control, the bindings that drive it and where they came from.
struct Profile {
    std::array<std::vector<Binding>, kCtlCount> bindings;
    std::array<Source, kCtlCount> source{};
    // The left stick also drives the d-pad (evaluate).
    bool stickDpad = true;

    // The profile that applies where no binding layer says otherwise: the
    // keyboard's for Keyboard, the pads' for any other class. With `pro` the
    // pad leaves keypad 0 to 4 unbound, as its north button, shoulders and
    // triggers play the Pro Controller's X, Y, Z, L and R. Every source is
    // Default and stickDpad is set.
    static Profile builtin(DeviceClass deviceClass, PadCaps caps, bool pro);
};

// Stick axes count past these magnitudes (exclusive) as pressed, triggers
// past the smaller one.
constexpr int kStickThreshold = 16000;
constexpr int kTriggerThreshold = 8000;

// The pad and keypad controls 0 to 21 active in the snapshot. Hold bindings
// never count (they belong to the hold arbiter). A stick half bound to a
// keypad control counts only while its axis is at least as far out as the
// other axis of the same stick, so a diagonal push picks one keypad key.
// With stickDpad the left stick also presses the d-pad.
ControlSet evaluate(const Profile &profile, const DeviceSnapshot &snapshot);

// The extra digital controls 22 to 24 and 41 to 50 active in the snapshot.
ControlSet evaluateExtra(const Profile &profile, const DeviceSnapshot &snapshot);

// Magnitudes 0..32767 of the analog controls 25 to 40 (every other entry 0):
// the largest of each control's bindings, a pressed key or button counting
// full, an axis half scaled past the dead zone (axis units; negative counts
// as 0, 32767 or more leaves nothing).
std::array<int16_t, kCtlCount> evaluateAnalog(const Profile &profile, const DeviceSnapshot &snapshot,
                                              int32_t deadZone);

}  // namespace cx
