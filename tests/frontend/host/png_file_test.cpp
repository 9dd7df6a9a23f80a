// The program's PNG files: XRGB frames written as RGB pictures of their own
// size, replaced as a whole, and read back as tight RGBA rows; files that are
// missing, broken or too large are refused.
#include "host/png_read.h"
#include "host/png_write.h"

#include "common/png.h"
#include "host/paths.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using PngFile = TempDirTest;

std::vector<uint32_t> Pattern(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels((size_t)width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            // The top byte is padding in XRGB: it must not reach the file.
            pixels[(size_t)y * width + x] =
                0xA5000000u | ((x * 37u) & 0xFF) << 16 | ((y * 91u) & 0xFF) << 8 | ((x ^ y) & 0xFF);
    return pixels;
}

std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(PngFile, AFrameIsWrittenAtItsOwnSizeAndReadBackAsRgba)
{
    const struct {
        uint32_t width, height;
    } sizes[] = {{1, 1}, {3, 2}, {320, 224}, {1409, 3}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const std::vector<uint32_t> pixels = Pattern(size.width, size.height);
        const std::string file = Path("frame.png");
        ASSERT_TRUE(cx::writePngXrgb(file, pixels.data(), size.width, size.height));

        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(cx::readPngRgba(file, rgba, width, height));
        ASSERT_EQ(width, (int)size.width);
        ASSERT_EQ(height, (int)size.height);
        ASSERT_EQ(rgba.size(), pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            ASSERT_EQ(rgba[i * 4 + 0], (uint8_t)(p >> 16)) << i;
            ASSERT_EQ(rgba[i * 4 + 1], (uint8_t)(p >> 8)) << i;
            ASSERT_EQ(rgba[i * 4 + 2], (uint8_t)p) << i;
            ASSERT_EQ(rgba[i * 4 + 3], 0xFF) << i;
        }
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"frame.png"}) << "no temporary file stays";
}

TEST_F(PngFile, RgbaPixelsKeepTheirFourSamples)
{
    const uint32_t width = 5, height = 3;
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i * 29u + 7u);
    const std::string file = Path("shot.png");
    ASSERT_TRUE(cx::writePngRgba(file, pixels.data(), width, height));
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(cx::readPngRgba(file, rgba, w, h));
    EXPECT_EQ(w, (int)width);
    EXPECT_EQ(h, (int)height);
    EXPECT_EQ(rgba, pixels);

    EXPECT_FALSE(cx::writePngRgba(Path("a.png"), nullptr, 2, 2));
    EXPECT_FALSE(cx::writePngRgba(Path("b.png"), pixels.data(), 0, 2));
    EXPECT_FALSE(cx::writePngRgba(Path("missing/c.png"), pixels.data(), 2, 2));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"shot.png"});
}

TEST_F(PngFile, NothingIsWrittenForNoPictureOrAMissingFolder)
{
    const std::vector<uint32_t> pixels = Pattern(2, 2);
    EXPECT_FALSE(cx::writePngXrgb(Path("a.png"), nullptr, 2, 2));
    EXPECT_FALSE(cx::writePngXrgb(Path("b.png"), pixels.data(), 0, 2));
    EXPECT_FALSE(cx::writePngXrgb(Path("c.png"), pixels.data(), 2, 0));
    EXPECT_FALSE(cx::writePngXrgb(Path("missing/d.png"), pixels.data(), 2, 2));
    EXPECT_TRUE(Names(dir).empty());
}

