/*
 * The one shared core settings record and boot decision.
 */
#include "settings.h"

CoreSettings cxs;
BootConfig bootConfig;
