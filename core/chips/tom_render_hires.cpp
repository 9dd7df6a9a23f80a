// A frame row at internal resolution N: every 1x pixel becomes an N x N
// block. CRY and RGB16 rows take their sub-pixels from the line planes
// where a pixel's tag matches; the other modes are drawn at 1x and scaled.
#include "chips/shadowfb.h"
#include "chips/tom_video.h"

uint32_t tomHiresScratch[TOM_MAX_FRAME_WIDTH];

// The 1x colour of source position i, with the true-colour rule of the mode.
static inline uint32_t BaseColour(uint32_t i, uint16_t w, bool cry)
{
    if (cry) {
        if (shadowFBActive && i < TOM_LINE_PIXELS && (shadowLineTag[i] & 0x1FFFF) == (w | 0x10000u))
            return shadowLineRGB[i] | 0xFF000000u;
        return CRY16ToRGB32[w];
    }
    if (shadowFBActive && shadowFBReplActive && i < TOM_LINE_PIXELS && shadowLineTag[i] == (w | 0x30000u))
        return shadowLineRGB[i] | 0xFF000000u;
    return RGB16ToRGB32[w];
}

static inline uint32_t SubPixel(uint32_t k, bool cry, bool repl)
{
    if (repl && (shadowHiresLineRepl[k] & 0x80000000u))
        return shadowHiresLineRepl[k] | 0xFF000000u;
    const uint32_t sub = shadowHiresLineSub[k];
    const uint16_t colour = (uint16_t)sub;
    if (!cry)
        return RGB16ToRGB32[colour];
    if (shadowFBActive)
        return ShadowFBCryRGB(colour, (uint16_t)(sub >> 16)) | 0xFF000000u;
    return CRY16ToRGB32[colour];
}

static void RenderPlanesRow(uint32_t *dest, uint32_t pitch, uint32_t n, bool cry)
{
    const uint32_t mult = TOMPixelMult();
    const TOMRowSpan span = TOMRowFront(TOM_LINE_SOURCE16, mult);
    const uint32_t border = TOMBorderColour();
    const bool planes = shadowHiresLineSub != nullptr;
    const bool repl = shadowHiresReplActive && shadowHiresLineRepl != nullptr;
    for (uint32_t s = 0; s < n; s++)
        for (uint32_t x = 0; x < span.border * n; x++)
            dest[s * pitch + x] = border;

    uint32_t x = span.border * n;  // first sub-column of the next source pixel
    for (uint32_t i = span.source, count = span.count; count >= mult; count -= mult, i++, x += mult * n) {
        const uint16_t w = TOMLinePixel16(i);
        const uint32_t base = BaseColour(i, w, cry);
        const bool tagged = planes && i < TOM_LINE_PIXELS && shadowHiresLineTag[i] == (w | 0x10000u);
        for (uint32_t s = 0; s < n; s++) {
            uint32_t *row = dest + s * pitch + x;
            for (uint32_t c = 0; c < n; c++) {
                const uint32_t v = tagged ? SubPixel(s * TOM_LINE_PIXELS * n + i * n + c, cry, repl) : base;
                for (uint32_t m = 0; m < mult; m++)
                    row[c * mult + m] = v;
            }
        }
    }
}

// Drawn at 1x into the scratch row (preloaded from the destination so that
// pixels the renderer leaves alone keep their colour), then scaled.
static void RenderScaledRow(uint32_t *dest, uint32_t pitch, uint32_t n, TOMScanlineRenderer render)
{
    const uint32_t w1 = tomWidth < TOM_MAX_FRAME_WIDTH ? tomWidth : TOM_MAX_FRAME_WIDTH;
    for (uint32_t j = 0; j < w1; j++)
        tomHiresScratch[j] = dest[j * n];
    render(tomHiresScratch);
    for (uint32_t s = 0; s < n; s++)
        for (uint32_t j = 0; j < w1; j++)
            for (uint32_t c = 0; c < n; c++)
                dest[s * pitch + j * n + c] = tomHiresScratch[j];
}

void TOMRenderHiresRow(uint32_t *destination, uint32_t pitch, uint32_t n)
{
    const uint16_t vmode = TOMVideoReg(TOM_VMODE);
    const uint32_t mode = ((vmode >> 1) & 3) | ((vmode & 0x100) ? 4 : 0);
    if (mode == 0 || mode == 3 || mode == 7)
        RenderPlanesRow(destination, pitch, n, mode == 0);
    else
        RenderScaledRow(destination, pitch, n, scanline_render[mode]);
}
