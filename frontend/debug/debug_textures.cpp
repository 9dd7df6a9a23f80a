/*
 * Holds the single process-wide pair of texture functions and a list of callbacks. The pair starts
 * as the video output's functions on first use. Each callback runs before every replacement, so a
 * window can give back the textures it made with the old pair.
 */
#include "debug/debug_textures.h"

#include "video/video.h"

#include <utility>
#include <vector>

namespace cx {

namespace {

DebugTextures &texturesInUse()
{
    static DebugTextures textures = {VideoOut::createTextureRGBA, VideoOut::destroyTexture};
    return textures;
}

std::vector<std::function<void()>> &textureWatchers()
{
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

const DebugTextures &debugTextures() { return texturesInUse(); }

void watchDebugTextures(std::function<void()> beforeReplace) { textureWatchers().push_back(std::move(beforeReplace)); }

namespace debug_textures_test {

void replace(DebugTextures textures)
{
    // Watchers run before the pair changes, while the old destroy function is still the one in
    // use.
    for (const std::function<void()> &watcher : textureWatchers())
        watcher();
    DebugTextures &t = texturesInUse();
    if (!textures.create)
        textures.create = VideoOut::createTextureRGBA;
    if (!textures.destroy)
        textures.destroy = VideoOut::destroyTexture;
    // Empty functions have already been filled with the video output's, so the pair in use never
    // holds an empty function.
    t = std::move(textures);
}

}  // namespace debug_textures_test

}  // namespace cx
