// The picture cache of the achievements interface (avatars, game icons and
// badges). A caller asks for a URL in every frame that draws it and gets what
// the cache holds at once; a missing picture is loaded on the cache's worker,
// from its file in "ra-cache/" or downloaded (and kept there as sent), then
// decoded and shrunk. pump turns a few finished loads per frame into
// textures and frees the least recently drawn when too many are held.
#pragma once

#include "host/http.h"
#include "library/library_service.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cx::ra {

class ImageCache
{
public:
    struct Options {
        uint64_t maxTextures = 256;
        int32_t maxEdge = 128;
        int32_t uploadsPerPump = 8;  // below 1 counts as 1
        double retrySeconds = 300.0;
        double staleSeconds = 5.0;
        uint64_t diskCapBytes = 0x3000000;
        uint64_t maxDownloadBytes = 0x200000;
    };

    enum class State : int32_t {
        Empty = 0,    // no texture and no load queued
        Pending = 1,  // a load is queued or running
        Ready = 2,    // a texture is held
        Failed = 3,   // the last load failed
    };

    struct Image {
        State state = State::Empty;
        uint32_t texture = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // One per cache file path.
    struct Slot {
        std::string url;
        std::string path;
        Image image;
        uint64_t lastPump = 0;  // pumpCount at the last get
        double failedAt = 0.0;
        bool offline = false;   // failed for want of the network
        // nowMs() at the last get; queued jobs hold a reference of their own.
        std::shared_ptr<std::atomic<int64_t>> wantedMs;
    };

    // One finished load, from the worker to the UI thread.
    struct Result {
        std::string path;
        bool ok = false;
        bool offline = false;
        bool stale = false;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> rgba;
    };

    ImageCache();
    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;
    ~ImageCache();

    // dir: the data directory, ending with a separator. Restarts a started
    // cache.
    void start(const std::string &dir, const Options &opts);
    // Frees every texture and drops slots, queued jobs and results.
    void stop();
    // UI thread: the picture as held now; queues a load when there is none.
    Image get(const std::string &url, const std::string &version);
    // UI thread, once per frame.
    void pump();

    static double nowSeconds();
    static int64_t nowMs();

    // Installed by the application; UI thread, with the graphics context.
    std::function<uint32_t(const void *rgba, int width, int height)> makeTexture;
    std::function<void(uint32_t texture)> freeTexture;
    // The download; cx::http::get unless a test replaces it before start.
    http::Fetch fetch;

    std::string dir;
    Options opts;
    Worker worker;
    bool started = false;
    std::atomic<bool> cancel{false};
    // Whether pictures may be downloaded; the owner sets it every frame.
    std::atomic<bool> networkAllowed{true};
    std::map<std::string, Slot> slots;
    std::mutex resultsMutex;
    std::vector<Result> results;  // first in, first out
    uint64_t textures = 0;        // Ready slots
    uint64_t pumpCount = 1;

    // The steps of get and pump, open to tests.
    void request(Slot &slot);
    // On the worker: one load, which appends exactly one Result.
    void job(const std::string &path, const std::string &url, const std::shared_ptr<std::atomic<int64_t>> &wanted);
    // Frees the least recently drawn textures once there are too many.
    void evict();
};

// The cache file of a picture: dir + "ra-cache/" + a name made of safe
// characters and hashes; "" when the URL cannot be cached (not http or https,
// no host or no path).
std::string imageCachePath(const std::string &dir, const std::string &url, const std::string &version);
// More than 28 bytes that begin with the PNG signature.
bool looksLikePng(const uint8_t *data, size_t size);
// Removes the oldest ".png" files of dir (ending with a separator) until
// they total at most capBytes; other files are neither counted nor removed.
// Returns the number removed.
size_t pruneImageDir(const std::string &dir, uint64_t capBytes);

}  // namespace cx::ra
