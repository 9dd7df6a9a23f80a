// The accurate engine's data path: the destination write cycles. Each write
// selects its data (logic function of source and destination, pattern, or
// the saturating adder), removes the pixels the Z, data and bit comparators
// inhibit, writes with a byte (or bit) mask, then steps the Gouraud
// intensities and the computed Z. The four 16-bit lanes of every add and
// compare are computed together (blitter_lanes.h).
#include "blitter/blitter_engine.h"
#include "blitter/blitter_lanes.h"
#include "blitter/blitter_mem.h"
#include "chips/shadowfb.h"

// Carries out of the lanes of the last fractional intensity add, carried into
// the integer add of the same step (lane flags).
static uint64_t co = 0;

// BCOMPEN in phrase mode: byte i of the destination phrase (i = 0 at the
// lowest address) is inhibited when bit 7 - i of the source's first byte is 0.
struct bm_bcomp_table
{
    uint64_t m[256];
    constexpr bm_bcomp_table() : m()
    {
        for (uint32_t b = 0; b < 256; b++)
            for (uint32_t i = 0; i < 8; i++)
                if (!(b & (0x80u >> i)))
                    m[b] |= 0xFFull << (56 - 8 * i);
    }
};
static constexpr bm_bcomp_table bm_bcomp;

void bm_datapath_setup(void)
{
    uint32_t cmd = bm.cmd;
    bm.gourd = cmd & BLIT_GOURD;
    bm.gourz = cmd & BLIT_GOURZ;
    bm.topben = cmd & BLIT_TOPBEN;
    bm.srcshade = cmd & BLIT_SRCSHADE;
    bm.dcompen = cmd & BLIT_DCOMPEN;
    bm.bcompen = cmd & BLIT_BCOMPEN;
    bm.cmpdst = cmd & BLIT_CMPDST;
    bm.zmode = (cmd >> 18) & 7;
    bm.inhibits = bm.zmode || bm.dcompen || bm.bcompen;
    // With GOURD the pattern carries the intensities: the adder is busy with
    // them and the write takes the pattern as it stood before this step's add.
    if ((cmd & BLIT_ADDDSEL) && !bm.gourd)
        bm.sel = BM_SEL_ADDER;
    else if (cmd & (BLIT_PATDSEL | BLIT_ADDDSEL))
        bm.sel = BM_SEL_PATTERN;
    else
        bm.sel = BM_SEL_LFU;

    uint32_t iinc = GetBE32(blitter_ram + BLIT_B_IINC);
    bm.iincFrac = BlBroadcast(iinc);
    bm.iincInt = BlBroadcast(iinc >> 16);
    bm.iincSign8 = (iinc >> 23) & 1 ? BL_LSB : 0;
    bm.iincSign16 = (iinc >> 31) & 1 ? BL_LSB : 0;
    uint32_t zinc = GetBE32(blitter_ram + BLIT_B_ZINC);
    bm.zincFrac = BlBroadcast(zinc);
    bm.zincInt = BlBroadcast(zinc >> 16);
    bm.zincSign = (zinc >> 31) & 1 ? BL_LSB : 0;

    // Pixel size codes 6 and 7 are no pixel size: such a destination is never
    // written (the loops still run with 32-bit geometry).
    bm.noWrite = ((bm.dst->flags >> 3) & 7) > 5;

    // Texture mapping from A1 into a 16-bit pixel-mode destination: the 2x
    // plane gets a 2 by 2 block sampled between the source steps.
    bm.texSample = shadowHiresN == 2 && !bm.dstPhrase && bm.dst->s == 4 && bm.srcen && (cmd & BLIT_DSTA2) &&
                   bm.a1.s == 4 && !(cmd & (BLIT_BCOMPEN | BLIT_ADDDSEL | BLIT_PATDSEL | BLIT_GOURD)) &&
                   (bm.a1fincx | bm.a1fincy) != 0;
    if (bm.texSample) {
        // Half of a signed 16.16 step: an arithmetic shift of the two's
        // complement value, done on the unsigned bits.
        auto half = [](uint16_t whole, uint16_t frac) {
            uint32_t v = (uint32_t)whole << 16 | frac;
            return (int32_t)((v >> 1) | (v & 0x80000000u));
        };
        bm.texHalfIncX = half(bm.a1incx, bm.a1fincx);
        bm.texHalfIncY = half(bm.a1incy, bm.a1fincy);
        uint16_t stepY = GetBE16(blitter_ram + BLIT_A1_STEP), stepX = GetBE16(blitter_ram + BLIT_A1_STEP + 2);
        uint16_t fstepY = GetBE16(blitter_ram + BLIT_A1_FSTEP), fstepX = GetBE16(blitter_ram + BLIT_A1_FSTEP + 2);
        bm.texHalfStepX = half(stepX, fstepX);
        bm.texHalfStepY = half(stepY, fstepY);
    }
}

