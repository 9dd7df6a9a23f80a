// Event routing: Dear ImGui's share, quitting, dropped files and the
// program's own events that open files, open them with a state, import a BIOS
// image or add a disc. The hotkeys and the input manager's share are not in
// this build yet.
#include "shell/app.h"

#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>
#include <imgui_impl_sdl3.h>

#include <cstdint>
#include <memory>
#include <string>

namespace cx {

namespace {

// The path an event carries as an SDL_strdup copy, freed here; empty when
// the event carries none.
std::string takeEventPath(const SDL_Event &event)
{
    char *path = static_cast<char *>(event.user.data1);
    if (!path)
        return {};
    const std::string file(path);
    SDL_free(path);
    return file;
}

int32_t eventSlot(const SDL_Event &event)
{
    return (int32_t)(intptr_t)event.user.data2 - 1000;
}

}  // namespace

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
    // Each path is ours to free whatever its operation does; an event
    // without one is ignored.
    if (code == kEventOpenFile) {
        const std::string file = takeEventPath(event);
        if (file.empty())
            return;
        launchNoResume = event.user.data2 != nullptr;
        handleDrop(file);
        launchNoResume = false;
    } else if (code == kEventOpenWithState) {
        const std::string file = takeEventPath(event);
        if (!file.empty())
            openAndLoadState(file, eventSlot(event), std::string());
    } else if (code == kEventOpenWithStatePrompt) {
        const std::unique_ptr<PlaylistStateLaunch> launch(static_cast<PlaylistStateLaunch *>(event.user.data1));
        if (launch)
            openAndLoadState(launch->playlistPath, eventSlot(event), launch->discPath);
    } else if (code == kEventImportBios) {
        const std::string file = takeEventPath(event);
        if (!file.empty())
            importBios(file, true);
    } else if (code == kEventAddDisc) {
        const std::string file = takeEventPath(event);
        if (!file.empty())
            addDisc(file);
    }
}

}  // namespace cx
