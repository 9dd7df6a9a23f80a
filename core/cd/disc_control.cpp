// Opening discs for the content loader, their title-database key, and the
// disk-control interface with its insert flow.
#include "cd/disc_control.h"

#include "content/boot_config.h"
#include "cd/cdintf.h"
#include "common/compat_strl.h"
#include "machine/crc32.h"
#include "cd/jagcd_bios.h"
#include "machine/jaguar.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"
#include "cartridges/nvmbios.h"
#include "machine/settings.h"
#include "content/titledb.h"

#include <string.h>

enum
{
    CD_BOOT_MODE_HLE = 1,
    CD_BOOT_MODE_BIOS = 2,
};

// The CD mode and the memory-track flag are set before anything can fail, so a failed open leaves
// them set until Restore puts them back. On success the image stays open; it is closed again only
// when an audio disc cannot boot.
int open_disc_and_resolve_boot(const char *path)
{
    jaguar_cd_mode = 1;
    jaguarMemTrackInserted = opt_memory_track != 0;
    const char *p = path ? path : "";
    // A path that does not fit is refused rather than cut into another one.
    const bool fits = strlen(p) < CX_PATH_SIZE;
    // An over-long path is stored as empty and then fails at the check below, like an empty path.
    strlcpy_retro__(cd_image_path, fits ? p : "", sizeof cd_image_path);
    uint32_t mode = cxs.cdBootMode;

    cx_log(RETRO_LOG_INFO, "[CD] Opening disc image: %s\n", p);
    if (!fits || !*p || !CDIntfOpenImage(p)) {
        cx_log(RETRO_LOG_ERROR, "[CD] CDIntfOpenImage failed for: %s\n", p);
        return DISC_OPEN_FAILED;
    }
    cx_log(RETRO_LOG_INFO, "[CD] Disc image opened OK\n");

    // A disc with exactly one session is taken as audio only.
    const bool audioOnly = CDIntfGetNumSessions() == 1;
    if (audioOnly) {
        cx_log(RETRO_LOG_INFO, "[CD] Audio-only disc detected (1 session) -- forcing real CD BIOS boot path regardless "
                               "of CD Boot Mode setting\n");
        stage_cd_bios();
        mode = CD_BOOT_MODE_BIOS;
    } else if (mode != CD_BOOT_MODE_HLE) {
        stage_cd_bios();
    }

    ResolveBootConfig(&bootConfig, 1, cd_bios_loaded_externally, mode, cxs.useBootRom);
    cxs.useBootRom = bootConfig.runBootRom;

    // An audio disc needs the BIOS strategy; if staging did not give it, the disc is closed again.
    if (audioOnly && bootConfig.strategy != &cd_boot_strategy_bios) {
        cx_log(RETRO_LOG_ERROR, "[CD] Audio-only disc requires the real CD BIOS boot path and it could not be staged -- "
                                "refusing this disc rather than attempting an HLE boot that cannot succeed\n");
        CDIntfCloseImage();
        return DISC_OPEN_AUDIO_ONLY;
    }
    return DISC_OPEN_OK;
}

// The boot stub of the first session-2 track, 256 sectors at most.
static uint8_t stub[614400];

// The image is opened only to read its boot stub and is then closed, with the virtual-pregap flag
// cleared. The title key becomes the stub's CRC32 over at most sizeof stub bytes. A failed open or
// extraction, a zero length, or a CRC of 0 leaves the key at 0 and logs that there is none.
void titledb_probe_disc(const char *path)
{
    if (path && *path && CDIntfOpenImage(path)) {
        uint32_t load = 0, length = 0;
        const bool extracted = CDIntfExtractBootStub(stub, sizeof stub, &load, &length) && length > 0;
        const uint32_t crc = extracted ? crc32_calcCheckSum(stub, length < sizeof stub ? length : sizeof stub) : 0;
        CDIntfCloseImage();
        CDIntfClearLastReadVirtualPregap();
        TitleDBSetDisc(crc);
        if (crc) {
            const char *name = TitleDBTitleName();
            if (name)
                cx_log(RETRO_LOG_INFO, "[titledb] disc boot stub CRC32 $%08X: %s\n", crc, name);
            else
                cx_log(RETRO_LOG_INFO, "[titledb] disc boot stub CRC32 $%08X: no per-title entry\n", crc);
            return;
        }
    } else {
        TitleDBSetDisc(0);
    }
    cx_log(RETRO_LOG_INFO, "[titledb] disc has no extractable boot stub -- no per-title key\n");
}

