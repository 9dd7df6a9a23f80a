// Texture replacement: pack loading, arming before a blit and the art stores
// after it, with packs written by the tests and blits launched through the
// blitter's registers. The stores are captured in place of the shadow planes.
#include "tests/core/chips/tex_fixture.h"

#include "tests/support/no_permission_override.h"
#include "tests/support/png_fixture.h"

#include <array>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace textest;
using content_test::Format;

namespace {

// Global because the recorders installed as store hooks are free functions with no test object to
// write to. Each map is keyed by destination byte address, so a later store to the same address
// replaces the earlier one.
std::map<uint32_t, uint32_t> g_rgb;                     // address -> 1x colour
std::map<uint32_t, std::array<uint32_t, 4>> g_blocks;  // address -> 2x2 art words
std::map<uint32_t, uint16_t> g_cry;                     // address -> RAM word given

// Installed as texReplaceStoreRGB by SetUp. Records the 1x colour together with the RAM word at
// that address, so a test can check both.
void RecordRGB(uint32_t address, uint16_t cry, uint32_t rgb)
{
    g_rgb[address] = rgb;
    g_cry[address] = cry;
}
// Installed as texReplaceStoreBlock. Copies the four words of one block and leaves g_cry alone, so
// the RAM word given to block stores is never checked.
void RecordBlock(uint32_t address, uint16_t cry, const uint32_t *values)
{
    g_blocks[address] = {values[0], values[1], values[2], values[3]};
}

// A 16x16 tile on a 16-word surface spans 512 bytes, well inside the 0x10000 bytes between source
// and destination, so a copy never overlaps its own source.
constexpr uint32_t kSrc = 0x20000, kDst = 0x30000;

class TexReplace : public TexTest
{
protected:
    // Clears the maps left by the previous test and routes art stores to the recorders. It turns
    // the true-colour plane on, since stores are skipped while it is off, and creates the pack
    // folder so tests can write art before enabling.
    void SetUp() override
    {
        TexTest::SetUp();
        g_rgb.clear();
        g_blocks.clear();
        g_cry.clear();
        texReplaceStoreRGB = RecordRGB;
        texReplaceStoreBlock = RecordBlock;
        ShadowFBSetEnabled(1);
        std::filesystem::create_directories(Pack());
    }
    // Puts the shadow-plane store functions back after the base teardown, so tests outside this
    // suite get the real stores rather than the recorders.
    void TearDown() override
    {
        TexTest::TearDown();
        texReplaceStoreRGB = ShadowFBStoreRGB;
        texReplaceStoreBlock = ShadowHiresStoreReplBlock;
    }

    // The dump round trip reads from cx_texdump under the same last folder name.
    std::string Pack() const { return dir + "/cx_texpacks/1234abcd"; }

    void PutFile(const std::string &name, const Bytes &bytes) const { WriteFile(Pack() + "/" + name, bytes); }
    // Art through the project's PNG writer: channels 1 grey, 2 grey + alpha,
    // 3 RGB, 4 RGBA.
    void PutArt(uint64_t hash, uint32_t w, uint32_t h, uint32_t channels, const Bytes &px) const
    {
        size_t size = 0;
        uint8_t *png = PngEncode(px.data(), w, h, channels, &size);
        // A failed encode ends only this helper through ASSERT_NE, not the calling test. The
        // encoder's buffer belongs to the caller: its bytes are copied into the file before free
        // releases it.
        ASSERT_NE(png, nullptr);
        PutFile(Hex64(hash) + ".png", Bytes(png, png + size));
        free(png);
    }

    void EnablePack()
    {
        // The base path is set first because enabling is the step that reads the pack folder, as
        // ThePackIsFoundAtLoadAndReadWhenWanted shows.
        TexReplaceSetBasePath(dir.c_str());
        TexReplaceSetEnabled(1);
    }

