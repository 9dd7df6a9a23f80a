// The failure notices that file-dialog callbacks handed to the UI thread,
// taken out of SDL's queue with their payloads freed; the program's other
// events stay queued in their order.
#pragma once

#include "shell/dialog_result.h"
#include "shell/events.h"

#include <SDL3/SDL_events.h>

#include <string>
#include <vector>

inline std::vector<std::string> TakeDialogFailures()
{
    std::vector<std::string> notices;
    std::vector<SDL_Event> others;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) > 0) {
        if ((uint32_t)event.user.code == cx::kEventDialogFailed)
            notices.push_back(cx::takeDialogFailure(event));
        else
            others.push_back(event);
    }
    for (SDL_Event &other : others)
        SDL_PushEvent(&other);
    return notices;
}
