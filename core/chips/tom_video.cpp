// TOM's video side: the frame geometry from the timing registers, and the
// half-line entry, which only records the half-lines it is handed until the
// picture output is emulated.
#include "chips/tom.h"

#include "settings.h"

uint32_t tomHalflineCalls = 0;
uint16_t tomLastHalflineVC = 0;
uint32_t tomWrittenRowExtent = 0;
uint32_t tomPresentedHalflines = 0;

static inline uint16_t Reg(uint32_t offset) { return (uint16_t)(tomRam8[offset] << 8 | tomRam8[offset + 1]); }

void TOMUpdateGeometry(void)
{
    const uint32_t pwidth = (Reg(TOM_VMODE) >> 9) & 7;
    uint32_t width = (cxs.ntsc ? 1409u : 1380u) / (pwidth + 1);
    if (pwidth == 7)
        width *= 2;
    tomWidth = width > 1024 ? 1024 : width;

    const uint16_t vdb = Reg(TOM_VDB), vde = Reg(TOM_VDE);
    uint32_t height = vdb < vde ? (uint32_t)(vde - vdb) / 2 : 0;
    tomHeight = height >= 1 && height <= 256 ? height : (cxs.ntsc ? 240u : 256u);
}

void TOMExecHalfline(uint16_t vc, int render)
{
    tomHalflineCalls++;
    tomLastHalflineVC = vc;
    if (render && !tomSkipVideoPresent)
        tomPresentedHalflines++;
}

uint32_t TOMGetWrittenRowExtent(void) { return tomWrittenRowExtent; }
