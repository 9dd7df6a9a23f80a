// The shader chain's runtime record: the loaded shader runtime, its entry
// points and the OpenGL filter chain built from the preset, with the runtime
// helpers that the chain's source files share. Included by those files only.
#pragma once

#include "video/libra_api.h"
#include "video/shaders.h"

#include <SDL3/SDL_loadso.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cx {

struct ShaderChain::Impl {
    using BindFramebufferFn = void (*)(unsigned int target, unsigned int framebuffer);

    SDL_SharedObject *handle = nullptr; // the loaded runtime; never unloaded
    libra_instance_t libra;             // its entry points; no-ops until loaded
    libra_gl_filter_chain_t chain = nullptr;
    uint32_t outputTexture = 0;
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    BindFramebufferFn bindFramebuffer = nullptr; // looked up on first render
    bool loaded = false;      // the runtime was loaded and checked
    bool outputValid = false; // outputTexture holds a finished frame
    ShaderFrame lastFrame;
};

namespace libra {

// The text of a runtime error object, which is released here: the runtime's
// own words with line breaks made spaces and at most 2000 bytes, or
// "unknown librashader error" when it writes none.
std::string errorText(const libra_instance_t &table, libra_error_t error);
// The same for an error that nobody shows: only released.
void dropError(const libra_instance_t &table, libra_error_t error);

// The OpenGL loader handed to the filter chain.
const void *glLoader(const char *name);

// Creates the runtime's preset object from a preset file with the options of
// the given API version; a null handle with the reason on failure.
std::pair<libra_shader_preset_t, std::string> createPreset(ShaderChain::Impl &impl, uint32_t api,
                                                           const std::string &path);
// Replaces list with the runtime preset's parameters, carrying the values of
// list over by name (clamped to the new ranges). A failed query leaves list
// as it was.
void fetchParams(ShaderChain::Impl &impl, libra_shader_preset_t preset, std::vector<ShaderParam> &list);

}  // namespace libra

}  // namespace cx
