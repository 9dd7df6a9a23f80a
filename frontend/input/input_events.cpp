// Single SDL events in the input manager: hold edges, the running binding
// capture, help and TV-menu requests, the controls overlay, the mouse and
// its capture for the console's mice, gamepads coming and going, and the
// libretro code of each key.
#include "input/input.h"

#include "libretro/libretro.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>

namespace cx {

namespace {

constexpr const char *kEventsMouseCaptured = "Mouse captured (Esc or F10 releases it)";
constexpr const char *kEventsMouseReleased = "Mouse released (click the picture or press F10 to capture it again)";

// Ctrl, Alt or GUI of either side: such a chord is a hotkey, not a game key.
constexpr uint16_t kEventsChordMods = SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI;
static_assert(kEventsChordMods == 0xFC0, "Ctrl, Alt and GUI of either side");

Binding eventsKeyBinding(SDL_Scancode scancode)
{
    Binding b;
    b.kind = Binding::Key;
    b.code = (int32_t)scancode;
    return b;
}

Binding eventsButtonBinding(int32_t button)
{
    Binding b;
    b.kind = Binding::Button;
    b.code = button;
    return b;
}

// The list holds this input as a binding that acts on a press (no hold).
bool eventsBindsPress(const std::vector<Binding> &list, Binding::Kind kind, int32_t code)
{
    for (const Binding &b : list)
        if (b.kind == kind && b.code == code && !b.hold)
            return true;
    return false;
}

// The port kinds the host mouse captures for: the mice and the rotary. A
// light gun aims with the absolute pointer instead.
bool eventsCapturingKind(DevKind kind)
{
    return kind == DevKind::MouseSt || kind == DevKind::MouseAmiga || kind == DevKind::MouseAmigaAdapter ||
           kind == DevKind::Rotary;
}

struct EventsKeyRow {
    uint16_t scancode;
    uint16_t code;
};

// The keys that no rule below covers, by scancode.
constexpr EventsKeyRow kEventsKeyTable[] = {
    {SDL_SCANCODE_RETURN, RETROK_RETURN},
    {SDL_SCANCODE_ESCAPE, RETROK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, RETROK_BACKSPACE},
    {SDL_SCANCODE_TAB, RETROK_TAB},
    {SDL_SCANCODE_SPACE, RETROK_SPACE},
    {SDL_SCANCODE_MINUS, RETROK_MINUS},
    {SDL_SCANCODE_EQUALS, RETROK_EQUALS},
    {SDL_SCANCODE_LEFTBRACKET, RETROK_LEFTBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, RETROK_RIGHTBRACKET},
    {SDL_SCANCODE_BACKSLASH, RETROK_BACKSLASH},
    {SDL_SCANCODE_SEMICOLON, RETROK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, RETROK_QUOTE},
    {SDL_SCANCODE_GRAVE, RETROK_BACKQUOTE},
    {SDL_SCANCODE_COMMA, RETROK_COMMA},
    {SDL_SCANCODE_PERIOD, RETROK_PERIOD},
    {SDL_SCANCODE_SLASH, RETROK_SLASH},
    {SDL_SCANCODE_RIGHT, RETROK_RIGHT},
    {SDL_SCANCODE_LEFT, RETROK_LEFT},
    {SDL_SCANCODE_DOWN, RETROK_DOWN},
    {SDL_SCANCODE_UP, RETROK_UP},
    {SDL_SCANCODE_KP_DIVIDE, RETROK_KP_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, RETROK_KP_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, RETROK_KP_MINUS},
    {SDL_SCANCODE_KP_PLUS, RETROK_KP_PLUS},
    {SDL_SCANCODE_KP_ENTER, RETROK_KP_ENTER},
    {SDL_SCANCODE_KP_0, RETROK_KP0},
    {SDL_SCANCODE_KP_PERIOD, RETROK_KP_PERIOD},
    {SDL_SCANCODE_KP_EQUALS, RETROK_KP_EQUALS},
    {SDL_SCANCODE_LCTRL, RETROK_LCTRL},
    {SDL_SCANCODE_LSHIFT, RETROK_LSHIFT},
    {SDL_SCANCODE_LALT, RETROK_LALT},
    {SDL_SCANCODE_RCTRL, RETROK_RCTRL},
    {SDL_SCANCODE_RSHIFT, RETROK_RSHIFT},
    {SDL_SCANCODE_RALT, RETROK_RALT},
};

}  // namespace

uint32_t InputManager::retroKey(SDL_Scancode scancode)
{
    const int s = (int)scancode;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return (uint32_t)(RETROK_a + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return (uint32_t)(RETROK_1 + (s - SDL_SCANCODE_1));
    if (s == SDL_SCANCODE_0)
        return RETROK_0;
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return (uint32_t)(RETROK_F1 + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return (uint32_t)(RETROK_KP1 + (s - SDL_SCANCODE_KP_1));
    for (const EventsKeyRow &row : kEventsKeyTable)
        if (row.scancode == s)
            return row.code;
    return 0;
}

void InputManager::feedHoldEdges(const SDL_Event &event)
{
    if (event.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
        // The releases go to whichever window has the focus now.
        holds.clear();
        tvMenuRequested = false;
        return;
    }
    const uint64_t now = SDL_GetTicks();
    switch (event.type) {
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        if (!capture.active)
            holds.press((uint32_t)event.gbutton.which, eventsButtonBinding(event.gbutton.button), now);
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        // Also during a capture, so a button held into it does not stay down.
        holds.release((uint32_t)event.gbutton.which, eventsButtonBinding(event.gbutton.button), now);
        break;
    case SDL_EVENT_KEY_DOWN:
        if (!event.key.repeat && !capture.active && !uiWantsKeyboard && (event.key.mod & kEventsChordMods) == 0)
            holds.press(0, eventsKeyBinding(event.key.scancode), now);
        break;
    case SDL_EVENT_KEY_UP:
        holds.release(0, eventsKeyBinding(event.key.scancode), now);
        break;
    default:
        break;
    }
}

bool InputManager::handleEvent(const SDL_Event &event)
{
    const uint32_t type = event.type;
    // Which of the later steps run: a capture lets only the overlay, the
    // mouse and the devices see what it did not take.
    bool presses = true;
    if (capture.active) {
        Binding taken;
        const int result = capture.feed(event, taken);
        if (result == 1) {
            bindCaptured(taken);
            return true;
        }
        if (result == 2)
            return true;
        if (type == SDL_EVENT_GAMEPAD_AXIS_MOTION || type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
            type == SDL_EVENT_KEY_DOWN)
            return true;
        presses = false;
    }

    if (presses && type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        lastInputPad = true;
        const int32_t button = event.gbutton.button;
        for (const Pad &pad : openPads)
            if (pad.id == event.gbutton.which) {
                if (eventsBindsPress(pad.profile.bindings[(size_t)Ctl::Help], Binding::Button, button))
                    helpRequested = true;
                if (eventsBindsPress(pad.profile.bindings[(size_t)Ctl::TvMenu], Binding::Button, button))
                    tvMenuRequested = true;
                break;
            }
    }
    if (presses && type == SDL_EVENT_KEY_DOWN) {
        if (event.key.repeat)
            return false;
        lastInputPad = false;
        if (!uiWantsKeyboard && (event.key.mod & kEventsChordMods) == 0) {
            const int32_t code = (int32_t)event.key.scancode;
            if (eventsBindsPress(keyboardProfile.bindings[(size_t)Ctl::Help], Binding::Key, code))
                helpRequested = true;
            if (eventsBindsPress(keyboardProfile.bindings[(size_t)Ctl::TvMenu], Binding::Key, code))
                tvMenuRequested = true;
        }
    }

    // The controls overlay: a click or touch that hides it is the overlay's
    // alone; Escape hides it and goes on.
    bool mouseStep = true;
    if (overlayState.shown) {
        if (type == SDL_EVENT_KEY_DOWN && event.key.scancode == SDL_SCANCODE_ESCAPE && !uiWantsKeyboard) {
            overlayEvent(overlayState, OverlayEvent::Escape);
        } else if (type == SDL_EVENT_FINGER_DOWN) {
            if (overlayEvent(overlayState, OverlayEvent::Touch)) {
                swallowClick = true;
                mouseStep = false;
            }
        } else if (type == SDL_EVENT_MOUSE_BUTTON_DOWN && !uiWantsMouse) {
            if (overlayEvent(overlayState, OverlayEvent::Click)) {
                swallowClick = true;
                mouseStep = false;
            }
        }
    }

    if (mouseStep) {
        switch (type) {
        case SDL_EVENT_MOUSE_MOTION:
            pointerPos[0] = event.motion.x;
            pointerPos[1] = event.motion.y;
            mouseInWindow = true;
            if (relativeMode) {
                relMotion[0] += event.motion.xrel;
                relMotion[1] += event.motion.yrel;
            }
            break;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            mouseInWindow = false;
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN: {
            // A click on the picture takes the mouse again; the click itself
            // is the interface's and the game's as usual.
            const float x = event.button.x, y = event.button.y;
            const PicRect &r = pictureRect;
            if (event.button.button == SDL_BUTTON_LEFT && userReleased && !uiWantsMouse && r.w > 0.0f &&
                r.h > 0.0f && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                userReleased = false;
            return false;
        }
        case SDL_EVENT_KEY_DOWN: {
            const int port = resolveMousePort(portKinds, deviceSettings.mouse_port);
            if (port < 0 || port >= (int)kConsolePortCount)
                break;
            if (event.key.scancode == SDL_SCANCODE_F10 && eventsCapturingKind(portKinds[(size_t)port])) {
                const bool wasCaptured = relativeMode;
                userReleased = relativeMode;
                if (toast)
                    toast(wasCaptured ? kEventsMouseReleased : kEventsMouseCaptured);
                return true;
            }
            if (event.key.scancode == SDL_SCANCODE_ESCAPE && relativeMode) {
                userReleased = true;
                if (toast)
                    toast(kEventsMouseReleased);
            }
            break;
        }
        default:
            break;
        }
    }

    switch (type) {
    case SDL_EVENT_GAMEPAD_ADDED:
        if (padAllowed(event.gdevice.which))
            openPad(event.gdevice.which);
        return true;
    case SDL_EVENT_GAMEPAD_REMOVED: {
        const SDL_JoystickID id = event.gdevice.which;
        const auto it = std::find_if(openPads.begin(), openPads.end(), [id](const Pad &p) { return p.id == id; });
        if (it != openPads.end()) {
            holds.forget(id);
            releaseGuard.forget(id);
            if (it->handle)
                SDL_CloseGamepad(it->handle);
            openPads.erase(it);
        }
        return true;
    }
    default:
        return false;
    }
}

void InputManager::syncMouseCapture(SDL_Window *window, bool gameRunning, bool uiOpen, bool uiWantsMouseNow)
{
    uiWantsMouse = uiWantsMouseNow;
    windowFocused = window && windowFlags && (windowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const int port = resolveMousePort(portKinds, deviceSettings.mouse_port);
    CaptureInputs in;
    in.mouseDevice = port >= 0 && port < (int)kConsolePortCount && eventsCapturingKind(portKinds[(size_t)port]);
    in.windowFocused = windowFocused;
    in.gameRunning = gameRunning;
    in.uiOpen = uiOpen;
    in.userReleased = userReleased;
    const bool want = wantRelativeMouse(in);
    // A refused switch leaves everything as it was; the next frame tries again.
    if (want == relativeMode || !window || !setRelativeMouseMode || !setRelativeMouseMode(window, want))
        return;
    relativeMode = want;
    relMotion[0] = relMotion[1] = 0.0f;
    if (want && toast)
        toast(kEventsMouseCaptured);
}

}  // namespace cx
