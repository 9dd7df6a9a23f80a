/*
 * Implements the manager's device side. init loads optional gamepad mappings, then reresolve
 * builds the keyboard's profile and each open pad's standard and Pro profiles from the binding
 * store, handing each device's hold bindings to the hold arbiter. setPadFilter closes every pad,
 * drops its arbiter and guard entries, and reopens the pads the filter admits. openPad resolves a
 * pad before appending it to openPads, whose positions pads() and proPortFor read through routes.
 * armReleaseGuard snapshots what every device holds and ends the holds; tickHolds turns a due hold
 * fire into a TV-menu request.
 */
#include "input/input.h"

#include "host/config.h"
#include "host/paths.h"

#include <SDL3/SDL_guid.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_stdinc.h>

#include <utility>

namespace cx {

namespace {

// setPadFilter sets this hint only for a positive filter and resets it otherwise.
constexpr const char *kInputPadBackgroundHint = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";
constexpr const char *kInputPadNameFallback = "Gamepad";

// A null or empty name from SDL gives the fallback, so no listed pad name is ever empty.
std::string inputPadName(const char *name)
{
    return name && *name ? std::string(name) : std::string(kInputPadNameFallback);
}

std::string inputPadGuid(SDL_JoystickID id)
{
    // The zeroed 64-byte buffer holds the GUID's 32 hex digits and their terminator.
    char text[64] = {};
    SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), text, (int)sizeof text);
    return text;
}

// The connected gamepads in SDL's order; empty when SDL reports none.
std::vector<SDL_JoystickID> inputConnectedPads()
{
    int count = 0;
    SDL_JoystickID *ids = SDL_GetGamepads(&count);
    std::vector<SDL_JoystickID> list;
    // SDL returns an allocated array or null; a negative count copies nothing, and the array is
    // freed only after copying.
    if (ids) {
        list.assign(ids, ids + (count > 0 ? count : 0));
        SDL_free(ids);
    }
    return list;
}

DeviceSnapshot inputPadSnapshot(SDL_Gamepad *pad)
{
    // Reads the pad's current state, not events: each button becomes 0 or 1, and each axis keeps
    // its raw value for the release guard's thresholds.
    DeviceSnapshot s;
    for (int b = 0; b < DeviceSnapshot::kButtons; b++)
        s.buttons[b] = SDL_GetGamepadButton(pad, (SDL_GamepadButton)b) ? 1 : 0;
    for (int a = 0; a < DeviceSnapshot::kAxes; a++)
        s.axes[a] = SDL_GetGamepadAxis(pad, (SDL_GamepadAxis)a);
    return s;
}

const NavProfile &inputDefaultNavProfile()
{
    // Made once, thread-safely, on first use; every caller gets this object.
    static const NavProfile fallback = familyNavProfile(PadFamily::Xbox);
    return fallback;
}

}  // namespace

InputManager::~InputManager() = default;

void InputManager::init(Config &settings, const std::string &dataDir)
{
    // The store gets the settings before reresolve runs, since reresolve does nothing without a
    // store.
    config = &settings;
    store = std::make_unique<BindingStore>();
    store->config = &settings;
    // Without the file SDL's own mappings apply.
    const std::string mappings = dataDir + "gamecontrollerdb.txt";
    if (fileExists(mappings))
        SDL_AddGamepadMappingsFromFile(mappings.c_str());
    reresolve();
}

void InputManager::setContent(const std::string &id)
{
    contentId = id;
    reresolve();
}

void InputManager::reresolve()
{
    if (!store)
        return;
    if (config)
        deviceSettings = DeviceSettings::load(*config, contentId);
    // The keyboard resolves as a device with Share, and only its standard profile is built (last
    // argument false; resolvePad's true gives the Pro one).
    PadCaps keyboardCaps;
    keyboardCaps.hasShare = true;
    keyboardProfile = store->resolve(DeviceClass::Keyboard, std::string(), contentId, keyboardCaps, false);
    // Device 0 is the keyboard's id in the arbiter; pads use their joystick instance id.
    syncHoldInputs(0, keyboardProfile);
    for (Pad &pad : openPads)
        resolvePad(pad);
}

void InputManager::resolvePad(Pad &pad)
{
    if (store) {
        PadCaps caps;
        caps.hasShare = pad.hasShare;
        pad.profile = store->resolve(DeviceClass::Pad, pad.guid, contentId, caps, false);
        pad.proProfile = store->resolve(DeviceClass::Pad, pad.guid, contentId, caps, true);
        // The standard profile's holds: the Pro profile binds the same hold buttons.
        syncHoldInputs(pad.id, pad.profile);
    }
    // Navigation is resolved even without a store; without settings, the pad keeps openPad's Xbox
    // default.
    if (config)
        pad.navigation = resolveNavProfile(*config, pad.guid, (int)SDL_GetGamepadType(pad.handle));
}

