// Texture dump: source description, serialisation, hashing, the dedupe set,
// the manifest and the PNG previews, with synthetic blitter states.
#include "tests/core/chips/tex_fixture.h"

#include "chips/tom_colour.h"
#include "cartridges/jaggd.h"

#include <zlib.h>

using namespace textest;
using content_test::Format;

namespace {

class TexDump : public TexTest
{
protected:
    // Passing false sets an empty base path, so the dumper still hashes and counts tiles but
    // writes no files, as EmptySystemFolderCountsButWritesNothing checks.
    void Enable(bool withFolder = true)
    {
        TexDumpSetBasePath(withFolder ? dir.c_str() : "");
        TexDumpSetEnabled(1);
        ASSERT_EQ(texDumpEnabled, 1);
    }
    // The folder name is kTitleCrc in lower-case hex, because SetUp calls
    // TitleDBSetCRC(0x1234ABCD) before each test.
    std::string TitleDir() const { return dir + "/cx_texdump/1234abcd"; }
    std::string Manifest() const { return ReadFile(TitleDir() + "/manifest.tsv"); }

    // Decoded RGB pixels of a preview.
    static Bytes Preview(const std::string &path)
    {
        // Decodes a written preview and returns its RGB bytes, or an empty vector when decoding
        // fails or the image is not three-channel, so a bad file makes the comparison fail rather
        // than crash.
        const std::string f = ReadFile(path);
        PngImage img;
        const char *reason = PngDecode((const uint8_t *)f.data(), f.size(), &img);
        if (reason || img.channels != 3)
            return {};
        // Copies width * height * 3 bytes out of img.rows before PngImageFree releases them; this
        // assumes the rows are packed with no padding.
        Bytes px(img.rows, img.rows + (size_t)img.width * img.height * 3);
        PngImageFree(&img);
        return px;
    }

