// Where a game's states and save RAM are read and written, so that no write
// is ever dropped and no file lost: a slot's readers take the newest of the
// game's files under either of its names, a write the last guard refuses
// goes under a free name, and a file without a record is kept under a free
// name before a known game's write replaces it. Nothing is cached; every
// call reads the disk afresh.
#include "library/library_lists.h"

#include "host/paths.h"
#include "library/library.h"

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

namespace cx {
namespace lib {

const char *const kKeptWord = "before records";
const char *const kApartWord = "saved apart";

namespace {

constexpr int kFreeNameTries = 1000;
const char kProgressExt[] = ".rcp";

// The n-th name of the word: "name (word)", then "name (word 2)", ...
std::string freeName(const std::string &name, const char *word, int n)
{
    std::string out = name + " (" + word;
    if (n > 1)
        out += " " + std::to_string(n);
    return out + ")";
}

// Anything at all is there: a file, a folder, a link.
bool pathTaken(const std::string &path)
{
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info);
}

bool regularFile(const std::string &path, SDL_PathInfo &info)
{
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

// Copies the file to a name nothing holds, with the original's modification
// time (so the copy is listed with the date it was saved).
bool copyFileAs(const std::string &from, const std::string &to)
{
    std::vector<uint8_t> bytes;
    if (pathTaken(to) || !readFile(from, bytes) || !writeFileAtomic(to, bytes.data(), bytes.size()))
        return false;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(from), error);
    if (!error)
        std::filesystem::last_write_time(std::filesystem::path(to), time, error); // the date only; the bytes are kept
    return true;
}

// Copies each file that exists to its pair; on any failure removes what was
// copied and answers false.
bool copyAll(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    std::vector<std::string> made;
    for (const auto &[from, to] : pairs) {
        if (!fileExists(from))
            continue;
        if (!copyFileAs(from, to)) {
            for (const std::string &file : made)
                SDL_RemovePath(file.c_str());
            return false;
        }
        made.push_back(to);
    }
    return true;
}

}  // namespace

std::vector<std::string> slotFiles(const std::string &plain, const StateIdentity &game, const std::string &folder,
                                   int32_t slot)
{
    std::vector<std::string> files = {folder + stateFileName(plain, slot)};
    if (game.known() && !plain.empty())
        files.push_back(folder + stateFileName(ownName(plain, game), slot));
    return files;
}

std::string newestOwnFile(const std::vector<std::string> &files, const StateIdentity &game)
{
    std::string found;
    int64_t newest = 0;
    for (const std::string &file : files) {
        SDL_PathInfo info;
        if (file.empty() || !regularFile(file, info) || !stateFileBelongs(file, game))
            continue;
        if (found.empty() || (int64_t)info.modify_time >= newest) {
            found = file;
            newest = (int64_t)info.modify_time;
        }
    }
    return found;
}

std::vector<StateInfo> ownStatesIn(const std::vector<StateGame> &listing, const std::string &plain,
                                   const StateIdentity &game)
{
    const std::string own = game.known() && !plain.empty() ? ownName(plain, game) : std::string();
    std::map<int32_t, const StateInfo *> newest;
    // The plain name's groups first, so the own name's wins equal times.
    for (const std::string *name : {&plain, &own}) {
        if (name->empty())
            continue;
        for (const StateGame &group : listing) {
            if (group.base != *name || !stateBelongs(group.owner, game))
                continue;
            for (const StateInfo &state : group.states) {
                const StateInfo *&best = newest[state.slot];
                if (!best || state.timeNs >= best->timeNs)
                    best = &state;
            }
        }
    }
    std::vector<StateInfo> states;
    states.reserve(newest.size());
    for (const auto &[slot, state] : newest)
        states.push_back(*state);
    std::stable_sort(states.begin(), states.end(), [](const StateInfo &a, const StateInfo &b) {
        if (a.time != b.time)
            return a.time > b.time;
        return a.slot < b.slot;
    });
    return states;
}

std::string thumbBeside(const std::string &statePath)
{
    const std::string folder = pathDir(statePath);
    std::string base;
    int32_t slot = 0;
    if (!parseStateFileName(baseName(statePath), base, slot))
        return std::string();
    return folder + thumbFileName(base, slot);
}

std::string freeStateName(const std::string &name, const char *word, const std::string &folder, int32_t slot)
{
    for (int n = 1; n <= kFreeNameTries; ++n) {
        const std::string base = freeName(name, word, n);
        const std::string state = folder + stateFileName(base, slot);
        if (!pathTaken(state) && !pathTaken(stateRecordPath(state)) && !pathTaken(folder + thumbFileName(base, slot)) &&
            !pathTaken(state + kProgressExt))
            return base;
    }
    return std::string();
}

std::string freeSaveStem(const std::string &name, const char *word, const std::string &folder)
{
    for (int n = 1; n <= kFreeNameTries; ++n) {
        const std::string stem = freeName(name, word, n);
        const std::string save = folder + stem + kSaveRamExt;
        if (!pathTaken(save) && !pathTaken(stateRecordPath(save)))
            return stem;
    }
    return std::string();
}

bool freeNameOf(const std::string &base, std::string &plain, std::string &word)
{
    const size_t open = base.rfind(" (");
    if (open == std::string::npos || open == 0 || base.back() != ')')
        return false;
    const std::string inner = base.substr(open + 2, base.size() - open - 3);
    for (const char *known : {kKeptWord, kApartWord}) {
        const std::string text = known;
        if (inner.compare(0, text.size(), text) != 0)
            continue;
        const std::string number = inner.substr(text.size());
        bool numbered = number.size() >= 2 && number.size() <= 5 && number[0] == ' ' && number[1] != '0';
        for (size_t i = 1; numbered && i < number.size(); ++i)
            numbered = isdigit((unsigned char)number[i]) != 0;
        if (!number.empty() && (!numbered || number == " 1"))
            continue;
        plain = base.substr(0, open);
        word = text;
        return true;
    }
    return false;
}

bool needsKeeping(const std::string &path)
{
    StateIdentity recorded;
    return fileExists(path) && readRecordOf(path, recorded) == RecordRead::None;
}

std::string keepStateCopy(const std::string &statePath)
{
    const std::string folder = pathDir(statePath);
    std::string base;
    int32_t slot = 0;
    if (!parseStateFileName(baseName(statePath), base, slot))
        return std::string();
    const std::string kept = freeStateName(base, kKeptWord, folder, slot);
    if (kept.empty())
        return std::string();
    const std::string keptState = folder + stateFileName(kept, slot);
    if (!copyAll({{statePath, keptState},
                  {folder + thumbFileName(base, slot), folder + thumbFileName(kept, slot)},
                  {statePath + kProgressExt, keptState + kProgressExt}}) ||
        !fileExists(keptState))
        return std::string();
    return keptState;
}

std::string keepSaveCopy(const std::string &savePath)
{
    const std::string folder = pathDir(savePath);
    const std::string name = baseName(savePath);
    const size_t extLen = sizeof kSaveRamExt - 1;
    if (name.size() <= extLen || name.compare(name.size() - extLen, extLen, kSaveRamExt) != 0)
        return std::string();
    const std::string kept = freeSaveStem(name.substr(0, name.size() - extLen), kKeptWord, folder);
    if (kept.empty())
        return std::string();
    const std::string keptSave = folder + kept + kSaveRamExt;
    if (!copyAll({{savePath, keptSave}}) || !fileExists(keptSave))
        return std::string();
    return keptSave;
}

std::string keptSaveOf(const std::string &plain, const std::string &folder)
{
    std::string found;
    int64_t newest = 0;
    if (plain.empty() || folder.empty())
        return found;
    // Kept copies take the first free number, so they run without a gap
    // unless some were removed by hand: look on past a few missing ones.
    constexpr int kGapsLookedPast = 8;
    int missing = 0;
    for (int n = 1; n <= kFreeNameTries && missing <= kGapsLookedPast; ++n) {
        const std::string file = folder + freeName(plain, kKeptWord, n) + kSaveRamExt;
        SDL_PathInfo info;
        if (!regularFile(file, info)) {
            ++missing;
            continue;
        }
        missing = 0;
        if (found.empty() || (int64_t)info.modify_time >= newest) {
            found = file;
            newest = (int64_t)info.modify_time;
        }
    }
    return found;
}

std::string rescuedSavesDir(const std::string &dataDir, int32_t instance)
{
    const std::string folder = dataDir + "rescued-saves/";
    return instance <= 1 ? folder : folder + "instance-" + std::to_string(instance) + "/";
}

std::string freeSavePath(const std::string &stem, const std::string &folder)
{
    if (stem.empty())
        return std::string();
    const std::string plain = folder + stem + kSaveRamExt;
    if (!pathTaken(plain) && !pathTaken(stateRecordPath(plain)))
        return plain;
    const std::string apart = freeSaveStem(stem, kApartWord, folder);
    return apart.empty() ? std::string() : folder + apart + kSaveRamExt;
}

namespace {

struct SaveWalk {
    const StateIdentity *game;
    std::vector<std::string> stems; // the plain and the own name
    std::string folder;
    std::string current;
    std::string found;
    int64_t newest = 0;
};

bool savedUnderName(const SaveWalk &walk, const std::string &stem)
{
    std::string plain = stem, word;
    if (freeNameOf(stem, plain, word) && word != kApartWord)
        return false;
    return std::find(walk.stems.begin(), walk.stems.end(), plain) != walk.stems.end();
}

// A regular file of the walk's folder that is a save of the game under one
// of its names, with its modification time.
bool gamesSave(const SaveWalk &walk, const char *fname, std::string &file, int64_t &time)
{
    const size_t extLen = sizeof kSaveRamExt - 1;
    const size_t length = fname ? strlen(fname) : 0;
    if (length <= extLen || strcmp(fname + length - extLen, kSaveRamExt) != 0 ||
        !savedUnderName(walk, std::string(fname, length - extLen)))
        return false;
    file = walk.folder + fname;
    SDL_PathInfo info;
    if (!regularFile(file, info))
        return false;
    time = (int64_t)info.modify_time;
    // A known game's save names it in its record; an unknown game writes
    // none, so a file with a record is another game's to it.
    StateIdentity recorded;
    const RecordRead read = readRecordOf(file, recorded);
    return walk.game->known() ? read == RecordRead::Readable && saveRamBelongs(recorded, *walk.game)
                              : read == RecordRead::None;
}

SDL_EnumerationResult SDLCALL saveWalkEntry(void *userdata, const char *, const char *fname)
{
    auto *walk = static_cast<SaveWalk *>(userdata);
    std::string file;
    int64_t time = 0;
    if (gamesSave(*walk, fname, file, time) && file != walk->current && time > walk->newest) {
        walk->found = file;
        walk->newest = time;
    }
    return SDL_ENUM_CONTINUE;
}

struct RetireWalk {
    SaveWalk saves;
    int64_t readTime = 0;
    std::vector<std::string> files;
};

SDL_EnumerationResult SDLCALL retireWalkEntry(void *userdata, const char *, const char *fname)
{
    auto *walk = static_cast<RetireWalk *>(userdata);
    std::string file;
    int64_t time = 0;
    if (gamesSave(walk->saves, fname, file, time) && file != walk->saves.current && time <= walk->readTime)
        walk->files.push_back(file);
    return SDL_ENUM_CONTINUE;
}

// The plain name's and, for a known game, its own name's stems.
std::vector<std::string> saveStems(const std::string &plain, const StateIdentity &game)
{
    std::vector<std::string> stems = {plain};
    if (game.known())
        stems.push_back(ownName(plain, game));
    return stems;
}

}  // namespace

std::string newerSaveOf(const std::string &current, const std::string &plain, const StateIdentity &game,
                        const std::vector<std::string> &folders)
{
    if (plain.empty())
        return std::string();
    SaveWalk walk;
    walk.game = &game;
    walk.stems = saveStems(plain, game);
    walk.current = current;
    SDL_PathInfo info;
    walk.newest = !current.empty() && regularFile(current, info) ? (int64_t)info.modify_time
                                                                  : std::numeric_limits<int64_t>::min();
    for (const std::string &folder : folders) {
        if (folder.empty())
            continue;
        walk.folder = folder;
        SDL_EnumerateDirectory(folder.c_str(), saveWalkEntry, &walk); // a folder that is not there has none
    }
    return walk.found;
}

std::vector<std::string> retireKeptSaves(const std::string &folder, int64_t readTime, const std::string &home,
                                         const std::string &plain, const StateIdentity &game)
{
    if (plain.empty() || folder.empty())
        return {};
    RetireWalk walk;
    walk.saves.game = &game;
    walk.saves.stems = saveStems(plain, game);
    walk.saves.folder = folder;
    walk.saves.current = home;
    walk.readTime = readTime;
    SDL_EnumerateDirectory(folder.c_str(), retireWalkEntry, &walk);
    // Removed after the walk, not while the folder is being listed.
    std::vector<std::string> removed;
    for (const std::string &file : walk.files) {
        if (!SDL_RemovePath(file.c_str()))
            continue;
        SDL_RemovePath(stateRecordPath(file).c_str());
        removed.push_back(file);
    }
    return removed;
}

}  // namespace lib
}  // namespace cx
