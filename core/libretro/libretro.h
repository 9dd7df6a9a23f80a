// The libretro core interface as this core implements it: the published
// declarations and constant values, written here from the public API
// documentation. Later parts of the core add the entry points and
// environment commands they use.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// retro_api_version in libretro.cpp returns this value.
#define RETRO_API_VERSION 1

enum retro_log_level {
    RETRO_LOG_DEBUG = 0,
    RETRO_LOG_INFO,
    RETRO_LOG_WARN,
    RETRO_LOG_ERROR,
    // The 0x7fffffff entry forces the enum's storage to hold a 32-bit value on every compiler.
    // retro_key and retro_pixel_format close with the same entry.
    RETRO_LOG_DUMMY = 0x7fffffff
};

// Printf-style. libretro.cpp keeps the front-end's pointer in cx_log_cb, or null when
// GET_LOG_INTERFACE is not answered.
typedef void (*retro_log_printf_t)(enum retro_log_level level, const char *fmt, ...);

#ifdef _WIN32
// Exports the entry points from the shared library: dllexport on Windows and default visibility
// elsewhere, so they remain visible in builds that hide symbols by default.
#define RETRO_API __declspec(dllexport)
#else
#define RETRO_API __attribute__((visibility("default")))
#endif

// retro_get_region chooses between these from cxs.ntsc.
#define RETRO_REGION_NTSC 0
#define RETRO_REGION_PAL 1

#define RETRO_MEMORY_MASK 0xff
// retro_get_memory_data and retro_get_memory_size answer only SAVE_RAM and SYSTEM_RAM; RTC and
// VIDEO_RAM reach their default cases and get null and 0.
#define RETRO_MEMORY_SAVE_RAM 0
#define RETRO_MEMORY_RTC 1
#define RETRO_MEMORY_SYSTEM_RAM 2
#define RETRO_MEMORY_VIDEO_RAM 3

// Input devices. A subclass keeps the base device in its low 8 bits.
#define RETRO_DEVICE_TYPE_SHIFT 8
// 0xFF; masking a subclass id with it gives back the base device.
#define RETRO_DEVICE_MASK ((1 << RETRO_DEVICE_TYPE_SHIFT) - 1)
// Example: RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 3) = ((3 + 1) << 8) | 2 = 0x402, and 0x402 &
// RETRO_DEVICE_MASK is 2 again. The + 1 keeps subclass 0 apart from its base: SUBCLASS(JOYPAD, 0)
// is 0x101, not 1.
#define RETRO_DEVICE_SUBCLASS(base, id) ((((id) + 1) << RETRO_DEVICE_TYPE_SHIFT) | (base))

#define RETRO_DEVICE_NONE 0
// Base device types, the values kept in the low byte of every device id.
#define RETRO_DEVICE_JOYPAD 1
#define RETRO_DEVICE_MOUSE 2
#define RETRO_DEVICE_KEYBOARD 3
#define RETRO_DEVICE_LIGHTGUN 4
#define RETRO_DEVICE_ANALOG 5
#define RETRO_DEVICE_POINTER 6

// Button ids 0 to 15, which are also the bit positions in a bitmask answer.
#define RETRO_DEVICE_ID_JOYPAD_B 0
#define RETRO_DEVICE_ID_JOYPAD_Y 1
#define RETRO_DEVICE_ID_JOYPAD_SELECT 2
#define RETRO_DEVICE_ID_JOYPAD_START 3
#define RETRO_DEVICE_ID_JOYPAD_UP 4
#define RETRO_DEVICE_ID_JOYPAD_DOWN 5
#define RETRO_DEVICE_ID_JOYPAD_LEFT 6
#define RETRO_DEVICE_ID_JOYPAD_RIGHT 7
#define RETRO_DEVICE_ID_JOYPAD_A 8
#define RETRO_DEVICE_ID_JOYPAD_X 9
#define RETRO_DEVICE_ID_JOYPAD_L 10
#define RETRO_DEVICE_ID_JOYPAD_R 11
#define RETRO_DEVICE_ID_JOYPAD_L2 12
#define RETRO_DEVICE_ID_JOYPAD_R2 13
#define RETRO_DEVICE_ID_JOYPAD_L3 14
#define RETRO_DEVICE_ID_JOYPAD_R3 15
// Asks for every button at once, with bit i set for button id i. B and START held give 0x9.
// Meaningful only when the front-end accepted GET_INPUT_BITMASKS, as recorded in
// libretro_supports_bitmasks.
#define RETRO_DEVICE_ID_JOYPAD_MASK 256