    // A w x h 16-bit tile at kSrc on a surface 4 << e >> 2 wide, words from
    // `first` upwards, copied to kDst. Returns its hash.
    uint64_t Tile(uint32_t w, uint32_t h, uint32_t e, uint16_t first = 0x1000)
    {
        // Surface width in 16-bit words: e = 2 gives 4 and e = 4 gives 16, the widths later passed
        // to DstAddr.
        const uint32_t sw = (4u << e) >> 2;
        Bytes bytes;
        for (uint32_t r = 0; r < h; r++)
            for (uint32_t c = 0; c < w; c++) {
                // Pixel i in row-major order holds first + i, so with the default first, column i
                // of a one-row tile holds 0x1000 + i.
                const uint16_t v = (uint16_t)(first + r * w + c);
                // RAM rows are sw words apart, but the hashed bytes are packed w pixels per row,
                // high byte first. The hash therefore depends on the pixels alone and not on the
                // surface width.
                SetRam16(kSrc + (r * sw + c) * 2, v);
                bytes.push_back((uint8_t)(v >> 8));
                bytes.push_back((uint8_t)v);
            }
        // Only loads the blitter registers for the copy; the test still has to Launch it.
        SetTileCopy(kSrc, kDst, w, h, 0, e);
        return TileHash(16, w, h, bytes);
    }
    // Byte address of column c, row r at kDst on a surface sw words wide. For example, DstAddr(7,
    // 9, 16) is kDst + (9 * 16 + 7) * 2 = 0x3012E.
    static uint32_t DstAddr(uint32_t c, uint32_t r, uint32_t sw) { return kDst + (r * sw + c) * 2; }
};

// Packs n colours as 3-channel art, red byte first, from a function that returns 0xRRGGBB for each
// pixel index.
Bytes Rgb(uint32_t n, uint32_t (*colour)(uint32_t))
{
    Bytes b;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t v = colour(i);
        b.push_back((uint8_t)(v >> 16)), b.push_back((uint8_t)(v >> 8)), b.push_back((uint8_t)v);
    }
    return b;
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(TexReplace, FileNamesAreSixteenHexDigitsAndFirstWins)
{
    const Bytes red = {0xFF, 0, 0}, blue = {0, 0, 0xFF};
    for (const char *name : {"0123456789ABCDEF.png", "0123456789abcdef.png", "0123456789abcdef.PNG",
                             "0123456789abcdeg.png", "00123456789abcdef.png", "notes.txt"}) {
        size_t size = 0;
        // Only the upper-case name gets red and every other name gets blue, so the two spellings
        // of one hash carry different art.
        uint8_t *png = PngEncode(!strcmp(name, "0123456789ABCDEF.png") ? red.data() : blue.data(), 1, 1, 3, &size);
        PutFile(name, Bytes(png, png + size));
        free(png);
    }
    // Hash 0 and its stand-in key name one tile as well.
    PutArt(0, 1, 1, 3, red);
    // Hash 0 and TEXDUMP_ZERO_KEY land on one entry, which is part of why eight files give only
    // two entries.
    PutArt(TEXDUMP_ZERO_KEY, 1, 1, 3, blue);
    EnablePack();
    // Two entries: one for the two hex spellings of the same hash and one for hash 0. The .PNG,
    // non-hex, seventeen-digit and text names add none.
    EXPECT_EQ(TexReplaceGetStats().count, 2u);
    // Eight files were written, yet the log counts four PNGs, two of them loaded.
    EXPECT_TRUE(Logged(Format("[TEXREPLACE] pack %s: 2/4 PNGs loaded\n", Pack().c_str()))) << content_test::DumpLog();
    EXPECT_EQ(texReplaceEnabled, 1);
    EXPECT_EQ(TexReplaceHasEntries(), 1);
}

TEST_F(TexReplace, BrokenFilesAreSkippedWithTheirReason)
{
    using namespace pngfix;
    struct Case
    {
        const char *name;
        Bytes file;
        const char *message;  // null: loads
    } cases[] = {
        {"1000000000000001.png", File(Ihdr(2, 2, 2, 16), Raw(Bytes(24, 0), 12)), "skipped (bit depth != 8)"},
        {"1000000000000002.png", File(Ihdr(2, 2, 2, 8, 1), Raw(Bytes(12, 0), 6)), "skipped (interlaced)"},
        {"1000000000000003.png", File(Ihdr(2, 2, 1), Raw(Bytes(4, 0), 2)), "skipped (unsupported color type)"},
        {"1000000000000004.png", File(Ihdr(2, 2, 5), Raw(Bytes(4, 0), 2)), "skipped (unsupported color type)"},
        {"1000000000000005.png", File(Ihdr(0, 2, 2), {0, 0}), "skipped (bad dimensions)"},
        {"1000000000000006.png", File(Ihdr(2, 2, 3), Raw(Bytes(4, 0), 2)), "skipped (corrupt)"},
        {"1000000000000007.png", {}, "skipped (bad size 0)"},
        {"1000000000000008.png", Bytes(TEXREPLACE_FILE_MAX + 1, 0), "skipped (bad size 8388609)"},
        {"1000000000000009.png", {}, nullptr},
    };
    // A wrong CRC everywhere still loads.
    Bytes badCrc = Signature();
    Chunk(badCrc, "IHDR", Ihdr(1, 1, 0), true);
    Chunk(badCrc, "IDAT", Zlib({0, 9}), true);
    Chunk(badCrc, "IEND", {}, true);
    // The ninth case is the only one without a message. Its empty placeholder is swapped for the
    // bad-CRC file here, after Chunk has built that file in badCrc.
    cases[8].file = badCrc;
    for (const Case &c : cases)
        PutFile(c.name, c.file);
    EnablePack();
    // Only failing files get their own log line; the loaded one is checked through the summary
    // line and the count.
    for (const Case &c : cases) {
        if (c.message) {
            EXPECT_TRUE(Logged(Format("[TEXREPLACE] %s: %s\n", c.name, c.message))) << c.name;
        }
    }
    // All nine files count as PNGs, including the empty and oversized ones, but only the bad-CRC
    // file loads.
    EXPECT_TRUE(Logged(Format("[TEXREPLACE] pack %s: 1/9 PNGs loaded\n", Pack().c_str())));
    EXPECT_EQ(TexReplaceGetStats().count, 1u);
}

TEST_F(TexReplace, ThePackIsFoundAtLoadAndReadWhenWanted)
{
    // Setting the base path alone does not load anything; with the folder removed, both queries
    // report 0.
    TexReplaceSetBasePath(dir.c_str());
    std::filesystem::remove_all(Pack());
    EXPECT_EQ(TexReplaceContentLoaded(), 0);
    EXPECT_EQ(TexReplacePackAvailable(), 0);

    std::filesystem::create_directories(Pack());
    PutArt(0x42, 1, 1, 3, {1, 2, 3});
    EXPECT_EQ(TexReplaceContentLoaded(), 0);  // there, but not wanted
    // The pack reports as available once its folder exists again with art in it, before
    // replacement is enabled.
    EXPECT_EQ(TexReplacePackAvailable(), 1);
    EXPECT_EQ(TexReplaceGetStats().count, 0u);
    // Enabling reads the folder now and loads the one file.
    TexReplaceSetEnabled(1);
    EXPECT_EQ(texReplaceEnabled, 1);
    EXPECT_EQ(TexReplaceGetStats().count, 1u);

    // Read once: a file added later needs a reload.
    PutArt(0x43, 1, 1, 3, {1, 2, 3});
    // Switching off and on keeps what was already read, so the second file is still not loaded.
    TexReplaceSetEnabled(0);
    TexReplaceSetEnabled(1);
    EXPECT_EQ(TexReplaceGetStats().count, 1u);
    // Reload reads the folder again and leaves both replacement and the true-colour plane on,
    // although the plane was switched off just before.
    ShadowFBSetEnabled(0);
    TexReplaceReload();
    EXPECT_EQ(TexReplaceGetStats().count, 2u);
    EXPECT_EQ(texReplaceEnabled, 1);
    EXPECT_EQ(shadowFBActive, 1);
    EXPECT_TRUE(Logged(Format("[TEXREPLACE] pack %s: 2/2 PNGs loaded\n", Pack().c_str())));
}

TEST_F(TexReplace, AFolderThatCannotBeListedIsReported)
{
    PutArt(0x42, 1, 1, 3, {1, 2, 3});
    chmod(Pack().c_str(), 0);
    const std::string why = RunWithoutPermissionOverride([this] { EnablePack(); });
    // Permissions are restored before the assert, so a failing assert does not leave the folder
    // unreadable.
    chmod(Pack().c_str(), 0755);
    ASSERT_EQ(why, "");
    EXPECT_TRUE(Logged(Format("[TEXREPLACE] cannot open %s\n", Pack().c_str())));
    EXPECT_TRUE(Logged(Format("[TEXREPLACE] pack %s: 0/0 PNGs loaded\n", Pack().c_str())));
    // An unreadable folder loads nothing and leaves replacement off.
    EXPECT_EQ(texReplaceEnabled, 0);
}

// ---------------------------------------------------------------------------
// Arming and storing

TEST_F(TexReplace, ArtColoursByColourType)
{
    using namespace pngfix;
    struct Case
    {
        const char *name;
        uint32_t channels;  // 0: a palette file
        Bytes px;
        int64_t expect[4];  // stored 1x colour, -1 none
    } cases[] = {
        {"grey", 1, {0x10, 0x80, 0xFF, 0}, {0x101010, 0x808080, 0xFFFFFF, 0}},
        {"rgb", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0x010203, 0x040506, 0x070809, 0x0A0B0C}},
        {"palette", 0, {0, 1, 5, 255}, {0x010203, 0x040506, 0, 0}},  // past PLTE: black
        {"grey+alpha", 2, {0x40, 127, 0x40, 128, 0x50, 255, 0x60, 0}, {-1, 0x404040, 0x505050, -1}},
        {"rgba", 4, {9, 9, 9, 127, 1, 2, 3, 128, 4, 5, 6, 0, 7, 8, 9, 255}, {-1, 0x010203, -1, 0x070809}},
    };
    // In both alpha cases, alpha 0 and 127 leave a pixel without a store while 128 and 255 store
    // its colour, so the cut is at 128. Grey is copied to all three channels, and palette indices
    // 5 and 255 fall past the two PLTE entries.
    for (const Case &c : cases) {
        // Every case tiles the same words and so has the same hash. Shutting down and recreating
        // the folder keeps the previous case's art from being used.
        TexReplaceShutdown();
        std::filesystem::remove_all(Pack());
        std::filesystem::create_directories(Pack());
        g_rgb.clear();
        // e = 2 gives a 4-word surface, the width passed to DstAddr below.
        const uint64_t hash = Tile(4, 1, 2);
        if (c.channels)
            PutArt(hash, 4, 1, c.channels, c.px);
        else
            PutFile(Hex64(hash) + ".png", File(Ihdr(4, 1, 3), Raw(c.px, 4), {{"PLTE", {1, 2, 3, 4, 5, 6}}}));
        EnablePack();
        Launch(kCopy);
        // There is one hit per case, even when alpha drops some stores, since each case starts
        // after a shutdown.
        EXPECT_EQ(TexReplaceGetStats().hits, 1u) << c.name;
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t a = DstAddr(i, 0, 4);
            if (c.expect[i] < 0) {
                EXPECT_EQ(g_rgb.count(a), 0u) << c.name << " pixel " << i;
            } else {
                ASSERT_EQ(g_rgb.count(a), 1u) << c.name << " pixel " << i;
                EXPECT_EQ(g_rgb[a], (uint32_t)c.expect[i]) << c.name << " pixel " << i;
                // The RAM word passed with the colour is what the blit wrote there, 0x1000 + i
                // from Tile.
                EXPECT_EQ(g_cry[a], 0x1000 + i) << c.name << " pixel " << i;
            }
        }
    }
}

