// The libretro layer's shared state: the callbacks the front-end registered,
// the flags of the entry points, the loaded content's flags and the output
// buffers. Other modules of the core reach the front-end through these.
#pragma once

#include "machine/cheat.h"
#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

#define CX_CORE_NAME "Corvane"
#define CX_CORE_VERSION "v3.13.1 unknown"

// Callbacks; each may be NULL.
extern retro_environment_t environ_cb;
extern retro_video_refresh_t video_cb;
extern retro_audio_sample_batch_t audio_batch_cb;
extern retro_input_poll_t input_poll_cb;
extern retro_input_state_t input_state_cb;

// Answers of retro_init and what the front-end reported since.
extern int libretro_supports_bitmasks;  // joypad bitmask queries are answered
extern int kb_callback_registered;      // the keyboard callback was accepted
extern int kb_event_seen;               // a keyboard event arrived
extern bool retro_audio_buff_active;
extern unsigned retro_audio_buff_occupancy;
extern bool retro_audio_buff_underrun;

// Port choices of retro_set_controller_port_device, per console port.
extern uint32_t port_device_frontend[2];  // port device type (0-9)
extern uint8_t port_teamtap_frontend[2];  // a Team Tap was asked for
extern uint8_t port_device_forced[2];     // the choice overrides the device option

// Loaded content.
extern uint8_t content_loaded;          // a load succeeded and was not undone
extern uint8_t no_game_active;          // the load had no content
extern uint8_t jaguar_cd_mode;          // the machine runs with the CD unit
extern uint8_t save_data_needs_unpack;  // the next field copies the save buffer in
extern uint8_t cd_bios_loaded_externally;  // external_cd_bios holds a staged image
#define CX_CD_BIOS_SIZE 0x40000
// The staged CD BIOS; its big-endian long at $404 is its run address.
extern uint8_t external_cd_bios[CX_CD_BIOS_SIZE];
#define CX_PATH_SIZE 4096
extern char cd_image_path[CX_PATH_SIZE];

// Disc list of the disk-control interface.
#define CX_DISK_MAX_IMAGES 8
extern char disk_image_path[CX_DISK_MAX_IMAGES][CX_PATH_SIZE];
extern uint32_t disk_num_images;
extern uint32_t disk_index;
extern uint8_t disk_ejected;

// Output. The frame is game_width x game_height 32-bit pixels, game_width
// per row: the native size times the internal resolution factor.
#define CX_FRAME_PIXELS_1X 0x80000u
extern uint32_t *videoBuffer;
extern uint32_t video_buffer_alloc_pixels;
extern uint32_t videoWidth, videoHeight;  // TOM's native size last seen
extern uint32_t game_width, game_height;
extern uint8_t widescreen_enabled;
extern uint8_t widescreen_geometry_pending;
extern struct retro_system_av_info g_av_info;

// Save RAM as the host sees it: cartridge EEPROM (0-127), CD unit EEPROM
// (128-255), Memory Track flash (256 on).
#define CX_SAVE_BUF_SIZE (256 + 0x20000)
extern uint8_t eeprom_save_buf[CX_SAVE_BUF_SIZE];

// The core's cheat list, applied after every field.
extern CheatList cx_cheats;

// Copies the Memory Track flash into the save buffer when it changed.
void sync_memtrack_save_buf(void);

void keyboard_event_cb(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers);
void retro_audio_buff_status_cb(bool active, unsigned occupancy, bool underrun_likely);

// The AV record for the current standard, output size and aspect.
void fill_av_info(struct retro_system_av_info *info);

// The allocator of the frame and sample buffers (calloc; tests inject
// failures). What it returns is released with free().
extern void *(*cx_buffer_calloc)(size_t count, size_t size);

// Takes ownership of a frame buffer of n^2 times the 1x size and a sample
// buffer (freeing the previous ones) and sets the output sizes to 320 x 240
// (times n for the output).
void set_output_buffers(uint32_t *frame, int16_t *samples, uint32_t n);
// Allocates the zeroed frame buffer (n^2 times the 1x size, n = 1 or 2) and
// the zeroed sample buffer, and sets the output sizes to 320 x 240 (times n
// for the output). false when either allocation fails; nothing stays
// allocated then.
bool alloc_output_buffers(uint32_t n);
// Frees both buffers, zeroes the output sizes and detaches the frame from
// the machine.
void free_output_buffers(void);
