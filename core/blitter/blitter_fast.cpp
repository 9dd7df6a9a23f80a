// The fast blitter engine: a whole blit pixel by pixel, without the console
// blitter's phrase-wide data path or its cycles. Phrase mode only picks
// pixels out of the data registers, groups the Gouraud lanes and aligns the
// pointers at the end of a line. The decoded working values live in blitDec
// (the decoded half of the blitter state block).
#include "blitter/blitter.h"

#include "blitter/blitter_addr.h"
#include "blitter/blitter_decode.h"
#include "blitter/blitter_fast.h"
#include "chips/shadowfb.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/perf_iface.h"

int32_t blitFastDryBus = 0;
uint32_t blitFastBusWrites = 0;

// The last directly mapped main RAM byte; it also serves as the mask that wraps a byte index back
// into 0 to FB_RAM_END, so index 0x200000 becomes 0.
static const uint32_t FB_RAM_END = 0x1FFFFF;
static const int32_t FB_ONE = 0x10000;  // 1.0 in 16.16

// ---------------------------------------------------------------------------
// Memory: main RAM directly (bytes past its end wrap), the rest by the bus.

static inline uint32_t fb_read(uint32_t a, uint32_t size)
{
    // A read that starts in main RAM never goes to the bus, even when it runs past the end. Such a
    // read takes its later bytes from the start of RAM, most significant first. For example,
    // a=0x1FFFFF with size 2 gives m[0x1FFFFF] << 8 | m[0].
    if (a <= FB_RAM_END) {
        // The recording is noted with the starting address and size before any bytes are fetched,
        // for both the fast and the wrapping path.
        if (blitMemoRecording)
            BlitMemoNoteRead(a, size);
        const uint8_t *m = jaguarMainRAM;
        if (a + size - 1 <= FB_RAM_END)
            return size == 1 ? m[a] : size == 2 ? GetBE16(m + a) : GetBE32(m + a);
        uint32_t v = 0;
        for (uint32_t i = 0; i < size; i++)
            v = (v << 8) | m[(a + i) & FB_RAM_END];
        return v;
    }
    // Only reads that start above FB_RAM_END use the bus accessors, chosen by size 1, 2 or 4.
    return size == 1 ? JaguarReadByte(a, WHO_BLITTER)
           : size == 2 ? JaguarReadWord(a, WHO_BLITTER)
                       : JaguarReadLong(a, WHO_BLITTER);
}

static inline void fb_write(uint32_t a, uint32_t v, uint32_t size)
{
    // Writes that start in main RAM mirror fb_read: they go straight to memory and wrap past the
    // end, so blitFastDryBus has no effect on them.
    if (a <= FB_RAM_END) {
        // The hook is called before memory changes, with the value as passed in.
        if (blitMemoMode)
            BlitMemoWriteHook(a, size, v);
        uint8_t *m = jaguarMainRAM;
        // A single byte cannot cross the end of RAM, so it skips the bounds test.
        if (size == 1)
            m[a] = (uint8_t)v;
        else if (a + size - 1 <= FB_RAM_END)
            size == 2 ? SetBE16(m + a, v) : SetBE32(m + a, v);
        else
            for (uint32_t i = 0; i < size; i++)
                m[(a + i) & FB_RAM_END] = (uint8_t)(v >> (8 * (size - 1 - i)));
        return;
    }
    // The count rises before the dry-run test, so a dry pass and a live pass over the same blit
    // count the same number of bus writes.
    blitFastBusWrites++;
    if (blitFastDryBus)
        return;
    if (size == 1)
        JaguarWriteByte(a, (uint8_t)v, WHO_BLITTER);
    else if (size == 2)
        JaguarWriteWord(a, (uint16_t)v, WHO_BLITTER);
    else
        JaguarWriteLong(a, v, WHO_BLITTER);
}

// ---------------------------------------------------------------------------
// Pointers: geometry and the pixel access chosen once per blit by pixel size.

struct fb_ptr;
// These accessors are picked once per pointer in fb_ptr_init from the pixel size code. The
// per-pixel loop then calls through them without switching on the size.
typedef uint32_t (*fb_read_fn)(const fb_ptr &p, uint32_t x, uint32_t y);
typedef void (*fb_write_fn)(const fb_ptr &p, uint32_t x, uint32_t y, uint32_t v);

struct fb_ptr
{
    // The width is in pixels, as fb_addr multiplies y by it before adding a pixel x. q is 1 to 4,
    // from fb_pitch plus one.
    uint32_t addr, width, q, zoffs;  // q: phrases from one data phrase to the next
    uint32_t s, bits;                // pixel size code, bits per pixel
    // For 16-bit pixels, 64 >> 4 is 4, so regMask is 3; for 1-bit pixels it is 63. Size codes 6
    // and 7 get 0.
    uint32_t regMask;                // pixels per phrase minus 1, for data-register pixels
    bool phrase;
    fb_read_fn read;
    fb_write_fn write;
};

