// Where the game picture goes inside the area the interface gives it (aspect,
// integer scaling, stretch, centring), and slang preset files seen from the
// front-end: the preset extension, the check of a chosen preset before it goes
// to the shader runtime, the listing of the presets under a folder, and the
// presets that need arrays of arrays in GLSL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// How the picture fits its area; the application fills it from its video
// settings (integer scaling, linear filtering, aspect and stretch).
struct PresentOptions {
    bool integer = false; // the picture height is a whole multiple of the frame height
    bool linear = false;  // bilinear filtering; only without integer scaling
    float aspect = 0.0f;  // width over height of the whole picture; used only above 0
    bool stretch = false; // fill the whole area, ignoring aspect and integer scaling
};

// A picture rectangle: left, top, width, height.
struct PresentRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// The picture inside the box (x, y, w, h) for a frame of the given size.
// The aspect is the options' override, else coreAspect, else the frame's
// own (a value that is not a finite number above 0 does not count). The
// position is rounded down to whole units, the size is not. An empty frame
// or a box narrower or lower than 1 gives (x, y, 0, 0).
PresentRect computePresentRect(float x, float y, float w, float h, uint32_t frameWidth, uint32_t frameHeight,
                               float coreAspect, const PresentOptions &options);

// True when the path's last extension is "slangp" in any letter case (a dot
// in a folder name does not count).
bool hasPresetExtension(const std::string &path);

// The result of checking one preset file.
struct PresetInfo {
    bool ok = false;
    std::string error; // the first failed check; empty when ok
    std::string path;  // exactly as passed in
    std::vector<std::string> shaders;    // resolved shader file per pass, in pass order
    std::vector<std::string> textures;   // resolved file per listed texture, in list order
    std::vector<std::string> references; // "#reference" paths followed, in the order met
};

// Checks a preset: a regular .slangp file whose "#reference" chain reads,
// with 1 to 64 passes that each name an existing shader file, and an existing
// file for every listed texture. Never throws; on failure the lists hold what
// was gathered before the failed check.
PresetInfo inspectPreset(const std::string &path);

// The presets (".slangp" files) under a folder, as names relative to it with
// "/" between the parts, sorted byte-wise. Descends at most maxDepth folder
// levels, never into ".git" or ".github" or through linked folders, and
// returns at most maxCount names; truncated (when given) tells whether a
// limit cut the list short. A missing folder or a walk error gives what was
// found so far.
std::vector<std::string> scanPresets(const std::string &folder, uint64_t maxCount, int maxDepth,
                                     bool *truncated);

// Presets of the public slang shader collection that declare arrays of
// arrays, which GLSL has only from OpenGL 4.3 on; relative to the
// collection's root.
const std::vector<const char *> &presetsNeedingArraysOfArrays();
// True when the path (full, or relative to a collection; either separator)
// ends in one of those presets at a folder boundary. Case-sensitive.
bool presetNeedsArraysOfArrays(const std::string &path);

}  // namespace cx
