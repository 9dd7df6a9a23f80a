// Binding capture: the filter that waits for the next key, pad button or
// clear axis movement, and the input manager's operations that start a
// capture and store what it took, in a binding layer or as a pad model's
// navigation binding.
#include "input/input.h"

#include "host/config.h"

#include <algorithm>
#include <cstdlib>

namespace cx {

namespace {

// Shown through toast by saveSettings, and only for the first failed save, because saveFailNoticed
// is set then and is not cleared in this file.
constexpr const char *kCaptureSaveFailedNotice = "Settings could not be saved; this change lasts until Corvane closes";

// Every binding that feed hands out is built here; hold keeps its default, and bindCaptured sets
// it later when the capture asked for hold.
Binding captureBindingOf(Binding::Kind kind, int32_t code, int32_t dir)
{
    Binding b;
    b.kind = kind;
    b.code = code;
    b.dir = dir;
    return b;
}

// The travel an axis needs from its baseline; 0 for no gamepad axis.
int32_t captureAxisTravel(int32_t axis)
{
    // Triggers rest at one end of their range, so they have their own travel threshold, separate
    // from the sticks.
    if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER)
        return BindCapture::kTriggerTravel;
    // SDL numbers the four stick axes before the left trigger, so every axis from 0 up to it is a
    // stick axis.
    if (axis >= 0 && axis < SDL_GAMEPAD_AXIS_LEFT_TRIGGER)
        return BindCapture::kStickTravel;
    // A negative or unknown axis gets 0, which feed takes as an axis that can never bind.
    return 0;
}

}  // namespace

// Clears the baselines of any earlier capture; every caller in this file then calls
// recordBaselines, which must come after this because the clear would wipe what it records.
void BindCapture::begin(DeviceClass cls)
{
    active = true;
    deviceClass = cls;
    baselines.clear();
}

// Keeps one entry per pad and axis pair: a second value for the same pair overwrites the first
// instead of adding a row.
void BindCapture::setBaseline(uint32_t padId, int32_t axis, int16_t value)
{
    for (Baseline &b : baselines)
        if (b.padId == padId && b.axis == axis) {
            b.value = value;
            return;
        }
    baselines.push_back({padId, axis, value});
}

// Returns 0 when the event is not taken, 1 when out holds a new binding, and 2 when Escape
// cancels. The capture ends on 1 and 2, and out is written only on 1.
int BindCapture::feed(const SDL_Event &event, Binding &out)
{
    if (!active)
        return 0;
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
        // Key repeats come from a key that is already held, so only a fresh press can bind.
        if (event.key.repeat)
            return 0;
        const int32_t code = (int32_t)event.key.scancode;
        // Escape cancels for every device class, so it can never be captured as a binding itself.
        if (code == SDL_SCANCODE_ESCAPE) {
            active = false;
            return 2;
        }
        // Scancode 0 is SDL's unknown key; codes at or past SDL_SCANCODE_COUNT are out of range.
        // Keys are also ignored while a pad is being captured.
        if (deviceClass != DeviceClass::Keyboard || code <= 0 || code >= SDL_SCANCODE_COUNT)
            return 0;
        out = captureBindingOf(Binding::Key, code, 0);
        active = false;
        return 1;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: {
        // Any pad will do: the user may hold another pad of the same model.
        const int32_t button = event.gbutton.button;
        if (deviceClass != DeviceClass::Pad || button >= SDL_GAMEPAD_BUTTON_COUNT)
            return 0;
        out = captureBindingOf(Binding::Button, button, 0);
        active = false;
        return 1;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        const int32_t axis = event.gaxis.axis;
        const int32_t travel = captureAxisTravel(axis);
        if (deviceClass != DeviceClass::Pad || travel == 0)
            return 0;
        // With no recorded baseline, for example for a pad plugged in after the capture began, the
        // axis is measured from 0.
        int32_t base = 0;
        for (const Baseline &b : baselines)
            if (b.padId == (uint32_t)event.gaxis.which && b.axis == axis) {
                base = b.value;
                break;
            }
        // Movement counts from where the axis rested when the capture began, so a stick that
        // drifts or a trigger at rest does not bind at once. For example, with a baseline of 1000
        // and a value of -20000, d is -21000; if that reaches the travel, the binding takes
        // direction -1.
        const int32_t d = (int32_t)event.gaxis.value - base;
        if (std::abs(d) < travel)
            return 0;
        out = captureBindingOf(Binding::Axis, axis, d <= 0 ? -1 : 1);
        active = false;
        return 1;
    }
    default:
        return 0;
    }
}

// Reads every axis of every open pad. feed later compares each axis motion against these values.
void InputManager::recordBaselines()
{
    for (const Pad &pad : openPads)
        for (int a = 0; a < SDL_GAMEPAD_AXIS_COUNT; a++)
            capture.setBaseline(pad.id, a, SDL_GetGamepadAxis(pad.handle, (SDL_GamepadAxis)a));
}

bool InputManager::capturingBinding() const
{
    return capture.active;
}

// Records the target that bindCaptured writes to. append adds to the control's current list
// instead of replacing it, and hold marks a captured key or button as a hold binding.
void InputManager::beginCapture(const LayerId &layer, Ctl ctl, bool append, bool hold)
{
    captureLayer = layer;
    captureCtl = ctl;
    captureAppend = append;
    captureHold = hold;
    navCapture = false;
    capture.begin(layer.deviceClass);
    recordBaselines();
}

// Starts only the filter and its baselines; the target fields that bindCaptured uses keep whatever
// they held before.
void InputManager::startCapture(DeviceClass cls)
{
    capture.begin(cls);
    recordBaselines();
}

