// The accurate engine's data path: logic functions, pattern and adder
// selection, Gouraud and computed Z, source shading, the Z, data and bit
// comparators, background writes, the write masks below 8 bits per pixel and
// the pixel sizes that are not ones.
#include "tests/support/blitter_fixture.h"

using namespace blittest;

namespace {


// Four 16-bit lanes, lane 0 first (the lowest address).
constexpr uint64_t W(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return (uint64_t)a << 48 | (uint64_t)b << 32 | (uint64_t)c << 16 | d;
}
constexpr uint64_t All(uint16_t v) { return W(v, v, v, v); }

constexpr uint32_t Zmode(uint32_t m) { return m << 18; }

// One blit of one line into A1 at 16 bits per pixel, pitch 2 phrases and Z
// offset 1: data phrase i at kA1 + 16i, its Z at kA1 + 16i + 8. The source
// A2 is contiguous at kA2. Pixel mode uses the same addresses.
struct Case
{
    const char *what;
    uint32_t cmd;
    uint32_t count = 8;  // pixels
    bool pixel = false;
    uint64_t src[2] = {};
    uint64_t dst[2] = {};
    uint64_t zram[2] = {};
    uint64_t patd = 0, srcd = 0, dstd = 0, srcz1 = 0, srcz2 = 0, dstz = 0;
    uint32_t iinc = 0, zinc = 0;
    uint64_t want[2] = {};
    uint64_t wantZ[2] = {};  // checked with DSTWRZ
    uint32_t srcS = 4;       // source pixel size code
    uint32_t dstS = 4;       // destination pixel size code
    uint32_t start = 0;      // A1_PIXEL
    uint32_t clip = 0;       // A1_CLIP
};

void RunCase(const Case &c)
{
    for (uint32_t i = 0; i < 2; i++) {
        SetBE32(jaguarMainRAM + kA1 + 16 * i, (uint32_t)(c.dst[i] >> 32));
        SetBE32(jaguarMainRAM + kA1 + 16 * i + 4, (uint32_t)c.dst[i]);
        SetBE32(jaguarMainRAM + kA1 + 16 * i + 8, (uint32_t)(c.zram[i] >> 32));
        SetBE32(jaguarMainRAM + kA1 + 16 * i + 12, (uint32_t)c.zram[i]);
        SetBE32(jaguarMainRAM + kA2 + 8 * i, (uint32_t)(c.src[i] >> 32));
        SetBE32(jaguarMainRAM + kA2 + 8 * i + 4, (uint32_t)c.src[i]);
    }
    uint32_t xmode = c.pixel ? 1 : 0;
    Set(BLIT_A1_BASE, kA1);
    Set(BLIT_A1_FLAGS, Flags({.pitch = 1, .s = c.dstS, .zoff = 1, .xmode = xmode}));
    Set(BLIT_A1_PIXEL, c.start);
    Set(BLIT_A1_CLIP, c.clip);
    Set(BLIT_A2_BASE, kA2);
    Set(BLIT_A2_FLAGS, Flags({.s = c.srcS, .xmode = xmode}));
    Set(BLIT_A2_PIXEL, 0);
    Set(BLIT_B_COUNT, XY(c.count, 1));
    SetHw64(BLIT_B_PATD, c.patd);
    SetHw64(BLIT_B_SRCD, c.srcd);
    SetHw64(BLIT_B_DSTD, c.dstd);
    SetHw64(BLIT_B_SRCZ1, c.srcz1);
    SetHw64(BLIT_B_SRCZ2, c.srcz2);
    SetHw64(BLIT_B_DSTZ, c.dstz);
    Set(BLIT_B_IINC, c.iinc);
    Set(BLIT_B_ZINC, c.zinc);
    Launch(c.cmd);
}

void Check(const Case &c)
{
    SCOPED_TRACE(c.what);
    RunCase(c);
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(Ram64(kA1 + 16 * i), c.want[i]) << std::hex << "phrase " << i;
        if (c.cmd & BLIT_DSTWRZ) {
            EXPECT_EQ(Ram64(kA1 + 16 * i + 8), c.wantZ[i]) << std::hex << "Z phrase " << i;
        }
    }
}

