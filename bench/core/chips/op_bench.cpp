// Host time per field of the Object Processor (a list of 16 unscaled 16-bit
// bitmap objects, each 80 pixels wide and 240 lines high, walked on the 240
// displayed lines of a field) and of the whole video output (every half-line
// through TOM, 240 rows of 16-bit CRY drawn by the Object Processor from one
// bitmap as wide as the picture and converted by the CRY renderer).
#include "bench/bench.h"

#include "tests/support/op_lists.h"
#include "machine/bus_arbiter.h"
#include "chips/op.h"
#include "chips/tom.h"
#include "machine/event.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <stdio.h>

#include <vector>

namespace {

constexpr uint32_t kObjects = 16;
constexpr uint32_t kLines = 240;
constexpr uint32_t kList = 0x1000;
constexpr uint32_t kStop = 0x0800;
constexpr uint32_t kData = 0x10000;

void BuildList(void)
{
    oplist::Put(kStop, oplist::Stop(false));
    for (uint32_t i = 0; i < kObjects; i++) {
        oplist::Header h;
        h.ypos = 0;
        h.height = kLines;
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

void PowerOnNtsc(void)
{
    cxs = CoreSettings{};
    cxs.ntsc = 1;
    bus_arbiter_init();
    JaguarInit();
    InitializeEventList();
    TOMReset();
}

void op_walk_16_bitmaps()
{
    const uint32_t kFields = 200;
    PowerOnNtsc();

    double seconds = 0;
    for (uint32_t f = 0; f < kFields; f++) {
        BuildList();
        auto start = std::chrono::steady_clock::now();
        for (uint32_t line = 0; line < kLines; line++)
            OPProcessList((int)(2 * line), true);
        seconds += benchSeconds(start);
    }
    bool drawnToTheEnd = ((oplist::Get(kList) >> 14) & 0x3FF) == 0;
    printf("  %u bitmap objects x %u lines: %.1f us per field%s\n", kObjects, kLines, seconds * 1e6 / kFields,
           drawnToTheEnd ? "" : ", but the objects were not drawn to the end");
}

constexpr uint32_t kPhrases = 84;  // 336 pixels: the picture between the borders

void BuildFieldList(void)
{
    oplist::Put(kStop, oplist::Stop(false));
    oplist::Header h;
    h.height = 240;
    h.data = kData;
    h.link = kStop;
    oplist::Layout l;
    l.iwidth = l.dwidth = kPhrases;
    oplist::PutBitmap(kList, h, l);
    oplist::SetOLP(kList);
}

void tom_ntsc_cry_field()
{
    const uint32_t kFields = 300;
    PowerOnNtsc();
    TOMWriteWord(0xF00028, 0x06C1, WHO_M68K);  // CRY, PWIDTH 3: 352 x 240
    std::vector<uint32_t> frame(1024 * 512);
    JaguarSetScreenBuffer(frame.data());
    JaguarSetScreenPitch(tomWidth);
    for (uint32_t i = 0; i < 240 * kPhrases * 4; i++)
        SetBE16(jaguarMainRAM + kData + 2 * i, (uint16_t)(i * 0x0101));

    const uint32_t vp = TOMGetVP();
    double seconds = 0;
    for (uint32_t f = 0; f < kFields; f++) {
        BuildFieldList();
        auto start = std::chrono::steady_clock::now();
        for (uint32_t hl = 1; hl <= vp; hl++)
            TOMExecHalfline((uint16_t)hl, 1);
        TOMExecHalfline(0, 1);
        seconds += benchSeconds(start);
    }
    const bool complete = TOMGetWrittenRowExtent() == 240 && ((oplist::Get(kList) >> 14) & 0x3FF) == 0;
    printf("  NTSC field, 240 rows of 16-bit CRY: %.3f ms per field (goal < 0.5 ms in Release)%s\n",
           seconds * 1e3 / kFields, complete ? "" : ", but the field was not drawn completely");
    JaguarSetScreenBuffer(nullptr);
}

}  // namespace

CORVANE_BENCH(op_walk_16_bitmaps);
CORVANE_BENCH(tom_ntsc_cry_field);
