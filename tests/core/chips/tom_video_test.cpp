// TOM's half-line output into a frame of its own: colour tables, geometry,
// the output window and row mapping, borders, the renderers' front, the
// five pixel formats, interlace, the light-gun latch, internal resolution
// and the guards that keep every write inside the frame.
#include "chips/shadowfb.h"
#include "chips/tom_video.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/op_lists.h"
#include "machine/perf_iface.h"

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

using namespace machinetest;
using namespace oplist;

namespace {

constexpr uint32_t kMark = 0x00ABCDEF;
constexpr uint32_t kFramePixels = 1024 * 512;  // 1x
constexpr uint32_t kGuard = 4096;              // marked pixels past the frame
constexpr uint16_t kBord1 = 0x1122, kBord2 = 0x0033;
constexpr uint32_t kBorder = 0xFF221133;  // red $22, green $11, blue $33
constexpr uint16_t kVmodeReset = 0x06C1;  // video on, CRY, BGEN, PWIDTH 3

class TomVideoTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        InitializeEventList();
        TOMReset();
        memset(jaguarMainRAM, 0, 0x40000);
        frame.assign(4 * kFramePixels + kGuard, kMark);
        JaguarSetScreenBuffer(frame.data());
        SetReg(TOM_BORD1, kBord1);
        SetReg(TOM_BORD2, kBord2);
        SetReg(TOM_VMODE, kVmodeReset);  // a word write: the geometry follows
        JaguarSetScreenPitch(tomWidth);
        tomSkipVideoPresent = 0;
    }

    void TearDown() override
    {
        ShadowHiresSetN(1);
        cxPerfActive = 0;
        JaguarSetScreenBuffer(nullptr);
        MachineTest::TearDown();
    }

    static void SetReg(uint32_t offset, uint16_t v) { TOMWriteWord(0xF00000 + offset, v, WHO_M68K); }
    static void SetMode(uint16_t vmode)
    {
        SetReg(TOM_VMODE, vmode);
        JaguarSetScreenPitch(tomWidth * (shadowHiresN > 1 ? 2 : 1));
    }

    // Half-lines 1 to VP of one field, then half-line 0 of the next, as the
    // field loop hands them over.
    static void RunField(uint32_t field = 0)
    {
        const uint32_t vp = TomWord(0xF0003E);
        for (uint32_t hl = 1; hl <= vp; hl++)
            TOMExecHalfline((uint16_t)(field << 11 | hl), 1);
        TOMExecHalfline((uint16_t)((field ^ 1) << 11), 1);
    }

    uint32_t Pixel(uint32_t x, uint32_t row) const { return frame[(size_t)row * screenPitch + x]; }
    bool RowTouched(uint32_t row) const
    {
        for (uint32_t x = 0; x < screenPitch; x++)
            if (Pixel(x, row) != kMark)
                return true;
        return false;
    }
    // Rows 0..n-1 with any pixel written.
    std::vector<uint32_t> TouchedRows(uint32_t rows) const
    {
        std::vector<uint32_t> out;
        for (uint32_t r = 0; r < rows; r++)
            if (RowTouched(r))
                out.push_back(r);
        return out;
    }
    bool GuardIntact(size_t framePixels) const
    {
        for (size_t i = framePixels; i < frame.size(); i++)
            if (frame[i] != kMark)
                return false;
        return true;
    }

    // A bitmap object on every line from half-line 0, followed by a stop:
    // its height counts the walks that drew bitmaps.
    static void PutCountingObject(uint32_t height)
    {
        Header h;
        h.height = height;
        h.link = 0x800;
        h.data = 0x10000;
        Layout l;
        l.xpos = 700;
        l.dwidth = 0;  // the same line every time
        PutBitmap(0x1000, h, l);
        Put(0x800, Stop(false));
        SetOLP(0x1000);
    }
    static uint32_t ObjectHeight() { return (uint32_t)(oplist::Get(0x1000) >> 14) & 0x3FF; }

    std::vector<uint32_t> frame;
};

