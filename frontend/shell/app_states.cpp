// Save-state slots: ten numbered slots saved and loaded by hand and one
// automatic slot written when a game is left and offered back when it is
// opened again. Each state has a PNG thumbnail of the frame it was saved at
// beside it, and a record of the game it is of: states are named after the
// game's name, which another game (a patched copy, a file of the same name
// in another folder) may share. A game whose plain name's states are
// another game's keeps its own under a name of its own (lib::stateBaseFor),
// a state of another game is never offered, listed or loaded as this
// game's, and none is ever written over. Everything here runs on the UI
// thread; the state itself is written and read by the core host on the
// thread that owns the core.
#include "shell/app.h"

#include "host/png_write.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_filesystem.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace cx {

namespace {

constexpr int32_t kAutoSlot = -1;

const char *const kHardcoreRefusal = "Hardcore mode: loading save states is disabled";
const double kOtherGameSeconds = 5.0;
const char *const kDiscRefusal = "Could not mount the state disc";
// Said of a state loaded whose record is there but cannot be read (empty or
// damaged): the next save will not write over it for the same reason.
const char *const kUnreadableRecord = "its record cannot be read: it may be another game's of this name";

bool recordUnreadable(const std::string &state)
{
    lib::StateIdentity recorded;
    return lib::readRecordOf(state, recorded) == lib::RecordRead::Damaged;
}

// The core host's names of the loaded game: live on the thread that owns
// the core (or when none does), else as last published.
std::string hostDisplayName(CoreHost &host)
{
    if (host.onOwner())
        return host.displayName;
    std::lock_guard<std::mutex> lock(host.snapshotMutex);
    return host.published.displayName;
}

std::string hostMountedPath(CoreHost &host)
{
    if (host.onOwner())
        return host.mountedPath;
    std::lock_guard<std::mutex> lock(host.snapshotMutex);
    return host.published.mountedPath;
}

// The file's modification time (SDL time); 0 when it is not a readable file.
int64_t modifiedTime(const std::string &path)
{
    SDL_PathInfo info;
    if (path.empty() || !SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE)
        return 0;
    return (int64_t)info.modify_time;
}

// The identity of content bytes in memory (a patched image).
lib::StateIdentity identityOfBytes(const std::vector<uint8_t> &bytes, const std::string &ips, const std::string &name)
{
    lib::StateIdentity identity;
    if (bytes.empty())
        return identity;
    identity.crc = lib::crc32Update(0, bytes.data(), bytes.size());
    identity.size = bytes.size();
    identity.ips = ips;
    identity.name = name;
    return identity;
}

// A disc's identity as the library's entry for it (or for the playlist that
// lists it) knows its first track; unknown without such an entry.
lib::StateIdentity listedDiscIdentity(const LibraryService &library, const std::string &path)
{
    for (const std::vector<lib::Entry> *list : {&library.entries, &library.members})
        for (const lib::Entry &entry : *list)
            if (entry.file.path == path && entry.section != lib::Bios)
                return lib::entryIdentity(entry);
    return lib::StateIdentity();
}

// A content file's identity: a disc's first track as the library's entry
// knows it, else as computed when it was opened or put in the drive (reading
// a disc image whole takes too long for this thread); any other file from
// its bytes; unknown when neither can be had.
lib::StateIdentity identityOfFile(const LibraryService &library, const std::string &path)
{
    lib::StateIdentity identity;
    if (path.empty())
        return identity;
    if (lib::isDiscExt(pathExt(path))) {
        identity = listedDiscIdentity(library, path);
        if (!identity.known())
            library.discIdentities.result(path, identity);
        return identity;
    }
    std::vector<uint8_t> bytes;
    if (!ips::readBounded(path, ips::kMaxBaseFile, bytes))
        return identity;
    return identityOfBytes(bytes, std::string(), path);
}

// Where a save goes and what the player is told of it.
struct SaveTarget {
    std::string path;   // empty: no name at all could take it
    std::string moved;  // the notice of a save that went elsewhere than its slot's file
    std::string kept;   // the copy kept of a file without a record, or empty
    bool apart = false; // a free name: found again this session only
};

// A save goes to the file the slot's readers find (else where the game's
// name puts it). When the last guard refuses that file the save goes under
// the game's own name, and when that is refused too, or the game is not
// known, under a free name; the refused file is never touched. A file
// without a record that a known game's save would replace is kept first,
// and one that cannot be kept is not replaced.
SaveTarget saveTarget(App &app, int32_t slot, const std::string &plain)
{
    const lib::StateIdentity &game = app.stateIdentity();
    const std::string first = app.statePath(slot);
    SaveTarget target;
    const auto takes = [&](const std::string &path, std::string &why) {
        why = lib::overwriteRefusal(path, game);
        if (!why.empty())
            return false;
        if (!game.known() || !lib::needsKeeping(path))
            return true;
        target.kept = lib::keepStateCopy(path);
        if (target.kept.empty())
            why = "has no record and could not be kept aside";
        return !target.kept.empty();
    };
    std::string refused, why;
    if (takes(first, refused)) {
        target.path = first;
        return target;
    }
    const std::string folder = pathDir(first);
    const std::string own = game.known() ? lib::ownName(plain, game) : std::string();
    if (!own.empty() && folder + lib::stateFileName(own, slot) != first &&
        takes(folder + lib::stateFileName(own, slot), why))
        target.path = folder + lib::stateFileName(own, slot);
    if (target.path.empty()) {
        const std::string base = lib::freeStateName(own.empty() ? plain : own, lib::kApartWord, folder, slot);
        if (base.empty())
            return target;
        target.path = folder + lib::stateFileName(base, slot);
        target.apart = true;
    }
    target.moved = lib::stateLabel(slot) + " saved as " + lib::baseName(target.path) + ": " + lib::baseName(first) +
                   " " + refused + "; it is kept";
    return target;
}

ThumbTextures thumbTextures(VideoOut &video)
{
    ThumbTextures textures;
    textures.create = [&video](const uint8_t *rgba, int width, int height) {
        return video.createTextureRGBA(rgba, width, height);
    };
    textures.destroy = [&video](uint32_t texture) { video.destroyTexture(texture); };
    return textures;
}

}  // namespace

