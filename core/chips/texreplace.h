// Texture replacement: swaps drawn tiles for images from a per-game pack.
#pragma once

#include <stdint.h>

extern int32_t texReplaceEnabled;

void TexReplaceSetEnabled(int enabled);
void TexReplaceSetBasePath(const char *path);
int TexReplaceContentLoaded(void);
int TexReplacePackAvailable(void);
void TexReplaceShutdown(void);
// Around a blit while replacement is on: PreBlit returns non-zero when the
// blit is armed, and then PostBlit runs after it.
int TexReplacePreBlit(void);
void TexReplacePostBlit(void);