// Whether the 2x plane samples a vertical pair: it also depends on the outer
// count, which changes from blit to blit.
void bm_datapath_tex_vert(void)
{
    uint16_t fstepY = GetBE16(blitter_ram + BLIT_A1_FSTEP), fstepX = GetBE16(blitter_ram + BLIT_A1_FSTEP + 2);
    bm.texVert = GetBE16(blitter_ram + BLIT_B_COUNT) != 1 && bm.a1.xmode == 2 && !bm.yadd &&
                 (bm.cmd & BLIT_UPDA1F) && (fstepX | fstepY) != 0;
}

// ---------------------------------------------------------------------------
// Data

// SRCSHADE: B_IINC's intensity byte added to the low byte of every source
// lane, saturating; the high bytes stay.
static inline uint64_t bm_shade(uint64_t s)
{
    return BlAddLow8Sat(s, bm.iincInt, 0, bm.iincSign8) | (s & ~BL_LOW8);
}

// ADDDSEL: D plus the source taken as signed, saturating by the source's
// sign: the low byte (and the two nibbles above it separately) without
// TOPBEN, the whole lane with it.
static inline uint64_t bm_adder(uint64_t s, uint64_t d)
{
    if (bm.topben)
        return BlAdd16Sat(d, s, 0, s >> 15);
    return BlAddLow8Sat(d, s, 0, s >> 7) | BlAddHighNibbles(d, s);
}

static inline uint64_t bm_select_data(uint64_t s, uint64_t d)
{
    switch (bm.sel) {
    case BM_SEL_PATTERN:
        return bm.P;
    case BM_SEL_ADDER:
        return bm_adder(s, d);
    default:
        return bm_lfu(s, d);
    }
}

// The data comparator's inhibited pixels (all ones over each), for a phrase
// or, in pixel mode, for the low-order pixel. A pixel matches when each of
// its bytes equals the pattern's, or (source compare at 8 and 16 bits per
// pixel) is zero. Below 8 bits per pixel a byte holds several pixels; there
// the pixel's own bits are compared with the pattern's at the same place.
static inline uint64_t bm_dcomp(uint64_t x, uint32_t s)
{
    uint64_t match;
    if (s >= 3) {
        match = BlEqualBytes(x, bm.P);
        if (!bm.cmpdst && s <= 4)
            match |= BlZeroBytes(x);
    } else {
        match = ~(x ^ bm.P);
    }
    return BlWholeFields(match, s);
}

// Z comparator: lanes whose source Z stands to the destination Z as ZMODE
// excludes (bit 0 less, bit 1 equal, bit 2 greater), as lane flags.
static inline uint64_t bm_zcomp(void)
{
    uint64_t lt = BlLess16(bm.srcZ, bm.dstZ), gt = BlLess16(bm.dstZ, bm.srcZ);
    uint64_t eq = ~(lt | gt) & BL_LSB;
    return ((bm.zmode & 1) ? lt : 0) | ((bm.zmode & 2) ? eq : 0) | ((bm.zmode & 4) ? gt : 0);
}