// Byte address of pixel (x, y) for pixel size code S (0-5).
template <uint32_t S> static inline uint32_t fb_addr(const fb_ptr &p, uint32_t x, uint32_t y)
{
    const uint32_t w = p.width, q = p.q;
    switch (S) {
    case 0:
        // Each case takes a row's start plus x rounded down to a whole phrase, multiplies that by
        // q so phrases can be spaced apart, and then adds the position inside the phrase. Example
        // for case 4 with w=320, q=1, x=5, y=2: ((640 + 4) * 1 + 1) * 2 = 1290 bytes past addr.
        return p.addr + (((y * w) >> 3) + ((x >> 3) & ~7u)) * q + ((x >> 3) & 7);
    case 1:
        return p.addr + (((y * w) >> 2) + ((x >> 2) & ~7u)) * q + ((x >> 2) & 7);
    case 2:
        return p.addr + (y * (w / 2) + ((x >> 1) & ~7u)) * q + ((x >> 1) & 7);
    case 3:
        return p.addr + (y * w + (x & ~7u)) * q + (x & 7);
    case 4:
        return p.addr + ((y * w + (x & ~3u)) * q + (x & 3)) * 2;
    default:
        return p.addr + ((y * w + (x & ~1u)) * q + (x & 1)) * 4;
    }
}

// Below 8 bits per pixel: where the pixel sits in its byte (the first pixel
// of a byte in its most significant bits).
template <uint32_t S> static inline uint32_t fb_shift(uint32_t x)
{
    // Example for S=1 with x=1: the shift is 2*(3-1) = 4, so the pixel is bits 5-4 of its byte.
    // For S=2, even x sits in the high nibble.
    return S == 0 ? 7 - (x & 7) : S == 1 ? 2 * (3 - (x & 3)) : (x & 1) ? 0 : 4;
}

template <uint32_t S> static uint32_t fb_read_pixel(const fb_ptr &p, uint32_t x, uint32_t y)
{
    uint32_t a = fb_addr<S>(p, x, y);
    // Sizes 3, 4 and 5 read 1, 2 and 4 bytes. Smaller sizes shift the byte and mask it to 1, 2 or
    // 4 bits; for S=2 the mask is 0xF.
    if constexpr (S >= 3)
        return fb_read(a, 1u << (S - 3));
    else
        return (fb_read(a, 1) >> fb_shift<S>(x)) & ((1u << (1u << S)) - 1);
}

template <uint32_t S> static void fb_write_pixel(const fb_ptr &p, uint32_t x, uint32_t y, uint32_t v)
{
    uint32_t a = fb_addr<S>(p, x, y);
    if constexpr (S >= 3) {
        fb_write(a, v, 1u << (S - 3));
    } else {
        // Sub-byte writes read the byte through fb_read and write it back through fb_write. A
        // recording therefore sees a read as well as the write, and only the pixel's field
        // changes.
        uint32_t mask = (1u << (1u << S)) - 1, sh = fb_shift<S>(x);
        uint32_t byte = fb_read(a, 1);
        fb_write(a, (byte & ~(mask << sh)) | ((v & mask) << sh), 1);
    }
}

// Pixel sizes 6 and 7 are no pixel size: they read as 0 and write nothing.
static uint32_t fb_read_none(const fb_ptr &, uint32_t, uint32_t) { return 0; }
static void fb_write_none(const fb_ptr &, uint32_t, uint32_t, uint32_t) {}

// There are eight entries because the size code is a 3-bit field, so every code read from the
// flags has an accessor.
static const fb_read_fn fb_readers[8] = {fb_read_pixel<0>, fb_read_pixel<1>, fb_read_pixel<2>, fb_read_pixel<3>,
                                         fb_read_pixel<4>, fb_read_pixel<5>, fb_read_none,     fb_read_none};
static const fb_write_fn fb_writers[8] = {fb_write_pixel<0>, fb_write_pixel<1>, fb_write_pixel<2>, fb_write_pixel<3>,
                                          fb_write_pixel<4>, fb_write_pixel<5>, fb_write_none,     fb_write_none};

static void fb_ptr_init(fb_ptr &p, uint32_t addr, uint32_t width, uint32_t pitch, uint32_t zoffs, uint32_t flags,
                        uint8_t phrase)
{
    p.addr = addr;
    p.width = width;
    p.q = pitch + 1;
    p.zoffs = zoffs;
    // The pixel size code is bits 3-5 of the pointer flags. bits is 64 or 128 for codes 6 and 7,
    // which fb_reg_pixel treats as no pixel.
    p.s = (flags >> 3) & 7;
    p.bits = 1u << p.s;
    p.regMask = p.s <= 5 ? (64u >> p.s) - 1 : 0;
    p.phrase = phrase != 0;
    p.read = fb_readers[p.s];
    p.write = fb_writers[p.s];
}

// Z: 32 bits beside 32-bit pixels, else 16 bits, z phrases after the data.
static inline uint32_t fb_zaddr(const fb_ptr &p, uint32_t x, uint32_t y)
{
    // The Z address uses the 32-bit layout only for size 5; every other size is addressed as
    // 16-bit Z. zoffs is added after the multiply by q, so it counts whole phrases of 8 bytes.
    // Example for s=4 with x=6, y=0, q=2, zoffs=1: (4*2 + 2 + 4) * 2 = 28.
    if (p.s == 5)
        return p.addr + ((y * p.width + (x & ~1u)) * p.q + (x & 1) + 2 * p.zoffs) * 4;
    return p.addr + ((y * p.width + (x & ~3u)) * p.q + (x & 3) + 4 * p.zoffs) * 2;
}

static inline uint32_t fb_read_z(const fb_ptr &p, uint32_t x, uint32_t y)
{
    return fb_read(fb_zaddr(p, x, y), p.s == 5 ? 4 : 2);
}