// For i = y * 32 + x on 32-wide art, red holds x, green holds y and blue is 0x80, so each stored
// word names its own art pixel.
uint32_t Gradient32(uint32_t i) { return (i % 32) << 16 | (i / 32) << 8 | 0x80; }

TEST_F(TexReplace, DoubleSizeArtArmsOnlyAtInternalResolution)
{
    const uint64_t hash = Tile(16, 16, 4);
    PutArt(hash, 32, 32, 3, Rgb(32 * 32, Gradient32));
    EnablePack();
    // Both 1x launches meet 32x32 art for a 16x16 tile. Each counts as a dimension skip, but only
    // the first is logged.
    Launch(kCopy);
    Tile(16, 16, 4);
    Launch(kCopy);
    EXPECT_EQ(TexReplaceGetStats().hits, 0u);
    EXPECT_EQ(TexReplaceGetStats().skipDims, 2u);
    EXPECT_TRUE(g_rgb.empty());
    EXPECT_EQ(LogCount("[TEXREPLACE] "), 2);  // the pack line and one mismatch
    EXPECT_TRUE(Logged(Format("[TEXREPLACE] %s.png is 32x32 but the tile is 16x16 -- pack art must keep the dumped "
                              "size; larger art needs Internal Resolution at that same factor (further mismatches "
                              "not logged)\n",
                              Hex64(hash).c_str())));

    // At factor 2 the same art arms, giving one 2x2 block and one 1x colour per tile pixel, 256 of
    // each.
    ShadowHiresSetN(2);
    Tile(16, 16, 4);
    Launch(kCopy);
    const TexReplaceStats s = TexReplaceGetStats();
    EXPECT_EQ(s.hits, 1u);
    EXPECT_EQ(s.hiHits, 1u);
    EXPECT_EQ(s.scale, 2u);
    EXPECT_EQ(s.hiStores, 256u);
    EXPECT_EQ(s.stores, 256u);
    // Samples every fifth row and every third column of the tile.
    for (uint32_t r = 0; r < 16; r += 5)
        for (uint32_t c = 0; c < 16; c += 3) {
            const uint32_t a = DstAddr(c, r, 16);
            ASSERT_EQ(g_blocks.count(a), 1u);
            // Sub-row i, sub-column j: art pixel (2c + j, 2r + i).
            for (uint32_t i = 0; i < 2; i++)
                for (uint32_t j = 0; j < 2; j++)
                    EXPECT_EQ(g_blocks[a][i * 2 + j], 0x80000000u | (2 * c + j) << 16 | (2 * r + i) << 8 | 0x80);
            // The 1x colour is the block's top-left art pixel.
            EXPECT_EQ(g_rgb[a], (2 * c) << 16 | (2 * r) << 8 | 0x80u);
        }
}

