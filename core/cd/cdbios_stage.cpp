// Staging the CD BIOS for the real-BIOS boot: the front-end's file, else a
// search of the system directory. No CD BIOS image is built in, so staging
// can find nothing; cd_bios_loaded_externally then stays clear.
#include "cd/disc_control.h"

#include "content/boot_config.h"
#include "content/bootrom_stage.h"
#include "common/byteorder.h"
#include "common/compat_strl.h"
#include "common/file_stream_transforms.h"
#include "machine/crc32.h"
#include "libretro/cx_frontend_ext.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_load.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <stdio.h>
#include <string.h>

// Files with either CRC are accepted without the header check. Any other file must pass the
// run-address range below.
#define CD_BIOS_CRC_RETAIL 0x687068D5u
#define CD_BIOS_CRC_DEVELOPER 0x55A0669Cu
// The inclusive range the big-endian long at offset 0x404 of an unrecognised file must fall in.
#define CD_BIOS_RUN_MIN 0x800000u
#define CD_BIOS_RUN_MAX 0x840000u

// SearchSystemDirectory tries these lists in preference order, by subfolder and then by name.
const char *const cd_bios_retail_names[CD_BIOS_TYPE_NAME_COUNT] = {
    "[BIOS] Atari Jaguar CD (World).j64",
    "[BIOS] Atari Jaguar CD (World).rom",
    "[BIOS] Atari Jaguar CD (World).bin",
};
const char *const cd_bios_developer_names[CD_BIOS_TYPE_NAME_COUNT] = {
    "[BIOS] Atari Jaguar Developer CD (World).j64",
    "[BIOS] Atari Jaguar Developer CD (World).rom",
    "[BIOS] Atari Jaguar Developer CD (World).bin",
};
const char *const cd_bios_generic_names[CD_BIOS_GENERIC_NAME_COUNT] = {
    "jaguarcd_bios.bin", "jagcd_bios.bin", "jaguarcd.bin", "jagcd.bin", "Jaguar CD BIOS.rom", "Jaguar CD BIOS.bin",
};
const char *const cd_bios_subfolders[CD_BIOS_SUBFOLDER_COUNT] = {
    nullptr, "Atari - Jaguar", "Atari - Jaguar CD", "jaguar", "jaguarcd",
};

// A candidate is read here whole before it may replace the staged image.
static uint8_t candidate[CX_CD_BIOS_SIZE];

// A file counts as rejected once opened if its size is not exactly CX_CD_BIOS_SIZE, the read is
// short, or its run address is out of range. A file that cannot be opened is not counted. A
// rejected file leaves the staged image untouched.
bool try_load_cd_bios_file(const char *path, uint32_t *rejected)
{
    if (!path || !*path)
        return false;
    RFILE *f = rfopen(path, "rb");
    if (!f)
        return false;
    const bool sized = rfseek(f, 0, SEEK_END) == 0 && rftell(f) == CX_CD_BIOS_SIZE && rfseek(f, 0, SEEK_SET) == 0;
    const bool read = sized && rfread(candidate, 1, CX_CD_BIOS_SIZE, f) == CX_CD_BIOS_SIZE;
    rfclose(f);
    if (!read) {
        if (rejected)
            (*rejected)++;
        return false;
    }

    const uint32_t crc = crc32_calcCheckSum(candidate, CX_CD_BIOS_SIZE);
    if (crc == CD_BIOS_CRC_RETAIL) {
        cx_log(RETRO_LOG_INFO, "[CD-BIOS] using external %s (recognized retail CD BIOS, crc32=%08X)\n", path, crc);
    } else if (crc == CD_BIOS_CRC_DEVELOPER) {
        cx_log(RETRO_LOG_INFO, "[CD-BIOS] using external %s (recognized developer CD BIOS, crc32=%08X)\n", path, crc);
    } else {
        // Checked only for a CRC that matches neither known image.
        const uint32_t run = GetBE32(candidate + 0x404);
        if (run < CD_BIOS_RUN_MIN || run > CD_BIOS_RUN_MAX) {
            if (rejected)
                (*rejected)++;
            return false;
        }
        cx_log(RETRO_LOG_WARN,
               "[CD-BIOS] %s is an unrecognized CD BIOS revision (crc32=%08X, plausible run=$%06X) -- accepting it, "
               "but if boot black-screens right after this line, this file is the prime suspect: verify it is a "
               "genuine Jaguar CD BIOS dump\n",
               path, crc, run);
        cx_log(RETRO_LOG_INFO, "[CD-BIOS] using external %s (run=$%06X)\n", path, run);
    }
    // Only an accepted file replaces the staged image, records its path for the event and sets the
    // flag.
    memcpy(external_cd_bios, candidate, CX_CD_BIOS_SIZE);
    strlcpy_retro__(last_bios_path, path, sizeof last_bios_path);
    cd_bios_loaded_externally = 1;
    return true;
}