// Index picks the stick and id the axis: the left stick's Y is index 0, id 1.
#define RETRO_DEVICE_INDEX_ANALOG_LEFT 0
#define RETRO_DEVICE_INDEX_ANALOG_RIGHT 1
// Index for reading buttons as analog values, with the joypad button id as the id.
#define RETRO_DEVICE_INDEX_ANALOG_BUTTON 2
#define RETRO_DEVICE_ID_ANALOG_X 0
#define RETRO_DEVICE_ID_ANALOG_Y 1

// Mouse ids: X and Y first, then buttons and wheels, 11 ids in all (0 to 10).
#define RETRO_DEVICE_ID_MOUSE_X 0
#define RETRO_DEVICE_ID_MOUSE_Y 1
#define RETRO_DEVICE_ID_MOUSE_LEFT 2
#define RETRO_DEVICE_ID_MOUSE_RIGHT 3
#define RETRO_DEVICE_ID_MOUSE_WHEELUP 4
#define RETRO_DEVICE_ID_MOUSE_WHEELDOWN 5
#define RETRO_DEVICE_ID_MOUSE_MIDDLE 6
#define RETRO_DEVICE_ID_MOUSE_HORIZ_WHEELUP 7
#define RETRO_DEVICE_ID_MOUSE_HORIZ_WHEELDOWN 8
#define RETRO_DEVICE_ID_MOUSE_BUTTON_4 9
#define RETRO_DEVICE_ID_MOUSE_BUTTON_5 10

// The relative X and Y (0, 1) are the old, deprecated way of aiming.
#define RETRO_DEVICE_ID_LIGHTGUN_X 0
#define RETRO_DEVICE_ID_LIGHTGUN_Y 1
#define RETRO_DEVICE_ID_LIGHTGUN_TRIGGER 2
#define RETRO_DEVICE_ID_LIGHTGUN_AUX_A 3
#define RETRO_DEVICE_ID_LIGHTGUN_AUX_B 4
#define RETRO_DEVICE_ID_LIGHTGUN_PAUSE 5
#define RETRO_DEVICE_ID_LIGHTGUN_START 6
#define RETRO_DEVICE_ID_LIGHTGUN_SELECT 7
#define RETRO_DEVICE_ID_LIGHTGUN_AUX_C 8
#define RETRO_DEVICE_ID_LIGHTGUN_DPAD_UP 9
#define RETRO_DEVICE_ID_LIGHTGUN_DPAD_DOWN 10
#define RETRO_DEVICE_ID_LIGHTGUN_DPAD_LEFT 11
#define RETRO_DEVICE_ID_LIGHTGUN_DPAD_RIGHT 12
// Absolute aim on screen; IS_OFFSCREEN reports whether the gun points off the picture.
#define RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X 13
#define RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y 14
#define RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN 15
#define RETRO_DEVICE_ID_LIGHTGUN_RELOAD 16

