/*
 * Fills the 131072-byte boot ROM area of jagMemSpace for a content load. The area is zeroed first.
 * Then the file the front-end names for the cartridge role is tried, and after that the system
 * directory is searched by the configured kind. A hit emits a BIOS-in-use event carrying the CRC32
 * of the staged area and a path. A miss re-zeroes the area and lets `needed` decide whether the
 * load may go on. After the search accepts a file it reports last_bios_path, the path of the last
 * file read from disk.
 */
#include "content/bootrom_stage.h"

#include "content/boot_config.h"
#include "machine/crc32.h"
#include "libretro/cx_frontend_ext.h"
#include "machine/jaguar.h"
#include "libretro/libretro_core.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <stdio.h>
#include <string.h>

const char *const cart_boot_rom_names[CART_BOOT_ROM_NAME_COUNT] = {
    "jagboot.rom",
    "boot.rom",
    "boot0.rom",
    "[BIOS] Atari Jaguar (World).j64",
    "[BIOS] Atari Jaguar Stubulator '94 (World).j64",
    "[BIOS] Atari Jaguar Stubulator '93 (World).j64",
};

// The null first entry makes join_system_path build "dir/name", so the bare directory is tried
// before the two subfolders.
static const char *const kSubfolders[] = {nullptr, "Atari - Jaguar", "jaguar"};

bool join_system_path(char *out, size_t size, const char *dir, const char *sub, const char *name)
{
    // snprintf returns the length it wanted. A negative or too-large result means the text was
    // cut: with size 8, "a/bb/ccc" gives 8, which leaves no room for the terminator, so out is
    // emptied and false returned.
    const int n = sub ? snprintf(out, size, "%s/%s/%s", dir, sub, name) : snprintf(out, size, "%s/%s", dir, name);
    if (n < 0 || (size_t)n >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

// Covers the whole area, so after the zero-fill and a file load the CRC is that of the staged
// bytes alone.
static uint32_t StagedCRC(void) { return crc32_calcCheckSum(jagMemSpace + JAG_BOOTROM_OFFSET, CART_BOOT_ROM_SIZE); }

static void ReportInUse(uint32_t source, const char *text)
{
    CXExtEmit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CART, StagedCRC(), source, 0, text);
}

static const char *SystemDirectory(void)
{
    const char *dir = nullptr;
    // Null when there is no environment callback, when the front-end refuses the query, or when it
    // answers with a null or empty string.
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &dir) || !dir || !*dir)
        return nullptr;
    return dir;
}

// Tries `name` in the system directory (and its subfolders when asked).
static bool TryName(const char *dir, const char *name, bool subfolders, bool *tooLong)
{
    char path[BIOS_PATH_SIZE];
    // With subfolders there are three places (the bare directory and both subfolders); without
    // them, only the bare directory.
    const size_t tries = subfolders ? sizeof kSubfolders / sizeof kSubfolders[0] : 1;
    for (size_t i = 0; i < tries; i++) {
        if (!join_system_path(path, sizeof path, dir, kSubfolders[i], name)) {
            // tooLong is shared by every name in one search, so the warning is logged once however
            // many paths overflow.
            if (!*tooLong)
                cx_log(RETRO_LOG_WARN, "[BOOT] system directory path too long for the boot ROM search, skipped: %s\n",
                       dir);
            *tooLong = true;
            continue;
        }
        if (try_load_cart_boot_rom_file(path))
            return true;
    }
    return false;
}

static bool SearchSystemDirectory(uint32_t kind)
{
    const char *dir = SystemDirectory();
    if (!dir) {
        // Here kind only changes the wording: 4 reads "custom".
        cx_log(RETRO_LOG_WARN, "[BOOT] No system directory available for %s cart boot ROM search\n",
               kind == 4 ? "custom" : "the");
        return false;
    }
    bool tooLong = false;
    // Kind 1 looks for the single Model-M name in the bare directory only; any other kind walks
    // the whole name list with subfolders.
    if (kind == 1) {
        if (!TryName(dir, CART_BOOT_ROM_MODEL_M_NAME, false, &tooLong))
            return false;
        cx_log(RETRO_LOG_INFO, "[BOOT] using external Model-M boot ROM %s\n", last_bios_path);
        ReportInUse(CX_BIOS_SOURCE_SYSTEM_DIR, last_bios_path);
        return true;
    }
    // Each name is tried in all three places before the next name, so list order is the priority.
    for (const char *name : cart_boot_rom_names) {
        if (TryName(dir, name, true, &tooLong)) {
            ReportInUse(CX_BIOS_SOURCE_SYSTEM_DIR, last_bios_path);
            return true;
        }
    }
    return false;
}

bool stage_cart_boot_rom(bool needed)
{
    uint8_t *area = jagMemSpace + JAG_BOOTROM_OFFSET;
    // Zeroed first, so a load that stages nothing leaves no earlier content behind.
    memset(area, 0, CART_BOOT_ROM_SIZE);

    char chosen[BIOS_PATH_SIZE];
    const bool frontEndFile = CXExtBiosPath(CX_BIOS_ROLE_CART, chosen, sizeof chosen);
    if (frontEndFile) {
        if (try_load_cart_boot_rom_file(chosen)) {
            ReportInUse(CX_BIOS_SOURCE_FRONTEND, chosen);
            return true;
        }
        cx_log(RETRO_LOG_WARN,
               "[BOOT] the frontend-selected cart boot ROM %s is unusable (missing or not exactly 131072 bytes); using "
               "the usual search instead\n",
               chosen);
        // The CRC is 0 because nothing is staged; the system directory search below still runs.
        CXExtEmit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CART, 0, 0, 0, chosen);
    }

    const uint32_t kind = cxs.cartBootRomType;
    if (SearchSystemDirectory(kind))
        return true;

    // A failed read may have left part of a file behind.
    memset(area, 0, CART_BOOT_ROM_SIZE);
    const char *wanted = kind == 1 ? CART_BOOT_ROM_MODEL_M_NAME : cart_boot_rom_names[0];
    if (!needed) {
        cx_log(RETRO_LOG_INFO, "[BOOT] no cart boot ROM file found (%s) -- none staged; the high-level boot does not need one\n",
               wanted);
        // Success with a zeroed area, because the caller said this content does not need a boot
        // ROM.
        return true;
    }
    cx_log(RETRO_LOG_ERROR,
           "[BOOT] this content needs the console's cartridge boot ROM and none was found -- put %s (131072 bytes) in "
           "the system directory\n",
           wanted);
    // Passes the front-end path only if one was offered, so the event names the file that was
    // rejected.
    CXExtEmit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CART, 0, 0, 0, frontEndFile ? chosen : nullptr);
    return false;
}