const uint64_t kSrc0 = W(0x1111, 0x2222, 0x3333, 0x4444), kSrc1 = W(0x5555, 0x6666, 0x7777, 0x8888);
const uint64_t kDst0 = W(0x0F0F, 0x00FF, 0xF0F0, 0xFF00), kDst1 = W(0x1234, 0x5678, 0x9ABC, 0xDEF0);

// ---- Phrase mode ---------------------------------------------------------------

const Case kPhraseCases[] = {
    {.what = "LFU 12 copies the source", .cmd = BLIT_SRCEN | BLIT_LFU(12), .src = {kSrc0, kSrc1},
     .dst = {kDst0, kDst1}, .want = {kSrc0, kSrc1}},
    {.what = "LFU 0 writes zeros", .cmd = BLIT_SRCEN | BLIT_LFU(0), .src = {kSrc0, kSrc1}, .dst = {kDst0, kDst1},
     .want = {0, 0}},
    {.what = "LFU 15 writes ones", .cmd = BLIT_SRCEN | BLIT_LFU(15), .src = {kSrc0, kSrc1}, .dst = {kDst0, kDst1},
     .want = {~0ull, ~0ull}},
    {.what = "LFU 10 rewrites memory unchanged", .cmd = BLIT_SRCEN | BLIT_LFU(10), .src = {kSrc0, kSrc1},
     .dst = {kDst0, kDst1}, .want = {kDst0, kDst1}},
    {.what = "LFU 6 is S xor D, D read with the write", .cmd = BLIT_SRCEN | BLIT_LFU(6), .src = {kSrc0, kSrc1},
     .dst = {kDst0, kDst1}, .want = {kSrc0 ^ kDst0, kSrc1 ^ kDst1}},
    {.what = "LFU 4 is S and not D", .cmd = BLIT_SRCEN | BLIT_LFU(4), .src = {kSrc0, kSrc1}, .dst = {kDst0, kDst1},
     .want = {kSrc0 & ~kDst0, kSrc1 & ~kDst1}},
    {.what = "PATDSEL overrides the logic function", .cmd = BLIT_SRCEN | BLIT_PATDSEL | BLIT_LFU(6),
     .src = {kSrc0, kSrc1}, .dst = {kDst0, kDst1}, .patd = All(0xABCD), .want = {All(0xABCD), All(0xABCD)}},

    // Data comparator. Source compare: a byte matches the pattern or is zero.
    {.what = "DCOMPEN against the source", .cmd = BLIT_SRCEN | BLIT_DCOMPEN | BLIT_LFU(12), .count = 4,
     .src = {W(0x0000, 0x1234, 0x00FF, 0x5678)}, .dst = {kDst0}, .patd = W(0x1111, 0x1234, 0x22FF, 0x9999),
     .want = {W(0x0F0F, 0x00FF, 0xF0F0, 0x5678)}},
    {.what = "DCOMPEN with CMPDST: no zero rule", .cmd = BLIT_SRCEN | BLIT_DCOMPEN | BLIT_CMPDST | BLIT_LFU(12),
     .count = 4, .src = {kSrc0}, .dst = {W(0x1111, 0x0000, 0x22FF, 0x4444)},
     .patd = W(0x1111, 0x1234, 0x22FF, 0x9999), .want = {W(0x1111, 0x2222, 0x22FF, 0x4444)}},
    {.what = "DCOMPEN with BKGWREN: inhibited pixels get B_DSTD",
     .cmd = BLIT_SRCEN | BLIT_DCOMPEN | BLIT_BKGWREN | BLIT_LFU(12), .count = 4,
     .src = {W(0x0000, 0x1234, 0x00FF, 0x5678)}, .dst = {kDst0}, .patd = W(0x1111, 0x1234, 0x22FF, 0x9999),
     .dstd = W(0xD0D0, 0xD1D1, 0xD2D2, 0xD3D3), .want = {W(0xD0D0, 0xD1D1, 0xD2D2, 0x5678)}},

    // Z comparator and Z writes: inhibited lanes keep the destination Z.
    {.what = "ZMODE 1 against B_DSTZ", .cmd = BLIT_PATDSEL | BLIT_DSTWRZ | Zmode(1), .count = 4, .dst = {0},
     .patd = All(0x5555), .srcz1 = All(0x2000), .dstz = W(0x1000, 0x2000, 0x3000, 0x4000),
     .want = {W(0x5555, 0x5555, 0, 0)}, .wantZ = {W(0x2000, 0x2000, 0x3000, 0x4000)}},
    {.what = "ZMODE 6 against Z read by DSTENZ", .cmd = BLIT_PATDSEL | BLIT_DSTENZ | BLIT_DSTWRZ | Zmode(6),
     .count = 4, .dst = {0}, .zram = {W(0x1000, 0x2000, 0x3000, 0x4000)}, .patd = All(0x5555),
     .srcz1 = All(0x3000), .want = {W(0, 0, 0, 0x5555)}, .wantZ = {W(0x1000, 0x2000, 0x3000, 0x3000)}},

    // Gouraud: lanes of P hold colour and intensity, lanes of S the fractions.
    {.what = "GOURD, TOPBEN clear: saturating intensity", .cmd = BLIT_PATDSEL | BLIT_GOURD,
     .patd = W(0x88FE, 0x88FD, 0x88FC, 0x8810), .srcd = All(0x8000), .iinc = 0x00018000,
     .want = {W(0x88FE, 0x88FD, 0x88FC, 0x8810), W(0x88FF, 0x88FF, 0x88FE, 0x8812)}},
    {.what = "GOURD, TOPBEN set: the add carries into the colour", .cmd = BLIT_PATDSEL | BLIT_GOURD | BLIT_TOPBEN,
     .patd = W(0x88FE, 0x88FD, 0x88FC, 0x8810), .srcd = All(0x8000), .iinc = 0x00018000,
     .want = {W(0x88FE, 0x88FD, 0x88FC, 0x8810), W(0x8900, 0x88FF, 0x88FE, 0x8812)}},
    {.what = "GOURD, B_IINC $FFFF0000: nibbles of the colour wrap, intensity stops at 0",
     .cmd = BLIT_PATDSEL | BLIT_GOURD, .patd = W(0x8810, 0x8810, 0x8801, 0x8800), .iinc = 0xFFFF0000,
     .want = {W(0x8810, 0x8810, 0x8801, 0x8800), W(0x770F, 0x770F, 0x7700, 0x7700)}},
    {.what = "GOURD, TOPBEN set, negative step saturates the lane at 0",
     .cmd = BLIT_PATDSEL | BLIT_GOURD | BLIT_TOPBEN, .patd = W(0x0001, 0x0000, 0x1000, 0xFFFF), .iinc = 0xFFFE0000,
     .want = {W(0x0001, 0x0000, 0x1000, 0xFFFF), W(0x0000, 0x0000, 0x0FFE, 0xFFFD)}},

    // Computed Z: the step writes Z before its add.
    {.what = "GOURZ saturates at $FFFF", .cmd = BLIT_PATDSEL | BLIT_GOURZ | BLIT_DSTWRZ, .srcz1 = All(0xFFF0),
     .zinc = 0x7FFF0000, .wantZ = {All(0xFFF0), All(0xFFFF)}},
    {.what = "GOURZ, negative step saturates at 0", .cmd = BLIT_PATDSEL | BLIT_GOURZ | BLIT_DSTWRZ,
     .srcz1 = W(0x0008, 0x0010, 0x8000, 0xFFFF), .zinc = 0xFFF00000,
     .wantZ = {W(0x0008, 0x0010, 0x8000, 0xFFFF), W(0x0000, 0x0000, 0x7FF0, 0xFFEF)}},
    {.what = "GOURZ, the fraction carries into Z", .cmd = BLIT_PATDSEL | BLIT_GOURZ | BLIT_DSTWRZ,
     .srcz1 = W(0x1000, 0x2000, 0x3000, 0xFFFE), .srcz2 = W(0x8000, 0x8000, 0x7FFF, 0x8000), .zinc = 0x00018000,
     .wantZ = {W(0x1000, 0x2000, 0x3000, 0xFFFE), W(0x1002, 0x2002, 0x3001, 0xFFFF)}},

    // The adder: D plus the signed source.
    {.what = "ADDDSEL, TOPBEN clear", .cmd = BLIT_ADDDSEL, .count = 4, .dst = {W(0x0001, 0x1234, 0x00F0, 0xF000)},
     .srcd = W(0x88FE, 0x0110, 0x0020, 0x1000), .want = {W(0x8800, 0x1344, 0x00FF, 0x0000)}},
    {.what = "ADDDSEL, TOPBEN set", .cmd = BLIT_ADDDSEL | BLIT_TOPBEN, .count = 4,
     .dst = {W(0x0001, 0x7FFF, 0x8000, 0xFFF0)}, .srcd = W(0xFFFF, 0x0002, 0xFFFF, 0x0020),
     .want = {W(0x0000, 0x8001, 0x7FFF, 0xFFFF)}},

    // Bit comparator in phrase mode: bytes, whatever the pixel size.
    {.what = "BCOMPEN $B2 writes bytes 0, 2, 3 and 6", .cmd = BLIT_SRCEN | BLIT_BCOMPEN | BLIT_PATDSEL, .count = 4,
     .src = {0xB200000000000000ull}, .dst = {0}, .patd = 0x1122334455667788ull, .want = {0x1100334400007700ull}},
    {.what = "BCOMPEN with BKGWREN", .cmd = BLIT_SRCEN | BLIT_BCOMPEN | BLIT_PATDSEL | BLIT_BKGWREN, .count = 4,
     .src = {0xB200000000000000ull}, .dst = {0}, .patd = 0x1122334455667788ull, .dstd = 0xD1D2D3D4D5D6D7D8ull,
     .want = {0x11D23344D5D677D8ull}},

    // Source shading: the intensity byte of B_IINC added to the source.
    {.what = "SRCSHADE, positive", .cmd = BLIT_SRCEN | BLIT_SRCSHADE | BLIT_LFU(12), .count = 4,
     .src = {W(0x1280, 0x12F8, 0x0005, 0xFFFF)}, .iinc = 0x00100000, .want = {W(0x1290, 0x12FF, 0x0015, 0xFFFF)}},
    {.what = "SRCSHADE, negative", .cmd = BLIT_SRCEN | BLIT_SRCSHADE | BLIT_LFU(12), .count = 4,
     .src = {W(0x1280, 0x12F8, 0x0005, 0xFF00)}, .iinc = 0x00F00000, .want = {W(0x1270, 0x12E8, 0x0000, 0xFF00)}},
};