std::string App::slotFile(int32_t slot)
{
    if (slot < kAutoSlot)
        return {};
    // Taken first: a changed disc forgets the saves that went apart.
    const lib::StateIdentity &game = stateIdentity();
    std::vector<std::string> files = lib::slotFiles(hostDisplayName(host), game, slotFolder(slot), slot);
    const auto apart = statesApart.find(slot);
    if (apart != statesApart.end())
        files.push_back(apart->second);
    return lib::newestOwnFile(files, game);
}

std::string App::slotFolder(int32_t slot) const
{
    return slot == kAutoSlot ? lib::autoStatesDir(paths.statesDir, paths.instance) : paths.statesDir;
}

std::string App::statePath(int32_t slot)
{
    if (slot < kAutoSlot)
        return {};
    const std::string found = slotFile(slot);
    return !found.empty() ? found : slotFolder(slot) + lib::stateFileName(stateBase(), slot);
}

std::string App::thumbPath(int32_t slot)
{
    return lib::thumbBeside(statePath(slot));
}

std::string App::stateBase()
{
    const lib::StateIdentity &game = stateIdentity();
    const std::string plain = hostDisplayName(host);
    if (!stateBaseChosen || plain != stateBasePlain) {
        stateBasePlain = plain;
        stateBaseName =
            lib::stateBaseFor(plain, game, paths.statesDir, lib::autoStatesDir(paths.statesDir, paths.instance));
        stateBaseChosen = true;
    }
    return stateBaseName;
}

