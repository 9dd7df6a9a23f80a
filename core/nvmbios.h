// Memory Track BIOS calls served at $2404.
#pragma once

#include <stdint.h>

// Placeholder controls for tests: NVMBiosHook answers nvmHookResult and
// counts its calls.
extern int nvmHookResult;
extern uint32_t nvmHookCalls;
extern uint32_t nvmHookLastPC;

extern uint32_t nvmResetCalls;

// 1 when the call at pc was served, else 0.
int NVMBiosHook(uint32_t pc);
// Forgets the BIOS state (content load, reset, disc change).
void NVMBiosReset(void);
// Puts the "_NVM" entry and its RTS at $2400 of main RAM.
void NVMBiosInstall(void);