// All inhibited bits of a phrase write (D the destination phrase).
static inline uint64_t bm_inhibit_phrase(uint64_t d, uint32_t s)
{
    uint64_t inh = 0;
    if (bm.zmode)
        inh |= BlFlagsToLanes(bm_zcomp());
    if (bm.dcompen)
        inh |= bm_dcomp(bm.cmpdst ? d : bm.S, s);
    if (bm.bcompen)
        inh |= bm_bcomp.m[(uint8_t)(bm.S >> 56)];
    return inh;
}

// Whether a pixel-mode write is inhibited (its pixel at bit `sh` of the data).
static inline bool bm_inhibit_pixel(uint32_t s, uint32_t sh)
{
    if (bm.zmode && (bm_zcomp() & 1))
        return true;
    if (bm.dcompen && ((bm_dcomp(bm.cmpdst ? bm.dcopy : bm.S, s) >> sh) & 1))
        return true;
    if (bm.bcompen && !((bm.S >> sh) & 1))  // the 1-bit source pixel
        return true;
    return false;
}

// Gouraud fraction add: the source lanes hold the intensity fractions.
static inline void bm_gourd_fraction(void)
{
    if (bm.gourd)
        bm.S = BlAdd16(bm.S, bm.iincFrac, 0, &co);
}

// Gouraud integer add, then the computed-Z add.
static inline void bm_step_integer(void)
{
    if (bm.gourd) {
        uint64_t cin = bm.srcshade ? 0 : co;
        if (bm.topben)
            bm.P = BlAdd16Sat(bm.P, bm.iincInt, cin, bm.iincSign16);
        else
            bm.P = BlAddLow8Sat(bm.P, bm.iincInt, cin, bm.iincSign8) | BlAddHighNibbles(bm.P, bm.iincInt);
    }
    if (bm.gourz) {
        uint64_t c;
        bm.zFrac = BlAdd16(bm.zFrac, bm.zincFrac, 0, &c);
        bm.srcZ = BlAdd16Sat(bm.srcZ, bm.zincInt, c, bm.zincSign);
    }
}

// ---------------------------------------------------------------------------
// Shadow-plane reports

// One 2x-plane sub-sample: the A1 pixel at a 16.16 position, shaded and put
// through the logic function like the pixel itself; fraction 0.
static uint32_t shadow_hires_sub_mid(uint32_t x, uint32_t y, uint16_t pixel)
{
    bm_ptr &p = bm.a1;
    uint32_t row = BlitRowProduct(y >> 16, p.flags);
    uint32_t a = bm_addr(p, BlitBitOffset(x >> 16, row, 4), false);
    if (a > 0xDFFEFF)
        return pixel;
    uint64_t s = bm_read16(a);
    if (bm.srcshade)
        s = bm_shade(s);
    return (uint16_t)bm_lfu(s, bm.dcopy & 0xFFFF);
}

static void bm_report_texture_block(uint32_t a, uint16_t pixel)
{
    bool hor = !bm.lineEnd;  // the last pixel of a line has no right-hand sample
    bool ver = bm.texVert;
    if (!hor && !ver) {
        ShadowHiresStoreCry(a, pixel, 0);
        return;
    }
    uint32_t x = bm.srcPosX, y = bm.srcPosY;
    uint32_t tl = pixel;
    uint32_t tr = hor ? shadow_hires_sub_mid(x + bm.texHalfIncX, y + bm.texHalfIncY, pixel) : tl;
    uint32_t bl = ver ? shadow_hires_sub_mid(x + bm.texHalfStepX, y + bm.texHalfStepY, pixel) : tl;
    uint32_t br = !ver ? tr
                  : hor ? shadow_hires_sub_mid(x + bm.texHalfIncX + bm.texHalfStepX,
                                               y + bm.texHalfIncY + bm.texHalfStepY, pixel)
                        : bl;
    const uint32_t samples[4] = {tl, tr, bl, br};
    ShadowHiresStoreCryBlock(a, pixel, samples);
}

