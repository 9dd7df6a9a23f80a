// The library service's skeleton: start and stop, its settings, the status
// line, the launch events to the application and the per-frame pump.
#include "library/library_service.h"

#include "host/config.h"
#include "host/paths.h"
#include "shell/events.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_timer.h>

#include <stdio.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace cx {

const char kLibraryArtKey[] = "library.art";
const char kLibraryArtMirrorKey[] = "library.art_mirror";
const char kLibraryHideOnLaunchKey[] = "library.hide_on_launch";
const char kLibrarySizeKey[] = "library.size";
const char kLibrarySectionKey[] = "library.section";
const char kLibraryFavoritesShowKey[] = "library.favorites.show";
const char kLibraryRecentsShowKey[] = "library.recents.show";

namespace {

// Folders live under the numbered keys library.dir.0 to library.dir.31; start reads only these and
// saveSettings writes only these, so a list longer than 32 keeps just its first 32 once saved.
constexpr int kLibraryMaxFolders = 32;
// At most this many decoded art records become textures in one pump; the rest wait in order for
// later frames.
constexpr size_t kLibraryUploadsPerFrame = 4;
// trimStateThumbs acts only while more than this many state thumbnails are held, and then frees
// those idle for longer than kLibraryThumbIdleSec.
constexpr size_t kLibraryThumbSlotLimit = 96;
constexpr double kLibraryThumbIdleSec = 3.0;
// Once more than 192 art textures are live, trimArtTextures frees the least recently used ones
// down to 144, sparing any used within the last kLibraryArtSpareSec.
constexpr size_t kLibraryArtTextureLimit = 192;
constexpr size_t kLibraryArtTextureTrimTo = 144;
constexpr double kLibraryArtSpareSec = 1.0;
// A missing-art record that asks for a retry gets its slot's retryAt set this many seconds ahead.
constexpr double kLibraryArtRetrySec = 300.0;
// store.refresh runs at most once per this many seconds of nowSec.
constexpr double kLibraryUserCheckSec = 1.0;

const char kLibraryDbBase[] = "https://raw.githubusercontent.com/libretro/libretro-database/master/metadat/";
const char kLibraryQueueFull[] = "Could not start the game (event queue full)";

// The config key of folder position i, e.g. 3 gives "library.dir.3".
std::string libraryFolderKey(int i)
{
    return "library.dir." + std::to_string(i);
}

void libraryStartWorker(Worker &worker, const char *name)
{
    // Without the thread its jobs wait in the queue; the library still opens.
    try {
        worker.start();
    } catch (const std::exception &e) {
        fprintf(stderr, "[library] could not start the %s thread: %s\n", name, e.what());
    }
}

}  // namespace

// thumbBase, dbBase and mirrorBase start from defaults; start may replace mirrorBase from the
// config.
LibraryService::LibraryService() : thumbBase(lib::kThumbBase), dbBase(kLibraryDbBase), mirrorBase(lib::kMirrorBase) {}

// Raises the stop and cancel flags before stopping the workers, so a running scan sees the cancel
// instead of finishing; unlike stop, it frees no textures and saves no settings.
LibraryService::~LibraryService()
{
    raiseStop();
    scanWorker.stop();
    diskWorker.stop();
    netWorker.stop();
}