TEST_F(TexReplace, TileSizeArtAtInternalResolutionFillsUniformBlocks)
{
    // Internal resolution is on before loading, but the art matches the tile size. It therefore
    // arms at scale 1, and each block repeats one art pixel four times.
    ShadowHiresSetN(2);
    const uint64_t hash = Tile(16, 16, 4);
    PutArt(hash, 16, 16, 3, Rgb(256, [](uint32_t i) { return 0x100000u + i; }));
    EnablePack();
    Launch(kCopy);
    EXPECT_EQ(TexReplaceGetStats().scale, 1u);
    EXPECT_EQ(g_blocks.size(), 256u);
    const uint32_t a = DstAddr(7, 9, 16);
    // Pixel (7, 9) is art index 151, so its colour is 0x100097 and its block word is 0x80100097.
    const uint32_t v = 0x80000000u | (0x100000u + 9 * 16 + 7);
    EXPECT_EQ(g_blocks[a], (std::array<uint32_t, 4>{v, v, v, v}));
    EXPECT_EQ(g_rgb[a], 0x100000u + 9 * 16 + 7);
}

TEST_F(TexReplace, PixelsTheBlitDidNotCopyUnchangedGetNoArt)
{
    const uint64_t hash = Tile(4, 1, 2);
    PutArt(hash, 4, 1, 3, Bytes(12, 0x77));
    EnablePack();
    // The pattern is written instead of the source: every pixel changes.
    SetHw64(BLIT_B_PATD, 0x1111222233334444ull);
    // PATDSEL writes the pattern data, so the launch still counts as a hit on the source, but no
    // destination pixel ends up equal to its source.
    Launch(kCopy | BLIT_PATDSEL);
    ASSERT_EQ(Ram16(kDst), 0x1111);
    EXPECT_EQ(TexReplaceGetStats().hits, 1u);
    EXPECT_TRUE(g_rgb.empty());
    // Nothing is stored either while the true-colour plane is off.
    ShadowFBSetEnabled(0);
    Tile(4, 1, 2);
    Launch(kCopy);
    // The launch still counts as a hit; only the stores are skipped.
    EXPECT_EQ(TexReplaceGetStats().hits, 2u);
    EXPECT_TRUE(g_rgb.empty());
}

