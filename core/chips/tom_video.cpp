// TOM's video side: the frame geometry from the timing registers, and once
// per half-line HC's half-line flag, the light-gun latch, the Object
// Processor on the displayed lines and one frame row with its borders.
#include "chips/op.h"
#include "chips/shadowfb.h"
#include "chips/tom_video.h"
#include "ports/inputdev.h"
#include "machine/jaguar.h"
#include "machine/perf_iface.h"

// Counts every call, on odd and on even half-lines.
uint32_t tomHalflineCalls = 0;
uint16_t tomLastHalflineVC = 0;
uint32_t tomRowsWrittenCur = 0;
uint32_t tomRowsWrittenPrev = 0;
uint32_t tomRowsWrittenLast = 0;

enum
{
    PERF_OP_HALFLINE = 5,
};

// Stores big-endian, in the register layout TOMVideoReg reads.
static inline void SetReg(uint32_t offset, uint16_t v)
{
    tomRam8[offset] = (uint8_t)(v >> 8);
    tomRam8[offset + 1] = (uint8_t)v;
}

static inline uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

void TOMUpdateGeometry(void)
{
    const uint32_t pwidth = (TOMVideoReg(TOM_VMODE) >> 9) & 7;
    // Example, PAL: a PWIDTH field of 3 gives 1380 / 4 = 345; a field of 7 gives 172 * 2 = 344,
    // because that width puts two output pixels per source pixel.
    uint32_t width = (cxs.ntsc ? 1409u : 1380u) / (pwidth + 1);
    if (pwidth == 7)
        width *= 2;
    tomWidth = Min(width, TOM_MAX_FRAME_WIDTH);

    const uint16_t vdb = TOMVideoReg(TOM_VDB), vde = TOMVideoReg(TOM_VDE);
    // Example: VDB 46 and VDE 526 give 240 rows. A span outside 1 to 256 falls back to 240 (NTSC)
    // or 256 (PAL).
    uint32_t height = vdb < vde ? (uint32_t)(vde - vdb) / 2 : 0;
    tomHeight = height >= 1 && height <= 256 ? height : (cxs.ntsc ? 240u : 256u);
}

// First half-line of the output window.
static uint32_t TopHalfline(void)
{
    const uint16_t vdb = TOMVideoReg(TOM_VDB), vp = TOMVideoReg(TOM_VP);
    // For these register values the window falls back to a fixed first half-line, 31 for NTSC or
    // 67 for PAL.
    if (vdb == 0 || vdb == 0x26 || vp == 0 || vp < vdb)
        return cxs.ntsc ? 31 : 67;
    return vdb;
}

uint32_t TOMGetBottomVisible(void)
{
    const uint32_t fallback = cxs.ntsc ? 511 : 579;
    const uint16_t vdb = TOMVideoReg(TOM_VDB), vde = TOMVideoReg(TOM_VDE), vp = TOMVideoReg(TOM_VP);
    if (vde == 0 || (vde == 0x206 && vdb == 0x26) || vp == 0 || vp < vde)
        return fallback;
    const uint32_t start = TopHalfline();
    // The window is limited to 1024 half-lines from its top. A top at or past the limit falls back
    // to the fixed bottom.
    const uint32_t limit = Min(vde, start + 1024);
    return start < limit ? limit : fallback;
}

uint32_t TOMGetWrittenRowExtent(void) { return tomRowsWrittenLast; }

void TOMLightgunLatch(uint32_t hl, int32_t x, int32_t y)
{
    if (x < 0 || y < 0)
        return;
    const uint64_t target = TopHalfline() + 2 * (uint64_t)y;
    if (target > 0x7FF || hl != target)
        return;
    SetReg(TOM_LPV, (uint16_t)target);
    const uint64_t h = TOMLeftEdge() + (uint64_t)x * TOMPixelWidth();
    SetReg(TOM_LPH, (uint16_t)(h < 0x7FF ? h : 0x7FF));
}

// Walks the object list over a line buffer filled with BG when BGEN is set.
static void RunList(uint32_t hl)
{
    // VMODE bit 7 fills all 720 positions with BG before the object list runs.
    if (TOMVideoReg(TOM_VMODE) & 0x80) {
        const uint16_t bg = TOMVideoReg(TOM_BG);
        for (uint32_t i = 0; i < TOM_LINE_PIXELS; i++)
            SetReg(TOM_LINE_BUFFER + 2 * i, bg);
    }
    OPProcessList((int)hl, true);
}

// Runs the Object Processor as the window registers ask; true when the
// half-line's row shows the line buffer.
static bool ProcessObjects(uint32_t hl)
{
    const uint16_t vp = TOMVideoReg(TOM_VP), vde = TOMVideoReg(TOM_VDE), vdb = TOMVideoReg(TOM_VDB);
    bool run;
    // If VP is below VDE, the window is cut at the bottom visible half-line. Below that cut,
    // before VP, the list still runs without bitmaps. Otherwise the VDB to VDE range decides.
    if (vp < vde) {
        const uint32_t bottom = TOMGetBottomVisible();
        if (bottom < vde) {
            run = hl < bottom;
            if (!run && hl < vp && vp != 0)
                OPProcessListNoBitmaps((int)hl);
        } else {
            run = hl < vde;
        }
    } else {
        run = vdb <= hl && hl < vde;
    }
    if (run)
        RunList(hl);
    return run;
}

