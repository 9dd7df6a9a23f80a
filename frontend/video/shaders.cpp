/*
 * Loads and saves the shader settings, choosing between the user's explicit choice and the build's
 * default preset, and sends notices either to the user or only to the log. untouchedDefault
 * compares the current switch and preset with the snapshot taken by loadSettings, and saveSettings
 * and notify both rely on it. Also finds the built-in preset folder and resolves preset arguments
 * against it.
 */
#include "video/shaders.h"

#include "host/config.h"
#include "host/paths.h"
#include "video/present_util.h"
#include "video/shaders_impl.h"

#include <SDL3/SDL_filesystem.h>

#include <cstdio>

namespace cx {

namespace {

// Set only by setBuiltinPresetDir (tests); the program always uses its own
// "shaders/" folder.
std::string &builtinDirOverride()
{
    // A function-local static, so there is one folder for the whole process, empty until
    // setBuiltinPresetDir stores one.
    static std::string dir;
    return dir;
}

std::string programFolder()
{
    const char *base = SDL_GetBasePath();
    // Without a base path the result is empty, which callers read as having no program folder.
    return base ? std::string(base) : std::string();
}

}  // namespace

const char kShaderEnabledKey[] = "shader.enabled";
const char kShaderPresetKey[] = "shader.preset";
const char kShaderChosenKey[] = "shader.chosen";
const char kShaderFolderKey[] = "shader.folder";

ShaderChain::ShaderChain() : impl(std::make_unique<Impl>()) {}

ShaderChain::~ShaderChain() = default;

bool ShaderChain::untouchedDefault() const
{
    return followsDefault && enabled == loadedEnabled && presetPath == loadedPreset;
}

void ShaderChain::loadSettings(const Config &config, const std::string &dataDir)
{
    presetFolder = config.get(kShaderFolderKey, "");
    const std::string preset = config.get(kShaderPresetKey, "");
    // A set chosen flag makes the choice explicit even with an empty preset; otherwise only a
    // non-empty preset does. Example: flag unset and preset empty give followsDefault true.
    followsDefault = config.getBool(kShaderChosenKey, false) ? false : preset.empty();

    if (followsDefault) {
        enabled = false;
        presetPath.clear();
        if (!buildDefault.empty() && buildDefault != "off") {
            const std::string dir = builtinPresetDir();
            const std::string path = dir + buildDefault;
            // An empty dir means there is neither a program folder nor an override, so the default
            // cannot be found.
            if (!dir.empty() && fileExists(path)) {
                presetPath = path;
                enabled = true;
            } else {
                fprintf(stderr, "[shader] the build default %s is not beside the executable (%s); shaders off\n",
                        buildDefault.c_str(), dir.c_str());
            }
        }
    } else {
        // The user's own choice; a missing file is reported when it is used.
        enabled = config.getBool(kShaderEnabledKey, false);
        presetPath = preset;
    }

    // Snapshot for untouchedDefault: any later change of enabled or presetPath makes the choice
    // the user's.
    loadedEnabled = enabled;
    loadedPreset = presetPath;
    params.clear();
    presetFailed = false;
    rebuildChain = true;

    libraryDirs.clear();
    const std::string exeDir = programFolder();
    if (!exeDir.empty())
        libraryDirs.push_back(exeDir);
    if (!dataDir.empty())
        libraryDirs.push_back(dataDir + "librashader/");
}

void ShaderChain::saveSettings(Config &config) const
{
    if (untouchedDefault()) {
        // Nothing stored: a later build's default applies on the next start.
        config.erase(kShaderEnabledKey);
        config.erase(kShaderPresetKey);
        config.erase(kShaderChosenKey);
    } else {
        config.setBool(kShaderEnabledKey, enabled);
        config.set(kShaderPresetKey, presetPath);
        // From now on the stored choice holds, even when its preset is empty.
        if (followsDefault)
            config.setBool(kShaderChosenKey, true);
    }
    // The folder is stored in both cases.
    config.set(kShaderFolderKey, presetFolder);
}

void ShaderChain::clearPreset()
{
    presetPath.clear();
    params.clear();
    presetFailed = false;
    rebuildChain = true;
    // The failure belonged to the preset that is no longer selected.
    lastError.clear();
}

void ShaderChain::retry()
{
    runtimeNoticeShown = false;
    presetFailed = false;
    rebuildChain = true;
    if (!libraryLoaded())
        probed = false;
}

void ShaderChain::setNotice(const std::string &text)
{
    notice = text;
}

void ShaderChain::notify(const std::string &text)
{
    // Trouble with a default the user never touched stays in the log.
    if (untouchedDefault()) {
        fprintf(stderr, "[shader] %s\n", text.c_str());
        return;
    }
    notice = text;
}

bool ShaderChain::takeNotice(std::string &out)
{
    if (notice.empty())
        return false;
    out = notice;
    notice.clear();
    return true;
}

std::string ShaderChain::builtinPresetDir()
{
    if (!builtinDirOverride().empty())
        return builtinDirOverride();
    const std::string exeDir = programFolder();
    return exeDir.empty() ? std::string() : exeDir + "shaders/";
}

void ShaderChain::setBuiltinPresetDir(const std::string &dir)
{
    std::string &stored = builtinDirOverride();
    stored = dir;
    // An empty dir stays empty, which gives the folder back to the program's own shaders/.
    if (!stored.empty() && stored.back() != '/' && stored.back() != '\\')
        stored += '/';
}

std::string ShaderChain::resolvePresetArg(const std::string &arg)
{
    if (arg.empty())
        return {};
    // A direct path counts only with a .slangp extension.
    if (hasPresetExtension(arg) && fileExists(arg))
        return arg;
    const std::string dir = builtinPresetDir();
    if (dir.empty())
        return {};
    // Example: arg crt/x is tried as dir/crt/x, dir/crt/x.slangp, dir/slang-shaders/crt/x and then
    // dir/slang-shaders/crt/x.slangp, and the first existing one wins; a bare candidate also needs
    // the extension.
    for (const char *prefix : {"", "slang-shaders/"}) {
        const std::string candidate = dir + prefix + arg;
        if (hasPresetExtension(candidate) && fileExists(candidate))
            return candidate;
        if (fileExists(candidate + ".slangp"))
            return candidate + ".slangp";
    }
    return {};
}

}  // namespace cx
