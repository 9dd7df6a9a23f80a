// Synthetic SDL events for the App's event routing tests, and a stand-in for
// SDL's open-file dialog that records each call (SDL's own dialogs need a
// desktop portal or zenity and cannot be driven by a test).
#pragma once

#include "shell/app.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

inline SDL_Event KeyEventOf(bool down, SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mod = SDL_KMOD_NONE,
                            bool repeat = false)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.key = key;
    event.key.scancode = scancode;
    event.key.mod = mod;
    event.key.down = down;
    event.key.repeat = repeat;
    return event;
}

inline SDL_Event UserEventOf(uint32_t code, void *data1, intptr_t data2)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)code;
    event.user.data1 = data1;
    event.user.data2 = (void *)data2;
    return event;
}

inline SDL_Event WindowEventOf(SDL_EventType type)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    return event;
}

// Presses and releases a key through the router, as a headless run does.
inline void TapKey(cx::App &app, SDL_Keycode key, SDL_Scancode scancode, SDL_Keymod mod = SDL_KMOD_NONE)
{
    app.handleEvent(KeyEventOf(true, key, scancode, mod), true);
    app.handleEvent(KeyEventOf(false, key, scancode, mod), true);
}

// What the App asked of the file dialog.
struct DialogCall {
    SDL_DialogFileCallback callback = nullptr;
    void *userdata = nullptr;
    SDL_Window *window = nullptr;
    std::vector<std::pair<std::string, std::string>> filters; // name, pattern
    std::string location; // "(none)" for a null location
    bool many = true;
};

inline std::vector<DialogCall> &DialogCalls()
{
    static std::vector<DialogCall> calls;
    return calls;
}

inline void SDLCALL RecordDialogCall(SDL_DialogFileCallback callback, void *userdata, SDL_Window *window,
                                     const SDL_DialogFileFilter *filters, int count, const char *location, bool many)
{
    DialogCall call;
    call.callback = callback;
    call.userdata = userdata;
    call.window = window;
    for (int i = 0; i < count; ++i)
        call.filters.emplace_back(filters[i].name, filters[i].pattern);
    call.location = location ? location : "(none)";
    call.many = many;
    DialogCalls().push_back(call);
}

// The program's own events waiting in SDL's queue, taken out of it.
inline std::vector<SDL_Event> TakeUserEvents()
{
    std::vector<SDL_Event> events;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) > 0)
        events.push_back(event);
    return events;
}

// Routes the one user event the App pushed, as the loop routes it.
inline void RouteQueuedUserEvent(cx::App &app)
{
    SDL_PumpEvents();
    SDL_Event got;
    ASSERT_EQ(SDL_PeepEvents(&got, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 1);
    app.handleEvent(got, true);
}

// The text of the newest notice, or nothing.
inline std::string LastNotice(const cx::App &app)
{
    return app.notices.empty() ? std::string() : app.notices.back().text;
}
