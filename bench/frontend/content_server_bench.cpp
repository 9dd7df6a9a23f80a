// A 256 MiB file downloaded from the loopback test server through the
// content-server client's staged download (streamed to disk, hashed on the
// way, verified and published): MB/s and the peak resident size during the
// download. The goal is 100 MB/s or more with a peak under 64 MiB.
#include "bench/bench.h"

#include "cheats/sha256.h"
#include "content_server/content_server_helpers.h"
#include "host/http.h"
#include "tests/frontend/host/http_test_server.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void content_server_download()
{
    const uint64_t kTotal = 256ull << 20;
    std::string piece(64 * 1024, '\0');
    for (size_t i = 0; i < piece.size(); i++)
        piece[i] = (char)(i * 131 + (i >> 9));
    cx::Sha256 expected;
    for (uint64_t done = 0; done < kTotal; done += piece.size())
        expected.update(piece.data(), piece.size());

    char folder[] = "/tmp/corvane-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        printf("  no temporary folder\n");
        return;
    }
    httptest::Server server;
    httptest::Reply reply;
    reply.head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kTotal) + "\r\nConnection: close\r\n\r\n";
    reply.piece = piece;
    reply.pieceBytes = kTotal;
    server.start({reply});

    std::vector<cx::tks::File> files = {{"1", "Bench.j64", "/f", expected.hexDigest(), kTotal, true}};
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    benchResetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    try {
        cx::tks::downloadFiles(origin, "", cx::http::get, files, "Bench.j64", kTotal, folder, "bench", true,
                               nullptr, cx::tks::Progress());
        const double seconds = benchSeconds(start);
        printf("  %llu MiB through downloadFiles: %.0f MB/s, peak resident %.1f MiB (goal: >= 100 MB/s, < 64 MiB)\n",
               (unsigned long long)(kTotal >> 20), kTotal / seconds / 1e6, benchPeakResidentKiB() / 1024.0);
    } catch (const std::exception &e) {
        printf("  download failed: %s\n", e.what());
    }
    server.finish();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

CORVANE_BENCH(content_server_download);

}  // namespace
