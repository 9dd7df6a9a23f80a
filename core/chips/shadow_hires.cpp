// Internal-resolution shadow planes: N x N sub-samples per main-RAM word, kept
// per 8 KiB page on first store and stamped with the frame epoch so that
// sub-samples no blit renews fall back to box replication.
#include <stdlib.h>
#include <string.h>

#include "blitter/blitter.h"
#include "chips/shadowfb.h"
#include "machine/log.h"

int32_t shadowHiresN = 1;
int32_t shadowHiresActive = 0;
uint64_t shadowHiresResolveHits = 0;
uint64_t shadowHiresResolveMissValue = 0;
uint64_t shadowHiresResolveMissEpoch = 0;
uint64_t shadowHiresResolveMissNoPage = 0;
uint32_t *shadowHiresLineSub = nullptr;
uint32_t *shadowHiresLineRepl = nullptr;
uint32_t shadowHiresLineTag[720];
int32_t shadowHiresReplActive = 0;
void *(*shadowHiresAlloc)(size_t) = malloc;
uint32_t shadowHiresByteCap = 0x4000000;

static const uint32_t kN = 2;
static const uint32_t kSubs = kN * kN;
static const uint32_t kPageWords = 4096;
static const uint32_t kPageBlockBytes = (kSubs + 1) * kPageWords * 4;
static const uint32_t kReplPlaneBytes = kSubs * kPageWords * 4;
static const uint32_t kLineWords = 720 * kN * kN;

static uint32_t hiresEpoch = 0;
static uint32_t *hiresPageTag[256];
static uint32_t *hiresPageSub[256];
static uint32_t *hiresPageRepl[256];
static uint32_t hiresBytesAllocated = 0;
static int32_t hiresAllocStopped = 0;
static int32_t hiresReplAllocStopped = 0;

// Allocates through the replaceable shadowHiresAlloc hook and zeroes the memory; a failed
// allocation returns null without touching anything.
static void *ZeroAlloc(size_t bytes)
{
    void *p = shadowHiresAlloc(bytes);
    if (p)
        memset(p, 0, bytes);
    return p;
}

// Returns everything to the 1x state. The sub-sample plane lives inside each page's tag block, so
// only the tag and replacement pointers are freed. Both allocation stop latches are cleared, so a
// later ShadowHiresSetN can try again.
void ShadowHiresShutdown(void)
{
    for (int p = 0; p < 256; p++) {
        free(hiresPageTag[p]);
        free(hiresPageRepl[p]);
        hiresPageTag[p] = hiresPageSub[p] = hiresPageRepl[p] = nullptr;
    }
    free(shadowHiresLineSub);
    free(shadowHiresLineRepl);
    shadowHiresLineSub = shadowHiresLineRepl = nullptr;
    shadowHiresReplActive = 0;
    hiresReplAllocStopped = 0;
    memset(shadowHiresLineTag, 0, sizeof shadowHiresLineTag);
    hiresEpoch = 0;
    hiresBytesAllocated = 0;
    hiresAllocStopped = 0;
    shadowHiresResolveHits = shadowHiresResolveMissValue = 0;
    shadowHiresResolveMissEpoch = shadowHiresResolveMissNoPage = 0;
    shadowHiresActive = 0;
    shadowHiresN = 1;
}

// Always starts from a full shutdown, so n <= 1 simply leaves hi-res off. Any n above 1 runs at kN
// (2x). Losing the replacement line plane is tolerated, because line building checks that pointer
// before using it.
void ShadowHiresSetN(int n)
{
    ShadowHiresShutdown();
    if (n <= 1)
        return;
    shadowHiresLineSub = (uint32_t *)ZeroAlloc(kLineWords * 4);
    if (!shadowHiresLineSub) {
        cx_log(RETRO_LOG_WARN, "[SHADOWFB] hi-res line buffer allocation failed; running at 1x\n");
        ShadowHiresShutdown();
        return;
    }
    shadowHiresLineRepl = (uint32_t *)ZeroAlloc(kLineWords * 4);
    if (!shadowHiresLineRepl)
        cx_log(RETRO_LOG_WARN,
               "[SHADOWFB] hi-res replacement line plane allocation failed; texture packs present at 1x\n");
    shadowHiresN = (int32_t)kN;
    shadowHiresActive = 1;
    cx_log(RETRO_LOG_INFO, "[SHADOWFB] internal resolution %dx active (Stage 1: box replication)\n", (int)kN);
}

static inline uint32_t PageOf(uint32_t address) { return (address >> 13) & 0xFF; }
static inline uint32_t WordOf(uint32_t address) { return (address >> 1) & 0xFFF; }

