// The content-server tabs (RomM and Tovik Server). A tab runs its network
// work as jobs on its own worker thread, one at a time, and decodes cover
// pictures on a second one; a finished job leaves one Result under the tab's
// mutex, which pump applies on the UI thread. Access tokens live only in
// memory and in the credential store, never in the settings handed to init
// nor in a log. The browser's tab list and window are not in this build yet.
#pragma once

#include "content_server/content_server.h"
#include "library/library_service.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cx {

class Config;

class ContentServerTab
{
public:
    // Which job produced a Result.
    enum class ResultKind : int32_t {
        Libraries = 0,
        Page = 1,
        Addons = 2,
        Download = 3,
        AddonDownload = 4,
        Failed = 5,  // the job threw; only error is meaningful
    };

    // A downloaded cartridge and IPS add-on waiting for a patched boot; the
    // add-on carries the expected base size, CRC32 and SHA-256 and its name.
    struct PatchLaunch {
        std::string cartridge;
        std::string patch;
        tks::Addon addon;
    };

    // The outcome of one job; only moved.
    struct Result {
        ResultKind kind = ResultKind::Failed;
        std::vector<std::pair<std::string, std::string>> libraries;
        std::vector<tks::Game> games;
        std::string next;
        std::vector<tks::Addon> addons;
        std::optional<PatchLaunch> patch;
        std::string path;
        std::string error;
        bool append = false;
    };

    // A decoded cover waiting for upload: RGBA rows packed, 0 x 0 when the
    // server had no usable picture.
    struct CoverSlot {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
        bool ready = false;
    };

    // system: the system identifier the tab browses.
    ContentServerTab(std::string name, std::string origin, tks::Protocol protocol, std::string system);
    ContentServerTab(const ContentServerTab &) = delete;
    ContentServerTab &operator=(const ContentServerTab &) = delete;
    // Cancels and joins both threads; a waiting result is dropped.
    ~ContentServerTab();

    // The posting operations, UI thread; each does nothing while a job runs.
    void connect();
    // The first page of library `index` with the search text, or with more
    // the next page of the same library, system and search.
    void browse(int index, const std::string &searchText, bool more);
    void loadAddons();
    // Game `index` of games.
    void download(int index);
    // An add-on of the selected game; with boot also the game itself, for a
    // patched boot (only an IPS patch of a cartridge).
    void downloadAddon(const tks::Addon &addon, bool boot);
    // Decodes the cover of game on the cover thread into coverSlot.
    void postCover(const tks::Game &game);
    // Applies a finished result, UI thread, once per frame.
    void pump();

    // Runs job on the worker unless a job is running.
    void start(std::function<Result()> job);
    // The account of the tab's credential-store entry.
    std::string credentialKey() const;
    void selectGame(int index);

    // What the cover job keeps of fetched bytes: PNG only, each edge 1..2048
    // by the header, shrunk to fit 128 x 128.
    static CoverSlot decodeCover(const std::vector<uint8_t> &bytes);

    // The job bodies, on the worker; exceptions leave them.
    static Result connectJob(const tks::Client &client, const std::atomic<bool> *cancel);
    static Result browseJob(const tks::Client &client, const std::string &library, const std::string &search,
                            const std::string &system, const std::string &cursor, bool append,
                            const std::atomic<bool> *cancel);
    static Result addonsJob(const tks::Client &client, const tks::Game &game, const std::atomic<bool> *cancel);
    Result downloadJob(const tks::Client &client, const tks::Game &game);
    Result addonDownloadJob(const tks::Client &client, const tks::Game &game, const tks::Addon &addon, bool boot);
    // Stores done, then total.
    void progress(uint64_t done, uint64_t total);

    std::string name;
    std::string origin;
    tks::Protocol protocol;
    std::string system;
    std::string token;  // in memory only
    // The transport of every job's client.
    tks::Fetch fetch;

    // UI thread.
    bool busy = false;
    int selectedGame = -1;
    std::string status;
    std::vector<std::pair<std::string, std::string>> libraries;
    int libraryIndex = -1;
    std::string search;  // of the last browse
    std::vector<tks::Game> games;
    std::string next;
    std::vector<tks::Addon> addons;
    bool addonsLoaded = false;
    std::string launchPath;  // the file of the game downloaded last
    std::optional<PatchLaunch> pendingPatch;
    // Set once by the browser before any job runs.
    std::string downloadRoot;

    // Shared with the jobs.
    std::atomic<bool> cancel{false};
    std::atomic<bool> coverCancel{false};
    std::atomic<uint64_t> progressDone{0};
    std::atomic<uint64_t> progressTotal{0};
    std::mutex mutex;  // guards pending and coverSlot
    std::optional<Result> pending;
    CoverSlot coverSlot;

    // Last, so they stop before the members their jobs use go away.
    Worker worker;
    Worker coverWorker;

private:
    // The client of one job, or nothing with the reason in status.
    std::optional<tks::Client> makeClient();
    void runJob(const std::function<Result()> &job);
};

class ContentServerBrowser
{
public:
    // Loads the server tabs from the settings.
    void init(Config &config, const std::string &dataDir, bool keepSettings);
    // Stops every tab's work.
    void stop();

    // The server-library window is shown (--show-window server-library).
    bool showServerLibrary = false;
};

}  // namespace cx
