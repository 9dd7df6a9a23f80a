// Custom covers: the user's own PNG for a game, picked in a file dialog or
// dropped on a tile, stored unchanged under the covers folder and shown
// before any other cover.
#include "library/library_art.h"
#include "library/library_service.h"

#include "host/paths.h"
#include "host/png_read.h"
#include "host/png_small.h"
#include "shell/dialog_result.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_filesystem.h>

#include <memory>
#include <string>
#include <utility>

namespace cx {

namespace {

const char kCustomCoverCannotRead[] = "Cover not set: cannot read that file (or it is over 32 MB).";
const char kCustomCoverNotPng[] = "Cover not set: only PNG images are supported (up to 8192 x 8192).";
const char kCustomCoverTooLarge[] = "Cover not set: the image is over 16 megapixels (4096 x 4096).";
const char kCustomCoverCannotWrite[] = "Cover not set: cannot write into the covers folder.";

const SDL_DialogFileFilter kCustomCoverFilters[] = {{"PNG images", "png"}};

}  // namespace

bool LibraryService::hasCustomCover(const lib::Entry &entry) const
{
    return fileExists(lib::customCoverPath(dataDir, lib::coverKey(entry)));
}

void LibraryService::removeCover(const lib::Entry &entry)
{
    const std::string key = lib::coverKey(entry);
    const std::string path = lib::customCoverPath(dataDir, key);
    if (fileExists(path))
        SDL_RemovePath(path.c_str());
    invalidateArt(key);
    setStatus("Cover image removed.");
}

void LibraryService::setCoverDialog(SDL_Window *window, const lib::Entry &entry)
{
    auto *pick = new CoverPick{this, lib::coverKey(entry)};
    SDL_ShowOpenFileDialog(&LibraryService::coverDone, pick, window, kCustomCoverFilters, 1, nullptr, false);
}

void LibraryService::coverDone(void *userdata, const char *const *filelist, int)
{
    const std::unique_ptr<CoverPick> pick(static_cast<CoverPick *>(userdata));
    if (!pick)
        return;
    std::string path = dialogChoice(filelist, kDialogInsteadCoverTile);
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(pick->service->mutex);
    pick->service->pendingCovers.emplace_back(pick->key, std::move(path));
}

bool LibraryService::setCoverKey(const std::string &key, const std::string &pngPath)
{
    if (!started)
        return false;
    std::vector<uint8_t> bytes;
    if (!lib::readCoverFile(pngPath, bytes)) {
        setStatus(kCustomCoverCannotRead);
        return false;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint32_t headerWidth = 0, headerHeight = 0;
    // A picture within the side limit but over the pixel limit gets its own
    // message: the side limit alone would not explain the refusal.
    if (lib::hasPngSignature(bytes) && pngHeaderEdges(bytes.data(), bytes.size(), headerWidth, headerHeight) &&
        headerWidth <= (uint32_t)kPngReadMaxSide && headerHeight <= (uint32_t)kPngReadMaxSide &&
        !pngSizeFits(headerWidth, headerHeight)) {
        setStatus(kCustomCoverTooLarge);
        return false;
    }
    if (!lib::hasPngSignature(bytes) || !lib::decodePng(bytes, width, height, pixels)) {
        setStatus(kCustomCoverNotPng);
        return false;
    }
    SDL_CreateDirectory((dataDir + "covers/").c_str());
    SDL_CreateDirectory((dataDir + "covers/custom/").c_str());
    // Atomic: a failed write leaves the previous custom cover in place.
    if (!writeFileAtomic(lib::customCoverPath(dataDir, key), bytes.data(), bytes.size())) {
        setStatus(kCustomCoverCannotWrite);
        return false;
    }
    invalidateArt(key);
    setStatus("Cover image set.");
    return true;
}

bool LibraryService::setCover(const lib::Entry &entry, const std::string &pngPath)
{
    return setCoverKey(lib::coverKey(entry), pngPath);
}

}  // namespace cx
