// The accurate blitter engine. One call runs a whole blit the way the
// console's blitter sequences it: per inner step a fixed order of read and
// write cycles, each destination write advancing the line's inner count;
// per line the pointer-update cycles; at the end the pointers are written
// back. Main RAM is read and written directly, everything else through the
// bus with the blitter's requester id.
//
// Data path kept here to the minimum: the written data is the pattern
// (PATDSEL) or the logic function of source and destination.
#include "blitter/blitter.h"

#include "blitter/blitter_addr.h"
#include "chips/shadowfb.h"
#include "common/byteorder.h"
#include "jaguar.h"
#include "perf_iface.h"

// Carries of the fractional x and y adds into the integer adds that follow
// (pointer advance in x add mode 3); produced and used within one step.
static uint16_t co_x = 0;
static uint16_t co_y = 0;

static const uint32_t BM_RAM_END = 0x1FFFFF;

struct bm_ptr
{
    uint32_t base;   // phrase address
    uint32_t flags;
    uint32_t pitch;           // phrases from one data phrase to the next
    uint32_t zoff;            // phrases from a data phrase to its Z
    uint16_t x, y;
    uint16_t fx, fy;          // fractions (A1 only)
    uint16_t maskx, masky;    // A2 mask, all ones when off
    uint32_t s;               // pixel size code
    uint32_t ppp;             // pixels per phrase
    uint64_t pixmask;         // the bits of one pixel
    uint32_t xmode;           // 0 phrase, 1 pixel, 2 add zero, 3 add increment
    bool xsign, ysign;
    bool isA1;
    uint32_t rowY;            // y of the cached row product
    uint32_t row;
};

// Sequencer cycles of one inner step, in the order they run.
enum bm_cycle : uint8_t
{
    BM_SRC_READ,
    BM_SRCZ_READ,
    BM_DST_READ,
    BM_DSTZ_READ,
    BM_DST_WRITE,  // with the Z write when DSTWRZ is set
};

struct bm_engine
{
    bm_ptr a1, a2;
    bm_ptr *dst, *src;
    uint32_t cmd;
    uint64_t lfu0, lfu1, lfu2, lfu3;  // logic function terms, all ones when selected
    bool srcen, dstwrz, clip, patdsel, bkgwren;
    bool yadd;
    bool dstPhrase;
    uint16_t a1incx, a1incy, a1fincx, a1fincy;
    uint16_t clipW, clipH;
    uint16_t clipX, clipY;  // A1's position for this step's clip test

    // Line state
    uint16_t icount;
    bool lineEnd;
    uint32_t dataShift, zShift;

    // Never-ending cap
    bool neverEnds, capped;
    uint32_t cap, passes;

    // Data: whole phrases in phrase mode; right-aligned pixels in pixel mode.
    uint64_t srcd, dstd, dstz, srcz1, patd;
    uint64_t S, prevSrc, curSrc;
    uint64_t srcZ, prevZ, curZ;
    uint64_t dcopy, dstZ;
    bool srcLoaded, srcZLoaded, dstLoaded, dstZLoaded;

    // Cycle tables: the first step of a line and the others.
    bm_cycle firstSeq[8], seq[8];
    uint32_t firstLen, seqLen;
};

static bm_engine bm;

// ---------------------------------------------------------------------------
// Memory

static inline uint64_t bm_be64(const uint8_t *p) { return ((uint64_t)GetBE32(p) << 32) | GetBE32(p + 4); }

// A long at a main-RAM address; bytes past the end of RAM wrap to its start.
static uint32_t bm_ram_long(uint32_t a)
{
    if (blitMemoRecording)
        BlitMemoNoteRead(a, 4);
    if (a <= BM_RAM_END - 3)
        return GetBE32(jaguarMainRAM + a);
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; i++)
        v = (v << 8) | jaguarMainRAM[(a + i) & BM_RAM_END];
    return v;
}

// The 8 bytes at a 24-bit address, most significant first.
static inline uint64_t bm_read8(uint32_t a)
{
    if (a <= BM_RAM_END - 7) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 8);
        return bm_be64(jaguarMainRAM + a);
    }
    if (a <= BM_RAM_END) {
        uint64_t hi = bm_ram_long(a);
        uint32_t b = a + 4;
        return (hi << 32) | (b <= BM_RAM_END ? bm_ram_long(b) : JaguarReadLong(b, WHO_BLITTER));
    }
    uint64_t hi = JaguarReadLong(a, WHO_BLITTER);
    return (hi << 32) | JaguarReadLong((a + 4) & 0xFFFFFF, WHO_BLITTER);
}

