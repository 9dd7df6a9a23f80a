// The library service's side of the folder scan: starting scans on the scan
// worker, the scan cache file, and the list of library folders.
#include "library/library_service.h"

#include "host/paths.h"
#include "shell/dialog_result.h"

#include <SDL3/SDL_dialog.h>

#include <memory>
#include <string>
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

    uint64_t serial = 0;
    {
        // Under the mutex, so that a scan finishing right now cannot clear
        // scanning after this request set it (see the job's end below).
        std::lock_guard<std::mutex> lock(mutex);
        cancelScan.exchange(true);
        scanning.exchange(true);
        scanDone.exchange(0);
        scanTotal.exchange(0);
        serial = ++scanSerial;
    }
    LibraryService *service = this;
    scanWorker.post([service, cache, options, serial]() {
        {
            // The scan before this one ran on the same worker and has ended.
            // A rescan that came in before this one started has its own scan
            // queued behind it: clearing the cancel flag here would let this
            // out-of-date scan finish and end scanning.
            std::lock_guard<std::mutex> lock(service->mutex);
            if (service->stopping.load()) {
                service->scanning.exchange(false);
                return;
            }
            if (serial != service->scanSerial)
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
        if (service->cancelScan.load() || serial != service->scanSerial)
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
    // The settings keep folder n as library.dir.n: the next one is free.
    auto *pick = new FolderPick{this, std::string()};
    if (folders.size() < kLibraryScanMaxFolders)
        pick->instead = "Give the folder in config.ini as library.dir." + std::to_string(folders.size()) + ".";
    SDL_ShowOpenFolderDialog(&LibraryService::folderDone, pick, window, location, false);
}

void LibraryService::folderDone(void *userdata, const char *const *filelist, int)
{
    const std::unique_ptr<FolderPick> pick(static_cast<FolderPick *>(userdata));
    if (!pick)
        return;
    std::string path = dialogChoice(filelist, pick->instead);
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(pick->service->mutex);
    pick->service->pendingFolders.push_back(std::move(path));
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
