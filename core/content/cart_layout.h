// Where cartridge images sit in the 68000's address space, shared by the
// classification of content and its loaders.
#pragma once

#include "machine/jaguar.h"

#define ONE_MB 0x100000u
#define CART_BASE 0x800000u
#define CART_WINDOW_END (CART_BASE + JAG_CART_WINDOW_SIZE)  // $DFFF00
#define HEADERLESS_BASE 0x802000u
