// The core's settings record and the boot decision. Plain data: the loader
// and the option reader write them, the machine modules only read them.
#pragma once

#include <stdint.h>

struct CoreSettings
{
    uint8_t ntsc;                // 1 NTSC timing (60 Hz), 0 PAL (50 Hz)
    uint8_t useBootRom;          // the cartridge boot ROM (or CD BIOS) runs at reset
    uint8_t fastBlitter;         // fast blitter engine instead of the accurate one
    uint8_t blitterBusTiming;    // blitter bus time is charged
    uint8_t riscPipelineTiming;  // GPU/DSP pipeline timing
    uint8_t blitterTimingFull;   // blitter bus timing covers every bus master
    uint32_t cartBootRomType;    // 0 Series K, 1 Model M, 4 custom file
    uint32_t cdBiosType;         // 0 retail, 1 developer
    uint32_t cdBootMode;         // 0 auto, 1 HLE, 2 real BIOS
    uint32_t cdReadSpeed;        // 1, 2, 4 or 8; 0 instant
    uint8_t riscIdleSkip;        // fast-forward GPU/DSP idle loops
};

extern CoreSettings cxs;

// What a boot strategy's boot operation is given: the content path, or its
// bytes and size. Any of them may be absent.
struct CDBootContext
{
    const char *path;
    const uint8_t *data;
    uint32_t size;
};

// One way of starting the console. instruction_hook and reset may be absent.
struct CDBootStrategy
{
    const char *name;
    bool (*boot)(const CDBootContext *context);
    bool (*instruction_hook)(uint32_t pc);  // true when it served the instruction at pc
    void (*reset)(void);
};

struct BootConfig
{
    uint8_t cdContent;   // the loaded content is a disc image
    uint8_t runBootRom;  // the boot ROM (or CD BIOS) runs at reset
    uint8_t biosStaged;  // a CD BIOS image is staged in memory
    const CDBootStrategy *strategy;  // none until decided
};

extern BootConfig bootConfig;
