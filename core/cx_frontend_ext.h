// The private protocol between the core and its own front-end, carried by the
// environment callback: handshake, events, BIOS paths, boot target and the
// debugger table.
#pragma once

#include "libretro.h"

// Handshake from retro_init with the build text; without an answer the
// extension stays inactive.
void CXExtInit(retro_environment_t environ, const char *coreVersion);
// Back to inactive (from retro_deinit).
void CXExtDeinit(void);