uint32_t Crc(const void *data, size_t bytes) { return (uint32_t)crc32(0, (const Bytef *)data, (uInt)bytes); }

// ---------------------------------------------------------------------------
// Colour tables

TEST_F(TomVideoTest, ColourTablesHoldTheirKnownValues)
{
    EXPECT_EQ(CRY16ToRGB32[0x00FF], 0xFF0000FEu);  // blue (FF x FF) >> 8
    EXPECT_EQ(CRY16ToRGB32[0x0000], 0xFF000000u);
    EXPECT_EQ(MIX16ToRGB32[0x0000], 0xFF000000u);
    EXPECT_EQ(MIX16ToRGB32[0x0001], RGB16ToRGB32[0x0001]);
    EXPECT_EQ(MIX16ToRGB32[0x00FE], CRY16ToRGB32[0x00FE]);
    EXPECT_EQ(RGB16ToRGB32[0xF800], 0xFFF80000u);  // red bits 15-11
    EXPECT_EQ(RGB16ToRGB32[0x07C0], 0xFF0000F8u);  // blue bits 10-6
    EXPECT_EQ(RGB16ToRGB32[0x003F], 0xFF00FC00u);  // green bits 5-0
    // Row 8 of redcv keeps its two odd entries.
    EXPECT_EQ(redcv[0x8C], 0x0F);
    EXPECT_EQ(redcv[0x8F], 0x07);
    // Red 8, cyan 8 (index $88), intensity $80: F7, FF, E6 each halved.
    EXPECT_EQ(CRY16ToRGB32[0x8880], 0xFF7B7F73u);
}

// CRC-32 of each table (the 64K tables as little-endian longs), worked out
// from the tables' printed values by a separate script.
TEST_F(TomVideoTest, TableHashesGuardTheData)
{
    EXPECT_EQ(Crc(redcv, 256), 0xAA1E010Au);
    EXPECT_EQ(Crc(greencv, 256), 0x50A34BA0u);
    EXPECT_EQ(Crc(bluecv, 256), 0xFA6F098Au);
    std::vector<uint8_t> le(65536 * 4);
    const struct { const char *name; const uint32_t *table; uint32_t crc; } tables[] = {
        {"CRY", CRY16ToRGB32, 0xED2DD46Eu}, {"RGB", RGB16ToRGB32, 0x4245856Eu}, {"MIX", MIX16ToRGB32, 0xABD928DAu}};
    for (const auto &t : tables) {
        for (uint32_t i = 0; i < 65536; i++)
            PutLE32(le.data() + 4 * i, t.table[i]);
        EXPECT_EQ(Crc(le.data(), le.size()), t.crc) << t.name;
    }
}

TEST_F(TomVideoTest, FullPrecisionCryMatchesTheTableWithoutAFraction)
{
    for (uint32_t i = 0; i < 65536; i++)
        ASSERT_EQ(ShadowFBCryRGB((uint16_t)i, 0), CRY16ToRGB32[i] & 0xFFFFFF) << std::hex << i;
    // Intensity $FE plus a fraction just below one: blue (FF x $FEFFFF) >> 24.
    EXPECT_EQ(ShadowFBCryRGB(0x00FE, 0), 0x0000FDu);
    EXPECT_EQ(ShadowFBCryRGB(0x00FE, 0xFFFF), 0x0000FEu);
}

// ---------------------------------------------------------------------------
// Geometry, window and borders

