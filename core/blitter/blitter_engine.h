// The accurate blitter engine's working set, shared by its frame (set-up,
// sequencer, read cycles and loops), its data path (write cycles) and its
// streamlined fill and copy paths.
#pragma once

#include "blitter/blitter.h"
#include "blitter/blitter_addr.h"

#include <stdint.h>

struct bm_ptr
{
    uint32_t base;   // phrase address
    uint32_t flags;
    uint32_t pitch;  // phrases from one data phrase to the next
    uint32_t zoff;   // phrases from a data phrase to its Z
    uint16_t x, y;
    uint16_t fx, fy;        // fractions (A1 only)
    uint16_t maskx, masky;  // A2 mask, all ones when off
    uint32_t s;             // pixel size code (6 and 7 taken as 5)
    uint32_t ppp;           // pixels per phrase
    uint64_t pixmask;       // the bits of one pixel
    uint32_t xmode;         // 0 phrase, 1 pixel, 2 add zero, 3 add increment
    bool xsign, ysign;
    bool isA1;
    uint32_t rowY;  // y of the cached row product
    uint32_t row;
};

// What a write selects.
enum bm_select : uint8_t
{
    BM_SEL_LFU,
    BM_SEL_PATTERN,
    BM_SEL_ADDER,
};

struct bm_engine
{
    bm_ptr a1, a2;
    bm_ptr *dst, *src;
    uint32_t cmd;
    uint64_t lfu0, lfu1, lfu2, lfu3;  // logic function terms, all ones when selected
    bool srcen, dstwrz, clip, bkgwren;
    bool gourd, gourz, topben, srcshade;
    bool dcompen, bcompen, cmpdst, inhibits;
    uint32_t zmode;
    bm_select sel;
    bool noWrite;  // destination pixel size 6 or 7: nothing is written
    bool yadd;
    bool dstPhrase;
    uint16_t a1incx, a1incy, a1fincx, a1fincy;
    uint16_t clipW, clipH;
    uint16_t clipX, clipY;  // A1's position for this step's clip test

    // Increments as lanes: fraction, integer and sign flags.
    uint64_t iincFrac, iincInt, iincSign8, iincSign16;
    uint64_t zincFrac, zincInt, zincSign;

    // Line state
    uint16_t icount;
    bool lineEnd;
    uint32_t dataShift, zShift;

    // Never-ending cap
    bool neverEnds, capped;
    uint32_t cap, passes;

    // Data. Phrase mode holds whole phrases; pixel mode works on the
    // low-order pixel (below 8 bits per pixel, at the destination pixel's
    // position in the low byte).
    uint64_t S, prevSrc, curSrc;    // source (also the Gouraud fractions)
    uint64_t P;                     // pattern (also the Gouraud intensities)
    uint64_t srcZ, prevZ, curZ;     // source Z
    uint64_t zFrac;                 // source Z fraction
    uint64_t dcopy, dstZ;           // destination data and Z copies
    uint32_t srcPosX, srcPosY;      // A1 position (16.16) at the last source read

    // 2x plane texture sample (2 by 2 block per pixel)
    bool texSample, texVert;
    int32_t texHalfIncX, texHalfIncY, texHalfStepX, texHalfStepY;

    // Streamlined path chosen at set-up (0 none)
    uint8_t stream;
    bool pixelLine;  // lines run through bm_pixel_line
    uint64_t fillData;
};

extern bm_engine bm;

// Bit offset of the pointer's pixel in its window (A2 masked).
static inline uint64_t bm_bits(bm_ptr &p)
{
    uint32_t y = p.y & p.masky;
    if (y != p.rowY) {
        p.rowY = y;
        p.row = BlitRowProduct(y, p.flags);
    }
    return BlitBitOffset(p.x & p.maskx, p.row, p.s);
}

// Byte address of the pixel at bit offset `bits` (BlitAddress with the
// pointer's decoded pitch and Z offset).
static inline uint32_t bm_addr(const bm_ptr &p, uint64_t bits, bool z)
{
    uint64_t phrase = (bits >> 6) * p.pitch + (z ? p.zoff : 0);
    return (uint32_t)(((phrase + (p.base >> 3)) << 3) & 0xFFFFF8) | (uint32_t)((bits >> 3) & 7);
}

static inline uint64_t bm_lfu(uint64_t s, uint64_t d)
{
    return (~s & ~d & bm.lfu0) | (~s & d & bm.lfu1) | (s & ~d & bm.lfu2) | (s & d & bm.lfu3);
}

// Where the low-order pixel sits in a pixel-mode data value: below 8 bits
// per pixel, the destination pixel's bits within the low byte (the first
// pixel of a byte in its most significant bits).
static inline uint32_t bm_pixel_shift(uint32_t s, uint32_t bit) { return s >= 3 ? 0 : 8 - bit - (1u << s); }

// The top b bits of a phrase.
static inline uint64_t bm_top(uint32_t b) { return b == 0 ? 0 : b >= 64 ? ~0ull : ~0ull << (64 - b); }

// Carries of the fractional x and y adds into the integer adds that follow
// (pointer advance in x add mode 3); produced and used within one step.
extern uint16_t co_x, co_y;

// One inner-step advance: x by the x add mode, y by the y add bit, or A1's
// fractional increments in mode 3. All adds are 16-bit.
static inline void bm_advance(bm_ptr &p)
{
    switch (p.xmode) {
    case 0:  // a phrase, landing on the phrase boundary; the x sign is ignored
        p.x = (uint16_t)((p.x + p.ppp) & ~(p.ppp - 1));
        break;
    case 1:
        p.x = (uint16_t)(p.xsign ? p.x - 1 : p.x + 1);
        break;
    case 3:
        if (p.isA1) {
            uint32_t f = (uint32_t)p.fx + bm.a1fincx;
            p.fx = (uint16_t)f;
            co_x = (uint16_t)(f >> 16);
            p.x = (uint16_t)(p.x + bm.a1incx + co_x);
            co_x = 0;
            f = (uint32_t)p.fy + bm.a1fincy;
            p.fy = (uint16_t)f;
            co_y = (uint16_t)(f >> 16);
            p.y = (uint16_t)(p.y + bm.a1incy + co_y);
            co_y = 0;
            return;
        }
        break;
    default:
        break;
    }
    if (bm.yadd)
        p.y = (uint16_t)(p.ysign ? p.y - 1 : p.y + 1);
}

void bm_src_read(void);

// The static set-up is made anew at the next launch.
void bm_forget_setup(void);

// Destination write cycles (data path) and the phrase-mode inner count.
uint32_t bm_phrase_count(bm_ptr &p);
void bm_dst_write_phrase(void);
void bm_dst_write_pixel(void);
void bm_datapath_setup(void);
void bm_datapath_tex_vert(void);
// Lines of pixel-mode writes with nothing else to do: whether this blit's
// lines are such (static set-up), and one line.
bool bm_pixel_line_fits(void);
void bm_pixel_line(void);

// Streamlined paths: chosen once per blit, each runs one whole line.
uint8_t bm_stream_choose(void);
void bm_stream_line(void);
