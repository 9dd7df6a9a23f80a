// Per-title byte hooks: small patches applied to the loaded cartridge image,
// from the title database or the user's hook file. All of a title's hooks
// are applied, or none.
#pragma once

#include "content/titledb.h"

#include <stdint.h>

void TitleHookSetEnabled(int enabled);
int TitleHookGetEnabled(void);
// Up to 1023 characters; NULL, empty or a longer path forgets the file (a
// cut path would name another file).
void TitleHookSetUserFilePath(const char *path);
const char *TitleHookGetUserFilePath(void);
// Applies the loaded title's hooks (the user file's for its CRC replace the
// built-in ones) to the cartridge window. Number applied, 0 when none. The
// caller re-mirrors the cartridge when hooks were applied.
int TitleHookApplyROM(void);
// Checks every hook against buf[0..len) and, only when all match, writes
// them. `title` names the content in the log (NULL: "(unknown title)").
// Number applied, 0 when none.
int TitleHookApplyToBuffer(uint8_t *buf, uint32_t len, const TitleHook *hooks, int count, const char *title,
                           int gameDrive);

// Calls of TitleHookApplyROM, read by tests.
extern uint32_t titleHookApplyCalls;
