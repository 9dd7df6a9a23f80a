// Disc control and CD BIOS staging. Starting disc content (opening it for
// the machine and choosing its boot) is not there yet and no CD BIOS is
// staged, so a disc load and a disc insertion fail cleanly; the image list
// of the disk-control interface already works.
#include "disc_control.h"

#include "libretro_core.h"
#include "log.h"
#include "titledb.h"

#include <string.h>

// Every call, whatever the path and including a null one (logged as an empty string), ends in
// DISC_OPEN_FAILED, so a caller sees failure as the normal result.
int open_disc_and_resolve_boot(const char *path)
{
    cx_log(RETRO_LOG_INFO, "[CD] Opening disc image: %s\n", path ? path : "");
    cx_log(RETRO_LOG_ERROR, "[CD] starting disc content is not supported yet: %s\n", path ? path : "");
    return DISC_OPEN_FAILED;
}

void stage_cd_bios(void) {}

// The path is not read: each probe passes 0 to TitleDBSetDisc.
void titledb_probe_disc(const char *path)
{
    TitleDBSetDisc(0);
    cx_log(RETRO_LOG_INFO, "[titledb] disc has no extractable boot stub -- no per-title key\n");
}

// ---------------------------------------------------------------------------
// Disk-control interface

// Closing the tray inserts the selected image.
static bool InsertSelected(void)
{
    // Rejects an empty list, a selection past the end, or a selected slot with no path yet, such
    // as one disk_add_image_index made and disk_replace_image_index has not filled. An image that
    // passes these checks still fails, so closing the tray never succeeds.
    if (disk_num_images == 0 || disk_index >= disk_num_images || !disk_image_path[disk_index][0]) {
        cx_log(RETRO_LOG_WARN, "[CD] disk control: nothing to insert (image list is empty)\n");
        return false;
    }
    cx_log(RETRO_LOG_ERROR, "[CD] disk control: insert failed -- image could not be opened\n");
    cx_log(RETRO_LOG_WARN, "[CD] disk control: tray stays open, previous disc restored\n");
    return false;
}

// Opening the tray always succeeds. Closing a tray that is already closed does nothing and
// succeeds. Closing an open tray must insert the selected image, and when that fails disk_ejected
// stays 1.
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

// With the tray open, only the selection moves. With it closed, the tray is marked open first,
// because disk_set_eject_state(false) returns at once when nothing is ejected. The re-close then
// sends the new image through InsertSelected. Since that insertion fails, the call returns false
// and leaves the tray open.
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

// A path replaces the slot's path. Missing info or a missing path removes the slot instead.
static bool disk_replace_image_index(unsigned index, const struct retro_game_info *info)
{
    if (index >= disk_num_images)
        return false;
    if (info && info->path) {
        disk_image_path[index][0] = 0;
        // Emptying the slot first makes strncat a bounded copy: at most CX_PATH_SIZE - 1
        // characters, always terminated.
        strncat(disk_image_path[index], info->path, CX_PATH_SIZE - 1);
        return true;
    }
    // Removal shifts every later slot down one and clears the slot freed at the end. It then
    // clamps the selection: with 3 images, disk_index 2 and index 0 removed, the count becomes 2
    // and disk_index becomes 1.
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
    // Adds an empty slot at the end of the list, which a later replace fills with a path.
    if (disk_num_images >= CX_DISK_MAX_IMAGES) {
        cx_log(RETRO_LOG_WARN, "[CD] disk control: image list full (%u), refusing add\n", (unsigned)CX_DISK_MAX_IMAGES);
        return false;
    }
    disk_image_path[disk_num_images][0] = 0;
    disk_num_images++;
    return true;
}

// Accepts any index and path and stores nothing.
static bool disk_set_initial_image(unsigned index, const char *path) { return true; }

// size must be at least 1; both callers reject a len of 0. Longer text is cut to size - 1
// characters.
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
    // Only '/' counts as a separator: "/roms/game.cue" gives the label "game.cue", and a path
    // without '/' is its own label.
    const char *slash = strrchr(disk_image_path[index], '/');
    return CopyOut(slash ? slash + 1 : disk_image_path[index], label, len);
}

// The initializer is positional, so the functions must stay in the field order of
// retro_disk_control_ext_callback.
const struct retro_disk_control_ext_callback disk_control_ext = {
    disk_set_eject_state, disk_get_eject_state, disk_get_image_index,   disk_set_image_index,
    disk_get_num_images,  disk_replace_image_index, disk_add_image_index, disk_set_initial_image,
    disk_get_image_path,  disk_get_image_label,
};

// The basic record holds the first seven functions of the extended one, in the same order.
const struct retro_disk_control_callback disk_control_legacy = {
    disk_set_eject_state, disk_get_eject_state,     disk_get_image_index, disk_set_image_index,
    disk_get_num_images,  disk_replace_image_index, disk_add_image_index,
};

void register_disk_control(void)
{
    if (!environ_cb)
        return;
    unsigned version = 0;
    // The extended record needs a version query that succeeds with version 1 or more and a set
    // command the front-end accepts; otherwise the basic record is offered. The const_cast is
    // there because the environment call takes a non-const pointer.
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
