// The active preset and its runtime parameters: choosing a preset (checked,
// then read by the shader runtime when one is loaded), reading it again, the
// parameter list with the user's values, and sending changed values to the
// running filter chain. Values live in memory only; every start begins with
// the preset's own.
#include "video/shaders.h"

#include "video/present_util.h"
#include "video/shaders_impl.h"

#include <algorithm>
#include <cstring>

namespace cx {

namespace {

// The newest option records this build knows.
constexpr LIBRASHADER_API_VERSION kLibraApiKnown = 5;

}  // namespace

namespace libra {

std::pair<libra_shader_preset_t, std::string> createPreset(ShaderChain::Impl &impl, uint32_t api,
                                                           const std::string &path)
{
    libra_preset_opt_t options;
    std::memset(&options, 0, sizeof options); // the bytes the record does not name are zero
    options.version = std::min<LIBRASHADER_API_VERSION>(api, kLibraApiKnown);
    // Both exist only from API version 2 on.
    options.original_aspect_orientation = api > 1;
    options.user_channels = api > 1;

    libra_shader_preset_t preset = nullptr;
    const libra_error_t error = impl.libra.preset_create_with_options(path.c_str(), nullptr, &options, &preset);
    if (!error && preset)
        return {preset, std::string()};
    std::string text;
    if (error) {
        text = errorText(impl.libra, error);
        // A handle next to an error is not trusted, only released.
        if (preset)
            dropError(impl.libra, impl.libra.preset_free(&preset));
    }
    // No error and no preset is a refusal too, not a success.
    if (text.empty())
        text = "librashader rejected the preset";
    return {nullptr, text};
}

void fetchParams(ShaderChain::Impl &impl, libra_shader_preset_t preset, std::vector<ShaderParam> &list)
{
    libra_preset_param_list_t raw;
    std::memset(&raw, 0, sizeof raw);
    const libra_error_t error = impl.libra.preset_get_runtime_params(&preset, &raw);
    if (error) {
        dropError(impl.libra, error);
        return;
    }

    std::vector<ShaderParam> fresh;
    if (raw.parameters) {
        for (uint64_t i = 0; i < raw.length; ++i) {
            const libra_preset_param_t &entry = raw.parameters[i];
            ShaderParam param;
            param.name = entry.name ? entry.name : "";
            if (param.name.empty())
                continue; // nothing to show and nothing to send it by
            param.description = entry.description ? entry.description : param.name;
            param.initial = entry.initial;
            param.minimum = entry.minimum;
            param.maximum = entry.maximum;
            param.step = entry.step;
            param.value = entry.initial;
            fresh.push_back(std::move(param));
        }
    }
    dropError(impl.libra, impl.libra.preset_free_runtime_params(raw));

    // The user's values carry over by name, inside the (maybe changed)
    // range; the last of several old entries of one name wins.
    for (ShaderParam &param : fresh)
        for (const ShaderParam &old : list)
            if (old.name == param.name)
                param.value = std::min(std::max(old.value, param.minimum), param.maximum);
    list = std::move(fresh);
}

}  // namespace libra

bool ShaderChain::usePreset(const std::string &path, std::string &error)
{
    const PresetInfo info = inspectPreset(path);
    if (!info.ok) {
        error = info.error;
        return false;
    }
    // The same preset again keeps the user's values; another starts afresh.
    std::vector<ShaderParam> kept;
    if (path == presetPath)
        kept = params;
    if (probeLibrary(false)) {
        auto [preset, text] = libra::createPreset(*impl, libraryApi, path);
        if (!preset) {
            error = text;
            return false;
        }
        libra::fetchParams(*impl, preset, kept);
        libra::dropError(impl->libra, impl->libra.preset_free(&preset));
    }
    // Without a runtime the preset's parameters cannot be read: the kept
    // values stay as they are.
    params = std::move(kept);
    presetPath = path;
    presetFailed = false;
    rebuildChain = true;
    lastError.clear();
    return true;
}

void ShaderChain::reloadPreset()
{
    const std::string path = presetPath;
    // Emptied first, so a successful reload takes every value from the file.
    params.clear();
    if (!path.empty()) {
        std::string ignored;
        if (usePreset(path, ignored))
            return;
    }
    presetFailed = false;
    rebuildChain = true;
}

void ShaderChain::resetParams()
{
    for (ShaderParam &param : params) {
        param.value = param.initial;
        if (impl && impl->chain) {
            // Every value is sent, changed or not, and the next frame redrawn.
            impl->outputValid = false;
            libra::dropError(impl->libra,
                             impl->libra.gl_filter_chain_set_param(&impl->chain, param.name.c_str(), param.value));
        }
    }
}

void ShaderChain::paramChanged(uint64_t index)
{
    if (index >= params.size())
        return;
    // Without a chain the value reaches the runtime when the chain is next
    // built.
    if (!impl || !impl->chain)
        return;
    impl->outputValid = false;
    const ShaderParam &param = params[index];
    libra::dropError(impl->libra, impl->libra.gl_filter_chain_set_param(&impl->chain, param.name.c_str(), param.value));
}

}  // namespace cx
