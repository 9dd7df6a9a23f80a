// Texture replacement: shows art from the title's texture pack (one PNG per
// tile hash) in the shadow planes in place of the tiles the blitter copies.
// Main RAM is never touched.
#pragma once

#include <stdint.h>

#define TEXREPLACE_FILE_MAX 0x800000

extern int32_t texReplaceEnabled;

void TexReplaceSetEnabled(int enabled);
void TexReplaceSetBasePath(const char *path);
int TexReplaceContentLoaded(void);
int TexReplacePackAvailable(void);
int TexReplaceHasEntries(void);
// Reads the pack folder again (the debugger's reload).
void TexReplaceReload(void);
void TexReplaceShutdown(void);
// Around a blit while replacement is on: PreBlit returns non-zero when the
// blit is armed, and then PostBlit runs after it.
int TexReplacePreBlit(void);
void TexReplacePostBlit(void);

// Where art goes: the shadow planes' stores (ShadowFBStoreRGB,
// ShadowHiresStoreReplBlock) unless a test puts its own in.
extern void (*texReplaceStoreRGB)(uint32_t address, uint16_t cry, uint32_t rgb);
extern void (*texReplaceStoreBlock)(uint32_t address, uint16_t cry, const uint32_t *values);

struct TexReplaceStats
{
    uint32_t hits, hiHits, stores, hiStores, skipDims, skipTier, count;
    uint32_t scale;
};
TexReplaceStats TexReplaceGetStats(void);
