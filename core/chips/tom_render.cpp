// The five scanline renderers: one frame row from TOM's line buffer in the
// pixel format VMODE selects, each pixel one table look-up.
#include "chips/shadowfb.h"
#include "chips/tom_video.h"

// Example: VMODE $0106 gives MODE 3 plus 4, entry 7, the RGB16 renderer. Entries 5 to 7 repeat 1
// to 3, so bit 8 changes the renderer only for MODE 0, which becomes the mixed one.
const TOMScanlineRenderer scanline_render[8] = {
    tom_render_16bpp_cry_scanline,         tom_render_24bpp_scanline,
    tom_render_16bpp_direct_scanline,      tom_render_16bpp_rgb_scanline,
    tom_render_16bpp_cry_rgb_mix_scanline, tom_render_24bpp_scanline,
    tom_render_16bpp_direct_scanline,      tom_render_16bpp_rgb_scanline,
};

// HDB1's distance from the left edge, divided by the pixel width, places source pixel 0 in the
// row. Example, NTSC with pixel width 4: HDB1 165 gives (165 - 125) / 4 = 10 border pixels; HDB1
// 100 gives -25 / 4 = -6, so the row starts at source pixel 6 with no border.
TOMRowSpan TOMRowFront(uint32_t sourceEnd, uint32_t mult)
{
    const uint32_t width = tomWidth;
    // The int16_t cast turns an HDB1 left of the edge into a negative start rather than a huge
    // unsigned one. Division truncates toward zero.
    const int32_t start = (int16_t)(uint16_t)(TOMVideoReg(TOM_HDB1) - TOMLeftEdge()) / (int32_t)TOMPixelWidth();
    TOMRowSpan span = {0, 0, 0};
    if (start >= 0) {
        const uint32_t b = (uint32_t)start * mult;
        span.border = b < width ? b : width;
        const uint32_t left = width - span.border, cap = sourceEnd * mult;
        // Output pixels are limited by the room left after the border and by the source pixels
        // left, times mult.
        span.count = left < cap ? left : cap;
    } else {
        span.source = (uint32_t)-start;
        // If the start lies past the end of TOM RAM, the span stays all zero and nothing is drawn
        // from the buffer.
        if (span.source >= sourceEnd)
            return span;
        const uint32_t avail = (sourceEnd - span.source) * mult;
        span.count = avail < width ? avail : width;
    }
    return span;
}

// The common front, then each source pixel converted once and written mult
// times.
template <uint32_t SourceEnd, typename Convert>
static inline void RenderRow(uint32_t *dest, Convert convert)
{
    const uint32_t mult = TOMPixelMult();
    const TOMRowSpan span = TOMRowFront(SourceEnd, mult);
    const uint32_t border = TOMBorderColour();
    uint32_t x = 0;
    // Output pixels past border + count are left as they were, which the 1x-then-scale path relies
    // on.
    for (; x < span.border; x++)
        dest[x] = border;
    uint32_t i = span.source, count = span.count;
    if (mult == 1) {
        for (; count > 0; count--)
            dest[x++] = convert(i++);
    } else {
        // With mult 2, count is in output pixels and each source pixel fills two of them.
        for (; count >= 2; count -= 2) {
            const uint32_t c = convert(i++);
            dest[x++] = c;
            dest[x++] = c;
        }
    }
}

void tom_render_16bpp_cry_scanline(uint32_t *destination)
{
    if (!shadowFBActive) {
        RenderRow<TOM_LINE_SOURCE16>(destination, [](uint32_t i) { return CRY16ToRGB32[TOMLinePixel16(i)]; });
        return;
    }
    RenderRow<TOM_LINE_SOURCE16>(destination, [](uint32_t i) {
        const uint16_t w = TOMLinePixel16(i);
        // The shadow colour is used only while the tag's low 17 bits equal this word with bit 16
        // set, that is while the line buffer still holds the word the tag recorded. Positions at
        // or past TOM_LINE_PIXELS always take the table.
        if (i < TOM_LINE_PIXELS && (shadowLineTag[i] & 0x1FFFF) == (w | 0x10000u))
            return shadowLineRGB[i] | 0xFF000000u;
        return CRY16ToRGB32[w];
    });
}

void tom_render_16bpp_rgb_scanline(uint32_t *destination)
{
    if (!shadowFBActive || !shadowFBReplActive) {
        RenderRow<TOM_LINE_SOURCE16>(destination, [](uint32_t i) { return RGB16ToRGB32[TOMLinePixel16(i)]; });
        return;
    }
    RenderRow<TOM_LINE_SOURCE16>(destination, [](uint32_t i) {
        const uint16_t w = TOMLinePixel16(i);
        // This needs the whole tag to match, with bits 16 and 17 both set, and replacement active
        // as well.
        if (i < TOM_LINE_PIXELS && shadowLineTag[i] == (w | 0x30000u))
            return shadowLineRGB[i] | 0xFF000000u;
        return RGB16ToRGB32[w];
    });
}

void tom_render_16bpp_cry_rgb_mix_scanline(uint32_t *destination)
{
    RenderRow<TOM_LINE_SOURCE16>(destination, [](uint32_t i) { return MIX16ToRGB32[TOMLinePixel16(i)]; });
}

// Memory order g, r, (unused), b.
void tom_render_24bpp_scanline(uint32_t *destination)
{
    RenderRow<TOM_LINE_SOURCE32>(destination, [](uint32_t i) {
        const uint8_t *p = tomRam8 + TOM_LINE_BUFFER + 4 * i;
        // Example: bytes 10 20 30 40 give $FF201040.
        return 0xFF000000u | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 8 | p[3];
    });
}

// No border and no start offset; the pixel shifted right by one is the
// colour, with a zero top byte.
void tom_render_16bpp_direct_scanline(uint32_t *destination)
{
    const uint32_t width = tomWidth;
    if (TOMPixelMult() == 1) {
        // Example: pixel $8421 is written as $00004210.
        const uint32_t count = width < TOM_LINE_SOURCE16 ? width : TOM_LINE_SOURCE16;
        for (uint32_t i = 0; i < count; i++)
            destination[i] = TOMLinePixel16(i) >> 1;
        return;
    }
    uint32_t count = width < 2 * TOM_LINE_SOURCE16 ? width : 2 * TOM_LINE_SOURCE16;
    for (uint32_t i = 0, x = 0; count > 1; count -= 2, i++) {
        const uint32_t c = TOMLinePixel16(i) >> 1;
        destination[x++] = c;
        destination[x++] = c;
    }
}
