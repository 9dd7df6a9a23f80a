// SHA-256 throughput as the patcher and the downloads use it: 64 MiB fed in
// 64 KiB pieces, as a file is read.
#include "bench/bench.h"

#include "cheats/sha256.h"

#include <stdio.h>

#include <vector>

namespace {

void sha256_throughput()
{
    const size_t kPiece = 64 * 1024, kTotal = 64u * 1024 * 1024;
    std::vector<uint8_t> piece(kPiece);
    for (size_t i = 0; i < kPiece; i++)
        piece[i] = (uint8_t)(i * 131 + (i >> 9));

    cx::Sha256 hasher;
    const auto start = std::chrono::steady_clock::now();
    for (size_t done = 0; done < kTotal; done += kPiece)
        hasher.update(piece.data(), kPiece);
    const std::string digest = hasher.hexDigest();
    const double seconds = benchSeconds(start);
    printf("  %zu MiB in %zu KiB pieces: %.0f MB/s (digest %.16s...)\n", kTotal >> 20, kPiece >> 10,
           kTotal / seconds / 1e6, digest.c_str());
}

CORVANE_BENCH(sha256_throughput);

}  // namespace
