// The games dashboard's service: fetches both consoles' games lists and the
// user's progress, merges the answers, keeps a copy on disk, hashes the
// library's cartridges on a thread of its own, matches the library, starts a
// matched game and runs the mock harness's "games:" steps.
#include "achievements/achievements.h"

#include "achievements/ach_dash_requests.h"
#include "host/paths.h"
#include "library/library_service.h"
#include "shell/app.h"

#include <rc_hash.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace cx {

namespace {

// Both consoles, always in this order.
constexpr uint32_t kDashConsoles[] = {Achievements::kJaguar, Achievements::kJaguarCd};
// A list older than a day is fetched again (once per run).
constexpr int64_t kGamesMaxAge = 86400;
// Larger files are no cartridge: never read for a hash.
constexpr uint64_t kHashMaxBytes = 16u << 20;
// The hashing thread publishes its hashes after this many files.
constexpr uint32_t kHashBatch = 8;

// Returns wall-clock seconds from std::time. The same scale is used for gamesTime and the cache
// timestamps.
int64_t dashNow()
{
    return (int64_t)std::time(nullptr);
}

// Whether the game's match still names the entry at its index.
bool dashMatchCurrent(const ra::GameEntry &game, const std::vector<lib::Entry> &entries)
{
    // A negative index means no match and gives false. The path comparison catches a library that
    // was reordered after matching.
    return game.libraryIndex >= 0 && (size_t)game.libraryIndex < entries.size() &&
           entries[(size_t)game.libraryIndex].file.path == game.libraryPath;
}

}  // namespace

void Achievements::gamesTabShown()
{
    if (!client || !app)
        return;
    // The disk cache is read only on the first showing. The flag is set first, so a cache that
    // fails to load is not retried.
    if (!gamesCacheLoaded) {
        gamesCacheLoaded = true;
        loadGamesCache();
    }
    // hashGeneration moves while the hashing thread works, so the tab rematches as new hashes
    // arrive, not only when the library changes.
    if (app->library.entriesVersion != libraryCount || matchedGeneration != hashGeneration.load())
        rematchLibrary();
    // A mock directory skips the network conditions. Otherwise nothing is fetched while art
    // downloads are off or HTTP is unavailable.
    if (mockDir.empty() && (!app->library.downloadArt.load() || !AchHttp::available()))
        return;
    // While either kind of request is in flight, a new request is not started.
    if (gamesPending > 0 || progressPending > 0)
        return;
    // gamesRequested stops a stale or empty list from being fetched again on every showing.
    // Progress is fetched only once the list is not being refreshed.
    if (!gamesRequested && (games.empty() || ra::gamesStale(gamesTime, dashNow(), kGamesMaxAge))) {
        refreshGames(false);
        return;
    }
    if (!progressRequested && !progressApplied && signedIn())
        fetchProgress();
}

void Achievements::refreshGames(bool)
{
    // A refresh is refused while any request is still pending, so the per-console maps are never
    // cleared under callbacks that have not yet answered.
    if (!client || gamesPending > 0 || progressPending > 0)
        return;
    if (!AchHttp::available() && mockDir.empty()) {
        gamesError = "This build has no HTTP support, so the games list cannot be fetched.";
        return;
    }
    gamesError.clear();
    gamesAborted = false;
    gamesByConsole.clear();
    gamesOk.clear();
    gamesRequested = true;
    // One request goes out per console, and each gameList answer decrements this count. The
    // console id travels as userdata, cast through uintptr_t, so the shared callback knows which
    // list it received.
    gamesPending = 2;
    coreCall([this] {
        if (client)
            for (const uint32_t console : kDashConsoles)
                ra::beginFetchGameList(client, console, AchGamesCallbacks::gameList, (void *)(uintptr_t)console);
    });
    // When signed in, progress is fetched alongside the list, so both pending counts are nonzero
    // until all four answers arrive.
    if (signedIn())
        fetchProgress();
}

void Achievements::fetchProgress()
{
    progressRequested = true;
    progressReceived = false;
    // userProgress is emptied before the two requests. Both answers merge into it by game id
    // through the shared allProgress callback.
    userProgress.clear();
    progressPending = 2;
    coreCall([this] {
        if (client)
            for (const uint32_t console : kDashConsoles)
                ra::beginFetchAllUserProgress(client, console, AchGamesCallbacks::allProgress, nullptr);
    });
}

