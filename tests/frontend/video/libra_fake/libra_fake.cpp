// A fake shader runtime for the shader chain's tests: it exports the
// librashader entry points the chain uses, reports what libra_fake_control
// scripts (API version, parameter list, a failing call with its error text)
// and records what it is handed (option records, set-param calls, frees).
// Its frame clears the output texture to a colour that tells the frame count
// and the first parameter's value, through the OpenGL lookup it was given.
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
// Reported by libra_instance_abi_version; a variant library sets another value through its compile
// definition.
#define LIBRA_FAKE_ABI 2
#endif

// Each entry point gets C linkage and default visibility, so the chain can look it up by name in
// the loaded library.
#define LIBRA_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Errors carry their own copy of the scripted text; presets and chains are used only through their
// addresses, and their id is never set here.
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

// Everything but api starts zeroed: no failText is set, so no call fails, and params is null with
// count 0.
LibraFakeControl control = [] {
    LibraFakeControl initial{};
    initial.api = 5;
    return initial;
}();
// Errors are taken in turn as errorsMade % kLibraFakeMaxErrors, so the 65th error reuses the first
// one's storage.
_libra_error errors[kLibraFakeMaxErrors];
// Texts from libra_error_write, taken in turn as textsWritten % kLibraFakeMaxErrors.
char texts[kLibraFakeMaxErrors][kLibraFakeMaxText];
// Handles cycle through 16 slots; the 17th preset made gets the same address as the first.
_shader_preset presets[16];
uint64_t presetsMade = 0;
_filter_chain_gl chains[16];
uint64_t chainsMade = 0;
libra_preset_param_t entries[kLibraFakeMaxParams];
libra_gl_loader_t loader = nullptr;
unsigned fakeFramebuffer = 0; // of the current chain; made on its first frame

// OpenGL values the fake needs; it includes no OpenGL header.
constexpr unsigned kFakeGlFramebuffer = 0x8D40;
constexpr unsigned kFakeGlColorAttachment0 = 0x8CE0;
constexpr unsigned kFakeGlTexture2D = 0x0DE1;
constexpr unsigned kFakeGlColorBufferBit = 0x4000;
constexpr unsigned kFakeGlScissorTest = 0x0C11;

// Signatures in plain C types for the OpenGL calls the fake makes, cast from what the chain's
// loader returns.
typedef void (*FakeGenFramebuffers)(int, unsigned *);
typedef void (*FakeDeleteFramebuffers)(int, const unsigned *);
typedef void (*FakeBindFramebuffer)(unsigned, unsigned);
typedef void (*FakeFramebufferTexture2D)(unsigned, unsigned, unsigned, unsigned, int);
typedef void (*FakeClearColor)(float, float, float, float);
typedef void (*FakeClear)(unsigned);
typedef void (*FakeDisable)(unsigned);
typedef void (*FakeViewport)(int, int, int, int);

template <class Fn>
Fn fakeLookup(const char *name)
{
    // Null until a chain has been created; after that, whatever the chain's loader returns for the
    // name.
    return loader ? reinterpret_cast<Fn>(loader(name)) : nullptr;
}

// The first parameter's value follows the set-param calls of its name.
[[maybe_unused]] void noteParam(const char *name, float value)
{
    // Only a name equal to the first scripted parameter's changes the value; e.g. with
    // params[0].name "gamma", setting "gamma" to 0.5 later draws green 128.
    if (control.params && control.paramCount > 0 && control.params[0].name && name &&
        std::strcmp(control.params[0].name, name) == 0)
        control.firstParamValue = value;
}

uint8_t fakeByte(float value)
{
    // The negated test also sends NaN to 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return (uint8_t)(value * 255.0f + 0.5f);
}