// A second call while started does nothing. The store, DATs and scan cache are loaded and
// reidentify runs before the workers start and rescan is queued, so entries from the cached scan
// exist before the fresh scan returns.
void LibraryService::start(const Paths &paths, Config &settings, bool openLibrary)
{
    if (started)
        return;
    config = &settings;
    dataDir = paths.dataDir;
    libraryDir = dataDir + "library/";
    dbDir = libraryDir + "db/";
    cachePath = libraryDir + "scan.tsv";
    // A folder that cannot be made leaves the downloads without a place;
    // the rest of the library works.
    SDL_CreateDirectory(dbDir.c_str());
    // SDL_GetBasePath may return null; programDbDir then stays empty.
    const char *base = SDL_GetBasePath();
    programDbDir = base ? std::string(base) + "libretro-db/" : std::string();

    folders.clear();
    // Empty keys are skipped, so gaps close up: keys 0 and 2 set give folders at positions 0 and
    // 1, which saveSettings later stores under keys 0 and 1.
    for (int i = 0; i < kLibraryMaxFolders; ++i) {
        const std::string folder = config->get(libraryFolderKey(i), std::string());
        if (!folder.empty())
            folders.push_back(folder);
    }
    downloadArt.store(config->getBool(kLibraryArtKey, true));
    // Only a stored key replaces the default mirror, even when the stored value is empty.
    if (config->has(kLibraryArtMirrorKey))
        mirrorBase = config->get(kLibraryArtMirrorKey, std::string());
    hideOnLaunch = config->getBool(kLibraryHideOnLaunchKey, true);
    tileScale = lib::clampTileScale(config->getFloat(kLibrarySizeKey, 1.0f));
    const int storedSection = config->getInt(kLibrarySectionKey, 0);
    const int storedFavorites = config->getInt(kLibraryFavoritesShowKey, 3);
    const int storedRecents = config->getInt(kLibraryRecentsShowKey, 3);
    // Stored values are clamped; a stored section of 9 becomes 5, which sets repaired and is
    // written back at the end of start.
    section = std::clamp(storedSection, 0, 5);
    favoritesShow = lib::clampShowAs(storedFavorites, 3);
    recentsShow = lib::clampShowAs(storedRecents, 3);
    // Values out of range are written back as the ones in use.
    const bool repaired = section != storedSection || favoritesShow != storedFavorites || recentsShow != storedRecents;

    systemDir = paths.systemDir;
    statesDir = paths.statesDir;
    instance = paths.instance;

    store.open(libraryDir + "user.tsv");
    loadDats();
    loadCache();
    reidentify();

    libraryStartWorker(scanWorker, "scan");
    libraryStartWorker(diskWorker, "disk");
    libraryStartWorker(netWorker, "network");
    started = true;
    texturesLive = true;
    // A launch noted before start is replayed only now that started is set; std::exchange leaves
    // launchedBeforeStart empty.
    if (!launchedBeforeStart.empty())
        noteLaunched(std::exchange(launchedBeforeStart, std::string()));
    rescan();
    // The library opens only when asked and at least one folder is configured.
    visible = openLibrary && !folders.empty();
    if (repaired)
        saveSettings();
}

// A pending zoom save (zoomSaveAt not 0) is written first. The workers are stopped before any
// texture is freed.
void LibraryService::stop()
{
    if (zoomSaveAt != 0)
        saveSettings();
    raiseStop();
    scanWorker.stop();
    diskWorker.stop();
    netWorker.stop();

    // Every worker has ended: nothing else touches the art table now.
    if (texturesLive && freeTexture) {
        // Art textures are freed only while texturesLive, which this clears; state thumbnails are
        // freed whenever freeTexture is set.
        for (auto &[key, slot] : slots)
            if (slot.texture != 0)
                freeTexture(slot.texture);
        texturesLive = false;
    }
    slots.clear();
    textureCount = 0;
    if (freeTexture) {
        for (auto &[path, thumb] : stateThumbs)
            if (thumb.texture != 0)
                freeTexture(thumb.texture);
    }
    stateThumbs.clear();
    started = false;
}

void LibraryService::raiseStop()
{
    // Under the mutex: a scan job that has just been taken off the queue
    // clears the cancel flag under it, and must not do so after this, or the
    // stop would wait for a whole scan of the folders.
    std::lock_guard<std::mutex> lock(mutex);
    // Both flags are set under the same lock; see the comment above.
    stopping.exchange(true);
    cancelScan.exchange(true);
}

// Clearing zoomSaveAt first keeps stop from saving again.
void LibraryService::saveSettings()
{
    zoomSaveAt = 0;
    if (!config)
        return;
    // Positions match key numbers after every save.
    for (int i = 0; i < kLibraryMaxFolders; ++i) {
        if ((size_t)i < folders.size())
            config->set(libraryFolderKey(i), folders[i]);
        else
            config->erase(libraryFolderKey(i));
    }
    config->setBool(kLibraryArtKey, downloadArt.load());
    config->setBool(kLibraryHideOnLaunchKey, hideOnLaunch);
    config->setFloat(kLibrarySizeKey, tileScale);
    config->setInt(kLibrarySectionKey, section);
    config->setInt(kLibraryFavoritesShowKey, favoritesShow);
    config->setInt(kLibraryRecentsShowKey, recentsShow);
    config->save();
}

void LibraryService::setStatus(const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex);
    statusText = text;
}