void InputManager::syncHoldInputs(uint32_t device, const Profile &profile)
{
    // Gathers hold-flagged bindings from every control; setHoldInputs drops kinds other than keys
    // and buttons, and collapses duplicates.
    std::vector<Binding> list;
    for (int c = 0; c < kCtlCount; c++)
        for (const Binding &b : profile.bindings[c])
            if (b.hold)
                list.push_back(b);
    holds.setHoldInputs(device, list);
}

void InputManager::shutdown()
{
    closePads();
}

void InputManager::closePads()
{
    for (Pad &pad : openPads)
        if (pad.handle)
            SDL_CloseGamepad(pad.handle);
    openPads.clear();
}

void InputManager::setPadFilter(int32_t filter)
{
    // Any negative filter is stored as -1 (all pads).
    padFilter = filter < 0 ? -1 : filter;
    // A window bound to one pad keeps receiving it while another window has
    // the focus.
    if (filter > 0)
        SDL_SetHint(kInputPadBackgroundHint, "1");
    else
        SDL_ResetHint(kInputPadBackgroundHint);
    // Entries keyed by the closing pads are dropped first, so reopened pads start with no hold or
    // guard state.
    for (const Pad &pad : openPads) {
        holds.forget(pad.id);
        releaseGuard.forget(pad.id);
    }
    closePads();
    const std::vector<SDL_JoystickID> connected = inputConnectedPads();
    // For example, filter 2 with three pads connected opens only connected[1]; filter 0 opens
    // none, since i + 1 is never 0.
    for (size_t i = 0; i < connected.size(); i++)
        if (padFilter == -1 || (int64_t)i + 1 == padFilter)
            openPad(connected[i]);
}

bool InputManager::padAllowed(SDL_JoystickID id) const
{
    if (padFilter < 0)
        return true;
    if (padFilter == 0)
        return false;
    // Position n is connected[n - 1] in SDL's current order; filter 3 with two pads connected
    // admits nothing.
    const std::vector<SDL_JoystickID> connected = inputConnectedPads();
    return (size_t)padFilter <= connected.size() && connected[(size_t)padFilter - 1] == id;
}

void InputManager::openPad(SDL_JoystickID id)
{
    // A pad already open is not opened a second time, which keeps ids unique in openPads.
    for (const Pad &pad : openPads)
        if (pad.id == id)
            return;
    SDL_Gamepad *handle = SDL_OpenGamepad(id);
    if (!handle)
        return; // tried again when SDL reports the pad again or the filter is applied again
    Pad pad;
    pad.handle = handle;
    pad.id = id;
    // This is the default map; resolvePad replaces it only when settings exist.
    pad.navigation = familyNavProfile(PadFamily::Xbox);
    pad.guid = inputPadGuid(id);
    pad.hasShare = SDL_GamepadHasButton(handle, SDL_GAMEPAD_BUTTON_MISC1);
    resolvePad(pad);
    // Routes follow at the next poll.
    openPads.push_back(std::move(pad));
}

std::vector<InputManager::PadInfo> InputManager::pads() const
{
    std::vector<PadInfo> list;
    list.reserve(openPads.size());
    for (size_t i = 0; i < openPads.size(); i++) {
        const Pad &pad = openPads[i];
        PadInfo info;
        info.name = inputPadName(SDL_GetGamepadName(pad.handle));
        info.guid = pad.guid;
        info.hasShare = pad.hasShare;
        info.index = (int32_t)i;
        // Counts earlier open pads with the same GUID: two identical pads at positions 0 and 1 get
        // 0 and 1.
        for (size_t j = 0; j < i; j++)
            if (openPads[j].guid == pad.guid)
                info.guidOrdinal++;
        // The slot is the lowest one whose route points at this position; without one it stays -1.
        for (unsigned s = 0; s < kPlayerSlotCount; s++)
            if (routes.pad[s] == (int32_t)i) {
                info.slot = (int32_t)s;
                break;
            }
        info.family = familyForType((int)SDL_GetGamepadType(pad.handle));
        info.navigation = pad.navigation;
        list.push_back(std::move(info));
    }
    return list;
}

std::vector<SDL_Gamepad *> InputManager::padHandles() const
{
    std::vector<SDL_Gamepad *> list;
    list.reserve(openPads.size());
    for (const Pad &pad : openPads)
        list.push_back(pad.handle);
    return list;
}

std::vector<std::string> InputManager::gamepadNames() const
{
    std::vector<std::string> list;
    list.reserve(openPads.size());
    for (const Pad &pad : openPads)
        list.push_back(inputPadName(SDL_GetGamepadName(pad.handle)));
    return list;
}

std::vector<std::string> InputManager::connectedPadNames()
{
    std::vector<std::string> list;
    for (SDL_JoystickID id : inputConnectedPads())
        list.push_back(inputPadName(SDL_GetGamepadNameForID(id)));
    return list;
}

