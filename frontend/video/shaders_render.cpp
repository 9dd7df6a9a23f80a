// The shader chain's frame: building the runtime's OpenGL filter chain from
// the active preset, running it over the uploaded game frame into an output
// texture of the picture's size, reusing that output while nothing changed,
// and turning every failure into the plain picture with one notice. Also the
// one-time probe of the context's capabilities and the release of the
// chain's OpenGL objects.
#include "video/shaders.h"

#include "video/gl_context.h"
#include "video/present_util.h"
#include "video/shader_decisions.h"
#include "video/shaders_impl.h"

#include <SDL3/SDL_video.h>

#include <cmath>
#include <cstdio>

#ifndef GL_MINOR_VERSION
#define GL_MINOR_VERSION 0x821C
#endif

namespace cx {

void ShaderChain::probeGlCaps()
{
    if (arraysOfArrays >= 0 || !glGetIntegerv)
        return;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    GLint count = 0;
    if (major > 0)
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    const ShaderGlCaps caps = shaderGlCaps(major, minor, count, [](int index) -> const char * {
        if (!glGetStringi)
            return nullptr;
        return reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, (GLuint)index));
    });
    if (!caps.recorded)
        return; // no version yet: asked again on the next call
    glVersion = caps.glVersion;
    glslVersion = caps.glslVersion;
    arraysOfArrays = caps.arraysOfArrays;
}

void ShaderChain::failPreset(const std::string &text)
{
    presetFailed = true;
    if (impl) {
        impl->outputValid = false;
        if (impl->chain)
            libra::dropError(impl->libra, impl->libra.gl_filter_chain_free(&impl->chain));
        impl->chain = nullptr;
    }
    const ShaderFailureTexts texts = shaderFailureTexts(presetPath, text, glVersion);
    lastError = texts.lastError;
    notify(texts.notice);
    fprintf(stderr, "[shader] %s %s: %s\n", presetPath.c_str(), texts.refused ? "refused" : "failed",
            lastError.c_str());
}

bool ShaderChain::buildChain()
{
    Impl &state = *impl;
    state.outputValid = false;
    if (rebuildChain && state.chain)
        libra::dropError(state.libra, state.libra.gl_filter_chain_free(&state.chain));
    state.chain = nullptr;

    const PresetInfo info = inspectPreset(presetPath);
    if (!info.ok) {
        failPreset(info.error);
        return false;
    }
    auto [preset, text] = libra::createPreset(state, libraryApi, presetPath);
    if (!preset) {
        failPreset(text);
        return false;
    }
    if (params.empty())
        libra::fetchParams(state, preset, params);
    // The user's values survive a rebuild: they reach the preset before the
    // chain is made from it. NaN differs from everything, so it is sent too.
    for (const ShaderParam &param : params) {
        if (param.value == param.initial)
            continue;
        libra::dropError(state.libra, state.libra.preset_set_param(&preset, param.name.c_str(), param.value));
    }

    const filter_chain_gl_opt_t options = shaderChainOptions(libraryApi, glslVersion);
    libra_gl_filter_chain_t made = nullptr;
    const libra_error_t error = state.libra.gl_filter_chain_create(&preset, libra::glLoader, &options, &made);
    if (preset)
        libra::dropError(state.libra, state.libra.preset_free(&preset));
    if (error || !made) {
        // A chain next to an error is not trusted, only released.
        if (made)
            libra::dropError(state.libra, state.libra.gl_filter_chain_free(&made));
        std::string reason = error ? libra::errorText(state.libra, error) : std::string();
        if (reason.empty())
            reason = "could not build the filter chain";
        failPreset(reason);
        return false;
    }
    state.chain = made;
    rebuildChain = false;
    fprintf(stderr, "[shader] %s built: GLSL %u on OpenGL %s\n", presetPath.c_str(), glslVersion,
            glVersion.empty() ? "?" : glVersion.c_str());
    return true;
}

uint32_t ShaderChain::render(const ShaderFrame &frame)
{
    if (!enabled || presetPath.empty() || !impl)
        return 0;
    if (!probeLibrary(false)) {
        if (runtimeNoticeShown)
            return 0;
        runtimeNoticeShown = true;
        if (libraryStatus == 3) {
            notify("Shaders are on but the shader runtime failed to load (see Settings > Video > Shader); showing "
                   "the plain picture");
            return 0;
        }
        // Shaders are on by default, so a missing runtime is the common case
        // and the user is told where to switch them off.
        if (!runtimeMissingTold) {
            runtimeMissingTold = true;
            const char *text = "Shaders are on, but no shader runtime was found: the plain picture is shown "
                               "(Settings > Video)";
            fprintf(stderr, "[shader] %s\n", text);
            setNotice(text);
        }
        return 0;
    }
    if (presetFailed)
        return 0;
    if (!frame.texture || !frame.width || !frame.height || !frame.outWidth || !frame.outHeight)
        return 0;
    if (!glGenTextures || !glBindTexture || !glTexParameteri || !glTexImage2D || !glActiveTexture)
        return 0; // no OpenGL loaded: nothing to draw into

    Impl &state = *impl;
    if (!state.bindFramebuffer)
        state.bindFramebuffer =
            reinterpret_cast<Impl::BindFramebufferFn>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    probeGlCaps();
    if ((rebuildChain || !state.chain) && !buildChain())
        return 0;

    bool configure = false;
    if (!state.outputTexture) {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (!name)
            return 0;
        state.outputTexture = name;
        configure = true;
    } else if (state.outputWidth != frame.outWidth || state.outputHeight != frame.outHeight) {
        configure = true;
    }
    if (configure) {
        state.outputValid = false;
        glBindTexture(GL_TEXTURE_2D, state.outputTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Whatever alpha the shader writes, the picture is drawn opaque.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)frame.outWidth, (GLsizei)frame.outHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        state.outputWidth = frame.outWidth;
        state.outputHeight = frame.outHeight;
    }

    if (reuseOutput && state.outputValid && sameShaderFrame(frame, state.lastFrame)) {
        ++chainReuses;
        return state.outputTexture;
    }

    const libra_image_gl_t input = {frame.texture, GL_RGBA8, frame.width, frame.height};
    const libra_image_gl_t output = {state.outputTexture, GL_RGBA8, frame.outWidth, frame.outHeight};
    const libra_viewport_t viewport = {0.0f, 0.0f, frame.outWidth, frame.outHeight};
    const frame_gl_opt_t options = shaderFrameOptions(libraryApi, frame.aspect, frame.fps);
    const libra_error_t error = state.libra.gl_filter_chain_frame(&state.chain, (size_t)frame.frameCount, input,
                                                                 output, &viewport, nullptr, &options);
    // The chain leaves its own framebuffer and texture unit behind.
    if (state.bindFramebuffer)
        state.bindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);

    if (error) {
        std::string reason = libra::errorText(state.libra, error);
        if (reason.empty())
            reason = "frame error";
        failPreset(reason);
        return 0;
    }
    ++chainRuns;
    state.outputValid = true;
    state.lastFrame = frame;
    return state.outputTexture;
}

void ShaderChain::destroyGL()
{
    if (!impl)
        return;
    impl->outputValid = false;
    if (impl->chain)
        libra::dropError(impl->libra, impl->libra.gl_filter_chain_free(&impl->chain));
    impl->chain = nullptr;
    if (impl->outputTexture && glDeleteTextures) {
        const GLuint name = impl->outputTexture;
        glDeleteTextures(1, &name);
    }
    impl->outputTexture = 0;
    impl->outputWidth = 0;
    impl->outputHeight = 0;
    rebuildChain = true;
}

}  // namespace cx
