// The core option table: categories and option rows as published to the
// front-end, and lookups by key.
#pragma once

#include "libretro/libretro.h"

#define CX_OPTION_COUNT 118
#define CX_OPTION_CATEGORY_COUNT 10

// Ended by a row without key.
extern struct retro_core_option_v2_category option_cats_us[CX_OPTION_CATEGORY_COUNT + 1];
extern struct retro_core_option_v2_definition option_defs_us[CX_OPTION_COUNT + 1];
extern struct retro_core_options_v2 options_us;

// The row of a key, or NULL (also for NULL).
const struct retro_core_option_v2_definition *option_def_find(const char *key);
// The default value of a key, or NULL when the key is not in the table.
const char *option_default_value(const char *key);
// Whether `value` is one of the key's values.
bool option_value_valid(const char *key, const char *value);
