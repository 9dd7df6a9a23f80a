// Memory Track BIOS calls served at $2404.
#pragma once

#include <stdint.h>

// Placeholder controls for tests: NVMBiosHook answers nvmHookResult and
// counts its calls.
extern int nvmHookResult;
extern uint32_t nvmHookCalls;
extern uint32_t nvmHookLastPC;

// 1 when the call at pc was served, else 0.
int NVMBiosHook(uint32_t pc);
