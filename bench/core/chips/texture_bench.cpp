// Texture hooks per blit launch: the dump's hash of a 64x64 16-bit source, and
// replacement's pre-blit step against a pack of 10,000 entries; microseconds
// per call.
#include "bench/bench.h"

#include "blitter/blitter.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "common/byteorder.h"
#include "common/png.h"
#include "machine/jaguar.h"
#include "content/titledb.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

namespace {

void SetReg(uint32_t offset, uint32_t v) { SetBE32(blitter_ram + offset, v); }

// A 64x64 16-bit source at $100000 on a 64-pixel surface, in A2.
void SetSource64()
{
    // A2 is the source at 0x100000 and A1 the destination at 0x140000, with B_COUNT set to 64 rows
    // of 64 pixels. B_CMD is stored with SetReg, not launched, so the hooks below only read the
    // staged registers.
    SetReg(BLIT_A2_BASE, 0x100000);
    SetReg(BLIT_A2_FLAGS, 4u << 3 | 6u << 11);
    SetReg(BLIT_A2_PIXEL, 0);
    SetReg(BLIT_A1_BASE, 0x140000);
    SetReg(BLIT_A1_FLAGS, 4u << 3 | 6u << 11);
    SetReg(BLIT_A1_PIXEL, 0);
    SetReg(BLIT_B_COUNT, 64u << 16 | 64);
    SetReg(BLIT_B_CMD, BLIT_SRCEN);
    // Fills the full source: 64 × 64 × 2 = 8,192 bytes.
    for (uint32_t i = 0; i < 64 * 64 * 2; i += 4)
        SetBE32(jaguarMainRAM + 0x100000 + i, i * 2654435761u);
}

void TextureHooks()
{
    BlitterReset();
    SetSource64();

    TexDumpSetBasePath("");
    TexDumpSetEnabled(1);
    const int kDump = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kDump; i++)
        TexDumpLaunch();
    double s = benchSeconds(start);
    printf("  %-36s %.3f us per launch (%d launches)\n", "TexDumpLaunch 64x64 16-bit", s * 1e6 / kDump, kDump);
    TexDumpShutdown();

    // A pack of 10,000 1x1 PNGs under a scratch system folder.
    char tmpl[] = "/tmp/corvane-bench-XXXXXX";
    // If no scratch folder can be made, the replacement timing is skipped; the dump figure has
    // already been printed.
    if (!mkdtemp(tmpl))
        return;
    const std::string base = tmpl;
    // The folder name is the CRC set below with TitleDBSetCRC, written as eight hex digits.
    const std::string pack = base + "/cx_texpacks/0000beef";
    std::filesystem::create_directories(pack);
    const uint8_t px[3] = {1, 2, 3};
    size_t size = 0;
    // One 1x1 RGB PNG is encoded once and written under every name.
    uint8_t *png = PngEncode(px, 1, 1, 3, &size);
    for (int i = 0; i < 10000; i++) {
        char name[64];
        // Multiplying i + 1 by an odd 64-bit constant gives 10,000 distinct 16-digit names; i + 1
        // keeps the first name from being zero.
        snprintf(name, sizeof name, "/%016llx.png", (unsigned long long)(i + 1) * 0x9E3779B97F4A7C15ull);
        FILE *f = fopen((pack + name).c_str(), "wb");
        // Files that fail to open are skipped, so the entry count printed by TexReplaceGetStats
        // can be below 10,000.
        if (f) {
            fwrite(png, 1, size, f);
            fclose(f);
        }
    }
    free(png);
    TitleDBSetCRC(0xBEEF);
    TexReplaceSetBasePath(base.c_str());
    TexReplaceSetEnabled(1);
    const int kPre = 20000;
    start = std::chrono::steady_clock::now();
    int armed = 0;
    for (int i = 0; i < kPre; i++)
        armed += TexReplacePreBlit();
    s = benchSeconds(start);
    printf("  %-36s %.3f us per call (%d calls, %u entries, %d armed)\n", "TexReplacePreBlit 64x64, miss",
           s * 1e6 / kPre, kPre, TexReplaceGetStats().count, armed);
    // Replacement is shut down and the CRC returned to 0 before the scratch tree is deleted.
    TexReplaceShutdown();
    TitleDBSetCRC(0);
    std::filesystem::remove_all(base);
}

}  // namespace

CORVANE_BENCH(TextureHooks);
