// A fake shader runtime for the shader chain's tests: it exports the
// librashader entry points the chain uses, reports what libra_fake_control
// scripts (API version, parameter list, a failing call with its error text)
// and records what it is handed (option records, set-param calls, frees).
// It draws nothing.
//
// One source, several libraries (compile definitions):
//   LIBRA_FAKE_ABI=n          the binary interface version it reports (2)
//   LIBRA_FAKE_NO_API_VERSION without libra_instance_api_version
//   LIBRA_FAKE_NO_SET_PARAM   without libra_preset_set_param and
//                             libra_gl_filter_chain_set_param
#include "tests/frontend/video/libra_fake/libra_fake.h"
#include "video/libra_api.h"

#include <cstring>

#ifndef LIBRA_FAKE_ABI
#define LIBRA_FAKE_ABI 2
#endif

#define LIBRA_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

struct _libra_error {
    char text[kLibraFakeMaxText];
};
struct _shader_preset {
    int id;
};
struct _filter_chain_gl {
    int id;
};

namespace {

LibraFakeControl control = [] {
    LibraFakeControl initial{};
    initial.api = 5;
    return initial;
}();
_libra_error errors[kLibraFakeMaxErrors];
char texts[kLibraFakeMaxErrors][kLibraFakeMaxText];
_shader_preset presets[16];
uint64_t presetsMade = 0;
_filter_chain_gl chains[16];
uint64_t chainsMade = 0;
libra_preset_param_t entries[kLibraFakeMaxParams];

void copyText(char *out, size_t size, const char *text)
{
    std::strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

// Counts the call and, when it is scripted to fail, hands out an error.
libra_error_t enter(LibraFakeCall call)
{
    ++control.calls[call];
    if (!control.failText[call])
        return nullptr;
    _libra_error &error = errors[control.errorsMade % kLibraFakeMaxErrors];
    ++control.errorsMade;
    copyText(error.text, sizeof error.text, control.failText[call]);
    return &error;
}

int errorIndex(libra_error_t error)
{
    for (int i = 0; i < kLibraFakeMaxErrors; ++i)
        if (error == &errors[i])
            return i;
    return -1;
}

[[maybe_unused]] void recordSetParam(LibraFakeCall call, const void *target, const char *name, float value)
{
    if (control.setParamCount >= kLibraFakeMaxSetParams)
        return;
    LibraFakeSetParam &entry = control.setParams[control.setParamCount++];
    entry.call = call;
    entry.target = target;
    copyText(entry.name, sizeof entry.name, name);
    entry.value = value;
}

}  // namespace

LIBRA_FAKE_EXPORT LibraFakeControl *libra_fake_control(void)
{
    return &control;
}

LIBRA_FAKE_EXPORT LIBRASHADER_ABI_VERSION libra_instance_abi_version(void)
{
    return LIBRA_FAKE_ABI;
}

#ifndef LIBRA_FAKE_NO_API_VERSION
LIBRA_FAKE_EXPORT LIBRASHADER_API_VERSION libra_instance_api_version(void)
{
    return control.api;
}
#endif

LIBRA_FAKE_EXPORT libra_error_t libra_preset_create_with_options(const char *filename, libra_preset_ctx_t *,
                                                                 const libra_preset_opt_t *options,
                                                                 libra_shader_preset_t *out)
{
    copyText(control.presetPath, sizeof control.presetPath, filename);
    if (options)
        std::memcpy(control.presetOptions, options, sizeof control.presetOptions);
    if (libra_error_t error = enter(LibraFakePresetCreate))
        return error;
    *out = &presets[presetsMade++ % 16];
    return nullptr;
}

LIBRA_FAKE_EXPORT libra_error_t libra_preset_free(libra_shader_preset_t *preset)
{
    libra_error_t error = enter(LibraFakePresetFree);
    if (preset)
        *preset = nullptr;
    return error;
}

#ifndef LIBRA_FAKE_NO_SET_PARAM
LIBRA_FAKE_EXPORT libra_error_t libra_preset_set_param(libra_shader_preset_t *preset, const char *name, float value)
{
    recordSetParam(LibraFakePresetSetParam, preset ? *preset : nullptr, name, value);
    return enter(LibraFakePresetSetParam);
}
#endif

LIBRA_FAKE_EXPORT libra_error_t libra_preset_get_runtime_params(libra_shader_preset_t *,
                                                                libra_preset_param_list_t *out)
{
    if (libra_error_t error = enter(LibraFakeGetParams))
        return error;
    uint64_t count = control.paramCount;
    if (control.params) {
        if (count > kLibraFakeMaxParams)
            count = kLibraFakeMaxParams;
        for (uint64_t i = 0; i < count; ++i) {
            const LibraFakeParam &from = control.params[i];
            entries[i] = {from.name, from.description, from.initial, from.minimum, from.maximum, from.step};
        }
        out->parameters = entries;
    } else {
        out->parameters = nullptr; // with whatever length was scripted
    }
    out->length = count;
    control.paramListGiven = out->parameters;
    return nullptr;
}

LIBRA_FAKE_EXPORT libra_error_t libra_preset_free_runtime_params(libra_preset_param_list_t list)
{
    control.paramListFreed = list.parameters;
    control.paramLengthFreed = list.length;
    return enter(LibraFakeFreeParams);
}

LIBRA_FAKE_EXPORT int32_t libra_error_write(libra_error_t error, char **out)
{
    const int index = errorIndex(error);
    if (index < 0 || !out || control.writeFails)
        return 1;
    char *text = texts[control.textsWritten % kLibraFakeMaxErrors];
    ++control.textsWritten;
    copyText(text, kLibraFakeMaxText, errors[index].text);
    *out = text;
    return 0;
}

LIBRA_FAKE_EXPORT int32_t libra_error_free(libra_error_t *error)
{
    const int index = error ? errorIndex(*error) : -1;
    if (index < 0) {
        ++control.badFrees;
        return 1;
    }
    ++control.errorFrees[index];
    // A text read after its error was freed shows up as this.
    copyText(errors[index].text, sizeof errors[index].text, "freed error");
    *error = nullptr;
    return 0;
}

LIBRA_FAKE_EXPORT int32_t libra_error_free_string(char **out)
{
    for (int i = 0; out && *out && i < kLibraFakeMaxErrors; ++i) {
        if (*out == texts[i]) {
            ++control.textFrees[i];
            copyText(texts[i], kLibraFakeMaxText, "freed text");
            *out = nullptr;
            return 0;
        }
    }
    ++control.badFrees;
    return 1;
}

LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_create(libra_shader_preset_t *, libra_gl_loader_t,
                                                             const filter_chain_gl_opt_t *options,
                                                             libra_gl_filter_chain_t *out)
{
    if (options)
        std::memcpy(control.chainOptions, options, sizeof control.chainOptions);
    if (libra_error_t error = enter(LibraFakeChainCreate))
        return error;
    *out = &chains[chainsMade++ % 16];
    return nullptr;
}

LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_frame(libra_gl_filter_chain_t *, size_t, libra_image_gl_t,
                                                            libra_image_gl_t, const libra_viewport_t *,
                                                            const float *, const frame_gl_opt_t *options)
{
    if (options)
        std::memcpy(control.frameOptions, options, sizeof control.frameOptions);
    return enter(LibraFakeChainFrame);
}

LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_free(libra_gl_filter_chain_t *chain)
{
    libra_error_t error = enter(LibraFakeChainFree);
    if (chain)
        *chain = nullptr;
    return error;
}

#ifndef LIBRA_FAKE_NO_SET_PARAM
LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_set_param(libra_gl_filter_chain_t *chain, const char *name,
                                                                float value)
{
    recordSetParam(LibraFakeChainSetParam, chain ? *chain : nullptr, name, value);
    return enter(LibraFakeChainSetParam);
}
#endif