static inline void fb_write_z(const fb_ptr &p, uint32_t x, uint32_t y, uint32_t z)
{
    // 16-bit Z stores only the low half of z, so a Gouraud Z above 0xFFFF loses its upper bits
    // here.
    if (p.s == 5)
        fb_write(fb_zaddr(p, x, y), z, 4);
    else
        fb_write(fb_zaddr(p, x, y), z & 0xFFFF, 2);
}

// The pixel of a data register (its value as written) that the governing
// pointer selects: in pixel mode the low bits of the first long, in phrase
// mode pixel x modulo the pixels per phrase, pixel k being bits k*b up.
static inline uint32_t fb_reg_pixel(uint64_t v, const fb_ptr &p, uint32_t x)
{
    const uint32_t b = p.bits;
    // Sizes 6 and 7 (64 and 128 bits) give 0 rather than a shifted value.
    if (b > 32)
        return 0;
    const uint32_t mask = b == 32 ? 0xFFFFFFFFu : (1u << b) - 1;
    if (!p.phrase)
        return (uint32_t)(v >> 32) & mask;
    // Example for 16-bit pixels at x=6: (6 & 3) << 4 is 32, so the pixel is bits 32-47 of the
    // register.
    return (uint32_t)(v >> ((x & p.regMask) << p.s)) & mask;
}

// ---------------------------------------------------------------------------
// Data

static inline uint32_t fb_lfu(uint32_t lfu, uint32_t s, uint32_t d)
{
    // Each of the four lfu bits adds one minterm: bit 0 gives neither s nor d, bit 1 gives d only,
    // bit 2 gives s only, and bit 3 gives both. So lfu 12 yields s, 10 yields d, 0 yields 0 and 15
    // yields all ones. The result is not masked to the pixel width here.
    uint32_t r = 0;
    if (lfu & 1)
        r |= ~(s | d);
    if (lfu & 2)
        r |= ~s & d;
    if (lfu & 4)
        r |= s & ~d;
    if (lfu & 8)
        r |= s & d;
    return r;
}

// Clamps v into 0 to hi. The callers pass sums made in 64 bits, so no sum wraps before it is
// clamped.
static inline uint32_t fb_clamp(int64_t v, int64_t hi) { return (uint32_t)(v < 0 ? 0 : v > hi ? hi : v); }

// ADDDSEL: the low bytes add (signed source and clamped into A1, unsigned
// and limited into A2), the carry of the low byte entering the nibble
// above by OR; each nibble sum of the high byte stays apart.
static inline uint32_t fb_add(uint32_t cmd, uint32_t s, uint32_t d, bool dstA1)
{
    const uint32_t slo = s & 0xFF, dlo = d & 0xFF;
    const bool topben = cmd & BLIT_TOPBEN, topnen = cmd & BLIT_TOPNEN;
    uint32_t low, mid;
    // For an A1 destination, example s low 0xF0 (-16 as signed) plus d low 0x20 gives clamp(16) =
    // 0x10. With TOPBEN the plain sum, up to 0x1FE, is kept, and its bit 8 is ORed into the nibble
    // above.
    if (dstA1) {
        low = topben ? slo + dlo : fb_clamp((int64_t)(int8_t)slo + dlo, 255);
        mid = ((s & 0xF00) + (d & 0xF00)) | low;
        // Without TOPNEN, an overflowing middle nibble wraps for A1, while the A2 branch below
        // saturates it to 0xFFF.
        if (!topnen && mid > 0xFFF)
            mid &= 0xFFF;
    } else {
        low = slo + dlo;
        // Example for the A2 branch: 0xF0 + 0x20 = 0x110 is limited to 0xFF unless TOPBEN lets the
        // sum through.
        if (!topben && low > 255)
            low = 255;
        mid = ((s & 0xF00) + (d & 0xF00)) | low;
        if (!topnen && mid > 0xFFF)
            mid = 0xFFF;
    }
    // The top nibbles add with no limit, so their carry can reach bit 16 of the result.
    return ((s & 0xF000) + (d & 0xF000)) | mid;
}

// ---------------------------------------------------------------------------
// Gouraud and Z lanes

void gouraud_lane_advance(uint32_t cmd, uint32_t lane)
{
    BlitDecoded &d = blitDec;
    // Masking keeps the lane within 0 to 3, the four lanes blitter_blit fills.
    lane &= 3;
    if (cmd & BLIT_GOURZ)
        d.z_i[lane] = fb_clamp((int64_t)d.z_i[lane] + (int32_t)d.zadd, 0xFFFFFFFF);
    if (cmd & (BLIT_GOURD | BLIT_SRCSHADE)) {
        // Intensity is 8.16 and clamped to 24 bits; the colour byte is clamped to 0 to 255. Both
        // are stepped for GOURD or SRCSHADE.
        d.gd_i[lane] = fb_clamp((int64_t)d.gd_i[lane] + d.gd_ia, 0xFFFFFF);
        d.gd_c[lane] = fb_clamp((int64_t)d.gd_c[lane] + d.gd_ca, 255);
    }
}

// ---------------------------------------------------------------------------
// 2x plane sub-sample

