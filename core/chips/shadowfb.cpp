// True-colour shadow plane: beside every 16-bit word of main RAM, the 24-bit
// colour it was drawn with, tagged with the word itself so that any later
// write of another value falls back to the stock conversion by itself.
#include "chips/shadowfb.h"

#include <stdlib.h>
#include <string.h>

#include "blitter/blitter.h"
#include "chips/tom_colour.h"
#include "machine/log.h"

int32_t shadowFBPrecision = 0;
int32_t shadowFBActive = 0;
uint32_t shadowLineRGB[720];
uint32_t shadowLineTag[720];
int32_t shadowFBReplActive = 0;
// Allocator for both planes; ShadowFBSetEnabled calls it for each missing plane and treats a null
// result as failure.
void *(*shadowFBAlloc)(size_t) = malloc;

static uint32_t *shadowRGB = nullptr;
static uint32_t *shadowTag = nullptr;
// Precision requested through ShadowFBSetPrecision; it takes effect only while the planes are
// active, so a request made before enabling is applied by ShadowFBSetEnabled.
static int32_t shadowFBPrecisionWant = 0;

// One entry per 16-bit word of a 2 MiB span, so each plane takes 4 MiB.
static const uint32_t kPlaneWords = 1u << 20;

// The 20-bit mask wraps every 2 MiB: 0x200004 and 0x000004 share index 2.
static inline uint32_t PlaneIndex(uint32_t address) { return (address >> 1) & 0xFFFFF; }

uint32_t ShadowFBCryRGB(uint16_t cry, uint16_t fraction)
{
    // Forms a 24-bit intensity from the intensity byte and the 16-bit fraction below it, while the
    // upper byte indexes the channel tables. Each channel is the table value times the intensity
    // over 2^24: a table value of 255 with y24 0x800000 gives 127.
    const uint32_t y24 = (uint32_t)(cry & 0xFF) << 16 | fraction;
    const uint32_t i = cry >> 8;
    return (redcv[i] * y24) >> 24 << 16 | (greencv[i] * y24) >> 24 << 8 | (bluecv[i] * y24) >> 24;
}

void ShadowFBShutdown(void)
{
    free(shadowRGB);
    free(shadowTag);
    shadowRGB = nullptr;
    shadowTag = nullptr;
    shadowFBActive = 0;
    shadowFBPrecision = 0;
    shadowFBPrecisionWant = 0;
    shadowFBReplActive = 0;
    memset(shadowLineRGB, 0, sizeof shadowLineRGB);
    memset(shadowLineTag, 0, sizeof shadowLineTag);
}

void ShadowFBSetEnabled(int enabled)
{
    if (!enabled) {
        ShadowFBShutdown();
        return;
    }
    if (shadowFBActive)
        return;
    if (!shadowRGB)
        shadowRGB = (uint32_t *)shadowFBAlloc(kPlaneWords * 4);
    if (!shadowTag)
        shadowTag = (uint32_t *)shadowFBAlloc(kPlaneWords * 4);
    if (!shadowRGB || !shadowTag) {
        cx_log(RETRO_LOG_WARN, "[SHADOWFB] allocation failed (8MB); true-color disabled, running stock\n");
        ShadowFBShutdown();
        return;
    }
    // Only tags are cleared: a tag of 0 lacks bit 16, so no word can match, whatever the RGB plane
    // holds.
    memset(shadowTag, 0, kPlaneWords * 4);
    memset(shadowLineTag, 0, sizeof shadowLineTag);
    shadowFBActive = 1;
    shadowFBPrecision = shadowFBPrecisionWant;
}

void ShadowFBSetPrecision(int precise)
{
    shadowFBPrecisionWant = precise != 0;
    shadowFBPrecision = precise ? shadowFBActive : 0;
}

void ShadowFBInvalidate(void)
{
    if (shadowTag)
        memset(shadowTag, 0, kPlaneWords * 4);
    memset(shadowLineTag, 0, sizeof shadowLineTag);
}

void ShadowFBStoreCry(uint32_t address, uint16_t pixel, uint16_t fraction)
{
    if (!shadowFBActive)
        return;
    // The memo note is taken before the range check, so stores outside the plane are recorded too.
    if (blitMemoRecording)
        BlitMemoNoteShadow(1, address, pixel, fraction, nullptr);
    if (address & 0x800000)
        return;
    const uint32_t i = PlaneIndex(address);
    shadowRGB[i] = ShadowFBCryRGB(pixel, fraction);
    // Bit 16 marks the entry valid; the low 16 bits let a later read see that the RAM word was
    // overwritten.
    shadowTag[i] = pixel | 0x10000u;
}

void ShadowFBStoreRGB(uint32_t address, uint16_t cry, uint32_t rgb)
{
    if (!shadowFBActive || (address & 0x800000))
        return;
    const uint32_t i = PlaneIndex(address);
    shadowRGB[i] = rgb & 0xFFFFFF;
    // Bit 17 marks a texture-pack colour; bit 16 still marks the entry valid.
    shadowTag[i] = cry | 0x30000u;
    shadowFBReplActive = 1;
}

// The tag of a word when its stored colour still belongs to it, else 0.
static inline uint32_t MatchingTag(uint32_t address, uint16_t word)
{
    if (!shadowFBActive || (address & 0x800000))
        return 0;
    const uint32_t tag = shadowTag[PlaneIndex(address)];
    // Compares the valid bit and the word but ignores the pack bit, returning the whole tag so
    // callers can read bit 17.
    return (tag & 0x1FFFF) == (word | 0x10000u) ? tag : 0;
}

int ShadowFBLookup(uint32_t address, uint16_t word, uint32_t *rgb)
{
    if (!MatchingTag(address, word))
        return 0;
    *rgb = shadowRGB[PlaneIndex(address)];
    return 1;
}

int ShadowFBLookupRepl(uint32_t address, uint16_t word, uint32_t *rgb)
{
    const uint32_t tag = MatchingTag(address, word);
    if (!tag)
        return 0;
    *rgb = shadowRGB[PlaneIndex(address)];
    // *rgb is written for any match, including a blitter colour for which this returns 0.
    return (tag >> 17) & 1;
}

void ShadowFBLineFromRAM(uint32_t x, uint32_t address, uint16_t word)
{
    if (x >= 720)
        return;
    const uint32_t tag = MatchingTag(address, word);
    // A stale or missing entry falls back to the stock CRY conversion; either way the line tag
    // gets bit 16, and only a matched pack colour keeps bit 17.
    if (tag) {
        shadowLineRGB[x] = shadowRGB[PlaneIndex(address)];
        shadowLineTag[x] = (tag & 0x20000) | word | 0x10000u;
    } else {
        shadowLineRGB[x] = CRY16ToRGB32[word] & 0xFFFFFF;
        shadowLineTag[x] = word | 0x10000u;
    }
}
