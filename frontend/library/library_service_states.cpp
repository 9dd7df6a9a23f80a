// The service's save-state views: a listing of the states folder at most a
// second old, the states of an entry (a playlist gathers its discs'), the
// entry of a group, deletion, and state thumbnails as textures with a budget
// of two loads per frame. UI thread only; no lock is taken.
#include "library/library_service.h"

#include "host/paths.h"
#include "host/png_read.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>

#include <algorithm>

namespace cx {

namespace {

constexpr double kStatesListingMaxAgeSec = 1.0;
constexpr int kStateThumbLoadsPerFrame = 2;
constexpr int kStateThumbMaxSide = 4096;
constexpr int32_t kStateThumbReady = 2;
constexpr int32_t kStateThumbMissing = 3;
constexpr int32_t kStateThumbLoading = 1;

LibraryService::Art stateThumbAnswer(const LibraryService::ThumbSlot &slot)
{
    LibraryService::Art art;
    art.state = slot.state;
    art.texture = slot.texture;
    art.width = slot.width;
    art.height = slot.height;
    return art;
}

// Reads the thumbnail's header size without decoding it, so that an image
// too large to show is refused before its pixels are inflated.
bool stateThumbFits(const std::string &path)
{
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io)
        return false;
    uint8_t head[24];
    const size_t got = SDL_ReadIO(io, head, sizeof head);
    SDL_CloseIO(io);
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (got < sizeof head || !std::equal(signature, signature + 8, head) ||
        !std::equal(head + 12, head + 16, (const uint8_t *)"IHDR"))
        return false;
    const uint32_t w = (uint32_t)head[16] << 24 | (uint32_t)head[17] << 16 | (uint32_t)head[18] << 8 | head[19];
    const uint32_t h = (uint32_t)head[20] << 24 | (uint32_t)head[21] << 16 | (uint32_t)head[22] << 8 | head[23];
    return w >= 1 && h >= 1 && w <= (uint32_t)kStateThumbMaxSide && h <= (uint32_t)kStateThumbMaxSide;
}

}  // namespace

const std::vector<lib::StateGame> &LibraryService::stateGames()
{
    const double now = nowSec();
    if (now - statesListedAt >= kStatesListingMaxAgeSec && !statesDir.empty()) {
        statesListedAt = now;
        stateListing = lib::listStatesFor(statesDir, instance);
        statesByEntry.clear();
    }
    return stateListing;
}

const lib::StateGame *LibraryService::statesFor(const lib::Entry &entry)
{
    const std::vector<lib::StateGame> &listing = stateGames();
    const std::string &path = entry.file.path;
    const bool playlist = pathExt(path) == "m3u";

    const auto cached = statesByEntry.find(path);
    if (cached != statesByEntry.end())
        return cached->second.states.empty() ? nullptr : &cached->second;

    // Per slot the newest of the game's own states under its plain or its
    // own name, as the running game finds them: states recorded for
    // another game of the same name are left out. For a playlist, each
    // disc's, with the state's game set to its disc.
    lib::StateGame gathered;
    gathered.base = pathStem(path);
    const auto gather = [&](const lib::Entry &game) {
        const std::string stem = pathStem(game.file.path);
        const lib::StateIdentity identity = lib::entryIdentity(game);
        for (lib::StateInfo &state : lib::ownStatesIn(listing, stem, identity)) {
            if (playlist)
                state.game = game.file.path;
            gathered.newest = std::max(gathered.newest, state.time);
            gathered.states.push_back(std::move(state));
        }
        if (!playlist)
            gathered.owner = identity;
    };
    if (!playlist) {
        gather(entry);
    } else {
        for (const lib::Entry &m : members)
            if (m.playlist == path)
                gather(m);
        std::sort(gathered.states.begin(), gathered.states.end(), [](const lib::StateInfo &a,
                                                                     const lib::StateInfo &b) {
            if (a.timeNs != b.timeNs)
                return a.timeNs > b.timeNs;
            return a.path < b.path;
        });
    }
    // An empty group is kept as well, so a game without states is not
    // gathered again every frame.
    lib::StateGame &stored = statesByEntry[path] = std::move(gathered);
    return stored.states.empty() ? nullptr : &stored;
}

bool LibraryService::statesNamedFor(const lib::StateGame &game, const lib::Entry &entry) const
{
    // Only a record tells whose states are: a group without one is never
    // given an entry by its name alone.
    if (entry.section == lib::Bios || !game.owner.known())
        return false;
    // A name saved apart counts as the name it was made from.
    std::string name = game.base, word;
    lib::freeNameOf(game.base, name, word);
    // The cheap tests first (every entry is asked for every group): the
    // group's name is the stem, or as long as the stem's own name.
    const std::string stem = pathStem(entry.file.path);
    if (name.compare(0, stem.size(), stem) != 0 ||
        (name.size() != stem.size() && name.size() != stem.size() + lib::kOwnNameTail))
        return false;
    const lib::StateIdentity identity = lib::entryIdentity(entry);
    if (!identity.known() || (name != stem && name != lib::ownName(stem, identity)))
        return false;
    return lib::stateBelongs(game.owner, identity);
}

const lib::Entry *LibraryService::entryForState(const lib::StateGame &game) const
{
    // The first entry whose states go under the group's name and whose game
    // the states are recorded for.
    for (const lib::Entry &entry : entries) {
        if (!statesNamedFor(game, entry))
            continue;
        if (pathExt(entry.file.path) != "m3u")
            return &entry;
        break;
    }
    // A disc of a playlist: the member carries the playlist the launch needs.
    for (const lib::Entry &member : members)
        if (statesNamedFor(game, member))
            return &member;
    return nullptr;
}

bool LibraryService::deleteState(const lib::StateInfo &info)
{
    const auto thumb = stateThumbs.find(info.path);
    if (thumb != stateThumbs.end()) {
        if (thumb->second.texture != 0 && freeTexture)
            freeTexture(thumb->second.texture);
        stateThumbs.erase(thumb);
    }
    const bool ok = lib::deleteState(info);
    statesByEntry.clear();
    stateListing = statesDir.empty() ? std::vector<lib::StateGame>() : lib::listStatesFor(statesDir, instance);
    statesListedAt = nowSec();
    return ok;
}

LibraryService::Art LibraryService::stateThumb(const lib::StateInfo &info)
{
    if (info.thumb.empty() || !uploadTexture) {
        Art none;
        none.state = kStateThumbMissing;
        return none;
    }
    ThumbSlot &slot = stateThumbs[info.path];
    slot.lastUse = nowSec();
    if (slot.state != 0 && slot.stamp == info.timeNs)
        return stateThumbAnswer(slot);
    if (thumbLoads >= kStateThumbLoadsPerFrame) {
        Art loading;
        loading.state = kStateThumbLoading;
        return loading;
    }
    ++thumbLoads;
    if (slot.texture != 0 && freeTexture)
        freeTexture(slot.texture);
    slot.state = kStateThumbMissing;
    slot.texture = 0;
    slot.stamp = info.timeNs;

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (stateThumbFits(info.thumb) && readPngRgba(info.thumb, rgba, width, height) && width >= 1 && height >= 1 &&
        width <= kStateThumbMaxSide && height <= kStateThumbMaxSide &&
        rgba.size() == (size_t)width * (size_t)height * 4) {
        slot.width = width;
        slot.height = height;
        slot.texture = uploadTexture(rgba.data(), width, height);
        if (slot.texture != 0)
            slot.state = kStateThumbReady;
    }
    return stateThumbAnswer(slot);
}

}  // namespace cx