std::string LibraryService::status() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return statusText;
}

// Seconds since SDL started, moved by clockShift.
double LibraryService::nowSec() const
{
    return (double)SDL_GetTicks() / 1000.0 + clockShift.load();
}

// Busy while a download is counted or a network job is still queued.
bool LibraryService::netBusy() const
{
    return downloads.load() > 0 || netWorker.pending() > 0;
}

// A null data counts as failure without pushing. On false the caller still owns data and must free
// it; on true the event carries it.
bool LibraryService::pushLaunchEvent(uint32_t code, void *data, intptr_t data2)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)code;
    event.user.data1 = data;
    event.user.data2 = (void *)data2;
    if (data && SDL_PushEvent(&event))
        return true;
    // The window stays as it is, so the user still sees the library and why
    // nothing opened.
    setStatus(kLibraryQueueFull);
    return false;
}

// The path copy goes with the event; flag is sent as data2 1 or 0.
bool LibraryService::launch(const lib::Entry &entry, bool flag)
{
    char *path = SDL_strdup(entry.file.path.c_str());
    if (!pushLaunchEvent(kEventOpenFile, path, flag ? 1 : 0)) {
        SDL_free(path);
        return false;
    }
    if (hideOnLaunch)
        visible = false;
    return true;
}

// For a playlist the disc is discPath, or else the game of the state in that slot; the launch then
// targets the playlist member holding that disc, and returns false without an event when none
// matches.
bool LibraryService::launchState(const lib::Entry &entry, int32_t slot, const std::string &discPath)
{
    const lib::Entry *target = &entry;
    if (pathExt(entry.file.path) == "m3u") {
        std::string disc = discPath;
        if (disc.empty()) {
            const lib::StateGame *game = statesFor(entry);
            if (!game)
                return false;
            for (const lib::StateInfo &state : game->states) {
                if (state.slot == slot) {
                    disc = state.game;
                    break;
                }
            }
        }
        const auto member = std::find_if(members.begin(), members.end(), [&](const lib::Entry &m) {
            return m.playlist == entry.file.path && m.file.path == disc;
        });
        if (member == members.end())
            return false;
        target = &*member;
    }
    // The slot travels offset by 1000: slot 2 is sent as 1002.
    const intptr_t data2 = (intptr_t)slot + 1000;
    // A playlist member sends its playlist and disc together; the payload is deleted here if the
    // push fails.
    if (!target->playlist.empty()) {
        auto *payload = new PlaylistStateLaunch{target->playlist, target->file.path};
        if (!pushLaunchEvent(kEventOpenWithStatePrompt, payload, data2)) {
            delete payload;
            return false;
        }
    } else {
        char *path = SDL_strdup(target->file.path.c_str());
        if (!pushLaunchEvent(kEventOpenWithState, path, data2)) {
            SDL_free(path);
            return false;
        }
    }
    if (hideOnLaunch)
        visible = false;
    return true;
}

// Records queue under the mutex; uploadDecoded takes them oldest first on the pump.
void LibraryService::publish(Decoded &&record)
{
    std::lock_guard<std::mutex> lock(mutex);
    decoded.push_back(std::move(record));
}

// Everything handed over by other threads is taken in one lock and applied after it is released.
// When new DATs and a scan result arrive together, reidentify runs once, after files are replaced.
void LibraryService::pump()
{
    if (!started)
        return;
    thumbLoads = 0;
    const double now = nowSec();
    if (now >= nextUserCheck) {
        nextUserCheck = now + kLibraryUserCheckSec;
        store.refresh();
    }

    std::vector<std::string> takenFolders;
    std::vector<std::pair<std::string, std::string>> takenCovers;
    std::vector<lib::ScanFile> takenScan;
    bool scanTaken = false;
    bool takenDats = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        takenFolders.swap(pendingFolders);
        takenCovers.swap(pendingCovers);
        if (scanReady) {
            takenScan.swap(scanResult);
            scanReady = false;
            scanTaken = true;
        }
        takenDats = datsChanged;
        datsChanged = false;
    }

    for (const std::string &folder : takenFolders)
        addFolder(folder);
    for (const auto &[key, file] : takenCovers)
        setCoverKey(key, file);
    if (takenDats) {
        loadDats();
        if (!scanTaken)
            reidentify();
    }
    if (scanTaken) {
        files = std::move(takenScan);
        reidentify();
        // The status counts BIOS entries apart: 10 entries with 2 BIOS give "8 games, …, 2 BIOS /
        // system files".
        const size_t bios = (size_t)std::count_if(entries.begin(), entries.end(),
                                                  [](const lib::Entry &e) { return e.section == lib::Bios; });
        char text[128];
        snprintf(text, sizeof text, "%zu games, %zu identified, %zu BIOS / system files", entries.size() - bios,
                 identified, bios);
        std::lock_guard<std::mutex> lock(mutex);
        // A failure stays until something else replaces it.
        if (statusText.find("failed") == std::string::npos)
            statusText = text;
    }

    // New textures are uploaded before the trims, so a frame's uploads count toward the texture
    // limit.
    uploadDecoded();
    trimStateThumbs();
    trimArtTextures();
}