std::string App::stateBaseOf(const std::string &file)
{
    return lib::stateBaseFor(pathStem(file), identityOfFile(library, file), paths.statesDir,
                             lib::autoStatesDir(paths.statesDir, paths.instance));
}

lib::StateIdentity App::openedIdentity(const std::string &file, const std::vector<uint8_t> *image,
                                       const std::string &label)
{
    if (image)
        return identityOfBytes(*image, label, file);
    if (!lib::isDiscExt(pathExt(file)))
        return identityOfFile(library, file);
    // A disc the library does not list is checksummed afresh on the disc
    // identities' thread; the load waits for it before it names the save
    // RAM, so nothing is written before the identity is known.
    const lib::StateIdentity listed = listedDiscIdentity(library, file);
    if (!listed.known())
        library.discIdentities.request(file);
    return listed;
}

bool App::takeDiscIdentity(const std::string &file, bool wait, lib::StateIdentity &identity)
{
    lib::DiscHashFailure failure = lib::DiscHashFailure::None;
    const DiscIdentities::State state = wait ? library.discIdentities.wait(file, identity, &failure)
                                             : library.discIdentities.result(file, identity, &failure);
    if (state == DiscIdentities::State::Pending)
        return false;
    if (state == DiscIdentities::State::Failed && discsToldUnidentified.insert(file).second)
        toast("Could not identify " + pathStem(file) + " (" +
                  (failure == lib::DiscHashFailure::Unreadable ? "its first track could not be read"
                                                               : "its first track gives no checksum") +
                  "): its states and saves cannot be told from another game's of the same name",
              8.0, 2);
    return true;
}

void App::noteStateIdentity(const lib::StateIdentity &opened, const std::string &openedFile)
{
    const std::string mounted = hostMountedPath(host);
    stateOwnerMounted = mounted;
    stateBaseChosen = false;
    statesApart.clear();
    stateOwnerPending = false;
    lib::StateIdentity owner = opened;
    // A disc checksummed at its open: the load has waited for it already.
    if (!owner.known() && !openedFile.empty())
        takeDiscIdentity(openedFile, true, owner);
    if (mounted == openedFile) {
        stateOwner = owner;
        return;
    }
    // Another disc (of a playlist, as the library or the playlist's own
    // checksum knows it), or one that nothing has checksummed yet.
    stateOwner = identityOfFile(library, mounted);
    lib::StateIdentity computed;
    if (!stateOwner.known() && lib::isDiscExt(pathExt(mounted)) &&
        library.discIdentities.result(mounted, computed) == DiscIdentities::State::None) {
        library.discIdentities.request(mounted);
        stateOwnerPending = true;
    }
}

const lib::StateIdentity &App::stateIdentity(bool wait)
{
    // A patched image has no second disc; a playlist's next disc is its own game.
    const std::string mounted = hostMountedPath(host);
    if (mounted != stateOwnerMounted && !patchedCart)
        noteStateIdentity(lib::StateIdentity(), std::string());
    if (stateOwnerPending && takeDiscIdentity(stateOwnerMounted, wait, stateOwner)) {
        stateOwnerPending = false;
        stateBaseChosen = false;
    }
    return stateOwner;
}

bool App::slotExists(int32_t slot)
{
    return hostGameLoaded(host) && !slotFile(slot).empty();
}

int64_t App::slotTime(int32_t slot)
{
    return modifiedTime(statePath(slot));
}

const SlotThumb *App::slotThumb(int32_t slot)
{
    if (!hostGameLoaded(host) || !imguiUp || slot < kAutoSlot)
        return nullptr;
    const std::string state = slotFile(slot);
    if (state.empty())
        return nullptr;
    return lookupSlotThumb(slotThumbs, slot, lib::thumbBeside(state), thumbTextures(video));
}