void RC_CCONV AchGamesCallbacks::gameList(int result, const char *errorMessage,
                                          const std::vector<ra::GameEntry> *games, rc_client_t *client,
                                          void *userdata)
{
    Achievements *ach = Achievements::ofClient(client);
    if (!ach)
        return;
    const uint32_t console = (uint32_t)(uintptr_t)userdata;
    if (result == RC_OK && games) {
        ach->gamesByConsole[console] = *games;
        ach->gamesOk[console] = true;
    } else if (result == RC_ABORTED) {
        // An aborted request sets gamesAborted without touching gamesOk, which makes finishGames
        // skip the merge entirely.
        ach->gamesAborted = true;
    } else {
        ach->gamesOk[console] = false;
        // A failure overwrites any earlier gamesError. Only the latest message is kept.
        ach->gamesError = errorMessage && *errorMessage ? errorMessage : "the games list could not be fetched";
    }
    // The count is clamped at 0, and finishGames runs once, when the last answer arrives.
    if (--ach->gamesPending <= 0) {
        ach->gamesPending = 0;
        ach->finishGames();
    }
}

void RC_CCONV AchGamesCallbacks::allProgress(int result, const char *errorMessage,
                                             const std::map<uint32_t, ra::Progress> *progress, rc_client_t *client,
                                             void *)
{
    Achievements *ach = Achievements::ofClient(client);
    if (!ach)
        return;
    if (result == RC_OK && progress) {
        for (const auto &[id, p] : *progress)
            ach->userProgress[id] = p;
        ach->progressReceived = true;
    } else if (result != RC_ABORTED && ach->gamesError.empty()) {
        ach->gamesError =
            std::string("progress: ") + (errorMessage && *errorMessage ? errorMessage : "could not be fetched");
    }
    if (--ach->progressPending <= 0) {
        ach->progressPending = 0;
        ach->finishProgress();
    }
}

void Achievements::finishProgress()
{
    // Nothing is applied unless at least one console answered OK. progressApplied lets finishGames
    // reapply the progress to a newly merged list.
    if (!progressReceived)
        return;
    progressApplied = true;
    ra::applyProgress(games, userProgress);
}

void Achievements::finishGames()
{
    if (gamesAborted)
        return;
    std::vector<ra::GameEntry> merged;
    bool anyOk = false, allOk = true;
    // The merge follows kDashConsoles order. For example, Jaguar succeeds with 50 games while the
    // CD fetch fails with 12 cached CD games in the list: the merged list has 62 entries, allOk is
    // false, and gamesTime is not advanced, so the list stays stale.
    for (const uint32_t console : kDashConsoles) {
        const auto ok = gamesOk.find(console);
        if (ok != gamesOk.end() && ok->second) {
            const auto list = gamesByConsole.find(console);
            if (list != gamesByConsole.end())
                merged.insert(merged.end(), list->second.begin(), list->second.end());
            anyOk = true;
        } else {
            // A failed console keeps the games it had.
            for (const ra::GameEntry &game : games)
                if (game.consoleId == console)
                    merged.push_back(game);
            allOk = false;
        }
    }
    // When both consoles failed, the current list and its time are left untouched.
    if (!anyOk)
        return;
    games = std::move(merged);
    gamesFromCache = false;
    if (allOk) {
        gamesTime = dashNow();
        gamesError.clear();
    }
    if (progressApplied)
        ra::applyProgress(games, userProgress);
    // Setting all bits forces the next gamesTabShown to see a version mismatch, so the new list is
    // rematched and hashing is reconsidered.
    libraryCount = ~uint64_t(0);
    // Mock runs never write the cache. Only consoles that answered OK are written, each with
    // gamesTime, or the current time when none is set.
    if (!mockDir.empty() || !app)
        return;
    const std::string &dataDir = app->paths.dataDir;
    for (const uint32_t console : kDashConsoles) {
        const auto ok = gamesOk.find(console);
        if (ok == gamesOk.end() || !ok->second)
            continue;
        const auto list = gamesByConsole.find(console);
        const std::string text = ra::serializeGames(list != gamesByConsole.end() ? list->second
                                                                                 : std::vector<ra::GameEntry>(),
                                                    gamesTime != 0 ? gamesTime : dashNow());
        // A failed write is tried again by the next successful fetch.
        SDL_CreateDirectory((dataDir + "ra-cache").c_str());
        writeFileAtomic(ra::gamesCachePath(dataDir, console), text.data(), text.size());
    }
}

