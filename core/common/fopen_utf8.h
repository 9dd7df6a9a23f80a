// Opens a file by its UTF-8 name. The host takes UTF-8 names as they are.
#pragma once

#include <stdio.h>

// NULL for a missing or empty name or mode, or when the open fails.
FILE *fopen_utf8(const char *filename, const char *mode);
