// Save states through the libretro entry points. Stand-in: the stream has
// its fixed size, but saving and loading are not there yet and fail.
#include "libretro_core.h"

#define CX_STATE_SIZE 0x280000

size_t retro_serialize_size(void) { return CX_STATE_SIZE; }
bool retro_serialize(void *data, size_t size) { return false; }
bool retro_unserialize(const void *data, size_t size) { return false; }