TEST_F(TexReplace, OnlySixteenBitSourceAndDestinationArm)
{
    // An 8-bit source whose hash has art.
    for (int i = 0; i < 4; i++)
        jaguarMainRAM[kSrc + i] = (uint8_t)(i + 1);
    // Source and destination use the same 8-bit flags, so this launch is 8-bit on both sides.
    SetSource(kSrc, ChannelFlags(3, 0, 2), 0, 0);
    SetDest(kDst, ChannelFlags(3, 0, 2), 0, 0);
    SetCount(4, 1);
    SetCmd(kCopy);
    PutArt(TileHash(8, 4, 1, {1, 2, 3, 4}), 4, 1, 3, Bytes(12, 1));
    // A 16-bit source drawn into an 8-bit destination.
    const uint64_t h16 = TileHash(16, 1, 1, {0x12, 0x34});
    PutArt(h16, 1, 1, 3, Bytes(3, 1));
    EnablePack();
    // PreBlit is called directly, without a launch, to see whether the blit arms; 0 means it did
    // not.
    EXPECT_EQ(TexReplacePreBlit(), 0);
    // Only the source moves to a 16-bit layout; the destination keeps the 8-bit flags.
    SetRam16(kSrc + 0x100, 0x1234);
    SetSource(kSrc + 0x100, ChannelFlags(4, 0, 2), 0, 0);
    SetCount(1, 1);
    EXPECT_EQ(TexReplacePreBlit(), 0);
    // Both refusals are counted as tier skips, and the summary reports them as non-16bpp hits.
    EXPECT_EQ(TexReplaceGetStats().skipTier, 2u);
    EXPECT_EQ(TexReplaceGetStats().hits, 0u);
    TexReplaceShutdown();
    EXPECT_TRUE(Logged("[TEXREPLACE] session summary: 0 armed launches (0 at Nx art), 0 pixels stored, 0 Nx blocks "
                       "stored, 0 dimension mismatches, 2 non-16bpp hits\n"));
}

