// Stand-in: no shadow planes are kept yet, so the line planes stay empty and
// no tag ever matches; only the epoch counter, the active flags and the CRY
// conversion behave.
#include "chips/shadowfb.h"

#include "chips/tom_video.h"

int32_t shadowHiresN = 1;
int32_t shadowHiresActive = 0;
int32_t shadowFBPrecision = 0;
int32_t shadowFBActive = 0;
uint64_t shadowHiresResolveHits = 0;
uint64_t shadowHiresResolveMissValue = 0;
uint64_t shadowHiresResolveMissEpoch = 0;
uint64_t shadowHiresResolveMissNoPage = 0;

uint32_t shadowLineRGB[720];
uint32_t shadowLineTag[720];
int32_t shadowFBReplActive = 0;
uint32_t *shadowHiresLineSub = nullptr;
uint32_t *shadowHiresLineRepl = nullptr;
uint32_t shadowHiresLineTag[720];
int32_t shadowHiresReplActive = 0;

static uint32_t shadowHiresEpoch = 0;

uint32_t ShadowFBCryRGB(uint16_t cry, uint16_t fraction)
{
    const uint32_t y24 = (uint32_t)(cry & 0xFF) << 16 | fraction;
    const uint32_t i = cry >> 8;
    return (redcv[i] * y24) >> 24 << 16 | (greencv[i] * y24) >> 24 << 8 | (bluecv[i] * y24) >> 24;
}

void ShadowFBSetEnabled(int enabled) { shadowFBActive = enabled ? 1 : 0; }
void ShadowFBSetPrecision(int precise) {}
void ShadowFBInvalidate(void) {}
void ShadowFBShutdown(void) { shadowFBActive = 0; }
// Without the renderer only the factor and the active flag follow.
void ShadowHiresSetN(int n)
{
    shadowHiresN = n > 1 ? 2 : 1;
    shadowHiresActive = n > 1;
}

void ShadowHiresShutdown(void)
{
    shadowHiresN = 1;
    shadowHiresActive = 0;
}

void ShadowHiresInvalidate(void) {}
void ShadowHiresFrameTick(void) { shadowHiresEpoch = (shadowHiresEpoch + 1) & 0xFF; }
uint32_t ShadowHiresGetEpoch(void) { return shadowHiresEpoch; }
void ShadowHiresSetEpoch(uint32_t epoch) { shadowHiresEpoch = epoch & 0xFF; }

void ShadowFBStoreCry(uint32_t address, uint16_t pixel, uint16_t fraction) {}
void ShadowHiresStoreCry(uint32_t address, uint16_t pixel, uint16_t fraction) {}
void ShadowHiresStoreCryBlock(uint32_t address, uint16_t pixel, const uint32_t *samples) {}

void ShadowFBLineFromRAM(uint32_t x, uint32_t address, uint16_t word) {}
int ShadowHiresLineFromRAM(uint32_t x, uint32_t address, uint16_t word) { return 0; }
void ShadowHiresLineFromScaledSamples(uint32_t x, const uint32_t *samples, uint16_t word) {}

void ShadowFBStoreRGB(uint32_t address, uint16_t cry, uint32_t rgb) {}
void ShadowHiresStoreReplBlock(uint32_t address, uint16_t cry, const uint32_t *values) {}
