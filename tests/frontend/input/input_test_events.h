// SDL events as the input and TV tests feed them: keys (with their key code
// and modifiers when a test needs them), gamepad buttons, axes and removal,
// the mouse, and events that carry only their type.
#pragma once

#include <SDL3/SDL_events.h>

#include <stdint.h>

inline SDL_Event inputTestKeyDown(int scancode, bool repeat = false)
{
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = (SDL_Scancode)scancode;
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

inline SDL_Event inputTestKeyUp(int scancode)
{
    SDL_Event e = inputTestKeyDown(scancode);
    e.type = SDL_EVENT_KEY_UP;
    e.key.down = false;
    return e;
}

// A key press with the key code the layout gives and the modifiers held.
inline SDL_Event inputTestKeyTyped(int scancode, SDL_Keycode key, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false)
{
    SDL_Event e = inputTestKeyDown(scancode, repeat);
    e.key.key = key;
    e.key.mod = mod;
    return e;
}

inline SDL_Event inputTestButtonDown(SDL_JoystickID pad, int button)
{
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.which = pad;
    e.gbutton.button = (uint8_t)button;
    e.gbutton.down = true;
    return e;
}

inline SDL_Event inputTestAxis(SDL_JoystickID pad, int axis, int value)
{
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.which = pad;
    e.gaxis.axis = (uint8_t)axis;
    e.gaxis.value = (int16_t)value;
    return e;
}

inline SDL_Event inputTestButtonUp(SDL_JoystickID pad, int button)
{
    SDL_Event e = inputTestButtonDown(pad, button);
    e.type = SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.down = false;
    return e;
}

inline SDL_Event inputTestPadRemoved(SDL_JoystickID pad)
{
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_REMOVED;
    e.gdevice.which = pad;
    return e;
}

inline SDL_Event inputTestMouseMotion(float dx, float dy)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

inline SDL_Event inputTestMouseDown(int button)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = (uint8_t)button;
    e.button.down = true;
    return e;
}

// An event of the type with every field zero (a window losing the focus...).
inline SDL_Event inputTestPlain(SDL_EventType type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}
