// Tracking the running game: its identification and load in rcheevos, the
// console memory map rcheevos reads, disc changes, the application's
// content, reset and state hooks, and the progress file beside each state.
#include "achievements/achievements.h"

#include "host/paths.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include "libretro/libretro.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cx {

namespace {

// rc_libretro's region callback carries no user data: the host of the map
// being built, set only while rc_libretro_memory_init runs.
CoreHost *g_regionHost = nullptr;

// Each region request is answered through the host in g_regionHost. Data and size start as null
// and 0, so an unset host or a region the host declines is reported as an empty region, not as
// values left from an earlier call.
void RC_CCONV regionInfo(uint32_t id, rc_libretro_core_memory_info_t *info)
{
    info->data = nullptr;
    info->size = 0;
    void *data = nullptr;
    size_t size = 0;
    if (g_regionHost && g_regionHost->memoryRegion(id, data, size)) {
        info->data = static_cast<uint8_t *>(data);
        info->size = size;
    }
}

// The companion path is the state path with ".rcp" appended, so "slot1.state" pairs with
// "slot1.state.rcp". Saving and loading both derive it here, so the two sides always agree on the
// name.
std::string progressPath(const std::string &statePath)
{
    return statePath + ".rcp";
}

}  // namespace

// The console is chosen by extension alone. A .cue, .chd or .cdi path counts as kJaguarCd, and
// anything else counts as kJaguar, including a path with no extension.
uint32_t Achievements::consoleId(const std::string &path) const
{
    const std::string ext = pathExt(path);
    return ext == "cue" || ext == "chd" || ext == "cdi" ? kJaguarCd : kJaguar;
}

// On the owning thread the live mountedPath is read directly. Any other thread reads the published
// snapshot under snapshotMutex instead. Without an app the result is empty, and every caller
// treats an empty path as nothing to track.
std::string Achievements::currentContentPath() const
{
    if (!app)
        return "";
    CoreHost &host = app->host;
    if (host.onOwner())
        return host.mountedPath;
    std::lock_guard<std::mutex> lock(host.snapshotMutex);
    return host.published.mountedPath;
}

void Achievements::beginLoad()
{
    // These checks are cheap early exits. The same conditions are tested again inside the queued
    // call, because client, enabled and the loaded game can change before coreCall runs it.
    if (!app || !clientExists() || !enabled)
        return;
    coreCall([this] {
        if (!client || !enabled)
            return;
        CoreHost &host = app->host;
        if (!hostGameLoaded(host))
            return;
        const std::string path = currentContentPath();
        if (path.empty())
            return;
        // Without a user a later sign-in starts the load.
        if (!rc_client_get_user_info(client) && !signingIn)
            return;
        // A previous game's "not tracking" mark is cleared here. It is set again only by the
        // .chd/.cdi refusal below, or by a failed load in loadDone.
        notTracking = false;
        const std::string ext = pathExt(path);
        if (ext == "chd" || ext == "cdi") {
            toast("RetroAchievements",
                  "Disc images in ." + ext + " format cannot be identified yet; use a .cue/.bin image.", 1, 7.0);
            statusText = "Not tracking this game: ." + ext + " discs cannot be identified (use .cue/.bin)";
            notTracking = true;
            return;
        }
        // The memory map is rebuilt before identification, so reads for the new game use this
        // content's regions. If the map fails, the load stops before gameLoading is set, leaving
        // no request in flight.
        rebuildMemory();
        if (!memoryReady) {
            toast("RetroAchievements", "The core did not publish a usable memory map.", 2, 6.0);
            return;
        }
        checkSettings();
        applyHardcore();
        // gameLoading stays true until AchCallbacks::loadDone clears it. onDiscChanged reads it to
        // decide between a media change and a fresh load.
        gameLoading = true;
        gameLoaded = false;
        // The bytes the core was given are hashed as they are: the
        // cartridge is not read from disc a second time.
        const uint8_t *data = host.contentBytes.empty() ? nullptr : host.contentBytes.data();
        rc_client_begin_identify_and_load_game(client, consoleId(path), path.c_str(), data,
                                               host.contentBytes.size(), AchCallbacks::loadDone, nullptr);
    });
}

namespace {

// The line is formatted into a 160-byte buffer, and snprintf truncates anything longer. For
// example, 3 of 10 achievements and 25 of 100 points gives "3 of 10 achievements unlocked, 25 of
// 100 points", with "  (hardcore)" appended in hardcore. A game with zero core achievements gets
// the fixed text instead.
std::string summaryLineOf(rc_client_t *client)
{
    const bool hardcore = rc_client_get_hardcore_enabled(client) != 0;
    rc_client_user_game_summary_t summary{};
    rc_client_get_user_game_summary(client, &summary);
    char line[160];
    if (summary.num_core_achievements > 0)
        snprintf(line, sizeof line, "%u of %u achievements unlocked, %u of %u points%s",
                 summary.num_unlocked_achievements, summary.num_core_achievements, summary.points_unlocked,
                 summary.points_core, hardcore ? "  (hardcore)" : "");
    else
        snprintf(line, sizeof line, "No achievements for this game yet.");
    return line;
}

}  // namespace

