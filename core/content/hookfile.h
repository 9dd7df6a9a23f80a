// The user hook file (cx_hooks.txt in the system directory): byte hooks for
// any content CRC-32, in sections opened by "crc=HEX" lines.
#pragma once

#include "content/titledb.h"

#include <stdint.h>

#define HOOKFILE_MAX_HOOKS 4
#define HOOKFILE_NAME_MAX 31
#define HOOKFILE_LINE_MAX 511

// Hooks parsed for one CRC, with their own storage.
struct HookFileSet
{
    TitleHook hooks[HOOKFILE_MAX_HOOKS];
    char names[HOOKFILE_MAX_HOOKS][HOOKFILE_NAME_MAX + 1];
    uint8_t expect[HOOKFILE_MAX_HOOKS][TITLEHOOK_MAX_LEN];
    uint8_t patch[HOOKFILE_MAX_HOOKS][TITLEHOOK_MAX_LEN];
    int count;
};

// Parses the file's hooks for `crc` into *set (cleared first). Returns their
// number; 0 when there are none, the file cannot be opened, or anything in
// it is malformed (then the set stays empty).
int HookFileLoad(const char *path, uint32_t crc, HookFileSet *set);
