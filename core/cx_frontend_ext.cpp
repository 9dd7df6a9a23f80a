// Stand-in: the extension stays inactive until the protocol is emulated.
#include "cx_frontend_ext.h"

void CXExtInit(retro_environment_t environ, const char *coreVersion) {}
void CXExtDeinit(void) {}