// Clears the output texture to the frame's colour; false when a call is
// missing.
bool fakeDraw(const libra_image_gl_t &out, uint64_t frameCount)
{
    const auto gen = fakeLookup<FakeGenFramebuffers>("glGenFramebuffers");
    const auto bind = fakeLookup<FakeBindFramebuffer>("glBindFramebuffer");
    const auto attach = fakeLookup<FakeFramebufferTexture2D>("glFramebufferTexture2D");
    const auto clearColor = fakeLookup<FakeClearColor>("glClearColor");
    const auto clear = fakeLookup<FakeClear>("glClear");
    const auto disable = fakeLookup<FakeDisable>("glDisable");
    const auto viewport = fakeLookup<FakeViewport>("glViewport");
    // glDisable and glViewport may be missing; without any of the other five nothing is drawn and
    // drew stays false.
    if (!gen || !bind || !attach || !clearColor || !clear)
        return false;
    // Red is the frame count's low byte: frame 300 gives 300 & 0xFF = 44.
    const uint8_t colour[4] = {(uint8_t)(frameCount & 0xFF), fakeByte(control.firstParamValue), kLibraFakeBlue, 255};
    // Made on the first frame after a chain is created and reused on later frames.
    if (!fakeFramebuffer)
        gen(1, &fakeFramebuffer);
    bind(kFakeGlFramebuffer, fakeFramebuffer);
    // Attaching the output texture makes the clear below write into it.
    attach(kFakeGlFramebuffer, kFakeGlColorAttachment0, kFakeGlTexture2D, out.handle, 0);
    // Like a real chain, it sets up its own drawing state.
    if (disable)
        disable(kFakeGlScissorTest);
    if (viewport)
        viewport(0, 0, (int)out.width, (int)out.height);
    clearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
    clear(kFakeGlColorBufferBit);
    // The fake's framebuffer stays bound: the caller resets the binding.
    std::memcpy(control.drawnColour, colour, sizeof colour);
    return true;
}

