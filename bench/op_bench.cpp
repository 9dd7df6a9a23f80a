// Host time of the Object Processor per field: a list of 16 unscaled 16-bit
// bitmap objects, each 80 pixels wide and 240 lines high, walked on the 240
// displayed lines of a field.
#include "bench.h"

#include "../tests/core/op_lists.h"
#include "bus_arbiter.h"
#include "chips/op.h"
#include "chips/tom.h"
#include "event.h"
#include "jaguar.h"
#include "settings.h"

#include <stdio.h>

namespace {

constexpr uint32_t kObjects = 16;
constexpr uint32_t kLines = 240;
constexpr uint32_t kList = 0x1000;
// The stop object sits below the list; the 16 bitmap objects take 32 bytes each from kList, 0x1000
// up to 0x11FF, and the last one links to kStop.
constexpr uint32_t kStop = 0x0800;
constexpr uint32_t kData = 0x10000;

void BuildList(void)
{
    oplist::Put(kStop, oplist::Stop(false));
    for (uint32_t i = 0; i < kObjects; i++) {
        oplist::Header h;
        h.ypos = 0;
        h.height = kLines;
        // Each object reads its own 64 KiB of pixel data: object 15 starts at 0x10000 + 15 *
        // 0x10000 = 0x100000.
        h.data = kData + i * 0x10000;
        h.link = i + 1 < kObjects ? kList + 32 * (i + 1) : kStop;
        oplist::Layout l;
        l.xpos = (int32_t)(i * 40);
        l.iwidth = 20;
        l.dwidth = 20;
        oplist::PutBitmap(kList + 32 * i, h, l);
    }
    oplist::SetOLP(kList);
}

void op_walk_16_bitmaps()
{
    const uint32_t kFields = 200;
    cxs = CoreSettings{};
    cxs.ntsc = 1;
    bus_arbiter_init();
    JaguarInit();
    InitializeEventList();
    TOMReset();

    double seconds = 0;
    for (uint32_t f = 0; f < kFields; f++) {
        // The walk rewrites the headers in memory, so the list is rebuilt before each field,
        // outside the timed part.
        BuildList();
        auto start = std::chrono::steady_clock::now();
        for (uint32_t line = 0; line < kLines; line++)
            OPProcessList((int)(2 * line), true);
        seconds += benchSeconds(start);
    }
    // The 10-bit field at bits 14..23 of the first object's header must read 0 after the last
    // field's walk, or the line reports that the objects were not drawn to the end.
    bool drawnToTheEnd = ((oplist::Get(kList) >> 14) & 0x3FF) == 0;
    printf("  %u bitmap objects x %u lines: %.1f us per field%s\n", kObjects, kLines, seconds * 1e6 / kFields,
           drawnToTheEnd ? "" : ", but the objects were not drawn to the end");
}

}  // namespace

CORVANE_BENCH(op_walk_16_bitmaps);
