// Shared set-up of the texture dump and replacement tests: the blitter
// fixture plus a temporary system folder, a title CRC, captured log lines and
// helpers that describe a blit's source and destination in the registers.
#pragma once

#include "tests/support/blitter_fixture.h"
#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "chips/tom.h"
#include "common/png.h"
#include "tests/support/content_helpers.h"
#include "content/titledb.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace textest {

using namespace blittest;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTitleCrc = 0x1234ABCD;
constexpr uint32_t kCopy = BLIT_SRCEN | BLIT_UPDA1 | BLIT_UPDA2 | BLIT_LFU(0xC);  // D = S

// A channel in phrase mode: depth code s, surface width ((4 | m) << e) >> 2.
inline uint32_t ChannelFlags(uint32_t s, uint32_t m, uint32_t e, uint32_t pitch = 0)
{
    PF f;
    f.s = s, f.m = m, f.e = e, f.pitch = pitch;
    return Flags(f);
}

// Source in A2, destination in A1 (DSTA2 clear), w x h pixels.
inline void SetSource(uint32_t base, uint32_t flags, uint32_t x, uint32_t y)
{
    Set(BLIT_A2_BASE, base);
    Set(BLIT_A2_FLAGS, flags);
    Set(BLIT_A2_PIXEL, XY((int)x, (int)y));
}
inline void SetDest(uint32_t base, uint32_t flags, uint32_t x, uint32_t y)
{
    Set(BLIT_A1_BASE, base);
    Set(BLIT_A1_FLAGS, flags);
    Set(BLIT_A1_PIXEL, XY((int)x, (int)y));
}
inline void SetCount(uint32_t w, uint32_t h) { Set(BLIT_B_COUNT, h << 16 | (w & 0xFFFF)); }
// The command register without launching.
inline void SetCmd(uint32_t cmd) { Set(BLIT_B_CMD, cmd); }

// A 16-bit tile copy of w x h from src to dst, both `width` pixels wide
// surfaces (width = ((4 | m) << e) >> 2), ready to launch.
inline void SetTileCopy(uint32_t src, uint32_t dst, uint32_t w, uint32_t h, uint32_t m, uint32_t e)
{
    SetSource(src, ChannelFlags(4, m, e), 0, 0);
    SetDest(dst, ChannelFlags(4, m, e), 0, 0);
    const uint32_t step = (1u << 16) | (uint16_t)(-(int)w);
    Set(BLIT_A1_STEP, step);
    Set(BLIT_A2_STEP, step);
    SetCount(w, h);
}

inline uint64_t Fnv(const Bytes &bytes)
{
    uint64_t h = 0x7042DF824B08D078ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}

// The hash of a tile by its definition: FNV-1a over depth, size, bytes.
inline uint64_t TileHash(uint32_t bpp, uint32_t w, uint32_t h, const Bytes &bytes)
{
    Bytes all = {(uint8_t)bpp, (uint8_t)w, (uint8_t)(w >> 8), (uint8_t)h, (uint8_t)(h >> 8)};
    all.insert(all.end(), bytes.begin(), bytes.end());
    return Fnv(all);
}

inline std::string Hex64(uint64_t h) { return content_test::Format("%016llx", (unsigned long long)h); }

class TexTest : public BlitterTest
{
protected:
    void SetUp() override
    {
        BlitterTest::SetUp();
        char tmpl[] = "/tmp/corvane-tex-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        memset(tomRam8, 0, TOM_RAM_SIZE);
        TexDumpShutdown();
        TexReplaceShutdown();
        TitleDBSetCRC(kTitleCrc);
        content_test::CapturedLog().clear();
        cx_log_cb = content_test::RecordLog;
    }

    void TearDown() override
    {
        TexDumpShutdown();
        TexReplaceShutdown();
        ShadowFBShutdown();
        ShadowHiresShutdown();
        TitleDBSetCRC(0);
        cx_log_cb = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        BlitterTest::TearDown();
    }

    static std::string ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::string &path, const Bytes &bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }
    static bool Exists(const std::string &path) { return std::filesystem::exists(path); }

    static bool Logged(const std::string &text) { return content_test::Logged(RETRO_LOG_INFO, text); }
    static int LogCount(const std::string &prefix)
    {
        int n = 0;
        for (const auto &l : content_test::CapturedLog())
            n += l.text.rfind(prefix, 0) == 0;
        return n;
    }

    std::string dir;
};

}  // namespace textest
