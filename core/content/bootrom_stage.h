// Staging the cartridge boot ROM at $E00000 for a content load: the
// front-end's file, else a search of the system directory. No boot ROM
// image is built in.
#pragma once

#include <stddef.h>

// File names tried for the Series K and custom choices, in order, each in
// the system directory and then in its subfolders "Atari - Jaguar" and
// "jaguar" (exact, case-sensitive names).
extern const char *const cart_boot_rom_names[6];
#define CART_BOOT_ROM_NAME_COUNT 6
#define CART_BOOT_ROM_MODEL_M_NAME "jagboot_m.rom"

// Stages the boot ROM for the kind in cxs.cartBootRomType. When no file is
// accepted the area is left zeroed: that is fine when `needed` is false (an
// INFO line says so); when the content needs the boot ROM an ERROR names
// the file to provide and the result is false.
bool stage_cart_boot_rom(bool needed);

// "dir/name" or "dir/sub/name" (sub may be NULL) into out; false when it
// does not fit, so a long path is never cut into another one.
bool join_system_path(char *out, size_t size, const char *dir, const char *sub, const char *name);