    // The CLUT starts at offset 0x400 in TOM RAM with big-endian 16-bit entries, so index 3 writes
    // bytes 0x406 and 0x407.
    static void SetClut(int index, uint16_t value) { SetBE16(tomRam8 + 0x400 + index * 2, value); }
    // CRC-32 over all 256 two-byte entries (512 bytes); this is the value the manifest prints in
    // its clut= field for indexed tiles.
    static uint32_t ClutCrc() { return (uint32_t)crc32(0L, tomRam8 + 0x400, 512); }
};

// ---------------------------------------------------------------------------
// Description

TEST_F(TexDump, PixelOffsetsFollowDepthPitchAndWidth)
{
    struct Case
    {
        // Depth code, width mantissa and exponent, pitch code, the pixel position written to
        // A2_PIXEL, and the expected byte offset of that pixel from the base.
        uint32_t s, m, e, pitch, x, y, offset;
    } cases[] = {
        // 1 bpp, W 32, 1 phrase: (17 >> 3) & 7 = 2, plus 32 * 3 / 8 = 12.
        {0, 0, 5, 0, 17, 3, 14},
        // 2 bpp, W 16, pitch code 2 (4 phrases): 3 + 4 * (16 / 4).
        {1, 0, 4, 2, 13, 1, 19},
        // 4 bpp, W 8: byte (x >> 1) of the row, rows of 4 bytes.
        {2, 0, 3, 0, 5, 2, 10},
        // 8 bpp, W 16, pitch code 1 (2 phrases): 1 + 2 * (8 + 16).
        {3, 0, 4, 1, 9, 1, 49},
        // 16 bpp, W 64: (1 + (4 + 128)) * 2.
        {4, 0, 6, 0, 5, 2, 266},
        // 16 bpp, W 80 (m 1), pitch code 3 (3 phrases): (2 + 3 * (4 + 80)) * 2.
        {4, 1, 6, 3, 6, 1, 508},
        // 32 bpp, W 8: (1 + (2 + 8)) * 4.
        {5, 0, 3, 0, 3, 1, 44},
    };
    for (const Case &c : cases) {
        SetSource(0x1000, ChannelFlags(c.s, c.m, c.e, c.pitch), c.x, c.y);
        SetCount(1, 1);
        SetCmd(BLIT_SRCEN);
        TexDesc d;
        // Describe returns 1 when the registers hold a usable source; the offset below is measured
        // from the base to the tile's first pixel.
        ASSERT_EQ(TexDumpDescribe(&d, nullptr), 1);
        EXPECT_EQ(TexDumpPixelByteOffset(&d, 0, 0), c.offset) << "depth " << c.s;
        // The tile's start address is the base plus that offset, e.g. 0x1000 + 14 for the 1 bpp
        // case.
        EXPECT_EQ(d.start, 0x1000 + c.offset) << "depth " << c.s;
    }
}

// With DSTA2 set the roles swap, so the source is read from the A1 registers and the A2 values
// must be ignored.
TEST_F(TexDump, DescribesA1WhenTheDestinationIsA2)
{
    Set(BLIT_A1_BASE, 0x3007);
    Set(BLIT_A1_FLAGS, ChannelFlags(3, 0, 4));
    Set(BLIT_A1_PIXEL, XY(2, 1));
    SetSource(0x5000, ChannelFlags(4, 0, 4), 0, 0);
    SetCount(3, 2);
    SetCmd(BLIT_SRCEN | BLIT_DSTA2);
    TexDesc d;
    uint32_t cmd = 0;
    ASSERT_EQ(TexDumpDescribe(&d, &cmd), 1);
    EXPECT_EQ(cmd, BLIT_SRCEN | BLIT_DSTA2);
    // The base written was 0x3007, and it reads back as 0x3000 because the low three bits are
    // dropped, aligning it to an 8-byte phrase.
    EXPECT_EQ(d.base, 0x3000u);
    EXPECT_EQ(d.bpp, 8u);
    EXPECT_EQ(d.width, 3u);
    EXPECT_EQ(d.height, 2u);
    // At 8 bpp the surface is ((4 | 0) << 4) >> 2 = 16 pixels wide, so pixel (2, 1) sits 2 bytes
    // into the row plus one 16-byte row.
    EXPECT_EQ(d.start, 0x3000u + 2 + 16);
}

TEST_F(TexDump, NoSourceOrZeroCountCountsNothing)
{
    Enable();
    // These cases cover no SRCEN (only DSTEN), zero width and zero height: each describes as 0,
    // and a launch counts neither a capture nor a skip.
    struct Case
    {
        uint32_t cmd, w, h;
    } cases[] = {{BLIT_DSTEN, 4, 4}, {BLIT_SRCEN, 0, 4}, {BLIT_SRCEN, 4, 0}};
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    for (const Case &c : cases) {
        SetCmd(c.cmd);
        SetCount(c.w, c.h);
        TexDesc d;
        EXPECT_EQ(TexDumpDescribe(&d, nullptr), 0);
        TexDumpLaunch();
    }
    // A depth code above 5 is no source either.
    Set(BLIT_A2_FLAGS, ChannelFlags(6, 0, 4));
    SetCmd(BLIT_SRCEN);
    SetCount(4, 4);
    TexDumpLaunch();
    const TexDumpStats s = TexDumpGetStats();
    EXPECT_EQ(s.captures, 0u);
    EXPECT_EQ(s.skipped, 0u);
}

// The size check must be done in 64 bits: 4096 x 32768 at 32 bpp is 2^32 bits, which wraps to zero
// in 32-bit arithmetic and would otherwise pass.
TEST_F(TexDump, SourceSizeLimitIsOneMebibyteInSixtyFourBits)
{
    Enable(false);
    struct Case
    {
        uint32_t w, h;
        bool accepted;
    } cases[] = {
        {512, 512, true},      // 0x800000 bits at 32 bpp
        {52429, 5, false},     // 0x40001 pixels: one more
        {4096, 32768, false},  // 2^32 bits: zero in 32-bit arithmetic
    };
    // Exponent 9 with mantissa 0 gives ((4) << 9) >> 2 = 512 pixels, so a 512 x 512 tile at 32 bpp
    // is exactly 0x800000 bits and is the largest accepted.
    SetSource(0, ChannelFlags(5, 0, 9), 0, 0);  // 32 bpp, 512 wide
    SetCmd(BLIT_SRCEN);
    uint32_t captures = 0, skipped = 0;
    for (const Case &c : cases) {
        SetCount(c.w, c.h);
        TexDumpLaunch();
        (c.accepted ? captures : skipped)++;
        EXPECT_EQ(TexDumpGetStats().captures, captures) << c.w << "x" << c.h;
        EXPECT_EQ(TexDumpGetStats().skipped, skipped) << c.w << "x" << c.h;
    }
}

// ---------------------------------------------------------------------------
// Serialisation and hash

TEST_F(TexDump, FourBitRowsOfThreePixelsTakeTwoBytes)
{
    for (int i = 0; i < 16; i++)
        jaguarMainRAM[0x1000 + i] = (uint8_t)(0xA0 + i);
    // Three 4-bit pixels are 12 bits, so each row packs into 2 bytes: row 0 is bytes 0 and 1, and
    // row 1 starts 4 bytes further at 0xA4, 0xA5.
    SetSource(0x1000, ChannelFlags(2, 0, 3), 0, 0);  // 4 bpp, 8 wide: rows of 4 bytes
    SetCount(3, 2);
    SetCmd(BLIT_SRCEN);
    TexDesc d;
    ASSERT_EQ(TexDumpDescribe(&d, nullptr), 1);
    uint8_t buf[16];
    // Serialize returns the number of bytes it wrote, 2 rows x 2 bytes = 4.
    ASSERT_EQ(TexDumpSerialize(&d, buf, sizeof buf), 4u);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0xA0, 0xA1, 0xA4, 0xA5}));
    EXPECT_EQ(TexDumpHashKey(&d, buf, 4), TileHash(4, 3, 2, {0xA0, 0xA1, 0xA4, 0xA5}));
    // A buffer one byte short fails the whole tile.
    EXPECT_EQ(TexDumpSerialize(&d, buf, 3), 0u);
}