std::array<SlotSource, kPlayerSlotCount> InputManager::slotConfig() const
{
    std::array<SlotSource, kPlayerSlotCount> sources{};
    if (!config)
        return sources;
    for (unsigned s = 0; s < kPlayerSlotCount; s++)
        sources[s] = resolveSlot(*config, s, contentId);
    return sources;
}

bool InputManager::proPortFor(const std::string &guid) const
{
    // The keyboard is not tied to a slot here, so either Pro port counts for it.
    if (guid.empty())
        return portKinds[0] == DevKind::PadPro || portKinds[1] == DevKind::PadPro;
    // Player 1 plays port 1 and Player 2 port 2.
    for (unsigned port = 0; port < kConsolePortCount; port++) {
        if (portKinds[port] != DevKind::PadPro)
            continue;
        // routes.pad is indexed by player slot, and port 0/1 is Player 1/2. An index outside
        // openPads is skipped.
        const int32_t index = routes.pad[port];
        if (index >= 0 && (size_t)index < openPads.size() && openPads[(size_t)index].guid == guid)
            return true;
    }
    return false;
}

void InputManager::setPortKinds(DevKind port1, DevKind port2)
{
    portKinds = {port1, port2};
}

DevKind InputManager::mousePortKind() const
{
    // A port outside 0..1 means the mouse drives no port, which reports as Pad.
    const int port = resolveMousePort(portKinds, deviceSettings.mouse_port);
    return port >= 0 && port < (int)kConsolePortCount ? portKinds[(size_t)port] : DevKind::Pad;
}

void InputManager::armReleaseGuard()
{
    DeviceSnapshot keyboard;
    int count = 0;
    // Without a keyboardState reader, no key is marked held. Only the first min(count, kKeys)
    // scancodes are copied.
    if (const bool *keys = keyboardState ? keyboardState(&count) : nullptr) {
        const int n = count < DeviceSnapshot::kKeys ? count : DeviceSnapshot::kKeys;
        for (int k = 0; k < n; k++)
            keyboard.keys[k] = keys[k] ? 1 : 0;
    }
    // The keyboard is always offered to the guard, and arm adds no mask when nothing is held.
    releaseGuard.arm(0, keyboard);
    for (const Pad &pad : openPads)
        releaseGuard.arm(pad.id, inputPadSnapshot(pad.handle));
    // Cleared after arming: a hold input held now is masked by the guard instead, so it neither
    // fires nor replays a tap.
    holds.clear();
}

void InputManager::clearHolds()
{
    holds.clear();
    // The arbiter's pending fires are cleared too, so a dropped request is not raised again at the
    // next tick.
    tvMenuRequested = false;
    armReleaseGuard();
}

void InputManager::tickHolds(uint64_t nowMs, bool live)
{
    // takeFires consumes what it counts, so several fires due in one frame still raise a single
    // request.
    holds.setLive(live);
    // Every hold binding requests the TV menu: the interface offers holds
    // only on that control.
    if (holds.takeFires(nowMs) > 0)
        tvMenuRequested = true;
}

const NavProfile &InputManager::navProfile(SDL_JoystickID id) const
{
    for (const Pad &pad : openPads)
        if (pad.id == id)
            return pad.navigation;
    return inputDefaultNavProfile();
}

std::string InputManager::tvMenuBindingText(SDL_JoystickID id) const
{
    // openPad keeps ids unique, so at most one pad matches.
    const Pad *found = nullptr;
    for (const Pad &pad : openPads)
        if (pad.id == id)
            found = &pad;
    if (!found)
        return {};
    const std::vector<Binding> &list = found->profile.bindings[(int)Ctl::TvMenu];
    const Binding *chosen = nullptr;
    // A hold button wins over a plain one, and keys and axes are never named. For example, [A,
    // Start with hold] gives Start.
    for (const Binding &b : list)
        if (b.kind == Binding::Button && b.hold) {
            chosen = &b;
            break;
        }
    if (!chosen)
        for (const Binding &b : list)
            if (b.kind == Binding::Button && !b.hold) {
                chosen = &b;
                break;
            }
    return chosen ? tvMenuButtonName(navProfile(id).family, *chosen) : std::string();
}

std::string InputManager::tvMenuKeyText() const
{
    // The first plain key is named, skipping hold keys.
    for (const Binding &b : keyboardProfile.bindings[(int)Ctl::TvMenu])
        if (b.kind == Binding::Key && !b.hold)
            return b.display();
    return {};
}

int16_t InputManager::state(unsigned port, unsigned device, unsigned index, unsigned id) const
{
    return coreInput.state(port, device, index, id);
}

void InputManager::addAgentControls(ControlSet controls)
{
    // Zero adds nothing; slot 0 puts the agent's controls on Player 1.
    if (controls != 0)
        coreInput.addControls(0, controls);
}

}  // namespace cx
