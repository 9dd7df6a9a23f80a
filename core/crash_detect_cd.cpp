// Defaults of the CD controller diagnostics the watchdog reads: no seek, no
// drain, nothing to dump. The controller's own definitions take precedence.
#include <stdint.h>

__attribute__((weak)) void CDROMDiagGetSeekWedgeState(uint32_t *starts, uint32_t *dones, uint32_t *drains)
{
    if (starts)
        *starts = 0;
    if (dones)
        *dones = 0;
    if (drains)
        *drains = 0;
}

__attribute__((weak)) uint8_t CDROMDiagGetButchIntCtrl(void) { return 0; }
__attribute__((weak)) uint8_t CDROMDiagGetI2SCtrl(void) { return 0; }
__attribute__((weak)) void CDTraceDump(void) {}