// ---------------------------------------------------------------------------
// Disk-control interface

// What an insert replaces, put back when it fails.
struct MountedDisc
{
    char path[CX_PATH_SIZE];
    uint8_t cdMode;
    bool memTrack;
    uint8_t useBootRom;
    uint8_t biosStaged;
    BootConfig boot;
};

// One slot: each insert overwrites what the last one remembered.
static MountedDisc previous;

static void Remember(void)
{
    memcpy(previous.path, cd_image_path, sizeof previous.path);
    previous.cdMode = jaguar_cd_mode;
    previous.memTrack = jaguarMemTrackInserted;
    previous.useBootRom = cxs.useBootRom;
    previous.biosStaged = cd_bios_loaded_externally;
    previous.boot = bootConfig;
}

// Puts back everything Remember took, reprobes the title key for the old path (clearing it when
// there was none) and rereads the options. It then reopens the old image, since the probe leaves
// it closed. The BIOS is not staged again and nothing reboots.
static void Restore(void)
{
    memcpy(cd_image_path, previous.path, sizeof cd_image_path);
    jaguar_cd_mode = previous.cdMode;
    jaguarMemTrackInserted = previous.memTrack;
    cxs.useBootRom = previous.useBootRom;
    cd_bios_loaded_externally = previous.biosStaged;
    bootConfig = previous.boot;
    titledb_probe_disc(previous.path[0] ? previous.path : nullptr);
    check_variables();
    // With no previous path nothing is reopened and the drive is left empty.
    if (previous.path[0] && !CDIntfOpenImage(previous.path))
        cx_log(RETRO_LOG_ERROR, "[CD] disk control: could not reopen the previous disc either -- the drive is now empty\n");
    cx_log(RETRO_LOG_WARN, "[CD] disk control: tray stays open, previous disc restored\n");
}

// Closing the tray inserts the selected image and reboots into it.
static bool InsertSelected(void)
{
    // A slot added by disk_add_image_index stays empty until replaced, and so cannot be inserted.
    if (disk_num_images == 0 || disk_index >= disk_num_images || !disk_image_path[disk_index][0]) {
        cx_log(RETRO_LOG_WARN, "[CD] disk control: nothing to insert (image list is empty)\n");
        return false;
    }
    Remember();
    static char path[CX_PATH_SIZE];
    memcpy(path, disk_image_path[disk_index], sizeof path);
    // The title key is set and the options reread before the disc is opened for boot.
    titledb_probe_disc(path);
    check_variables();

    const int result = open_disc_and_resolve_boot(path);
    if (result == DISC_OPEN_FAILED) {
        cx_log(RETRO_LOG_ERROR, "[CD] disk control: insert failed -- image could not be opened\n");
    } else if (result == DISC_OPEN_AUDIO_ONLY) {
        cx_log(RETRO_LOG_ERROR, "[CD] disk control: insert failed -- audio disc needs the real CD BIOS and it is unavailable\n");
    } else {
        const CDBootStrategy *strategy = bootConfig.strategy;
        // The strategy must exist, have a boot callback and accept the disc; the callback is
        // passed nullptr.
        if (strategy && strategy->boot && strategy->boot(nullptr)) {
            // The NVM BIOS is reset on every successful insert and installed again only with the
            // memory track.
            NVMBiosReset();
            if (jaguarMemTrackInserted)
                NVMBiosInstall();
            cx_log(RETRO_LOG_INFO, "[CD] disk control: inserted '%s', booting via '%s'\n", path,
                   strategy->name ? strategy->name : "?");
            return true;
        }
        cx_log(RETRO_LOG_ERROR,
               "[CD] disk control: insert failed -- the boot strategy refused this disc (a damaged rip will do this)\n");
    }
    // Every failure path ends here, with the previous disc's state back in place.
    Restore();
    return false;
}

// Ejecting only sets the flag. Closing an already closed tray succeeds and does nothing. Closing
// an open one inserts the selected image; if that fails, it reports failure with the tray still
// open.
static bool disk_set_eject_state(bool ejected)
{
    if (ejected) {
        disk_ejected = 1;
        return true;
    }
    if (!disk_ejected)
        return true;
    if (!InsertSelected())
        return false;
    disk_ejected = 0;
    return true;
}

static bool disk_get_eject_state(void) { return disk_ejected != 0; }

static unsigned disk_get_image_index(void) { return disk_index; }

