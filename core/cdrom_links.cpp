// Stand-in for the high-level read service's stream flag until that service
// streams sectors itself. Weak, so the service's own definition replaces it.
#include "cdrom_internal.h"

__attribute__((weak)) bool JaguarCDHLEStreamActive(void) { return false; }