void RC_CCONV AchCallbacks::loadDone(int result, const char *errorMessage, rc_client_t *client, void *)
{
    Achievements *ach = Achievements::ofClient(client);
    if (!ach)
        return;
    ach->gameLoading = false;
    // An aborted load only clears gameLoading. gameLoaded, statusText and gameLoadFailed keep
    // their previous values.
    if (result == RC_ABORTED)
        return;
    ach->gameLoadFailed = result != RC_OK;
    if (result != RC_OK) {
        ach->gameLoaded = false;
        ach->notTracking = true;
        const std::string text = errorMessage && *errorMessage ? errorMessage : "unknown error";
        // RC_NO_GAME_LOADED is toasted at level 1 and every other failure at level 2. The error
        // text falls back to "unknown error" when rcheevos gives none or an empty one.
        ach->toast("RetroAchievements", text, result == RC_NO_GAME_LOADED ? 1 : 2, 6.0);
        ach->statusText = "Not tracking this game: " + text;
        ach->applyHardcore();
        return;
    }

    const rc_client_game_t *info = rc_client_get_game_info(client);
    // Even on RC_OK, a missing game info or a game id of 0 counts as not loaded.
    ach->gameLoaded = info && info->id != 0;
    ach->gameTitle = info && info->title ? info->title : "";
    const std::string line = summaryLineOf(client);
    ach->toast(ach->gameTitle.empty() ? "RetroAchievements" : ach->gameTitle, line, 1, 6.0, ach->gameIconUrl());
    ach->statusText = ach->gameTitle + ": " + line;
    ach->applyHardcore();
    // If hardcore is on and softcore play happened since the last clean boot, only resetRequested
    // is set here, along with a notice to the player.
    if (ach->gameLoaded && rc_client_get_hardcore_enabled(client) && ach->softcoreSinceBoot) {
        ach->resetRequested = true;
        ach->toast("Hardcore mode", "Restarting the game: a hardcore run must start from a clean boot.", 1, 6.0);
    }
}


std::string Achievements::summaryLine()
{
    // clientMutex is recursive, so a caller that already holds it can call this. Without a client
    // the result is an empty string.
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    return client ? summaryLineOf(client) : std::string();
}

void Achievements::refreshSummary()
{
    // Only a game's own line is rebuilt: a sign-in or failure text stays.
    if (!gameLoaded)
        return;
    // summaryLine returns empty without a client, which would leave just "Title: " here.
    statusText = gameTitle + ": " + summaryLine();
}

void Achievements::rebuildMemory()
{
    // The old map is destroyed first, so a failed init leaves memoryReady false and no stale
    // regions. When the core published no descriptors, a null map is passed and regionInfo remains
    // the only source of regions.
    memoryReady = false;
    rc_libretro_memory_destroy(&memory);
    if (!app)
        return;
    CoreHost &host = app->host;
    const std::string path = currentContentPath();
    const retro_memory_map *map = host.memoryMap.num_descriptors > 0 ? &host.memoryMap : nullptr;
    // g_regionHost is set only around this init call and cleared right after it, because
    // regionInfo is reached only through rc_libretro_memory_init.
    g_regionHost = &host;
    const int ok = rc_libretro_memory_init(&memory, map, regionInfo, consoleId(path));
    g_regionHost = nullptr;
    memoryReady = ok != 0;
}

uint32_t RC_CCONV AchCallbacks::readMemory(uint32_t address, uint8_t *buffer, uint32_t size, rc_client_t *client)
{
    Achievements *ach = Achievements::ofClient(client);
    // The result is the number of bytes placed in buffer. It is 0 when no map is ready.
    if (!ach || !ach->memoryReady)
        return 0;
    // Another thread never touches live memory while the emulation thread
    // may be writing it: the map says how much is there, the bytes read 0.
    if (ach->app && ach->app->emu.active() && !ach->app->emu.onEmuThread()) {
        // Only the size comes from the map. For example, a 4-byte read at an address with 2 bytes
        // left in its region zeroes 2 bytes and returns 2.
        uint32_t available = 0;
        if (!rc_libretro_memory_find_avail(&ach->memory, address, &available) || available == 0)
            return 0;
        const uint32_t count = std::min(size, available);
        memset(buffer, 0, count);
        // fetch_add returns the previous count, so only the first off-thread read is logged.
        if (ach->offThreadReads.fetch_add(1) == 0)
            fputs("[ra] address check off the emulation thread answered from the memory map\n", stderr);
        return count;
    }
    return rc_libretro_memory_read(&ach->memory, address, buffer, size);
}