void shadow_hires_sub_fast(uint32_t *out, uint32_t cmd, int32_t x, int32_t y, uint32_t d, uint32_t def)
{
    const BlitDecoded &dec = blitDec;
    *out = def;
    fb_ptr a1;
    // A throwaway pixel-mode pointer on the A1 geometry is built with size code 4 and no Z offset,
    // so only fb_addr<4> uses it.
    fb_ptr_init(a1, dec.a1_addr, dec.a1_width, dec.a1_pitch, 0, 4 << 3, 0);
    // x and y are 16.16; only their integer parts choose the texel, and the address is cut to 24
    // bits.
    uint32_t a = fb_addr<4>(a1, (uint32_t)x >> 16, (uint32_t)y >> 16) & 0xFFFFFF;
    if (a > 0xDFFEFF)
        return;
    // The texel is read straight from the bus rather than through fb_read, so it is neither
    // recorded nor wrapped at the end of RAM.
    uint32_t t = JaguarReadWord(a, WHO_BLITTER);
    if (cmd & BLIT_SRCSHADE) {
        // SRCSHADE rebuilds the shaded intensity with its fraction: the texel's low byte becomes
        // 8.16, gd_ia is added and the sum is clamped. The integer byte replaces the texel's low
        // byte, and the fraction goes in the upper 16 bits.
        uint32_t v = fb_clamp((int64_t)((t & 0xFF) << 16) + dec.gd_ia, 0xFFFFFF);
        *out = ((t & 0xFF00) | (v >> 16)) | (v & 0xFFFF) << 16;
        return;
    }
    // Other samples combine the texel with d as an A1-destination add or through the LFU in
    // command bits 21-24. These carry no fraction.
    uint32_t sample = (cmd & BLIT_ADDDSEL) ? fb_add(cmd, t, d, true) : fb_lfu((cmd >> 21) & 15, t, d);
    *out = sample & 0xFFFF;
}

// ---------------------------------------------------------------------------
// The loops

// Rounds the integer part of a 16.16 x up to the next multiple of the
// pixels per phrase (m = (pixels - 1) << 16); the fraction stays.
static inline uint32_t fb_align(uint32_t x, uint32_t m) { return (x + m) & ~m; }

// Pixels per phrase; 128-bit pixels count as one per phrase.
static inline uint32_t fb_per_phrase(uint32_t psize)
{
    // psize is 1 << code from blitter_blit: 16 gives 4 pixels, 64 gives 1, and 128 gives 0, which
    // is raised to 1.
    uint32_t n = psize ? 64 / psize : 1;
    return n ? n : 1;
}

