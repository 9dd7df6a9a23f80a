// Shadow frame buffer (true colour) and the higher-internal-resolution renderer.
#pragma once

#include <stdint.h>

extern int32_t shadowHiresN;       // internal resolution factor: 1 off, 2 on
extern int32_t shadowHiresActive;  // the high-resolution renderer is on
extern int32_t shadowFBPrecision;  // the true-colour plane keeps Gouraud fractions
extern int32_t shadowFBActive;     // the true-colour plane is allocated and in use
extern uint64_t shadowHiresResolveHits;
extern uint64_t shadowHiresResolveMissValue;
extern uint64_t shadowHiresResolveMissEpoch;
extern uint64_t shadowHiresResolveMissNoPage;

void ShadowFBSetEnabled(int enabled);
void ShadowFBSetPrecision(int precise);
void ShadowFBInvalidate(void);
void ShadowFBShutdown(void);
void ShadowHiresSetN(int n);
void ShadowHiresShutdown(void);
void ShadowHiresInvalidate(void);
void ShadowHiresFrameTick(void);
uint32_t ShadowHiresGetEpoch(void);
void ShadowHiresSetEpoch(uint32_t epoch);

// Pixels written by the blitter: the 16-bit RAM value and its Gouraud fraction;
// the block form carries N x N sub-sample words (cry | fraction << 16).
void ShadowFBStoreCry(uint32_t address, uint16_t pixel, uint16_t fraction);
void ShadowHiresStoreCry(uint32_t address, uint16_t pixel, uint16_t fraction);
void ShadowHiresStoreCryBlock(uint32_t address, uint16_t pixel, const uint32_t *samples);

// Pixels the Object Processor copies into line-buffer position x: a 16-bit
// word read from RAM at address, or (scaled bitmaps at internal resolution)
// N sub-samples (colour | fraction << 16) across one output pixel.
// ShadowHiresLineFromRAM returns 1 when the word had sub-samples.
void ShadowFBLineFromRAM(uint32_t x, uint32_t address, uint16_t word);
int ShadowHiresLineFromRAM(uint32_t x, uint32_t address, uint16_t word);
void ShadowHiresLineFromScaledSamples(uint32_t x, const uint32_t *samples, uint16_t word);

// Texture-pack art: a 24-bit colour for the 16-bit RAM word at `address`, and
// at internal resolution N x N art words (bit 31 set: an art pixel).
void ShadowFBStoreRGB(uint32_t address, uint16_t cry, uint32_t rgb);
void ShadowHiresStoreReplBlock(uint32_t address, uint16_t cry, const uint32_t *values);