// The pixel at the start of the 8 bytes at a (its bits from bit `bit` of the
// first byte): an 8-byte read of which only the pixel's bytes matter.
static inline uint64_t bm_read_pixel(uint32_t a, uint32_t s, uint32_t bit)
{
    if (a <= BM_RAM_END - 7 && s >= 3) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 8);
        const uint8_t *m = jaguarMainRAM + a;
        return s == 5 ? GetBE32(m) : s == 4 ? GetBE16(m) : m[0];
    }
    uint64_t v = bm_read8(a);
    return (v >> (64 - bit - (1u << s))) & (s >= 5 ? 0xFFFFFFFFull : (1ull << (1u << s)) - 1);
}

// A phrase write at a phrase address.
static inline void bm_write8(uint32_t a, uint64_t v)
{
    uint32_t hi = (uint32_t)(v >> 32), lo = (uint32_t)v;
    if (a <= BM_RAM_END - 7) {
        if (blitMemoMode) {
            BlitMemoWriteHook(a, 4, hi);
            BlitMemoWriteHook(a + 4, 4, lo);
        }
        SetBE32(jaguarMainRAM + a, hi);
        SetBE32(jaguarMainRAM + a + 4, lo);
        return;
    }
    JaguarWriteLong(a, hi, WHO_BLITTER);
    JaguarWriteLong(a + 4, lo, WHO_BLITTER);
}

static inline uint8_t bm_read_byte(uint32_t a)
{
    if (a <= BM_RAM_END) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 1);
        return jaguarMainRAM[a];
    }
    return JaguarReadByte(a, WHO_BLITTER);
}

// A write of 1, 2 or 4 bytes.
static inline void bm_write_small(uint32_t a, uint32_t v, uint32_t size)
{
    if (a + size - 1 <= BM_RAM_END) {
        if (blitMemoMode)
            BlitMemoWriteHook(a, size, v);
        if (size == 4)
            SetBE32(jaguarMainRAM + a, v);
        else if (size == 2)
            SetBE16(jaguarMainRAM + a, v);
        else
            jaguarMainRAM[a] = (uint8_t)v;
        return;
    }
    if (size == 4)
        JaguarWriteLong(a, v, WHO_BLITTER);
    else if (size == 2)
        JaguarWriteWord(a, (uint16_t)v, WHO_BLITTER);
    else
        JaguarWriteByte(a, (uint8_t)v, WHO_BLITTER);
}

// ---------------------------------------------------------------------------
// Pointers

static void bm_ptr_init(bm_ptr &p, bool isA1, uint32_t baseReg, uint32_t flagsReg, uint32_t pixelReg)
{
    p.base = GetBE32(blitter_ram + baseReg) & ~7u;
    p.flags = GetBE32(blitter_ram + flagsReg);
    p.y = GetBE16(blitter_ram + pixelReg);
    p.x = GetBE16(blitter_ram + pixelReg + 2);
    p.fx = p.fy = 0;
    p.maskx = p.masky = 0xFFFF;
    p.pitch = BlitPitchPhrases(p.flags);
    p.zoff = (p.flags >> 6) & 3;
    p.s = BlitPixelSize(p.flags);
    p.ppp = 64u >> p.s;
    p.pixmask = p.s >= 5 ? 0xFFFFFFFFull : (1ull << (1u << p.s)) - 1;
    p.xmode = (p.flags >> 16) & 3;
    p.xsign = (p.flags >> 19) & 1;
    p.ysign = (p.flags >> 20) & 1;
    p.isA1 = isA1;
    p.rowY = 0xFFFFFFFF;
    p.row = 0;
}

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

// ---------------------------------------------------------------------------
// Data helpers

static inline uint64_t bm_lfu(uint64_t s, uint64_t d)
{
    return (~s & ~d & bm.lfu0) | (~s & d & bm.lfu1) | (s & ~d & bm.lfu2) | (s & d & bm.lfu3);
}