TEST_F(BlitterTest, DataPathInPhraseMode)
{
    for (const Case &c : kPhraseCases)
        Check(c);
}

// ---- Pixel mode ------------------------------------------------------------------

const Case kPixelCases[] = {
    {.what = "GOURD steps the low-order lane per pixel", .cmd = BLIT_PATDSEL | BLIT_GOURD, .count = 3,
     .pixel = true, .dst = {kDst0}, .patd = W(0x1111, 0x2222, 0x3333, 0x8810), .iinc = 0x00010000,
     .want = {W(0x8810, 0x8811, 0x8812, 0xFF00)}},
    {.what = "DCOMPEN compares the pattern's low-order pixel",
     .cmd = BLIT_SRCEN | BLIT_DCOMPEN | BLIT_LFU(12), .count = 4, .pixel = true,
     .src = {W(0x0000, 0x1234, 0x5678, 0x00FF)}, .dst = {kDst0}, .patd = W(0, 0, 0, 0x1234),
     .want = {W(0x0F0F, 0x00FF, 0x5678, 0x00FF)}},
    {.what = "BCOMPEN expands a 1-bit source", .cmd = BLIT_SRCEN | BLIT_BCOMPEN | BLIT_PATDSEL, .count = 8,
     .pixel = true, .src = {0xA500000000000000ull}, .patd = All(0x7777),
     .want = {W(0x7777, 0, 0x7777, 0), W(0, 0x7777, 0, 0x7777)}, .srcS = 0},
    {.what = "BCOMPEN with BKGWREN writes D", .cmd = BLIT_SRCEN | BLIT_BCOMPEN | BLIT_PATDSEL | BLIT_BKGWREN,
     .count = 4, .pixel = true, .src = {0xA000000000000000ull}, .patd = All(0x7777), .dstd = All(0xD0D0),
     .want = {W(0x7777, 0xD0D0, 0x7777, 0xD0D0)}, .srcS = 0},
    {.what = "ZMODE 4 skips the pixel and its Z",
     .cmd = BLIT_PATDSEL | BLIT_DSTENZ | BLIT_DSTWRZ | Zmode(4), .count = 3, .pixel = true, .dst = {kDst0},
     .zram = {W(0x1000, 0x2000, 0x3000, 0x4444)}, .patd = All(0x5555), .srcz1 = All(0x2000),
     .want = {W(0x0F0F, 0x5555, 0x5555, 0xFF00)}, .wantZ = {W(0x1000, 0x2000, 0x2000, 0x4444)}},
    {.what = "ZMODE 4 with BKGWREN writes D and the destination Z",
     .cmd = BLIT_PATDSEL | BLIT_DSTWRZ | BLIT_BKGWREN | Zmode(4), .count = 2, .pixel = true, .dst = {kDst0},
     .patd = All(0x5555), .dstd = All(0xD0D0), .srcz1 = All(0x2000), .dstz = All(0x1000),
     .want = {W(0xD0D0, 0xD0D0, 0xF0F0, 0xFF00)}, .wantZ = {W(0x1000, 0x1000, 0, 0)}},
    {.what = "clipped-out pixels still step the intensities", .cmd = BLIT_PATDSEL | BLIT_GOURD | BLIT_CLIP_A1,
     .count = 4, .pixel = true, .patd = All(0x8810), .iinc = 0x00010000, .want = {W(0x8812, 0x8813, 0, 0)},
     .start = XY(-2, 0), .clip = XY(8, 1)},
    {.what = "DSTEN supplies D: S xor D", .cmd = BLIT_SRCEN | BLIT_DSTEN | BLIT_LFU(6), .count = 4, .pixel = true,
     .src = {kSrc0}, .dst = {kDst0}, .want = {kSrc0 ^ kDst0}},
    {.what = "without DSTEN D is B_DSTD", .cmd = BLIT_SRCEN | BLIT_LFU(6), .count = 4, .pixel = true,
     .src = {kSrc0}, .dst = {kDst0}, .dstd = All(0x00F0), .want = {kSrc0 ^ All(0x00F0)}},
    {.what = "ADDDSEL adds to D", .cmd = BLIT_SRCEN | BLIT_DSTEN | BLIT_ADDDSEL, .count = 2, .pixel = true,
     .src = {W(0x88FE, 0x0010, 0, 0)}, .dst = {W(0x0001, 0x00F8, 0x1111, 0x2222)},
     .want = {W(0x8800, 0x00FF, 0x1111, 0x2222)}},
};

