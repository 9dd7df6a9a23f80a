// Reading of the watchdog and link options.
#include "libretro/libretro_options_link.h"

#include <string.h>

#include "machine/crash_detect.h"
#include "libretro/libretro_link.h"
#include "libretro/libretro_options.h"

// Maps corvane_crash_detect to watchdog mode 0 for "disabled", 2 for "verbose" and 1 otherwise or
// without a value, then reads the link options.
void read_watchdog_and_link_options(void)
{
    struct retro_variable var = {"corvane_crash_detect", nullptr};
    uint32_t mode = 1;
    if (get_variable_pertitle(&var))
        mode = !strcmp(var.value, "disabled") ? 0 : !strcmp(var.value, "verbose") ? 2 : 1;
    CrashDetectSetMode(mode);
    netlink_read_options();
}
