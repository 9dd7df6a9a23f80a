// Slang preset files seen from the front-end: the preset extension, the check
// of a chosen preset before it goes to the shader runtime, the listing of the
// presets under a folder, and the presets that need arrays of arrays in GLSL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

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
