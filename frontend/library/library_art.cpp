// The box-art pipeline: art answers the tiles from memory and queues a
// decode; the decode job looks for a custom or hand-placed cover, then a
// cached thumbnail, and else hands one download to the network worker,
// whose job queues the decode again. Finished images go to pump through
// publish; nothing here touches graphics.
#include "library/library_art.h"
#include "library/library_service.h"

#include "host/http.h"
#include "host/paths.h"
#include "host/png_read.h"
#include "host/png_small.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_time.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cstring>

namespace cx {

namespace {

constexpr double kArtWantedSec = 5.0;
constexpr double kArtFailureBackoffSec = 300.0;
constexpr int kArtSlotLoading = 1;
constexpr int kArtSlotMissing = 3;

// The key of one thumbnail of one source in the failure map and the
// mirror-miss set.
std::string artFetchKey(const std::string &datName, const std::string &kind, size_t source)
{
    return datName + "|" + kind + "|" + std::to_string(source);
}

// A loading slot whose art left the screen goes back to none; art queues
// it again when the tile comes back.
void artDropUnwanted(LibraryService &service, const std::string &key)
{
    std::lock_guard<std::mutex> lock(service.mutex);
    const auto it = service.slots.find(key);
    if (it != service.slots.end() && it->second.state == kArtSlotLoading)
        it->second.state = 0;
}

void artPublishMissing(LibraryService &service, const LibraryService::ArtJob &job, bool retry)
{
    LibraryService::Decoded record;
    record.key = job.key;
    record.generation = job.generation;
    record.retry = retry;
    service.publish(std::move(record));
}

// Reads and decodes one cover file; publishes it when that works.
bool artPublishFile(LibraryService &service, const LibraryService::ArtJob &job, const std::string &path)
{
    std::vector<uint8_t> bytes;
    LibraryService::Decoded record;
    if (!lib::readCoverFile(path, bytes) || !lib::decodePng(bytes, record.width, record.height, record.pixels))
        return false;
    record.key = job.key;
    record.generation = job.generation;
    service.publish(std::move(record));
    return true;
}

// Age of a file in whole seconds of wall-clock time; -1 when unknown.
int64_t artFileAgeSec(const std::string &path)
{
    SDL_PathInfo info;
    SDL_Time now = 0;
    if (!SDL_GetPathInfo(path.c_str(), &info) || !SDL_GetCurrentTime(&now))
        return -1;
    return (int64_t)(now / SDL_NS_PER_SECOND) - (int64_t)(info.modify_time / SDL_NS_PER_SECOND);
}

}  // namespace

LibraryService::Art LibraryService::art(const lib::Entry &entry)
{
    // An identified game's key is its DAT name, looked up without a copy;
    // the other keys are short enough to need no allocation.
    std::string ownKey;
    if (entry.datName.empty())
        ownKey = lib::coverKey(entry);
    const std::string &key = entry.datName.empty() ? ownKey : entry.datName;
    const double now = nowSec();
    Art answer;
    uint32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = slots.find(key);
        if (it == slots.end())
            it = slots.emplace(key, Slot{}).first;
        Slot &slot = it->second;
        slot.lastUse = now;
        answer.state = slot.state;
        answer.texture = slot.texture;
        answer.width = slot.width;
        answer.height = slot.height;
        const bool due = slot.state == 0 || (slot.state == kArtSlotMissing && slot.retryAt > 0.0 && slot.retryAt < now);
        if (!due)
            return answer;
        slot.state = kArtSlotLoading;
        answer.state = kArtSlotLoading;
        generation = slot.generation;
    }
    ArtJob job;
    job.key = key;
    job.title = entry.title;
    job.datName = entry.datName;
    job.section = entry.section;
    job.generation = generation;
    diskWorker.post([this, job] { decodeJob(job); });
    return answer;
}

bool LibraryService::wanted(const std::string &key) const
{
    const double now = nowSec();
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = slots.find(key);
    return it != slots.end() && now - it->second.lastUse < kArtWantedSec;
}

