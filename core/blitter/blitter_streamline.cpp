// Streamlined paths of the accurate engine for the common shapes of blit:
// fills (pattern, or a logic function of B_SRCD alone) and copies without
// destination reads, Z, shading, comparators or clipping, at 8, 16 and 32
// bits per pixel. They skip the cycle dispatch and the data path, and leave
// memory and the pointers exactly as the general sequencer does; a full
// phrase is written without reading it first. They report nothing to the
// shadow planes, whose values stop counting once RAM holds another word.
#include "blitter/blitter_engine.h"
#include "blitter/blitter_mem.h"

int32_t blitterStreamlined = 1;

enum : uint8_t
{
    BM_STREAM_NONE,
    BM_STREAM_FILL,
    BM_STREAM_COPY,
};

uint8_t bm_stream_choose(void)
{
    const uint32_t general = BLIT_SRCENZ | BLIT_DSTEN | BLIT_DSTENZ | BLIT_DSTWRZ | BLIT_CLIP_A1 | BLIT_GOURD |
                             BLIT_GOURZ | BLIT_ADDDSEL | BLIT_DCOMPEN | BLIT_BCOMPEN | BLIT_SRCSHADE | 7u << 18;
    uint32_t cmd = bm.cmd;
    // While the memo records a blit's reads it sees every read of the
    // general sequencer, the destination reads of full phrases included.
    if (!blitterStreamlined || blitMemoRecording || (cmd & general) || bm.noWrite || bm.dst->s < 3)
        return BM_STREAM_NONE;
    bool pattern = cmd & BLIT_PATDSEL;
    bool dFree = bm.lfu0 == bm.lfu1 && bm.lfu2 == bm.lfu3;  // the function ignores D
    if (!pattern && !dFree)
        return BM_STREAM_NONE;
    if (cmd & BLIT_SRCEN)
        return BM_STREAM_COPY;
    if (cmd & BLIT_SRCENX)
        return BM_STREAM_NONE;  // an extra read alone changes S after the first step
    bm.fillData = pattern ? bm.P : bm_lfu(bm.S, 0);
    return BM_STREAM_FILL;
}

static inline uint64_t bm_stream_data(bool copy)
{
    if (!copy)
        return bm.fillData;
    return (bm.cmd & BLIT_PATDSEL) ? bm.P : bm_lfu(bm.S, 0);
}

void bm_stream_line(void)
{
    bm_ptr &d = *bm.dst;
    bool copy = bm.stream == BM_STREAM_COPY;
    if (copy && (bm.cmd & BLIT_SRCENX))
        bm_src_read();
    if (bm.dstPhrase) {
        do {
            if (copy)
                bm_src_read();
            uint32_t start = d.x & (d.ppp - 1);
            uint32_t npix = bm_phrase_count(d);
            uint64_t data = bm_stream_data(copy);
            uint32_t a = bm_addr(d, bm_bits(d), false) & ~7u;
            if (start == 0 && npix == d.ppp) {
                bm_write8(a, data);
            } else {
                uint64_t mask = bm_top((start + npix) << d.s) & ~bm_top(start << d.s);
                bm_write8(a, (bm_read8(a) & ~mask) | (data & mask));
            }
            bm_advance(d);
        } while (!bm.lineEnd);
    } else {
        uint32_t size = 1u << (d.s - 3);
        do {
            if (copy)
                bm_src_read();
            bm.icount = (uint16_t)(bm.icount - 1);
            bm.lineEnd = bm.icount == 0;
            bm_write_small(bm_addr(d, bm_bits(d), false), (uint32_t)(bm_stream_data(copy) & d.pixmask), size);
            bm_advance(d);
        } while (!bm.lineEnd);
    }
}