// Insert returns 1 only for a key not yet held; after 0 goes in, both TEXDUMP_ZERO_KEY and 0 read
// as already present, so they share one entry.
TEST_F(TexDump, KeyZeroIsTheSameEntryAsItsStandIn)
{
    // No set exists before dumping is enabled, so any insert reports 0.
    EXPECT_EQ(TexDumpSetInsert(5), 0);  // no set before enabling
    Enable(false);
    EXPECT_EQ(TexDumpSetInsert(0), 1);
    EXPECT_EQ(TexDumpSetInsert(TEXDUMP_ZERO_KEY), 0);
    EXPECT_EQ(TexDumpSetInsert(0), 0);
}

TEST_F(TexDump, SetTakes98304KeysAndSaysOnceWhenFull)
{
    Enable(false);
    // The multiplier is odd, so k times it modulo 2^64 gives 98304 distinct, nonzero keys for k
    // from 1 to 98304.
    for (uint64_t k = 1; k <= 98304; k++)
        ASSERT_EQ(TexDumpSetInsert(k * 0x9E3779B97F4A7C15ull), 1) << k;
    // Once the set is full, a new key is refused with 0 and is not recorded.
    EXPECT_EQ(TexDumpSetInsert(7), 0);
    EXPECT_EQ(TexDumpSetInsert(8), 0);
    EXPECT_EQ(TexDumpSetInsert(0x9E3779B97F4A7C15ull), 0);  // known keys are still found
    // Two refused inserts produce only one full message.
    EXPECT_EQ(LogCount("[TEXDUMP] dedupe set full"), 1);
    EXPECT_TRUE(Logged(
        "[TEXDUMP] dedupe set full (98304 entries); no further new tiles will be recorded this session\n"));
}

// ---------------------------------------------------------------------------
// Reading the machine's memory