static inline uint64_t bm_pixmask(uint32_t s) { return s >= 5 ? 0xFFFFFFFFull : (1ull << (1u << s)) - 1; }

// The low-order pixel of a data register: below 8 bits per pixel, the bits of
// its low byte at the destination pixel's position.
static inline uint64_t bm_low_pixel(uint64_t v, uint32_t s, uint32_t bit)
{
    if (s >= 3)
        return v & bm_pixmask(s);
    return (v >> (8 - bit - (1u << s))) & bm_pixmask(s);
}

// The top b bits of a phrase.
static inline uint64_t bm_top(uint32_t b) { return b == 0 ? 0 : b >= 64 ? ~0ull : ~0ull << (64 - b); }

static inline uint64_t bm_reg64(uint32_t offset)
{
    // Stored with the longs exchanged: the written high long sits at +4.
    return ((uint64_t)GetBE32(blitter_ram + offset + 4) << 32) | GetBE32(blitter_ram + offset);
}

// ---------------------------------------------------------------------------
// Cycles

static void bm_src_read(void)
{
    bm_ptr &p = *bm.src;
    if (p.isA1) {
        bm.clipX = p.x;
        bm.clipY = p.y;
    }
    uint64_t bits = bm_bits(p);
    uint32_t a = bm_addr(p, bits, false);
    bool srcPhrase = p.xmode == 0;
    if (bm.dstPhrase) {
        bm.prevSrc = bm.curSrc;
        bm.curSrc = bm_read8(srcPhrase ? a & ~7u : a);
        uint32_t k = bm.dataShift;
        bm.S = k ? (bm.prevSrc << (64 - k)) | (bm.curSrc >> k) : bm.curSrc;
    } else if (srcPhrase) {
        bm.S = bm_read_pixel(a & ~7u, p.s, 0);  // the phrase's first pixel
    } else {
        bm.S = bm_read_pixel(a, p.s, (uint32_t)bits & 7);
    }
    bm.srcLoaded = true;
    bm_advance(p);
}

static void bm_srcz_read(void)
{
    bm_ptr &p = *bm.src;
    uint32_t a = bm_addr(p, bm_bits(p), true);
    if (bm.dstPhrase) {
        bm.prevZ = bm.curZ;
        bm.curZ = bm_read8(p.xmode == 0 ? a & ~7u : a);
        uint32_t k = bm.zShift;
        bm.srcZ = k ? (bm.prevZ << (64 - k)) | (bm.curZ >> k) : bm.curZ;
    } else {
        bm.srcZ = bm_read8(a) >> 48;
    }
    bm.srcZLoaded = true;
}

static void bm_dst_read(void)
{
    bm_ptr &p = *bm.dst;
    uint64_t bits = bm_bits(p);
    uint32_t a = bm_addr(p, bits, false);
    if (bm.dstPhrase)
        bm.dcopy = bm_read8(a & ~7u);
    else
        bm.dcopy = bm_read_pixel(a, p.s, (uint32_t)bits & 7);
    bm.dstLoaded = true;
}

static void bm_dstz_read(void)
{
    bm_ptr &p = *bm.dst;
    uint32_t a = bm_addr(p, bm_bits(p), true);
    bm.dstZ = bm.dstPhrase ? bm_read8(a & ~7u) : bm_read8(a) >> 48;
    bm.dstZLoaded = true;
}

// The clip test of a destination write: A1's position inside the window.
static inline bool bm_clip_inside(void)
{
    return bm.clipX < bm.clipW && bm.clipY < bm.clipH;
}

static void bm_report_hires(uint32_t a, uint64_t phrase, uint64_t mask)
{
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t shift = 48 - 16 * i;
        if ((mask >> shift) & 0xFFFF)
            ShadowHiresStoreCry(a + 2 * i, (uint16_t)(phrase >> shift), 0);
    }
}

