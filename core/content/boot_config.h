// The boot decision: how the loaded content starts (cartridge strategy with or
// without the boot ROM, real CD BIOS or the high-level CD boot), and loading
// a cartridge boot ROM file into the boot ROM area.
#pragma once

#include <stdint.h>

#include "machine/settings.h"

#define CART_BOOT_ROM_SIZE 0x20000  // 131072 bytes at $E00000
#define BIOS_PATH_SIZE 4096

// Path of the last boot ROM or CD BIOS file loaded from disk.
extern char last_bios_path[BIOS_PATH_SIZE];

// cdMode: the content is a disc (or the no-content CD BIOS boot); biosStaged:
// a CD BIOS image is staged; cdBootMode: 0 auto, 1 HLE, 2 real BIOS;
// showBootRom: the user's boot ROM setting.
void ResolveBootConfig(BootConfig *config, int cdMode, int biosStaged, uint32_t cdBootMode, int showBootRom);

// True when the file holds exactly 131072 bytes and they were read into the
// boot ROM area.
bool try_load_cart_boot_rom_file(const char *path);
