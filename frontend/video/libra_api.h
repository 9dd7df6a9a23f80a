// librashader's C interface as far as the shader chain uses it: the opaque
// handles, the records passed across the boundary, one function-pointer type
// per entry point and the instance table that the run-time loader fills.
//
// These are our own declarations. They follow the published interface of
// API version 5 / ABI version 2 (records laid out for a 64-bit build) and
// have not been compared with a real library here; the static_asserts pin
// the sizes and byte offsets the chain relies on, so a change of layout shows
// at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

// Opaque handles owned by the runtime.
typedef struct _libra_error *libra_error_t;
typedef struct _shader_preset *libra_shader_preset_t;
typedef struct _preset_ctx *libra_preset_ctx_t;
typedef struct _filter_chain_gl *libra_gl_filter_chain_t;

// Versions as the runtime reports and expects them (a size_t there).
typedef uint64_t LIBRASHADER_ABI_VERSION;
typedef uint64_t LIBRASHADER_API_VERSION;

// The OpenGL function lookup handed to the filter chain.
typedef const void *(*libra_gl_loader_t)(const char *name);

// One runtime parameter of a preset. Either text may be null.
struct libra_preset_param_t {
    const char *name;
    const char *description;
    float initial;
    float minimum;
    float maximum;
    float step;
};

// A preset's runtime parameters, allocated by the runtime and given back to
// it by value to be released.
struct libra_preset_param_list_t {
    const libra_preset_param_t *parameters; // null when there are none
    uint64_t length;
};

// An OpenGL texture as the filter chain reads or writes it.
struct libra_image_gl_t {
    uint32_t handle;
    uint32_t format;
    uint32_t width;
    uint32_t height;
};

struct libra_viewport_t {
    float x;
    float y;
    uint32_t width;
    uint32_t height;
};

// Options of preset creation. The two flags are set together.
struct libra_preset_opt_t {
    LIBRASHADER_API_VERSION version;
    bool original_aspect_orientation;
    bool user_channels;
};

// Options of building an OpenGL filter chain.
struct filter_chain_gl_opt_t {
    LIBRASHADER_API_VERSION version;
    uint16_t glsl_version;
    bool use_dsa;
    bool force_no_mipmaps;
    bool disable_cache;
};

// Options of one frame. The fields from byte 40 on are the later additions
// of API version 5: the chain passes them as zero except field_44.
struct frame_gl_opt_t {
    LIBRASHADER_API_VERSION version;
    bool clear_history;
    int32_t frame_direction;
    uint32_t rotation;
    uint32_t total_subframes;
    uint32_t current_subframe;
    float aspect_ratio;
    float frames_per_second;
    uint32_t frametime_delta;
    uint32_t field_40;
    float field_44;
    uint8_t field_48[40];
};

static_assert(sizeof(libra_preset_param_t) == 32);
static_assert(offsetof(libra_preset_param_t, initial) == 16);
static_assert(offsetof(libra_preset_param_t, step) == 28);
static_assert(sizeof(libra_preset_param_list_t) == 16);
static_assert(offsetof(libra_preset_param_list_t, length) == 8);
static_assert(sizeof(libra_image_gl_t) == 16);
static_assert(sizeof(libra_viewport_t) == 16);
static_assert(offsetof(libra_viewport_t, width) == 8);

static_assert(sizeof(libra_preset_opt_t) == 16);
static_assert(offsetof(libra_preset_opt_t, version) == 0);
static_assert(offsetof(libra_preset_opt_t, original_aspect_orientation) == 8);
static_assert(offsetof(libra_preset_opt_t, user_channels) == 9);

static_assert(sizeof(filter_chain_gl_opt_t) == 16);
static_assert(offsetof(filter_chain_gl_opt_t, glsl_version) == 8);
static_assert(offsetof(filter_chain_gl_opt_t, use_dsa) == 10);
static_assert(offsetof(filter_chain_gl_opt_t, force_no_mipmaps) == 11);
static_assert(offsetof(filter_chain_gl_opt_t, disable_cache) == 12);

static_assert(sizeof(frame_gl_opt_t) == 88);
static_assert(offsetof(frame_gl_opt_t, clear_history) == 8);
static_assert(offsetof(frame_gl_opt_t, frame_direction) == 12);
static_assert(offsetof(frame_gl_opt_t, rotation) == 16);
static_assert(offsetof(frame_gl_opt_t, total_subframes) == 20);
static_assert(offsetof(frame_gl_opt_t, current_subframe) == 24);
static_assert(offsetof(frame_gl_opt_t, aspect_ratio) == 28);
static_assert(offsetof(frame_gl_opt_t, frames_per_second) == 32);
static_assert(offsetof(frame_gl_opt_t, frametime_delta) == 36);
static_assert(offsetof(frame_gl_opt_t, field_44) == 44);

// The entry points. Functions that return libra_error_t return null on
// success; the others return 0 on success.
typedef LIBRASHADER_ABI_VERSION (*PFN_libra_instance_abi_version)(void);
typedef LIBRASHADER_API_VERSION (*PFN_libra_instance_api_version)(void);
typedef libra_error_t (*PFN_libra_preset_create_with_options)(const char *filename, libra_preset_ctx_t *context,
                                                               const libra_preset_opt_t *options,
                                                               libra_shader_preset_t *out);