void App::invalidateThumbs()
{
    // Textures exist only while Dear ImGui (and its OpenGL context) is up.
    ThumbTextures textures = thumbTextures(video);
    clearSlotThumbs(slotThumbs, imguiUp ? textures.destroy : nullptr);
}

bool App::saveState(int32_t slot, bool quiet, const EmuThread::GiveUp &giveUp)
{
    if (!hostGameLoaded(host)) {
        if (!quiet)
            toast("No game loaded", 3.0, 1);
        return false;
    }
    EmuThread::GiveUp predicate = giveUp;
    if (!predicate) {
        if (debug.halted) {
            if (!quiet)
                toastHalted();
            return false;
        }
        predicate = haltGiveUp();
    }
    if (slot < kAutoSlot)
        return false;

    // Chosen afresh: another running copy may have saved since. A disc put
    // in the drive is identified before anything is written for it.
    stateIdentity(true);
    stateBaseChosen = false;
    const SaveTarget target = saveTarget(*this, slot, hostDisplayName(host));
    if (target.path.empty()) {
        const std::string text =
            lib::stateLabel(slot) + " was not saved: no name is free for it beside " + lib::baseName(statePath(slot));
        fprintf(stderr, "[app] %s\n", text.c_str());
        toast(text, kOtherGameSeconds, 3);
        return false;
    }
    if (!target.kept.empty()) {
        fprintf(stderr, "[app] %s had no record; kept as %s\n", lib::stateLabel(slot).c_str(), target.kept.c_str());
        if (!quiet)
            toast("The earlier " + lib::stateLabel(slot) + " state had no record; it is kept as " +
                      lib::baseName(target.kept),
                  4.0, 1);
    }
    const std::string path = target.path;
    const std::string thumb = lib::thumbBeside(path);
    // The automatic folder of a later instance is made on first use; the
    // states folder itself may have been removed since start-up.
    SDL_CreateDirectory(pathDir(path).c_str());

    std::string error;
    bool saved = false;
    std::vector<uint32_t> shot;
    uint32_t shotWidth = 0, shotHeight = 0;
    const bool ran = runOnCore(
        [&] {
            saved = host.saveStateToFile(path, error);
            if (!saved)
                return;
            // The frame of the saved state, copied on the thread that saved
            // it, before another frame can replace it.
            uint32_t width = 0, height = 0;
            const uint32_t *pixels = nullptr;
            uint64_t serial = 0;
            if (host.frame(width, height, pixels, serial) && width != 0 && height != 0 &&
                host.framePixels.size() >= (size_t)width * height) {
                shot.assign(pixels, pixels + (size_t)width * height);
                shotWidth = width;
                shotHeight = height;
            }
            achievements.onStateSaved(path);
        },
        predicate);

    if (ran && saved) {
        // The state is this game's from now on, whoever's it was before.
        lib::writeStateRecord(path, stateIdentity());
        // Written beside and renamed into place: a failed write leaves the
        // old thumbnail, never a partial one.
        if (!shot.empty())
            writePngXrgb(thumb, shot.data(), shotWidth, shotHeight);
        ThumbTextures textures = thumbTextures(video);
        dropSlotThumb(slotThumbs, slot, imguiUp ? textures.destroy : nullptr);
        if (target.apart)
            statesApart[slot] = path;
        // Where a save went elsewhere is told even for the automatic state.
        if (!target.moved.empty())
            toast(target.moved, kOtherGameSeconds, 2);
        else if (!quiet)
            toast("State saved to " + lib::stateLabel(slot), 3.0, 1);
        return true;
    }
    if (!quiet) {
        if (ran)
            toast("Save state failed: " + error, 4.0, 3);
        else
            toastHalted();
    } else if (slot == kAutoSlot) {
        // The automatic state is written quietly, but its loss is told: the
        // next start will offer no resume. Told, not waited on: a quit goes on.
        const std::string why = ran ? error : "the game did not take the save in time";
        fprintf(stderr, "[app] the automatic state was not saved: %s\n", why.c_str());
        toast("The automatic state was not saved: " + why, kOtherGameSeconds, 3);
    }
    return false;
}

