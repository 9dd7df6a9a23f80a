// The IPS patcher at its limits: a 16 MiB cartridge file patched by a
// 32 MiB patch of 1-byte records through prepare, as the patch window runs
// it: the time and the peak resident size. The goal is under 1 s and under
// 100 MiB.
#include "bench/bench.h"

#include "cheats/ips.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void ips_prepare_limits()
{
    char folder[] = "/tmp/corvane-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        printf("  no temporary folder\n");
        return;
    }
    const std::string base = std::string(folder) + "/base.j64", patch = std::string(folder) + "/big.ips";
    {
        std::vector<char> image(cx::ips::kMaxImage, 0);
        image[0x400] = image[0x401] = image[0x402] = image[0x403] = 4;
        std::ofstream(base, std::ios::binary).write(image.data(), (std::streamsize)image.size());
        // Records of 6 bytes up to the 32 MiB limit, each writing one byte
        // somewhere in the image.
        const size_t records = (cx::ips::kMaxPatch - 8) / 6;
        std::vector<char> body;
        body.reserve(cx::ips::kMaxPatch);
        body.insert(body.end(), {'P', 'A', 'T', 'C', 'H'});
        uint32_t offset = 0x1000;
        for (size_t i = 0; i < records; i++) {
            offset = (offset * 1103515245u + 12345u) & 0xFFFFFF;
            if (offset == 0x454F46)  // would read as "EOF"
                offset++;
            body.insert(body.end(), {(char)(offset >> 16), (char)(offset >> 8), (char)offset, 0, 1, (char)i});
        }
        body.insert(body.end(), {'E', 'O', 'F'});
        std::ofstream(patch, std::ios::binary).write(body.data(), (std::streamsize)body.size());
    }
    benchResetPeakResident();
    const long before = benchPeakResidentKiB();
    cx::ips::Cartridge cart;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = cx::ips::prepare(base, patch, cart, error);
    const double seconds = benchSeconds(start);
    const long peak = benchPeakResidentKiB();
    std::filesystem::remove_all(folder);
    if (!ok) {
        printf("  prepare failed: %s\n", error.c_str());
        return;
    }
    printf("  16 MiB base, 32 MiB patch of 1-byte records: %.3f s, peak resident %.1f MiB (%.1f MiB before)\n",
           seconds, peak / 1024.0, before / 1024.0);
}

CORVANE_BENCH(ips_prepare_limits);

}  // namespace
