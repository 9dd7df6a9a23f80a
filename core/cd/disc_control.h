// The libretro side of the CD unit: opening a disc for the content loader,
// staging the CD BIOS, the title key of a disc, and the disk-control
// interface through which the front-end swaps discs.
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

// Results of open_disc_and_resolve_boot.
enum
{
    DISC_OPEN_OK = 0,
    DISC_OPEN_FAILED = 1,     // the image could not be opened
    DISC_OPEN_AUDIO_ONLY = 2, // an audio disc without a usable real-BIOS path
};

// Opens the disc and chooses its boot strategy (fills bootConfig). A
// one-session disc has no boot track and needs the real CD BIOS.
int open_disc_and_resolve_boot(const char *path);
// Selects the title-database row of a disc by its boot stub.
void titledb_probe_disc(const char *path);

// CD BIOS file names searched in the system directory (exact,
// case-sensitive), each list in every subfolder in turn; NULL is the system
// directory itself.
#define CD_BIOS_TYPE_NAME_COUNT 3
#define CD_BIOS_GENERIC_NAME_COUNT 6
#define CD_BIOS_SUBFOLDER_COUNT 5
extern const char *const cd_bios_retail_names[CD_BIOS_TYPE_NAME_COUNT];
extern const char *const cd_bios_developer_names[CD_BIOS_TYPE_NAME_COUNT];
extern const char *const cd_bios_generic_names[CD_BIOS_GENERIC_NAME_COUNT];
extern const char *const cd_bios_subfolders[CD_BIOS_SUBFOLDER_COUNT];

// Stages a CD BIOS image into external_cd_bios: the front-end's file, else
// the system directory. True (and cd_bios_loaded_externally set) when one
// was staged.
bool stage_cd_bios(void);
// One candidate file: exactly 262144 bytes, a known CRC or a run address at
// $404 within $800000..$840000. A file that cannot be opened is skipped; one
// that is read and refused adds one to *rejected (may be NULL).
bool try_load_cd_bios_file(const char *path, uint32_t *rejected);

// The disk-control records the loader offers the front-end.
extern const struct retro_disk_control_ext_callback disk_control_ext;
extern const struct retro_disk_control_callback disk_control_legacy;

// Offers the front-end the extended disk-control interface, else the basic
// one; logs which it took.
void register_disk_control(void);