void blitter_generic(uint32_t cmd)
{
    // blitter_blit must fill blitDec first. This loop uses up outer_loop and inner_loop, and at
    // the end it writes the final pointer positions back to blitDec and blitter_ram.
    BlitDecoded &dec = blitDec;
    const bool dsta2 = cmd & BLIT_DSTA2;
    fb_ptr a1, a2;
    fb_ptr_init(a1, dec.a1_addr, dec.a1_width, dec.a1_pitch, dec.a1_zoffs, GetBE32(blitter_ram + BLIT_A1_FLAGS),
                dec.a1_phrase_mode);
    fb_ptr_init(a2, dec.a2_addr, dec.a2_width, dec.a2_pitch, dec.a2_zoffs, GetBE32(blitter_ram + BLIT_A2_FLAGS),
                dec.a2_phrase_mode);
    // The positions are kept as unsigned 16.16, so negative steps are added as two's complement
    // and wrap without signed overflow.
    uint32_t a1x = (uint32_t)dec.a1_x, a1y = (uint32_t)dec.a1_y;
    uint32_t a2x = (uint32_t)dec.a2_x, a2y = (uint32_t)dec.a2_y;
    // DSTA2 swaps the roles. The references let later code step dx or sx while a1x and a2x keep
    // their own identity for clipping and alignment.
    const fb_ptr &dp = dsta2 ? a2 : a1;
    const fb_ptr &sp = dsta2 ? a1 : a2;
    uint32_t &dx = dsta2 ? a2x : a1x;
    uint32_t &dy = dsta2 ? a2y : a1y;
    uint32_t &sx = dsta2 ? a1x : a2x;
    uint32_t &sy = dsta2 ? a1y : a2y;

    const uint32_t srcBits = sp.bits;
    const bool bcompen = cmd & BLIT_BCOMPEN, dcompen = cmd & BLIT_DCOMPEN, cmpdst = cmd & BLIT_CMPDST;
    const bool bkgwren = cmd & BLIT_BKGWREN, clip = cmd & BLIT_CLIP_A1;
    const bool gour = cmd & (BLIT_GOURD | BLIT_GOURZ | BLIT_SRCSHADE);
    // SRCENX reads the source only when A1 is the destination.
    const bool readSrc = (cmd & BLIT_SRCEN) || (!dsta2 && (cmd & BLIT_SRCENX));
    const bool zDefault = cmd & (BLIT_DSTWRZ | BLIT_TOPBEN | BLIT_TOPNEN | BLIT_PATDSEL);
    const uint32_t zmode = (cmd >> 18) & 7, lfu = (cmd >> 21) & 15;
    // The destination Z register is needed for the Z test, or when background writes store Z back.
    const bool needDstZ = zmode || (bkgwren && (cmd & BLIT_DSTWRZ));  // the Z test, or background Z writes
    // The shade is the signed byte in bits 16-23 of B_IINC, so 0xFF there subtracts 1.
    const int32_t shade = (int8_t)(GetBE32(blitter_ram + BLIT_B_IINC) >> 16);
    // The data registers are read once per blit, so the loop does not see changes made to them
    // during the blit.
    const uint64_t vsrcd = BlitterReg64(BLIT_B_SRCD), vdstd = BlitterReg64(BLIT_B_DSTD), vdstz = BlitterReg64(BLIT_B_DSTZ);
    const uint64_t vsrcz1 = BlitterReg64(BLIT_B_SRCZ1), vpatd = BlitterReg64(BLIT_B_PATD);

    // The shadow planes see 16-bit destination pixels only, and only while on.
    const bool trueColour = shadowFBActive && shadowFBPrecision && (cmd & (BLIT_GOURD | BLIT_SRCSHADE));
    const bool hires = shadowHiresActive != 0;
    // The shadow planes are fed only for 16-bit destinations, and only when one of them is active.
    const bool report = dp.s == 4 && (trueColour || hires);
    const bool subSample = hires && dsta2 && shadowHiresN == 2 && (cmd & BLIT_SRCEN) && !bcompen &&
                           a1.s == 4 && ((cmd & BLIT_SRCSHADE) || !(cmd & (BLIT_GOURD | BLIT_PATDSEL)));

    const uint32_t p1 = fb_per_phrase(dec.a1_psize), p2 = fb_per_phrase(dec.a2_psize);
    const uint32_t m1 = (p1 - 1) << 16, m2 = (p2 - 1) << 16;

    while (dec.outer_loop--) {
        const uint32_t a1Start = a1x, a2Start = a2x;
        uint32_t counter = 0;
        // With BCOMPEN, bits are taken from the top of the source pixel down. A line shorter than
        // the pixel starts partway down so that it ends on bit 0. Example: 8-bit source and 5
        // pixels gives counter 3, so bits 4 down to 0 are used.
        if (bcompen && (cmd & BLIT_SRCENX) && dec.n_pixels < srcBits)
            counter = srcBits - dec.n_pixels;
        dec.inner_loop = dec.n_pixels;
        while (dec.inner_loop--) {
            const uint32_t dX = dx >> 16, dY = dy >> 16, sX = sx >> 16, sY = sy >> 16;
            uint32_t group = 0;
            // In phrase mode, the Gouraud lane comes from the destination x within its group of
            // four, and group is that group's number. For example, dX=5 gives lane 2 in group 1.
            if (dp.phrase && gour) {
                dec.colour_index = 3 - (dX & 3);
                group = dx >> 18;
            }

            uint32_t s, srcZ = 0, d, dstZ;
            bool zRead = false;
            if (readSrc) {
                s = sp.read(sp, sX, sY);
                if (cmd & BLIT_SRCENZ) {
                    srcZ = fb_read_z(sp, sX, sY);
                    zRead = true;
                }
            } else {
                s = fb_reg_pixel(vsrcd, sp, sX);
            }
            if (!zRead && zDefault)
                srcZ = fb_reg_pixel(vsrcz1, sp, sX);
            d = (cmd & BLIT_DSTEN) ? dp.read(dp, dX, dY) : fb_reg_pixel(vdstd, dp, dX);
            if (cmd & BLIT_DSTENZ)
                dstZ = fb_read_z(dp, dX, dY);
            else
                dstZ = needDstZ ? fb_reg_pixel(vdstz, dp, dX) : 0;
            // Gouraud Z replaces any Z read from memory or registers with the integer part of the
            // current lane.
            if (cmd & BLIT_GOURZ)
                srcZ = dec.z_i[dec.colour_index] >> 16;

            // Each zmode bit inhibits one outcome: 1 inhibits less, 2 inhibits equal and 4
            // inhibits greater. So zmode 5 writes only where srcZ equals dstZ.
            bool inhibit = ((zmode & 1) && srcZ < dstZ) || ((zmode & 2) && srcZ == dstZ) ||
                           ((zmode & 4) && srcZ > dstZ);
            if (bcompen) {
                // Source bits beyond the 32 a pixel value holds read as 0.
                uint32_t bit = ~counter & (srcBits - 1);
                uint32_t t = bit < 32 ? (s >> bit) & 1 : 0;
                counter++;
                // The expanded bit becomes the source value given to the LFU or the adder.
                s = t;
                inhibit |= cmpdst ? fb_reg_pixel(vpatd, dp, dX) == d : t == 0;
            } else if (dcompen) {
                if (cmpdst)
                    inhibit |= fb_reg_pixel(vpatd, dp, dX) == d;
                else
                    inhibit |= s == 0 || s == fb_reg_pixel(vpatd, sp, sX);
            }
            // The clip test uses A1's position, read as signed 16-bit integers, whichever pointer
            // is the destination. The right and bottom limits are exclusive.
            if (clip) {
                int32_t cx = (int16_t)(a1x >> 16), cy = (int16_t)(a1y >> 16);
                if (!(cx >= 0 && cx < (int32_t)dec.a1_clip_x && cy >= 0 && cy < (int32_t)dec.a1_clip_y))
                    inhibit = true;
            }

            // With BKGWREN, an inhibited pixel still gets a write of its own destination data and
            // Z.
            if (!inhibit || bkgwren) {
                uint32_t data, z;
                if (inhibit) {  // background write
                    data = d;
                    z = dstZ;
                } else {
                    // Later choices override earlier ones: PATDSEL, then ADDDSEL, then the LFU are
                    // replaced by GOURD, and SRCSHADE replaces that in turn. So with both Gouraud
                    // flags set, the shaded source is written.
                    if (cmd & BLIT_PATDSEL)
                        data = fb_reg_pixel(vpatd, dp, dX);
                    else if (cmd & BLIT_ADDDSEL)
                        data = fb_add(cmd, s, d, !dsta2);
                    else
                        data = fb_lfu(lfu, s, d);
                    if (cmd & BLIT_GOURD)
                        data = (dec.gd_c[dec.colour_index] << 8) | (dec.gd_i[dec.colour_index] >> 16);
                    if (cmd & BLIT_SRCSHADE)
                        data = (s & 0xFF00) | fb_clamp((int64_t)(s & 0xFF) + shade, 255);
                    z = srcZ;
                }
                dp.write(dp, dX, dY, data);
                if (cmd & BLIT_DSTWRZ)
                    fb_write_z(dp, dX, dY, z);

                // fb_addr<4> gives the real address here, since report requires a 16-bit
                // destination.
                if (report) {
                    const uint32_t a = fb_addr<4>(dp, dX, dY);
                    const uint16_t word = (uint16_t)data;
                    uint16_t f = 0;  // background writes carry no fraction
                    // GOURD reports the low 16 bits of the intensity as the fraction. SRCSHADE
                    // recomputes its sum with gd_ia and keeps the fraction only when that sum's
                    // integer byte matches the written low byte.
                    if (!inhibit && (cmd & BLIT_GOURD)) {
                        f = (uint16_t)dec.gd_i[dec.colour_index];
                    } else if (!inhibit && (cmd & BLIT_SRCSHADE)) {
                        uint32_t v = fb_clamp((int64_t)((s & 0xFF) << 16) + dec.gd_ia, 0xFFFFFF);
                        f = (v >> 16) == (word & 0xFFu) ? (uint16_t)v : 0;
                    }
                    if (trueColour && !inhibit)
                        ShadowFBStoreCry(a, word, f);
                    if (hires) {
                        bool hor = false, ver = false;
                        // hor needs more pixels left on the line, increment-register stepping and
                        // a fractional increment. ver needs more lines left, no x add, no y add,
                        // and a fractional A1 step.
                        if (subSample && !inhibit) {
                            hor = dec.inner_loop != 0 && dec.xadd_a1_control == 3 &&
                                  ((dec.a1_xadd | dec.a1_yadd) & 0xFFFF) != 0;
                            ver = !hor && dec.outer_loop != 0 && dec.xadd_a1_control == 2 && dec.a1_yadd == 0 &&
                                  (cmd & BLIT_UPDA1F) && ((dec.a1_step_x | dec.a1_step_y) & 0xFFFF) != 0;
                        }
                        if (hor || ver) {
                            // The signed 16.16 increment or step is halved, so 0x8000 (0.5) gives
                            // 0x4000. It is added to A1 before A1 is stepped for this pixel.
                            const int32_t hx = hor ? dec.a1_xadd >> 1 : dec.a1_step_x >> 1;
                            const int32_t hy = hor ? dec.a1_yadd >> 1 : dec.a1_step_y >> 1;
                            const uint32_t pix = word | (uint32_t)f << 16;
                            uint32_t sample;
                            shadow_hires_sub_fast(&sample, cmd, (int32_t)(a1x + (uint32_t)hx),
                                                  (int32_t)(a1y + (uint32_t)hy), d, pix);
                            // Sub-pixels in row order: a sample to the right, or below.
                            const uint32_t block[4] = {pix, hor ? sample : pix, hor ? pix : sample, sample};
                            ShadowHiresStoreCryBlock(a, word, block);
                        } else {
                            ShadowHiresStoreCry(a, word, f);
                        }
                    }
                }
            }

            // Pointer steps; with BCOMPEN one source pixel gives its bits to
            // as many destination pixels before the source moves on.
            const bool srcStep = !bcompen || counter % srcBits == 0;
            a1y += (uint32_t)dec.a1_yadd;
            // The A2 mask clears only integer bits and keeps the fraction, wrapping A2 inside a
            // window when the mask flag was set.
            a2y = (a2y + (uint32_t)dec.a2_yadd) & dec.a2_mask_y;
            // The destination's x always steps; the source's x steps only on srcStep.
            if (!dsta2 || srcStep)
                a1x += (uint32_t)dec.a1_xadd;
            if (dsta2 || srcStep)
                a2x = (a2x + (uint32_t)dec.a2_xadd) & dec.a2_mask_x;

            if (gour) {
                if (dp.phrase) {
                    // dx has already stepped, so all four lanes advance when the line ends or x
                    // enters another group of four. Pixel mode advances only colour_index, which
                    // only phrase mode changes.
                    if (dec.inner_loop == 0 || (dx >> 18) != group)
                        for (uint32_t l = 0; l < 4; l++)
                            gouraud_lane_advance(cmd, l);
                } else {
                    gouraud_lane_advance(cmd, dec.colour_index);
                }
            }
        }

        // End of line: phrase-mode pointers move on to a phrase boundary.
        if (a1.phrase && a2.phrase && dsta2) {
            // The A1 source first takes the A2 destination's starting offset within an A1 phrase
            // and is then rounded up. Example: p1=4 and a2 starting at 6 adds 2.
            a1x += ((a2Start >> 16) % p1) << 16;
            a1x = fb_align(a1x, m1);
            a2x = fb_align(a2x, m2);
        } else if (a1.phrase) {
            a1x = fb_align(a1x, m1);
            if (a2.phrase) {
                if (!dsta2)
                    a2x += ((a1Start >> 16) % p2) << 16;
                a2x = fb_align(a2x, m2);
            }
        } else if (a2.phrase) {
            a2x = fb_align(a2x, m2);
        }
        // Steps are added after the alignment, once per line.
        a1x += (uint32_t)dec.a1_step_x;
        a1y += (uint32_t)dec.a1_step_y;
        a2x += (uint32_t)dec.a2_step_x;
        a2y += (uint32_t)dec.a2_step_y;
    }

    dec.a1_x = (int32_t)a1x;
    dec.a1_y = (int32_t)a1y;
    dec.a2_x = (int32_t)a2x;
    dec.a2_y = (int32_t)a2y;
    // Y goes in the high word and X at +2. A2 stores only its integer part, since blitter_blit
    // reads no A2 fraction.
    SetBE16(blitter_ram + BLIT_A1_PIXEL, a1y >> 16);
    SetBE16(blitter_ram + BLIT_A1_PIXEL + 2, a1x >> 16);
    SetBE16(blitter_ram + BLIT_A1_FPIXEL, a1y & 0xFFFF);
    SetBE16(blitter_ram + BLIT_A1_FPIXEL + 2, a1x & 0xFFFF);
    SetBE16(blitter_ram + BLIT_A2_PIXEL, a2y >> 16);
    SetBE16(blitter_ram + BLIT_A2_PIXEL + 2, a2x >> 16);
}

