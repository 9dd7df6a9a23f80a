// Stand-in: the real CD BIOS boot is not there yet.
#include "jagcd_bios.h"

static bool bios_boot(const CDBootContext *context) { return false; }
static void bios_reset(void) {}

const CDBootStrategy cd_boot_strategy_bios = {"bios", bios_boot, nullptr, bios_reset};
