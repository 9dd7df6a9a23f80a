// The content-server tabs (RomM and Tovik Server). A tab runs its network
// work as jobs on its own worker thread, one at a time, and decodes cover
// pictures on a second one; a finished job leaves one Result under the tab's
// mutex, which pump applies on the UI thread. Access tokens live only in
// memory and in the credential store, never in the settings handed to init
// nor in a log. The browser is the saved list of tabs with the "Add server"
// form of the "Server library" window.
#pragma once

#include "content_server/content_server.h"
#include "content_server/server_list.h"
#include "host/png_small.h"
#include "library/library_service.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cx {

class Config;

// The text of a fixed-size text field, which may lack its NUL.
template <size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Copies text into a fixed-size field, cut so its NUL always fits.
template <size_t N>
void fillField(char (&field)[N], const std::string &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The text a failed job leaves on its tab. Until the server has once
// answered a listing, a 404 means nothing at that address speaks the
// chosen protocol rather than a library or game that went away.
std::string tabErrorText(const std::string &error, tks::Protocol protocol, bool listedBefore);

// "1 game", "N games": the size of a tab's list.
std::string gameCountText(size_t count);

class ContentServerTab
{
public:
    // The system identifiers the "system" choice picks from: cartridges, CD.
    static const char *const kSystems[2];
    // How many covers stay uploaded, and how many games a list keeps.
    static constexpr size_t kMaxCovers = 64;
    static constexpr size_t kMaxGames = 10000;

    // A downloaded cartridge and IPS add-on waiting for a patched boot; the
    // add-on carries the expected base size, CRC32 and SHA-256 and its name.
    struct PatchLaunch {
        std::string cartridge;
        std::string patch;
        tks::Addon addon;
    };

    // The outcome of one job; only moved.
    struct Result {
        // Which job produced it.
        enum class Kind : int32_t {
            Libraries = 0,
            Games = 1,
            Addons = 2,
            Download = 3,
            AddonDownload = 4,
            Failed = 5,  // the job threw; only error is meaningful
        };
        Kind kind = Kind::Failed;
        std::vector<std::pair<std::string, std::string>> libraries;
        std::vector<tks::Game> games;
        std::string nextCursor;
        std::vector<tks::Addon> addons;
        std::optional<PatchLaunch> patch;
        std::string path;
        std::string error;
        bool more = false;  // the page continues the list
    };

    // One box-art cache entry; the first four members are what cover()
    // answers.
    struct Cover {
        int32_t state = 0;  // 0 nothing to show, 2 ready
        unsigned texture = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint64_t lastUse = 0;  // coverClock at the last use
    };

    // downloadDir: the folder downloads go below (data folder +
    // "content-server/"). Nothing runs until the first job.
    ContentServerTab(std::string name, std::string origin, tks::Protocol protocol, std::string downloadDir);
    ContentServerTab(const ContentServerTab &) = delete;
    ContentServerTab &operator=(const ContentServerTab &) = delete;
    // stop(): no job or cover thread outlives the tab, every texture is
    // released and a waiting result is dropped.
    ~ContentServerTab();

    // The job operations, UI thread. Each does nothing while a job runs or
    // with an index outside the current list.
    //
    // The libraries the token can read; a changed token also empties the
    // lists at once.
    void connect();
    // The first page of library `index` with searchText and system, or with
    // more the next page of the same library, search and system.
    void browse(int index, bool more);
    // Game `index` of games.
    void download(int index);
    // The add-ons of the selected game.
    void loadAddons();
    // An add-on of the selected game; with boot also the game itself, for a
    // patched boot (only an IPS patch of a cartridge).
    void downloadAddon(const tks::Addon &addon, bool boot);
    // The box art of game as a texture of the library's texture functions,
    // or a zero value while it is fetched or when there is none. Called for
    // every drawn row, every frame.
    LibraryService::Art cover(const tks::Game &game, const LibraryService &library);
    // Stops the cover thread and releases every cover texture.
    void clearCovers();
    // Cancels and waits for the running job, clears the covers and drops a
    // waiting result.
    void stop();
    // Applies a finished result, UI thread, once per frame.
    void pump();

    // Runs job on the worker unless a job is running.
    void start(std::function<Result()> job);
    // The account of the tab's credential-store entry.
    std::string credentialKey() const;
    void selectGame(int index);

    // What the cover job keeps of fetched bytes: PNG only, each edge 1..2048
    // by the header, shrunk to fit 128 x 128.
    static SmallPng decodeCover(const std::vector<uint8_t> &bytes);

    // The job bodies, on the worker; exceptions leave them.
    static Result connectJob(const tks::Client &client, const std::atomic<bool> *cancel);
    static Result browseJob(const tks::Client &client, const std::string &library, const std::string &search,
                            const std::string &systemId, const std::string &cursor, bool more,
                            const std::atomic<bool> *cancel);
    static Result addonsJob(const tks::Client &client, const tks::Game &game, const std::atomic<bool> *cancel);
    Result downloadJob(const tks::Client &client, const tks::Game &game);
    Result addonDownloadJob(const tks::Client &client, const tks::Game &game, const tks::Addon &addon, bool boot);
    // Stores done, then total.
    void progress(uint64_t done, uint64_t total);

    std::string name;
    std::string origin;
    tks::Protocol protocol;
    bool connectTried = false;  // the window connects a shown tab once
    bool listedOnce = false;    // the server answered a listing at least once
    std::string libraryId;      // of the library browsed last
    bool busy = false;          // a job was started and its result not applied
    bool downloading = false;   // that job is a game or add-on download
    bool rememberToken = true;
    bool launchRequested = false;  // downloadedPath waits to be opened
    int32_t libraryIndex = -1;
    int32_t gameIndex = -1;
    int32_t system = 0;  // index into kSystems
    char token[2048] = {};      // the token field, NUL-terminated
    char searchText[257] = {};  // the search field, NUL-terminated
    std::string status;
    std::string tokenStatus;
    std::string nextCursor;
    std::string downloadedPath;  // the file of the game downloaded last
    std::vector<std::pair<std::string, std::string>> libraries;  // identifier, name
    std::vector<tks::Game> games;
    std::vector<tks::Addon> addons;
    bool addonsLoaded = false;
    std::optional<PatchLaunch> pendingPatch;
    std::string downloadDir;  // never changes after construction
    std::string search;       // of the last browse
    std::string systemId;     // of the last browse
    std::string activeToken;  // what jobs send; connect copies token here
    // Box art by artwork path, at most kMaxCovers entries.
    std::map<std::string, Cover> covers;
    uint64_t coverClock = 0;
    // The release function of the last upload; every texture goes back
    // through it.
    std::function<void(unsigned)> releaseTexture;
    // The transport of every job's client (the HTTP layer; tests pass fakes).
    tks::Fetch fetch;

    // Shared with the threads: the cover thread reads coverCancel and fills
    // the three cover fields under mutex; the job thread reads cancel,
    // writes the progress counters and fills result under mutex.
    Worker coverWorker;
    std::atomic<bool> coverCancel{false};
    std::string coverKey;  // UI thread: artwork path of the fetch in flight
    int32_t coverWidth = 0;
    int32_t coverHeight = 0;
    // Engaged once a fetch ends, empty bytes when it found no picture.
    std::optional<std::vector<uint8_t>> coverPixels;
    Worker worker;
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> progressDone{0};
    std::atomic<uint64_t> progressTotal{0};
    std::mutex mutex;  // guards result and the three cover fields
    std::optional<Result> result;

private:
    // The client of one job, or nothing with the reason in status.
    std::optional<tks::Client> makeClient();
    void runJob(const std::function<Result()> &job);
    void postCover(const tks::Game &game);
    // Moves a fetched cover into the cache as a texture.
    void applyCover(const LibraryService &library);
};

class ContentServerBrowser
{
public:
    // At most this many tabs; names of 1 to kMaxName bytes.
    static constexpr size_t kMaxTabs = tks::kMaxSavedServers;
    static constexpr size_t kMaxName = tks::kMaxSavedName;

    ContentServerBrowser() = default;
    ContentServerBrowser(const ContentServerBrowser &) = delete;
    ContentServerBrowser &operator=(const ContentServerBrowser &) = delete;
    // Destroys the tabs in list order, each stopping its work first.
    ~ContentServerBrowser();

    // The credential-store service of every server's token.
    static std::string credentialService();

    // Loads the server tabs from "content_servers" (or the older
    // "tks.server." keys) with their stored tokens. dataDir ends with a
    // separator; keepSettings false (a later running copy) never writes the
    // settings or the credential store.
    void init(Config &config, const std::string &dataDir, bool keepSettings);
    // Writes the list and saves the settings file (only with keepSettings).
    void save();
    // A tab from the add form; a refusal goes to formMessage.
    bool add();
    // Removes a tab and its stored token; false (the tab stays) when the
    // store cannot erase it, or for an index past the end.
    bool forget(uint64_t index);
    // Stores or erases the tab's token as the tab asks; a refusal goes to
    // the tab's tokenStatus.
    void saveToken(ContentServerTab &tab);
    // Stops every tab's work; the tabs stay.
    void stop();
    // Whether some tab is downloading.
    bool anyDownloading() const;

    // The server-library window is shown (--show-window server-library).
    bool showServerLibrary = false;
    // The add form: 0 Tovik Server, 1 RomM (the numbering of tks::Protocol).
    int32_t formType = 0;
    char formName[kMaxName + 1] = {};
    char formAddress[512] = {};
    std::string formMessage;
    std::vector<std::unique_ptr<ContentServerTab>> tabs;
    Config *config = nullptr;
    std::string downloadDir;
    bool keepSettings = false;

private:
    // The tab with this origin and protocol, or null.
    const ContentServerTab *find(const std::string &origin, tks::Protocol protocol) const;
    // A new tab at the end of the list with its stored token read.
    ContentServerTab &append(const std::string &name, const std::string &origin, tks::Protocol protocol,
                             bool readToken);
};

}  // namespace cx
