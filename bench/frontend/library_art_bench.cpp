// Host time of the art lookup every visible library tile makes every frame:
// 500 tiles for 1,000 frames, after a first frame that made their slots.
// The steady path is one map lookup under the service mutex.
#include "bench/bench.h"

#include "library/library.h"
#include "library/library_service.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

void library_art_lookup()
{
    const int kTiles = 500, kFrames = 1000;
    std::vector<cx::lib::Entry> entries(kTiles);
    for (int i = 0; i < kTiles; ++i) {
        entries[i].datName = "Some Jaguar Game Title (World) " + std::to_string(i);
        entries[i].title = entries[i].datName;
        entries[i].file.crc = 0x1000u + (unsigned)i;
    }
    // Not started: the decode jobs of the first frame wait in the queue and
    // the slots stay loading, so every later frame takes the steady path.
    cx::LibraryService library;
    for (const cx::lib::Entry &entry : entries)
        library.art(entry);

    int ready = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame)
        for (const cx::lib::Entry &entry : entries)
            ready += library.art(entry).state == 2;
    const double seconds = benchSeconds(start);
    printf("  art(): %.1f ns per call, %.3f ms per frame of %d tiles (%d ready)\n",
           seconds * 1e9 / ((double)kTiles * kFrames), seconds * 1e3 / kFrames, kTiles, ready);
}

}  // namespace

CORVANE_BENCH(library_art_lookup);
