// The texture functions the debugger windows draw their pictures with: the
// bitmap viewer's picture, the Object list's preview and the Textures
// window's thumbnails. The video output's by default; one process-wide
// pair, read and replaced on the interface thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace cx {

struct DebugTextures {
    // A texture of width x height RGBA pixels; 0 when none could be made.
    std::function<uint32_t(const void *rgba, int width, int height)> create;
    std::function<void(uint32_t texture)> destroy;
};

// The pair in use; neither is ever empty.
const DebugTextures &debugTextures();
// Called just before the pair is replaced, so that a window can give back
// the textures it made with the old one. Once per window for the process.
void watchDebugTextures(std::function<void()> beforeReplace);

namespace debug_textures_test {
// Replaces the pair; an empty function restores the video output's.
void replace(DebugTextures textures);
}  // namespace debug_textures_test

}  // namespace cx
