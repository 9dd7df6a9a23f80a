// The libretro side of the CD unit: opening a disc for the content loader,
// staging the CD BIOS, the title key of a disc, and the disk-control
// interface through which the front-end swaps discs.
#pragma once

#include "libretro.h"

#include <stdint.h>

// Results of open_disc_and_resolve_boot.
enum
{
    DISC_OPEN_OK = 0,
    DISC_OPEN_FAILED = 1,     // the image could not be opened
    DISC_OPEN_AUDIO_ONLY = 2, // an audio disc without a usable real-BIOS path
};

// Opens the disc and chooses its boot strategy (fills bootConfig).
int open_disc_and_resolve_boot(const char *path);
// Stages a CD BIOS image; cd_bios_loaded_externally tells whether one is.
void stage_cd_bios(void);
// Selects the title-database row of a disc by its boot stub.
void titledb_probe_disc(const char *path);

// The disk-control records the loader offers the front-end.
extern const struct retro_disk_control_ext_callback disk_control_ext;
extern const struct retro_disk_control_callback disk_control_legacy;

// Offers the front-end the extended disk-control interface, else the basic
// one; logs which it took.
void register_disk_control(void);
