// The save-state catalogue: state file names read back, the record of the
// game beside each state and the rule of whose a state is, one folder's
// states grouped per game, what one running copy sees of the shared states
// folder, deletion with the companions, and the library entry of a group.
// Nothing is cached; every call reads the disk afresh.
#include "library/library_lists.h"

#include "host/paths.h"
#include "host/text_util.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace cx {
namespace lib {

namespace {

const char kStateExt[] = ".state";
const char kStateAuto[] = ".auto";
const char kStateSlot[] = ".slot";

// The record: a tag line, "crc=" eight hex digits, "size=" decimal digits,
// "ips=" and "name=" (either may be empty), and "end"; anything else, or a
// record cut short, is not readable.
const char kRecordExt[] = ".id";
const char kRecordTag[] = "CXSTATEID1";
const char kRecordEnd[] = "end";
constexpr size_t kRecordMaxBytes = 1024;
constexpr size_t kRecordMaxName = 640;  // a longer path is cut, at a character's start
constexpr size_t kRecordMaxIps = 80;    // "IPS-" and 64 hex digits

bool recordValue(const std::string &line, const char *key, std::string &value)
{
    const size_t n = strlen(key);
    if (line.compare(0, n, key) != 0)
        return false;
    value = line.substr(n);
    return true;
}

bool hexDigits(const std::string &text, size_t count)
{
    if (text.size() != count)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool decimalDigits(const std::string &text)
{
    if (text.empty() || text.size() > 19)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The text kept on one line of the record: no line breaks, at most max bytes
// and never a cut UTF-8 sequence.
std::string recordLine(const std::string &text, size_t max)
{
    std::string out = text;
    for (char &c : out)
        if (c == '\n' || c == '\r')
            c = '?';
    out.resize(text::utf8Cut(out, max));
    return out;
}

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

// The groups of the map, each split by recorded game (states without a
// record together) and sorted, in the listing's order.
std::vector<StateGame> stateGamesFromMap(std::map<std::string, std::vector<StateInfo>> &groups)
{
    std::vector<StateGame> result;
    result.reserve(groups.size());
    for (auto &[base, states] : groups) {
        std::map<std::string, std::vector<StateInfo>> owners;
        for (StateInfo &state : states)
            owners[identityKey(state.owner)].push_back(std::move(state));
        for (auto &[key, owned] : owners) {
            if (owned.empty())
                continue;
            StateGame game;
            game.base = base;
            game.owner = owned.front().owner;
            game.states = std::move(owned);
            std::stable_sort(game.states.begin(), game.states.end(), stateNewerFirst);
            game.newest = game.states.front().time;
            result.push_back(std::move(game));
        }
    }
    // Stable: equal games keep the owner order of the map.
    std::stable_sort(result.begin(), result.end(), stateGameNewerFirst);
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
    readStateRecord(state.path, state.owner);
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

std::string identityKey(const StateIdentity &game)
{
    if (!game.known())
        return std::string();
    char text[48];
    snprintf(text, sizeof text, "%08X:%llu:", (unsigned)game.crc, (unsigned long long)game.size);
    return text + game.ips;
}

std::string stateRecordPath(const std::string &statePath)
{
    return statePath + kRecordExt;
}

void writeStateRecord(const std::string &statePath, const StateIdentity &game)
{
    const std::string path = stateRecordPath(statePath);
    if (game.known()) {
        char numbers[64];
        snprintf(numbers, sizeof numbers, "crc=%08X\nsize=%llu\n", (unsigned)game.crc,
                 (unsigned long long)game.size);
        const std::string text = std::string(kRecordTag) + "\n" + numbers + "ips=" + recordLine(game.ips, kRecordMaxIps) +
                                 "\nname=" + recordLine(game.name, kRecordMaxName) + "\n" + kRecordEnd + "\n";
        if (writeFileAtomic(path, text.data(), text.size()))
            return;
    }
    SDL_RemovePath(path.c_str());
}

bool readStateRecord(const std::string &statePath, StateIdentity &recorded)
{
    return readRecordOf(statePath, recorded) == RecordRead::Readable;
}

RecordRead readRecordOf(const std::string &path, StateIdentity &recorded)
{
    const std::string recordPath = stateRecordPath(path);
    SDL_IOStream *io = SDL_IOFromFile(recordPath.c_str(), "rb");
    if (!io) {
        // Something that cannot be opened is not a record, but it is there.
        SDL_PathInfo info;
        return SDL_GetPathInfo(recordPath.c_str(), &info) ? RecordRead::Damaged : RecordRead::None;
    }
    char buffer[kRecordMaxBytes + 1];
    size_t got = 0;
    while (got < sizeof buffer) {
        const size_t n = SDL_ReadIO(io, buffer + got, sizeof buffer - got);
        if (n == 0)
            break;
        got += n;
    }
    SDL_CloseIO(io);
    if (got > kRecordMaxBytes)
        return RecordRead::Damaged;

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < got; ++i) {
        if (buffer[i] != '\n')
            continue;
        lines.emplace_back(buffer + start, i - start);
        start = i + 1;
    }
    if (start != got || lines.size() != 6 || lines[0] != kRecordTag || lines[5] != kRecordEnd)
        return RecordRead::Damaged;
    std::string crc, size, ips, name;
    if (!recordValue(lines[1], "crc=", crc) || !hexDigits(crc, 8) || !recordValue(lines[2], "size=", size) ||
        !decimalDigits(size) || !recordValue(lines[3], "ips=", ips) || ips.size() > kRecordMaxIps ||
        !recordValue(lines[4], "name=", name))
        return RecordRead::Damaged;
    StateIdentity read;
    read.crc = (uint32_t)strtoul(crc.c_str(), nullptr, 16);
    read.size = strtoull(size.c_str(), nullptr, 10);
    read.ips = ips;
    read.name = name;
    if (!read.known())
        return RecordRead::Damaged;
    recorded = std::move(read);
    return RecordRead::Readable;
}

bool stateBelongs(const StateIdentity &recorded, const StateIdentity &game)
{
    if (!recorded.known() || !game.known())
        return true;
    if (!recorded.ips.empty() && !game.ips.empty())
        return recorded.ips == game.ips;
    return recorded.crc == game.crc && recorded.size == game.size;
}

bool saveRamBelongs(const StateIdentity &recorded, const StateIdentity &game)
{
    if (stateBelongs(recorded, game))
        return true;
    // The record keeps the path as a line of its own, possibly cut.
    return !game.name.empty() && recorded.ips == game.ips &&
           recordLine(recorded.name, kRecordMaxName) == recordLine(game.name, kRecordMaxName);
}

bool stateFileBelongs(const std::string &statePath, const StateIdentity &game, StateIdentity *recorded)
{
    StateIdentity record;
    readStateRecord(statePath, record);
    if (recorded)
        *recorded = record;
    return stateBelongs(record, game);
}

std::string recordedGame(const StateIdentity &recorded)
{
    char crc[16];
    snprintf(crc, sizeof crc, "%08X", (unsigned)recorded.crc);
    const std::string name = !recorded.name.empty() ? recorded.name : !recorded.ips.empty() ? recorded.ips : "unknown";
    return "(" + name + ", CRC " + crc + ")";
}

std::string stateRefusal(const StateIdentity &recorded)
{
    return "This state belongs to another game " + recordedGame(recorded);
}

StateIdentity entryIdentity(const Entry &entry)
{
    StateIdentity identity;
    if (entry.file.crc == 0)
        return identity;
    identity.crc = entry.file.crc;
    identity.size = entry.file.size;
    identity.name = entry.file.path;
    return identity;
}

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
    SDL_RemovePath(stateRecordPath(state.path).c_str());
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