// Keyboard key codes the core asks for. Printable keys use their ASCII
// code; the keypad and modifiers lie above 255.
enum retro_key
{
    RETROK_UNKNOWN = 0,
    RETROK_BACKSPACE = 8,
    RETROK_TAB = 9,
    RETROK_RETURN = 13,
    RETROK_ESCAPE = 27,
    RETROK_SPACE = 32,
    RETROK_QUOTE = 39,
    RETROK_COMMA = 44,
    RETROK_MINUS = 45,
    RETROK_PERIOD = 46,
    RETROK_SLASH = 47,
    RETROK_0 = 48,
    RETROK_1 = 49,
    RETROK_2 = 50,
    RETROK_3 = 51,
    RETROK_4 = 52,
    RETROK_5 = 53,
    RETROK_6 = 54,
    RETROK_7 = 55,
    RETROK_8 = 56,
    RETROK_9 = 57,
    RETROK_SEMICOLON = 59,
    RETROK_EQUALS = 61,
    RETROK_LEFTBRACKET = 91,
    RETROK_BACKSLASH = 92,
    RETROK_RIGHTBRACKET = 93,
    RETROK_BACKQUOTE = 96,
    RETROK_a = 97,
    RETROK_c = 99,
    RETROK_e = 101,
    RETROK_i = 105,
    RETROK_o = 111,
    RETROK_p = 112,
    RETROK_q = 113,
    RETROK_r = 114,
    RETROK_t = 116,
    RETROK_u = 117,
    RETROK_v = 118,
    RETROK_w = 119,
    RETROK_y = 121,
    RETROK_z = 122,
    RETROK_KP0 = 256,
    RETROK_KP1 = 257,
    RETROK_KP2 = 258,
    RETROK_KP3 = 259,
    RETROK_KP4 = 260,
    RETROK_KP5 = 261,
    RETROK_KP6 = 262,
    RETROK_KP7 = 263,
    RETROK_KP8 = 264,
    RETROK_KP9 = 265,
    RETROK_KP_PERIOD = 266,
    RETROK_KP_DIVIDE = 267,
    RETROK_KP_MULTIPLY = 268,
    RETROK_KP_MINUS = 269,
    RETROK_KP_PLUS = 270,
    RETROK_KP_ENTER = 271,
    RETROK_KP_EQUALS = 272,
    RETROK_UP = 273,
    RETROK_DOWN = 274,
    RETROK_RIGHT = 275,
    RETROK_LEFT = 276,
    RETROK_F1 = 282,
    RETROK_F2 = 283,
    RETROK_F3 = 284,
    RETROK_F4 = 285,
    RETROK_F5 = 286,
    RETROK_F6 = 287,
    RETROK_F7 = 288,
    RETROK_F8 = 289,
    RETROK_F9 = 290,
    RETROK_F10 = 291,
    RETROK_F11 = 292,
    RETROK_F12 = 293,
    RETROK_RSHIFT = 303,
    RETROK_LSHIFT = 304,
    RETROK_RCTRL = 305,
    RETROK_LCTRL = 306,
    RETROK_RALT = 307,
    RETROK_LALT = 308,
    // One past the last listed key: LALT is 308, so RETROK_LAST is 309.
    RETROK_LAST,
    RETROK_DUMMY = 0x7fffffff
};

// The core's frame buffer holds uint32_t pixels, which fits XRGB8888's 32 bits; the other two
// formats use 16 bits per pixel.
enum retro_pixel_format
{
    RETRO_PIXEL_FORMAT_0RGB1555 = 0,
    RETRO_PIXEL_FORMAT_XRGB8888 = 1,
    RETRO_PIXEL_FORMAT_RGB565 = 2,
    RETRO_PIXEL_FORMAT_UNKNOWN = 0x7fffffff
};

// Bit 0x10000 marks experimental commands: GET_VFS_INTERFACE is 45 | 0x10000 = 0x1002D.
#define RETRO_ENVIRONMENT_EXPERIMENTAL 0x10000

// Virtual file system. The front-end answers GET_VFS_INTERFACE with the
// interface version it supports (written back into
// required_interface_version) and its function table; members up to that
// version are valid.
#define RETRO_ENVIRONMENT_GET_VFS_INTERFACE (45 | RETRO_ENVIRONMENT_EXPERIMENTAL)

// Access bits for the open call's mode. READ_WRITE is 3.
#define RETRO_VFS_FILE_ACCESS_READ (1 << 0)
#define RETRO_VFS_FILE_ACCESS_WRITE (1 << 1)
#define RETRO_VFS_FILE_ACCESS_READ_WRITE (RETRO_VFS_FILE_ACCESS_READ | RETRO_VFS_FILE_ACCESS_WRITE)
// Bit 2, added to a write mode: READ_WRITE | UPDATE_EXISTING is 7.
#define RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING (1 << 2)

// Hints for the open call's hints argument; 0 asks for nothing special.
#define RETRO_VFS_FILE_ACCESS_HINT_NONE (0)
#define RETRO_VFS_FILE_ACCESS_HINT_FREQUENT_ACCESS (1 << 0)

// Origins for seek's seek_position: start, current position, end.
#define RETRO_VFS_SEEK_POSITION_START 0
#define RETRO_VFS_SEEK_POSITION_CURRENT 1
#define RETRO_VFS_SEEK_POSITION_END 2

// Bits in stat's return value; a result without IS_VALID carries no information about the path.
#define RETRO_VFS_STAT_IS_VALID (1 << 0)
#define RETRO_VFS_STAT_IS_DIRECTORY (1 << 1)
#define RETRO_VFS_STAT_IS_CHARACTER_SPECIAL (1 << 2)