bool App::autoSave(const EmuThread::GiveUp &giveUp)
{
    if (headless)
        return false;
    if (!hostGameLoaded(host) || hostMountedPath(host).empty())
        return false;
    const bool netplayActive = netplay.role.load() != NetOff;
    if (!lib::shouldAutoSave(settings.resumeMode, achievements.hardcoreActive(), netplayActive, runSeconds(),
                             host.watchdogCount.load() != 0))
        return false;
    return saveState(kAutoSlot, true, giveUp);
}

bool App::stateLoadRefused()
{
    if (!hostGameLoaded(host)) {
        toast("No game loaded", 3.0, 1);
        return true;
    }
    if (debug.halted) {
        toastHalted();
        return true;
    }
    if (achievements.hardcoreActive()) {
        toast(kHardcoreRefusal, 3.5, 2);
        return true;
    }
    return false;
}

bool App::loadState(int32_t slot)
{
    if (stateLoadRefused() || slot < kAutoSlot)
        return false;
    stateIdentity(true);
    const std::string label = lib::stateLabel(slot);
    const std::string path = statePath(slot);
    if (!fileExists(path)) {
        toast(label + " is empty", 3.0, 1);
        return false;
    }
    return loadStateAt(path, label);
}

bool App::loadStateFile(const std::string &path, const std::string &label)
{
    if (stateLoadRefused())
        return false;
    if (!fileExists(path)) {
        toast(label + " is gone", 3.0, 1);
        return false;
    }
    return loadStateAt(path, label);
}

bool App::loadStateAt(const std::string &path, const std::string &label)
{
    lib::StateIdentity recorded;
    if (!lib::stateFileBelongs(path, stateIdentity(), &recorded)) {
        toast(lib::stateRefusal(recorded), kOtherGameSeconds, 2);
        return false;
    }

    const bool unreadable = recordUnreadable(path);

    std::string error;
    bool loaded = false;
    const bool ran = runOnCore(
        [&] {
            loaded = host.loadStateFromFile(path, error);
            if (!loaded)
                return;
            audio.clear();
            cheatsAfterStateLoad(*this);
            achievements.onStateLoaded(path);
        },
        haltGiveUp());
    if (!ran) {
        toastHalted();
        return false;
    }
    if (!loaded) {
        toast("Load state failed: " + error, 4.0, 3);
        return false;
    }
    debug.viewSerial.fetch_add(1);
    if (unreadable)
        toast("State loaded from " + label + "; " + kUnreadableRecord, kOtherGameSeconds, 2);
    else
        toast("State loaded from " + label, 3.0, 1);
    return true;
}

bool App::mountStateDisc(const std::string &disc)
{
    runOnCore(
        [&] {
            const CoreHost::DiscInfo info = host.discInfo();
            for (size_t i = 0; i < info.paths.size(); ++i) {
                if (info.paths[i] != disc)
                    continue;
                host.discSetIndex((unsigned)i);
                host.discSetEject(false);
                return;
            }
        },
        haltGiveUp());
    host.pinSnapshot();
    followDiscSwap();
    return !disc.empty() && hostMountedPath(host) == disc;
}

