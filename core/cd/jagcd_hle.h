// High-level CD boot: boots a disc without a CD BIOS and serves the game's
// CD BIOS calls and reads itself.
#pragma once

#include <stdint.h>

#include "machine/settings.h"

#define HLE_STATE_SIZE 2447

extern bool hle_active;  // the HLE boot completed; CD BIOS calls are served

extern const CDBootStrategy cd_boot_strategy_hle;

// The boot: loads the disc's boot stub and prepares memory and the call
// table; on failure the 68000 is parked on a branch to itself at $400.
bool JaguarCDHLEBoot(void);
// Serves the CD BIOS call about to run at pc; true when served.
bool JaguarCDHLEHook(uint32_t pc);
// Writes the disc's table of contents (1024 bytes) at address.
void HLEPopulateTOC(uint32_t address);
// Copies the first session-2 sectors into the cartridge window.
void HLEPopulateCartBuffer(void);

bool JaguarCDHLEActive(void);
void JaguarCDHLESetActive(bool flag);
bool JaguarCDHLEGPUDataPhase(void);

// The read service behind the call table's read entry, and its stream into
// RAM, stepped once per half-line.
void HLEHandleCDRead(void);
uint32_t HLERawStreamAlignOffset(uint32_t lba, uint32_t dest, uint32_t marker, bool useMarker);
void JaguarCDHLEStreamTick(void);
void HLEStreamFinish(void);
bool JaguarCDHLEStreamActive(void);
uint32_t JaguarCDHLEStreamDest(void);
uint32_t JaguarCDHLEStreamBytes(void);
uint32_t JaguarCDHLEStreamArmCount(void);

// The "HLE1" save-state block; restored values are checked and a stream
// that does not fit memory is dropped.
uint32_t JaguarCDHLEStateSize(void);
uint32_t JaguarCDHLEStateSave(uint8_t *buffer);
uint32_t JaguarCDHLEStateLoad(const uint8_t *buffer);
void JaguarCDHLEStateReset(void);