// The 16-bit pixels of a phrase write whose lanes were touched.
static void bm_report_phrase(uint32_t a, uint64_t out, uint64_t touched)
{
    bool cry = shadowFBPrecision && bm.gourd;
    if (!cry && !shadowHiresActive)
        return;
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t shift = 48 - 16 * i;
        if (!((touched >> shift) & 0xFFFF))
            continue;
        uint16_t pixel = (uint16_t)(out >> shift);
        uint16_t frac = bm.gourd ? (uint16_t)(bm.S >> shift) : 0;
        if (cry)
            ShadowFBStoreCry(a + 2 * i, pixel, frac);
        if (shadowHiresActive)
            ShadowHiresStoreCry(a + 2 * i, pixel, frac);
    }
}

static void bm_report_pixel(uint32_t a, uint16_t pixel)
{
    uint16_t frac = bm.gourd ? (uint16_t)bm.S : 0;
    if (shadowFBPrecision && bm.gourd)
        ShadowFBStoreCry(a, pixel, frac);
    if (!shadowHiresActive)
        return;
    if (bm.texSample && bm.dataShift == 0)
        bm_report_texture_block(a, pixel);
    else
        ShadowHiresStoreCry(a, pixel, frac);
}

// ---------------------------------------------------------------------------
// Write cycles

// The phrase-mode inner count for the phrase at the destination: returns the
// pixels it covers from the destination x and sets the line end. At 8 bits
// per pixel and more the count drops by the pixels to the end of the phrase;
// below that, by 1 for a first phrase at an odd x, else not at all.
uint32_t bm_phrase_count(bm_ptr &p)
{
    uint32_t ppp = p.ppp;
    uint32_t n = ppp - (p.x & (ppp - 1));
    uint16_t old = bm.icount;
    uint16_t dec = p.s >= 3 ? (uint16_t)n : (uint16_t)(p.x & 1);
    uint16_t now = (uint16_t)(old - dec);
    bool ends = now == 0 || ((int16_t)old >= 0 && (int16_t)now < 0);
    uint32_t npix = (ends && old != 0 && old < n) ? old : n;
    bm.icount = now;
    if (bm.neverEnds && ++bm.passes >= bm.cap) {
        bm.capped = true;  // the cap ends the line, not the count: a whole phrase
        ends = true;
    }
    bm.lineEnd = ends;
    return npix;
}

// A phrase write replaces only the bits of its mask: from the destination x
// to the end of the phrase, the end of the count or the clip edge. Below 8
// bits per pixel the mask has bit granularity and follows the same rule.
void bm_dst_write_phrase(void)
{
    bm_ptr &p = *bm.dst;
    uint32_t s = p.s, ppp = p.ppp;
    uint32_t start = p.x & (ppp - 1);
    uint32_t npix = bm_phrase_count(p);

    uint64_t mask = bm_top((start + npix) << s) & ~bm_top(start << s);
    uint64_t edge = 0;  // beyond the clip edge, given the destination copy
    bool write = !bm.noWrite;
    if (bm.clip) {
        if (p.isA1) {
            bm.clipX = p.x;
            bm.clipY = p.y;
        }
        if (!(bm.clipX < bm.clipW && bm.clipY < bm.clipH)) {
            write = write && bm.bkgwren;
        } else if (p.isA1) {
            uint32_t x0 = p.x & ~(ppp - 1);
            if (x0 + ppp > bm.clipW) {  // the phrase holds the right edge
                uint64_t beyond = ~bm_top((bm.clipW - x0) << s);
                edge = bm.bkgwren ? mask & beyond : 0;
                mask &= ~beyond;
            }
        }
    }

    if (write) {
        uint64_t bits = bm_bits(p);
        uint32_t a = bm_addr(p, bits, false) & ~7u;
        uint64_t d = bm_read8(a);  // every phrase write reads its phrase: the D operand
        uint64_t data = bm_select_data(bm.srcshade ? bm_shade(bm.S) : bm.S, d);
        uint64_t inh = bm.inhibits ? bm_inhibit_phrase(d, s) & mask : 0;
        uint64_t wmask = mask & ~inh;
        uint64_t back = edge | (bm.bkgwren ? inh : 0);
        uint64_t out = (d & ~(wmask | back)) | (data & wmask) | (bm.dcopy & back);
        bm_write8(a, out);
        if (bm.dstwrz) {
            uint32_t za = bm_addr(p, bits, true) & ~7u;
            bm_write8(za, (bm.dstZ & ~wmask) | (bm.srcZ & wmask));
        }
        bm_gourd_fraction();
        if (s == 4)
            bm_report_phrase(a, out, wmask | back);
    } else {
        bm_gourd_fraction();
    }
    bm_step_integer();
    bm_advance(p);
}