TEST_F(TomVideoTest, NtscResetRegistersGiveRows0To239WithThreeBorderRows)
{
    SetReg(TOM_BG, 0x00FF);
    PutCountingObject(1000);
    RunField();
    EXPECT_EQ(tomWidth, 352u);
    EXPECT_EQ(tomHeight, 240u);
    const std::vector<uint32_t> rows = TouchedRows(512);
    ASSERT_EQ(rows.size(), 240u);
    EXPECT_EQ(rows.front(), 0u);
    EXPECT_EQ(rows.back(), 239u);
    EXPECT_EQ(TOMGetWrittenRowExtent(), 240u);
    // Half-lines 32-36 lie above VDB ($26): border only.
    for (uint32_t r = 0; r < 3; r++)
        for (uint32_t x = 0; x < 352; x++)
            ASSERT_EQ(Pixel(x, r), kBorder) << r << " " << x;
    // The list runs on the even half-lines 38-516: 240 walks.
    EXPECT_EQ(1000 - ObjectHeight(), 240u);
    // HDB1 $CB: (203 - 125) / 4 = 19 border pixels; HDE $681 with HP $34C
    // ends the picture at (641 + 845 - 125) / 4 = 340.
    for (uint32_t r : {3u, 120u, 239u}) {
        EXPECT_EQ(Pixel(18, r), kBorder) << r;
        EXPECT_EQ(Pixel(19, r), 0xFF0000FEu) << r;
        EXPECT_EQ(Pixel(339, r), 0xFF0000FEu) << r;
        EXPECT_EQ(Pixel(340, r), kBorder) << r;
        EXPECT_EQ(Pixel(351, r), kBorder) << r;
    }
}

TEST_F(TomVideoTest, PalResetRegistersGive256Rows)
{
    cxs.ntsc = 0;
    TOMReset();
    SetReg(TOM_VMODE, kVmodeReset);
    JaguarSetScreenPitch(tomWidth);
    RunField();
    EXPECT_EQ(tomWidth, 1380u / 4);
    EXPECT_EQ(TouchedRows(512).size(), 256u);  // half-lines 67-578
    EXPECT_EQ(TOMGetWrittenRowExtent(), 256u);
}

struct WidthCase
{
    bool ntsc;
    uint32_t pwidth;
    uint32_t width;
};

TEST_F(TomVideoTest, WidthFollowsThePixelClock)
{
    const WidthCase cases[] = {{true, 0, 1024}, {true, 1, 704}, {true, 3, 352}, {true, 7, 352},
                               {false, 3, 345}, {false, 7, 344}, {false, 4, 276}};
    for (const WidthCase &c : cases) {
        cxs.ntsc = c.ntsc;
        SetReg(TOM_VMODE, (uint16_t)((kVmodeReset & ~0x0E00) | c.pwidth << 9));
        EXPECT_EQ(tomWidth, c.width) << c.ntsc << " " << c.pwidth;
    }
}

struct BottomCase
{
    const char *name;
    bool ntsc;
    uint16_t vdb, vde, vp;
    uint32_t bottom;
    uint32_t firstRowHalfline;  // half-line of row 0 (the top, rounded up to even)
};

class BottomTest : public TomVideoTest, public ::testing::WithParamInterface<BottomCase>
{
};

TEST_P(BottomTest, WindowFromTheVerticalRegisters)
{
    const BottomCase &c = GetParam();
    cxs.ntsc = c.ntsc;
    SetTomWord(0xF00046, c.vdb);
    SetTomWord(0xF00048, c.vde);
    SetTomWord(0xF0003E, c.vp);
    EXPECT_EQ(TOMGetBottomVisible(), c.bottom);
    // The first half-line that writes a row is the first even one from the top.
    for (uint32_t hl = 0; hl < c.firstRowHalfline && hl <= c.vp; hl += 2)
        TOMExecHalfline((uint16_t)hl, 1);
    EXPECT_EQ(tomRowsWrittenCur, 0u);
    TOMExecHalfline((uint16_t)c.firstRowHalfline, 1);
    EXPECT_EQ(tomRowsWrittenCur, 1u);
}

