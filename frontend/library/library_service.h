// The game library's service object and the job-queue thread it runs its
// scans, cover decodes and downloads on. The service owns the folders,
// entries, art table and lists; its workers hand results over through the
// members under its mutex or through atomics, and pump applies them on the
// UI thread once per frame. Textures are made and freed only through the two
// functions the application installs, so there is no graphics code here.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/disc_identities.h"
#include "library/library.h"
#include "library/library_lists.h"
#include "library/library_worker.h"

struct SDL_Window;

namespace cx {

class Config;
struct Paths;

// The library's settings in the settings store, read by start and written by
// saveSettings (the folders are "library.dir." and a number). The mirror is
// only read: a thumbnail mirror's base address when one is stored.
extern const char kLibraryArtKey[];           // download box art
extern const char kLibraryArtMirrorKey[];
extern const char kLibraryHideOnLaunchKey[];
extern const char kLibrarySizeKey[];          // the tile scale
extern const char kLibrarySectionKey[];       // the tab shown
extern const char kLibraryFavoritesShowKey[]; // how Favorites show (lib::showAsLabel)
extern const char kLibraryRecentsShowKey[];   // how Recently played shows

// The payload of a state launch for a disc of a playlist ("CXQP"): made with
// new by the library, deleted by the application once it has read it.
struct PlaylistStateLaunch {
    std::string playlistPath;
    std::string discPath;
};

class LibraryService
{
public:
    // One entry of the art table, by cover key.
    struct Slot {
        int32_t state = 0; // 0 none, 1 loading, 2 ready, 3 missing
        unsigned texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        double lastUse = 0.0;     // nowSec of the latest request
        uint32_t generation = 0;  // raised when the art is invalidated
        double retryAt = 0.0;     // missing art is looked for again after this; 0 never
    };
    // What a decode or download job works on.
    struct ArtJob {
        std::string key;
        std::string title;
        std::string datName;
        lib::Section section = lib::Cart;
        uint32_t generation = 0;
    };
    // A finished decode on its way to the UI thread: RGBA rows back to back,
    // top row first; no pixels when the art is missing.
    struct Decoded {
        std::string key;
        uint32_t generation = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool retry = false; // missing only because a download failed a short while ago
        std::vector<uint8_t> pixels;
    };
    // The answer of an image lookup.
    struct Art {
        int32_t state = 0; // 0 none, 1 loading, 2 ready, 3 missing
        unsigned texture = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    // A tile as the library window last drew it, in screen coordinates.
    struct CoverTile {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        std::string coverKey;
        std::string title;
        std::string datName;
    };
    // What the cover dialog carries to coverDone, which frees it.
    struct CoverPick {
        LibraryService *service = nullptr;
        std::string key;
    };
    // What the folder dialog carries to folderDone, which frees it: the
    // failure notice's way to give the folder without a dialog.
    struct FolderPick {
        LibraryService *service = nullptr;
        std::string instead;
    };
    // The name the application's drop handling knows the tile by.
    using Tile = CoverTile;
    // A cached save-state thumbnail texture.
    struct ThumbSlot {
        int32_t state = 0; // 0 none, 2 ready, 3 missing
        unsigned texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        int64_t stamp = 0; // the state file's time in ns the slot was loaded for
        double lastUse = 0.0;
    };

    LibraryService();
    LibraryService(const LibraryService &) = delete;
    LibraryService &operator=(const LibraryService &) = delete;
    // Ends the workers; saves nothing and frees no texture (stop does).
    ~LibraryService();

    // Reads the folders and settings, shows the cached list, starts the
    // workers and the first scan. A second call while started does nothing;
    // it never fails.
    void start(const Paths &paths, Config &config, bool openLibrary);
    // Writes a pending zoom save, ends the workers and frees every texture.
    void stop();
    // Tells every job to end: sets stopping and cancels the scan.
    void raiseStop();
    // Writes the library settings (folders renumbered from 0) and saves.
    void saveSettings();
    // The display settings back to their defaults (art download and hide on
    // launch on, tile size 1.0, the Cartridges tab, Favorites and Recently
    // played shown as 3), then saveSettings; the folders stay.
    void resetDisplaySettings();
    // The status line; any thread.
    void setStatus(const std::string &text);
    std::string status() const;
    // Seconds since SDL started: the clock of every library timer.
    double nowSec() const;
    // Downloads are in flight or network jobs are queued or running.
    bool netBusy() const;
    // Asks the application to open the entry's file ("CXQG"); the flag is
    // passed through as data2. Whether the event was queued.
    bool launch(const lib::Entry &entry, bool flag);
    // Asks the application to open the entry's game and load a state:
    // "CXQP" with the playlist and the disc for a disc of a playlist, else
    // "CXQS" with the file; data2 holds slot + 1000. For a playlist entry the
    // disc is discPath, else the one the slot's state was saved with;
    // nothing is sent when that disc is not one of the playlist's. Whether
    // an event was queued.
    bool launchState(const lib::Entry &entry, int32_t slot, const std::string &discPath);
    // The per-frame step on the UI thread: applies what the workers and
    // dialogs produced, uploads up to 4 covers and trims the texture caches.
    void pump();

