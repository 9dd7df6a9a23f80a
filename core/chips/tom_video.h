// TOM's picture output, shared by the half-line step and the scanline
// renderers: colour tables, row counters, the video-standard constants and
// the common front of a rendered row.
#pragma once

#include "chips/tom.h"
#include "chips/tom_colour.h"
#include "machine/settings.h"

#include <stdint.h>

#define TOM_LINE_PIXELS 720        // line-buffer positions the Object Processor fills
#define TOM_LINE_SOURCE16 5120     // 16-bit pixels from the line buffer to the end of TOM RAM
#define TOM_LINE_SOURCE32 2560     // 32-bit pixels likewise
#define TOM_MAX_FRAME_ROWS 512     // 1x rows the frame buffer holds
#define TOM_MAX_FRAME_WIDTH 1024   // 1x pixels per row the frame buffer holds

// Registers read by the video output.
enum : uint32_t
{
    TOM_LPH = 0x08,
    TOM_LPV = 0x0A,
    TOM_BORD1 = 0x2A,
    TOM_BORD2 = 0x2C,
    TOM_HDB1 = 0x38,
};


// Highest 1x row + 1 written in the current field, in the previous one, and
// the larger of the two fields before the current one.
extern uint32_t tomRowsWrittenCur;
extern uint32_t tomRowsWrittenPrev;
extern uint32_t tomRowsWrittenLast;

// Scratch row of the internal-resolution path.
extern uint32_t tomHiresScratch[TOM_MAX_FRAME_WIDTH];

typedef void (*TOMScanlineRenderer)(uint32_t *destination);
// Indexed by VMODE's MODE field plus 4 when VARMOD is set.
extern const TOMScanlineRenderer scanline_render[8];

// Latches LPH/LPV when half-line hl is the one the light gun at (x, y) sees.
void TOMLightgunLatch(uint32_t hl, int32_t x, int32_t y);

void tom_render_16bpp_cry_scanline(uint32_t *destination);
void tom_render_24bpp_scanline(uint32_t *destination);
void tom_render_16bpp_direct_scanline(uint32_t *destination);
void tom_render_16bpp_rgb_scanline(uint32_t *destination);
void tom_render_16bpp_cry_rgb_mix_scanline(uint32_t *destination);

// One row at internal resolution N: N sub-rows `pitch` pixels apart.
void TOMRenderHiresRow(uint32_t *destination, uint32_t pitch, uint32_t n);

static inline uint16_t TOMVideoReg(uint32_t offset)
{
    return (uint16_t)(tomRam8[offset] << 8 | tomRam8[offset + 1]);
}

static inline uint16_t TOMLinePixel16(uint32_t i)
{
    const uint8_t *p = tomRam8 + TOM_LINE_BUFFER + 2 * i;
    return (uint16_t)(p[0] << 8 | p[1]);
}

// Left edge of the picture in HC units.
static inline uint32_t TOMLeftEdge(void) { return cxs.ntsc ? 125 : 158; }
static inline uint32_t TOMPixelWidth(void) { return ((TOMVideoReg(TOM_VMODE) >> 9) & 7) + 1; }
static inline uint32_t TOMPixelMult(void) { return TOMPixelWidth() == 8 ? 2 : 1; }

static inline uint32_t TOMBorderColour(void)
{
    const uint16_t b1 = TOMVideoReg(TOM_BORD1), b2 = TOMVideoReg(TOM_BORD2);
    return 0xFF000000u | (uint32_t)(b1 & 0xFF) << 16 | (uint32_t)(b1 >> 8) << 8 | (b2 & 0xFF);
}

// The part of a row the line buffer supplies: `border` pixels of border
// colour first, then `count` output pixels from source position `source`.
struct TOMRowSpan
{
    uint32_t border;
    uint32_t source;
    uint32_t count;
};

// sourceEnd is the number of source pixels up to the end of TOM RAM.
TOMRowSpan TOMRowFront(uint32_t sourceEnd, uint32_t mult);