void App::openAndLoadState(const std::string &contentPath, int32_t slot, const std::string &disc)
{
    if (contentPath.empty() || slot < kAutoSlot)
        return;
    const std::string file = absolutePath(contentPath);
    if (achievements.hardcoreActive()) {
        toast(kHardcoreRefusal, 3.5, 2);
        return;
    }
    if (slot >= 0)
        currentSlot = slot;

    // The game of the state runs: a plain (unpatched) session whose mounted
    // disc or opened file is the path.
    const auto running = [this, &file] {
        return !patchedCart && hostGameLoaded(host) && (hostMountedPath(host) == file || host.loadedPath() == file);
    };
    // The state's disc is in the drive, mounted first when it is not.
    const auto onStateDisc = [this, &disc] {
        if (disc.empty() || disc == hostMountedPath(host) || mountStateDisc(disc))
            return true;
        toast(kDiscRefusal, 3.5, 2);
        return false;
    };

    if (running()) {
        if (onStateDisc())
            loadState(slot);
        return;
    }

    launchNoResume = true;
    handleDrop(file);
    launchNoResume = false;
    if (running() && onStateDisc()) {
        pendingLoad.active = true;
        pendingLoad.slot = slot;
    }
    // The load waits two frames from now, after the open and the mount.
    pendingLoad.frameMark = emu.framesRun.load() + 2;
    pendingLoad.countdown = 2;
}

void App::offerResume()
{
    if (headless)
        return;
    const std::string mounted = hostMountedPath(host);
    if (mounted.empty())
        return;

    // The automatic state of the mounted disc, or for a playlist the newest
    // automatic state of any of its discs: each disc's state carries that
    // disc's name, so the latest progress may belong to another disc than
    // the one a new open mounts.
    const std::string autoDir = lib::autoStatesDir(paths.statesDir, paths.instance);
    std::string name = hostDisplayName(host);
    std::string disc;
    std::string offered = slotFile(kAutoSlot);
    bool exists = !offered.empty();
    int64_t time = exists ? modifiedTime(offered) : 0;
    host.noteWaitingRead("contentPath");
    if (pathExt(host.loadedPath()) == "m3u") {
        for (const std::string &other : host.discInfo().paths) {
            if (other.empty() || other == mounted)
                continue;
            const lib::StateIdentity identity = identityOfFile(library, other);
            const std::string otherState =
                lib::newestOwnFile(lib::slotFiles(pathStem(other), identity, autoDir, kAutoSlot), identity);
            if (otherState.empty())
                continue;
            const int64_t otherTime = modifiedTime(otherState);
            if (exists && otherTime <= time)
                continue;
            exists = true;
            time = otherTime;
            name = pathStem(other);
            disc = other;
            offered = otherState;
        }
    }
    // A state without a record may be another game's of the same name: the
    // prompt says so.
    lib::StateIdentity recorded;
    const bool unrecorded = exists && !lib::readStateRecord(offered, recorded);
    const bool unreadable = exists && recordUnreadable(offered);

    const int32_t action = lib::resumeAction(settings.resumeMode, achievements.hardcoreActive(),
                                             netplay.role.load() != NetOff, exists);
    if (action == 1) {
        if (!disc.empty() && !mountStateDisc(disc)) {
            toast(kDiscRefusal, 3.5, 2);
            return;
        }
        // The open road has set the frame mark.
        pendingLoad.active = true;
        pendingLoad.slot = kAutoSlot;
        pendingLoad.countdown = 2;
    } else if (action == 2) {
        resumePrompt = ResumePrompt();
        resumePrompt.open = true;
        resumePrompt.slot = kAutoSlot;
        resumePrompt.time = time;
        resumePrompt.name = name;
        resumePrompt.disc = disc;
        resumePrompt.unrecorded = unrecorded;
        resumePrompt.recordUnreadable = unreadable;
    }
}

void App::answerResume(bool yes, bool always)
{
    if (!resumePrompt.open)
        return;
    const ResumePrompt prompt = resumePrompt;
    resumePrompt = ResumePrompt();
    if (!yes)
        return;
    if (always) {
        settings.resumeMode = 2;
        saveConfig();
    }
    if (!prompt.disc.empty() && prompt.disc != hostMountedPath(host) && !mountStateDisc(prompt.disc)) {
        toast(kDiscRefusal, 3.5, 2);
        return;
    }
    loadState(kAutoSlot);
}

}  // namespace cx
