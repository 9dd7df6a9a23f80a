// The shader chain's runtime record: the loaded shader runtime, its entry
// points and the OpenGL filter chain built from the preset. Shared by the
// chain's own source files only.
#pragma once

#include "video/shaders.h"

#include <SDL3/SDL_loadso.h>

#include <cstdint>

namespace cx {

// Stands in for the runtime's table of entry points until the loader fills
// one; the loaded flag is the table's last member.
struct ShaderRuntimeTable {
    bool instanceLoaded = false;
};

struct ShaderChain::Impl {
    using BindFramebufferFn = void (*)(unsigned int target, unsigned int framebuffer);

    SDL_SharedObject *handle = nullptr; // the loaded runtime; never unloaded
    ShaderRuntimeTable libra;
    void *chain = nullptr; // the runtime's OpenGL filter chain
    uint32_t outputTexture = 0;
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    BindFramebufferFn bindFramebuffer = nullptr; // looked up on first render
    bool loaded = false;      // the runtime was loaded and checked
    bool outputValid = false; // outputTexture holds a finished frame
    ShaderFrame lastFrame;
};

}  // namespace cx
