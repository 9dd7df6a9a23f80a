// Stand-ins for what the controller reaches in modules that do not provide
// it yet: JERRY's I2S receive words and the high-level read service's stream
// flag. They are weak, so the owning module's own definitions replace them.
#include "cdrom_internal.h"

__attribute__((weak)) uint16_t lrxd = 0;
__attribute__((weak)) uint16_t rrxd = 0;

__attribute__((weak)) bool JaguarCDHLEStreamActive(void) { return false; }