TEST_F(TexReplace, DisablingStopsArmingAndKeepsThePack)
{
    const uint64_t hash = Tile(4, 1, 2);
    PutArt(hash, 4, 1, 3, Bytes(12, 0x33));
    EnablePack();
    Launch(kCopy);
    // One store per pixel of the 4x1 tile.
    EXPECT_EQ(g_rgb.size(), 4u);
    TexReplaceSetEnabled(0);
    EXPECT_EQ(texReplaceEnabled, 0);
    Tile(4, 1, 2);
    // A launch while disabled is not a hit.
    Launch(kCopy);
    EXPECT_EQ(TexReplaceGetStats().hits, 1u);
    TexReplaceSetEnabled(1);
    Tile(4, 1, 2);
    Launch(kCopy);
    EXPECT_EQ(TexReplaceGetStats().hits, 2u);
    // Re-enabling reuses the loaded pack, so the pack line is logged only once.
    EXPECT_EQ(LogCount("[TEXREPLACE] pack "), 1);
    // Shutdown writes the session summary: two armed launches of four pixels each.
    TexReplaceShutdown();
    EXPECT_TRUE(Logged("[TEXREPLACE] session summary: 2 armed launches (0 at Nx art), 8 pixels stored, 0 Nx blocks "
                       "stored, 0 dimension mismatches, 0 non-16bpp hits\n"));
}

