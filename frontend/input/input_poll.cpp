// The per-frame poll: every host device read, held back where the hold
// arbiter and the release guard say so, and routed into the core's input.
#include "input/input.h"

#include <algorithm>

namespace cx {

namespace {

// Ctrl, Alt and GUI on either side: the application's shortcuts.
constexpr SDL_Keymod kPollChordMods = SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI;

bool pollAnalogKind(DevKind kind)
{
    return kind >= DevKind::Analog && kind <= DevKind::SixD;
}

uint32_t pollPointerButtons(SDL_MouseButtonFlags flags)
{
    uint32_t b = 0;
    if (flags & SDL_BUTTON_LMASK)
        b |= 1u;
    if (flags & SDL_BUTTON_RMASK)
        b |= 2u;
    if (flags & SDL_BUTTON_MMASK)
        b |= 4u;
    return b;
}

}  // namespace

void InputManager::updateRoutes()
{
    std::vector<std::string> guids;
    guids.reserve(openPads.size());
    for (const Pad &pad : openPads)
        guids.push_back(pad.guid);
    const int kbPort = store ? store->keyboardPort() : 0;
    const SlotFlags active = activeSlots(portKinds[0] == DevKind::TeamTap, portKinds[1] == DevKind::TeamTap);
    routes = assignSlots(slotConfig(), active, guids, kbPort < 0 ? 0u : (unsigned)kbPort);
}

void InputManager::poll(bool allowKeyboard, uint32_t frames)
{
    coreInput.beginFrame();
    for (uint32_t i = 0; i < frames; i++)
        keypadOverlay.tick();
    // A capture takes the next press for itself: the game sees nothing.
    if (capturingBinding())
        return;
    if (suspended) {
        relMotion[0] = relMotion[1] = 0.0f;
        return;
    }

    HostSource keyboard;
    keyboard.profile = &keyboardProfile;
    keyboard.index = KeypadOverlay::kKeyboardSource;
    if (allowKeyboard) {
        int count = 0;
        const bool *keys = keyboardState ? keyboardState(&count) : nullptr;
        const SDL_Keymod mods = modState ? modState() : SDL_KMOD_NONE;
        // A held chord belongs to the application's shortcuts: neither its
        // keys nor any other reach the game this frame.
        if (keys && (mods & kPollChordMods) == 0) {
            const int n = std::min(count, DeviceSnapshot::kKeys);
            for (int k = 0; k < n; k++) {
                if (!keys[k])
                    continue;
                keyboard.snapshot.keys[k] = 1;
                const uint32_t code = retroKey((SDL_Scancode)k);
                Binding key;
                key.kind = Binding::Key;
                key.code = k;
                if (code != 0 && !holds.withholds(0, key))
                    coreInput.addRawKey(code);
            }
            holds.apply(0, keyboard.snapshot);
            releaseGuard.apply(0, keyboard.snapshot);
        }
    }
    keyboardProfile.stickDpad = false;

    updateRoutes();

    padSources.resize(openPads.size());
    for (size_t i = 0; i < openPads.size(); i++) {
        Pad &pad = openPads[i];
        bool dpad = stickDpad;
        // On an analog port Player 1's or 2's stick is the analog stick.
        for (unsigned port = 0; port < kConsolePortCount; port++)
            if (routes.pad[port] == (int32_t)i && pollAnalogKind(portKinds[port]))
                dpad = false;
        pad.profile.stickDpad = dpad;
        pad.proProfile.stickDpad = dpad;
        HostSource &src = padSources[i];
        src.profile = &pad.profile;
        src.proProfile = &pad.proProfile;
        src.index = (uint32_t)std::min<size_t>(i, 7);
        src.snapshot = DeviceSnapshot();
        if (pad.handle) {
            for (int b = 0; b < DeviceSnapshot::kButtons; b++)
                src.snapshot.buttons[b] = SDL_GetGamepadButton(pad.handle, (SDL_GamepadButton)b) ? 1 : 0;
            for (int a = 0; a < DeviceSnapshot::kAxes; a++)
                src.snapshot.axes[a] = SDL_GetGamepadAxis(pad.handle, (SDL_GamepadAxis)a);
        }
        holds.apply(pad.id, src.snapshot);
        releaseGuard.apply(pad.id, src.snapshot);
    }

    RouterConfig config;
    config.portKinds = portKinds;
    config.routes = routes;
    config.mousePort = resolveMousePort(portKinds, deviceSettings.mouse_port);
    config.settings = deviceSettings;
    config.rect = pictureRect;

    PointerInput pointer;
    SDL_MouseButtonFlags flags = 0;
    if (mouseState)
        flags = mouseState(&pointer.x, &pointer.y);
    bool buttonsRead = false;
    if (relativeMode) {
        buttonsRead = true;
        pointer.dx = relMotion[0];
        pointer.dy = relMotion[1];
        relMotion[0] = relMotion[1] = 0.0f;
    } else if (!windowFocused || !mouseInWindow || uiWantsMouse) {
        pointer.buttons = 0;
    } else {
        buttonsRead = true;
        pointer.hasPosition = true;
    }
    const uint32_t down = pollPointerButtons(flags);
    if (buttonsRead)
        pointer.buttons = down;
    // The click that took the mouse is not the game's until every button is up.
    if (swallowClick) {
        if (down != 0)
            pointer.buttons = 0;
        else
            swallowClick = false;
    }

    router.route(config, padSources, &keyboard, pointer, &keypadOverlay, coreInput);

    for (uint32_t i = 0; i < frames; i++)
        holds.frame();
    coreInput.addControls(keypadOverlay.player == 1 ? 1u : 0u, keypadOverlay.held());
}

}  // namespace cx