    // Queues a finished decode for the UI thread; any thread.
    void publish(Decoded &&record);

    // Folder scan and scan cache (library_service_scan.cpp). rescan cancels
    // a running scan and queues a new one; its result reaches files through
    // pump. The folder operations save the settings and rescan.
    void rescan();
    void loadCache();
    void saveCache(const std::vector<lib::ScanFile> &files);
    void addFolderDialog(SDL_Window *window);
    static void folderDone(void *userdata, const char *const *filelist, int filter);
    void addFolder(const std::string &path);
    void removeFolder(unsigned long long index);

    // DAT files (library_dats.cpp). Loads the cartridge and the disc DAT,
    // each from the downloaded copy in dbDir unless the copy in programDbDir
    // has a later version; a file without games counts as missing.
    void loadDats();
    // Downloads both DATs anew on the network worker; the status line tells
    // how it went, and the next pump reloads what was stored. Nothing before
    // start.
    void updateDatabase();
    // "none", or the DAT's version, ", ", its number of games and " titles".
    std::string cartDatInfo() const;
    std::string discDatInfo() const;

    // Identification (library_service_identify.cpp): rebuilds the entries
    // and playlist members from files and the DATs; copies a BIOS entry into
    // the system folder, never over an existing file, and reports the
    // outcome on the status line.
    void reidentify();
    bool installBios(const lib::Entry &entry);

    // Save-state views (library_service_states.cpp), on the UI thread.
    // Pointers and references stay valid until the next stateGames,
    // statesFor or deleteState, or the next rebuild of the entries.
    // The states folder as this copy sees it, listed again when the
    // listing is a second old or older.
    const std::vector<lib::StateGame> &stateGames();
    // The states of an entry's game, null when it has none: per slot the
    // newest of its own states under the file stem or the game's own name
    // (lib::ownStatesIn, as the running game finds them), or for a
    // playlist those of all its discs (each state's game set to its disc),
    // newest first.
    const lib::StateGame *statesFor(const lib::Entry &entry);
    // The entry a group of states belongs to: an ordinary entry whose states
    // go under the group's name and whose game the group's record names,
    // else such a playlist member; null when none, and always for states
    // without a record (their name alone does not tell whose they are).
    const lib::Entry *entryForState(const lib::StateGame &game) const;
    // Deletes the state with its companions, frees its thumbnail and lists
    // again at once; whether the state file was removed.
    bool deleteState(const lib::StateInfo &info);
    // The state's thumbnail as a texture: at most two loads per frame (1,
    // loading, for the others); a missing, undecodable or oversized image
    // is 3 until the state file changes.
    Art stateThumb(const lib::StateInfo &info);

    // The tile under a screen point of a grid drawn within the last two
    // frames; null when none (library_service_view.cpp).
    const CoverTile *tileAt(float x, float y, int frame) const;
    // Box art (library_art.cpp). art answers from memory and queues a
    // decode when the art is not loaded (or missing and due for another
    // look); decodeJob runs on the disk worker, fetchJob on the network
    // worker, and their results reach the textures through pump.
    Art art(const lib::Entry &entry);
    // The art was asked for within the last 5 s; any thread.
    bool wanted(const std::string &key) const;
    void decodeJob(const ArtJob &job);
    void fetchJob(const ArtJob &job, const std::string &kind, unsigned long long source);
    // Entries of the section whose art is missing or waiting for a retry.
    size_t missingArt(lib::Section section) const;
    // Forgets one cover key's art: texture freed, generation raised.
    void invalidateArt(const std::string &key);
    // Switching on forgets missing art and failed downloads (not the miss
    // markers); either way the settings are saved.
    void setDownloadArt(bool on);

    // Custom covers (library_custom_covers.cpp), on the UI thread.
    bool hasCustomCover(const lib::Entry &entry) const;
    void removeCover(const lib::Entry &entry);
    void setCoverDialog(SDL_Window *window, const lib::Entry &entry);
    static void coverDone(void *userdata, const char *const *filelist, int filter);
    // Sets a custom cover from a PNG file, stored unchanged; false, with the
    // reason on the status line, when it was not taken.
    bool setCoverKey(const std::string &key, const std::string &pngPath);
    bool setCover(const lib::Entry &entry, const std::string &pngPath);
    // Schedules a settings save 600 ms after the latest zoom change.
    void zoomChanged();
    // Saves the settings once a scheduled save is due; once per frame.
    void flushZoom();

