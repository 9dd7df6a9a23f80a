// Save RAM of the loaded content (the core's memory region 0), kept in
// ".srm" files in the save folder and written only when it changed.
#include "host/core_host.h"

#include "host/fnv1a.h"
#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cx {

namespace {

// The file's name without its folder, as notices name it.
std::string fileName(const std::string &path)
{
    return path.substr(pathDir(path).size());
}

}  // namespace

std::string CoreHost::saveRamPath() const
{
    if (saveDir.empty() || saveStem.empty())
        return std::string();
    return saveDir + saveStem + ".srm";
}

std::string CoreHost::saveFallbackPath() const
{
    if (saveFallbackDir.empty() || saveStem.empty())
        return std::string();
    return saveFallbackDir + saveStem + ".srm";
}

void CoreHost::loadSaveRam()
{
    saveRamHashValid = false;
    saveRamKeptRead.clear();
    const std::string path = saveRamPath();
    uint8_t *region = (uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    const size_t size = region ? retro_get_memory_size(RETRO_MEMORY_SAVE_RAM) : 0;
    if (path.empty() || size == 0)
        return;
    // A file recorded for another game is not this content's save.
    const auto ours = [this](const std::string &file) {
        return fileExists(file) && (!saveRamKeeper.refusal || saveRamKeeper.refusal(file, false).empty());
    };
    std::string own;
    if (ours(path))
        own = path;
    else if (!saveFallbackPath().empty() && ours(saveFallbackPath()))
        own = saveFallbackPath();
    // The newest of the content's saves, wherever one was kept when its own
    // file could not be written. A save this copy kept is its own and wins
    // over the shared folder's, which another copy may have written since.
    const std::string newer = saveRamKeeper.newer ? saveRamKeeper.newer(own == path ? own : std::string())
                                                  : std::string();
    std::vector<uint8_t> bytes;
    bool read = false;
    bool fromElsewhere = false;
    SDL_PathInfo keptInfo;
    if (!newer.empty() && SDL_GetPathInfo(newer.c_str(), &keptInfo) && readFile(newer, bytes)) {
        read = fromElsewhere = true;
        saveRamKeptRead = newer;
        saveRamKeptTime = (int64_t)keptInfo.modify_time;
        fprintf(stderr, "[app] save RAM read from %s, the newest save of this game\n", newer.c_str());
        pushMessage("Save RAM read from " + newer + ": the newest save of this game", 8000, 1);
    } else if (!own.empty()) {
        read = readFile(own, bytes);
    } else if (saveRamKeeper.older) {
        const std::string older = saveRamKeeper.older();
        read = !older.empty() && readFile(older, bytes);
        if (read)
            pushMessage("Save RAM read from " + fileName(older) + ": this game has no save of its own yet", 8000, 1);
    }
    // The rest of the region keeps what the core put there.
    if (read)
        memcpy(region, bytes.data(), std::min(size, bytes.size()));
    saveRamHash = fnv1a(region, size);
    // A save read from elsewhere goes to the content's own file at the
    // first flush: no hash is known for what that file holds.
    saveRamHashValid = !fromElsewhere;
}

void CoreHost::tellSaveRam(const std::string &notice, const std::string &log, int32_t level)
{
    fprintf(stderr, "[app] %s\n", log.c_str());
    pushMessage(notice, 10000, level);
}

bool CoreHost::flushSaveRam(bool force)
{
    (void)force; // a forced flush writes nothing either when nothing changed
    if (noteOffOwner("flushSaveRam"))
        return false;
    if (!contentLoaded)
        return true;
    std::string path = saveRamPath();
    const uint8_t *region = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    const size_t size = region ? retro_get_memory_size(RETRO_MEMORY_SAVE_RAM) : 0;
    if (path.empty() || size == 0)
        return true;
    const uint32_t hash = fnv1a(region, size);
    if (saveRamHashValid) {
        // A save kept elsewhere goes on asking for its own file.
        if (hash == saveRamHash && saveRamAway.empty())
            return true;
    } else {
        // The region was empty at the load, so nothing tells what the disk
        // holds: compare with the file itself. Merely recording the hash
        // here would let a save made before this flush never reach the disk.
        std::vector<uint8_t> onDisk;
        if (fileExists(path) && readFile(path, onDisk) && onDisk.size() == size &&
            memcmp(onDisk.data(), region, size) == 0) {
            saveRamHash = hash;
            saveRamHashValid = true;
            saveRamHome(path);
            return true;
        }
    }
    // The last guard: a file recorded for another game is never written
    // over, nor a folder or anything else that is not a file, and one
    // without a record is kept before it is replaced. The save goes
    // elsewhere in the folder then; with nowhere to go there, where a save
    // the folder cannot take goes.
    std::string refused = saveRamKeeper.refusal ? saveRamKeeper.refusal(path, true) : std::string();
    std::string kept;
    if (refused.empty() && saveRamKeeper.keep && fileExists(path) && !saveRamKeeper.keep(path, kept))
        refused = "has no record and could not be kept aside";
    std::string moved;
    if (!refused.empty()) {
        const std::string stem = saveRamKeeper.elsewhere ? saveRamKeeper.elsewhere(path) : std::string();
        if (stem.empty())
            return saveRamNotWritten(path, region, size, hash, refused);
        moved = "Save RAM written to " + stem + ".srm: " + saveStem + ".srm " + refused + "; it is kept";
        saveStem = stem;
        path = saveRamPath();
    }
    if (!kept.empty())
        pushMessage("The earlier " + saveStem + ".srm had no record; it is kept as " + fileName(kept), 8000, 1);
    std::string why;
    if (!writeFileAtomic(path, region, size, &why))
        return saveRamNotWritten(path, region, size, hash, why);
    saveRamHash = hash;
    saveRamHashValid = true;
    if (saveRamKeeper.written)
        saveRamKeeper.written(path);
    saveRamHome(path);
    if (!moved.empty()) {
        fprintf(stderr, "[app] %s\n", moved.c_str());
        pushMessage(moved, 8000, 2);
    }
    if (saveRamFailureTold)
        tellSaveRam("Save RAM written to " + fileName(path) + " again", "save RAM written to " + path + " again", 1);
    saveRamFailureTold = false;
    saveRamAway.clear();
    saveRamUnsaved = false;
    return true;
}

void CoreHost::saveRamHome(const std::string &path)
{
    if (saveRamKeptRead.empty())
        return;
    if (saveRamKeeper.retire)
        saveRamKeeper.retire(saveRamKeptRead, saveRamKeptTime, path);
    saveRamKeptRead.clear();
}

bool CoreHost::saveRamNotWritten(const std::string &path, const uint8_t *region, size_t size, uint32_t hash,
                                 const std::string &why)
{
    saveRamFailure = fileName(path) + " (" + why + ")";
    // What the last flush kept there is these very bytes.
    if (!saveRamAway.empty() && saveRamHashValid && hash == saveRamHash)
        return true;
    std::string awayWhy;
    if (saveRamAway.empty() && saveRamKeeper.rescue) {
        saveRamAway = saveRamKeeper.rescue(path, awayWhy);
        // The reason of the folder, not of a write into a folder that is not there.
        if (saveRamAway.empty() && !awayWhy.empty())
            awayWhy = "; nor to the rescued saves (" + awayWhy + ")";
    }
    if (!saveRamAway.empty()) {
        if (writeFileAtomic(saveRamAway, region, size, &awayWhy)) {
            saveRamHash = hash;
            saveRamHashValid = true;
            saveRamUnsaved = false;
            if (saveRamKeeper.written)
                saveRamKeeper.written(saveRamAway);
            if (!saveRamFailureTold) {
                saveRamFailureTold = true;
                tellSaveRam("Save RAM could not be written to " + saveRamFailure + ": it is saved in " + saveRamAway +
                                " until it can be, and read from there at the next start",
                            "save RAM: cannot write " + path + ": " + why + "; saved in " + saveRamAway, 2);
            }
            return true;
        }
        awayWhy = "; nor to " + saveRamAway + ": " + awayWhy;
        saveRamAway.clear();
    }
    // Kept in memory: the old hash stays, so the next flush tries again.
    saveRamUnsaved = true;
    if (!saveRamFailureTold) {
        saveRamFailureTold = true;
        tellSaveRam("Save RAM could not be written to " + saveRamFailure + ": it is kept and tried again",
                    "save RAM: cannot write " + path + ": " + why + awayWhy + "; kept in memory and tried again", 3);
    }
    return false;
}

void CoreHost::tellSaveRamLost()
{
    if (saveRamUnsaved)
        tellSaveRam("This session's save RAM was not saved: " + saveRamFailure,
                    "this session's save RAM was not saved: " + saveRamFailure, 3);
}

}  // namespace cx