TEST_F(BlitterTest, DataPathInPixelMode)
{
    for (const Case &c : kPixelCases)
        Check(c);
}

// ---- Data registers as programs write them --------------------------------------

// A program plotting single pixels writes only the first long of B_PATD and
// B_SRCZ1, the colour and Z in its low word; both engines take the pixel-mode
// pixel from there, at either parity of x, and the Z test sees that Z.
TEST_F(BlitterTest, PixelModePlotsTakeTheLowWordOfTheFirstLong)
{
    for (int fast : {0, 1}) {
        for (uint32_t x : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "fast=" << fast << " x=" << x);
            cxs.fastBlitter = fast;
            memset(jaguarMainRAM + kA1, 0, 0x20);
            SetRam16(kA1 + 8 + 2 * x, 0x0100);  // Z in front of the plot at x, x+1 behind
            Set(BLIT_A1_BASE, kA1);
            Set(BLIT_A1_FLAGS, Flags({.pitch = 1, .s = 4, .zoff = 1, .xmode = 1}));
            Set(BLIT_A1_PIXEL, XY(x, 0));
            Set(BLIT_A2_FLAGS, Flags({.s = 4, .xmode = 1}));  // governs B_SRCZ1 in the fast engine
            Set(BLIT_B_COUNT, XY(2, 1));
            BlitterWriteLong(kBlit + BLIT_B_PATD, 0x0000C87C, WHO_GPU);
            BlitterWriteLong(kBlit + BLIT_B_PATD + 4, 0, WHO_GPU);
            BlitterWriteLong(kBlit + BLIT_B_SRCZ1, 0x000000C8, WHO_GPU);
            BlitterWriteLong(kBlit + BLIT_B_SRCZ1 + 4, 0, WHO_GPU);
            Launch(BLIT_PATDSEL | BLIT_DSTENZ | BLIT_DSTWRZ | Zmode(1));
            EXPECT_EQ(Ram16(kA1 + 2 * x), 0) << "the nearer Z keeps the pixel";
            EXPECT_EQ(Ram16(kA1 + 8 + 2 * x), 0x0100);
            if (x < 3) {
                EXPECT_EQ(Ram16(kA1 + 2 * x + 2), 0xC87C);
                EXPECT_EQ(Ram16(kA1 + 8 + 2 * x + 2), 0x00C8);
            }
        }
    }
}

