// The shader chain's decisions that need no OpenGL and no runtime: what the
// context's version means for the runtime, the option records handed to it,
// the texts of a failure, when a frame may reuse the last output, and where
// the shaded picture goes inside the picture rectangle.
#pragma once

#include "video/libra_api.h"
#include "video/present_util.h"
#include "video/shaders.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cx {

// What the OpenGL probe records.
struct ShaderGlCaps {
    bool recorded = false;  // false: no version was reported, probe again later
    std::string glVersion;  // "major.minor"
    uint32_t glslVersion = 330;
    int arraysOfArrays = -1;
};

// The capabilities of a context of the given version; extension(i) gives the
// i-th of extensionCount extension names (null allowed) and is asked only
// when the version alone does not settle arrays of arrays.
ShaderGlCaps shaderGlCaps(int major, int minor, int extensionCount, const std::function<const char *(int)> &extension);

// The build options of the filter chain (unnamed bytes zero).
filter_chain_gl_opt_t shaderChainOptions(uint32_t api, uint32_t glslVersion);
// The options of one frame (unnamed bytes zero except the float at 44).
frame_gl_opt_t shaderFrameOptions(uint32_t api, float aspect, float fps);

// What a failure shows and keeps.
struct ShaderFailureTexts {
    std::string notice;    // "Shader <stem> failed (<reason>); showing the plain picture"
    std::string lastError; // the details for the settings panel
    bool refused = false;  // the runtime refused for lack of arrays of arrays
};
ShaderFailureTexts shaderFailureTexts(const std::string &presetPath, const std::string &text,
                                      const std::string &glVersion);

// The frame equals the one that produced the last output (the two floats
// compared as floats).
bool sameShaderFrame(const ShaderFrame &a, const ShaderFrame &b);

// The shaded picture's place in the rectangle r (framebuffer pixels): its
// size rounded to whole pixels and centred with floor.
struct ShaderPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f; // whole numbers
    float height = 0.0f;
};
ShaderPlacement shaderPlacement(const PresentRect &r);

}  // namespace cx
