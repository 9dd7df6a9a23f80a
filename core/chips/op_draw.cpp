// Object Processor drawers: one line of an unscaled or scaled bitmap object
// into TOM's line buffer, clipped to positions 0-719, with the CLUT, TRANS,
// the RMW blend and the reports to the shadow planes.
#include "chips/op.h"

#include "chips/shadowfb.h"
#include "chips/tom.h"
#include "machine/jaguar.h"

#include <string.h>

namespace {

const uint8_t kFirstPixMask[6] = {0x3E, 0x3C, 0x38, 0x30, 0x30, 0x20};
const uint8_t kIndexMask[3] = {0xFE, 0xFC, 0xF0};

// The fields of a bitmap's two phrases that the drawers use.
struct Bitmap
{
    uint32_t depth, ppp, bpp;
    uint32_t data;   // address of the line's first data phrase
    uint32_t pitch;  // bytes between data phrases
    int32_t iwidth;  // phrases per line
    int32_t xpos;
    uint32_t index;
    uint32_t firstIdx;
    bool reflect, rmw, trans;
};

Bitmap Decode(uint64_t p0, uint64_t p1)
{
    Bitmap b;
    b.depth = (uint32_t)(p1 >> 12) & 7;
    b.ppp = phraseWidthToPixels[b.depth];
    b.bpp = b.ppp ? 64 / b.ppp : 0;
    b.data = (uint32_t)(p0 >> 40) & 0xFFFFF8;
    b.pitch = ((uint32_t)(p1 >> 15) & 7) * 8;
    uint32_t iw = (uint32_t)(p1 >> 28) & 0x3FF;
    b.iwidth = iw ? (int32_t)iw : 1;
    uint32_t x = (uint32_t)p1 & 0xFFF;
    b.xpos = x & 0x800 ? (int32_t)x - 0x1000 : (int32_t)x;
    b.index = (uint32_t)(p1 >> 37) & 0xFF;
    b.reflect = (p1 >> 45) & 1;
    b.rmw = (p1 >> 46) & 1;
    b.trans = (p1 >> 47) & 1;
    b.firstIdx = b.depth < 6 ? ((uint32_t)(p1 >> 49) & kFirstPixMask[b.depth]) / b.bpp : 0;
    return b;
}

inline uint32_t Pixel(const Bitmap &b, uint64_t phrase, uint32_t i)
{
    uint32_t shift = 64 - b.bpp * (i + 1);
    return (uint32_t)(phrase >> shift) & (uint32_t)((1ull << b.bpp) - 1);
}

inline uint16_t ClutEntry(uint32_t i)
{
    return (uint16_t)(tomRam8[TOM_CLUT + 2 * i] << 8 | tomRam8[TOM_CLUT + 2 * i + 1]);
}

inline uint16_t ColourOf(const Bitmap &b, uint32_t pix)
{
    if (b.depth == 4)
        return (uint16_t)pix;
    if (b.depth == 3)
        return ClutEntry(pix & 0xFF);
    return ClutEntry(pix | (b.index & kIndexMask[b.depth]));
}

inline uint32_t LinePosition(int32_t off) { return (uint32_t)((off - TOM_LINE_BUFFER) / 2); }

// Writes one pixel at byte offset `off` of TOM RAM; source is the RAM
// address of a 16-bit pixel. Returns 0 only when a 16-bit pixel went to the
// internal-resolution plane without sub-samples.
int WritePixel(const Bitmap &b, int32_t off, uint32_t pix, uint32_t source)
{
    if (b.trans && pix == 0)
        return 1;
    if (b.depth == 5) {
        if (off >= 0 && off + 4 <= TOM_RAM_SIZE) {
            tomRam8[off] = (uint8_t)(pix >> 24);
            tomRam8[off + 1] = (uint8_t)(pix >> 16);
            tomRam8[off + 2] = (uint8_t)(pix >> 8);
            tomRam8[off + 3] = (uint8_t)pix;
        }
        return 1;
    }
    if (off < 0 || off + 2 > TOM_RAM_SIZE)
        return 1;
    uint16_t c = ColourOf(b, pix);
    if (b.rmw) {
        tomRam8[off] = op_blend_cr[tomRam8[off] << 8 | c >> 8];
        tomRam8[off + 1] = op_blend_y[tomRam8[off + 1] << 8 | (c & 0xFF)];
        return 1;
    }
    tomRam8[off] = (uint8_t)(c >> 8);
    tomRam8[off + 1] = (uint8_t)c;
    if (b.depth != 4)
        return 1;
    if (shadowFBActive)
        ShadowFBLineFromRAM(LinePosition(off), source, c);
    if (shadowHiresActive)
        return ShadowHiresLineFromRAM(LinePosition(off), source, c);
    return 1;
}

// A whole phrase of 16- or 32-bit pixels at once, big-endian as it came; with
// TRANS, zero pixels keep the bytes already there.
void StorePhrase(const Bitmap &b, int32_t off, uint64_t phrase)
{
    uint8_t *d = tomRam8 + off;
    uint64_t out = phrase;
    if (b.trans) {
        const uint32_t bits = b.depth == 5 ? 32 : 16;
        const uint64_t pixel = bits == 32 ? 0xFFFFFFFFull : 0xFFFFull;
        uint64_t keep = 0;
        for (uint32_t shift = 0; shift < 64; shift += bits)
            if (((phrase >> shift) & pixel) == 0)
                keep |= pixel << shift;
        if (keep) {
            uint64_t old;
            memcpy(&old, d, 8);
            out = (phrase & ~keep) | (__builtin_bswap64(old) & keep);
        }
    }
    out = __builtin_bswap64(out);
    memcpy(d, &out, 8);
}

inline int32_t StepBytes(const Bitmap &b) { return (b.depth == 5 ? 4 : 2) * (b.reflect ? -1 : 1); }

}  // namespace

