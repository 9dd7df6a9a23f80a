// Two small state machines between the host devices and binding evaluation.
//
// HoldArbiter: a key or pad button that some control binds with the hold flag
// is a hold input of its device. While it is held the game does not see it;
// after 500 ms of holding the one hold action fires once; released sooner, the
// press is handed to the game after all as a tap of 4 polled frames. The
// arbiter only counts fires: the input manager decides what a fire does.
//
// ReleaseGuard: keeps whatever a device holds at the moment it is armed away
// from the game until each of those inputs has been seen released, so the
// press that closed a menu is not also a new press in the game.
//
// Times are tick times in milliseconds passed in by the caller; nothing here
// reads a clock. Both are used on the UI thread only. The per-frame calls
// (apply, frame) scan short lists and never allocate.
#pragma once

#include "input/profile.h"
#include "input/remap.h"

#include <cstdint>
#include <vector>

namespace cx {

class HoldArbiter
{
public:
    // How long an input is held before the hold action fires, and how many
    // polled frames a replayed short press lasts.
    static constexpr uint64_t kHoldMs = 500;
    static constexpr int32_t kTapFrames = 4;

    // One hold input, identified by (device, input kind, input code).
    struct HoldInput {
        uint32_t device = 0;   // 0 the keyboard, else the pad's joystick instance id
        Binding input;         // Key 1..511 or Button 0..25; dir 0, hold false
        bool down = false;     // held now, withheld from the game
        bool fired = false;    // the current or last press already fired
        uint64_t since = 0;    // tick time of the last press
        int32_t tapFrames = 0; // polled frames left in a replayed tap
    };

    // Replaces the device's hold inputs with the keys and buttons of the list
    // (anything else is ignored, duplicates give one entry). An input that
    // stays keeps its state; the other devices' entries follow, in order.
    void setHoldInputs(uint32_t device, const std::vector<Binding> &bindings);

    // The entry of the device's input (kind and code compared), or null.
    HoldInput *find(uint32_t device, const Binding &b);
    const HoldInput *find(uint32_t device, const Binding &b) const;
    bool isHoldInput(uint32_t device, const Binding &b) const;
    // True while the input is held and kept from the game.
    bool withholds(uint32_t device, const Binding &b) const;

    // Edges of a hold input; edges of other inputs, a repeated press and a
    // release without a press change nothing.
    void press(uint32_t device, const Binding &b, uint64_t now);
    void release(uint32_t device, const Binding &b, uint64_t now);

    // How many fires are due at `now`: those recorded at release plus every
    // held input that has reached 500 ms and not fired yet (it fires once).
    int takeFires(uint64_t now);

    // Once per polled frame, after every snapshot was applied: running taps
    // count down.
    void frame();

    // A game runs and takes input; taps are replayed only then, and going
    // not live ends every running tap.
    void setLive(bool live);

    // Rewrites the device's hold inputs in its snapshot: released while held,
    // pressed while a tap runs, untouched otherwise.
    void apply(uint32_t device, DeviceSnapshot &snapshot) const;

    // Drops the device's entries (a pad went away), keeping the others' order.
    void forget(uint32_t device);

    // Every input idle, no tap, no pending fire; the inputs stay.
    void clear();

    const std::vector<HoldInput> &inputs() const { return inputs_; }
    int32_t pendingFires() const { return pendingFires_; }
    bool live() const { return live_; }

private:
    std::vector<HoldInput> inputs_;
    int32_t pendingFires_ = 0;
    bool live_ = false;
};

class ReleaseGuard
{
public:
    // What one device still has masked; each list holds a value once.
    struct Mask {
        uint32_t device = 0;
        std::vector<int32_t> keys;    // scancodes
        std::vector<int32_t> buttons; // pad buttons
        std::vector<int32_t> axes;    // 0..5
    };

    // Masks everything the snapshot shows held (keys, buttons, sticks past
    // 16000 either way, triggers past 8000), added to the device's mask. A
    // device that holds nothing gets no mask.
    void arm(uint32_t device, const DeviceSnapshot &held);
    // Zeroes the masked inputs the snapshot still shows held, and unmasks
    // each the first time it is seen released.
    void apply(uint32_t device, DeviceSnapshot &snapshot);
    void forget(uint32_t device);
    bool armed() const { return !masks_.empty(); }
    void clear() { masks_.clear(); }

    const std::vector<Mask> &masks() const { return masks_; }

private:
    std::vector<Mask> masks_;
};

}  // namespace cx
