/*
 * Defines both records; the defaults routine writes only the six fields that have load defaults.
 */
#include "machine/settings.h"

CoreSettings cxs;
BootConfig bootConfig;

void CoreSettingsLoadDefaults(void)
{
    cxs.ntsc = 1;
    cxs.useBootRom = 0;
    cxs.cartBootRomType = 0;
    cxs.cdBiosType = 0;
    cxs.cdBootMode = 1;
    cxs.cdReadSpeed = 2;
}