// The intensity registers feed the lanes the accurate engine writes in
// phrase mode: B_Ik shades pixel k, its colour from B_PATD's lane k.
TEST_F(BlitterTest, IntensityRegistersShadeTheirOwnPixels)
{
    SetHw64(BLIT_B_PATD, W(0x1100, 0x2200, 0x3300, 0x4400));
    for (uint32_t k = 0; k < 4; k++)
        BlitterWriteLong(kBlit + BLIT_B_I3 + 4 * (3 - k), (0x10u * (k + 1)) << 16, WHO_GPU);  // B_Ik
    Set(BLIT_A1_BASE, kA1);
    Set(BLIT_A1_FLAGS, Flags({.s = 4}));
    Set(BLIT_A1_PIXEL, 0);
    Set(BLIT_B_COUNT, XY(4, 1));
    Launch(BLIT_PATDSEL | BLIT_GOURD);
    EXPECT_EQ(Ram64(kA1), W(0x1110, 0x2220, 0x3330, 0x4440));
}

// ---- Bad input and the choices left open ---------------------------------------------

// Pixel size codes 6 and 7 are no sizes: nothing is written, in any mode,
// while the pointers move as at 32 bits per pixel.
TEST_F(BlitterTest, PixelSizesSixAndSevenWriteNothing)
{
    for (uint32_t s : {6u, 7u}) {
        for (uint32_t xmode : {0u, 1u}) {
            for (uint32_t cmd : {(uint32_t)BLIT_PATDSEL, BLIT_SRCEN | BLIT_LFU(12),
                                 BLIT_PATDSEL | BLIT_GOURD | BLIT_GOURZ | BLIT_DSTWRZ | BLIT_DCOMPEN,
                                 BLIT_SRCEN | BLIT_DSTEN | BLIT_BCOMPEN | BLIT_BKGWREN | BLIT_ADDDSEL}) {
                SCOPED_TRACE(testing::Message() << "s=" << s << " xmode=" << xmode << " cmd=" << std::hex << cmd);
                memset(jaguarMainRAM + kA1, 0x3C, 0x400);
                for (uint32_t i = 0; i < 0x100; i++)
                    jaguarMainRAM[kA2 + i] = (uint8_t)i;
                Set(BLIT_A1_BASE, kA1);
                Set(BLIT_A1_FLAGS, Flags({.s = s, .xmode = xmode}));
                Set(BLIT_A1_PIXEL, XY(1, 0));
                Set(BLIT_A2_BASE, kA2);
                Set(BLIT_A2_FLAGS, Flags({.s = 4, .xmode = xmode}));
                Set(BLIT_A2_PIXEL, 0);
                Set(BLIT_B_COUNT, XY(5, 2));
                SetHw64(BLIT_B_PATD, ~0ull);
                Launch(cmd);
                for (uint32_t i = 0; i < 0x400; i++)
                    ASSERT_EQ(jaguarMainRAM[kA1 + i], 0x3C) << i;
                // Pixel mode moves one pixel per write; phrase mode lands on
                // 32-bit phrase boundaries: 1 -> 2 -> 4 -> 6 for 5 pixels,
                // then 6 -> 8 -> 10 -> 12 (the count passes below zero).
                EXPECT_EQ(Get(BLIT_A1_PIXEL), xmode ? XY(11, 0) : XY(12, 0));
            }
        }
    }
}