// The mutex is held through the whole batch, uploads included.
void LibraryService::uploadDecoded()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (decoded.empty())
        return;
    // The oldest records first; the rest stay in front of any published
    // meanwhile.
    const size_t count = std::min(decoded.size(), kLibraryUploadsPerFrame);
    std::vector<Decoded> batch(std::make_move_iterator(decoded.begin()),
                               std::make_move_iterator(decoded.begin() + (ptrdiff_t)count));
    decoded.erase(decoded.begin(), decoded.begin() + (ptrdiff_t)count);
    const double now = nowSec();
    for (Decoded &record : batch) {
        const auto it = slots.find(record.key);
        // A record whose slot is gone or was reassigned (generation changed) is dropped.
        if (it == slots.end() || it->second.generation != record.generation)
            continue;
        Slot &slot = it->second;
        // Pixels that do not fill the stated size would be read past their
        // end by the upload: such a record counts as missing art.
        const bool whole = record.width > 0 && record.height > 0 &&
                           record.pixels.size() / 4 / (size_t)record.width >= (size_t)record.height;
        if (!whole || !uploadTexture) {
            slot.state = 3;
            slot.retryAt = record.retry ? now + kLibraryArtRetrySec : 0.0;
            continue;
        }
        // The slot's old texture is freed and uncounted before the new one replaces it.
        if (slot.texture != 0) {
            if (freeTexture)
                freeTexture(slot.texture);
            slot.texture = 0;
            if (textureCount > 0)
                --textureCount;
        }
        const unsigned texture = uploadTexture(record.pixels.data(), record.width, record.height);
        if (texture == 0) {
            // No texture could be made: shown as missing, and not counted.
            slot.state = 3;
            slot.retryAt = 0.0;
            continue;
        }
        slot.texture = texture;
        slot.width = record.width;
        slot.height = record.height;
        slot.state = 2;
        slot.retryAt = 0.0;
        ++textureCount;
    }
}

void LibraryService::trimStateThumbs()
{
    // Above the limit, only thumbnails idle past kLibraryThumbIdleSec go, so the count can stay
    // above it.
    if (stateThumbs.size() <= kLibraryThumbSlotLimit)
        return;
    const double now = nowSec();
    for (auto it = stateThumbs.begin(); it != stateThumbs.end();) {
        if (now - it->second.lastUse > kLibraryThumbIdleSec) {
            if (it->second.texture != 0 && freeTexture)
                freeTexture(it->second.texture);
            it = stateThumbs.erase(it);
        } else {
            ++it;
        }
    }
}

void LibraryService::trimArtTextures()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (textureCount <= kLibraryArtTextureLimit)
        return;
    std::vector<std::pair<double, std::string>> used;
    for (const auto &[key, slot] : slots)
        if (slot.texture != 0)
            used.emplace_back(slot.lastUse, key);
    // Sorted by lastUse, oldest first. With 200 textures, at most 56 are freed, stopping early at
    // the first one used within the spare time.
    std::sort(used.begin(), used.end());
    const double now = nowSec();
    for (const auto &[lastUse, key] : used) {
        if (textureCount <= kLibraryArtTextureTrimTo || now - lastUse < kLibraryArtSpareSec)
            break;
        Slot &slot = slots[key];
        if (freeTexture)
            freeTexture(slot.texture);
        slot.texture = 0;
        // The freed slot drops back to state 0 and holds no texture.
        slot.state = 0;
        --textureCount;
    }
}

}  // namespace cx
