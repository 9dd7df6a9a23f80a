// The accurate blitter engine. One call runs a whole blit the way the
// console's blitter sequences it: per inner step a fixed order of read and
// write cycles, each destination write advancing the line's inner count;
// per line the pointer-update cycles; at the end the pointers are written
// back. Main RAM is read and written directly, everything else through the
// bus with the blitter's requester id. The write cycles and their data path
// are in blitter_datapath.cpp, the streamlined fills and copies in
// blitter_streamline.cpp.
#include "blitter/blitter.h"

#include "blitter/blitter_engine.h"
#include "blitter/blitter_mem.h"
#include "chips/shadowfb.h"
#include "machine/perf_iface.h"

#include <string.h>

uint16_t co_x = 0;
uint16_t co_y = 0;

bm_engine bm;

// Sequencer cycles of one inner step, in the order they run.
enum bm_cycle : uint8_t
{
    BM_SRC_READ,
    BM_SRCZ_READ,
    BM_DST_READ,
    BM_DSTZ_READ,
    BM_DST_WRITE,  // with the Z write when DSTWRZ is set
};

// Cycle tables: the first step of a line and the others.
static bm_cycle bm_first_seq[8], bm_seq[8];
static uint32_t bm_first_len, bm_seq_len;

// ---------------------------------------------------------------------------
// Pointers

// What a pointer takes from its base and flags registers.
static void bm_ptr_init(bm_ptr &p, bool isA1, uint32_t baseReg, uint32_t flagsReg)
{
    p.base = GetBE32(blitter_ram + baseReg) & ~7u;
    p.flags = GetBE32(blitter_ram + flagsReg);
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
}

// Its position, from its pixel register; the row product is worked out anew.
static inline void bm_ptr_place(bm_ptr &p, uint32_t pixelReg)
{
    p.y = GetBE16(blitter_ram + pixelReg);
    p.x = GetBE16(blitter_ram + pixelReg + 2);
    p.fx = p.fy = 0;
    p.rowY = 0xFFFFFFFF;
    p.row = 0;
}

// ---------------------------------------------------------------------------
// Read cycles

// Where the destination's current pixel sits in a pixel-mode data value.
static inline uint32_t bm_dst_pixel_shift(void)
{
    bm_ptr &d = *bm.dst;
    return d.s >= 3 ? 0 : bm_pixel_shift(d.s, (uint32_t)bm_bits(d) & 7);
}

void bm_src_read(void)
{
    bm_ptr &p = *bm.src;
    if (p.isA1) {
        bm.clipX = p.x;
        bm.clipY = p.y;
        bm.srcPosX = (uint32_t)p.x << 16 | p.fx;
        bm.srcPosY = (uint32_t)p.y << 16 | p.fy;
    }
    uint64_t bits = bm_bits(p);
    uint32_t a = bm_addr(p, bits, false);
    bool srcPhrase = p.xmode == 0;
    if (bm.dstPhrase) {
        // The phrase read replaces the previous one; the aligned source
        // takes its first bits from that previous phrase.
        bm.prevSrc = bm.curSrc;
        bm.curSrc = bm_read8(srcPhrase ? a & ~7u : a);
        uint32_t k = bm.dataShift;
        bm.S = k ? (bm.prevSrc << (64 - k)) | (bm.curSrc >> k) : bm.curSrc;
    } else if (srcPhrase) {
        bm.S = bm_read_pixel(a & ~7u, p.s, 0) << bm_dst_pixel_shift();  // the phrase's first pixel
    } else {
        bm.S = bm_read_pixel(a, p.s, (uint32_t)bits & 7) << bm_dst_pixel_shift();
    }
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
}

static void bm_dst_read(void)
{
    bm_ptr &p = *bm.dst;
    uint64_t bits = bm_bits(p);
    uint32_t a = bm_addr(p, bits, false);
    if (bm.dstPhrase)
        bm.dcopy = bm_read8(a & ~7u);
    else
        bm.dcopy = bm_read_pixel(a, p.s, (uint32_t)bits & 7) << bm_pixel_shift(p.s, (uint32_t)bits & 7);
}

static void bm_dstz_read(void)
{
    bm_ptr &p = *bm.dst;
    uint32_t a = bm_addr(p, bm_bits(p), true);
    bm.dstZ = bm.dstPhrase ? bm_read8(a & ~7u) : bm_read8(a) >> 48;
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
        bm_cycle *seq = first ? bm_first_seq : bm_seq;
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
        (first ? bm_first_len : bm_seq_len) = n;
    }
}

