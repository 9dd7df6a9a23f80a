// Whole fields through retro_run: a synthetic picture (background, a 16-bit
// CRY bitmap and an 8-bit CLUT bitmap) in each of the five video modes, the
// geometry report that follows TOM, and stale rows below a shrunk picture.
#include "chips/tom_video.h"
#include "tests/support/frame_crc.h"
#include "tests/support/frame_png.h"
#include "tests/support/libretro_fixture.h"
#include "tests/support/op_lists.h"

#include <filesystem>
#include <string>
#include "tests/support/test_paths.h"

using namespace libretrotest;
using namespace machinetest;
using namespace oplist;

namespace {

constexpr uint32_t kPictureList = 0x10000;
constexpr uint32_t kCryData = 0x20000;   // 64 x 96 16-bit pixels
constexpr uint32_t kClutData = 0x30000;  // 128 x 64 8-bit indices
constexpr uint16_t kPictureBG = 0x4460;         // a dim CRY blue-green

class TomPictureTest : public LibretroTest
{
protected:
    static void Reg(uint32_t offset, uint16_t v) { TOMWriteWord(0xF00000 + offset, v, WHO_M68K); }

    static uint16_t CryPixel(uint32_t x, uint32_t y)
    {
        return (uint16_t)(((x / 4) & 0xF) << 12 | ((y / 6) & 0xF) << 8 | (0x40 + 2 * y));
    }

    // A bitmap object of 16 phrases per line, linked to the next 32 bytes on.
    static void PutObject(uint32_t at, uint32_t ypos, uint32_t height, uint32_t data, int32_t xpos, uint32_t depth)
    {
        Header h;
        h.ypos = ypos;
        h.height = height;
        h.link = at + 0x20;
        h.data = data;
        Layout l;
        l.xpos = xpos;
        l.depth = depth;
        l.dwidth = l.iwidth = 16;
        PutBitmap(at, h, l);
    }

    // The object list: the CRY bitmap from half-line 60 at x 40, the CLUT
    // bitmap from half-line 120 at x 150, then a stop object.
    static void BuildField(uint16_t vmode)
    {
        for (uint32_t y = 0; y < 96; y++)
            for (uint32_t x = 0; x < 64; x++)
                SetBE16(jaguarMainRAM + kCryData + 128 * y + 2 * x, CryPixel(x, y));
        for (uint32_t y = 0; y < 64; y++)
            for (uint32_t x = 0; x < 128; x++)
                jaguarMainRAM[kClutData + 128 * y + x] = (uint8_t)((x / 8) << 4 | (y / 4));
        // CLUT: cyan from the high nibble, red from the low, intensity $C0;
        // odd entries have bit 0 set, shown as RGB16 in the mixed mode.
        for (uint32_t i = 0; i < 256; i++)
            Reg(TOM_CLUT + 2 * i, (uint16_t)(i << 8 | 0xC0 | (i & 1)));

        PutObject(kPictureList, 60, 96, kCryData, 40, 4);  // 16 phrases: 64 pixels
        PutObject(kPictureList + 0x20, 120, 64, kClutData, 150, 3);  // 128 pixels
        Put(kPictureList + 0x40, Stop(false));
        SetOLP(kPictureList);

        Reg(TOM_BG, kPictureBG);
        Reg(TOM_VMODE, vmode);  // and the geometry with it
    }

    uint32_t Pixel(uint32_t x, uint32_t y) const { return videoBuffer[(size_t)y * game_width + x]; }
};

struct PictureCase
{
    const char *name;
    uint16_t vmode;
    uint32_t crc;
};

class SyntheticFieldTest : public TomPictureTest, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P(SyntheticFieldTest, FrameMatchesItsCommittedHash)
{
    const PictureCase &c = GetParam();
    START_WITH_CART();
    BuildField(c.vmode);
    retro_run();
    ASSERT_EQ(game_width, 352u);
    ASSERT_EQ(game_height, 240u);

    std::filesystem::create_directories(testpaths::kTestPictures);
    const std::string png = std::string(testpaths::kTestPictures) + "/field_" + c.name + ".png";
    EXPECT_TRUE(WriteFramePng(png)) << png;
    EXPECT_EQ(FrameCRC(), c.crc) << std::hex << FrameCRC() << " (picture: " << png << ")";