TEST_F(TexDump, ReadsRamMirrorCartridgeGameDriveAndBootRom)
{
    // RAM sits at address 0 and is mirrored at 0x200000, the cartridge starts at 0x800000, and the
    // boot ROM is read from jagMemSpace at 0xE00000.
    jaguarMainRAM[5] = 0x42;
    jaguarMainROM[0x10] = 0x77;
    jagMemSpace[0xE00010] = 0x99;
    EXPECT_EQ(TexDumpRead8(0x000005), 0x42);
    EXPECT_EQ(TexDumpRead8(0x200005), 0x42);
    EXPECT_EQ(TexDumpRead8(0x800010), 0x77);
    EXPECT_EQ(TexDumpRead8(0xE00010), 0x99);
    EXPECT_EQ(TexDumpRead8(0xF30000), 0xFF);  // past the flat image
    // Addresses are cut to 24 bits, so 0x1000005 reads the same byte as 0x000005.
    EXPECT_EQ(TexDumpRead8(0x1000005), 0x42);  // 24-bit addresses

    Bytes image(JGD_IMAGE_SIZE, 0);
    // Page 3 of the image starts at 3 << 20, so with jgdPage[0] = 3 the cartridge address 0x800010
    // maps to image offset 0x300010.
    image[(3u << 20) | 0x10] = 0x5A;
    jgdROM = image.data();
    jgdActive = 1;
    jgdPage[0] = 3;
    EXPECT_EQ(TexDumpRead8(0x800010), 0x5A);
    // With the active image pointer null, cartridge reads return 0xFF.
    jgdROM = nullptr;
    EXPECT_EQ(TexDumpRead8(0x800010), 0xFF);
    // These globals are reset so later tests read the flat cartridge again.
    jgdActive = 0;
    jgdPage[0] = 0;

    // Sources are allowed up to 0xDFFEFF and again from the boot ROM up to 0xE3FFFF; the addresses
    // between are register space.
    EXPECT_TRUE(TexDumpAddrOK(0xDFFEFF));
    EXPECT_FALSE(TexDumpAddrOK(0xDFFF00));
    EXPECT_TRUE(TexDumpAddrOK(0xE3FFFF));
    EXPECT_FALSE(TexDumpAddrOK(0xE40000));
}

TEST_F(TexDump, BootRomSourcesAreDumpedAndRegisterSpaceIsSkipped)
{
    Enable(false);
    struct Case
    {
        uint32_t base, w;
        bool dumped;
    } cases[] = {
        {0xE00000, 8, true}, {0xE3FFF8, 4, true},  {0xDFFEF8, 4, true},
        {0xDFFF00, 4, false}, {0xDFFEF8, 8, false}, {0xE40000, 4, false},  // 16 bytes from $DFFEF8 reach $DFFF00
    };
    SetCmd(BLIT_SRCEN);
    uint32_t captures = 0, skipped = 0;
    for (const Case &c : cases) {
        SetSource(c.base, ChannelFlags(4, 0, 3), 0, 0);
        SetCount(c.w, 1);
        TexDumpLaunch();
        (c.dumped ? captures : skipped)++;
        EXPECT_EQ(TexDumpGetStats().captures, captures) << std::hex << c.base;
        EXPECT_EQ(TexDumpGetStats().skipped, skipped) << std::hex << c.base;
    }
}

// ---------------------------------------------------------------------------
// Manifest and previews