static void bm_dst_write_phrase(void)
{
    bm_ptr &p = *bm.dst;
    uint32_t s = p.s, ppp = p.ppp;
    uint32_t start = p.x & (ppp - 1);
    uint32_t n = ppp - start;

    // Inner count: at 8 bits per pixel and more, the pixels this phrase covers;
    // below that, 1 for a first phrase at an odd x, else nothing.
    uint16_t old = bm.icount;
    uint16_t dec = s >= 3 ? (uint16_t)n : (uint16_t)(p.x & 1);
    uint16_t now = (uint16_t)(old - dec);
    bool ends = now == 0 || ((int16_t)old >= 0 && (int16_t)now < 0);
    uint32_t npix = (ends && old != 0 && old < n) ? old : n;
    bm.icount = now;
    if (bm.neverEnds && ++bm.passes >= bm.cap) {
        bm.capped = true;
        ends = true;
    }
    bm.lineEnd = ends;

    uint64_t mask = bm_top((start + npix) << s) & ~bm_top(start << s);
    uint64_t edge = 0;
    bool write = true;
    if (bm.clip) {
        if (p.isA1) {
            bm.clipX = p.x;
            bm.clipY = p.y;
        }
        if (!bm_clip_inside()) {
            write = bm.bkgwren;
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
        uint64_t mem = bm_read8(a);
        uint64_t S = bm.srcLoaded ? bm.S : bm.srcd;
        uint64_t data = bm.patdsel ? bm.patd : bm_lfu(S, mem);
        uint64_t D = bm.dstLoaded ? bm.dcopy : bm.dstd;
        uint64_t out = (mem & ~(mask | edge)) | (data & mask) | (D & edge);
        bm_write8(a, out);
        if (shadowHiresActive && s == 4)
            bm_report_hires(a, out, mask | edge);
        if (bm.dstwrz) {
            uint32_t za = bm_addr(p, bits, true) & ~7u;
            uint64_t dz = bm.dstZLoaded ? bm.dstZ : bm.dstz;
            uint64_t sz = bm.srcZLoaded ? bm.srcZ : bm.srcz1;
            bm_write8(za, (dz & ~mask) | (sz & mask));
        }
    }
    bm_advance(p);
}

static void bm_dst_write_pixel(void)
{
    bm_ptr &p = *bm.dst;
    bm.icount = (uint16_t)(bm.icount - 1);  // a count of 0 runs 65536 pixels
    bm.lineEnd = bm.icount == 0;

    bool write = true;
    if (bm.clip) {
        if (p.isA1) {
            bm.clipX = p.x;
            bm.clipY = p.y;
        }
        write = bm_clip_inside() || bm.bkgwren;
    }

    if (write) {
        uint32_t s = p.s;
        uint64_t bits = bm_bits(p);
        uint32_t bit = (uint32_t)bits & 7;
        uint32_t a = bm_addr(p, bits, false);
        uint64_t pm = p.pixmask;
        uint64_t S = bm.srcLoaded ? bm.S : bm_low_pixel(bm.srcd, s, bit);
        uint64_t D = bm.dstLoaded ? bm.dcopy : bm_low_pixel(bm.dstd, s, bit);
        uint64_t data = (bm.patdsel ? bm_low_pixel(bm.patd, s, bit) : bm_lfu(S, D)) & pm;
        if (s >= 3) {
            bm_write_small(a, (uint32_t)data, 1u << (s - 3));
            if (shadowHiresActive && s == 4)
                ShadowHiresStoreCry(a, (uint16_t)data, 0);
        } else {
            uint32_t shift = 8 - bit - (1u << s);
            uint8_t byte = bm_read_byte(a);
            byte = (uint8_t)((byte & ~(pm << shift)) | (data << shift));
            bm_write_small(a, byte, 1);
        }
        if (bm.dstwrz) {
            uint32_t za = bm_addr(p, bits, true);
            uint64_t sz = bm.srcZLoaded ? bm.srcZ : bm.srcz1;
            bm_write_small(za, (uint32_t)(sz & 0xFFFF), 2);
        }
    }
    bm_advance(p);
}

static inline void bm_run_cycle(bm_cycle c)
{
    switch (c) {
    case BM_SRC_READ:
        bm_src_read();
        break;
    case BM_SRCZ_READ:
        bm_srcz_read();
        break;
    case BM_DST_READ:
        bm_dst_read();
        break;
    case BM_DSTZ_READ:
        bm_dstz_read();
        break;
    case BM_DST_WRITE:
        if (bm.dstPhrase)
            bm_dst_write_phrase();
        else
            bm_dst_write_pixel();
        break;
    }
}

// ---------------------------------------------------------------------------
// Set-up and the loops

static void bm_build_sequence(uint32_t cmd)
{
    bool srcenz = cmd & BLIT_SRCENZ;
    for (int first = 1; first >= 0; first--) {
        bm_cycle *seq = first ? bm.firstSeq : bm.seq;
        uint32_t n = 0;
        if (first && (cmd & BLIT_SRCENX)) {
            seq[n++] = BM_SRC_READ;  // the extra read that primes the source
            if (srcenz)
                seq[n++] = BM_SRCZ_READ;
        }
        if (cmd & BLIT_SRCEN) {
            seq[n++] = BM_SRC_READ;
            if (srcenz)
                seq[n++] = BM_SRCZ_READ;
        }
        if (cmd & BLIT_DSTEN)
            seq[n++] = BM_DST_READ;
        if (cmd & BLIT_DSTENZ)
            seq[n++] = BM_DSTZ_READ;
        seq[n++] = BM_DST_WRITE;
        (first ? bm.firstLen : bm.seqLen) = n;
    }
}

static void bm_decode(void)
{
    uint32_t cmd = GetBE32(blitter_ram + BLIT_B_CMD);
    bm.cmd = cmd;
    uint32_t lfu = (cmd >> 21) & 15;
    bm.lfu0 = (lfu & 1) ? ~0ull : 0;
    bm.lfu1 = (lfu & 2) ? ~0ull : 0;
    bm.lfu2 = (lfu & 4) ? ~0ull : 0;
    bm.lfu3 = (lfu & 8) ? ~0ull : 0;
    bm.srcen = cmd & BLIT_SRCEN;
    bm.dstwrz = cmd & BLIT_DSTWRZ;
    bm.clip = cmd & BLIT_CLIP_A1;
    bm.patdsel = cmd & BLIT_PATDSEL;
    bm.bkgwren = cmd & BLIT_BKGWREN;

    bm_ptr_init(bm.a1, true, BLIT_A1_BASE, BLIT_A1_FLAGS, BLIT_A1_PIXEL);
    bm.a1.fy = GetBE16(blitter_ram + BLIT_A1_FPIXEL);
    bm.a1.fx = GetBE16(blitter_ram + BLIT_A1_FPIXEL + 2);
    bm_ptr_init(bm.a2, false, BLIT_A2_BASE, BLIT_A2_FLAGS, BLIT_A2_PIXEL);
    if (bm.a2.flags & 0x8000) {
        bm.a2.masky = GetBE16(blitter_ram + BLIT_A2_MASK);
        bm.a2.maskx = GetBE16(blitter_ram + BLIT_A2_MASK + 2);
    }
    bool dsta2 = cmd & BLIT_DSTA2;
    bm.dst = dsta2 ? &bm.a2 : &bm.a1;
    bm.src = dsta2 ? &bm.a1 : &bm.a2;
    bm.dstPhrase = bm.dst->xmode == 0;
    bm.yadd = (bm.a1.flags >> 18) & 1;  // serves both pointers

    bm.a1incy = GetBE16(blitter_ram + BLIT_A1_INC);
    bm.a1incx = GetBE16(blitter_ram + BLIT_A1_INC + 2);
    bm.a1fincy = GetBE16(blitter_ram + BLIT_A1_FINC);
    bm.a1fincx = GetBE16(blitter_ram + BLIT_A1_FINC + 2);
    uint32_t clip = GetBE32(blitter_ram + BLIT_A1_CLIP);
    bm.clipW = clip & 0x7FFF;
    bm.clipH = (clip >> 16) & 0x7FFF;

    bm.srcd = bm_reg64(BLIT_B_SRCD);
    bm.dstd = bm_reg64(BLIT_B_DSTD);
    bm.dstz = bm_reg64(BLIT_B_DSTZ);
    bm.srcz1 = bm_reg64(BLIT_B_SRCZ1);
    bm.patd = bm_reg64(BLIT_B_PATD);
    bm.S = bm.srcd;
    bm.prevSrc = bm.curSrc = 0;
    bm.srcZ = bm.srcz1;
    bm.prevZ = bm.curZ = 0;
    bm.dcopy = bm.dstd;
    bm.dstZ = bm.dstz;
    bm.srcLoaded = bm.srcZLoaded = bm.dstLoaded = bm.dstZLoaded = false;

    bm_build_sequence(cmd);
}

// Blits that would never finish on the console stop after `cap` phrase
// writes: a whole 16-bit x range in one line, the last. Checked at every line
// start, so a line that could never end (a later line of a one-pixel blit
// starting at an even x) is bounded as well.
static void bm_check_cap(uint32_t count)
{
    const bm_ptr &d = *bm.dst;
    if (bm.neverEnds || !BlitterNeverEnds(count, d.flags, d.x))
        return;
    uint32_t ppp = 64u >> ((d.flags >> 3) & 7);
    bm.neverEnds = true;
    bm.passes = 0;
    bm.cap = bm.yadd ? 65536 : 65536 / ppp + ((d.x & (ppp - 1)) ? 1 : 0);
}

static void bm_update_pointers(void)
{
    uint32_t cmd = bm.cmd;
    uint16_t cx = 0, cy = 0;
    if (cmd & BLIT_UPDA1F) {
        uint32_t f = (uint32_t)bm.a1.fx + GetBE16(blitter_ram + BLIT_A1_FSTEP + 2);
        bm.a1.fx = (uint16_t)f;
        cx = (uint16_t)(f >> 16);
        f = (uint32_t)bm.a1.fy + GetBE16(blitter_ram + BLIT_A1_FSTEP);
        bm.a1.fy = (uint16_t)f;
        cy = (uint16_t)(f >> 16);
    }
    if (cmd & (BLIT_UPDA1 | BLIT_UPDA1F)) {
        bm.a1.x = (uint16_t)(bm.a1.x + GetBE16(blitter_ram + BLIT_A1_STEP + 2) + cx);
        bm.a1.y = (uint16_t)(bm.a1.y + GetBE16(blitter_ram + BLIT_A1_STEP) + cy);
    }
    if (cmd & BLIT_UPDA2) {
        bm.a2.x = (uint16_t)(bm.a2.x + GetBE16(blitter_ram + BLIT_A2_STEP + 2));
        bm.a2.y = (uint16_t)(bm.a2.y + GetBE16(blitter_ram + BLIT_A2_STEP));
    }
}

// Source alignment at the start of a line: how far the destination sits
// further into its phrase than the source, in bits.
static void bm_line_shift(void)
{
    uint32_t k = (((uint32_t)(bm.dst->x & 63) - (uint32_t)(bm.src->x & 63)) << bm.dst->s);
    bm.dataShift = bm.srcen ? (bm.src->xmode == 0 ? k & 63 : k & 7) : 0;
    bm.zShift = bm.dataShift & 0x30;
}

static void bm_run(void)
{
    bm_decode();
    bm.neverEnds = bm.capped = false;
    uint32_t count = GetBE32(blitter_ram + BLIT_B_COUNT);
    uint16_t inner = GetBE16(blitter_ram + BLIT_B_COUNT + 2);
    uint16_t outer = GetBE16(blitter_ram + BLIT_B_COUNT);

    do {
        bm_check_cap(count);
        bm.icount = inner;
        bm.clipX = bm.a1.x;
        bm.clipY = bm.a1.y;
        bm_line_shift();
        bm.lineEnd = false;
        for (uint32_t i = 0; i < bm.firstLen; i++)
            bm_run_cycle(bm.firstSeq[i]);
        while (!bm.lineEnd) {
            for (uint32_t i = 0; i < bm.seqLen; i++)
                bm_run_cycle(bm.seq[i]);
        }
        bm_update_pointers();
        outer = (uint16_t)(outer - 1);  // an outer count of 0 runs 65536 lines
    } while (outer != 0 && !bm.capped);

    SetBE16(blitter_ram + BLIT_A1_PIXEL, bm.a1.y);
    SetBE16(blitter_ram + BLIT_A1_PIXEL + 2, bm.a1.x);
    SetBE16(blitter_ram + BLIT_A1_FPIXEL, bm.a1.fy);
    SetBE16(blitter_ram + BLIT_A1_FPIXEL + 2, bm.a1.fx);
    SetBE16(blitter_ram + BLIT_A2_PIXEL, bm.a2.y);
    SetBE16(blitter_ram + BLIT_A2_PIXEL + 2, bm.a2.x);
}

void BlitterMidsummer2(void)
{
    if (cxPerfActive)
        CXPerfEnter(6);
    bm_run();
    if (cxPerfActive)
        CXPerfLeave(6);
}