TEST_F(PngFile, AFailedWriteLeavesTheOldFile)
{
    const std::string file = Path("thumb.png");
    const std::vector<uint32_t> first = Pattern(4, 4);
    ASSERT_TRUE(cx::writePngXrgb(file, first.data(), 4, 4));
    const std::string before = ReadFile(file);
    // The temporary file's name is taken by a folder with something in it.
    const std::string tmp = file + "." + std::to_string(cx::processId()) + ".tmp";
    std::filesystem::create_directories(tmp + "/inside");
    const std::vector<uint32_t> second = Pattern(8, 2);
    EXPECT_FALSE(cx::writePngXrgb(file, second.data(), 8, 2));
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(PngFile, OtherColourTypesAreReadAsRgba)
{
    const uint8_t grey[2] = {0x10, 0xF0};
    size_t size = 0;
    uint8_t *png = PngEncode(grey, 2, 1, 1, &size);
    ASSERT_NE(png, nullptr);
    WriteFile(Path("grey.png"), std::string((const char *)png, size));
    free(png);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(cx::readPngRgba(Path("grey.png"), rgba, width, height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{0x10, 0x10, 0x10, 0xFF, 0xF0, 0xF0, 0xF0, 0xFF}));
}

TEST_F(PngFile, BadFilesAreRefusedAndTheOutputsKept)
{
    const std::vector<uint32_t> pixels = Pattern(16, 16);
    ASSERT_TRUE(cx::writePngXrgb(Path("good.png"), pixels.data(), 16, 16));
    const std::string good = ReadFile(Path("good.png"));
    using pngfix::Bytes;
    const Bytes tall = pngfix::File(pngfix::Ihdr(1, cx::kPngReadMaxSide + 1, 0),
                                    pngfix::Raw(Bytes(cx::kPngReadMaxSide + 1, 0x80), 1));
    const Bytes wide = pngfix::File(pngfix::Ihdr(cx::kPngReadMaxSide + 1, 1, 0),
                                    pngfix::Raw(Bytes(cx::kPngReadMaxSide + 1, 0x80), cx::kPngReadMaxSide + 1));
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"empty.png", ""},
        {"text.png", "this is not a picture"},
        {"half.png", good.substr(0, good.size() / 2)},
        {"tall.png", std::string(tall.begin(), tall.end())},
        {"wide.png", std::string(wide.begin(), wide.end())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path(c.name), c.bytes);
        std::vector<uint8_t> rgba = {1, 2, 3};
        int width = 7, height = 9;
        EXPECT_FALSE(cx::readPngRgba(Path(c.name), rgba, width, height));
        EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 9);
    }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_FALSE(cx::readPngRgba(Path("missing.png"), rgba, width, height));
    EXPECT_FALSE(cx::readPngRgba("", rgba, width, height));
}

}  // namespace