void LibraryService::decodeJob(const ArtJob &job)
{
    if (stopping.load())
        return;
    if (!wanted(job.key)) {
        artDropUnwanted(*this, job.key);
        return;
    }
    for (const std::string &path : lib::localCoverPaths(dataDir, job.key, job.title, job.datName))
        if (fileExists(path) && artPublishFile(*this, job, path))
            return;
    // Thumbnails are named by the DAT: an unidentified game has none.
    if (job.datName.empty()) {
        artPublishMissing(*this, job, false);
        return;
    }

    const std::vector<lib::ArtSource> sources = lib::artSources(job.section, thumbBase, mirrorBase);
    bool pending = false;
    for (const char *kind : lib::kThumbTypes) {
        bool networkTried = false;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (stopping.load())
                return;
            const lib::ArtSource &source = sources[i];
            const std::string cache = lib::thumbnailCachePath(dataDir, kind, job.datName, source.system);
            if (fileExists(cache)) {
                if (artPublishFile(*this, job, cache))
                    return;
                // Broken: gone, and looked for as if it had never been.
                SDL_RemovePath(cache.c_str());
            }
            if (networkTried)
                continue;
            const std::string fetchKey = artFetchKey(job.datName, kind, i);
            const std::string miss = lib::thumbnailMissPath(dataDir, kind, job.datName, source.system);
            if (source.mirror) {
                // The mirror may gain covers at any time: its misses live in
                // memory only.
                if (fileExists(miss))
                    SDL_RemovePath(miss.c_str());
                std::lock_guard<std::mutex> lock(mutex);
                if (mirrorMisses.count(fetchKey) != 0)
                    continue;
            } else if (fileExists(miss)) {
                const int64_t age = artFileAgeSec(miss);
                if (age >= 0 && age < source.missLifetime)
                    continue;
                SDL_RemovePath(miss.c_str());
            }
            if (!downloadArt.load())
                continue;
            networkTried = http::available();
            if (!networkTried)
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex);
                const auto failed = fetchFailures.find(fetchKey);
                if (failed != fetchFailures.end() && nowSec() - failed->second < kArtFailureBackoffSec) {
                    pending = true;
                    continue;
                }
            }
            const std::string fetchKind = kind;
            netWorker.post([this, job, fetchKind, i] { fetchJob(job, fetchKind, i); });
            return;
        }
    }
    artPublishMissing(*this, job, pending);
}

void LibraryService::fetchJob(const ArtJob &job, const std::string &kind, unsigned long long source)
{
    if (stopping.load())
        return;
    if (!wanted(job.key)) {
        artDropUnwanted(*this, job.key);
        return;
    }
    const std::vector<lib::ArtSource> sources = lib::artSources(job.section, thumbBase, mirrorBase);
    if (source >= sources.size()) {
        diskWorker.post([this, job] { decodeJob(job); });
        return;
    }
    const lib::ArtSource &from = sources[source];
    downloads.fetch_add(1);
    http::Response response;
    http::Options options;
    options.followRedirects = true;
    const bool completed = http::get(lib::thumbnailUrl(kind, job.datName, from.base, from.system), response,
                                     lib::kCoverDownloadMaxBytes, &stopping, options);
    const std::string cache = lib::thumbnailCachePath(dataDir, kind, job.datName, from.system);
    const std::string folder = pathDir(cache);
    const std::string fetchKey = artFetchKey(job.datName, kind, source);

    bool failed = false;
    std::string failure;
    if (completed && response.status == 200 && lib::hasPngSignature(response.body)) {
        // A body that would not decode, or a cache that cannot be written,
        // would otherwise bring the same download round after round.
        int w = 0, h = 0;
        std::vector<uint8_t> pixels;
        if (!lib::decodePng(response.body, w, h, pixels)) {
            failed = true;
            failure = "not a usable PNG image";
        } else {
            SDL_CreateDirectory(folder.c_str());
            if (!writeFileAtomic(cache, response.body.data(), response.body.size())) {
                failed = true;
                failure = "cannot write " + cache;
            }
        }
    } else if (completed && response.status == 404) {
        if (from.mirror) {
            std::lock_guard<std::mutex> lock(mutex);
            mirrorMisses.insert(fetchKey);
        } else {
            SDL_CreateDirectory(folder.c_str());
            writeFileAtomic(lib::thumbnailMissPath(dataDir, kind, job.datName, from.system), "", 0);
        }
    } else {
        failed = true;
        failure = completed ? "HTTP " + std::to_string(response.status) : response.error;
    }
    if (failed) {
        const double when = nowSec();
        {
            std::lock_guard<std::mutex> lock(mutex);
            fetchFailures[fetchKey] = when;
        }
        if (!stopping.load())
            setStatus("Box art download failed: " + failure);
    }
    downloads.fetch_sub(1);
    if (!stopping.load())
        diskWorker.post([this, job] { decodeJob(job); });
}

size_t LibraryService::missingArt(lib::Section which) const
{
    size_t count = 0;
    std::lock_guard<std::mutex> lock(mutex);
    for (const lib::Entry &entry : entries) {
        if (entry.section != which)
            continue;
        const auto it = slots.find(lib::coverKey(entry));
        if (it != slots.end() && (it->second.state == kArtSlotMissing || it->second.retryAt > 0.0))
            ++count;
    }
    return count;
}

void LibraryService::invalidateArt(const std::string &key)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = slots.find(key);
    if (it == slots.end())
        return;
    Slot &slot = it->second;
    // The slot lets go of its texture either way, so it leaves the count.
    if (slot.texture != 0) {
        if (freeTexture)
            freeTexture(slot.texture);
        if (textureCount > 0)
            --textureCount;
    }
    ++slot.generation;
    slot.width = 0;
    slot.height = 0;
    slot.state = 0;
    slot.texture = 0;
    slot.retryAt = 0.0;
}

void LibraryService::setDownloadArt(bool on)
{
    downloadArt.store(on);
    if (on) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto &[key, slot] : slots)
            if (slot.state == kArtSlotMissing) {
                slot.state = 0;
                slot.retryAt = 0.0;
            }
        fetchFailures.clear();
    }
    saveSettings();
}

}  // namespace cx