void Achievements::loadGamesCache()
{
    if (!mockDir.empty() || !app)
        return;
    std::vector<ra::GameEntry> loaded;
    int64_t oldest = 0;
    bool allRead = true;
    for (const uint32_t console : kDashConsoles) {
        size_t size = 0;
        // Each console's file is read separately. A missing or unreadable file marks the set
        // incomplete but still loads the other console.
        void *data = SDL_LoadFile(ra::gamesCachePath(app->paths.dataDir, console).c_str(), &size);
        if (!data) {
            allRead = false;
            continue;
        }
        std::vector<ra::GameEntry> entries;
        int64_t savedAt = 0;
        const bool ok = ra::deserializeGames(std::string(static_cast<const char *>(data), size), entries, savedAt);
        SDL_free(data);
        if (!ok) {
            allRead = false;
            continue;
        }
        for (ra::GameEntry &game : entries) {
            // consoleId is taken from the file the entries came from, not from its contents.
            game.consoleId = console;
            loaded.push_back(std::move(game));
        }
        // The oldest timestamp decides staleness. Files saved at 1000 and 5000 give gamesTime
        // 1000.
        if (oldest == 0 || savedAt < oldest)
            oldest = savedAt;
    }
    if (loaded.empty())
        return;
    games = std::move(loaded);
    gamesFromCache = true;
    // With one file missing the list counts as stale: it is fetched as soon
    // as the network may be used.
    gamesTime = allRead ? oldest : 0;
}

void Achievements::rematchLibrary()
{
    if (!app)
        return;
    const LibraryService &library = app->library;
    // Hashing is started only when the library's version changed. A change in hash generation
    // alone just rematches.
    if (library.entriesVersion != libraryCount)
        startHashing();
    libraryCount = library.entriesVersion;
    matchedGeneration = hashGeneration.load();
    const std::vector<lib::Entry> &entries = library.entries;
    std::vector<ra::LibItem> items;
    items.reserve(entries.size());
    {
        // hashMutex is held while reading libraryHashes, because the hashing thread writes the
        // map. BIOS entries are left out, and item.index keeps the position in library.entries.
        std::lock_guard<std::mutex> lock(hashMutex);
        for (size_t i = 0; i < entries.size(); ++i) {
            const lib::Entry &entry = entries[i];
            if (entry.section == lib::Bios)
                continue;
            ra::LibItem item;
            item.index = (uint32_t)i;
            item.disc = entry.section == lib::Cd;
            item.title = entry.title;
            item.datName = entry.datName;
            const auto hash = libraryHashes.find(entry.file.path);
            if (hash != libraryHashes.end())
                item.hash = hash->second;
            items.push_back(std::move(item));
        }
    }
    ra::matchLibrary(games, items);
    // Each match's path is recorded so that dashMatchCurrent can later detect a library that
    // moved.
    for (ra::GameEntry &game : games)
        game.libraryPath = game.libraryIndex >= 0 && (size_t)game.libraryIndex < entries.size()
                               ? entries[(size_t)game.libraryIndex].file.path
                               : std::string();
}

void Achievements::startHashing()
{
    // While a hashing pass runs, or during shutdown, no second thread is started.
    if (hashing.load() || !app || shuttingDown.load())
        return;
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(hashMutex);
        // Only cartridge entries without a stored hash are queued, each path once, even when the
        // library lists it twice.
        for (const lib::Entry &entry : app->library.entries)
            if (entry.section == lib::Cart && !libraryHashes.count(entry.file.path) &&
                std::find(paths.begin(), paths.end(), entry.file.path) == paths.end())
                paths.push_back(entry.file.path);
    }
    if (paths.empty())
        return;
    // Any earlier thread has already cleared hashing, so this join only reclaims a finished
    // thread. hashing is set before the new thread starts, so a second call returns early.
    if (hashThread.joinable())
        hashThread.join();
    hashing = true;
    hashCancel = false;
    hashThread = std::thread(&Achievements::hashFiles, this, std::move(paths));
}

