// Content loading through the libretro entry point. Stand-in: nothing loads
// yet.
#include "libretro_core.h"

bool retro_load_game(const struct retro_game_info *game) { return false; }