// ---------------------------------------------------------------------------
// Decode

static inline uint32_t fb_reg(uint32_t offset) { return GetBE32(blitter_ram + offset); }
// The first 16 bits of a register's big-endian long; fb_lo reads the second.
static inline uint32_t fb_hi(uint32_t offset) { return GetBE16(blitter_ram + offset); }
static inline uint32_t fb_lo(uint32_t offset) { return GetBE16(blitter_ram + offset + 2); }

// Pitch code 0, 1, 2, 3 as phrases per step minus one.
static inline uint32_t fb_pitch(uint32_t flags)
{
    // Codes 2 and 3 swap, so fb_ptr_init's q for codes 0 to 3 is 1, 2, 4 and 3.
    static const uint8_t pitch[4] = {0, 1, 3, 2};
    return pitch[flags & 3];
}

// Negating through unsigned arithmetic avoids signed overflow when v is INT32_MIN.
static inline int32_t fb_neg(int32_t v, bool neg) { return neg ? (int32_t)(0u - (uint32_t)v) : v; }

// Decodes the command and registers into blitDec, then runs blitter_generic. The performance
// section 6 brackets both.
void blitter_blit(uint32_t cmd)
{
    if (cxPerfActive)
        CXPerfEnter(6);
    BlitDecoded &d = blitDec;
    const uint32_t f1 = fb_reg(BLIT_A1_FLAGS), f2 = fb_reg(BLIT_A2_FLAGS);

    d.src = cmd & 7;
    d.dst = (cmd >> 3) & 7;
    d.misc = (cmd >> 6) & 3;
    d.a1ctl = (cmd >> 8) & 7;
    d.mode = (cmd >> 11) & 7;
    d.ity = (cmd >> 14) & 15;
    d.zop = (cmd >> 18) & 7;
    d.op = (cmd >> 21) & 15;
    d.ctrl = (cmd >> 25) & 0x3F;
    // Base addresses are rounded down to an 8-byte phrase.
    d.a1_addr = fb_reg(BLIT_A1_BASE) & ~7u;
    d.a2_addr = fb_reg(BLIT_A2_BASE) & ~7u;
    d.a1_zoffs = (f1 >> 6) & 7;
    d.a2_zoffs = (f2 >> 6) & 7;
    d.xadd_a1_control = (f1 >> 16) & 3;
    d.xadd_a2_control = (f2 >> 16) & 3;
    d.a1_pitch = fb_pitch(f1);
    d.a2_pitch = fb_pitch(f2);
    // B_COUNT holds pixels per line in its low word and lines in its high word.
    d.n_pixels = fb_lo(BLIT_B_COUNT);
    d.n_lines = fb_hi(BLIT_B_COUNT);
    // Integer parts come from PIXEL and fractions from FPIXEL: X from the low words and Y from the
    // high words.
    d.a1_x = (int32_t)(fb_lo(BLIT_A1_PIXEL) << 16 | fb_lo(BLIT_A1_FPIXEL));
    d.a1_y = (int32_t)(fb_hi(BLIT_A1_PIXEL) << 16 | fb_hi(BLIT_A1_FPIXEL));
    d.a1_width = BlitWidthPixels(f1);
    d.a2_x = (int32_t)(fb_lo(BLIT_A2_PIXEL) << 16);
    d.a2_y = (int32_t)(fb_hi(BLIT_A2_PIXEL) << 16);
    d.a2_width = BlitWidthPixels(f2);
    // Bit 15 of the A2 flags enables the window mask. The mask's integer bits are combined with an
    // all-ones fraction; otherwise nothing is masked.
    if (f2 & 0x8000) {
        d.a2_mask_x = fb_lo(BLIT_A2_MASK) << 16 | 0xFFFF;
        d.a2_mask_y = fb_hi(BLIT_A2_MASK) << 16 | 0xFFFF;
    } else {
        d.a2_mask_x = d.a2_mask_y = 0xFFFFFFFF;
    }

    d.a1_phrase_mode = d.xadd_a1_control == 0;
    d.a2_phrase_mode = d.xadd_a2_control == 0;
    if (d.xadd_a1_control == 3) {
        // With add control 3, X and Y steps come from INC and FINC as 16.16 values.
        d.a1_xadd = (int32_t)(fb_lo(BLIT_A1_INC) << 16 | fb_lo(BLIT_A1_FINC));
        d.a1_yadd = (int32_t)(fb_hi(BLIT_A1_INC) << 16 | fb_hi(BLIT_A1_FINC));
    } else {
        d.a1_xadd = d.xadd_a1_control == 2 ? 0 : FB_ONE;
        // Y add is 1.0 when flag bit 18 is set and is negated by bit 20.
        d.a1_yadd = fb_neg((f1 >> 18) & 1 ? FB_ONE : 0, (f1 >> 20) & 1);
    }
    // The X sign, bit 19, also applies to a value from INC. For example, 2.5 with bit 19 set
    // becomes 0xFFFD8000.
    d.a1_xadd = fb_neg(d.a1_xadd, (f1 >> 19) & 1);
    // A2 has no increment registers: with X add control 3 a2_xadd keeps what
    // the previous launch left (negated again by the X sign), as the
    // hardware's behaviour there is unknown.
    if (d.xadd_a2_control != 3)
        d.a2_xadd = d.xadd_a2_control == 2 ? 0 : FB_ONE;
    d.a2_xadd = fb_neg(d.a2_xadd, (f2 >> 19) & 1);
    // A2's Y add uses the same flag bits as A1's.
    d.a2_yadd = fb_neg((f2 >> 18) & 1 ? FB_ONE : 0, (f2 >> 20) & 1);

    d.a1_step_x = d.a1_step_y = 0;
    if (cmd & BLIT_UPDA1F) {
        // FSTEP supplies the fraction and STEP the integer; they are ORed, so either part is 0
        // when its update bit is clear.
        d.a1_step_x = (int32_t)fb_lo(BLIT_A1_FSTEP);
        d.a1_step_y = (int32_t)fb_hi(BLIT_A1_FSTEP);
    }
    if (cmd & BLIT_UPDA1) {
        d.a1_step_x |= (int32_t)(fb_lo(BLIT_A1_STEP) << 16);
        d.a1_step_y |= (int32_t)(fb_hi(BLIT_A1_STEP) << 16);
    }
    d.a2_step_x = (cmd & BLIT_UPDA2) ? (int32_t)(fb_lo(BLIT_A2_STEP) << 16) : 0;
    d.a2_step_y = (cmd & BLIT_UPDA2) ? (int32_t)(fb_hi(BLIT_A2_STEP) << 16) : 0;
    d.outer_loop = d.n_lines;
    if (cmd & BLIT_CLIP_A1) {
        // Clip limits are loaded only for CLIP_A1, the only case in which blitter_generic reads
        // them.
        d.a1_clip_x = fb_reg(BLIT_A1_CLIP) & 0x7FFF;
        d.a1_clip_y = (fb_reg(BLIT_A1_CLIP) >> 16) & 0x7FFF;
    }
    d.a1_psize = 1u << ((f1 >> 3) & 7);
    d.a2_psize = 1u << ((f2 >> 3) & 7);
    d.colour_index = 0;

    // Lane L is fed by B_I(3-L) and B_Z(3-L), which the register file keeps
    // in stored lane 3-L of the data registers: bits 16L up of the value
    // the data path holds.
    if (cmd & BLIT_GOURZ) {
        const uint64_t z1 = BlitterRegHw64(BLIT_B_SRCZ1), z2 = BlitterRegHw64(BLIT_B_SRCZ2);
        for (uint32_t l = 0; l < 4; l++)
            d.z_i[l] = (uint32_t)((z1 >> (16 * l)) & 0xFFFF) << 16 | (uint32_t)((z2 >> (16 * l)) & 0xFFFF);
        d.zadd = fb_reg(BLIT_B_ZINC);
    }
    if (cmd & (BLIT_GOURZ | BLIT_GOURD | BLIT_SRCSHADE)) {
        const uint64_t pat = BlitterRegHw64(BLIT_B_PATD), srcd = BlitterRegHw64(BLIT_B_SRCD);
        for (uint32_t l = 0; l < 4; l++) {
            const uint32_t p = (uint32_t)(pat >> (16 * l)) & 0xFFFF;
            // Intensity is 8.16, with its integer from the low byte of the pattern lane and its
            // fraction from the source data lane. The colour is the pattern lane's high byte.
            d.gd_i[l] = (p & 0xFF) << 16 | (uint32_t)((srcd >> (16 * l)) & 0xFFFF);
            d.gd_c[l] = p >> 8;
        }
        const uint32_t iinc = fb_reg(BLIT_B_IINC);
        d.gouraud_add = iinc;
        // Sign-extends the low 24 bits as an 8.16 step, so 0x00FF8000 gives -0.5. The top byte is
        // a signed colour step.
        d.gd_ia = (int32_t)(iinc << 8) >> 8;
        d.gd_ca = (int8_t)(iinc >> 24);
    }

    blitter_generic(cmd);
    if (cxPerfActive)
        CXPerfLeave(6);
}