// Opaque handles: the core holds only pointers and passes them back to the table's functions.
struct retro_vfs_file_handle;
struct retro_vfs_dir_handle;

// Version 1
typedef const char *(*retro_vfs_get_path_t)(struct retro_vfs_file_handle *stream);
// mode takes RETRO_VFS_FILE_ACCESS_* bits and hints the HINT bits.
typedef struct retro_vfs_file_handle *(*retro_vfs_open_t)(const char *path, unsigned mode, unsigned hints);
typedef int (*retro_vfs_close_t)(struct retro_vfs_file_handle *stream);
typedef int64_t (*retro_vfs_size_t)(struct retro_vfs_file_handle *stream);
typedef int64_t (*retro_vfs_tell_t)(struct retro_vfs_file_handle *stream);
typedef int64_t (*retro_vfs_seek_t)(struct retro_vfs_file_handle *stream, int64_t offset, int seek_position);
// read and write return their byte count as int64_t, leaving room for negative failure values.
typedef int64_t (*retro_vfs_read_t)(struct retro_vfs_file_handle *stream, void *s, uint64_t len);
typedef int64_t (*retro_vfs_write_t)(struct retro_vfs_file_handle *stream, const void *s, uint64_t len);
typedef int (*retro_vfs_flush_t)(struct retro_vfs_file_handle *stream);
typedef int (*retro_vfs_remove_t)(const char *path);
typedef int (*retro_vfs_rename_t)(const char *old_path, const char *new_path);
// Version 2
typedef int64_t (*retro_vfs_truncate_t)(struct retro_vfs_file_handle *stream, int64_t length);
// Version 3
typedef int (*retro_vfs_stat_t)(const char *path, int32_t *size);
// The directory functions work on an opaque handle: readdir moves to the next entry and the dirent
// calls describe the current one.
typedef int (*retro_vfs_mkdir_t)(const char *dir);
typedef struct retro_vfs_dir_handle *(*retro_vfs_opendir_t)(const char *dir, bool include_hidden);
typedef bool (*retro_vfs_readdir_t)(struct retro_vfs_dir_handle *dirstream);
typedef const char *(*retro_vfs_dirent_get_name_t)(struct retro_vfs_dir_handle *dirstream);
typedef bool (*retro_vfs_dirent_is_dir_t)(struct retro_vfs_dir_handle *dirstream);
typedef int (*retro_vfs_closedir_t)(struct retro_vfs_dir_handle *dirstream);

// A front-end answering version 2 supplies get_path through truncate; stat through closedir must
// then not be called.
struct retro_vfs_interface
{
    // Version 1
    retro_vfs_get_path_t get_path;
    retro_vfs_open_t open;
    retro_vfs_close_t close;
    retro_vfs_size_t size;
    retro_vfs_tell_t tell;
    retro_vfs_seek_t seek;
    retro_vfs_read_t read;
    retro_vfs_write_t write;
    retro_vfs_flush_t flush;
    retro_vfs_remove_t remove;
    retro_vfs_rename_t rename;
    // Version 2
    retro_vfs_truncate_t truncate;
    // Version 3
    retro_vfs_stat_t stat;
    retro_vfs_mkdir_t mkdir;
    retro_vfs_opendir_t opendir;
    retro_vfs_readdir_t readdir;
    retro_vfs_dirent_get_name_t dirent_get_name;
    retro_vfs_dirent_is_dir_t dirent_is_dir;
    retro_vfs_closedir_t closedir;
};

// retro_set_environment sends {1, nullptr} and passes the table on only when the command is
// answered.
struct retro_vfs_interface_info
{
    // In: the version the core asks for. Out: the version the front-end
    // supports.
    uint32_t required_interface_version;
    // Out: the front-end's table, or NULL.
    struct retro_vfs_interface *iface;
};

