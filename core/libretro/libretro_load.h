// The parts of content loading other modules and tests reach: the
// classification of content, the load-time option readers and the debug
// stub's halt timeout.
#pragma once

#include "libretro/libretro.h"

#include <stdint.h>

// Seconds the debug stub lets a halt last before resuming (0: forever),
// read from corvane_gdb_halt_timeout at load.
extern uint32_t gdb_stub_halt_timeout;

// A path whose extension is cue, cdi, chd or iso (any case) is a disc.
bool content_is_disc(const char *path);

// The boot ROM kind a GPU-only cartridge's file name asks for: 0 Series K,
// 1 Model M, or -1 when the name says nothing.
int boot_rom_type_from_name(const char *path);

// The front-end's system directory, or NULL when it has none.
const char *load_system_directory(void);

// Load-time option and directory steps of retro_load_game, in their order.
void load_texture_and_card_paths(const char *systemDir);  // texture bases, GameDrive SD root
void load_profile_options(const char *systemDir);         // per-title, profile, hooks
void load_debug_stub_options(void);
// Frees the output buffers a failed or replaced load left for the next one.
void load_release_kept_buffers(void);
// Internal resolution factor (1 or 2) the options ask for.
uint32_t load_internal_resolution(void);
