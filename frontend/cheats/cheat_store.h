// The community cheat store: ready-made cheat packs, one per cartridge
// revision, listed in a JSON index ("manifest.json") below one base address.
// The index and the packs are fetched on the store's job thread; the UI
// thread applies the results once per frame (pump), keeps the installed packs
// in the store folder with a sidecar naming the index entry each pack was
// verified against, and answers the Cheats window per cartridge.
#pragma once

#include "cheats/cheats.h"
#include "host/config.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cx {

// The download limits: a pack file and the manifest.
inline constexpr uint32_t kCheatPackMaxBytes = 65536;
inline constexpr uint32_t kCheatManifestMaxBytes = 262144;

// One pack as the store's index describes it.
struct PackMeta {
    std::string crc32;  // the cartridge revision: 8 upper-case hexadecimal digits
    std::string title;  // the entry's title, else its name, else crc32
    std::string name;
    // Below the base address: 1 to 128 of letters, digits, '-', '.', '/',
    // '_', no leading '/' and no "..".
    std::string file;
    std::string sha256;  // 64 lower-case hexadecimal digits
    std::string updated;
    std::string credit;
    uint32_t bytes = 0;  // 1 to 65536
    uint32_t cheats = 0;
    uint32_t writes = 0;
    bool partial = false;  // some cheats of the source did not convert
    bool exceeds_core_limit = false;  // all cheats together write more than the core keeps
    std::vector<std::pair<std::string, std::string>> notes;  // (setting, reason)
    std::vector<std::string> messages;  // at most 8, each 1 to 200 bytes
    std::string raw;  // the whole entry as compact JSON in key order: the sidecar's text
};

// Reads a manifest. True: packs holds the accepted entries in order (the
// first of each crc32) and error is empty. False: error says why, starting
// "Store manifest not understood", and packs is untouched.
bool parseManifest(const std::string &text, std::vector<PackMeta> &packs, std::string &error);
// Reads a sidecar; false (meta untouched) unless it is one accepted entry.
bool parsePackMeta(const std::string &text, PackMeta &meta);
// Checks a downloaded pack against its index entry and the cartridge; error
// is set only on failure.
bool verifyPack(const PackMeta &meta, uint32_t crc, const std::string &text, std::string &error);

// One GET of a store file for the store's fetch: no token, redirects allowed.
// False with the transport's text ("request failed" when it has none) or
// "HTTP " + status for any status but 200. cancel may be null.
bool downloadStoreFile(const std::string &url, uint64_t limit, std::string &body, std::string &error,
                       const std::atomic<bool> *cancel);

class CheatStore
{
public:
    // What the jobs share with the store; every field but stopped only under
    // mutex.
    struct Shared {
        struct Result {
            uint8_t kind = 0;  // 0 install, 1 manifest
            bool ok = false;
            std::string message;  // the failure text
            std::string text;  // the manifest as downloaded, or the verified pack
            std::vector<PackMeta> packs;  // manifest: the accepted entries
            PackMeta meta;  // install: the entry the pack was verified against
            uint32_t crc = 0;  // install: the cartridge
        };

        std::mutex mutex;
        std::condition_variable cond;  // notified at every job's end
        std::deque<Result> results;  // finished, not yet pumped
        uint32_t active = 0;  // jobs started and not yet finished
        std::atomic<bool> stopped{false};  // once set, no job starts or delivers
        int32_t event = 0;  // pending game event: 0 none, 1 loaded, 2 closed
        uint32_t eventCrc = 0;
    };

    // What the store folder holds for one cartridge.
    struct Installed {
        bool present = false;  // the pack file could be read
        bool valid = false;  // its sidecar was read and accepted
        bool modified = false;  // the pack's SHA-256 differs from the sidecar's
        PackMeta meta;  // from the sidecar; empty unless valid
    };

    enum class PackState : int {
        NoGame = 0,
        NotCartridge = 1,
        DownloadsOff = 2,
        Checking = 3,
        NotOffered = 4,
        Available = 5,
        Current = 6,
        UpdateAvailable = 7,
        Withdrawn = 8,
        Edited = 9,
    };