// With the tray open this only selects. With it closed, the tray is marked open and then closed
// again, so the new image is inserted and booted at once; a failed insert leaves the tray open.
static bool disk_set_image_index(unsigned index)
{
    if (index >= disk_num_images)
        return false;
    disk_index = index;
    if (disk_ejected)
        return true;
    disk_ejected = 1;
    return disk_set_eject_state(false);
}

static unsigned disk_get_num_images(void) { return disk_num_images; }

// With a path, the entry is replaced, and a path that does not fit is refused. Without one, the
// entry is removed and later ones shift down: with three images, removing entry 0 moves 1 and 2 to
// 0 and 1, and a selected index of 2 becomes 1.
static bool disk_replace_image_index(unsigned index, const struct retro_game_info *info)
{
    if (index >= disk_num_images)
        return false;
    if (info && info->path) {
        // A path that does not fit would name another file once cut.
        if (strlen(info->path) >= CX_PATH_SIZE)
            return false;
        strlcpy_retro__(disk_image_path[index], info->path, CX_PATH_SIZE);
        return true;
    }
    for (uint32_t i = index; i + 1 < disk_num_images; i++)
        memcpy(disk_image_path[i], disk_image_path[i + 1], CX_PATH_SIZE);
    disk_num_images--;
    disk_image_path[disk_num_images][0] = 0;
    if (disk_num_images == 0)
        disk_index = 0;
    else if (disk_index >= disk_num_images)
        disk_index = disk_num_images - 1;
    return true;
}

static bool disk_add_image_index(void)
{
    // The list holds at most CX_DISK_MAX_IMAGES entries; a new one starts as an empty path.
    if (disk_num_images >= CX_DISK_MAX_IMAGES) {
        cx_log(RETRO_LOG_WARN, "[CD] disk control: image list full (%u), refusing add\n", (unsigned)CX_DISK_MAX_IMAGES);
        return false;
    }
    disk_image_path[disk_num_images][0] = 0;
    disk_num_images++;
    return true;
}

static bool disk_set_initial_image(unsigned index, const char *path) { return true; }

// Copies at most size - 1 characters and always terminates; callers make sure size is not 0.
static bool CopyOut(const char *text, char *out, size_t size)
{
    out[0] = 0;
    strncat(out, text, size - 1);
    return true;
}

static bool disk_get_image_path(unsigned index, char *path, size_t len)
{
    if (index >= disk_num_images || !path || len == 0)
        return false;
    return CopyOut(disk_image_path[index], path, len);
}

static bool disk_get_image_label(unsigned index, char *label, size_t len)
{
    if (index >= disk_num_images || !label || len == 0)
        return false;
    // The label is the text after the last '/', or the whole path when there is none; a backslash
    // is not treated as a separator.
    const char *slash = strrchr(disk_image_path[index], '/');
    return CopyOut(slash ? slash + 1 : disk_image_path[index], label, len);
}

// The ext table adds the initial-image, path and label callbacks to the seven of the legacy table.
const struct retro_disk_control_ext_callback disk_control_ext = {
    disk_set_eject_state, disk_get_eject_state, disk_get_image_index,   disk_set_image_index,
    disk_get_num_images,  disk_replace_image_index, disk_add_image_index, disk_set_initial_image,
    disk_get_image_path,  disk_get_image_label,
};

const struct retro_disk_control_callback disk_control_legacy = {
    disk_set_eject_state, disk_get_eject_state,     disk_get_image_index, disk_set_image_index,
    disk_get_num_images,  disk_replace_image_index, disk_add_image_index,
};

void register_disk_control(void)
{
    if (!environ_cb)
        return;
    unsigned version = 0;
    // The ext interface is tried first and kept when the frontend reports version 1 or later and
    // accepts it; otherwise the legacy table is offered.
    if (environ_cb(RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION, &version) && version >= 1 &&
        environ_cb(RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE, const_cast<retro_disk_control_ext_callback *>(&disk_control_ext))) {
        cx_log(RETRO_LOG_INFO, "[CD] disk control: ext interface v%u registered\n", version);
        return;
    }
    if (environ_cb(RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE, const_cast<retro_disk_control_callback *>(&disk_control_legacy)))
        cx_log(RETRO_LOG_INFO, "[CD] disk control: legacy interface registered (no ext support)\n");
    else
        cx_log(RETRO_LOG_WARN, "[CD] disk control: frontend accepted neither interface -- inserting a disc after launch will not be possible\n");
}
