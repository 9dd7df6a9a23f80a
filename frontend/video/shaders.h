// The slang shader chain: the user's shader choice with its settings and the
// build's default preset, the active preset's runtime parameters, and the
// state of the run-time-loaded shader runtime and of the filter chain built
// from the preset. It lives on the UI thread as the presenter's first member.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cx {

class Config;

// The shader chain's settings in the settings store (loadSettings and
// saveSettings). The chosen flag says that the user changed the build's
// default preset, so the stored choice holds even when its preset is empty.
extern const char kShaderEnabledKey[];
extern const char kShaderPresetKey[];
extern const char kShaderChosenKey[];
extern const char kShaderFolderKey[];

// One runtime parameter of the active preset.
struct ShaderParam {
    std::string name;        // never empty
    std::string description; // the name when the runtime gives none
    float initial = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f; // kept; the slider does not use it
    float value = 0.0f;
};

// One frame to shade, built by the presenter for each render.
struct ShaderFrame {
    uint32_t texture = 0; // OpenGL name of the uploaded game frame (RGBA8)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t outWidth = 0;  // output size in framebuffer pixels
    uint32_t outHeight = 0;
    uint64_t frameCount = 0; // changes only when a new game frame arrives
    float aspect = 0.0f;     // outWidth / outHeight; 0 without a height
    float fps = 0.0f;        // the content's rate; 0 or less when unknown
};

class ShaderChain
{
public:
    struct Impl;

    ShaderChain();
    ~ShaderChain();
    ShaderChain(const ShaderChain &) = delete;
    ShaderChain &operator=(const ShaderChain &) = delete;

    bool enabled = false;     // kShaderEnabledKey
    std::string presetPath;   // kShaderPresetKey; empty = none
    std::string presetFolder; // kShaderFolderKey: the user's preset folder
    bool reuseOutput = true;  // an unchanged frame may reuse the last output
    std::unique_ptr<Impl> impl;
    std::vector<std::string> libraryDirs; // searched for the runtime
    // File name of the build's default preset in the built-in preset folder;
    // empty or "off" means none.
    std::string buildDefault = "off";
    bool followsDefault = false; // the settings held no explicit choice
    bool loadedEnabled = false;  // enabled as loadSettings left it
    std::string loadedPreset;    // presetPath as loadSettings left it
    std::string libraryPath;     // where the loaded runtime came from
    std::string libraryDetail;   // why the runtime is not loaded
    int libraryStatus = 2;       // 0 loaded, 2 not found, 3 found but unusable
    uint32_t libraryApi = 0;
    bool probed = false;
    bool presetFailed = false; // no retry of a failed chain until the preset changes
    bool rebuildChain = true;
    std::string lastError; // the last chain-building failure
    std::string notice;    // pending notice for the user; empty = none
    bool runtimeNoticeShown = false;
    // The run has been told that no runtime was found: once per run, even
    // for the build's default, which is otherwise only logged; retry does
    // not clear it.
    bool runtimeMissingTold = false;
    std::vector<ShaderParam> params;
    uint64_t chainRuns = 0;
    uint64_t chainReuses = 0;
    int arraysOfArrays = -1; // -1 not probed, 0 no, 1 yes
    std::string glVersion;
    uint32_t glslVersion = 330;

    // Reads the folder, the preset, the chosen flag and (for an explicit
    // choice) the enabled switch; with no explicit choice applies the build
    // default, or shaders off when it is missing. Empties the parameters and
    // sets the runtime search folders (program folder, dataDir/librashader/).
    void loadSettings(const Config &config, const std::string &dataDir);
    // Writes the shader keys; an unchanged build default erases them so a
    // later build's default applies on the next start.
    void saveSettings(Config &config) const;
    // No preset (the plain picture shows); enabled stays as it is.
    void clearPreset();
    // A fresh try after a switch, a new preset or "Check again": the chain is
    // built at the next render, a failure and the runtime's notice may be
    // told again, and without a runtime the next render looks for one again.
    void retry();
    void setNotice(const std::string &text);
    // A notice for the user, or only a log line while the untouched build
    // default is in force.
    void notify(const std::string &text);
    // Hands over and clears the pending notice; false when there is none.
    bool takeNotice(std::string &out);
    // Makes the preset the current one after checking it and, with a
    // runtime, letting the runtime read it and list its parameters (the same
    // preset again keeps the user's values by name). False with the reason in
    // error, and nothing changed. Does not switch shaders on.
    bool usePreset(const std::string &path, std::string &error);
    // Reads the current preset again with the file's parameter values; never
    // reports (a preset that no longer loads is refused when it is drawn).
    void reloadPreset();
    // Every parameter back to its initial value, sent to a built chain.
    void resetParams();
    // Sends params[index].value to a built chain; without one the value
    // waits in params for the next build. An index past the end is ignored.
    void paramChanged(uint64_t index);

    // Runs the preset over the frame and returns the OpenGL texture that
    // holds the shaded picture (drawn like the frame texture), or 0 when the
    // caller is to draw the plain picture: shaders off, no preset, no
    // runtime, an empty frame or a failed preset. A failure is told once and
    // not retried until the preset is chosen, reloaded or cleared. UI thread,
    // context current.
    uint32_t render(const ShaderFrame &frame);
    // Reads the context's version and whether it has arrays of arrays, once
    // (again next time when the context reported no version).
    void probeGlCaps();
    // Frees the filter chain and the output texture; the next render builds
    // them again (for a new context too).
    void destroyGL();

    // Makes sure the shader runtime is loaded if it can be; true when it is.
    // Searches once (CX_LIBRASHADER, else libraryDirs and the system's
    // library search) and answers from the record until forced; a loaded
    // runtime is never replaced. Failures are left in libraryStatus and
    // libraryDetail.
    bool probeLibrary(bool force);
    // True once the shader runtime library is loaded; never probes.
    bool libraryLoaded() const;
    // The build knows the runtime's interface.
    static bool builtWithHeaders();
    // No runtime ships beside the executable.
    static bool runtimeBundled();
    // "librashader.so"
    static const char *libraryFileName();

    // The folder of the presets that ship with the program: the override when
    // set, else the program's "shaders/" folder; empty without either.
    static std::string builtinPresetDir();
    // Replaces that folder for the whole process (a separator is appended).
    static void setBuiltinPresetDir(const std::string &dir);
    // The preset file a "--shader" argument names: the argument when it is a
    // preset file, else a name (with or without ".slangp") in the built-in
    // folder or its "slang-shaders/" collection; empty when nothing matches.
    static std::string resolvePresetArg(const std::string &arg);

private:
    // The untouched build default is in force.
    bool untouchedDefault() const;
    // Builds the filter chain from the preset; false after a failure.
    bool buildChain();
    // Gives up on the preset until it changes: tells the user, keeps the
    // details in lastError and the log.
    void failPreset(const std::string &text);
};

}  // namespace cx