void Achievements::hashFiles(std::vector<std::string> paths)
{
    uint32_t done = 0;
    for (const std::string &path : paths) {
        // Cancellation is checked between files, so a file that is already being hashed finishes
        // first.
        if (hashCancel.load() || shuttingDown.load())
            break;
        std::string hash;
        SDL_PathInfo info{};
        if (SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE && info.size <= kHashMaxBytes) {
            // The 33-byte buffer holds the 32-character hash and its terminator. Every file is
            // hashed as kJaguar.
            char text[33] = {};
            if (rc_hash_generate_from_file(text, kJaguar, path.c_str()))
                hash = text;
        }
        {
            std::lock_guard<std::mutex> lock(hashMutex);
            // Files that are not regular files, are larger than 16 MiB, or fail to hash are stored
            // with an empty hash. startHashing then skips them instead of retrying.
            libraryHashes[path] = hash;
        }
        // The generation advances after every 8 files and once more at the end, so a final partial
        // batch is also seen by gamesTabShown.
        if (++done % kHashBatch == 0)
            hashGeneration.fetch_add(1);
    }
    hashGeneration.fetch_add(1);
    // SDL keeps this thread's error text (a missing file sets one) until
    // told that the thread ends.
    SDL_CleanupTLS();
    hashing = false;
}

void Achievements::stopHashing()
{
    // hashCancel is set before the join, so the thread stops at its next file check.
    hashCancel = true;
    if (hashThread.joinable())
        hashThread.join();
}

void Achievements::dashSignedOut()
{
    // Progress is forgotten and progressRequested cleared, so the next showing after a sign-in
    // fetches it again. The games list itself is kept.
    userProgress.clear();
    progressReceived = false;
    progressRequested = false;
    progressApplied = false;
    sessionUnlocks.clear();
    for (ra::GameEntry &game : games) {
        game.progressKnown = false;
        game.unlocked = 0;
        game.unlockedHardcore = 0;
    }
}

void Achievements::playGame(const ra::GameEntry &game)
{
    // A negative index means the game has no library match, so there is nothing to launch.
    if (!app || game.libraryIndex < 0)
        return;
    const std::vector<lib::Entry> &entries = app->library.entries;
    if (dashMatchCurrent(game, entries)) {
        app->library.launch(entries[(size_t)game.libraryIndex], false);
        return;
    }
    // The library changed under the match: match again and launch only
    // what the game still matches.
    const uint32_t id = game.id, console = game.consoleId;
    libraryCount = ~uint64_t(0);
    rematchLibrary();
    for (const ra::GameEntry &now : games)
        if (now.id == id && now.consoleId == console) {
            if (dashMatchCurrent(now, entries))
                app->library.launch(entries[(size_t)now.libraryIndex], false);
            return;
        }
}

void Achievements::updateImageNetwork()
{
    // Images may use the network only when not mocking, when they are wanted, when HTTP is
    // available, when an app exists and when art downloads are on.
    images.networkAllowed = mockDir.empty() && imagesWanted && AchHttp::available() && app &&
                            app->library.downloadArt.load();
}

void Achievements::headlessGamesStep(const std::string &step, uint32_t frame)
{
    auto failure = [&](const std::string &message) {
        stepFailures.push_back("frame " + std::to_string(frame) + " [games:" + step + "]: " + message);
    };
    if (step == "refresh") {
        refreshGames(true);
        return;
    }
    unsigned wantGames = 0, wantProgress = 0;
    char extra = 0;
    // Exactly two fields must be read. With the trailing %c, a step such as "expect:3:1x" reads
    // three fields and is rejected as unknown.
    if (sscanf(step.c_str(), "expect:%u:%u%c", &wantGames, &wantProgress, &extra) != 2) {
        failure("unknown games step");
        return;
    }
    const size_t have = games.size();
    size_t withProgress = 0;
    // Only games whose progress is known and which have at least one unlock are counted.
    for (const ra::GameEntry &game : games)
        if (game.progressKnown && game.unlocked != 0)
            ++withProgress;
    // In-flight requests are reported first, then a games count mismatch with the current error
    // text, then an unlock count mismatch.
    if (gamesPending > 0 || progressPending > 0)
        failure("the requests are still in flight");
    else if (have != wantGames)
        failure("expected " + std::to_string(wantGames) + " games, have " + std::to_string(have) + " (" +
                gamesError + ")");
    else if (withProgress != wantProgress)
        failure("expected " + std::to_string(wantProgress) + " games with unlocks, have " +
                std::to_string(withProgress));
    else {
        printf("ra-step: frame %u games %zu, with progress %zu ok\n", frame, have, withProgress);
        fflush(stdout);
    }
}

}  // namespace cx