// Environment commands (the published numbers). The core calls
// environ_cb(cmd, data); the front-end answers true when it handled it.
#define RETRO_ENVIRONMENT_SET_MESSAGE 6
// Gaps in the numbering are commands not declared in this header.
#define RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL 8
#define RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY 9
#define RETRO_ENVIRONMENT_SET_PIXEL_FORMAT 10
#define RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS 11
#define RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK 12
#define RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE 13
#define RETRO_ENVIRONMENT_GET_VARIABLE 15
#define RETRO_ENVIRONMENT_SET_VARIABLES 16
#define RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE 17
#define RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME 18
#define RETRO_ENVIRONMENT_GET_LOG_INTERFACE 27
#define RETRO_ENVIRONMENT_GET_PERF_INTERFACE 28
#define RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY 31
#define RETRO_ENVIRONMENT_SET_CONTROLLER_INFO 35
// 36 | 0x10000 = 0x10024.
#define RETRO_ENVIRONMENT_SET_MEMORY_MAPS (36 | RETRO_ENVIRONMENT_EXPERIMENTAL)
#define RETRO_ENVIRONMENT_SET_GEOMETRY 37
#define RETRO_ENVIRONMENT_GET_LANGUAGE 39
#define RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS (42 | RETRO_ENVIRONMENT_EXPERIMENTAL)
#define RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS 44
#define RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE (47 | RETRO_ENVIRONMENT_EXPERIMENTAL)
// 51 | 0x10000 = 0x10033. retro_init sends it with null data and uses only the return value.
#define RETRO_ENVIRONMENT_GET_INPUT_BITMASKS (51 | RETRO_ENVIRONMENT_EXPERIMENTAL)
#define RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION 52
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS 53
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL 54
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY 55
#define RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION 57
#define RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE 58
#define RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION 59
#define RETRO_ENVIRONMENT_SET_MESSAGE_EXT 60
#define RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK 62
#define RETRO_ENVIRONMENT_SET_MINIMUM_AUDIO_LATENCY 63
#define RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE 65
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2 67
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL 68
// retro_set_environment registers update_option_visibility through this command.
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK 69
#define RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT (72 | RETRO_ENVIRONMENT_EXPERIMENTAL)
#define RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE (75 | RETRO_ENVIRONMENT_EXPERIMENTAL)
// retro_set_environment registers jlink_netpacket_callback through this command.
#define RETRO_ENVIRONMENT_SET_NETPACKET_INTERFACE 78

// Bits of the GET_AUDIO_VIDEO_ENABLE answer.
#define RETRO_AV_ENABLE_VIDEO (1 << 0)
// The answer combines both bits: 3 means video and audio are both wanted.
#define RETRO_AV_ENABLE_AUDIO (1 << 1)

// Returns false for commands the front-end does not handle. libretro.cpp checks the result before
// it reads anything written back into data.
typedef bool (*retro_environment_t)(unsigned cmd, void *data);
// pitch counts bytes between rows: a 320-pixel XRGB8888 row packed tightly has pitch 1280.
typedef void (*retro_video_refresh_t)(const void *data, unsigned width, unsigned height, size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
// data holds interleaved left and right samples, with frames counting pairs: 800 frames are 1600
// int16_t values.
typedef size_t (*retro_audio_sample_batch_t)(const int16_t *data, size_t frames);
typedef void (*retro_input_poll_t)(void);
// The device argument is the base type. A subclass id masked with RETRO_DEVICE_MASK gives it.
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);

struct retro_log_callback
{
    retro_log_printf_t log;
};

// retro_get_system_info zeroes the record and then points it at static strings.
struct retro_system_info
{
    const char *library_name;
    const char *library_version;
    const char *valid_extensions;  // '|'-separated, no dots
    // false lets content arrive in memory. kContentOverrides asks for the path for cue, cdi and
    // chd instead.
    bool need_fullpath;
    bool block_extract;
};

struct retro_game_geometry
{
    // fill_av_info sets base from the game size (320x240 per scale before any content) and max to
    // 704x256 per scale.
    unsigned base_width;
    unsigned base_height;
    unsigned max_width;
    unsigned max_height;
    float aspect_ratio;  // 0 or less: width / height
};

struct retro_system_timing
{
    // fps is the emulated field rate and sample_rate is in Hz; fill_av_info derives the rate from
    // the fps.
    double fps;
    double sample_rate;
};

struct retro_system_av_info
{
    struct retro_game_geometry geometry;
    struct retro_system_timing timing;
};

// Content as handed to retro_load_game: its path, its data and size in memory, and meta text.
struct retro_game_info
{
    const char *path;
    const void *data;
    size_t size;
    const char *meta;
};

