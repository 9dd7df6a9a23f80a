// Stand-in: the switch and the user file path are kept, but no hook is known
// until the title database is filled, so nothing is ever applied.
#include "titlehook.h"

#include <string.h>

uint32_t titleHookApplyCalls = 0;

static int hooksEnabled = 0;
static char userFilePath[1024];

void TitleHookSetEnabled(int enabled) { hooksEnabled = enabled ? 1 : 0; }
int TitleHookGetEnabled(void) { return hooksEnabled; }

void TitleHookSetUserFilePath(const char *path)
{
    userFilePath[0] = 0;
    if (path && strlen(path) < sizeof userFilePath)
        strcpy(userFilePath, path);
}

const char *TitleHookGetUserFilePath(void) { return userFilePath; }

int TitleHookApplyROM(void)
{
    titleHookApplyCalls++;
    return 0;
}