// Below 8 bits per pixel a phrase write covers the pixels from the start to
// the end offset, bit by bit; the console's irregular byte enables at these
// depths are not modelled.
TEST_F(BlitterTest, WriteMasksBelowEightBits)
{
    struct MaskCase
    {
        uint32_t s, x;
        uint64_t want;
    };
    const MaskCase cases[] = {
        {2, 3, 0x000F000000000000ull},  // one nibble: pixel 3
        {2, 5, 0x00000F0000000000ull},  // pixel 5
        {1, 1, 0x3000000000000000ull},  // 2-bit pixel 1
        {0, 7, 0x0100000000000000ull},  // 1-bit pixel 7
        {0, 9, 0x0040000000000000ull},  // 1-bit pixel 9
    };
    for (const MaskCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "s=" << c.s << " x=" << c.x);
        memset(jaguarMainRAM + kA1, 0, 16);
        Set(BLIT_A1_BASE, kA1);
        Set(BLIT_A1_FLAGS, Flags({.s = c.s}));
        Set(BLIT_A1_PIXEL, XY(c.x, 0));
        Set(BLIT_B_COUNT, XY(1, 1));  // one pixel at an odd x: the count runs out
        SetHw64(BLIT_B_PATD, ~0ull);
        Launch(BLIT_PATDSEL);
        EXPECT_EQ(Ram64(kA1), c.want);
        EXPECT_EQ(Ram64(kA1 + 8), 0u);
        EXPECT_FALSE(BlitterIsHung());
    }
}