// A tile dumped from a blit, recoloured and saved under its hash name in the
// pack, is drawn in place of the original.
TEST_F(TexReplace, DumpedTileRecolouredComesBackAsArt)
{
    // Dumps go under the same base folder, so the dump and the pack share dir.
    TexDumpSetBasePath(dir.c_str());
    TexDumpSetEnabled(1);
    TexDumpSet16bppMode(1);
    for (uint32_t i = 0; i < 16; i++)
        SetRam16(kSrc + i * 2, (uint16_t)(0x0841 * (i + 1)));
    SetTileCopy(kSrc, kDst, 4, 4, 0, 2);
    Launch(kCopy);
    TexDumpSetEnabled(0);

    const std::string manifest = ReadFile(dir + "/cx_texdump/1234abcd/manifest.tsv");
    // The first manifest line is skipped as a header; the hash is the first sixteen characters of
    // the next line.
    const size_t row = manifest.find('\n') + 1;
    ASSERT_GT(manifest.size(), row + 16);
    const std::string hash = manifest.substr(row, 16);
    const std::string dumped = ReadFile(dir + "/cx_texdump/1234abcd/" + hash + ".png");
    PngImage img;
    ASSERT_EQ(PngDecode((const uint8_t *)dumped.data(), dumped.size(), &img), nullptr);
    ASSERT_EQ(img.width, 4u);
    // The first 48 bytes are read as the 16 RGB pixels of the 4-wide image.
    Bytes art(img.rows, img.rows + 48);
    PngImageFree(&img);
    // Inverting every byte makes the art differ from the dumped colours, so a store of the
    // original colour would fail the check.
    for (uint8_t &b : art)
        b = (uint8_t)~b;
    size_t size = 0;
    uint8_t *png = PngEncode(art.data(), 4, 4, 3, &size);
    PutFile(hash + ".png", Bytes(png, png + size));
    free(png);

    // "corvane_true_color" on, replacement on.
    ShadowFBSetEnabled(1);
    ShadowFBSetPrecision(1);
    EnablePack();
    // The destination is cleared so that the RAM words compared with g_cry come from this second
    // copy.
    memset(jaguarMainRAM + kDst, 0, 32);
    SetTileCopy(kSrc, kDst, 4, 4, 0, 2);
    Launch(kCopy);
    ASSERT_EQ(g_rgb.size(), 16u);
    for (uint32_t i = 0; i < 16; i++) {
        const uint32_t a = kDst + i * 2;
        // Each stored colour is the inverted art pixel, read red byte first.
        EXPECT_EQ(g_rgb[a], (uint32_t)art[i * 3] << 16 | art[i * 3 + 1] << 8 | art[i * 3 + 2]) << i;
        EXPECT_EQ(g_cry[a], Ram16(a));
    }
}

}  // namespace
