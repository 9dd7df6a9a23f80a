#include "library/library.h"

#include "host/config.h"
#include "host/paths.h"
#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cstdint>

namespace cx {

bool Worker::post(std::function<void()>)
{
    return false;
}

void Worker::stop() {}

namespace lib {

namespace {

std::string slotSuffix(int32_t slot, const char *extension)
{
    if (slot == -1)
        return std::string(".auto") + extension;
    return ".slot" + std::to_string(slot) + extension;
}

}  // namespace

int32_t clampResumeMode(int32_t mode)
{
    return mode >= 0 && mode <= 2 ? mode : 1;
}

std::string stateFileName(const std::string &base, int32_t slot)
{
    return base + slotSuffix(slot, ".state");
}

std::string thumbFileName(const std::string &base, int32_t slot)
{
    return base + slotSuffix(slot, ".png");
}

std::string autoStatesDir(const std::string &statesDir, int32_t instance)
{
    if (instance <= 1)
        return statesDir;
    return statesDir + "instance-" + std::to_string(instance) + "/";
}

std::string stateLabel(int32_t slot)
{
    if (slot == -1)
        return "Auto-save";
    return "Slot " + std::to_string(slot);
}

int32_t resumeAction(int32_t mode, bool hardcore, bool netplay, bool stateExists)
{
    if (mode == 0 || hardcore || !stateExists || netplay)
        return 0;
    return mode == 2 ? 1 : 2;
}

bool shouldAutoSave(int32_t mode, bool hardcore, bool netplay, double secondsPlayed, bool watchdogFlagged)
{
    return mode != 0 && !hardcore && !netplay && !watchdogFlagged && secondsPlayed >= 5.0;
}

std::string coverKey(const Entry &)
{
    return {};
}

float pinchTileScale(float scale, float factor)
{
    return std::clamp(scale * std::clamp(factor, 0.5f, 2.0f), 0.5f, 2.5f);
}

}  // namespace lib

void LibraryService::start(const Paths &, Config &, bool) {}

void LibraryService::stop() {}

const LibraryService::Tile *LibraryService::tileAt(float, float, uint64_t) const
{
    return nullptr;
}

bool LibraryService::setCoverKey(const std::string &, const std::string &)
{
    return false;
}

void LibraryService::zoomChanged() {}

void LibraryService::noteLaunched(const std::string &) {}

void LibraryService::rescan() {}

void LibraryService::launchState(const lib::Entry &entry, int32_t slot, const std::string &)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.data2 = (void *)(intptr_t)(slot + 1000);
    if (!entry.playlistPath.empty()) {
        auto *launch = new PlaylistStateLaunch{entry.playlistPath, entry.path};
        event.user.code = (Sint32)kEventOpenWithStatePrompt;
        event.user.data1 = launch;
        if (!SDL_PushEvent(&event))
            delete launch;
        return;
    }
    char *path = SDL_strdup(entry.path.c_str());
    event.user.code = (Sint32)kEventOpenWithState;
    event.user.data1 = path;
    if (!SDL_PushEvent(&event))
        SDL_free(path);
}

}  // namespace cx
