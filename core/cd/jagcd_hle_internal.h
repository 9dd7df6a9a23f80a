// State of the high-level CD service shared by its source files (boot and
// call table, read service and stream, state block).
#pragma once

#include "cd/jagcd_hle.h"

#include <stdint.h>

#define HLE_SECTOR 2352
#define HLE_RAM_END 0x200000u
#define HLE_NO_LBA 0xFFFFFFFFu

// 68000 register indexes of m68k_get_reg / m68k_set_reg.
enum { HLE_D0 = 0, HLE_D1 = 1, HLE_A0 = 8, HLE_A1 = 9, HLE_A7 = 15, HLE_PC = 16, HLE_SP = 18 };

struct HLEStream
{
    uint8_t active;
    uint32_t lba;          // sector being delivered
    uint32_t pos;          // byte inside it
    uint8_t bufferValid;   // buffer holds sector lba
    uint32_t dest;         // RAM address of the first byte
    uint32_t total;        // bytes to deliver (requested rounded up to 4)
    uint32_t requested;
    uint32_t delivered;
    uint32_t fraction;     // 16-bit fractional byte count between ticks
    uint32_t marker;       // D1 of the request
    uint32_t gpuProgressAddr;
    uint32_t reqD0, reqD1, reqA0, reqA1;
    uint32_t rate;         // drive speed factor, 0 instant
    uint32_t startDelay;   // half-lines before the first byte
    uint8_t buffer[HLE_SECTOR];  // the current sector, console byte order
};

extern HLEStream hleStream;
extern uint8_t hle_read_pending;
extern uint32_t hle_read_dest, hle_read_end_addr, hle_read_progress;
extern uint32_t hle_post_read_lba;
extern uint32_t hle_align_phase, hle_align_phase_track;
extern uint32_t hle_stream_arm_count;
extern uint32_t hle_gpu_data_base;
extern uint32_t pollCount;
extern uint32_t hleMarkerSearches;  // marker searches run (not answered from memory)

// Clears the read variables (and the stream record when `stream`).
void HLEResetReadState(bool stream);
// The progress poll of the call table.
void HLEPollReadProgress(void);
// Forgets remembered marker searches (a new disc may be in).
void HLEMarkerCacheClear(void);
// One sector in the console's byte order; zeros and false when unreadable.
bool HLEReadSectorSwapped(uint32_t lba, uint8_t *out);
