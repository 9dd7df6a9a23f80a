/*
 * Turns bound keyboard keys and pad buttons into hold inputs, one list per device. While such an
 * input is down, apply zeroes it in the device snapshot so the game never sees it. A press kept
 * for kHoldMs counts one fire, which takeFires collects; a shorter press is replayed to the game
 * for kTapFrames frames on release, but only while live. The input events drive press and release;
 * each frame the caller collects fires, counts down replays with frame and writes the result into
 * the snapshot with apply. ReleaseGuard separately hides inputs that were already held when it was
 * armed, each until the snapshot shows it up.
 */
#include "input/hold_arbiter.h"

#include <algorithm>
#include <climits>

namespace cx {

namespace {

// The only inputs that can be held: keyboard keys and pad buttons.
bool holdableInput(const Binding &b)
{
    // Key code 0 is not accepted, while button codes start at 0.
    if (b.kind == Binding::Key)
        return b.code >= 1 && b.code < DeviceSnapshot::kKeys;
    if (b.kind == Binding::Button)
        return b.code >= 0 && b.code < DeviceSnapshot::kButtons;
    return false;
}

bool sameInput(const HoldArbiter::HoldInput &e, uint32_t device, const Binding &b)
{
    return e.device == device && e.input.kind == b.kind && e.input.code == b.code;
}

// The tick difference without sign: the time source never goes backwards.
bool heldLongEnough(const HoldArbiter::HoldInput &e, uint64_t now)
{
    // Since 1000 and now 1500 give an elapsed time of 500.
    return now - e.since >= HoldArbiter::kHoldMs;
}

void addFire(int32_t &count)
{
    // Saturates rather than wrapping past INT32_MAX.
    if (count < INT32_MAX)
        count++;
}

// Stick axes are active past the stick threshold either way, counted as an
// unsigned magnitude so that -32768 is as far out as it gets; triggers past
// the smaller threshold.
bool axisActive(int axis, int16_t value)
{
    // Axes 0 to 3 count as stick axes; higher indices as triggers, which only go positive.
    if (axis < 4) {
        const int magnitude = value < 0 ? -(int)value : (int)value;
        return magnitude > kStickThreshold;
    }
    return value > kTriggerThreshold;
}

void addOnce(std::vector<int32_t> &list, int32_t value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// Keeps the entries the snapshot still shows held (zeroing them there) and
// drops the rest; erasing in place does not allocate.
template <typename Held, typename Zero>
void keepHeld(std::vector<int32_t> &list, Held held, Zero zero)
{
    // Entries whose input went up are removed, so a later press of that input reaches the game
    // again.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int32_t v) {
                                  if (!held(v))
                                      return true;
                                  zero(v);
                                  return false;
                              }),
               list.end());
}

}  // namespace

void HoldArbiter::setHoldInputs(uint32_t device, const std::vector<Binding> &bindings)
{
    // The list is rebuilt: this device's holdable bindings first, then the other devices' entries
    // unchanged.
    std::vector<HoldInput> next;
    next.reserve(bindings.size() + inputs_.size());
    for (const Binding &b : bindings) {
        if (!holdableInput(b))
            continue;
        // A binding listed twice gives a single entry.
        const bool listed = std::any_of(next.begin(), next.end(),
                                        [&](const HoldInput &e) { return sameInput(e, device, b); });
        if (listed)
            continue;
        // An existing entry is copied with its state, so a hold in progress keeps its timing when
        // the list is set again.
        if (const HoldInput *old = find(device, b)) {
            next.push_back(*old);
            continue;
        }
        HoldInput fresh;
        fresh.device = device;
        // Only kind and code identify an entry; its other fields are zeroed.
        fresh.input = Binding{b.kind, b.code, 0, false};
        next.push_back(fresh);
    }
    for (const HoldInput &e : inputs_)
        if (e.device != device)
            next.push_back(e);
    inputs_ = std::move(next);
}

HoldArbiter::HoldInput *HoldArbiter::find(uint32_t device, const Binding &b)
{
    for (HoldInput &e : inputs_)
        if (sameInput(e, device, b))
            return &e;
    return nullptr;
}

const HoldArbiter::HoldInput *HoldArbiter::find(uint32_t device, const Binding &b) const
{
    for (const HoldInput &e : inputs_)
        if (sameInput(e, device, b))
            return &e;
    return nullptr;
}

bool HoldArbiter::isHoldInput(uint32_t device, const Binding &b) const
{
    return find(device, b) != nullptr;
}

bool HoldArbiter::withholds(uint32_t device, const Binding &b) const
{
    const HoldInput *e = find(device, b);
    return e && e->down;
}

void HoldArbiter::press(uint32_t device, const Binding &b, uint64_t now)
{
    // Unknown inputs are ignored, and so is a repeated press while down, which keeps the hold
    // timer from restarting.
    HoldInput *e = find(device, b);
    if (!e || e->down)
        return;
    // A new press also cancels a tap still being replayed.
    e->since = now;
    e->down = true;
    e->fired = false;
    e->tapFrames = 0;
}

