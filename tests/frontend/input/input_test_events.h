// SDL events as the input tests feed them: a key press, a gamepad button
// press and a gamepad axis motion.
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
