// The program's PNG files: what is written decodes to the same pixels, the
// XRGB frame format loses only its top byte, and a picture that cannot be
// written leaves nothing behind.
#include "host/png_file.h"

#include "common/png.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using PngFile = TempDirTest;

// Decodes the file; empty rows when it cannot.
PngImage Decode(const std::string &bytes)
{
    PngImage image{};
    if (PngDecode((const uint8_t *)bytes.data(), bytes.size(), &image) != nullptr)
        image = PngImage{};
    return image;
}

TEST_F(PngFile, XrgbPixelsBecomeRgbRowsWithTheirPitch)
{
    // 3 x 2 pixels in rows of 4 (one pixel of padding each).
    const std::vector<uint32_t> pixels = {0xff102030u, 0x00405060u, 0x7f708090u, 0xdeadbeefu,
                                          0x00a0b0c0u, 0x00d0e0f0u, 0x00010203u, 0xdeadbeefu};
    const std::string path = Path("frame.png");
    ASSERT_TRUE(cx::writePngXrgb(path, pixels.data(), 3, 2, 4));
    PngImage image = Decode(ReadFile(path));
    ASSERT_NE(image.rows, nullptr);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.channels, 3u);
    const std::vector<uint8_t> rows(image.rows, image.rows + 18);
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90,  //
                                          0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x01, 0x02, 0x03}));
    PngImageFree(&image);
}

TEST_F(PngFile, RgbaPixelsKeepTheirAlpha)
{
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string path = Path("shot.png");
    ASSERT_TRUE(cx::writePng(path, rgba.data(), 2, 1, 4));
    PngImage image = Decode(ReadFile(path));
    ASSERT_NE(image.rows, nullptr);
    EXPECT_EQ(image.channels, 4u);
    EXPECT_EQ(std::vector<uint8_t>(image.rows, image.rows + 8), rgba);
    PngImageFree(&image);
}

TEST_F(PngFile, WhatCannotBeWrittenLeavesNothing)
{
    const uint32_t pixel = 0;
    EXPECT_FALSE(cx::writePngXrgb(Path("none.png"), nullptr, 1, 1, 1));
    EXPECT_FALSE(cx::writePngXrgb(Path("empty.png"), &pixel, 0, 1, 1));
    EXPECT_FALSE(cx::writePngXrgb(Path("pitch.png"), &pixel, 2, 1, 1));
    EXPECT_FALSE(cx::writePng(Path("channels.png"), (const uint8_t *)&pixel, 1, 1, 5));
    EXPECT_FALSE(cx::writePngXrgb(Path("no/such/folder.png"), &pixel, 1, 1, 1));
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        ADD_FAILURE() << "left behind: " << entry.path();

    // A good picture over an old file replaces it whole.
    WriteFile(Path("old.png"), "not a picture");
    ASSERT_TRUE(cx::writePngXrgb(Path("old.png"), &pixel, 1, 1, 1));
    PngImage image = Decode(ReadFile(Path("old.png")));
    EXPECT_NE(image.rows, nullptr);
    PngImageFree(&image);
}

}  // namespace