typedef libra_error_t (*PFN_libra_preset_free)(libra_shader_preset_t *preset);
typedef libra_error_t (*PFN_libra_preset_set_param)(libra_shader_preset_t *preset, const char *name, float value);
typedef libra_error_t (*PFN_libra_preset_get_runtime_params)(libra_shader_preset_t *preset,
                                                              libra_preset_param_list_t *out);
typedef libra_error_t (*PFN_libra_preset_free_runtime_params)(libra_preset_param_list_t list);
typedef int32_t (*PFN_libra_error_write)(libra_error_t error, char **out);
typedef int32_t (*PFN_libra_error_free)(libra_error_t *error);
typedef int32_t (*PFN_libra_error_free_string)(char **out);
typedef libra_error_t (*PFN_libra_gl_filter_chain_create)(libra_shader_preset_t *preset, libra_gl_loader_t loader,
                                                           const filter_chain_gl_opt_t *options,
                                                           libra_gl_filter_chain_t *out);
typedef libra_error_t (*PFN_libra_gl_filter_chain_frame)(libra_gl_filter_chain_t *chain, size_t frame_count,
                                                          libra_image_gl_t image, libra_image_gl_t out,
                                                          const libra_viewport_t *viewport, const float *mvp,
                                                          const frame_gl_opt_t *options);
typedef libra_error_t (*PFN_libra_gl_filter_chain_free)(libra_gl_filter_chain_t *chain);
typedef libra_error_t (*PFN_libra_gl_filter_chain_set_param)(libra_gl_filter_chain_t *chain, const char *name,
                                                              float value);

// What every slot holds until the loader fills the table: nothing is
// produced, no error is reported and the version queries answer 0, so a
// call through an unfilled table is harmless.
namespace libra_noop {
inline LIBRASHADER_ABI_VERSION instance_abi_version(void) { return 0; }
inline LIBRASHADER_API_VERSION instance_api_version(void) { return 0; }
inline libra_error_t preset_create_with_options(const char *, libra_preset_ctx_t *, const libra_preset_opt_t *,
                                                libra_shader_preset_t *)
{
    return nullptr;
}
inline libra_error_t preset_free(libra_shader_preset_t *) { return nullptr; }
inline libra_error_t preset_set_param(libra_shader_preset_t *, const char *, float) { return nullptr; }
inline libra_error_t preset_get_runtime_params(libra_shader_preset_t *, libra_preset_param_list_t *) { return nullptr; }
inline libra_error_t preset_free_runtime_params(libra_preset_param_list_t) { return nullptr; }
inline int32_t error_write(libra_error_t, char **) { return 0; }
inline int32_t error_free(libra_error_t *) { return 0; }
inline int32_t error_free_string(char **) { return 0; }
inline libra_error_t gl_filter_chain_create(libra_shader_preset_t *, libra_gl_loader_t, const filter_chain_gl_opt_t *,
                                            libra_gl_filter_chain_t *)
{
    return nullptr;
}
inline libra_error_t gl_filter_chain_frame(libra_gl_filter_chain_t *, size_t, libra_image_gl_t, libra_image_gl_t,
                                           const libra_viewport_t *, const float *, const frame_gl_opt_t *)
{
    return nullptr;
}
inline libra_error_t gl_filter_chain_free(libra_gl_filter_chain_t *) { return nullptr; }
inline libra_error_t gl_filter_chain_set_param(libra_gl_filter_chain_t *, const char *, float) { return nullptr; }
}  // namespace libra_noop

// One slot per entry point the program uses, then the loaded flag.
struct libra_instance_t {
    PFN_libra_instance_abi_version instance_abi_version = libra_noop::instance_abi_version;
    PFN_libra_instance_api_version instance_api_version = libra_noop::instance_api_version;
    PFN_libra_preset_create_with_options preset_create_with_options = libra_noop::preset_create_with_options;
    PFN_libra_preset_free preset_free = libra_noop::preset_free;
    PFN_libra_preset_set_param preset_set_param = libra_noop::preset_set_param;
    PFN_libra_preset_get_runtime_params preset_get_runtime_params = libra_noop::preset_get_runtime_params;
    PFN_libra_preset_free_runtime_params preset_free_runtime_params = libra_noop::preset_free_runtime_params;
    PFN_libra_error_write error_write = libra_noop::error_write;
    PFN_libra_error_free error_free = libra_noop::error_free;
    PFN_libra_error_free_string error_free_string = libra_noop::error_free_string;
    PFN_libra_gl_filter_chain_create gl_filter_chain_create = libra_noop::gl_filter_chain_create;
    PFN_libra_gl_filter_chain_frame gl_filter_chain_frame = libra_noop::gl_filter_chain_frame;
    PFN_libra_gl_filter_chain_free gl_filter_chain_free = libra_noop::gl_filter_chain_free;
    PFN_libra_gl_filter_chain_set_param gl_filter_chain_set_param = libra_noop::gl_filter_chain_set_param;
    bool instanceLoaded = false;
};
