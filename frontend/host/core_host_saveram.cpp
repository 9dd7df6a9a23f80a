// Save RAM of the loaded content (the core's memory region 0), kept in
// ".srm" files in the save folder and written only when it changed.
#include "host/core_host.h"

#include "host/fnv1a.h"
#include "host/paths.h"

#include <algorithm>
#include <cstring>

namespace cx {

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
    const std::string path = saveRamPath();
    uint8_t *region = (uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    const size_t size = region ? retro_get_memory_size(RETRO_MEMORY_SAVE_RAM) : 0;
    if (path.empty() || size == 0)
        return;
    // A file recorded for another game is not this content's save.
    const auto ours = [this](const std::string &file) {
        return fileExists(file) && (!saveRamKeeper.refusal || saveRamKeeper.refusal(file, false).empty());
    };
    std::vector<uint8_t> bytes;
    bool read = false;
    if (ours(path)) {
        read = readFile(path, bytes);
    } else if (!saveFallbackPath().empty() && ours(saveFallbackPath())) {
        read = readFile(saveFallbackPath(), bytes);
    } else if (saveRamKeeper.older) {
        const std::string older = saveRamKeeper.older();
        read = !older.empty() && readFile(older, bytes);
        if (read)
            pushMessage("Save RAM read from " + older.substr(pathDir(older).size()) +
                            ": this game has no save of its own yet",
                        8000, 1);
    }
    // The rest of the region keeps what the core put there.
    if (read)
        memcpy(region, bytes.data(), std::min(size, bytes.size()));
    saveRamHash = fnv1a(region, size);
    saveRamHashValid = true;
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
        if (hash == saveRamHash)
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
            return true;
        }
    }
    // The last guard: a file recorded for another game is never written
    // over, and one without a record is kept before it is replaced. The
    // save goes elsewhere then; with nowhere to go the old hash stays, so a
    // later flush asks again (quietly).
    std::string refused = saveRamKeeper.refusal ? saveRamKeeper.refusal(path, true) : std::string();
    std::string kept;
    if (refused.empty() && saveRamKeeper.keep && fileExists(path) && !saveRamKeeper.keep(path, kept))
        refused = "has no record and could not be kept aside";
    if (!refused.empty()) {
        const std::string stem = saveRamKeeper.elsewhere ? saveRamKeeper.elsewhere(path) : std::string();
        if (stem.empty()) {
            if (!saveRamRefusalTold) {
                saveRamRefusalTold = true;
                pushMessage("Save RAM was not written: " + saveStem + ".srm " + refused + "; it is kept", 8000, 2);
            }
            return false;
        }
        pushMessage("Save RAM written to " + stem + ".srm: " + saveStem + ".srm " + refused + "; it is kept", 8000, 2);
        saveStem = stem;
        path = saveRamPath();
    }
    if (!kept.empty())
        pushMessage("The earlier " + saveStem + ".srm had no record; it is kept as " +
                        kept.substr(pathDir(kept).size()),
                    8000, 1);
    if (!writeFileAtomic(path, region, size))
        return false; // the old hash stays, so the next flush tries again
    saveRamHash = hash;
    saveRamHashValid = true;
    if (saveRamKeeper.written)
        saveRamKeeper.written(path);
    return true;
}

}  // namespace cx
