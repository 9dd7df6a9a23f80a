// A game's own name for its states and save RAM: the plain name while its
// files are the game's own or nobody's, else the plain name with the game's
// CRC-32, chosen by one rule from what the disk (or a listing of it) holds;
// and the last guard that keeps a write off a file recorded for another
// game. Nothing is cached; every call reads the disk afresh.
#include "library/library_lists.h"

#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace cx {
namespace lib {

namespace {

// What one file of the plain name tells: its readable record names this
// game or another. A record whose file is gone tells nothing.
void notePlainFile(const std::string &file, const StateIdentity &game, NameEvidence &evidence,
                   BelongsRule rule = stateBelongs)
{
    StateIdentity recorded;
    if (readRecordOf(file, recorded) != RecordRead::Readable || !fileExists(file))
        return;
    if (rule(recorded, game))
        evidence.plainOwn = true;
    else
        evidence.plainOther = true;
}

// A file of the own name counts unless its record names another game.
bool ownFileUsed(const std::string &file, const StateIdentity &game, BelongsRule rule = stateBelongs)
{
    if (!fileExists(file))
        return false;
    StateIdentity recorded;
    readStateRecord(file, recorded);
    return rule(recorded, game);
}

// Whether the name is plain + "-" + eight hex digits + ext.
bool ownNameShaped(const std::string &name, const std::string &plain, const char *ext)
{
    const size_t extLen = strlen(ext);
    if (name.size() != plain.size() + kOwnNameTail + extLen || name.compare(0, plain.size(), plain) != 0 ||
        name[plain.size()] != '-' || name.compare(name.size() - extLen, extLen, ext) != 0)
        return false;
    for (size_t i = plain.size() + 1; i < plain.size() + kOwnNameTail; ++i)
        if (!isxdigit((unsigned char)name[i]))
            return false;
    return true;
}

struct EarlierBuild {
    const std::string *plain;
    const StateIdentity *game;
    std::string folder;
    std::string stem;
};

SDL_EnumerationResult SDLCALL earlierBuildEntry(void *userdata, const char *, const char *fname)
{
    auto *walk = static_cast<EarlierBuild *>(userdata);
    if (!fname || !ownNameShaped(fname, *walk->plain, kSaveRamExt))
        return SDL_ENUM_CONTINUE;
    const std::string file = walk->folder + fname;
    StateIdentity recorded;
    if (readRecordOf(file, recorded) != RecordRead::Readable || !saveRamBelongs(recorded, *walk->game) ||
        !fileExists(file))
        return SDL_ENUM_CONTINUE;
    walk->stem.assign(fname, strlen(fname) - strlen(kSaveRamExt));
    return SDL_ENUM_SUCCESS;
}

// The stem of a save that an earlier build of the game's file left under
// that build's own name, in the first folder that holds one; empty when
// none does. One walk of each folder.
std::string earlierBuildStem(const std::string &plain, const StateIdentity &game,
                             const std::initializer_list<const std::string *> &folders)
{
    for (const std::string *folder : folders) {
        if (folder->empty())
            continue;
        EarlierBuild walk{&plain, &game, *folder, std::string()};
        SDL_EnumerateDirectory(folder->c_str(), earlierBuildEntry, &walk);
        if (!walk.stem.empty())
            return walk.stem;
    }
    return std::string();
}

// The states a name gives: slots 0 to 9 in the states folder and the
// automatic state in the automatic folder.
template <class Visit> bool anyStateFile(const std::string &name, const std::string &statesDir,
                                         const std::string &autoDir, Visit &&visit)
{
    for (int32_t slot = -1; slot < kStateSlots; ++slot)
        if (visit((slot < 0 ? autoDir : statesDir) + stateFileName(name, slot)))
            return true;
    return false;
}

}  // namespace

std::string ownName(const std::string &plain, const StateIdentity &game)
{
    char crc[16];
    snprintf(crc, sizeof crc, "-%08X", (unsigned)game.crc);
    return plain + crc;
}

std::string chooseName(const std::string &plain, const StateIdentity &game, const NameEvidence &evidence)
{
    if (plain.empty() || !game.known())
        return plain;
    if (evidence.ownUsed || (evidence.plainOther && !evidence.plainOwn))
        return ownName(plain, game);
    return plain;
}

std::string stateBaseFor(const std::string &plain, const StateIdentity &game, const std::string &statesDir,
                         const std::string &autoDir)
{
    if (plain.empty() || !game.known())
        return plain;
    NameEvidence evidence;
    const std::string own = ownName(plain, game);
    evidence.ownUsed =
        anyStateFile(own, statesDir, autoDir, [&](const std::string &file) { return ownFileUsed(file, game); });
    if (!evidence.ownUsed)
        anyStateFile(plain, statesDir, autoDir, [&](const std::string &file) {
            notePlainFile(file, game, evidence);
            return false;
        });
    return chooseName(plain, game, evidence);
}

std::string stateBaseIn(const std::vector<StateGame> &listing, const std::string &plain, const StateIdentity &game)
{
    if (plain.empty() || !game.known())
        return plain;
    const std::string own = ownName(plain, game);
    NameEvidence evidence;
    for (const StateGame &group : listing) {
        if (group.base != plain && group.base != own)
            continue;
        for (const StateInfo &state : group.states) {
            if (state.slot < -1 || state.slot >= kStateSlots)
                continue;
            if (group.base == own)
                evidence.ownUsed |= stateBelongs(state.owner, game);
            else if (state.owner.known())
                (stateBelongs(state.owner, game) ? evidence.plainOwn : evidence.plainOther) = true;
        }
    }
    return chooseName(plain, game, evidence);
}

std::string saveStemFor(const std::string &plain, const StateIdentity &game, const std::string &saveDir,
                        const std::string &fallbackDir)
{
    if (plain.empty() || !game.known())
        return plain;
    NameEvidence evidence;
    const std::string own = ownName(plain, game);
    for (const std::string *dir : {&saveDir, &fallbackDir})
        if (!dir->empty() && ownFileUsed(*dir + own + kSaveRamExt, game, saveRamBelongs))
            evidence.ownUsed = true;
    if (!evidence.ownUsed)
        for (const std::string *dir : {&saveDir, &fallbackDir})
            if (!dir->empty())
                notePlainFile(*dir + plain + kSaveRamExt, game, evidence, saveRamBelongs);
    const std::string chosen = chooseName(plain, game, evidence);
    if (evidence.ownUsed || evidence.plainOwn)
        return chosen;
    const std::string earlier = earlierBuildStem(plain, game, {&saveDir, &fallbackDir});
    return earlier.empty() ? chosen : earlier;
}

std::string overwriteRefusal(const std::string &path, const StateIdentity &game, BelongsRule rule)
{
    // A folder (or anything else that is not a file) in the file's place
    // cannot be written over at all: the write goes elsewhere, as for
    // another game's file, and what is there stays.
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info))
        return std::string();
    if (info.type == SDL_PATHTYPE_DIRECTORY)
        return "is a folder";
    if (info.type != SDL_PATHTYPE_FILE)
        return "is not a regular file";
    StateIdentity recorded;
    switch (readRecordOf(path, recorded)) {
    case RecordRead::None:
        return std::string();
    case RecordRead::Damaged:
        return "has a record that cannot be read, so it may be another game's";
    case RecordRead::Readable:
        break;
    }
    if (!game.known())
        return "is recorded for a game " + recordedGame(recorded) + " that this one cannot be told apart from";
    if (rule(recorded, game))
        return std::string();
    return "belongs to another game " + recordedGame(recorded);
}

}  // namespace lib
}  // namespace cx