// A chunk that states more bytes than the file holds is refused before
// stb_image takes memory for it (it grew its buffer to the stated length, up
// to a gigabyte, for a file of a few dozen bytes), and so is an empty first
// IDAT chunk (stb_image copies it into a buffer it has not made yet); bytes
// after IEND and a file that ends between chunks are no reason to refuse.
TEST(PngChunks, AChunkLongerThanTheFileIsRefusedBeforeDecoding)
{
    const pngfix::Bytes good = pngfix::File(pngfix::Ihdr(3, 2, 6), pngfix::Raw(pngfix::Bytes(24, 0x90), 12, 2));
    pngfix::Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    pngfix::Bytes noEnd(good.begin(), good.end() - 12);
    pngfix::Bytes cut(good.begin(), good.end() - 13);
    // The IDAT chunk (after the signature and the 25-byte IHDR chunk) states
    // nearly a gigabyte.
    pngfix::Bytes huge = good;
    huge[33] = 0x3F, huge[34] = 0xFF, huge[35] = 0xFF, huge[36] = 0x00;
    // An empty IDAT chunk before the image data, and one after it.
    pngfix::Bytes emptyFirst(good.begin(), good.begin() + 33);
    pngfix::Chunk(emptyFirst, "IDAT", {});
    emptyFirst.insert(emptyFirst.end(), good.begin() + 33, good.end());
    pngfix::Bytes emptyLater(good.begin(), good.end() - 12);
    pngfix::Chunk(emptyLater, "IDAT", {});
    pngfix::Chunk(emptyLater, "IEND", {});
    const struct {
        const char *name;
        const pngfix::Bytes &bytes;
        bool fits;
    } rows[] = {{"whole", good, true},
                {"bytes after IEND", trailing, true},
                {"no IEND", noEnd, true},
                {"empty IDAT after the data", emptyLater, true},
                {"cut in a chunk", cut, false},
                {"huge IDAT length", huge, false},
                {"empty first IDAT", emptyFirst, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cx::pngChunksFit(row.bytes.data(), row.bytes.size()), row.fits);
        std::vector<uint8_t> rgba = {7};
        int width = -1, height = -1;
        if (!row.fits) {
            EXPECT_FALSE(cx::readPngRgbaMemory(row.bytes.data(), row.bytes.size(), rgba, width, height));
            EXPECT_EQ(rgba, std::vector<uint8_t>{7});
            EXPECT_EQ(width, -1);
        }
    }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(cx::readPngRgbaMemory(good.data(), good.size(), rgba, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

// The reader's memory limits: a picture over 16 megapixels is refused from
// its header (8192 x 8192 would take over half a gigabyte while stb_image
// decodes it); image data that inflates to less than the picture needs or
// more than twice that is refused before stb_image takes memory for it (it
// grows its buffer to whatever the stream gives: a 1 x 1 picture of 64 KB
// would take 64 MB, and 300 KB 300 MB; up to twice the length is left to
// stb_image, which ignores the rest); and a decode that would hold more than
// kPngDecodeMaxBytes at once is refused (a 16-bit RGBA picture of 4096 x 4096
// needs 256 MiB and more). A refusal takes nothing from the next decode on
// the same thread.
TEST(PngLimits, PicturesOverThePixelOrMemoryLimitsAreRefused)
{
    using pngfix::Bytes;
    const auto grey = [](uint32_t width, uint32_t height) {
        return pngfix::File(pngfix::Ihdr(width, height, 0), pngfix::Raw(Bytes((size_t)width * height, 0x80), width));
    };
    // A picture whose image data is `zeros` zero bytes, deflated.
    const auto zeroData = [](const Bytes &ihdr, size_t zeros) {
        Bytes file = pngfix::Signature();
        pngfix::Chunk(file, "IHDR", ihdr);
        pngfix::Chunk(file, "IDAT", pngfix::ZlibZeros(zeros));
        pngfix::Chunk(file, "IEND", {});
        return file;
    };
    const Bytes largest = grey(4096, 4096);
    const Bytes strip = grey(8192, 16);
    const Bytes overWide = grey(4097, 4096);
    const Bytes overLong = grey(8192, 2049);
    const Bytes bomb = zeroData(pngfix::Ihdr(1, 1, 6), (size_t)64 << 20);
    ASSERT_LT(bomb.size(), (size_t)1 << 17);
    const Bytes twice = zeroData(pngfix::Ihdr(100, 10, 6), 2 * 10 * 401);
    const Bytes overTwice = zeroData(pngfix::Ihdr(100, 10, 6), 2 * 10 * 401 + 1);
    const Bytes short1 = zeroData(pngfix::Ihdr(100, 10, 6), 10 * 401 - 1);
    // Seven passes of 8 x 8 pixels, 16-bit grey: 1 + 2, 1 + 2, 1 + 4, 2 x (1 + 4),
    // 2 x (1 + 8), 4 x (1 + 8), 4 x (1 + 16) bytes.
    const Bytes interlaced = zeroData(pngfix::Ihdr(8, 8, 0, 16, 1), 3 + 3 + 5 + 10 + 18 + 36 + 68);
    const Bytes deep = zeroData(pngfix::Ihdr(4096, 4096, 6, 16), (size_t)4096 * (4096 * 8 + 1));

    EXPECT_TRUE(cx::pngSizeFits(4096, 4096));
    EXPECT_TRUE(cx::pngSizeFits(8192, 2048));
    EXPECT_FALSE(cx::pngSizeFits(4097, 4096));
    EXPECT_FALSE(cx::pngSizeFits(8192, 8192));
    EXPECT_FALSE(cx::pngSizeFits(0, 1));
    const struct {
        const char *name;
        const Bytes &bytes;
        bool dataFits;
        int width, height;  // 0: refused
        uint8_t red;        // of the last pixel
    } rows[] = {{"8192 x 16", strip, true, 8192, 16, 0x80},
                {"4097 x 4096", overWide, true, 0, 0, 0},
                {"8192 x 2049", overLong, true, 0, 0, 0},
                {"1 x 1 inflating to 64 MB", bomb, false, 0, 0, 0},
                {"data twice as long as needed", twice, true, 100, 10, 0},
                {"data over twice as long", overTwice, false, 0, 0, 0},
                {"data a byte short", short1, false, 0, 0, 0},
                {"interlaced, 16-bit", interlaced, true, 8, 8, 0},
                {"16-bit RGBA 4096 x 4096", deep, true, 0, 0, 0},
                {"4096 x 4096, after the refusals", largest, true, 4096, 4096, 0x80}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cx::pngDataFits(row.bytes.data(), row.bytes.size()), row.dataFits);
        std::vector<uint8_t> rgba = {7};
        int width = -1, height = -1;
        const bool read = cx::readPngRgbaMemory(row.bytes.data(), row.bytes.size(), rgba, width, height);
        ASSERT_EQ(read, row.width != 0);
        if (!read) {
            EXPECT_EQ(rgba, std::vector<uint8_t>{7});
            EXPECT_EQ(width, -1);
            continue;
        }
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        ASSERT_EQ(rgba.size(), (size_t)row.width * row.height * 4);
        EXPECT_EQ(rgba[rgba.size() - 4], row.red);
    }
}