void copyText(char *out, size_t size, const char *text)
{
    // Truncates to size - 1 characters and always terminates; a null text becomes empty. size must
    // be at least 1.
    std::strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

// Counts the call and, when it is scripted to fail, hands out an error.
libra_error_t enter(LibraFakeCall call)
{
    // Counted whether or not the call then fails.
    ++control.calls[call];
    if (!control.failText[call])
        return nullptr;
    // Each failure hands out the next error in turn, with a fresh copy of the scripted text.
    _libra_error &error = errors[control.errorsMade % kLibraFakeMaxErrors];
    ++control.errorsMade;
    copyText(error.text, sizeof error.text, control.failText[call]);
    return &error;
}

int errorIndex(libra_error_t error)
{
    // Only addresses within the error ring map to a slot; anything else gives -1, which write and
    // free treat as failure.
    for (int i = 0; i < kLibraFakeMaxErrors; ++i)
        if (error == &errors[i])
            return i;
    return -1;
}

[[maybe_unused]] void recordSetParam(LibraFakeCall call, const void *target, const char *name, float value)
{
    // Once 64 calls are stored, later ones are not stored, though enter still counts them.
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
    // The same block every entry point of this loaded library reads and writes.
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
    // Path and options are stored before the scripted failure, so a failed create still shows what
    // it was handed.
    copyText(control.presetPath, sizeof control.presetPath, filename);
    if (options)
        std::memcpy(control.presetOptions, options, sizeof control.presetOptions);
    if (libra_error_t error = enter(LibraFakePresetCreate))
        return error;
    // A new preset starts the first parameter at its scripted initial value, or 0 with no
    // parameters.
    control.firstParamValue = control.params && control.paramCount > 0 ? control.params[0].initial : 0.0f;
    *out = &presets[presetsMade++ % 16];
    return nullptr;
}

LIBRA_FAKE_EXPORT libra_error_t libra_preset_free(libra_shader_preset_t *preset)
{
    // The handle is cleared even when the free is scripted to fail.
    libra_error_t error = enter(LibraFakePresetFree);
    if (preset)
        *preset = nullptr;
    return error;
}

#ifndef LIBRA_FAKE_NO_SET_PARAM
LIBRA_FAKE_EXPORT libra_error_t libra_preset_set_param(libra_shader_preset_t *preset, const char *name, float value)
{
    // Stored before the failure check, so a failing call is also recorded; the value counts only
    // on success.
    recordSetParam(LibraFakePresetSetParam, preset ? *preset : nullptr, name, value);
    libra_error_t error = enter(LibraFakePresetSetParam);
    if (!error)
        noteParam(name, value);
    return error;
}
#endif

LIBRA_FAKE_EXPORT libra_error_t libra_preset_get_runtime_params(libra_shader_preset_t *,
                                                                libra_preset_param_list_t *out)
{
    if (libra_error_t error = enter(LibraFakeGetParams))
        return error;
    // Capped at 32 only when params is set; with null params the scripted length is reported
    // beside a null pointer.
    uint64_t count = control.paramCount;
    if (control.params) {
        if (count > kLibraFakeMaxParams)
            count = kLibraFakeMaxParams;
        for (uint64_t i = 0; i < count; ++i) {
            const LibraFakeParam &from = control.params[i];
            // The list reuses one static array, so each call overwrites the entries of the
            // previous one.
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
    // Stored before the scripted failure, so a failed free still shows what came back.
    control.paramListFreed = list.parameters;
    control.paramLengthFreed = list.length;
    return enter(LibraFakeFreeParams);
}

LIBRA_FAKE_EXPORT int32_t libra_error_write(libra_error_t error, char **out)
{
    const int index = errorIndex(error);
    // Fails for an error the fake never made, a null out, or when writeFails is scripted.
    if (index < 0 || !out || control.writeFails)
        return 1;
    char *text = texts[control.textsWritten % kLibraFakeMaxErrors];
    ++control.textsWritten;
    // Copied at write time, so writing an error that was already freed yields "freed error".
    copyText(text, kLibraFakeMaxText, errors[index].text);
    *out = text;
    return 0;
}

LIBRA_FAKE_EXPORT int32_t libra_error_free(libra_error_t *error)
{
    // A null pointer or an unknown error counts as a bad free.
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
    // Only a pointer this fake handed out from its text ring matches; a null pointer or any other
    // address is a bad free.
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

LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_create(libra_shader_preset_t *, libra_gl_loader_t glLoader,
                                                             const filter_chain_gl_opt_t *options,
                                                             libra_gl_filter_chain_t *out)
{
    // Each create replaces the loader and forgets the previous framebuffer without deleting it.
    loader = glLoader;
    fakeFramebuffer = 0;
    // Stored before the scripted failure, as are the options.
    control.loaderGiven = reinterpret_cast<const void *>(glLoader);
    if (options)
        std::memcpy(control.chainOptions, options, sizeof control.chainOptions);
    if (libra_error_t error = enter(LibraFakeChainCreate))
        return error;
    *out = &chains[chainsMade++ % 16];
    return nullptr;
}

LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_frame(libra_gl_filter_chain_t *, size_t frameCount,
                                                            libra_image_gl_t image, libra_image_gl_t out,
                                                            const libra_viewport_t *viewport, const float *mvp,
                                                            const frame_gl_opt_t *options)
{
    if (options)
        std::memcpy(control.frameOptions, options, sizeof control.frameOptions);
    control.frameCount = frameCount;
    // Stored as handle, format, width, height, in the order of inputImage and outputImage.
    const uint32_t in[4] = {image.handle, image.format, image.width, image.height};
    const uint32_t to[4] = {out.handle, out.format, out.width, out.height};
    std::memcpy(control.inputImage, in, sizeof in);
    std::memcpy(control.outputImage, to, sizeof to);
    control.viewportGiven = viewport != nullptr;
    if (viewport) {
        control.viewportOrigin[0] = viewport->x;
        control.viewportOrigin[1] = viewport->y;
        control.viewportSize[0] = viewport->width;
        control.viewportSize[1] = viewport->height;
    }
    control.mvpGiven = mvp != nullptr;
    // Cleared first, so a failed or undrawn frame leaves drew false.
    control.drew = false;
    if (libra_error_t error = enter(LibraFakeChainFrame))
        return error;
    control.drew = fakeDraw(out, frameCount);
    return nullptr;
}

LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_free(libra_gl_filter_chain_t *chain)
{
    // Freed with the context current, like a real chain's objects.
    const auto del = fakeLookup<FakeDeleteFramebuffers>("glDeleteFramebuffers");
    // Deleted through the last chain's loader; the id is forgotten even when glDeleteFramebuffers
    // cannot be found.
    if (del && fakeFramebuffer)
        del(1, &fakeFramebuffer);
    fakeFramebuffer = 0;
    libra_error_t error = enter(LibraFakeChainFree);
    if (chain)
        *chain = nullptr;
    return error;
}

#ifndef LIBRA_FAKE_NO_SET_PARAM
LIBRA_FAKE_EXPORT libra_error_t libra_gl_filter_chain_set_param(libra_gl_filter_chain_t *chain, const char *name,
                                                                float value)
{
    // Like the preset's set-param call, but recorded under the chain call with the chain handle as
    // target.
    recordSetParam(LibraFakeChainSetParam, chain ? *chain : nullptr, name, value);
    libra_error_t error = enter(LibraFakeChainSetParam);
    if (!error)
        noteParam(name, value);
    return error;
}
#endif
