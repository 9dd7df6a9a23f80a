/*
 * Carries a native command across threads inside an SDL user event: postCommand packs the command
 * and argument into the two data pointers, and decodeCommandEvent checks the code and range before
 * unpacking them.
 */
#include "desktop/events.h"

#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>

#include <cstdint>

namespace cx {
namespace platform {

void postCommand(Cmd cmd, int arg)
{
    SDL_Event event;
    SDL_zero(event);
    event.user.type = SDL_EVENT_USER;
    event.user.timestamp = 0;
    event.user.windowID = 0;
    event.user.code = (Sint32)kEventNativeCommand;
    // Through int32_t then intptr_t the value is sign-extended to pointer width; decoding reads
    // back only the low 32 bits.
    event.user.data1 = (void *)(intptr_t)(int32_t)cmd;
    event.user.data2 = (void *)(intptr_t)(int32_t)arg;
    SDL_PushEvent(&event);
}

bool decodeCommandEvent(const SDL_Event &event, Cmd &cmd, int &arg)
{
    if (event.type != SDL_EVENT_USER || (uint32_t)event.user.code != kEventNativeCommand)
        return false;
    const uint32_t value = (uint32_t)(uintptr_t)event.user.data1;
    // One unsigned comparison keeps 0 and every negative value out.
    if (value - 1u > (uint32_t)(kLastCmd - 1))
        return false;
    cmd = (Cmd)(int32_t)value;
    // A negative argument survives the trip: -1 fills data2 with ones, and its low 32 bits cast to
    // int32_t give -1 again.
    arg = (int)(int32_t)(uint32_t)(uintptr_t)event.user.data2;
    return true;
}

}  // namespace platform
}  // namespace cx