// For GET_VARIABLE the core sets key and the front-end writes value.
struct retro_variable
{
    const char *key;
    const char *value;  // set by the front-end for GET_VARIABLE
};

// Names one input (port, device, index, id) with a label for the front-end's binding display.
struct retro_input_descriptor
{
    unsigned port;
    unsigned device;
    unsigned index;
    unsigned id;
    const char *description;
};

// id may be a base device or a RETRO_DEVICE_SUBCLASS value; this is the number later passed to
// retro_set_controller_port_device.
struct retro_controller_description
{
    const char *desc;
    unsigned id;
};

// One per port; the list ends with a zeroed entry.
struct retro_controller_info
{
    // types points at num_types descriptions, which libretro.cpp counts with sizeof.
    const struct retro_controller_description *types;
    unsigned num_types;
};

// keycode is a retro_key value, character the typed character and key_modifiers the modifier bits;
// this core's handler ignores all three.
typedef void (*retro_keyboard_event_t)(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers);

struct retro_keyboard_callback
{
    retro_keyboard_event_t callback;
};

// Matches retro_audio_buff_status_cb in libretro.cpp, which stores the three values.
typedef void (*retro_audio_buffer_status_callback_t)(bool active, unsigned occupancy, bool underrun_likely);

// Passing NULL to SET_AUDIO_BUFFER_STATUS_CALLBACK unregisters.
struct retro_audio_buffer_status_callback
{
    retro_audio_buffer_status_callback_t callback;
};

// Extra content rules; the list ends with an entry whose extensions are NULL.
struct retro_system_content_info_override
{
    // '|'-separated like valid_extensions; kContentOverrides uses cue|cdi|chd.
    const char *extensions;
    bool need_fullpath;
    bool persistent_data;
};

// Where an extended message is shown: everywhere, on screen only, or in the log only.
enum retro_message_target
{
    RETRO_MESSAGE_TARGET_ALL = 0,
    RETRO_MESSAGE_TARGET_OSD,
    RETRO_MESSAGE_TARGET_LOG
};

enum retro_message_type
{
    RETRO_MESSAGE_TYPE_NOTIFICATION = 0,
    RETRO_MESSAGE_TYPE_NOTIFICATION_ALT,
    RETRO_MESSAGE_TYPE_STATUS,
    RETRO_MESSAGE_TYPE_PROGRESS
};

struct retro_message
{
    const char *msg;
    // How long the message stays, in frames.
    unsigned frames;
};

struct retro_message_ext
{
    const char *msg;
    unsigned duration;  // milliseconds
    unsigned priority;
    enum retro_log_level level;
    enum retro_message_target target;
    enum retro_message_type type;
    int8_t progress;  // 0-100, or -1 for none
};

// Memory maps.
#define RETRO_MEMDESC_CONST (1 << 0)
// Flag bits 0 to 4 of a descriptor: SYSTEM_RAM | BIGENDIAN is 6.
#define RETRO_MEMDESC_BIGENDIAN (1 << 1)
#define RETRO_MEMDESC_SYSTEM_RAM (1 << 2)
#define RETRO_MEMDESC_SAVE_RAM (1 << 3)
#define RETRO_MEMDESC_VIDEO_RAM (1 << 4)

// Describes len bytes at ptr + offset placed at address start in the emulated space, with select
// and disconnect as address masks.
struct retro_memory_descriptor
{
    uint64_t flags;
    void *ptr;
    size_t offset;
    size_t start;
    size_t select;
    size_t disconnect;
    size_t len;
    const char *addrspace;
};

// An array of num_descriptors entries handed over with SET_MEMORY_MAPS.
struct retro_memory_map
{
    const struct retro_memory_descriptor *descriptors;
    unsigned num_descriptors;
};

// Disk control.
typedef bool (*retro_set_eject_state_t)(bool ejected);
typedef bool (*retro_get_eject_state_t)(void);
typedef unsigned (*retro_get_image_index_t)(void);
typedef bool (*retro_set_image_index_t)(unsigned index);
typedef unsigned (*retro_get_num_images_t)(void);
typedef bool (*retro_replace_image_index_t)(unsigned index, const struct retro_game_info *info);
typedef bool (*retro_add_image_index_t)(void);
typedef bool (*retro_set_initial_image_t)(unsigned index, const char *path);
typedef bool (*retro_get_image_path_t)(unsigned index, char *path, size_t len);
typedef bool (*retro_get_image_label_t)(unsigned index, char *label, size_t len);