static uint32_t StagedCRC(void) { return crc32_calcCheckSum(external_cd_bios, CX_CD_BIOS_SIZE); }

// The lists in the order preferred type, generic, other type; within a list
// each subfolder, within that each name. A path too long for the buffer is
// skipped rather than cut into another one.
static bool SearchSystemDirectory(const char *dir, uint32_t *rejected)
{
    // Type 1 prefers the developer names; any other value prefers retail.
    const bool developer = cxs.cdBiosType == 1;
    struct List
    {
        const char *const *names;
        size_t count;
    };
    const List lists[3] = {
        {developer ? cd_bios_developer_names : cd_bios_retail_names, CD_BIOS_TYPE_NAME_COUNT},
        {cd_bios_generic_names, CD_BIOS_GENERIC_NAME_COUNT},
        {developer ? cd_bios_retail_names : cd_bios_developer_names, CD_BIOS_TYPE_NAME_COUNT},
    };
    char path[BIOS_PATH_SIZE];
    bool tooLong = false;
    // The first file accepted ends the search. The other type's names are tried last, so either
    // image can still be found.
    for (const List &list : lists) {
        for (const char *sub : cd_bios_subfolders) {
            for (size_t i = 0; i < list.count; i++) {
                // The warning is logged once per search, but every too-long path is still skipped.
                if (!join_system_path(path, sizeof path, dir, sub, list.names[i])) {
                    if (!tooLong)
                        cx_log(RETRO_LOG_WARN, "[CD-BIOS] system directory path too long for the CD BIOS search, skipped: %s\n",
                               dir);
                    tooLong = true;
                    continue;
                }
                if (try_load_cd_bios_file(path, rejected))
                    return true;
            }
        }
    }
    return false;
}

// The flag is cleared first, so it stays clear when nothing is staged. rejected accumulates across
// the front-end file and the directory search.
bool stage_cd_bios(void)
{
    cd_bios_loaded_externally = 0;
    uint32_t rejected = 0;

    char chosen[BIOS_PATH_SIZE];
    const bool frontEndFile = CXExtBiosPath(CX_BIOS_ROLE_CD, chosen, sizeof chosen);
    // An unusable front-end file reports its own event and then falls through to the directory
    // search.
    if (frontEndFile) {
        if (try_load_cd_bios_file(chosen, &rejected)) {
            CXExtEmit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CD, StagedCRC(), CX_BIOS_SOURCE_FRONTEND, 0, chosen);
            return true;
        }
        cx_log(RETRO_LOG_WARN,
               "[CD-BIOS] the frontend-selected CD BIOS %s is unusable (missing, not exactly 262144 bytes, or not a CD "
               "BIOS); searching the system directory instead\n",
               chosen);
        CXExtEmit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, chosen);
    }

    const char *dir = load_system_directory();
    if (!dir) {
        cx_log(RETRO_LOG_WARN, "[CD-BIOS] No system directory available\n");
    } else {
        // Lets the log tell "nothing found" apart from "found but rejected" for the directory
        // alone, without the front-end file.
        const uint32_t before = rejected;
        cx_log(RETRO_LOG_INFO, "[CD-BIOS] Searching for CD BIOS in: %s (preferring %s)\n", dir,
               cxs.cdBiosType == 1 ? "developer" : "retail");
        if (SearchSystemDirectory(dir, &rejected)) {
            CXExtEmit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CD, StagedCRC(), CX_BIOS_SOURCE_SYSTEM_DIR, 0, last_bios_path);
            return true;
        }
        if (rejected == before)
            cx_log(RETRO_LOG_WARN, "[CD-BIOS] CD BIOS not found in %s\n", dir);
        else
            cx_log(RETRO_LOG_WARN, "[CD-BIOS] no usable CD BIOS in %s: %u candidate file(s) rejected (size or header)\n",
                   dir, rejected - before);
    }

    // Nothing built in to fall back on.
    cx_log(RETRO_LOG_WARN, "[CD-BIOS] no usable CD BIOS file found (%u rejected) -- the real-BIOS boot is unavailable\n",
           rejected);
    // Carries the front-end path only when one was given.
    CXExtEmit(CX_EVENT_BIOS_UNUSABLE, CX_BIOS_ROLE_CD, 0, 0, 0, frontEndFile ? chosen : nullptr);
    return false;
}
