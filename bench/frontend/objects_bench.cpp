// The Object list's work: microseconds to decode a full snapshot of 1024
// records and to format their row texts (the window formats only the rows
// in view), and milliseconds for one preview of a 320 x 240 object at 16
// bits as the emulation thread renders it.
#include "bench/bench.h"
#include "bench/frontend/bench_debug_bus.h"

#include "debug/objects_window.h"
#include "debug/op_render.h"

#include "tests/support/op_lists.h"

#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

namespace {

void objects_window()
{
    // 1024 records of every kind, as a busy list would give them.
    std::mt19937 rng(172);
    std::vector<cx_debug_op_obj> records;
    for (uint32_t i = 0; i < 1024; ++i) {
        // Records sit 32 bytes apart from 0x100000, and each links to the next one's address, so
        // they form one chain.
        const uint32_t address = 0x100000 + i * 32;
        oplist::Header h;
        // The masks bound each field: ypos 0..0x7FF, height 0..0x3FF, and data is a multiple of 8
        // below 0x200000.
        h.ypos = rng() & 0x7FF;
        h.height = rng() & 0x3FF;
        h.link = address + 32;
        h.data = rng() & 0x1FFFF8;
        oplist::Layout l;
        // rng() % 720 - 40 puts xpos in -40..679, so some objects start left of zero.
        l.xpos = (int32_t)(rng() % 720) - 40;
        l.depth = rng() % 6;
        l.iwidth = rng() % 64;
        l.dwidth = l.iwidth;
        l.firstpix = rng() & 0x3F;
        l.trans = rng() & 1;
        // In every eight records, slots 0 to 4 take the default two-phrase form, and slots 5, 6
        // and 7 give one each of the other three forms.
        switch (i % 8) {
        case 6:
            records.push_back(oplist::Record(address, 3, 1, oplist::Branch(rng() % 5, h.ypos, address + 32), 0, 0));
            break;
        case 7:
            records.push_back(oplist::Record(address, 2, 1, oplist::GpuObject(rng()), 0, 0));
            break;
        case 5:
            h.type = 1;
            records.push_back(oplist::Record(address, 1, 3, oplist::Phrase1(h), oplist::Phrase2(l),
                                             oplist::Phrase3(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF)));
            break;
        default:
            records.push_back(oplist::Record(address, 0, 2, oplist::Phrase1(h), oplist::Phrase2(l), 0));
            break;
        }
    }

    const int kRuns = 20;
    double decodeSeconds = 0, rowSeconds = 0;
    size_t check = 0;
    std::vector<cx::OpObject> objects;
    // Each of the 20 runs adds its time, and the printed figures divide by kRuns to give the mean
    // of one run.
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        // clear and reserve run inside the timed span, so the vector's reuse counts as decode
        // time.
        objects.clear();
        objects.reserve(records.size());
        for (const cx_debug_op_obj &r : records)
            objects.push_back(cx::opDecode(r));
        decodeSeconds += benchSeconds(start);
        start = std::chrono::steady_clock::now();
        // A single row is reused for every object, as the window reuses it for the rows in view.
        cx::ObjectRow row;
        for (size_t i = 0; i < objects.size(); ++i) {
            cx::objRowTexts(objects[i], (uint32_t)i, row);
            // Reading cell[10] and the first character of cell[2] keeps the formatted texts in
            // use, so they are not optimised away.
            check += strlen(row.cell[10]) + (size_t)row.cell[2][0];
        }
        rowSeconds += benchSeconds(start);
    }
    printf("  decode 1024 records: %.1f us; their row texts: %.1f us (check %zu)\n", decodeSeconds * 1e6 / kRuns,
           rowSeconds * 1e6 / kRuns, check % 1000);

    // One preview: 320 x 240 at 16 bits (80 phrases a line), read as CRY.
    cx_debug_iface table = benchBusTable(rng, 0x200000);
    // 80 phrases of 16-bit pixels give 320 pixels a line: 320 × 2 = 640 bytes, and 640 / 80 = 8
    // bytes a phrase.
    oplist::Header h;
    h.height = 240;
    h.data = 0x40000;
    oplist::Layout l;
    l.depth = 4;
    l.iwidth = 80;
    l.dwidth = 80;
    const cx::OpObject object = cx::opDecode(oplist::Record(0x1000, 0, 2, oplist::Phrase1(h), oplist::Phrase2(l), 0));
    cx::OpRenderOptions options;
    options.colorMode = cx::kOpColorCry;
    bool ok = true;
    double renderSeconds = 0;
    for (int run = 0; run < kRuns; ++run) {
        cx::OpImage image;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        // ok comes last in the expression so opRender still runs on every pass after a failure.
        // Once any render fails or returns another size, ok stays false.
        ok = cx::opRender(&table, object, options, image, error) && image.width == 320 && image.height == 240 && ok;
        renderSeconds += benchSeconds(start);
    }
    printf("  preview of a 320x240 object at 16 bits: %.3f ms%s\n", renderSeconds * 1e3 / kRuns,
           ok ? "" : ", but a render failed");
    // This pairs with the benchBusTable call that set up the table for the previews.
    benchBusRelease();
}

CORVANE_BENCH(objects_window);

} // namespace