// A pixel write: one 8, 16 or 32-bit write, or below 8 bits per pixel a
// read, modify and write of the byte holding the pixel. An inhibited pixel
// is not written (nor its Z) unless BKGWREN is set; then it takes the
// destination data and its Z the destination Z.
void bm_dst_write_pixel(void)
{
    bm_ptr &p = *bm.dst;
    bm.icount = (uint16_t)(bm.icount - 1);  // a count of 0 runs 65536 pixels
    bm.lineEnd = bm.icount == 0;

    bool write = !bm.noWrite;
    if (bm.clip) {
        if (p.isA1) {
            bm.clipX = p.x;
            bm.clipY = p.y;
        }
        write = write && ((bm.clipX < bm.clipW && bm.clipY < bm.clipH) || bm.bkgwren);
    }

    bool written = false;
    uint32_t a = 0, pixel = 0;
    if (write) {
        uint32_t s = p.s;
        uint64_t bits = bm_bits(p);
        uint32_t bit = (uint32_t)bits & 7;
        uint32_t sh = bm_pixel_shift(s, bit);
        bool inh = bm.inhibits && bm_inhibit_pixel(s, sh);
        if (!inh || bm.bkgwren) {
            a = bm_addr(p, bits, false);
            uint64_t data = inh ? bm.dcopy : bm_select_data(bm.srcshade ? bm_shade(bm.S) : bm.S, bm.dcopy);
            pixel = (uint32_t)((data >> sh) & p.pixmask);
            if (s >= 3) {
                bm_write_small(a, pixel, 1u << (s - 3));
            } else {
                uint8_t byte = bm_read_byte(a);
                byte = (uint8_t)((byte & ~(p.pixmask << sh)) | ((uint64_t)pixel << sh));
                bm_write_small(a, byte, 1);
            }
            if (bm.dstwrz)
                bm_write_small(bm_addr(p, bits, true), (uint32_t)((inh ? bm.dstZ : bm.srcZ) & 0xFFFF), 2);
            written = s == 4;
        }
    }
    bm_gourd_fraction();
    if (written)
        bm_report_pixel(a, (uint16_t)pixel);
    bm_step_integer();
    bm_advance(p);
}

// ---------------------------------------------------------------------------
// Pixel lines

bool bm_pixel_line_fits(void)
{
    return !bm.dstPhrase && !bm.noWrite && bm.dst->s >= 3 && !bm.clip && !bm.inhibits && !bm.dstwrz &&
           !bm.srcshade && !bm.texSample;
}

// The Gouraud adds of one step on the low 16-bit lane alone: a pixel of 16
// bits or less is taken from it (and its fraction), and the lanes do not
// carry into one another.
static inline uint64_t bm_low_lane(uint64_t v, uint32_t lane) { return (v & ~0xFFFFull) | lane; }

