// Sector reads from disc images: 10,000 consecutive sectors of a CUE/BIN
// image and of an uncompressed CHD made from the same tracks.
#include "bench/bench.h"

#include "tests/support/disc_fixtures.h"
#include "cd/cdintf.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

static void ReadSectors(const char *kind, const std::string &path, uint32_t count)
{
    if (!CDIntfOpenImage(path.c_str())) {
        printf("  %-8s: the image did not open\n", kind);
        return;
    }
    const uint32_t first = CDIntfGetSession2GameDataLBA();
    std::vector<uint8_t> sector(disc_fixture::kSector);
    for (int pass = 0; pass < 2; pass++) { // the first pass warms the page cache
        uint32_t failed = 0, sum = 0;
        auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < count; i++) {
            failed += !CDIntfReadBlock(first + i, sector.data());
            sum += sector[i % disc_fixture::kSector];
        }
        double s = benchSeconds(start);
        if (pass)
            printf("  %-8s: %u sectors in %.3f s = %.0f sectors/s (%u failed, checksum %08x)\n", kind, count, s, count / s,
                   failed, sum);
    }
    CDIntfCloseImage();
}

static void DiscSectorReads()
{
    using namespace disc_fixture;
    const uint32_t kSectors = 10000;
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        printf("  no temporary folder\n");
        return;
    }

    // A short audio session, then a game track long enough for the run.
    std::vector<Track> tracks = {MakeTrack(0, 1, 150, 0, 1), BootTrack(kSectors + 50, 0, 0x802000, MakeStub(1024))};
    std::string cue = WriteCueMulti(dir, "bench", tracks);
    std::string chd = dir + "/bench.chd";
    WriteBytes(chd, ChdImage(tracks));

    ReadSectors("CUE/BIN", cue, kSectors);
    ReadSectors("CHD", chd, kSectors);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

CORVANE_BENCH(DiscSectorReads);
