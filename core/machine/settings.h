// The core's settings record and the boot decision. Plain data: the loader
// and the option reader write them, the machine modules only read them.
#pragma once

#include <stdint.h>

// The console variant and the engine switches. Zero when the program starts;
// each load first writes the load defaults, then the options fill it. The
// fields marked "kept" have no load default and keep their last value
// across loads. Option keys in brackets.
struct CoreSettings
{
    uint8_t ntsc;                // 1 NTSC timing (60 Hz), 0 PAL (50 Hz) [corvane_pal]; load default 1
    uint8_t useBootRom;          // the cartridge boot ROM (or CD BIOS) runs at reset [corvane_bios]; load default 0
    uint8_t fastBlitter;         // fast blitter engine instead of the accurate one [corvane_usefastblitter]; kept
    uint8_t blitterBusTiming;    // blitter bus time is charged [corvane_blitter_timing]; kept
    uint8_t riscPipelineTiming;  // GPU/DSP pipeline timing [corvane_gpu_pipeline_timing]; kept
    uint8_t blitterTimingFull;   // blitter bus timing covers every bus master, not only the 68000; kept
    uint32_t cartBootRomType;    // 0 Series K, 1 Model M, 4 custom file [corvane_bios_type]; load default 0
    uint32_t cdBiosType;         // 0 retail, 1 developer [corvane_cd_bios_type]; load default 0
    uint32_t cdBootMode;         // 0 auto, 1 HLE, 2 real BIOS [corvane_cd_boot_mode]; load default 1
    uint32_t cdReadSpeed;        // 1, 2, 4 or 8; 0 instant [corvane_cd_read_speed]; load default 2
    uint8_t riscIdleSkip;        // fast-forward GPU/DSP idle loops [corvane_risc_idle_skip]; kept
};

extern CoreSettings cxs;

// Writes the load defaults; the kept fields are left alone.
void CoreSettingsLoadDefaults(void);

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
