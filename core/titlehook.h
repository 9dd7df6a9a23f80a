// Per-title byte hooks: small patches applied to the loaded cartridge image,
// from the title database or the user's hook file.
#pragma once

#include <stdint.h>

void TitleHookSetEnabled(int enabled);
int TitleHookGetEnabled(void);
// Up to 1023 characters; NULL or empty forgets the file.
void TitleHookSetUserFilePath(const char *path);
const char *TitleHookGetUserFilePath(void);
// Number of hooks applied to the cartridge window (0 when none).
int TitleHookApplyROM(void);

// Placeholder recorder, read by tests.
extern uint32_t titleHookApplyCalls;
