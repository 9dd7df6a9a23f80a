// The texture cache of save-state slot thumbnails. The interface asks for
// every visible slot each frame, so a lookup costs one file-information call
// and decodes the PNG only after the file changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace cx {

// One cached save-state thumbnail; the App owns the texture.
struct SlotThumb {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t modified = 0; // the PNG's modification time when it was loaded (SDL time)
};

using SlotThumbs = std::map<int32_t, SlotThumb>;

// How the cache makes and deletes its textures: the video output's
// functions, called on the UI thread.
struct ThumbTextures {
    std::function<uint32_t(const uint8_t *rgba, int width, int height)> create;
    std::function<void(uint32_t texture)> destroy;
};

// The thumbnail of the slot whose PNG file is png. An entry whose recorded
// modification time equals the file's is returned as it is; otherwise the
// entry is dropped (its texture deleted), the PNG decoded into RGBA and a new
// texture made. Null when the file does not exist (any entry is dropped) or
// cannot be decoded.
const SlotThumb *lookupSlotThumb(SlotThumbs &cache, int32_t slot, const std::string &png,
                                 const ThumbTextures &textures);
// Drops the slot's entry, deleting its texture when destroy is set.
void dropSlotThumb(SlotThumbs &cache, int32_t slot, const std::function<void(uint32_t)> &destroy);
// Empties the cache, deleting every texture when destroy is set.
void clearSlotThumbs(SlotThumbs &cache, const std::function<void(uint32_t)> &destroy);

}  // namespace cx