void HoldArbiter::release(uint32_t device, const Binding &b, uint64_t now)
{
    HoldInput *e = find(device, b);
    if (!e || !e->down)
        return;
    e->down = false;
    if (e->fired)
        return; // the hold already acted; no tap follows
    // Released after reaching the hold time without a takeFires call in between: the fire is
    // queued instead of lost.
    if (heldLongEnough(*e, now))
        addFire(pendingFires_); // reached the hold time but nobody collected it yet
    else if (live_)
        e->tapFrames = kTapFrames; // a short press goes to the game after all
}

int HoldArbiter::takeFires(uint64_t now)
{
    // The fires queued by releases, plus each input that is still down and has just reached the
    // hold time.
    int32_t n = pendingFires_;
    pendingFires_ = 0;
    for (HoldInput &e : inputs_) {
        // fired makes each press fire at most once, and release then skips the tap replay.
        if (e.down && !e.fired && heldLongEnough(e, now)) {
            e.fired = true;
            addFire(n);
        }
    }
    return n;
}

void HoldArbiter::frame()
{
    // Each frame shortens a tap replay by one.
    for (HoldInput &e : inputs_)
        if (e.tapFrames > 0)
            e.tapFrames--;
}

void HoldArbiter::setLive(bool live)
{
    live_ = live;
    // Leaving live mode stops any replay in progress; release starts new ones only while live.
    if (!live)
        for (HoldInput &e : inputs_)
            e.tapFrames = 0;
}

void HoldArbiter::apply(uint32_t device, DeviceSnapshot &snapshot) const
{
    for (const HoldInput &e : inputs_) {
        if (e.device != device)
            continue;
        uint8_t value;
        // Down means 0, which hides the input; during a tap replay 1 presses it for the game; any
        // other state leaves the snapshot alone.
        if (e.down)
            value = 0;
        else if (e.tapFrames > 0)
            value = 1;
        else
            continue;
        // Entries are checked when added, but find hands out writable ones.
        const int32_t code = e.input.code;
        if (e.input.kind == Binding::Key) {
            if (code >= 0 && code < DeviceSnapshot::kKeys)
                snapshot.keys[code] = value;
        } else if (code >= 0 && code < DeviceSnapshot::kButtons) {
            snapshot.buttons[code] = value;
        }
    }
}

// Drops the device's entries and any state they carried.
void HoldArbiter::forget(uint32_t device)
{
    inputs_.erase(std::remove_if(inputs_.begin(), inputs_.end(),
                                 [device](const HoldInput &e) { return e.device == device; }),
                  inputs_.end());
}

void HoldArbiter::clear()
{
    // The list of hold inputs is kept; only press, fire and replay states are reset.
    for (HoldInput &e : inputs_) {
        e.down = false;
        e.fired = false;
        e.tapFrames = 0;
    }
    pendingFires_ = 0;
}

void ReleaseGuard::arm(uint32_t device, const DeviceSnapshot &held)
{
    // A device reuses its existing mask, so inputs held at a second arm join the first.
    auto it = std::find_if(masks_.begin(), masks_.end(), [device](const Mask &m) { return m.device == device; });
    Mask fresh;
    fresh.device = device;
    Mask &mask = it != masks_.end() ? *it : fresh;
    for (int k = 0; k < DeviceSnapshot::kKeys; k++)
        if (held.keys[k])
            addOnce(mask.keys, k);
    for (int b = 0; b < DeviceSnapshot::kButtons; b++)
        if (held.buttons[b])
            addOnce(mask.buttons, b);
    for (int a = 0; a < DeviceSnapshot::kAxes; a++)
        if (axisActive(a, held.axes[a]))
            addOnce(mask.axes, a);
    // A new mask is stored only if something was held, so arming with nothing held adds no empty
    // entry.
    if (&mask == &fresh && (!fresh.keys.empty() || !fresh.buttons.empty() || !fresh.axes.empty()))
        masks_.push_back(std::move(fresh));
}

void ReleaseGuard::apply(uint32_t device, DeviceSnapshot &snapshot)
{
    auto it = std::find_if(masks_.begin(), masks_.end(), [device](const Mask &m) { return m.device == device; });
    if (it == masks_.end())
        return;
    Mask &mask = *it;
    // Masked values came from arm's loops, so they are in range.
    keepHeld(mask.keys, [&](int32_t k) { return snapshot.keys[k] != 0; }, [&](int32_t k) { snapshot.keys[k] = 0; });
    keepHeld(mask.buttons, [&](int32_t b) { return snapshot.buttons[b] != 0; },
             [&](int32_t b) { snapshot.buttons[b] = 0; });
    keepHeld(mask.axes, [&](int32_t a) { return axisActive(a, snapshot.axes[a]); },
             [&](int32_t a) { snapshot.axes[a] = 0; });
    // Once everything masked has gone up, the device's mask is removed.
    if (mask.keys.empty() && mask.buttons.empty() && mask.axes.empty())
        masks_.erase(it);
}

void ReleaseGuard::forget(uint32_t device)
{
    // Drops the device's mask without waiting for its inputs to go up.
    masks_.erase(std::remove_if(masks_.begin(), masks_.end(), [device](const Mask &m) { return m.device == device; }),
                 masks_.end());
}

}  // namespace cx