// Tag layout: bits 0-15 hold the CRY word, bit 16 means valid, bits 17-24 hold the epoch and bit
// 25 marks replacement art. Bit 25 lands in bit 8 of tag >> 17, which the 0xF0 mask ignores. So a
// tag is fresh when its word matches and it is 0-15 frames old, modulo 256. Example: epoch 5 and
// stamp 3 give 2, which is fresh. Epoch 3 and stamp 5 give ...FE, which masks to 0xF0 and is
// stale.
static inline bool Fresh(uint32_t tag, uint16_t word)
{
    return (tag & 0x1FFFF) == (word | 0x10000u) && ((hiresEpoch - (tag >> 17)) & 0xF0) == 0;
}

// The page's block, allocated on first use; null when the store is dropped.
static bool EnsurePage(uint32_t page)
{
    // A page stays allocated until shutdown. Once the byte cap is hit or an allocation fails, the
    // latch refuses every new page, while pages already held keep working.
    if (hiresPageTag[page])
        return true;
    if (hiresAllocStopped)
        return false;
    if ((uint64_t)hiresBytesAllocated + kPageBlockBytes > shadowHiresByteCap) {
        cx_log(RETRO_LOG_WARN,
               "[SHADOWFB] hi-res page cap reached (%u bytes); further pages degrade to nearest-neighbour\n",
               hiresBytesAllocated);
        hiresAllocStopped = 1;
        return false;
    }
    // Sub-samples are zeroed as well so that no uninitialised value can be shown.
    uint32_t *block = (uint32_t *)ZeroAlloc(kPageBlockBytes);
    if (!block) {
        cx_log(RETRO_LOG_WARN, "[SHADOWFB] hi-res page allocation failed (%u bytes); degrading to nearest-neighbour\n",
               kPageBlockBytes);
        hiresAllocStopped = 1;
        return false;
    }
    hiresBytesAllocated += kPageBlockBytes;
    hiresPageTag[page] = block;
    hiresPageSub[page] = block + kPageWords;
    return true;
}

// Addresses with bit 23 set, and pages that cannot be obtained, drop the store silently. Writing a
// tag without bit 25 detaches any replacement art this word had.
static void StoreSamples(uint32_t address, uint16_t cry, const uint32_t *samples, uint32_t fill)
{
    if (address & 0x800000)
        return;
    const uint32_t page = PageOf(address);
    if (!EnsurePage(page))
        return;
    const uint32_t w = WordOf(address);
    uint32_t *sub = hiresPageSub[page] + w * kSubs;
    for (uint32_t i = 0; i < kSubs; i++)
        sub[i] = samples ? samples[i] : fill;
    hiresPageTag[page][w] = hiresEpoch << 17 | 0x10000u | cry;
}

// Each of the four sub-samples gets the CRY in its low half and the fraction in its high half. The
// blit memo is told first, while recording, so the store can be replayed.
void ShadowHiresStoreCry(uint32_t address, uint16_t pixel, uint16_t fraction)
{
    if (!shadowHiresActive)
        return;
    if (blitMemoRecording)
        BlitMemoNoteShadow(2, address, pixel, fraction, nullptr);
    StoreSamples(address, pixel, nullptr, pixel | (uint32_t)fraction << 16);
}

void ShadowHiresStoreCryBlock(uint32_t address, uint16_t pixel, const uint32_t *samples)
{
    if (!shadowHiresActive)
        return;
    if (blitMemoRecording)
        BlitMemoNoteShadow(6, address, pixel, 0, samples);
    StoreSamples(address, pixel, samples, 0);
}

// The replacement plane is a separate per-page allocation, counted against the same byte cap but
// with its own stop latch. A failure here leaves the sub-samples and the page untouched.
void ShadowHiresStoreReplBlock(uint32_t address, uint16_t cry, const uint32_t *values)
{
    if (!shadowHiresActive || (address & 0x800000))
        return;
    const uint32_t page = PageOf(address);
    if (!EnsurePage(page))
        return;
    if (!hiresPageRepl[page]) {
        if (hiresReplAllocStopped)
            return;
        if ((uint64_t)hiresBytesAllocated + kReplPlaneBytes > shadowHiresByteCap) {
            cx_log(RETRO_LOG_WARN,
                   "[SHADOWFB] hi-res replacement plane cap reached (%u bytes); further pack tiles present at 1x\n",
                   hiresBytesAllocated);
            hiresReplAllocStopped = 1;
            return;
        }
        hiresPageRepl[page] = (uint32_t *)ZeroAlloc(kReplPlaneBytes);
        if (!hiresPageRepl[page]) {
            cx_log(RETRO_LOG_WARN,
                   "[SHADOWFB] hi-res replacement plane allocation failed (%u bytes); further pack tiles present at "
                   "1x\n",
                   kReplPlaneBytes);
            hiresReplAllocStopped = 1;
            return;
        }
        hiresBytesAllocated += kReplPlaneBytes;
    }
    const uint32_t w = WordOf(address);
    uint32_t *tag = &hiresPageTag[page][w];
    uint32_t *sub = hiresPageSub[page] + w * kSubs;
    uint32_t *art = hiresPageRepl[page] + w * kSubs;
    // Without valid sub-samples every sub-pixel starts as the flat RAM colour,
    // so neither the art's transparent parts nor its opaque ones leave stale data.
    if (!Fresh(*tag, cry))
        for (uint32_t i = 0; i < kSubs; i++)
            sub[i] = cry;
    for (uint32_t i = 0; i < kSubs; i++)
        art[i] = values[i];
    *tag = hiresEpoch << 17 | 0x2010000u | cry;
    shadowHiresReplActive = 1;
}