// Below 8 bits per pixel the data comparator compares each pixel's own bits
// with the pattern's at the same place (a byte holds several pixels).
TEST_F(BlitterTest, DataComparatorBelowEightBits)
{
    // 4 bits per pixel, pixel mode: source pixels 5, A, A, 5 against the
    // pattern 5 (for even pixels) and A (for odd ones) at the same place.
    jaguarMainRAM[kA2] = 0x5A;
    jaguarMainRAM[kA2 + 1] = 0xA5;
    jaguarMainRAM[kA1] = 0x00;
    jaguarMainRAM[kA1 + 1] = 0x00;
    Set(BLIT_A1_BASE, kA1);
    Set(BLIT_A1_FLAGS, Flags({.s = 2, .xmode = 1}));
    Set(BLIT_A1_PIXEL, 0);
    Set(BLIT_A2_BASE, kA2);
    Set(BLIT_A2_FLAGS, Flags({.s = 2, .xmode = 1}));
    Set(BLIT_A2_PIXEL, 0);
    Set(BLIT_B_COUNT, XY(4, 1));
    SetHw64(BLIT_B_PATD, 0x5A5A5A5A5A5A5A5Aull);
    Launch(BLIT_SRCEN | BLIT_DCOMPEN | BLIT_LFU(12));
    EXPECT_EQ(jaguarMainRAM[kA1], 0x00) << "pixels 0 and 1 match";
    EXPECT_EQ(jaguarMainRAM[kA1 + 1], 0xA5) << "pixels 2 and 3 match the pattern only at the other place";
    // The zero rule is for 8 and 16 bits per pixel only: a 0 pixel is written.
    jaguarMainRAM[kA1 + 1] = 0xFF;
    jaguarMainRAM[kA2 + 1] = 0xA0;
    Set(BLIT_A1_PIXEL, XY(3, 0));
    Set(BLIT_A2_PIXEL, XY(3, 0));
    Set(BLIT_B_COUNT, XY(1, 1));
    Launch(BLIT_SRCEN | BLIT_DCOMPEN | BLIT_LFU(12));
    EXPECT_EQ(jaguarMainRAM[kA1 + 1], 0xF0);
}

// At 32 bits per pixel only whole matching pixels are inhibited, and the
// zero rule does not apply.
TEST_F(BlitterTest, DataComparatorAtThirtyTwoBits)
{
    Case c{.what = "32 bpp", .cmd = BLIT_SRCEN | BLIT_DCOMPEN | BLIT_LFU(12), .count = 2,
           .src = {0x1234567800000000ull}, .dst = {~0ull}, .patd = 0x1234567812345600ull, .srcS = 5, .dstS = 5};
    RunCase(c);
    EXPECT_EQ(Ram64(kA1), 0xFFFFFFFF00000000ull);
}

}  // namespace
