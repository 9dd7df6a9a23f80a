// Stand-in: no pack is looked for until texture replacement is emulated.
#include "chips/texreplace.h"

#include <string.h>

int32_t texReplaceEnabled = 0;

static int texReplaceWanted = 0;
static char texReplaceBasePath[1024];

void TexReplaceSetEnabled(int enabled) { texReplaceWanted = enabled ? 1 : 0; }

void TexReplaceSetBasePath(const char *path)
{
    texReplaceBasePath[0] = 0;
    if (path)
        strncat(texReplaceBasePath, path, sizeof(texReplaceBasePath) - 1);
}

int TexReplaceContentLoaded(void)
{
    texReplaceEnabled = 0;
    return 0;
}

int TexReplacePackAvailable(void) { return 0; }
void TexReplaceShutdown(void) {}
int TexReplacePreBlit(void) { return 0; }
void TexReplacePostBlit(void) {}
