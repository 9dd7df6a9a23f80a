// Shadow frame buffer (true colour) and the higher-internal-resolution renderer.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern int32_t shadowHiresN;       // internal resolution factor: 1 off, 2 on
extern int32_t shadowHiresActive;  // the high-resolution renderer is on
extern int32_t shadowFBPrecision;  // the true-colour plane keeps Gouraud fractions
extern int32_t shadowFBActive;     // the true-colour plane is allocated and in use
extern uint64_t shadowHiresResolveHits;
extern uint64_t shadowHiresResolveMissValue;
extern uint64_t shadowHiresResolveMissEpoch;
extern uint64_t shadowHiresResolveMissNoPage;

// Line planes beside TOM's line buffer, read by the scanline renderers.
// True colour: per position, the colour (0x00RRGGBB) and its tag (the pixel
// word OR 0x10000, OR 0x20000 for pack colours).
extern uint32_t shadowLineRGB[720];
extern uint32_t shadowLineTag[720];
extern int32_t shadowFBReplActive;  // pack colours were stored
// Internal resolution: N rows of 720 x N sub-samples (colour | fraction <<
// 16), the pack-art plane of the same shape (bit 31: a pack pixel), and per
// position the pixel word OR 0x10000 the sub-samples belong to.
extern uint32_t *shadowHiresLineSub;
extern uint32_t *shadowHiresLineRepl;
extern uint32_t shadowHiresLineTag[720];
extern int32_t shadowHiresReplActive;  // pack-art blocks were stored

// Full-precision colour (0x00RRGGBB) of a CRY word with a 16-bit intensity
// fraction below its 8-bit intensity.
uint32_t ShadowFBCryRGB(uint16_t cry, uint16_t fraction);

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

// The stored colour of the word at `address` when its tag still matches
// `word`; LookupRepl returns 1 only for a pack colour.
int ShadowFBLookup(uint32_t address, uint16_t word, uint32_t *rgb);
int ShadowFBLookupRepl(uint32_t address, uint16_t word, uint32_t *rgb);
// Renews the epoch stamp of every valid word in a 4 KiB page of main RAM.
void ShadowHiresRestampRamPage(uint32_t ramPage);

// Plane allocators (malloc; tests replace them to inject failures).
extern void *(*shadowFBAlloc)(size_t);
extern void *(*shadowHiresAlloc)(size_t);
// Bytes the internal-resolution page storage may take (64 MiB).
extern uint32_t shadowHiresByteCap;
void ShadowHiresStoreReplBlock(uint32_t address, uint16_t cry, const uint32_t *values);