    // Row 20 comes from half-line 72: line 6 of the CRY bitmap, whose pixel
    // 5 sits at line-buffer position 45, 19 border pixels in.
    if (c.vmode == 0x06C1) {
        EXPECT_EQ(Pixel(19 + 45, 20), CRY16ToRGB32[CryPixel(5, 6)]);
        EXPECT_EQ(Pixel(19 + 30, 20), CRY16ToRGB32[kPictureBG]);
        EXPECT_EQ(Pixel(5, 20), 0xFF000000u);  // left border, BORD1/2 zero
        // Row 60 (half-line 152): line 16 of the CLUT bitmap, pixel 17 has
        // index $24, shown as CRY $24C0.
        EXPECT_EQ(Pixel(19 + 150 + 17, 60), CRY16ToRGB32[0x24C0]);
    }
    if (c.vmode == 0x06C5) {  // direct: no border, position = column
        EXPECT_EQ(Pixel(45, 20), (uint32_t)CryPixel(5, 6) >> 1);
    }
}

// Hashes taken once the PNGs were checked by eye: the two bitmaps on the
// background inside black borders; at 24 bits two line-buffer words make a
// pixel, so the objects show at half the width; the direct mode starts at
// column 0 without a border; the mixed mode shows the odd CLUT entries of
// the second bitmap as RGB16 stripes.
const PictureCase kPictureCases[] = {
    {"cry", 0x06C1, 0x207024E8},
    {"rgb24", 0x06C3, 0x0A9C75B6},
    {"direct16", 0x06C5, 0x6308C9A3},
    {"rgb16", 0x06C7, 0xCAC941AD},
    {"mixed", 0x07C1, 0x6FBF317C},
};

INSTANTIATE_TEST_SUITE_P(Modes, SyntheticFieldTest, ::testing::ValuesIn(kPictureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TomPictureTest, GeometryReportFollowsTom)
{
    START_WITH_CART();
    Reg(TOM_VDB, 0x40);
    Reg(TOM_VDE, 0x1C0);
    Reg(TOM_VMODE, 0x08C1);  // PWIDTH 4: 1409 / 5
    retro_run();
    ASSERT_EQ(fe.geometries.size(), 1u);
    EXPECT_EQ(fe.geometries[0].base_width, 281u);
    EXPECT_EQ(fe.geometries[0].base_height, 192u);  // ($1C0 - $40) / 2
    EXPECT_EQ(fe.frames.back().width, 281u);
    EXPECT_EQ(fe.frames.back().height, 192u);

    Reg(TOM_VMODE, 0x0EC1);  // PWIDTH 7
    retro_run();
    ASSERT_EQ(fe.geometries.size(), 2u);
    EXPECT_EQ(fe.geometries[1].base_width, 352u);
    EXPECT_EQ(fe.geometries[1].base_height, 192u);
}

TEST_F(TomPictureTest, ShrunkPictureLosesItsStaleRows)
{
    START_WITH_CART();
    Reg(TOM_BG, 0x00FF);  // blue where the list runs
    Reg(TOM_VMODE, 0x06C1);
    retro_run();
    retro_run();
    ASSERT_EQ(game_height, 240u);
    EXPECT_EQ(Pixel(100, 239), 0xFF0000FEu);

    Reg(TOM_VP, 0x1DF);  // the field ends at half-line 479: 224 rows
    retro_run();
    EXPECT_EQ(game_height, 240u);
    EXPECT_EQ(Pixel(100, 239), 0xFF0000FEu);  // the field before still had 240 rows
    retro_run();
    EXPECT_EQ(TOMGetWrittenRowExtent(), 224u);
    EXPECT_EQ(Pixel(100, 223), 0xFF0000FEu);
    for (uint32_t y = 224; y < 240; y++)
        for (uint32_t x = 0; x < 352; x++)
            ASSERT_EQ(Pixel(x, y), 0xFF000000u) << x << "," << y;
}

}  // namespace