void OPProcessFixedBitmap(uint64_t p0, uint64_t p1, bool render)
{
    if (!render)
        return;
    Bitmap b = Decode(p0, p1);
    if (b.ppp == 0)
        return;
    const int32_t ppp = (int32_t)b.ppp;
    const int32_t total = b.iwidth * ppp;
    int32_t start = b.xpos, skip = 0, count;
    if (!b.reflect) {
        const int32_t last = b.xpos + total - 1;
        if (last < 0 || b.xpos > 719)
            return;
        if (b.xpos < 0) {
            skip = -b.xpos / ppp;
            start = -(-b.xpos % ppp);
        }
        count = b.iwidth - skip - (last > 719 ? (last - 719) / ppp : 0);
    } else {
        // Drawn leftwards: `far` counts the whole phrases left of position 0.
        const int32_t left = b.xpos + 1 - total;
        if (b.xpos < 0 || left > 719)
            return;
        const int32_t far = left < 0 ? (total - b.xpos - 1) / ppp : 0;
        if (b.xpos > 719) {
            skip = (b.xpos - 719) / ppp;
            start = 719 + (b.xpos - 719) % ppp;
        }
        count = b.iwidth - skip - far;
    }
    uint32_t d = b.data + (uint32_t)skip * b.pitch;
    uint32_t first = skip ? 0 : b.firstIdx;
    const int32_t step = StepBytes(b);
    const bool fast = b.depth >= 4 && !b.rmw && !b.reflect &&
                      (b.depth == 5 || (!shadowFBActive && !shadowHiresActive));
    int32_t off = TOM_LINE_BUFFER + 2 * start;
    for (int32_t ph = 0; ph < count; ph++, first = 0) {
        const uint32_t a = d;
        d += b.pitch;
        const uint64_t phrase = OPReadPhrase(a, WHO_OP);
        if (fast && first == 0 && off >= 0 && off + 8 <= TOM_RAM_SIZE) {
            StorePhrase(b, off, phrase);
            off += 8;
            continue;
        }
        for (uint32_t i = first; i < b.ppp; i++, off += step)
            WritePixel(b, off, Pixel(b, phrase, i), a + 2 * i);
    }
}

namespace {

// Source pixels of a scaled line: the current phrase, the index in it and
// the horizontal accumulator.
struct ScaledSource
{
    const Bitmap &b;
    uint32_t hscale;
    uint32_t d;     // address of the current phrase
    int32_t left;   // phrases left, the current one included
    uint64_t phrase;
    uint32_t idx;
    uint32_t acc;

    // One output pixel on; false when the object's phrases are used up.
    bool Step()
    {
        acc += 32;
        while (acc >= hscale) {
            acc -= hscale;
            idx++;
        }
        if (idx < b.ppp)
            return true;
        const uint32_t k = idx / b.ppp;
        d += k * b.pitch;
        left -= (int32_t)k;
        if (left < 1)
            return false;
        phrase = OPReadPhrase(d, WHO_OP);
        idx %= b.ppp;
        return true;
    }