static inline void bm_gourd_step_low(uint64_t &S, uint64_t &P)
{
    const uint32_t frac = (uint32_t)(S & 0xFFFF) + (uint32_t)(bm.iincFrac & 0xFFFF);
    const uint32_t c = frac >> 16;
    S = bm_low_lane(S, frac & 0xFFFF);
    const uint32_t p = (uint32_t)(P & 0xFFFF), inc = (uint32_t)(bm.iincInt & 0xFFFF);
    uint32_t lane;
    if (bm.topben) {
        const uint32_t sum = p + inc + c, carry = sum >> 16;
        lane = carry != (uint32_t)(bm.iincSign16 & 1) ? (carry ? 0xFFFF : 0) : sum & 0xFFFF;
    } else {
        const uint32_t low = (p & 0xFF) + (inc & 0xFF) + c, carry = low >> 8;
        const uint32_t byte = carry != (uint32_t)(bm.iincSign8 & 1) ? (carry ? 0xFF : 0) : low & 0xFF;
        const uint32_t mid = ((p >> 8) + (inc >> 8)) & 0xF, top = ((p >> 12) + (inc >> 12)) & 0xF;
        lane = top << 12 | mid << 8 | byte;
    }
    P = bm_low_lane(P, lane);
}

// The general sequencer's write cycle (bm_dst_write_pixel) for a whole line
// of pixels of 8 bits or more, with what it tests once per cycle decided
// once: no clip, no compare, no Z write, no source shading. The source,
// pattern and carry live in locals until the line ends (or a shadow-plane
// report reads them). Below 32 bits per pixel the Gouraud adds run on the
// low lane only, the one the pixels come from: the others are not used
// again before the next blit loads them anew.
void bm_pixel_line(void)
{
    bm_ptr &p = *bm.dst;
    const uint32_t size = 1u << (p.s - 3);
    const bool gourd = bm.gourd, gourz = bm.gourz, low = p.s <= 4;
    const bool report = p.s == 4 && ((shadowFBPrecision && gourd) || shadowHiresActive);
    uint64_t S = bm.S, P = bm.P, c = co;
    uint16_t icount = bm.icount;
    bool end;
    do {
        icount = (uint16_t)(icount - 1);  // a count of 0 runs 65536 pixels
        end = icount == 0;
        const uint32_t a = bm_addr(p, bm_bits(p), false);
        uint64_t data;
        switch (bm.sel) {
        case BM_SEL_PATTERN: data = P; break;
        case BM_SEL_ADDER: data = bm_adder(S, bm.dcopy); break;
        default: data = bm_lfu(S, bm.dcopy); break;
        }
        const uint32_t pixel = (uint32_t)(data & p.pixmask);
        bm_write_small(a, pixel, size);
        if (gourd && low) {
            if (report) {
                const uint32_t frac = (uint32_t)(S & 0xFFFF) + (uint32_t)(bm.iincFrac & 0xFFFF);
                bm.S = bm_low_lane(S, frac & 0xFFFF);
                bm.lineEnd = end;
                bm_report_pixel(a, (uint16_t)pixel);
            }
            bm_gourd_step_low(S, P);
        } else {
            if (gourd)
                S = BlAdd16(S, bm.iincFrac, 0, &c);
            if (report) {
                bm.S = S;
                bm.lineEnd = end;
                bm_report_pixel(a, (uint16_t)pixel);
            }
            if (gourd) {
                if (bm.topben)
                    P = BlAdd16Sat(P, bm.iincInt, c, bm.iincSign16);
                else
                    P = BlAddLow8Sat(P, bm.iincInt, c, bm.iincSign8) | BlAddHighNibbles(P, bm.iincInt);
            }
        }
        if (gourz) {
            uint64_t cz;
            bm.zFrac = BlAdd16(bm.zFrac, bm.zincFrac, 0, &cz);
            bm.srcZ = BlAdd16Sat(bm.srcZ, bm.zincInt, cz, bm.zincSign);
        }
        bm_advance(p);
    } while (!end);
    bm.S = S;
    bm.P = P;
    co = c;
    bm.icount = icount;
    bm.lineEnd = true;
}