TEST_F(TexDump, ManifestRowsAreByteExact)
{
    Enable();
    for (int i = 0; i < 0x20; i++)
        jaguarMainRAM[0x1000 + i] = (uint8_t)(i * 7 + 1);
    // Three frame ticks make every row below carry frame=3.
    TexDumpFrame();
    TexDumpFrame();
    TexDumpFrame();
    // A direct-colour tile, 4 x 2 at 16 bpp on an 8-pixel surface.
    SetSource(0x1000, ChannelFlags(4, 0, 3), 0, 0);
    SetCount(4, 2);
    // With BCOMPEN the 16 bpp tile is direct colour, so its row shows clut=- and flags=bcompen.
    SetCmd(BLIT_SRCEN | BLIT_BCOMPEN);
    TexDumpLaunch();
    Bytes direct(jaguarMainRAM + 0x1000, jaguarMainRAM + 0x1008);
    // The 8-pixel surface has 16-byte rows, so the tile's second row of 8 bytes starts at 0x1010.
    direct.insert(direct.end(), jaguarMainRAM + 0x1010, jaguarMainRAM + 0x1018);
    const uint64_t h16 = TileHash(16, 4, 2, direct);

    // Indexed tiles with each flags text.
    SetClut(1, 0x1234);
    // The CRC is taken after entry 1 is set, and each indexed row must show this value.
    const uint32_t crc = ClutCrc();
    struct Case
    {
        uint32_t bits;
        const char *text;
    } cases[] = {{BLIT_DCOMPEN, "dcompen"}, {BLIT_BCOMPEN | BLIT_DCOMPEN, "bcompen,dcompen"}, {0, "-"}};
    // The header line is written once, when the manifest is created, and title=unknown is used
    // because no title row matches the CRC.
    std::string expect = Format("# texdump v1\tcrc=1234abcd\ttitle=unknown\n%s\t4x2\t16\tframe=3\tsrc=001000\tclut=-\t"
                                "flags=bcompen\n",
                                Hex64(h16).c_str());
    // x moves 2 bytes per case, so each tile reads a fresh byte pair and gets its own hash and src
    // address (0x1001, 0x1003, 0x1005).
    uint32_t x = 1;
    for (const Case &c : cases) {
        SetSource(0x1000, ChannelFlags(3, 0, 4), x, 0);  // 8 bpp, 2 pixels from x
        SetCount(2, 1);
        SetCmd(BLIT_SRCEN | c.bits);
        TexDumpLaunch();
        const uint64_t h = TileHash(8, 2, 1, {jaguarMainRAM[0x1000 + x], jaguarMainRAM[0x1001 + x]});
        expect += Format("%s\t2x1\t8\tframe=3\tsrc=%06x\tclut=%08x\tflags=%s\n", Hex64(h).c_str(), 0x1000 + x, crc,
                         c.text);
        x += 2;
    }
    EXPECT_EQ(Manifest(), expect);
    EXPECT_EQ(TexDumpGetStats().unique, 4u);
}

TEST_F(TexDump, ASecondPaletteAddsOnePaletteRow)
{
    Enable();
    jaguarMainRAM[0x2000] = 3;
    jaguarMainRAM[0x2001] = 4;
    SetSource(0x2000, ChannelFlags(3, 0, 4), 0, 0);
    SetCount(2, 1);
    SetCmd(BLIT_SRCEN);
    SetClut(3, 0xF0FF);
    const uint32_t crc1 = ClutCrc();
    TexDumpLaunch();
    // The frame is advanced before the palette changes, so the sighting row records frame=1.
    TexDumpFrame();
    SetClut(3, 0x00FF);
    const uint32_t crc2 = ClutCrc();
    TexDumpLaunch();
    // A pair of tile and palette already seen adds no row, and the first palette (set again below)
    // is still known.
    TexDumpLaunch();  // the same pair again
    SetClut(3, 0xF0FF);
    TexDumpLaunch();  // back to the first palette: known

    const std::string h = Hex64(TileHash(8, 2, 1, {3, 4}));
    EXPECT_EQ(Manifest(), Format("# texdump v1\tcrc=1234abcd\ttitle=unknown\n"
                                 "%s\t2x1\t8\tframe=0\tsrc=002000\tclut=%08x\tflags=-\n"
                                 "%s\tclut=%08x\tframe=1\n",
                                 h.c_str(), crc1, h.c_str(), crc2));
    const TexDumpStats s = TexDumpGetStats();
    EXPECT_EQ(s.unique, 1u);
    EXPECT_EQ(s.sightings, 1u);
    // Every launch is hashed, so 4 captures yield 1 unique tile and 1 palette sighting.
    EXPECT_EQ(s.captures, 4u);
}

