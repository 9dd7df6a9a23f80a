// The library's folder scan over a generated folder of 2,000 small cartridge
// files: files per second for a first scan that checksums every file and a
// second one that takes every row from the first scan's cache.
#include "bench/bench.h"

#include "library/library.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

void library_scan_cached()
{
    const int kFiles = 2000;
    const char *base = getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable buffer. The base is TMPDIR
    // when it is set and non-empty, otherwise /tmp.
    std::string folder = std::string(base && *base ? base : "/tmp") + "/corvane-scan-bench-XXXXXX";
    if (!mkdtemp(folder.data())) {
        printf("  library scan: no temporary folder\n");
        return;
    }
    std::string image(16384, '\0');
    for (int i = 0; i < kFiles; ++i) {
        // Byte b of file i is (b * 13 + i) mod 256, so file 1 starts 1, 14, 27. Every file
        // differs, and the first scan has distinct contents to checksum.
        for (size_t b = 0; b < image.size(); ++b)
            image[b] = (char)(b * 13 + (size_t)i);
        // i / 100 spreads the 2,000 files over 20 subfolders, set0 to set19, with 100 files each.
        const std::string sub = folder + "/set" + std::to_string(i / 100);
        std::filesystem::create_directories(sub);
        std::ofstream(sub + "/game" + std::to_string(i) + ".j64", std::ios::binary)
            .write(image.data(), (std::streamsize)image.size());
    }

    cx::lib::ScanOptions options;
    options.folders = {folder};
    auto start = std::chrono::steady_clock::now();
    const std::vector<cx::lib::ScanFile> first = cx::lib::scanFolders(options, {}, nullptr, nullptr);
    const double firstSec = benchSeconds(start);

    // The cache is keyed by path and built from the first scan's rows, so the second scan can find
    // every file in it.
    std::map<std::string, cx::lib::ScanFile> cache;
    for (const cx::lib::ScanFile &file : first)
        cache[file.path] = file;
    start = std::chrono::steady_clock::now();
    const std::vector<cx::lib::ScanFile> second = cx::lib::scanFolders(options, cache, nullptr, nullptr);
    const double secondSec = benchSeconds(start);

    // The rates divide by kFiles, not by the listed counts. The counts are printed so a short
    // listing is visible.
    printf("  library scan of %d files: first %.0f files/s (%zu listed), cached %.0f files/s (%zu listed)\n", kFiles,
           kFiles / firstSec, first.size(), kFiles / secondSec, second.size());
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

CORVANE_BENCH(library_scan_cached);
