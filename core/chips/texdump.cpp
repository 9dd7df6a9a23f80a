// Stand-in: nothing is dumped until texture dumping is emulated.
#include "chips/texdump.h"

#include <string.h>

int32_t texDumpEnabled = 0;

static int texDump16bppMode = 0;
static char texDumpBasePath[1024];

void TexDumpSetEnabled(int enabled) { texDumpEnabled = enabled ? 1 : 0; }
void TexDumpSet16bppMode(int mode) { texDump16bppMode = mode; }

void TexDumpSetBasePath(const char *path)
{
    texDumpBasePath[0] = 0;
    if (path)
        strncat(texDumpBasePath, path, sizeof(texDumpBasePath) - 1);
}

void TexDumpFrame(void) {}
void TexDumpLaunch(void) {}
void TexDumpShutdown(void) {}
