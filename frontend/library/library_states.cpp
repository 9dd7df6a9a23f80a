// The save-state catalogue: state file names read back, one folder's states
// grouped per game, what one running copy sees of the shared states folder,
// deletion with the companions, and the library entry of a group. Nothing is
// cached; every call reads the disk afresh.
#include "library/library_lists.h"

#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace cx {
namespace lib {

namespace {

const char kStateExt[] = ".state";
const char kStateAuto[] = ".auto";
const char kStateSlot[] = ".slot";

// Order A: newest first; equal seconds by slot, the auto-save (-1) first.
bool stateNewerFirst(const StateInfo &a, const StateInfo &b)
{
    if (a.time != b.time)
        return a.time > b.time;
    return a.slot < b.slot;
}

// Order B: newest game first; equal ones by base name, unsigned bytes.
bool stateGameNewerFirst(const StateGame &a, const StateGame &b)
{
    if (a.newest != b.newest)
        return a.newest > b.newest;
    return a.base < b.base; // std::string compares as unsigned char
}

// The groups of the map, each sorted, in the listing's order.
std::vector<StateGame> stateGamesFromMap(std::map<std::string, std::vector<StateInfo>> &groups)
{
    std::vector<StateGame> result;
    result.reserve(groups.size());
    for (auto &[base, states] : groups) {
        if (states.empty())
            continue;
        StateGame game;
        game.base = base;
        game.states = std::move(states);
        std::stable_sort(game.states.begin(), game.states.end(), stateNewerFirst);
        game.newest = game.states.front().time;
        result.push_back(std::move(game));
    }
    std::sort(result.begin(), result.end(), stateGameNewerFirst);
    return result;
}

bool stateIsRegularFile(const std::string &path, SDL_PathInfo &info)
{
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

struct StateWalk {
    std::string folder;
    std::map<std::string, std::vector<StateInfo>> groups;
};

SDL_EnumerationResult SDLCALL stateWalkEntry(void *userdata, const char *, const char *fname)
{
    auto *walk = static_cast<StateWalk *>(userdata);
    if (!fname)
        return SDL_ENUM_CONTINUE;
    std::string base;
    int32_t slot = 0;
    if (!parseStateFileName(fname, base, slot))
        return SDL_ENUM_CONTINUE;
    StateInfo state;
    state.slot = slot;
    state.path = walk->folder + fname;
    SDL_PathInfo info;
    // Also skips directories named like states and files gone since the walk saw them.
    if (!stateIsRegularFile(state.path, info))
        return SDL_ENUM_CONTINUE;
    state.timeNs = info.modify_time;
    state.time = state.timeNs / 1000000000; // truncates toward zero
    state.size = info.size;
    const std::string thumb = walk->folder + thumbFileName(base, slot);
    SDL_PathInfo thumbInfo;
    if (stateIsRegularFile(thumb, thumbInfo))
        state.thumb = thumb;
    walk->groups[base].push_back(std::move(state));
    return SDL_ENUM_CONTINUE;
}

std::map<std::string, std::vector<StateInfo>> stateGroupsOf(const std::string &folder)
{
    StateWalk walk;
    walk.folder = folder;
    if (!folder.empty())
        SDL_EnumerateDirectory(folder.c_str(), stateWalkEntry, &walk); // a failure keeps what was gathered
    return std::move(walk.groups);
}

}  // namespace

bool parseStateFileName(const std::string &name, std::string &base, int32_t &slot)
{
    const size_t extLen = sizeof kStateExt - 1;
    if (name.size() <= extLen || name.compare(name.size() - extLen, extLen, kStateExt) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - extLen);
    const size_t autoLen = sizeof kStateAuto - 1;
    if (stem.size() > autoLen && stem.compare(stem.size() - autoLen, autoLen, kStateAuto) == 0) {
        base = stem.substr(0, stem.size() - autoLen);
        slot = -1;
        return true;
    }
    const size_t at = stem.rfind(kStateSlot);
    if (at == std::string::npos || at == 0)
        return false;
    const std::string digits = stem.substr(at + sizeof kStateSlot - 1);
    if (digits.empty() || digits.size() > 3)
        return false;
    int32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    base = stem.substr(0, at);
    slot = value;
    return true;
}

std::vector<StateGame> listStates(const std::string &folder)
{
    auto groups = stateGroupsOf(folder);
    return stateGamesFromMap(groups);
}

std::vector<StateGame> listStatesFor(const std::string &statesDir, int32_t instance)
{
    const std::string autoDir = autoStatesDir(statesDir, instance);
    auto groups = stateGroupsOf(statesDir);
    if (autoDir == statesDir)
        return stateGamesFromMap(groups);

    // Auto-saves in the shared folder are copy 1's; this copy keeps its own.
    for (auto &[base, states] : groups)
        states.erase(std::remove_if(states.begin(), states.end(), [](const StateInfo &s) { return s.slot == -1; }),
                     states.end());
    auto own = stateGroupsOf(autoDir);
    for (auto &[base, states] : own)
        for (StateInfo &state : states)
            if (state.slot == -1) // numbered slots are only ever shared
                groups[base].push_back(std::move(state));
    return stateGamesFromMap(groups);
}

bool deleteState(const StateInfo &state)
{
    SDL_PathInfo info;
    if (state.path.empty() || !stateIsRegularFile(state.path, info))
        return false;
    if (!SDL_RemovePath(state.path.c_str()))
        return false;
    if (!state.thumb.empty())
        SDL_RemovePath(state.thumb.c_str());
    SDL_RemovePath((state.path + ".rcp").c_str());
    return true;
}

const Entry *entryForStem(const std::vector<Entry> &entries, const std::string &stem)
{
    for (const Entry &entry : entries) {
        if (entry.section == Bios)
            continue;
        if (pathStem(entry.file.path) == stem)
            return &entry;
    }
    return nullptr;
}

}  // namespace lib
}  // namespace cx