    // Favourites and recently played (library_service_lists.cpp), on the UI
    // thread. The queries read the lists in memory and never the file;
    // every change is written at once, and a failed write is reported on
    // the status line. BIOS files are never favourites.
    bool isFavorite(const lib::Entry &entry) const;
    bool isRecent(const lib::Entry &entry) const;
    void setFavorite(const lib::Entry &entry, bool on);
    void removeRecent(const lib::Entry &entry);
    bool clearRecents();
    // Records a play of a game the application opened, however it was
    // opened: the library entry of that file (the same path, else the same
    // file under another path), or, while the library has no entries, the
    // path itself titled by its stem. A game opened before start (from the
    // command line) is recorded by start; nothing after stop.
    void noteLaunched(const std::string &path);
    // Resolves the lists against the entries again when the lists or the
    // entries changed since the last time.
    void resolveLists();
    // The resolved favourites (by title) and recents (latest play first);
    // fetch them again each frame, the rows point into the entry list.
    const std::vector<lib::Resolved> &favoriteEntries();
    const std::vector<lib::Resolved> &recentEntries();

    // Members in declaration order. UI: used on the UI thread only; fixed:
    // written by start before the workers run, then only read.
    std::function<unsigned(const void *, int, int)> uploadTexture; // UI
    std::function<void(unsigned)> freeTexture;                     // UI
    std::string thumbBase;  // fixed
    std::string dbBase;     // fixed
    std::string mirrorBase; // fixed
    bool visible = false;
    bool hideOnLaunch = true;
    bool focusSearch = false;
    std::atomic<bool> downloadArt{true};
    float tileScale = 1.0f;
    int gridFrame = -1000;
    int section = 0;
    std::string systemDir;
    std::vector<CoverTile> tiles;
    int tilesFrame = -1000;
    int favoritesShow = 3;
    int recentsShow = 3;
    int instance = 1;
    std::string dataDir;      // fixed
    std::string libraryDir;   // fixed
    std::string dbDir;        // fixed
    std::string cachePath;    // fixed
    std::string programDbDir; // fixed
    std::string statesDir;    // fixed
    Config *config = nullptr; // not owned
    bool started = false;
    std::string launchedBeforeStart; // noteLaunched's path before start, recorded by start
    bool texturesLive = false;
    std::vector<std::string> folders;
    std::vector<lib::ScanFile> files;
    std::vector<lib::Entry> members;
    std::vector<lib::Entry> entries;
    lib::Dat cartDat;
    lib::Dat cdDat;
    size_t identified = 0;
    // Guarded by mutex, from here to mirrorMisses (except zoomSaveAt).
    std::map<std::string, Slot> slots;
    size_t textureCount = 0;
    mutable std::mutex mutex;
    std::vector<Decoded> decoded;
    std::vector<lib::ScanFile> scanResult;
    bool scanReady = false;
    uint64_t scanSerial = 0; // the latest rescan's number
    std::vector<std::string> pendingFolders;
    std::vector<std::pair<std::string, std::string>> pendingCovers;
    bool datsChanged = false;
    std::string statusText;
    uint64_t zoomSaveAt = 0; // UI: SDL tick in ms of a deferred settings save, 0 none
    std::map<std::string, double> fetchFailures;
    std::set<std::string> mirrorMisses;
    std::atomic<bool> stopping{false};
    std::atomic<bool> cancelScan{false};
    std::atomic<bool> scanning{false};
    std::atomic<uint64_t> scanDone{0};
    std::atomic<uint64_t> scanTotal{0};
    std::atomic<int> downloads{0};
    // Seconds added to nowSec, so that tests can let the library's timers
    // run out without waiting; 0 in the program.
    std::atomic<double> clockShift{0.0};
    lib::UserStore store;
    uint32_t entriesVersion = 1;
    uint32_t resolvedStoreVersion = 0;
    uint32_t resolvedEntriesVersion = 0;
    std::vector<lib::Resolved> favorites;
    std::vector<lib::Resolved> recents;
    double nextUserCheck = 0.0;
    // The state-game listing (named apart from the stateGames operation that
    // lists again when it is old).
    std::vector<lib::StateGame> stateListing;
    std::map<std::string, lib::StateGame> statesByEntry;
    double statesListedAt = -1000.0;
    std::map<std::string, ThumbSlot> stateThumbs;
    int thumbLoads = 0;
    // The identities of discs opened without an entry of the library's,
    // computed as its scan would; any thread, working before start too.
    DiscIdentities discIdentities;
    // Last, so they are destroyed first.
    Worker scanWorker;
    Worker diskWorker;
    Worker netWorker;

private:
    bool pushLaunchEvent(uint32_t code, void *data, intptr_t data2);
    // The entry's states go under the group's name and are of its game.
    bool statesNamedFor(const lib::StateGame &game, const lib::Entry &entry) const;
    void uploadDecoded();
    void trimStateThumbs();
    void trimArtTextures();
};

}  // namespace cx
