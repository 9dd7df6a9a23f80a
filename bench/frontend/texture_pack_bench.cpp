// The Textures window's reading of a dump: milliseconds to read a manifest
// of 98,304 tiles (the most the core records in a session), to filter it
// to its 16-bit tiles, and to check one 64 x 64 art file against its tile.
#include "bench/bench.h"

#include "common/png.h"
#include "debug/texture_pack.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Builds a manifest text of 98,304 rows in memory, then times readManifest and the 16-bit filter
// once each. It then encodes one 64 x 64 RGBA picture and averages 200 checkArt calls against a
// matching 16-bit tile.
void texture_pack_manifest()
{
    const size_t kTiles = 98304;
    std::string text = "# texdump v1\tcrc=1a2b3c4d\ttitle=Bench\n";
    char row[160];
    for (size_t i = 0; i < kTiles; ++i) {
        // Every third tile is 8-bit and the rest are 16-bit, so 32,768 are 8-bit and 65,536 are
        // kept by the filter.
        const unsigned bits = i % 3 == 0 ? 8 : 16;
        // Width runs from 8 to 71 and height from 8 to 39; only 8-bit rows name a clut, and the
        // others write "-".
        snprintf(row, sizeof row, "%016zx\t%ux%u\t%u\tframe=%zu\tsrc=%06zx\tclut=%s\tflags=-\n", i * 0x9E3779B9u + 1,
                 8u + (unsigned)(i % 64), 8u + (unsigned)(i % 32), bits, i / 10, (i * 64) & 0xFFFFFF,
                 bits == 8 ? "0000abcd" : "-");
        text += row;
    }
    auto start = std::chrono::steady_clock::now();
    const cx::texpack::Manifest m = cx::texpack::readManifest(text);
    const double readMs = benchSeconds(start) * 1000.0;
    start = std::chrono::steady_clock::now();
    const std::vector<size_t> sixteen = cx::texpack::sixteenBitTiles(m);
    const double filterMs = benchSeconds(start) * 1000.0;
    printf("  manifest of %zu tiles (%.1f MiB): read %.1f ms, 16-bit filter %.2f ms (%zu tiles)\n", m.tiles.size(),
           text.size() / 1048576.0, readMs, filterMs, sixteen.size());

    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i * 31);
    size_t size = 0;
    // PngEncode returns an allocated buffer; its bytes are copied into a vector and the buffer is
    // released with free.
    uint8_t *png = PngEncode(pixels.data(), 64, 64, 4, &size);
    if (!png) {
        printf("  the 64 x 64 picture could not be encoded\n");
        return;
    }
    const std::vector<uint8_t> bytes(png, png + size);
    free(png);
    cx::texpack::Tile tile;
    tile.width = tile.height = 64;
    // The tile is given the picture's 64 x 64 size and 16 bits.
    tile.bits = 16;
    const int kRuns = 200;
    bool ok = true;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
        ok = cx::texpack::checkArt(bytes, tile).ok && ok;
    printf("  art check of a 64 x 64 picture (%zu bytes): %.3f ms%s\n", size, benchSeconds(start) * 1000.0 / kRuns,
           ok ? "" : " (refused!)");
}

CORVANE_BENCH(texture_pack_manifest);

}  // namespace