// The older table. The extended one below keeps these seven members in the same order and appends
// set_initial_image, get_image_path and get_image_label.
struct retro_disk_control_callback
{
    retro_set_eject_state_t set_eject_state;
    retro_get_eject_state_t get_eject_state;
    retro_get_image_index_t get_image_index;
    retro_set_image_index_t set_image_index;
    retro_get_num_images_t get_num_images;
    retro_replace_image_index_t replace_image_index;
    retro_add_image_index_t add_image_index;
};

struct retro_disk_control_ext_callback
{
    retro_set_eject_state_t set_eject_state;
    retro_get_eject_state_t get_eject_state;
    retro_get_image_index_t get_image_index;
    retro_set_image_index_t set_image_index;
    retro_get_num_images_t get_num_images;
    retro_replace_image_index_t replace_image_index;
    retro_add_image_index_t add_image_index;
    retro_set_initial_image_t set_initial_image;
    retro_get_image_path_t get_image_path;
    retro_get_image_label_t get_image_label;
};

// Performance counters. The front-end owns the clock; the core registers
// counter records that stay at fixed addresses.
typedef uint64_t retro_perf_tick_t;
// Signed 64-bit time, as returned by get_time_usec.
typedef int64_t retro_time_t;

struct retro_perf_counter
{
    const char *ident;
    retro_perf_tick_t start;
    retro_perf_tick_t total;
    retro_perf_tick_t call_cnt;
    // Kept with the record so the front-end can tell whether perf_register has been called for it.
    bool registered;
};

typedef retro_time_t (*retro_perf_get_time_usec_t)(void);
typedef retro_perf_tick_t (*retro_perf_get_counter_t)(void);
typedef uint64_t (*retro_get_cpu_features_t)(void);
typedef void (*retro_perf_log_t)(void);
typedef void (*retro_perf_register_t)(struct retro_perf_counter *counter);
typedef void (*retro_perf_start_t)(struct retro_perf_counter *counter);
typedef void (*retro_perf_stop_t)(struct retro_perf_counter *counter);

struct retro_perf_callback
{
    retro_perf_get_time_usec_t get_time_usec;
    retro_get_cpu_features_t get_cpu_features;
    retro_perf_get_counter_t get_perf_counter;
    retro_perf_register_t perf_register;
    retro_perf_start_t perf_start;
    retro_perf_stop_t perf_stop;
    retro_perf_log_t perf_log;
};

// Core options.
#define RETRO_NUM_CORE_OPTION_VALUES_MAX 128

// Shows or hides one option by key.
struct retro_core_option_display
{
    const char *key;
    bool visible;
};

struct retro_core_option_value
{
    const char *value;
    const char *label;
};

struct retro_core_option_definition
{
    const char *key;
    const char *desc;
    const char *info;
    // A fixed array makes each definition large: 128 value and label pointer pairs are 2048 bytes
    // on a 64-bit build.
    struct retro_core_option_value values[RETRO_NUM_CORE_OPTION_VALUES_MAX];
    const char *default_value;
};

// us is the default-language list and local the translated one.
struct retro_core_options_intl
{
    struct retro_core_option_definition *us;
    struct retro_core_option_definition *local;
};

struct retro_core_option_v2_category
{
    const char *key;
    const char *desc;
    const char *info;
};

// Adds a category_key and the texts used when options are shown inside their category.
struct retro_core_option_v2_definition
{
    const char *key;
    const char *desc;
    const char *desc_categorized;
    const char *info;
    const char *info_categorized;
    const char *category_key;
    struct retro_core_option_value values[RETRO_NUM_CORE_OPTION_VALUES_MAX];
    const char *default_value;
};

struct retro_core_options_v2
{
    struct retro_core_option_v2_category *categories;
    struct retro_core_option_v2_definition *definitions;
};

struct retro_core_options_v2_intl
{
    struct retro_core_options_v2 *us;
    struct retro_core_options_v2 *local;
};

// update_option_visibility has this signature, since kDisplayCallback stores it.
typedef bool (*retro_core_options_update_display_callback_t)(void);

struct retro_core_options_update_display_callback
{
    retro_core_options_update_display_callback_t callback;
};