// captureCtl goes past the last control, a value the layer path of bindCaptured rejects.
// lastNavEdit is reset so it shows only the result that applyNavBinding records for this capture.
void InputManager::beginNavCapture(const std::string &guid, tv::Intent intent)
{
    navCapture = true;
    navGuid = guid;
    navIntent = intent;
    captureCtl = (Ctl)kCtlCount;
    lastNavEdit = NavEdit();
    capture.begin(DeviceClass::Pad);
    recordBaselines();
}

// With no config nothing is saved and no notice is shown. A failed save still returns false after
// the notice.
bool InputManager::saveSettings()
{
    if (!config)
        return false;
    if (config->save())
        return true;
    // The change stays in the store and acts; only closing loses it.
    if (!saveFailNoticed && toast) {
        saveFailNoticed = true;
        toast(kCaptureSaveFailedNotice);
    }
    return false;
}

void InputManager::bindCaptured(const Binding &binding)
{
    // Navigation captures never touch the binding layers.
    if (navCapture) {
        applyNavBinding(navGuid, navIntent, binding);
        return;
    }
    if (!store || (int)captureCtl >= kCtlCount)
        return;
    Binding b = binding;
    // Axes never get the hold flag; only keys and buttons do.
    if (captureHold && (b.kind == Binding::Key || b.kind == Binding::Button))
        b.hold = true;
    std::vector<Binding> list;
    if (!captureAppend) {
        list.push_back(b);
    } else {
        // When the layer already defines the control, its own list is the base for the append.
        if (store->defined(captureLayer, captureCtl)) {
            list = store->get(captureLayer, captureCtl);
        } else {
            // What the layer shows now comes from lower layers or the
            // built-in profile; the layer takes it over whole.
            const bool pad = captureLayer.deviceClass == DeviceClass::Pad;
            const std::string guid = pad ? captureLayer.padGuid : std::string();
            PadCaps caps;
            // If no open pad matches the GUID, and always for the keyboard, resolve is told the
            // share button exists.
            caps.hasShare = true;
            if (!guid.empty())
                for (const Pad &p : openPads)
                    if (p.guid == guid) {
                        caps.hasShare = p.hasShare;
                        break;
                    }
            const Profile seen = store->resolve(captureLayer.deviceClass, guid, captureLayer.contentId, caps,
                                                pad && proPortFor(guid));
            list = seen.bindings[(size_t)captureCtl];
        }
        // An input already in the list is not added twice. The list is still stored, so the layer
        // then defines this control.
        if (std::find(list.begin(), list.end(), b) == list.end())
            list.push_back(b);
    }
    // The store is changed before saving, so the save writes the new list; reresolve then rebuilds
    // the live profiles from the store.
    store->set(captureLayer, captureCtl, list);
    saveSettings();
    reresolve();
}

// Does nothing, and leaves lastNavEdit as it is, when there is no config or no open pad with this
// GUID. setNavBinding returns 0 for a change or no change, 1 for a swap and 2 for a refusal.
void InputManager::applyNavBinding(const std::string &guid, tv::Intent intent, const Binding &binding)
{
    if (!config)
        return;
    const Pad *pad = nullptr;
    for (const Pad &p : openPads)
        if (p.guid == guid) {
            pad = &p;
            break;
        }
    if (!pad)
        return;
    // The game-side menu buttons stay the game's.
    std::vector<Binding> inUse = pad->profile.bindings[(size_t)Ctl::TvMenu];
    const std::vector<Binding> &help = pad->profile.bindings[(size_t)Ctl::Help];
    inUse.insert(inUse.end(), help.begin(), help.end());
    // Copied before the change, so the swap search below sees the map as it was.
    const NavProfile old = pad->navigation;
    const int result = setNavBinding(*config, guid, (int)SDL_GetGamepadType(pad->handle), intent, binding, inUse);
    tv::Intent swapped = tv::Intent::None;
    // On a swap, the intent that held the new binding before now holds this intent's old one. For
    // example, setting confirm to the button that back held makes swapped equal to back.
    if (result == 1)
        for (int32_t i = 0; i < kNavIntentCount; i++) {
            const Binding &had = old.nav[(size_t)i];
            const tv::Intent other = (tv::Intent)(kNavFirstIntent + i);
            if (other != intent && had.kind == binding.kind && had.code == binding.code && had.dir == binding.dir) {
                swapped = other;
                break;
            }
        }
    lastNavEdit.valid = true;
    lastNavEdit.guid = guid;
    lastNavEdit.intent = intent;
    lastNavEdit.swappedWith = swapped;
    lastNavEdit.binding = binding;
    lastNavEdit.result = result;
    // A refused edit changes nothing in the settings, so there is nothing to save or resolve
    // again.
    if (result != 2) {
        saveSettings();
        // Every open pad of the model takes the new map.
        reresolve();
    }
}

void InputManager::bindNavCaptured(const Binding &binding)
{
    applyNavBinding(navGuid, navIntent, binding);
}

// Intents outside the navigation range are ignored. The default comes from the family of the first
// open pad with the GUID and goes through applyNavBinding, so it can swap with another intent or
// be refused like any captured binding. With no such pad, nothing happens.
void InputManager::resetNavBinding(const std::string &guid, tv::Intent intent)
{
    const int32_t index = (int32_t)intent - kNavFirstIntent;
    if (index < 0 || index >= kNavIntentCount)
        return;
    for (const Pad &p : openPads)
        if (p.guid == guid) {
            const Binding def = familyNavProfile(p.navigation.family).nav[(size_t)index];
            applyNavBinding(guid, intent, def);
            return;
        }
}

}  // namespace cx
