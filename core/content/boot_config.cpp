/*
 * Chooses how content boots, and loads an external cartridge boot ROM. ResolveBootConfig fills a
 * BootConfig from four inputs: the content kind, whether a BIOS image is staged, the CD boot mode
 * and the boot-ROM option. From these it picks the cartridge, HLE or BIOS boot strategy.
 * try_load_cart_boot_rom_file reads a file of exactly CART_BOOT_ROM_SIZE bytes into emulated
 * memory at JAG_BOOTROM_OFFSET, and records its path in last_bios_path.
 */
#include "content/boot_config.h"

#include <stdio.h>

#include "content/biosdb.h"
#include "common/compat_strl.h"
#include "common/file_stream_transforms.h"
#include "cd/jagcd_bios.h"
#include "cd/jagcd_cart.h"
#include "cd/jagcd_hle.h"
#include "machine/jaguar.h"
#include "machine/log.h"

// Path of the last boot ROM file that loaded fully; it stays empty until one does.
char last_bios_path[BIOS_PATH_SIZE] = "";

// These are the values of cdBootMode; any value other than 1 or 2 acts as automatic.
enum
{
    CD_BOOT_AUTO = 0,
    CD_BOOT_HLE = 1,
    CD_BOOT_BIOS = 2,
};

void ResolveBootConfig(BootConfig *config, int cdMode, int biosStaged, uint32_t cdBootMode, int showBootRom)
{
    if (!config)
        return;
    config->cdContent = cdMode ? 1 : 0;
    config->biosStaged = biosStaged ? 1 : 0;

    if (!cdMode) {
        // Cartridges follow the boot-ROM option directly and ignore both the staged-BIOS flag and
        // the CD boot mode.
        config->runBootRom = (uint8_t)showBootRom;
        config->strategy = &cd_boot_strategy_cart;
        cx_log(RETRO_LOG_INFO, "[BOOT] Cart game -- showBootROM=%d\n", showBootRom);
        return;
    }
    if (cdBootMode == CD_BOOT_HLE) {
        config->runBootRom = 0;
        config->strategy = &cd_boot_strategy_hle;
        cx_log(RETRO_LOG_INFO, "[BOOT] CD game, mode=HLE\n");
        return;
    }

    // Real BIOS asked for, or automatic: the staged BIOS decides. The CD BIOS
    // is entered through the cartridge boot ROM, so that must run.
    const char *mode = cdBootMode == CD_BOOT_BIOS ? "BIOS" : "AUTO";
    if (biosStaged) {
        if (!showBootRom)
            cx_log(RETRO_LOG_INFO, "[BOOT] CD game, mode=%s -- boot ROM forced on (required by real CD BIOS path)\n", mode);
        if (cdBootMode == CD_BOOT_BIOS)
            cx_log(RETRO_LOG_INFO, "[BOOT] CD game, mode=BIOS (BIOS image staged)\n");
        else
            cx_log(RETRO_LOG_INFO, "[BOOT] CD game, mode=AUTO -- using real BIOS\n");
        config->runBootRom = 1;
        config->strategy = &cd_boot_strategy_bios;
        return;
    }
    // With no BIOS staged, both BIOS and automatic modes fall back to HLE; they differ only in the
    // log level.
    if (cdBootMode == CD_BOOT_BIOS)
        cx_log(RETRO_LOG_WARN, "[BOOT] CD game, mode=BIOS but no BIOS file found -- falling back to HLE\n");
    else
        cx_log(RETRO_LOG_INFO, "[BOOT] CD game, mode=AUTO -- no BIOS, using HLE\n");
    config->runBootRom = 0;
    config->strategy = &cd_boot_strategy_hle;
}

bool try_load_cart_boot_rom_file(const char *path)
{
    if (!path || !*path)
        return false;
    RFILE *f = rfopen(path, "rb");
    if (!f)
        return false;
    // The size decides before anything is read.
    if (rfseek(f, 0, SEEK_END) < 0 || rftell(f) != CART_BOOT_ROM_SIZE || rfseek(f, 0, SEEK_SET) < 0) {
        rfclose(f);
        return false;
    }
    uint8_t *area = jagMemSpace + JAG_BOOTROM_OFFSET;
    // The read goes straight into the boot ROM area of emulated memory, with no intermediate
    // buffer.
    const int64_t got = rfread(area, 1, CART_BOOT_ROM_SIZE, f);
    rfclose(f);
    if (got != CART_BOOT_ROM_SIZE)
        return false;

    uint32_t crc = 0;
    const char *name = BIOSDBIdentify(area, CART_BOOT_ROM_SIZE, &crc);
    if (name == BIOSDB_UNKNOWN_NAME)
        cx_log(RETRO_LOG_WARN, "[BOOT] %s is an unrecognized cart boot ROM image (crc %08x) -- loading anyway, custom images are the point\n",
               path, crc);
    cx_log(RETRO_LOG_INFO, "[BOOT] external cart boot ROM %s: %s (crc %08x)\n", path, name, crc);
    // The path is recorded only after a full read, bounded by the size of last_bios_path.
    strlcpy_retro__(last_bios_path, path, sizeof last_bios_path);
    return true;
}
