// The first-track checksum of a disc: a 40 MiB audio first track (about
// four minutes, as a game's opening music track may be) as a cue sheet with
// its BIN, a CDI image and an uncompressed CHD image, each read warm. The
// checksum itself (lib::scanDisc, as the library's scan computes it), then
// the same disc identified at its open on the disc identities' thread
// (request and wait), which must cost no more than the checksum: aim within
// 10 % of it, at well over 100 MB/s for each image.
#include "bench/bench.h"

#include "host/paths.h"
#include "library/disc_identities.h"
#include "library/library.h"
#include "tests/support/disc_fixtures.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBenchSectors = 17833; // 40 MiB of 2352-byte sectors

double benchDiscMBps(size_t bytes, double seconds)
{
    return seconds > 0.0 ? (double)bytes / 1e6 / seconds : 0.0;
}

void disc_hash()
{
    using namespace disc_fixture;
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/corvane-disc-hash-bench-XXXXXX";
    if (!mkdtemp(folder.data())) {
        printf("  disc hash: no temporary folder\n");
        return;
    }
    const std::vector<Track> tracks = {MakeTrack(0, 1, kBenchSectors, 0, 1), MakeTrack(0, 2, 200, 0, 2)};
    const size_t trackBytes = tracks[0].bytes.size();
    const std::string cdi = folder + "/game.cdi", chd = folder + "/game.chd";
    const std::vector<std::string> images = {WriteCueSingle(folder, "game", {tracks[0]}), cdi, chd};
    if (!WriteBytes(cdi, CdiImage(kCdiV35, tracks, CdiData(tracks))) || !WriteBytes(chd, ChdImage(tracks))) {
        printf("  disc hash: could not write the images\n");
        std::filesystem::remove_all(folder);
        return;
    }

    const int kRounds = 5;
    for (const std::string &image : images) {
        cx::lib::ScanFile row;
        cx::lib::scanDisc(image, row); // warms the file cache
        auto start = std::chrono::steady_clock::now();
        size_t ok = 0;
        for (int i = 0; i < kRounds; ++i)
            ok += cx::lib::scanDisc(image, row) ? 1 : 0;
        const double checksum = benchSeconds(start) / kRounds;

        cx::DiscIdentities identities;
        cx::lib::StateIdentity identity;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            identities.request(image);
            ok += identities.wait(image, identity) == cx::DiscIdentities::State::Known ? 1 : 0;
        }
        const double atOpen = benchSeconds(start) / kRounds;
        printf("  disc hash, %s, 40 MiB first track: checksum %.1f ms (%.0f MB/s), identified at the open %.1f ms "
               "(%.0f MB/s, %+.0f %%), %zu of %d computed (aim: within 10 %% of the checksum)\n",
               cx::pathExt(image).c_str(), checksum * 1e3, benchDiscMBps(trackBytes, checksum), atOpen * 1e3,
               benchDiscMBps(trackBytes, atOpen), checksum > 0.0 ? (atOpen / checksum - 1.0) * 100.0 : 0.0, ok,
               2 * kRounds);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

CORVANE_BENCH(disc_hash);