    // Index of the source pixel under the right half of the current output
    // pixel, counted from the current phrase.
    uint32_t RightHalf() const
    {
        uint32_t i = idx, a = acc + 16;
        for (int n = 0; n < 65 && a >= hscale; n++) {
            a -= hscale;
            i++;
        }
        return i;
    }
};

// At internal resolution 2 a shrunk or stretched output pixel carries the
// source pixels under both of its halves.
void ScaledSamples(const ScaledSource &s, int32_t off, uint32_t pix)
{
    const Bitmap &b = s.b;
    const uint32_t i = s.RightHalf();
    const uint32_t pos = LinePosition(off);
    uint32_t samples[2];
    if (b.depth == 4) {
        uint32_t right = pix;
        const uint32_t a = (s.d + (i / 4) * b.pitch + 2 * (i % 4)) & 0xFFFFFF;
        if ((int32_t)(i / 4) < s.left && a <= 0xDFFEFF) {
            right = JaguarReadWord(a, WHO_OP);
            if (right == 0 && b.trans)
                right = pix;
        }
        samples[0] = b.reflect ? right : pix;
        samples[1] = b.reflect ? pix : right;
        ShadowHiresLineFromScaledSamples(pos, samples, (uint16_t)pix);
        return;
    }
    const uint16_t entry = ColourOf(b, pix);
    uint16_t right = entry;
    const uint32_t a = (s.d + (i / 8) * b.pitch + (i % 8)) & 0xFFFFFF;
    if ((int32_t)(i / 8) < s.left && a <= 0xDFFEFF) {
        const uint8_t found = JaguarReadByte(a, WHO_OP);
        right = found != 0 ? ClutEntry(found) : b.trans ? entry : ClutEntry(0);
    }
    samples[0] = b.reflect ? right : entry;
    samples[1] = b.reflect ? entry : right;
    ShadowHiresLineFromScaledSamples(pos, samples, entry);
}

}  // namespace

void OPProcessScaledBitmap(uint64_t p0, uint64_t p1, uint64_t p2, bool render)
{
    const uint32_t hscale = (uint32_t)p2 & 0xFF;
    if (!render || hscale == 0)
        return;
    const Bitmap b = Decode(p0, p1);
    const int32_t r = (int32_t)(hscale * b.ppp);  // output pixels per phrase x 32
    if (r == 0)
        return;
    const int32_t total = (int32_t)((hscale * (uint32_t)b.iwidth * b.ppp) >> 5);
    int32_t skipP = 0, start = b.xpos, s, z, l = 0;
    if (!b.reflect) {
        const int32_t last = b.xpos + total - 1;
        if (last < 0 || b.xpos > 719)
            return;
        const int32_t right = last > 719 ? ((last - 719) << 5) / r : 0;
        if (b.xpos < 0) {
            l = (-b.xpos << 5) / r;
            const int32_t x1 = b.xpos + ((l * r) >> 5);
            skipP = x1 < 0 ? -x1 : 0;
            start = x1 > 0 ? x1 : 0;
        }
        s = b.iwidth - l - right;
        z = (last < 719 ? last : 719) - start + 1;
    } else {
        const int32_t left = b.xpos + 1 - total;
        if (b.xpos < 0 || left > 719)
            return;
        const int32_t far = left < 0 ? ((total - b.xpos - 1) << 5) / r : 0;
        if (b.xpos > 719) {
            l = ((b.xpos - 719) << 5) / r;
            skipP = (((b.xpos - 719) << 5) % r) >> 5;
            start = 719;
        }
        s = b.iwidth - l - far;
        z = start - (left > 0 ? left : 0) + 1;
    }
    if (z <= 0 || s < 1)
        return;

    const int32_t step = StepBytes(b);
    uint32_t d = b.data + (uint32_t)l * b.pitch;
    int32_t off = TOM_LINE_BUFFER + 2 * start;
    if (b.depth == 5) {
        // 32-bit objects are not scaled horizontally.
        for (int32_t ph = 0; ph < s; ph++, d += b.pitch) {
            const uint64_t phrase = OPReadPhrase(d, WHO_OP);
            WritePixel(b, off, (uint32_t)(phrase >> 32), d);
            WritePixel(b, off + step, (uint32_t)phrase, d + 4);
            off += 2 * step;
        }
        return;
    }

    ScaledSource src{b, hscale, d, s, OPReadPhrase(d, WHO_OP), l >= 1 ? 0 : b.firstIdx, 0};
    for (int32_t k = 0; k < skipP; k++)
        if (!src.Step())
            return;
    const bool samples = shadowHiresActive && shadowHiresN == 2 && hscale != 32 && !b.rmw &&
                         (b.depth == 4 || b.depth == 3);
    for (int32_t k = 0; k < z; k++, off += step) {
        const uint32_t pix = Pixel(b, src.phrase, src.idx);
        const int hit = WritePixel(b, off, pix, src.d + 2 * src.idx);
        if (samples && !(b.trans && pix == 0) && (b.depth == 3 || hit == 0))
            ScaledSamples(src, off, pix);
        if (!src.Step())
            return;
    }
}
