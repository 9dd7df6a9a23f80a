/*
 * Turns picture URLs into textures through a disk folder and one background worker. On the UI
 * thread, get maps a URL to a cache file path and a Slot, returns that slot's current Image, and
 * posts a job when the slot is Empty or its failure may be retried. The job reads the file or
 * downloads it, decodes it and appends one Result under resultsMutex. pump takes a few of those
 * results each frame, makes textures or marks failures, then evicts the textures drawn least
 * recently. get returns empty Images until start has run and makeTexture is installed.
 */
#include "achievements/ra_images.h"

#include "host/fnv1a.h"
#include "host/paths.h"
#include "host/png_small.h"

#include <SDL3/SDL_filesystem.h>

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace cx::ra {

namespace {

// Decoded pictures may state at most this many pixels on a side.
constexpr uint32_t kImageMaxSide = 4096;

// Letters, digits, '-' and '.' stay; every other byte becomes '_'.
std::string safe(const std::string &text)
{
    std::string out(text);
    for (char &c : out) {
        const unsigned char u = (unsigned char)c;
        // Compares the unsigned byte so bytes above 127 cannot match a range by sign, and each of
        // them is replaced.
        const bool keep = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' ||
                          u == '.';
        if (!keep)
            c = '_';
    }
    return out;
}

std::string cacheHex8(uint32_t value)
{
    char text[9];
    // Eight lowercase hex digits with leading zeros; the ninth byte holds the terminator.
    snprintf(text, sizeof text, "%08x", value);
    return text;
}

uint32_t cacheTextHash(const std::string &text)
{
    return fnv1a(text.data(), text.size());
}

struct CachePngFile {
    std::string path;
    uint64_t size = 0;
    SDL_Time modified = 0;
};

struct PngListing {
    std::string dir;
    std::vector<CachePngFile> files;
};

SDL_EnumerationResult collectPng(void *userdata, const char *, const char *fname)
{
    auto *listing = static_cast<PngListing *>(userdata);
    const size_t length = std::strlen(fname);
    // Requires at least one character before ".png"; the match is case sensitive.
    if (length >= 5 && std::strcmp(fname + length - 4, ".png") == 0) {
        CachePngFile file;
        file.path = listing->dir + fname;
        SDL_PathInfo info;
        // Only regular files whose information can be read are listed, with the size and
        // modification time that pruning needs.
        if (SDL_GetPathInfo(file.path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE) {
            file.size = info.size;
            file.modified = info.modify_time;
            listing->files.push_back(std::move(file));
        }
    }
    return SDL_ENUM_CONTINUE;
}

}  // namespace

std::string imageCachePath(const std::string &dir, const std::string &url, const std::string &version)
{
    size_t scheme = 0;
    if (url.compare(0, 8, "https://") == 0)
        scheme = 8;
    else if (url.compare(0, 7, "http://") == 0)
        scheme = 7;
    else
        return "";
    const size_t slash = url.find('/', scheme);
    // A URL with no path after the host's slash cannot be cached.
    if (slash == std::string::npos || slash + 1 >= url.size())
        return "";
    const std::string host = url.substr(scheme, slash - scheme);
    std::string p = url.substr(slash + 1);
    std::string query;
    // Query and fragment are split off so that only their hash enters the name; two URLs differing
    // only in query get different files.
    const size_t mark = p.find_first_of("?#");
    if (mark != std::string::npos) {
        query = p.substr(mark);
        p.erase(mark);
    }
    if (host.empty() || p.empty())
        return "";
    const size_t dot = p.rfind('.');
    // Drops a short extension such as ".png" because the returned path always ends in ".png".
    if (dot != std::string::npos && p.size() - dot <= 5)
        p.erase(dot);
    // The host "img" with the path "Badge/7.png?s=2" becomes "img_Badge_7_q" followed by eight hex
    // digits.
    std::string name = safe(host) + "_" + safe(p);
    if (!query.empty())
        name += "_q" + cacheHex8(cacheTextHash(query));
    if (!version.empty())
        name += "_v" + safe(version);
    // A name over 120 characters becomes its first 100, "_" and a hash of the whole name: 109
    // characters.
    if (name.size() > 120)
        name = name.substr(0, 100) + "_" + cacheHex8(cacheTextHash(name));
    return dir + "ra-cache/" + name + ".png";
}

bool looksLikePng(const uint8_t *data, size_t size)
{
    return data && size > 28 && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

size_t pruneImageDir(const std::string &dir, uint64_t capBytes)
{
    PngListing listing;
    listing.dir = dir;
    SDL_EnumerateDirectory(dir.c_str(), collectPng, &listing);
    std::vector<CachePngFile> &files = listing.files;
    uint64_t total = 0;
    for (const CachePngFile &file : files)
        total += file.size;
    // When the files already fit within the cap, nothing is sorted or removed.
    if (files.empty() || total <= capBytes)
        return 0;
    // Oldest modification time first, so the files left are the most recently written.
    std::sort(files.begin(), files.end(),
              [](const CachePngFile &a, const CachePngFile &b) { return a.modified < b.modified; });
    size_t removed = 0;
    for (const CachePngFile &file : files) {
        // A file that cannot be removed still counts toward the total, and the loop moves on to
        // the next one.
        if (SDL_RemovePath(file.path.c_str())) {
            removed++;
            total -= file.size;
        }
        if (total <= capBytes)
            break;
    }
    return removed;
}

ImageCache::ImageCache() : fetch(http::get) {}

ImageCache::~ImageCache()
{
    stop();
}

double ImageCache::nowSeconds()
{
    // The steady clock only moves forward; only differences between its readings are used.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t ImageCache::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ImageCache::start(const std::string &dataDir, const Options &options)
{
    // Stopping first frees the old textures and slots, so a restart never mixes folders.
    stop();
    dir = dataDir;
    opts = options;
    // Clears a cancel left by an earlier stop; otherwise no job would download.
    cancel.exchange(false);
    SDL_CreateDirectory((dir + "ra-cache").c_str());
    worker.start();
    started = true;
    // The worker runs jobs in order: the trim ends before the first load.
    worker.post([folder = dir + "ra-cache/", cap = opts.diskCapBytes] { pruneImageDir(folder, cap); });
}

void ImageCache::stop()
{
    // Set before the worker stops, so a running job can skip or abort its download.
    cancel.exchange(true);
    worker.stop();
    // Textures are freed only when freeTexture is installed; the slots are dropped either way.
    if (freeTexture) {
        for (const auto &entry : slots)
            if (entry.second.image.texture != 0)
                freeTexture(entry.second.image.texture);
    }
    slots.clear();
    textures = 0;
    {
        std::lock_guard<std::mutex> lock(resultsMutex);
        results.clear();
    }
    started = false;
}

ImageCache::Image ImageCache::get(const std::string &url, const std::string &version)
{
    if (!started || !makeTexture)
        return Image();
    const std::string path = imageCachePath(dir, url, version);
    // A URL that cannot be cached fails at once and never reaches the worker.
    if (path.empty()) {
        Image failed;
        failed.state = State::Failed;
        return failed;
    }
    Slot &slot = slots[path];
    if (slot.path.empty()) {
        slot.path = path;
        slot.url = url;
        // Shared with the queued jobs, so a job can see whether the picture is still wanted.
        slot.wantedMs = std::make_shared<std::atomic<int64_t>>(0);
    }
    slot.lastPump = pumpCount;
    // Each get refreshes the time used by the staleness check in job.
    slot.wantedMs->store(nowMs());
    switch (slot.image.state) {
    case State::Failed:
        // A failure for want of network is retried once networkAllowed is true again; other
        // failures are retried once retrySeconds have passed since failedAt.
        if (slot.offline ? !networkAllowed.load() : nowSeconds() - slot.failedAt <= opts.retrySeconds)
            return slot.image;
        slot.image.state = State::Empty;
        break;
    case State::Empty:
        break;
    case State::Pending:
    case State::Ready:
        return slot.image;
    }
    request(slot);
    return slot.image;
}

void ImageCache::request(Slot &slot)
{
    // Pending before the post, so a get in the next frame does not queue the same load again.
    slot.image.state = State::Pending;
    worker.post([this, path = slot.path, url = slot.url, wanted = slot.wantedMs] { job(path, url, wanted); });
}

void ImageCache::job(const std::string &path, const std::string &url,
                     const std::shared_ptr<std::atomic<int64_t>> &wanted)
{
    Result result;
    result.path = path;
    std::vector<uint8_t> bytes;
    // A file that is missing, unreadable or not a PNG is fetched again.
    if (!readFile(path, bytes) || !looksLikePng(bytes.data(), bytes.size())) {
        bytes.clear();
        http::Response response;
        if (!networkAllowed.load()) {
            result.offline = true;
        } else if (nowMs() - wanted->load() > (int64_t)(1000.0 * opts.staleSeconds)) {
            result.stale = true;
        } else if (!cancel.load()) {
            // The image host needs no token; its redirects are followed.
            http::Options options;
            options.followRedirects = true;
            // The body must be a PNG within the byte cap and come with status 200 before it is
            // written to the cache.
            if (fetch && fetch(url, response, opts.maxDownloadBytes, &cancel, options) && response.status == 200 &&
                response.body.size() <= opts.maxDownloadBytes &&
                looksLikePng(response.body.data(), response.body.size())) {
                bytes = std::move(response.body);
                writeFileAtomic(path, bytes.data(), bytes.size());
            }
        }
    }
    SmallPng picture;
    // Decoding refuses sides over kImageMaxSide and shrinks to opts.maxEdge; a failure leaves ok
    // false, and pump marks the slot Failed.
    if (!bytes.empty() && decodeSmallPng(bytes.data(), bytes.size(), kImageMaxSide, opts.maxEdge, picture)) {
        result.ok = true;
        result.width = picture.width;
        result.height = picture.height;
        result.rgba = std::move(picture.rgba);
    }
    std::lock_guard<std::mutex> lock(resultsMutex);
    results.push_back(std::move(result));
}

void ImageCache::pump()
{
    pumpCount++;
    std::vector<Result> taken;
    {
        std::lock_guard<std::mutex> lock(resultsMutex);
        // At least one result per pump, so with 8 uploads and 20 waiting, 8 are taken and 12 wait
        // for later frames.
        const size_t k = std::min((size_t)std::max(1, opts.uploadsPerPump), results.size());
        taken.assign(std::make_move_iterator(results.begin()), std::make_move_iterator(results.begin() + (long)k));
        results.erase(results.begin(), results.begin() + (long)k);
    }
    for (Result &result : taken) {
        const auto it = slots.find(result.path);
        if (it == slots.end())
            continue;  // the cache was restarted
        Slot &slot = it->second;
        if (result.stale) {
            slot.image.state = State::Empty;
            continue;
        }
        // Without makeTexture, or when it returns 0, the result counts as a failure.
        const uint32_t id = result.ok && makeTexture ? makeTexture(result.rgba.data(), result.width, result.height) : 0;
        if (id != 0) {
            slot.image = Image{State::Ready, id, result.width, result.height};
            textures++;
        } else {
            slot.image.state = State::Failed;
            // Records why the load failed, which get uses to choose when to retry.
            slot.offline = result.offline;
            slot.failedAt = nowSeconds();
        }
    }
    evict();
}

void ImageCache::evict()
{
    if (textures <= opts.maxTextures)
        return;
    std::vector<Slot *> candidates;
    for (auto &entry : slots) {
        Slot &slot = entry.second;
        // Only Ready slots that have missed at least one full pump can be evicted; a slot asked
        // for since the last pump keeps its texture.
        if (slot.image.state == State::Ready && slot.lastPump + 1 < pumpCount)
            candidates.push_back(&slot);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Slot *a, const Slot *b) { return a->lastPump < b->lastPump; });
    // Eviction works down to three quarters of the limit, for example 192 of 256, so that it does
    // not run again at every pump. When there are too few candidates, the count stays above the
    // limit.
    const uint64_t target = std::max<uint64_t>(1, 3 * opts.maxTextures / 4);
    for (Slot *slot : candidates) {
        if (textures <= target)
            break;
        if (freeTexture)
            freeTexture(slot->image.texture);
        // The slot goes back to Empty, so the next get for it queues a fresh load.
        slot->image = Image();
        textures--;
    }
}

}  // namespace cx::ra