// Netplay packets.
#define RETRO_NETPACKET_UNRELIABLE 0
#define RETRO_NETPACKET_RELIABLE (1 << 0)
#define RETRO_NETPACKET_UNSEQUENCED (1 << 1)
#define RETRO_NETPACKET_FLUSH_HINT (1 << 2)
// A client id that addresses every peer at once.
#define RETRO_NETPACKET_BROADCAST 0xFFFF

// client_id chooses the receiver, or RETRO_NETPACKET_BROADCAST for all peers.
typedef void (*retro_netpacket_send_t)(int flags, const void *buf, size_t len, uint16_t client_id);
typedef void (*retro_netpacket_poll_receive_t)(void);
typedef void (*retro_netpacket_start_t)(uint16_t client_id, retro_netpacket_send_t send_fn,
                                        retro_netpacket_poll_receive_t poll_receive_fn);
typedef void (*retro_netpacket_receive_t)(const void *buf, size_t len, uint16_t client_id);
typedef void (*retro_netpacket_stop_t)(void);
typedef void (*retro_netpacket_poll_t)(void);
typedef bool (*retro_netpacket_connected_t)(uint16_t client_id);
typedef void (*retro_netpacket_disconnected_t)(uint16_t client_id);

// jlink_netpacket_callback fills this table; protocol_version is a text the front-end can compare
// between peers.
struct retro_netpacket_callback
{
    retro_netpacket_start_t start;
    retro_netpacket_receive_t receive;
    retro_netpacket_stop_t stop;
    retro_netpacket_poll_t poll;
    retro_netpacket_connected_t connected;
    retro_netpacket_disconnected_t disconnected;
    const char *protocol_version;
};

// Microphone.
#define RETRO_MICROPHONE_INTERFACE_VERSION 1

// Opaque: the core only passes the pointer back to the interface's functions.
typedef struct retro_microphone retro_microphone_t;

typedef struct retro_microphone_params
{
    unsigned rate;
} retro_microphone_params_t;

typedef retro_microphone_t *(*retro_open_mic_t)(const retro_microphone_params_t *params);
typedef void (*retro_close_mic_t)(retro_microphone_t *microphone);
typedef bool (*retro_get_mic_params_t)(const retro_microphone_t *microphone, retro_microphone_params_t *params);
typedef bool (*retro_set_mic_state_t)(retro_microphone_t *microphone, bool state);
typedef bool (*retro_get_mic_state_t)(const retro_microphone_t *microphone);
// Fills up to num_samples mono int16_t samples and returns an int count.
typedef int (*retro_read_mic_t)(retro_microphone_t *microphone, int16_t *samples, size_t num_samples);

struct retro_microphone_interface
{
    unsigned interface_version;  // in: the version asked for; out: the front-end's
    retro_open_mic_t open_mic;
    retro_close_mic_t close_mic;
    retro_get_mic_params_t get_params;
    retro_set_mic_state_t set_mic_state;
    retro_get_mic_state_t get_mic_state;
    retro_read_mic_t read_mic;
};

// Entry points the core exports.
RETRO_API unsigned retro_api_version(void);
RETRO_API void retro_set_environment(retro_environment_t cb);
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb);
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb);
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb);
RETRO_API void retro_set_input_poll(retro_input_poll_t cb);
RETRO_API void retro_set_input_state(retro_input_state_t cb);
RETRO_API void retro_init(void);
RETRO_API void retro_deinit(void);
RETRO_API void retro_get_system_info(struct retro_system_info *info);
RETRO_API void retro_get_system_av_info(struct retro_system_av_info *info);
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device);
RETRO_API void retro_reset(void);
RETRO_API void retro_run(void);
RETRO_API size_t retro_serialize_size(void);
RETRO_API bool retro_serialize(void *data, size_t size);
RETRO_API bool retro_unserialize(const void *data, size_t size);
RETRO_API void retro_cheat_reset(void);
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char *code);
RETRO_API bool retro_load_game(const struct retro_game_info *game);
RETRO_API bool retro_load_game_special(unsigned game_type, const struct retro_game_info *info, size_t num_info);
RETRO_API void retro_unload_game(void);
RETRO_API unsigned retro_get_region(void);
RETRO_API void *retro_get_memory_data(unsigned id);
RETRO_API size_t retro_get_memory_size(unsigned id);

#ifdef __cplusplus
}
#endif