void Achievements::onDiscChanged()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    if (!client || !app)
        return;
    const std::string path = currentContentPath();
    // An empty path or the path already tracked does nothing, so repeated notices for the same
    // disc are ignored. contentPath is updated before the request is made.
    if (path.empty() || path == contentPath)
        return;
    contentPath = path;
    // While a load is in flight or a game is loaded, rcheevos is told about a media change.
    // Otherwise a full identify-and-load starts.
    if (gameLoading || rc_client_get_game_info(client)) {
        rc_client_begin_change_media(client, path.c_str(), nullptr, 0, AchCallbacks::mediaChanged, nullptr);
        return;
    }
    notTracking = false;
    beginLoad();
}

void RC_CCONV AchCallbacks::mediaChanged(int result, const char *errorMessage, rc_client_t *client, void *)
{
    Achievements *ach = Achievements::ofClient(client);
    // Only failures are reported. A success or an aborted change leaves statusText as it was.
    if (!ach || result == RC_OK || result == RC_ABORTED)
        return;
    const std::string text = errorMessage && *errorMessage ? errorMessage : "the new disc could not be identified";
    // RC_HARDCORE_DISABLED is toasted at level 1 and other failures at level 2.
    ach->toast("RetroAchievements", text, result == RC_HARDCORE_DISABLED ? 1 : 2, 6.0);
    ach->statusText = "Disc change: " + text;
}

void Achievements::onContentLoaded()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    if (!client)
        return;
    generation.fetch_add(1);
    contentPath = currentContentPath();
    // A load is a clean start of the game.
    softcoreSinceBoot = false;
    // frameMark records the emulator's frame count at this clean start.
    if (app)
        frameMark = app->emu.framesRun.load();
    {
        std::lock_guard<std::mutex> presence(presenceMutex);
        presenceText.clear();
    }
    presenceFrames = 0;
    // Presence, trackers and challenges are emptied before beginLoad, so nothing from the previous
    // game survives into the new one.
    trackers.clear();
    challenges.clear();
    beginLoad();
    // In hardcore mode, a cheat reset is posted to the core for the newly loaded content.
    if (hardcoreActive())
        corePost([] { retro_cheat_reset(); });
}

void Achievements::onContentClosed()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    generation.fetch_add(1);
    // The flags are cleared and the memory map destroyed before the game is unloaded.
    // checkHardcoreTransition runs last, once every flag is already final.
    gameLoading = false;
    gameLoaded = false;
    memoryReady = false;
    rc_libretro_memory_destroy(&memory);
    {
        std::lock_guard<std::mutex> presence(presenceMutex);
        presenceText.clear();
    }
    presenceFrames = 0;
    trackers.clear();
    challenges.clear();
    progressText.clear();
    if (client)
        rc_client_unload_game(client);
    checkHardcoreTransition();
}

void Achievements::onReset()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    softcoreSinceBoot = false;
    if (app)
        frameMark = app->emu.framesRun.load();
    // rc_client_reset is called only when a game is loaded. softcoreSinceBoot and frameMark are
    // reset either way.
    if (client && rc_client_get_game_info(client))
        rc_client_reset(client);
}

void Achievements::onStateSaved(const std::string &statePath)
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    const std::string path = progressPath(statePath);
    // The size is 0 without a client or a loaded game. A failed serialization below neither writes
    // nor removes the companion, so an older one can remain.
    const size_t size = client && rc_client_get_game_info(client) ? rc_client_progress_size(client) : 0;
    if (size == 0) {
        // A companion left from an earlier save would restore progress that
        // this state never had.
        std::remove(path.c_str());
        return;
    }
    std::vector<uint8_t> bytes(size, 0);
    if (rc_client_serialize_progress_sized(client, bytes.data(), size) == RC_OK)
        writeFileAtomic(path, bytes.data(), size);
}

void Achievements::onStateLoaded(const std::string &statePath)
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    // Without a client or a loaded game, any companion file is ignored.
    if (!client || !rc_client_get_game_info(client))
        return;
    std::vector<uint8_t> bytes;
    // Without the progress of that moment the achievements start over as
    // after a boot rather than keep what the state never reached.
    if (!readFile(progressPath(statePath), bytes) ||
        rc_client_deserialize_progress_sized(client, bytes.data(), bytes.size()) != RC_OK)
        rc_client_reset(client);
}

}  // namespace cx