static void Fill(uint32_t *p, uint32_t count, uint32_t colour)
{
    for (uint32_t i = 0; i < count; i++)
        p[i] = colour;
}

// Output pixels left of the right border.
static uint32_t RightEdge(void)
{
    const uint16_t hde = TOMVideoReg(TOM_HDE), hp = TOMVideoReg(TOM_HP) & 0x3FF;
    const uint32_t pw = TOMPixelWidth(), left = TOMLeftEdge();
    // Without usable HDE or HP, the row is the full width for the pixel width.
    const uint32_t fallback = pw == 8 ? (cxs.ntsc ? 352 : 344) : (cxs.ntsc ? 1409 : 1380) / pw;
    if (hde == 0 || hp == 0)
        return fallback;
    uint32_t h = hde & 0x3FF;
    // HDE bit 10 counts from the second half of the line. Example: HP 844 and HDE $464 give 100 +
    // 845 = 945; NTSC at pixel width 4 gives (945 - 125) / 4 = 205 pixels.
    if (hde & 0x400)
        h += hp + 1;
    if (h <= left)
        return fallback;
    h = Min(h, cxs.ntsc ? 1534 : 1538);
    return (h - left) / pw * (pw == 8 ? 2 : 1);
}

// The frame row of half-line hl: border only, or the line buffer through the
// renderer VMODE selects, then the right border.
static void DrawRow(uint32_t *dest, uint32_t pitch, uint32_t n, bool drawn)
{
    const uint32_t width = tomWidth * n;
    const uint32_t border = TOMBorderColour();
    if (!drawn) {
        for (uint32_t s = 0; s < n; s++)
            Fill(dest + s * pitch, width, border);
        return;
    }
    // Hires rows are drawn only when shadow hires is on and the factor is above 1.
    if (shadowHiresActive && n > 1) {
        TOMRenderHiresRow(dest, pitch, n);
    } else {
        const uint16_t vmode = TOMVideoReg(TOM_VMODE);
        scanline_render[((vmode >> 1) & 3) | ((vmode & 0x100) ? 4 : 0)](dest);
    }
    const uint32_t edge = RightEdge();
    // The border from the edge to the row's width covers every sub-row.
    if (edge < tomWidth)
        for (uint32_t s = 0; s < n; s++)
            Fill(dest + s * pitch + edge * n, width - edge * n, border);
}

void TOMExecHalfline(uint16_t vc, int render)
{
    tomHalflineCalls++;
    tomLastHalflineVC = vc;
    const uint32_t hl = vc & 0x7FF;
    if (hl == 0) {
        tomRowsWrittenLast = tomRowsWrittenPrev > tomRowsWrittenCur ? tomRowsWrittenPrev : tomRowsWrittenCur;
        tomRowsWrittenPrev = tomRowsWrittenCur;
        tomRowsWrittenCur = 0;
    }
    if (hl & 1) {
        const uint16_t hp = TOMVideoReg(TOM_HP);
        // Example: HP 844 gives HC $400 | 422 on odd half-lines; even half-lines reset HC to 0.
        SetReg(TOM_HC, hp ? (uint16_t)(0x400 | ((hp + 1) >> 1)) : 0x400);
    } else {
        SetReg(TOM_HC, 0);
    }
    int32_t gx = 0, gy = 0;
    // The light gun is checked on every half-line. Everything below runs on even half-lines only.
    if (InputDevLightgunAim(&gx, &gy))
        TOMLightgunLatch(hl, gx, gy);
    if (hl & 1)
        return;

    if (cxPerfActive)
        CXPerfEnter(PERF_OP_HALFLINE);
    const bool drawn = ProcessObjects(hl);

    const uint32_t top = TopHalfline(), bottom = TOMGetBottomVisible();
    if (hl >= top && hl < bottom) {
        const uint32_t d = hl - top;
        const uint32_t field = (vc >> 11) & 1;
        // If VP is odd, each pair of half-lines gives one row. If VP is even, the two fields fill
        // alternate rows. Example: d = 6 gives row 7 in field 0 and row 6 in field 1.
        const uint32_t row = (TOMVideoReg(TOM_VP) & 1) ? d / 2 : (d & ~1u) + 1 - field;
        if (row < TOM_MAX_FRAME_ROWS) {
            if (row + 1 > tomRowsWrittenCur)
                tomRowsWrittenCur = row + 1;
            // Sub-rows and pitch must stay inside the 1024 x 512 x N^2 frame.
            const uint32_t n = shadowHiresN > 1 ? 2 : 1;
            // end is one past the last pixel of the row's last sub-row. Drawing is skipped when
            // this would pass the buffer's size.
            const uint64_t end = ((uint64_t)row * n + n - 1) * screenPitch + (uint64_t)tomWidth * n;
            const uint64_t size = (uint64_t)TOM_MAX_FRAME_WIDTH * TOM_MAX_FRAME_ROWS * n * n;
            if (!tomSkipVideoPresent && render && screenBuffer && end <= size)
                DrawRow(screenBuffer + (size_t)row * n * screenPitch, screenPitch, n, drawn);
        }
    }
    if (cxPerfActive)
        CXPerfLeave(PERF_OP_HALFLINE);
}
