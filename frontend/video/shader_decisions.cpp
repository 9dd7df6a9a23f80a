/*
 * Turns the OpenGL context's reported version and extension names into recorded capabilities, and
 * fills the runtime's chain and frame option records from them. Failure texts, the test for an
 * unchanged frame and the pixel placement of the shaded picture depend only on their arguments, so
 * the chain's other files can use them without a context.
 */
#include "video/shader_decisions.h"

#include "host/paths.h"
#include "host/text_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cx {

namespace {

// The newest option records this build knows.
constexpr uint32_t kShaderDecisionsApiKnown = 5;
// Notices stay one line; the whole text goes to lastError and the log.
constexpr size_t kShaderReasonMax = 160;
constexpr const char *kShaderArraysExtension = "GL_ARB_arrays_of_arrays";

}  // namespace

ShaderGlCaps shaderGlCaps(int major, int minor, int extensionCount, const std::function<const char *(int)> &extension)
{
    ShaderGlCaps caps;
    // A version of 0 or less means none was reported; recorded stays false so the probe runs again
    // later.
    if (major <= 0)
        return caps;
    caps.recorded = true;
    caps.glVersion = std::to_string(major) + "." + std::to_string(minor);
    // Example: 4.1 gives 410, 3.0 gives 300 which is raised to 330, and 4.6 or anything newer
    // gives at most 460.
    const long glsl = (long)major * 100 + (long)minor * 10;
    caps.glslVersion = (uint32_t)std::clamp(glsl, 330L, 460L);
    // From OpenGL 4.3 on, arrays of arrays are part of the core.
    if (major > 4 || (major == 4 && minor > 2)) {
        caps.arraysOfArrays = 1;
        return caps;
    }
    caps.arraysOfArrays = 0;
    // Only versions below 4.3 reach this scan; a null extension function leaves arraysOfArrays at
    // 0, and the first matching name ends the scan.
    for (int i = 0; i < extensionCount && extension; ++i) {
        const char *name = extension(i);
        if (name && std::strcmp(name, kShaderArraysExtension) == 0) {
            caps.arraysOfArrays = 1;
            break;
        }
    }
    return caps;
}

filter_chain_gl_opt_t shaderChainOptions(uint32_t api, uint32_t glslVersion)
{
    filter_chain_gl_opt_t options;
    std::memset(&options, 0, sizeof options);
    // A runtime newer than this build gets the newest record version the build knows.
    options.version = std::min(api, kShaderDecisionsApiKnown);
    options.glsl_version = (uint16_t)std::min<uint32_t>(glslVersion, UINT16_MAX);
    return options;
}

frame_gl_opt_t shaderFrameOptions(uint32_t api, float aspect, float fps)
{
    frame_gl_opt_t options;
    std::memset(&options, 0, sizeof options);
    options.version = std::min(api, kShaderDecisionsApiKnown);
    options.clear_history = false;
    options.frame_direction = 1;
    options.rotation = 0;
    options.total_subframes = 1;
    options.current_subframe = 1;
    options.aspect_ratio = aspect;
    // A rate that is not a positive finite number is the common 60 Hz.
    const bool known = fps > 0.0f && std::isfinite(fps);
    options.frames_per_second = known ? fps : 60.0f;
    // Milliseconds per frame, rounded to the nearest: 50 fps gives 20, and 59.94 gives 1000/59.94
    // + 0.5 = 17.18, so 17.
    options.frametime_delta = known ? (uint32_t)(1000.0f / fps + 0.5f) : 16;
    options.field_44 = 200.0f;
    return options;
}

ShaderFailureTexts shaderFailureTexts(const std::string &presetPath, const std::string &text,
                                      const std::string &glVersion)
{
    ShaderFailureTexts out;
    out.lastError = text;
    std::string reason = text;
    if (text.size() > kShaderReasonMax) {
        // Never end inside a UTF-8 sequence.
        reason = text.substr(0, text::utf8Cut(text, kShaderReasonMax)) + "...";
    }
    // Any mention of the extension in the runtime's text marks a refusal and replaces the possibly
    // shortened reason with a fixed one.
    if (text.find(kShaderArraysExtension) != std::string::npos) {
        out.refused = true;
        reason = "it needs OpenGL 4.3 (arrays of arrays)";
        if (!glVersion.empty())
            reason += "; this system has OpenGL " + glVersion;
        out.lastError = std::string("This preset needs OpenGL 4.3 (GL_ARB_arrays_of_arrays), which ") +
                        (glVersion.empty() ? std::string("this system") : "OpenGL " + glVersion) +
                        " does not provide (macOS stops at 4.1). librashader: " + text;
    }
    out.notice = "Shader " + pathStem(presetPath) + " failed (" + reason + "); showing the plain picture";
    return out;
}

bool sameShaderFrame(const ShaderFrame &a, const ShaderFrame &b)
{
    // Because the floats are compared with ==, a NaN aspect or rate never matches, so such a frame
    // is always shaded again.
    return a.texture == b.texture && a.width == b.width && a.height == b.height && a.outWidth == b.outWidth &&
           a.outHeight == b.outHeight && a.frameCount == b.frameCount && a.aspect == b.aspect && a.fps == b.fps;
}

ShaderPlacement shaderPlacement(const PresentRect &r)
{
    ShaderPlacement p;
    // Sizes round half up, and the rounding difference is split around the centre. Example: x 10.3
    // and w 100.6 give width floor(101.1) = 101 and x floor(10.3 - 0.2) = 10.
    p.width = std::floor(r.w + 0.5f);
    p.height = std::floor(r.h + 0.5f);
    p.x = std::floor(r.x + (r.w - p.width) * 0.5f);
    p.y = std::floor(r.y + (r.h - p.height) * 0.5f);
    return p;
}

}  // namespace cx
