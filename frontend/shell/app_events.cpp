// Event routing: Dear ImGui's share, quitting, dropped files and the
// program's own events that open files. The hotkeys and the input manager's
// share are not in this build yet.
#include "shell/app.h"

#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>
#include <imgui_impl_sdl3.h>

#include <string>

namespace cx {

void App::handleEvent(const SDL_Event &event, bool)
{
    if (imguiUp)
        ImGui_ImplSDL3_ProcessEvent(&event);
    switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        quitRequested = true;
        return;
    case SDL_EVENT_DROP_FILE:
        if (event.drop.data)
            handleDrop(event.drop.data);
        return;
    case SDL_EVENT_USER:
        break;
    default:
        return;
    }
    const uint32_t code = (uint32_t)event.user.code;
    if (code == kEventEndWait)
        return;
    if (code == kEventOpenFile) {
        char *path = static_cast<char *>(event.user.data1);
        if (!path)
            return;
        // The path is ours to free whatever the open does.
        const std::string file(path);
        SDL_free(path);
        launchNoResume = event.user.data2 != nullptr;
        handleDrop(file);
        launchNoResume = false;
    }
}

}  // namespace cx