TEST_F(TexDump, SixteenBitTilesInModeBothGetTwoPreviews)
{
    Enable();
    // Mode 2 writes both -rgb and -cry previews for a 16 bpp tile and no plain preview, as the
    // next check confirms.
    TexDumpSet16bppMode(2);
    const uint16_t words[4] = {0xF800, 0x003F, 0x07C0, 0x00FF};
    for (int i = 0; i < 4; i++)
        SetBE16(jaguarMainRAM + 0x3000 + i * 2, words[i]);
    SetSource(0x3000, ChannelFlags(4, 0, 3), 0, 0);
    SetCount(4, 1);
    SetCmd(BLIT_SRCEN);
    TexDumpLaunch();
    const std::string h = Hex64(TileHash(16, 4, 1, Bytes(jaguarMainRAM + 0x3000, jaguarMainRAM + 0x3008)));
    EXPECT_FALSE(Exists(TitleDir() + "/" + h + ".png"));
    // RGB16: red bits 15-11, blue 10-6, green 5-0.
    EXPECT_EQ(Preview(TitleDir() + "/" + h + "-rgb.png"),
              (Bytes{0xF8, 0, 0, 0, 0xFC, 0, 0, 0, 0xF8, 0, 0xFC, 0x18}));
    // CRY: the colour's full components scaled by the intensity byte.
    // $F800 intensity 0: black; $003F cyan 0 red 0: blue $FF * $3F >> 8;
    // $07C0 cyan 0 red 7: green $77, blue $FF, by $C0; $00FF: blue $FE.
    EXPECT_EQ(Preview(TitleDir() + "/" + h + "-cry.png"),
              (Bytes{0, 0, 0, 0, 0, 0x3E, 0, 0x59, 0xBF, 0, 0, 0xFE}));
}

TEST_F(TexDump, IndexedAndWideTilesGetOnePreview)
{
    Enable();
    TexDumpSet16bppMode(2);
    SetClut(0, 0x0000);
    SetClut(1, 0xF0FF);  // CRY red, full intensity: $FE, 0, 0
    SetClut(5, 0x00FF);  // CRY blue: 0, 0, $FE
    SetCmd(BLIT_SRCEN);
    // 1 bpp, 8 pixels: bits 7 to 0 of one byte.
    jaguarMainRAM[0x4000] = 0xA0;
    SetSource(0x4000, ChannelFlags(0, 0, 6), 0, 0);
    SetCount(4, 1);
    TexDumpLaunch();
    const std::string h1 = Hex64(TileHash(1, 4, 1, {0xA0}));
    EXPECT_EQ(Preview(TitleDir() + "/" + h1 + ".png"), (Bytes{0xFE, 0, 0, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0}));
    // 4 bpp: high nibble first.
    jaguarMainRAM[0x4100] = 0x51;
    SetSource(0x4100, ChannelFlags(2, 0, 4), 0, 0);
    SetCount(2, 1);
    TexDumpLaunch();
    const std::string h4 = Hex64(TileHash(4, 2, 1, {0x51}));
    EXPECT_EQ(Preview(TitleDir() + "/" + h4 + ".png"), (Bytes{0, 0, 0xFE, 0xFE, 0, 0}));
    // 8 bpp with VMODE in RGB16: the CLUT entry as RGB16.
    SetBE16(tomRam8 + 0x28, 0x0006);
    SetClut(2, 0xF800);
    jaguarMainRAM[0x4200] = 2;
    SetSource(0x4200, ChannelFlags(3, 0, 4), 0, 0);
    SetCount(1, 1);
    TexDumpLaunch();
    const std::string h8 = Hex64(TileHash(8, 1, 1, {2}));
    EXPECT_EQ(Preview(TitleDir() + "/" + h8 + ".png"), (Bytes{0xF8, 0, 0}));
    // 32 bpp: R is byte 1, G byte 0, B byte 3.
    const Bytes px = {0x11, 0x22, 0x33, 0x44};
    memcpy(jaguarMainRAM + 0x4300, px.data(), 4);
    SetSource(0x4300, ChannelFlags(5, 0, 4), 0, 0);
    // The count is still 1 x 1 from the 8 bpp tile above.
    TexDumpLaunch();
    const std::string h32 = Hex64(TileHash(32, 1, 1, px));
    EXPECT_EQ(Preview(TitleDir() + "/" + h32 + ".png"), (Bytes{0x22, 0x11, 0x44}));
    // Only 16 bpp tiles get a CRY preview.
    EXPECT_FALSE(Exists(TitleDir() + "/" + h32 + "-cry.png"));
}