const BottomCase kBottomCases[] = {
    {"NtscReset", true, 0x26, 0x206, 0x20B, 511, 32},
    {"PalReset", false, 0x26, 0x206, 0x26F, 579, 68},
    {"VdeZero", true, 0x40, 0, 0x20B, 511, 64},
    {"VpBelowVde", true, 0x40, 0x7FF, 0x20B, 511, 64},
    {"OwnWindow", true, 0x40, 0x1C0, 0x20B, 0x1C0, 64},
    {"VdbZeroUsesTheDefaultTop", true, 0, 0x100, 0x20B, 0x100, 32},
    {"VpBelowVdbUsesTheDefaultTop", true, 0x60, 0x50, 0x51, 0x50, 32},
    {"StartPastLimitFallsBack", true, 0x60, 0x50, 0x20B, 511, 0x60},
    {"PalOwnWindow", false, 0x50, 0x200, 0x26F, 0x200, 0x50},
};

INSTANTIATE_TEST_SUITE_P(Windows, BottomTest, ::testing::ValuesIn(kBottomCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TomVideoTest, VdeBeyondVpWalksTheLastLinesWithoutBitmaps)
{
    SetReg(TOM_VDE, 0x7FF);
    PutCountingObject(1000);
    RunField();
    // Bitmaps are drawn on the even half-lines 0-510; 512-522 walk the list
    // without them and draw nothing.
    EXPECT_EQ(1000 - ObjectHeight(), 256u);
    EXPECT_EQ(TouchedRows(512).size(), 240u);
}

struct FrontCase
{
    const char *name;
    uint16_t hdb1;
    uint32_t pwidth;
    uint32_t border;  // border pixels at the left
    uint32_t source;  // line-buffer position of the first drawn pixel
};

class FrontTest : public TomVideoTest, public ::testing::WithParamInterface<FrontCase>
{
};

// The line buffer holds its position in every word, shown through RGB16
// so that the position can be read back from the pixel.
TEST_P(FrontTest, StartBorderAndSource)
{
    const FrontCase &c = GetParam();
    SetMode((uint16_t)(0x0006 | c.pwidth << 9));  // RGB16, no BGEN
    SetReg(TOM_HDB1, c.hdb1);
    SetReg(TOM_HDE, 0);  // no right border
    for (int32_t x = 0; x < 720; x++)
        SetLine(x, (uint16_t)(x << 6));  // blue bits 10-6 ... and up
    TOMExecHalfline(40, 1);
    const uint32_t mult = c.pwidth == 7 ? 2 : 1;
    for (uint32_t x = 0; x < c.border; x++)
        ASSERT_EQ(Pixel(x, 4), kBorder) << x;
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t x = c.border + k;
        EXPECT_EQ(Pixel(x, 4), RGB16ToRGB32[(uint16_t)((c.source + k / mult) << 6)]) << x;
    }
}

