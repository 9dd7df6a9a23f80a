// The library service's side of the folder scan: starting scans on the scan
// worker, the scan cache file, and the list of library folders.
#include "library/library_service.h"

#include "host/paths.h"

#include <SDL3/SDL_dialog.h>

#include <memory>
#include <utility>

namespace cx {

namespace {

constexpr size_t kLibraryScanMaxFolders = 32;
constexpr int kLibraryScanDepth = 8;

// The scan thread and the UI thread may both write the cache; the atomic
// write shares one temporary name per process, so they take turns.
std::mutex libraryCacheWriteMutex;

}  // namespace

void LibraryService::rescan()
{
    if (!started)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Art that was missing is looked for again.
        for (auto &[key, slot] : slots)
            if (slot.state == 3)
                slot.state = 0;
    }
    if (folders.empty() && systemDir.empty()) {
        files.clear();
        reidentify();
        saveCache(files);
        return;
    }
    auto cache = std::make_shared<std::map<std::string, lib::ScanFile>>();
    for (const lib::ScanFile &file : files)
        (*cache)[file.path] = file;
    auto options = std::make_shared<lib::ScanOptions>();
    options->folders = folders;
    options->systemDir = systemDir;
    options->maxDepth = kLibraryScanDepth;

    uint64_t generation = 0;
    {
        // Under the mutex, so that a scan finishing right now cannot clear
        // scanning after this request set it (see the job's end below).
        std::lock_guard<std::mutex> lock(mutex);
        generation = ++scanGeneration;
        cancelScan.exchange(true);
        scanning.exchange(true);
        scanDone.exchange(0);
        scanTotal.exchange(0);
    }
    LibraryService *service = this;
    scanWorker.post([service, cache, options, generation]() {
        {
            // The scans before this one ran on the same worker and have
            // ended. A request that came after this one, even before this
            // job started, has its own job queued: this one does nothing,
            // and the cancel stays set for every older scan.
            std::lock_guard<std::mutex> lock(service->mutex);
            if (generation != service->scanGeneration)
                return;
            service->cancelScan.exchange(false);
        }
        std::vector<lib::ScanFile> result =
            lib::scanFolders(*options, *cache, &service->cancelScan,
                             [service](unsigned long long done, unsigned long long total) {
                                 service->scanDone.exchange(done);
                                 service->scanTotal.exchange(total);
                             });
        if (service->cancelScan.load() || service->stopping.load()) {
            // A newer scan is queued behind this one and keeps scanning set.
            if (service->stopping.load())
                service->scanning.exchange(false);
            return;
        }
        service->saveCache(result);
        std::lock_guard<std::mutex> lock(service->mutex);
        // A rescan that came in meanwhile has its own scan queued: this
        // result is already out of date, and scanning stays set for it.
        if (service->cancelScan.load())
            return;
        service->scanResult = std::move(result);
        service->scanReady = true;
        service->scanning.exchange(false);
    });
}

void LibraryService::loadCache()
{
    files.clear();
    std::vector<uint8_t> bytes;
    if (!readFile(cachePath, bytes))
        return;
    const std::map<std::string, lib::ScanFile> rows = lib::parseCache(std::string(bytes.begin(), bytes.end()));
    files.reserve(rows.size());
    for (const auto &[path, row] : rows)
        files.push_back(row);
}

void LibraryService::saveCache(const std::vector<lib::ScanFile> &list)
{
    if (cachePath.empty())
        return;
    const std::string text = lib::serializeCache(list);
    std::lock_guard<std::mutex> lock(libraryCacheWriteMutex);
    // A cache that cannot be written only costs the next start a full scan.
    writeFileAtomic(cachePath, text.data(), text.size());
}

void LibraryService::addFolderDialog(SDL_Window *window)
{
    const char *location = folders.empty() ? nullptr : folders.back().c_str();
    SDL_ShowOpenFolderDialog(&LibraryService::folderDone, this, window, location, false);
}

void LibraryService::folderDone(void *userdata, const char *const *filelist, int)
{
    if (!userdata || !filelist || !filelist[0])
        return;
    LibraryService *service = static_cast<LibraryService *>(userdata);
    std::lock_guard<std::mutex> lock(service->mutex);
    service->pendingFolders.emplace_back(filelist[0]);
}

void LibraryService::addFolder(const std::string &path)
{
    if (path.empty())
        return;
    std::string folder = absolutePath(path);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    if (folders.size() >= kLibraryScanMaxFolders)
        return;
    for (const std::string &known : folders)
        if (known == folder)
            return;
    folders.push_back(folder);
    saveSettings();
    rescan();
}

void LibraryService::removeFolder(unsigned long long index)
{
    if (index >= folders.size())
        return;
    folders.erase(folders.begin() + (ptrdiff_t)index);
    saveSettings();
    rescan();
}

}  // namespace cx