// The set-up that follows from the command, the pointers' bases, flags,
// window, steps and increments, B_IINC, B_ZINC and the internal resolution
// (the key below) and from nothing else.
static void bm_decode_static(void)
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
    bm.bkgwren = cmd & BLIT_BKGWREN;

    bm_ptr_init(bm.a1, true, BLIT_A1_BASE, BLIT_A1_FLAGS);
    bm_ptr_init(bm.a2, false, BLIT_A2_BASE, BLIT_A2_FLAGS);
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

    bm_build_sequence(cmd);
    bm_datapath_setup();
    bm.pixelLine = bm_first_len == 1 && bm_seq_len == 1 && bm_pixel_line_fits();
}

// What the static set-up reads of the register file: A1's base, flags and
// window, A1's steps, A1's increments, A2's base, flags and mask, A2's step
// and B_CMD, and B_IINC and B_ZINC. A run of blits that changes only
// positions, counts and data (a span or a pixel at a time) makes it once.
struct bm_key_bytes
{
    uint8_t a1[12], a1steps[8], a1inc[20], cmd[8], inc[8];
};

static struct
{
    bool valid;
    int32_t hires;
    bm_key_bytes regs;
} bm_key;

static inline void bm_key_read(bm_key_bytes &k)
{
    memcpy(k.a1, blitter_ram + BLIT_A1_BASE, sizeof k.a1);
    memcpy(k.a1steps, blitter_ram + BLIT_A1_STEP, sizeof k.a1steps);
    memcpy(k.a1inc, blitter_ram + BLIT_A1_INC, sizeof k.a1inc);
    memcpy(k.cmd, blitter_ram + BLIT_A2_STEP, sizeof k.cmd);
    memcpy(k.inc, blitter_ram + BLIT_B_IINC, sizeof k.inc);
}

static_assert(BLIT_A1_CLIP + 4 == BLIT_A1_PIXEL && BLIT_A1_FSTEP + 4 == BLIT_A1_FPIXEL &&
                  BLIT_A2_MASK + 4 == BLIT_A2_PIXEL && BLIT_B_CMD + 4 == BLIT_B_COUNT &&
                  BLIT_B_ZINC + 4 == BLIT_B_STOP,
              "the key's ranges end at a register the static set-up does not read");

void bm_forget_setup(void) { bm_key.valid = false; }

static void bm_decode(void)
{
    bm_key_bytes regs;
    bm_key_read(regs);
    if (!bm_key.valid || bm_key.hires != shadowHiresN || memcmp(&regs, &bm_key.regs, sizeof regs) != 0) {
        bm_decode_static();
        bm_key.valid = true;
        bm_key.hires = shadowHiresN;
        bm_key.regs = regs;
    }

    bm_ptr_place(bm.a1, BLIT_A1_PIXEL);
    bm.a1.fy = GetBE16(blitter_ram + BLIT_A1_FPIXEL);
    bm.a1.fx = GetBE16(blitter_ram + BLIT_A1_FPIXEL + 2);
    bm_ptr_place(bm.a2, BLIT_A2_PIXEL);

    bm.S = BlitterRegHw64(BLIT_B_SRCD);
    bm.dcopy = BlitterRegHw64(BLIT_B_DSTD);
    bm.dstZ = BlitterRegHw64(BLIT_B_DSTZ);
    bm.srcZ = BlitterRegHw64(BLIT_B_SRCZ1);
    bm.zFrac = BlitterRegHw64(BLIT_B_SRCZ2);
    bm.P = BlitterRegHw64(BLIT_B_PATD);
    bm.prevSrc = bm.curSrc = 0;
    bm.prevZ = bm.curZ = 0;
    bm.srcPosX = (uint32_t)bm.a1.x << 16 | bm.a1.fx;
    bm.srcPosY = (uint32_t)bm.a1.y << 16 | bm.a1.fy;

    if (bm.texSample)
        bm_datapath_tex_vert();
    bm.stream = bm_stream_choose();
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
        if (bm.stream && !bm.neverEnds) {
            bm_stream_line();
        } else if (bm.pixelLine && blitterStreamlined && !bm.neverEnds) {
            bm_pixel_line();
        } else {
            for (uint32_t i = 0; i < bm_first_len; i++)
                bm_run_cycle(bm_first_seq[i]);
            while (!bm.lineEnd) {
                for (uint32_t i = 0; i < bm_seq_len; i++)
                    bm_run_cycle(bm_seq[i]);
            }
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