const FrontCase kFrontCases[] = {
    {"TenBorderPixels", 125 + 40, 3, 10, 0},
    {"AtTheEdge", 125, 3, 0, 0},
    {"WidePixelsDoubleTheBorder", 125 + 80, 7, 20, 0},
    {"LeftOfTheEdgeClips", 125 - 8, 3, 0, 2},
    {"LeftOfTheEdgeWide", 125 - 16, 7, 0, 2},
    {"TruncatesTowardsZero", 125 - 3, 3, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Fronts, FrontTest, ::testing::ValuesIn(kFrontCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TomVideoTest, WidePixelsAreWrittenTwice)
{
    for (bool ntsc : {true, false}) {
        cxs.ntsc = ntsc;
        SetMode(0x0E00);  // CRY, PWIDTH 7
        EXPECT_EQ(tomWidth, ntsc ? 352u : 344u);
        SetReg(TOM_HDB1, (uint16_t)TOMLeftEdge());
        SetReg(TOM_HDE, 0);
        for (int32_t x = 0; x < 720; x++)
            SetLine(x, (uint16_t)(0x0010 + x));
        std::fill(frame.begin(), frame.end(), kMark);
        TOMExecHalfline(ntsc ? 40 : 76, 1);
        for (uint32_t x = 0; x < tomWidth; x++)
            ASSERT_EQ(Pixel(x, 4), CRY16ToRGB32[0x0010 + x / 2]) << x;
        EXPECT_EQ(Pixel(tomWidth, 4), kMark);
    }
}

// ---------------------------------------------------------------------------
// Pixel formats

struct ModeCase
{
    const char *name;
    uint16_t vmode;
    uint16_t bg;
    uint32_t x;      // first pixel from the line buffer
    uint32_t pixel;  // its colour
};

class ModeTest : public TomVideoTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ModeTest, BackgroundThroughEachRenderer)
{
    const ModeCase &c = GetParam();
    SetMode(c.vmode);
    SetReg(TOM_BG, c.bg);
    TOMExecHalfline(40, 1);
    EXPECT_EQ(Pixel(c.x, 4), c.pixel);
    EXPECT_EQ(Pixel(c.x + 100, 4), c.pixel);
    if (c.x > 0) {
        EXPECT_EQ(Pixel(c.x - 1, 4), kBorder);
    }
    EXPECT_EQ(Pixel(351, 4), kBorder);  // the right border applies to every mode
}

const ModeCase kModeCases[] = {
    {"Cry", 0x0681, 0x00FF, 19, 0xFF0000FE},
    {"Rgb16", 0x0687, 0xF800, 19, 0xFFF80000},
    {"Direct", 0x0685, 0x8000, 0, 0x00004000},
    {"MixedRgb", 0x0781, 0x0001, 19, 0xFF000400},
    {"MixedCry", 0x0781, 0x00FE, 19, 0xFF0000FD},  // bit 0 clear: CRY
    // Two 16-bit BG words make one 32-bit pixel: g $12, r $34, -, b $34.
    {"TwentyFourBit", 0x0683, 0x1234, 19, 0xFF341234},
    {"VarmodTwentyFourBit", 0x0783, 0x1234, 19, 0xFF341234},
    {"VarmodRgb16", 0x0787, 0xF800, 19, 0xFFF80000},
};

INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::ValuesIn(kModeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TomVideoTest, DirectModeAtPwidthSevenWritesEachWordTwice)
{
    SetMode(0x0E04);  // direct 16-bit, PWIDTH 7
    SetReg(TOM_HDE, 0);
    for (int32_t x = 0; x < 720; x++)
        SetLine(x, (uint16_t)(0x8000 + 2 * x));
    TOMExecHalfline(40, 1);
    for (uint32_t x = 0; x < 352; x++)
        ASSERT_EQ(Pixel(x, 4), 0x4000u + x / 2) << x;
}

// ---------------------------------------------------------------------------
// Fields, counters and the frame

TEST_F(TomVideoTest, InterlacedFieldsFillAlternateRows)
{
    SetReg(TOM_VP, 0x20A);  // even: interlaced
    SetReg(TOM_BG, 0x00FF);
    RunField(0);
    const std::vector<uint32_t> first = TouchedRows(512);
    ASSERT_FALSE(first.empty());
    for (uint32_t r : first)
        ASSERT_EQ(r % 2, 1u) << r;  // field 0: odd rows
    EXPECT_EQ(first.front(), 1u);   // half-line 32, one below the top
    SetReg(TOM_BG, 0x0080);
    RunField(1);
    for (uint32_t r : first)
        ASSERT_EQ(Pixel(100, r), r < 6 ? kBorder : 0xFF0000FEu) << r;  // untouched by field 1
    EXPECT_EQ(Pixel(100, 0), kBorder);
    EXPECT_EQ(Pixel(100, 6), 0xFF00007Fu);  // field 1, half-line 38: the list's first line
    // Each field writes 240 rows and the extent is the larger of the last two.
    EXPECT_EQ(TOMGetWrittenRowExtent(), 480u);
}

TEST_F(TomVideoTest, RowExtentIsTheLargerOfTheLastTwoFields)
{
    const struct { uint16_t vp; uint32_t extent; } steps[] = {
        {0x20B, 240},  // 240
        {0x1DF, 240},  // 224 rows (half-lines 32-478); the field before had 240
        {0x1DF, 224},
        {0x20B, 240},
    };
    for (const auto &s : steps) {
        SetReg(TOM_VP, s.vp);
        RunField();
        EXPECT_EQ(TOMGetWrittenRowExtent(), s.extent) << std::hex << s.vp;
    }
}

TEST_F(TomVideoTest, SkippedPresentationCountsRowsAndWalksTheList)
{
    tomSkipVideoPresent = 1;
    PutCountingObject(1000);
    RunField();
    EXPECT_TRUE(TouchedRows(512).empty());
    EXPECT_TRUE(GuardIntact(0));
    EXPECT_EQ(TOMGetWrittenRowExtent(), 240u);
    EXPECT_EQ(1000 - ObjectHeight(), 240u);
}

TEST_F(TomVideoTest, NoGeometryWritesNoPixel)
{
    TOMReset();  // tomWidth 0 until a timing register is written
    ASSERT_EQ(tomWidth, 0u);
    JaguarSetScreenPitch(352);
    RunField();
    EXPECT_TRUE(GuardIntact(0));
    EXPECT_EQ(TOMGetWrittenRowExtent(), 240u);
}

TEST_F(TomVideoTest, HalflineFlagInHc)
{
    const struct { uint16_t hp; uint32_t hl; uint16_t hc; } cases[] = {
        {0x34C, 1, 0x5A6},  // $400 | 845 >> 1
        {0x34C, 2, 0},
        {0, 3, 0x400},
        {0x001, 5, 0x401},
    };
    for (const auto &c : cases) {
        SetReg(TOM_HP, c.hp);
        TOMExecHalfline((uint16_t)c.hl, 1);
        EXPECT_EQ(TOMGetHC(), c.hc) << c.hl;
    }
}

TEST_F(TomVideoTest, PerformanceSlotFiveBracketsEvenHalflines)
{
    memset(cxPerfEnterCalls, 0, sizeof cxPerfEnterCalls);
    memset(cxPerfLeaveCalls, 0, sizeof cxPerfLeaveCalls);
    RunField();  // counters off
    EXPECT_EQ(cxPerfEnterCalls[5], 0u);
    cxPerfActive = 1;
    RunField();
    EXPECT_EQ(cxPerfEnterCalls[5], 0x20Bu / 2 + 1);  // half-lines 2 .. 522 and 0
    EXPECT_EQ(cxPerfLeaveCalls[5], cxPerfEnterCalls[5]);
}

// ---------------------------------------------------------------------------
// Light gun

TEST_F(TomVideoTest, LightgunLatchesOnItsHalfline)
{
    const struct { int32_t x, y; uint32_t hl; bool latched; uint16_t lph, lpv; } cases[] = {
        {10, 20, 31 + 40, true, 125 + 40, 71},
        {10, 20, 72, false, 0, 0},          // another half-line
        {1000, 0, 31, true, 0x7FF, 31},     // LPH saturates
        {-1, 20, 71, false, 0, 0},          // off to the left
        {10, -1, 29, false, 0, 0},
        {0, 1100, 31 + 2200, false, 0, 0},  // below half-line $7FF
    };
    for (const auto &c : cases) {
        SetTomWord(0xF00008, 0);
        SetTomWord(0xF0000A, 0);
        TOMLightgunLatch(c.hl, c.x, c.y);
        EXPECT_EQ(TOMReadWord(0xF00008, WHO_M68K), c.latched ? c.lph : 0) << c.x << "," << c.y;
        EXPECT_EQ(TOMReadWord(0xF0000A, WHO_M68K), c.latched ? c.lpv : 0) << c.x << "," << c.y;
    }
    // With no gun attached the half-lines leave both registers alone.
    SetTomWord(0xF00008, 0x1234);
    RunField();
    EXPECT_EQ(TomWord(0xF00008), 0x1234);
}

// ---------------------------------------------------------------------------
// Internal resolution

struct HiresCase
{
    const char *name;
    uint16_t vmode;
};

class HiresTest : public TomVideoTest, public ::testing::WithParamInterface<HiresCase>
{
};

// Without sub-samples in the line planes every 1x pixel becomes a 2 x 2
// block of the same colour, borders included.
TEST_P(HiresTest, EveryPixelBecomesATwoByTwoBlock)
{
    const HiresCase &c = GetParam();
    auto fill = [] {
        for (int32_t x = 0; x < 720; x++)
            SetLine(x, (uint16_t)(0x1357 * x + 0x0101));
    };
    SetMode(c.vmode & 0xFF7F);  // no BGEN: the line buffer's own words
    fill();
    TOMExecHalfline(40, 1);
    TOMExecHalfline(34, 1);  // a border row
    const uint32_t w = tomWidth;
    std::vector<uint32_t> one(frame.begin(), frame.begin() + 5 * w);

    std::fill(frame.begin(), frame.end(), kMark);
    ShadowHiresSetN(2);
    ASSERT_TRUE(shadowHiresActive);
    SetMode(c.vmode & 0xFF7F);
    ASSERT_EQ(screenPitch, 2 * w);
    fill();
    TOMExecHalfline(40, 1);
    TOMExecHalfline(34, 1);
    uint32_t wrong = 0;
    for (uint32_t r : {1u, 4u})
        for (uint32_t x = 0; x < w; x++)
            for (uint32_t s = 0; s < 2; s++)
                for (uint32_t cc = 0; cc < 2; cc++)
                    wrong += frame[(size_t)(2 * r + s) * 2 * w + 2 * x + cc] != one[(size_t)r * w + x];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(frame[(size_t)10 * 2 * w], kMark);  // row 5 untouched
}

// Sub-samples change only the blocks of the pixels that have them; every
// other pixel stays box-replicated.
// Sub-samples are drawn in the plain CRY modes only.
class HiresSampleTest : public HiresTest
{
};

TEST_P(HiresSampleTest, SubSamplesChangeOnlyTheirOwnPixels)
{
    const HiresCase &c = GetParam();
    const uint32_t samples[4] = {0x00FF, 0x88FF, 0xF0FF, 0x0F80};
    ShadowHiresSetN(2);
    SetMode(c.vmode & 0xFF7F);
    auto render = [&](bool withSamples) {
        std::fill(frame.begin(), frame.end(), kMark);
        for (uint32_t x = 0; x < 720; x++) {
            const uint16_t w = (uint16_t)(0x1357 * x + 0x0101);
            SetLine((int32_t)x, w);
            if (withSamples && x % 3 == 0)
                ShadowHiresStoreCryBlock(0x10000 + 2 * x, w, samples);
            ShadowHiresLineFromRAM(x, 0x10000 + 2 * x, w);
        }
        TOMExecHalfline(40, 1);
        return frame;
    };
    const std::vector<uint32_t> box = render(false);
    const std::vector<uint32_t> fine = render(true);
    uint32_t changed = 0, foreign = 0;
    for (size_t i = 0; i < box.size(); i++) {
        if (box[i] == fine[i])
            continue;
        changed++;
        bool fromSample = false;
        for (uint32_t smp : samples)
            fromSample |= fine[i] == CRY16ToRGB32[smp];
        foreign += !fromSample;
    }
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(foreign, 0u) << "a changed pixel that is not a sub-sample";
}

const HiresCase kHiresCases[] = {
    {"Cry", 0x0681}, {"CryWide", 0x0E81}, {"Rgb16", 0x0687}, {"Rgb16Wide", 0x0E87},
    {"TwentyFourBit", 0x0683}, {"Direct", 0x0685}, {"DirectWide", 0x0E85}, {"Mixed", 0x0781},
};

INSTANTIATE_TEST_SUITE_P(Modes, HiresTest, ::testing::ValuesIn(kHiresCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(CryModes, HiresSampleTest, ::testing::Values(kHiresCases[0], kHiresCases[1]),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Hostile registers

TEST_F(TomVideoTest, RowsBeyond511AreNeverWritten)
{
    // Interlaced with a window down to half-line 1054: rows up to 1023.
    SetReg(TOM_VP, 0x7FE);
    SetReg(TOM_VDE, 0x7FD);
    SetMode(0x0081);  // CRY, PWIDTH 1: 1024 pixels, so row 512 starts at the end
    ASSERT_EQ(tomWidth, 1024u);
    RunField(0);
    RunField(1);
    EXPECT_TRUE(GuardIntact(kFramePixels));
    EXPECT_TRUE(RowTouched(511));
    EXPECT_EQ(TOMGetWrittenRowExtent(), 512u);
}

// A pitch wider than the frame (the core never sets one) drops the rows
// that would end past it and keeps the others.
TEST_F(TomVideoTest, RowsEndingPastTheFrameAreDropped)
{
    SetReg(TOM_VP, 0x7FE);
    SetReg(TOM_VDE, 0x7FD);
    SetMode(0x0081);
    JaguarSetScreenPitch(1100);
    RunField(0);
    EXPECT_TRUE(GuardIntact(kFramePixels));
    EXPECT_TRUE(RowTouched(475));  // ends at 475 x 1100 + 1024 < 1024 x 512
    EXPECT_FALSE(RowTouched(477));  // field 0 writes the odd rows
}

TEST_F(TomVideoTest, SourceReadsStopAtTheEndOfTomRam)
{
    SetMode(0x0087);  // RGB16, PWIDTH 1: 1024 pixels wide
    SetReg(TOM_HDE, 0);
    for (uint32_t o = TOM_LINE_BUFFER; o < TOM_RAM_SIZE; o += 2)
        SetBE16(tomRam8 + o, (uint16_t)o);
    // (HDB1 - 125) as a 16-bit value is -5000: the row starts at position
    // 5000, leaving 120 pixels up to the end of TOM RAM.
    SetTomWord(0xF00038, (uint16_t)(125 - 5000));
    TOMExecHalfline(40, 1);
    for (uint32_t x = 0; x < 120; x++)
        ASSERT_EQ(Pixel(x, 4), RGB16ToRGB32[(uint16_t)(TOM_LINE_BUFFER + 2 * (5000 + x))]) << x;
    EXPECT_EQ(Pixel(120, 4), kMark);

    // 24-bit pixels: 2560 of them; -2500 leaves 60.
    SetMode(0x0083);
    SetReg(TOM_HDE, 0);
    SetTomWord(0xF00038, (uint16_t)(125 - 2500));
    TOMExecHalfline(42, 1);
    EXPECT_NE(Pixel(59, 5), kMark);
    EXPECT_EQ(Pixel(60, 5), kMark);

    // At or past the end nothing is drawn.
    SetTomWord(0xF00038, (uint16_t)(125 - 2560));
    TOMExecHalfline(44, 1);
    EXPECT_FALSE(RowTouched(6));
}

// Random register values, pitch and resolution never write past the
// 1024 x 512 x N^2 frame.
TEST_F(TomVideoTest, NoRegisterCombinationWritesOutsideTheFrame)
{
    std::mt19937 rng(17);
    const uint32_t regs[] = {TOM_VMODE, TOM_HP, TOM_HDB1, TOM_HDE, TOM_VP, TOM_VDB, TOM_VDE};
    for (int round = 0; round < 300; round++) {
        const uint32_t n = round < 150 ? 1 : 2;  // the 1x rounds first: 2x may use the whole buffer
        ShadowHiresSetN((int)n);
        cxs.ntsc = (rng() & 2) != 0;
        for (uint32_t r : regs)
            SetTomWord(0xF00000 + r, (uint16_t)rng());
        TOMUpdateGeometry();
        JaguarSetScreenPitch(rng() % (1100 * n + 1));  // the core never sets more than 1024 x N
        const uint32_t vp = TomWord(0xF0003E) & 0x7FF;
        for (uint32_t k = 0; k < 64; k++)
            TOMExecHalfline((uint16_t)(rng() % (vp + 1) | (rng() & 0x800)), 1);
        ASSERT_TRUE(GuardIntact(n * n * kFramePixels)) << "round " << round;
    }
}

}  // namespace