    using Fetch = std::function<bool(const std::string &url, uint64_t limit, std::string &body, std::string &error)>;

    // Each may be empty: no fetch means no downloads, no post runs jobs on
    // the calling thread, no downloadsAllowed means downloads are off, no
    // clock reads the C library's time.
    Fetch fetch;
    std::function<void(std::function<void()>)> post;
    std::function<bool()> downloadsAllowed;
    std::function<int64_t()> clock;
    std::function<void(const std::string &)> notify;

    std::string dir;  // the store folder; once set, ends with a separator
    std::string baseUrl;  // always ends with '/'
    std::string message;  // the last failure, or the last install's success
    // Why the address asked for was not taken; empty when it was. It leads
    // every message of the manifest checks, so a failure of the built-in
    // store does not hide it.
    std::string addressNotice;
    std::map<uint32_t, PackMeta> offers;
    bool manifestKnown = false;
    mutable std::map<uint32_t, Installed> installedCache;
    bool busy = false;  // a job was dispatched and its result not pumped
    bool checking = false;  // the same for a manifest fetch
    uint32_t pendingCrc = 0;  // the cartridge of the install in flight
    Config *config = nullptr;  // from the last windowOpened
    uint32_t gameCrc = 0;
    bool gameKnown = false;
    bool announced = false;
    uint32_t turnedOff = 0;  // enabled pack cheats the last update turned off
    std::shared_ptr<Shared> shared;

    CheatStore();
    ~CheatStore();
    CheatStore(const CheatStore &) = delete;
    CheatStore &operator=(const CheatStore &) = delete;

    // The store folder and the cached index in it.
    void setDir(const std::string &path);
    std::string packsDir() const;
    std::string chtPath(uint32_t crc) const;
    std::string sidecarPath(uint32_t crc) const;
    // The cached record of the cartridge, read from the folder the first time.
    const Installed &info(uint32_t crc) const;
    // Dispatches the install job; false with the reason in message.
    bool install(uint32_t crc);

    // An https address, or http on the loopback only; empty keeps the
    // built-in address.
    void setBaseUrl(const std::string &url);
    // The flag a download watches to end early once the store stops.
    const std::atomic<bool> *cancelFlag() const;
    void dispatch(std::function<void()> job);
    void startManifestFetch();
    void checkNow();
    void windowOpened(uint32_t crc, Config &settings);
    void refresh(uint32_t crc);
    const PackMeta *offered(uint32_t crc) const;
    const PackMeta *installed(uint32_t crc) const;
    PackState state(uint32_t crc) const;
    bool remove(uint32_t crc, CheatManager &manager);

    // Thread-safe: record a game event for the next pump.
    void postGameLoaded(uint32_t crc);
    void postGameClosed();
    void gameLoaded(uint32_t crc, const CheatManager &manager);
    void gameClosed();

    void announce(const CheatManager &manager);
    void afterApply(const CheatManager &manager);
    // Applies the pending game event and every finished result.
    void pump(CheatManager &manager);
    // No job starts or delivers from now on; waits a bounded time for the
    // running one.
    void stop();

private:
    int64_t now() const;
    void applyManifest(Shared::Result &result);
    void applyInstall(Shared::Result &result, CheatManager &manager);
    // The address notice, then text (either may be empty).
    std::string withAddressNotice(const std::string &text) const;
};

// A running job's hold on the shared state: destroying it, normally or while
// unwinding, delivers the result unless the store stopped.
struct JobSlot {
    std::shared_ptr<CheatStore::Shared> shared;
    CheatStore::Shared::Result result;

    JobSlot(std::shared_ptr<CheatStore::Shared> state, uint8_t kind, uint32_t crc);
    ~JobSlot();
    JobSlot(const JobSlot &) = delete;
    JobSlot &operator=(const JobSlot &) = delete;
};

}  // namespace cx