// Takes sub-samples only from a fresh matching tag; otherwise the RAM word is replicated over the
// N x N box. Each miss is counted by cause. Replacement art is used whenever the word matches and
// bit 25 is set, even if the tag is stale. Returns nonzero when either source was found.
int ShadowHiresLineFromRAM(uint32_t x, uint32_t address, uint16_t word)
{
    if (!shadowHiresActive || x > 719)
        return 0;
    const uint32_t *sub = nullptr;
    const uint32_t *art = nullptr;
    const uint32_t page = PageOf(address);
    if ((address & 0x800000) || !hiresPageTag[page]) {
        shadowHiresResolveMissNoPage++;
    } else {
        const uint32_t w = WordOf(address);
        const uint32_t tag = hiresPageTag[page][w];
        if ((tag & 0x1FFFF) != (word | 0x10000u)) {
            shadowHiresResolveMissValue++;
        } else {
            if (Fresh(tag, word)) {
                shadowHiresResolveHits++;
                sub = hiresPageSub[page] + w * kSubs;
            } else {
                shadowHiresResolveMissEpoch++;
            }
            if ((tag & 0x2000000u) && hiresPageRepl[page])
                art = hiresPageRepl[page] + w * kSubs;
        }
    }
    const bool replLine = shadowHiresReplActive && shadowHiresLineRepl;
    for (uint32_t r = 0; r < kN; r++)
        for (uint32_t j = 0; j < kN; j++) {
            // The line buffer has kN rows of 720*kN samples. Example: x = 10, r = 1, j = 0 gives
            // dst = 1440 + 20 = 1460 and src = 2.
            const uint32_t dst = r * 720 * kN + x * kN + j;
            const uint32_t src = r * kN + j;
            shadowHiresLineSub[dst] = sub ? sub[src] : word;
            if (replLine)
                shadowHiresLineRepl[dst] = art ? art[src] : 0;
        }
    // Bit 16 marks the column as filled, the same way the page tags do.
    shadowHiresLineTag[x] = word | 0x10000u;
    return sub || art;
}

// Only samples[0..kN-1] are read, and they are repeated on every row. Replacement art is cleared
// for the column.
void ShadowHiresLineFromScaledSamples(uint32_t x, const uint32_t *samples, uint16_t word)
{
    if (!shadowHiresActive || x > 719)
        return;
    const bool replLine = shadowHiresReplActive && shadowHiresLineRepl;
    for (uint32_t r = 0; r < kN; r++)
        for (uint32_t j = 0; j < kN; j++) {
            const uint32_t dst = r * 720 * kN + x * kN + j;
            shadowHiresLineSub[dst] = samples[j];
            if (replLine)
                shadowHiresLineRepl[dst] = 0;
        }
    shadowHiresLineTag[x] = word | 0x10000u;
}

static void ClearTags(void)
{
    for (int p = 0; p < 256; p++)
        if (hiresPageTag[p])
            memset(hiresPageTag[p], 0, kPageWords * 4);
}

// The epoch is 8 bits. When it wraps to 0, every tag is zeroed, so a stamp from before the wrap
// cannot compare as recent.
void ShadowHiresFrameTick(void)
{
    hiresEpoch = (hiresEpoch + 1) & 0xFF;
    if (hiresEpoch == 0 && shadowHiresActive)
        ClearTags();
}

// ramPage counts 4 KiB halves: ramPage >> 1 picks the 8 KiB hi-res page, and bit 0 picks word 0 or
// word 2048 within it. Example: ramPage 5 restamps words 2048-4095 of page 2. Only valid tags are
// stamped with the current epoch. Their word, valid bit and art bit are kept, so they read as
// fresh again.
void ShadowHiresRestampRamPage(uint32_t ramPage)
{
    if (ramPage > 511)
        return;
    uint32_t *tags = hiresPageTag[ramPage >> 1];
    if (!tags)
        return;
    tags += (ramPage & 1) * 2048;
    for (uint32_t i = 0; i < 2048; i++)
        if (tags[i] & 0x10000u)
            tags[i] = (tags[i] & 0x201FFFFu) | hiresEpoch << 17;
}

// Pages and their sample data stay allocated; only the tags are cleared, so every lookup misses
// until new stores arrive.
void ShadowHiresInvalidate(void)
{
    ClearTags();
    memset(shadowHiresLineTag, 0, sizeof shadowHiresLineTag);
}

uint32_t ShadowHiresGetEpoch(void) { return hiresEpoch; }
// Masked to 8 bits to match the epoch field in the tags.
void ShadowHiresSetEpoch(uint32_t epoch) { hiresEpoch = epoch & 0xFF; }
