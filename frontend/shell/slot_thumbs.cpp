/*
 * Keeps one thumbnail per save-state slot in a map keyed by slot, checked against the PNG's
 * modification time on each lookup, so a file that has not changed costs no decode. Textures are
 * only made and deleted through the caller's functions. Dropping an entry or clearing the cache
 * deletes its textures first, and a missing file also drops its entry. The returned pointer points
 * into the map and stays valid until that slot's entry is dropped or the cache is cleared.
 */
#include "shell/slot_thumbs.h"

#include "host/png_read.h"

#include <SDL3/SDL_filesystem.h>

#include <vector>

namespace cx {

const SlotThumb *lookupSlotThumb(SlotThumbs &cache, int32_t slot, const std::string &png,
                                 const ThumbTextures &textures)
{
    // An empty path, a failed query or a path that is not a regular file all count as no
    // thumbnail.
    SDL_PathInfo info;
    if (png.empty() || !SDL_GetPathInfo(png.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) {
        dropSlotThumb(cache, slot, textures.destroy);
        return nullptr;
    }
    const auto found = cache.find(slot);
    if (found != cache.end()) {
        // The same modification time means the same file, so the cached texture is reused.
        if (found->second.modified == (int64_t)info.modify_time)
            return &found->second;
        dropSlotThumb(cache, slot, textures.destroy);
    }

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // A PNG that fails to decode gives null, and the old entry is already gone, so the next lookup
    // tries the decode again.
    if (!readPngRgba(png, rgba, width, height))
        return nullptr;
    SlotThumb thumb;
    // Without a create function the entry still records the size and time, with texture 0.
    thumb.texture = textures.create ? textures.create(rgba.data(), width, height) : 0;
    thumb.width = width;
    thumb.height = height;
    thumb.modified = (int64_t)info.modify_time;
    return &(cache[slot] = thumb);
}

void dropSlotThumb(SlotThumbs &cache, int32_t slot, const std::function<void(uint32_t)> &destroy)
{
    const auto found = cache.find(slot);
    if (found == cache.end())
        return;
    // Texture 0 means none was made, so it is not passed to destroy.
    if (destroy && found->second.texture != 0)
        destroy(found->second.texture);
    cache.erase(found);
}

void clearSlotThumbs(SlotThumbs &cache, const std::function<void(uint32_t)> &destroy)
{
    if (destroy)
        for (const auto &entry : cache)
            if (entry.second.texture != 0)
                destroy(entry.second.texture);
    cache.clear();
}

}  // namespace cx
