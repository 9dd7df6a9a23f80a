// The HLE read service's worst case: a read whose text marker is nowhere on
// the disc searches 2,000 sectors from each of 16 candidate tracks inside
// one 68000 instruction. Milliseconds for the first request and for the
// same request again (answered from memory), on a CUE/BIN image and on an
// uncompressed CHD made from the same tracks.
#include "bench/bench.h"

#include "tests/support/disc_fixtures.h"
#include "cd/cdintf.h"
#include "cd/jagcd_hle_internal.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

static double Request(uint32_t d0)
{
    hleStream.active = 0;
    m68k_set_reg(HLE_D0, d0);
    m68k_set_reg(HLE_D1, 0x4E4F5045);  // "NOPE"
    m68k_set_reg(HLE_A0, 0x10000);
    m68k_set_reg(HLE_A1, 0x18000);
    auto start = std::chrono::steady_clock::now();
    HLEHandleCDRead();
    return benchSeconds(start) * 1000;
}

static void Search(const char *kind, const std::string &path)
{
    if (!CDIntfOpenImage(path.c_str())) {
        printf("  %-8s: the image did not open\n", kind);
        return;
    }
    const uint32_t lba = CDIntfGetSession2TrackLBA(0) + 150;
    const uint32_t d0 = (lba / 4500) << 16 | (lba / 75 % 60) << 8 | (lba % 75);
    for (int pass = 0; pass < 2; pass++) {  // the first pass warms the page cache
        HLEMarkerCacheClear();
        const uint32_t before = hleMarkerSearches;
        const double first = Request(d0);
        const double again = Request(d0);
        if (pass)
            printf("  %-8s: worst-case search %.1f ms, repeated request %.3f ms (%u search(es))\n", kind, first, again,
                   hleMarkerSearches - before);
    }
    CDIntfCloseImage();
}

static void HleMarkerSearch()
{
    using namespace disc_fixture;
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        printf("  no temporary folder\n");
        return;
    }
    // Sixteen session-2 tracks of 2,000 sectors each: about 75 MB.
    std::vector<Track> tracks = {MakeTrack(0, 1, 150, 0, 1), BootTrack(2000, 0, 0x5000, {0x60, 0xFE})};
    for (uint32_t i = 0; i < 15; i++)
        tracks.push_back(MakeTrack(0, 2, 2000, 0, 10 + i));
    const std::string cue = WriteCueSingle(dir, "bench", tracks);
    const std::string chd = dir + "/bench.chd";
    WriteBytes(chd, ChdImage(tracks));

    cxs = CoreSettings{};
    cxs.ntsc = 1;
    cxs.cdReadSpeed = 2;
    hle_active = true;
    jaguarMainRAM[0x3072] = 0xFF;  // find the data by its marker
    Search("CUE/BIN", cue);
    Search("CHD", chd);
    hle_active = false;

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

CORVANE_BENCH(HleMarkerSearch);
