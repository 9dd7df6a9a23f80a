// Bounded string copy and append: the destination is always terminated
// when it has room for at least one byte.
#pragma once

#include <stddef.h>

// Copies at most size - 1 bytes of src and terminates when size > 0.
// Returns strlen(src), so a result >= size means truncation.
size_t strlcpy_retro__(char *dest, const char *source, size_t size);

// Appends src to dest within size bytes when dest's length is below
// size - 1. Returns strlen(dest) + strlen(src) as they were before.
size_t strlcat_retro__(char *dest, const char *source, size_t size);