// With no folder the tile is still captured and counted as unique, while the system folder stays
// empty.
TEST_F(TexDump, EmptySystemFolderCountsButWritesNothing)
{
    Enable(false);
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCount(4, 4);
    SetCmd(BLIT_SRCEN);
    TexDumpLaunch();
    EXPECT_EQ(TexDumpGetStats().captures, 1u);
    EXPECT_EQ(TexDumpGetStats().unique, 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_TRUE(Logged("[TEXDUMP] enabled -- dumping to <system dir unset>/cx_texdump/\n"));
}

// A base path over 4100 characters is rejected as a whole rather than cut short: the tile is
// counted, nothing is created, and the error is logged once.
TEST_F(TexDump, TooLongSystemFolderIsNotCutShort)
{
    const std::string longBase = dir + "/" + std::string(4100, 'a');
    TexDumpSetBasePath(longBase.c_str());
    TexDumpSetEnabled(1);
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCount(4, 4);
    SetCmd(BLIT_SRCEN);
    TexDumpLaunch();
    EXPECT_EQ(TexDumpGetStats().unique, 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(LogCount("[TEXDUMP] system folder path too long"), 1);
}

// The manifest existed before enabling, so the new row is appended after "old" and no header line
// is added.
TEST_F(TexDump, AnExistingManifestIsAppendedAndNeverTruncated)
{
    std::filesystem::create_directories(TitleDir());
    WriteFile(TitleDir() + "/manifest.tsv", Bytes{'o', 'l', 'd', '\n'});
    Enable();
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCount(1, 1);
    SetCmd(BLIT_SRCEN);
    TexDumpLaunch();
    const std::string m = Manifest();
    EXPECT_EQ(m.rfind("old\n", 0), 0u);
    EXPECT_EQ(m.find("# texdump"), std::string::npos);
    EXPECT_NE(m.find("\t1x1\t16\t"), std::string::npos);
}

// After the open fails, counting continues (the second tile, 2 x 1, is a new unique) but the
// folder gains no preview files and the error is logged once.
TEST_F(TexDump, AManifestThatCannotBeOpenedStopsWriting)
{
    // A folder where the manifest should be: it exists but cannot be opened.
    std::filesystem::create_directories(TitleDir() + "/manifest.tsv");
    Enable();
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCmd(BLIT_SRCEN);
    SetCount(1, 1);
    TexDumpLaunch();
    SetCount(2, 1);
    TexDumpLaunch();
    EXPECT_TRUE(std::filesystem::is_directory(TitleDir() + "/manifest.tsv"));
    EXPECT_EQ(LogCount("[TEXDUMP] cannot open"), 1);
    EXPECT_TRUE(Logged("[TEXDUMP] cannot open " + TitleDir() + "/manifest.tsv -- dumping disabled\n"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(TitleDir()), {}), 1);
    EXPECT_EQ(TexDumpGetStats().unique, 2u);
}

TEST_F(TexDump, TitleLineBreaksAndTabsBecomeSpaces)
{
    static const TitleRow rows[1] = {{0xBEEF, "Odd\tName\r\nHere", {}, {}, {}}};
    TitleDBSetDiscRowsForTest(rows, 1);
    TitleDBSetDisc(0xBEEF);
    Enable();
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCount(1, 1);
    SetCmd(BLIT_SRCEN);
    TexDumpLaunch();
    // The overrides are cleared only after the launch, because the title goes into the header when
    // the manifest is first written.
    TitleDBClearOverrides();
    TitleDBSetDisc(0);
    // Tab, CR and LF each become one space, so "\r\n" leaves two spaces between Name and Here.
    EXPECT_EQ(Manifest().substr(0, Manifest().find('\n') + 1), "# texdump v1\tcrc=1234abcd\ttitle=Odd Name  Here\n");
}

TEST_F(TexDump, ShutdownReportsTheSessionAndForgetsIt)
{
    Enable(false);
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCmd(BLIT_SRCEN);
    SetCount(1, 1);
    TexDumpLaunch();
    TexDumpLaunch();
    SetSource(0xDFFF00, ChannelFlags(4, 0, 4), 0, 0);
    // The register-space source counts as skipped; the two launches of the same tile give 2 hashed
    // blits and 1 unique tile.
    TexDumpLaunch();
    TexDumpShutdown();
    EXPECT_TRUE(Logged("[TEXDUMP] session summary: 1 unique tiles dumped, 0 palette sightings, 2 source blits hashed, "
                       "1 skipped\n"));
    EXPECT_EQ(texDumpEnabled, 0);
    EXPECT_EQ(TexDumpGetStats().captures, 0u);
    content_test::CapturedLog().clear();
    // The session was already forgotten, so a second shutdown logs no summary.
    TexDumpShutdown();
    EXPECT_EQ(LogCount("[TEXDUMP] session summary"), 0);
}

TEST_F(TexDump, DisablingKeepsTheSetSoNoTileIsRecordedTwice)
{
    Enable(false);
    SetSource(0x1000, ChannelFlags(4, 0, 4), 0, 0);
    SetCmd(BLIT_SRCEN);
    SetCount(1, 1);
    TexDumpLaunch();
    TexDumpSetEnabled(0);
    EXPECT_EQ(texDumpEnabled, 0);
    TexDumpSetEnabled(1);
    // The set survives disabling, so the same tile is captured again but is not new.
    TexDumpLaunch();
    EXPECT_EQ(TexDumpGetStats().unique, 1u);
    EXPECT_EQ(TexDumpGetStats().captures, 2u);
}

// The launch path hashes the source before the blit runs and replays the
// memo's queued writes first.
TEST_F(TexDump, LaunchPathHashesTheSourceBeforeTheBlit)
{
    Enable(false);
    for (int i = 0; i < 32; i++)
        jaguarMainRAM[0x10000 + i] = (uint8_t)(i + 1);
    // Copy 4 x 2 one row down over itself: the hash is of the bytes before
    // the blit.
    SetTileCopy(0x10000, 0x10008, 4, 2, 0, 2);
    const Bytes before(jaguarMainRAM + 0x10000, jaguarMainRAM + 0x10010);
    const uint32_t replays = blitMemoReplayCalls;
    // With dumping on, a launch replays the memo once before hashing; disabling it at the end
    // leaves the replay count unchanged.
    Launch(kCopy);
    EXPECT_EQ(TexDumpGetStats().captures, 1u);
    EXPECT_EQ(blitMemoReplayCalls, replays + 1);
    // The blit did change its own source rows...
    ASSERT_EQ(Bytes(jaguarMainRAM + 0x10008, jaguarMainRAM + 0x10010), Bytes(before.begin(), before.begin() + 8));
    // ...but the tile recorded is the one from before it.
    EXPECT_EQ(TexDumpSetInsert(TileHash(16, 4, 2, before)), 0);
    TexDumpSetEnabled(0);
    Launch(kCopy);
    EXPECT_EQ(blitMemoReplayCalls, replays + 1);
}

TEST(TomColour, TablesFollowTheirFormulas)
{
    TOMFillLookupTables();
    // Entries are ARGB with alpha 0xFF; CRY 0x0000 is opaque black and 0x00FF is blue 0xFE in the
    // low byte.
    EXPECT_EQ(CRY16ToRGB32[0x0000], 0xFF000000u);
    EXPECT_EQ(CRY16ToRGB32[0x00FF], 0xFF0000FEu);
    EXPECT_EQ(CRY16ToRGB32[0xF0FF], 0xFFFE0000u);
    EXPECT_EQ(CRY16ToRGB32[0x8CFF], 0xFF0EFE61u);  // the odd redcv entry $0F: $0F * $FF >> 8
    EXPECT_EQ(RGB16ToRGB32[0xFFFF], 0xFFF8FCF8u);
    // For these two entries, odd 0x0001 matches the RGB16 table and even 0x00FE matches the CRY
    // table.
    EXPECT_EQ(MIX16ToRGB32[0x0001], RGB16ToRGB32[0x0001]);
    EXPECT_EQ(MIX16ToRGB32[0x00FE], CRY16ToRGB32[0x00FE]);
}

}  // namespace
