// High-level CD boot: boots a disc without a CD BIOS and serves the game's
// CD BIOS calls and reads itself.
#pragma once

#include <stdint.h>

#include "settings.h"

extern bool hle_active;  // the HLE boot completed; CD BIOS calls are served

extern const CDBootStrategy cd_boot_strategy_hle;

// Placeholder controls for tests: JaguarCDHLEHook answers hleHookResult and
// counts its calls; the stream step counts its calls.
extern int hleHookResult;
extern uint32_t hleHookCalls;
extern uint32_t hleHookLastPC;
extern uint32_t hleStreamTickCalls;

bool JaguarCDHLEHook(uint32_t pc);
void JaguarCDHLEStreamTick(void);
