// The small-picture decoder shared by content-server covers and achievement
// pictures: the header check that refuses a picture before decoding it, the
// fitted size and the pixels that come out.
#include "host/png_small.h"

#include "tests/frontend/library/library_art_fixture.h"
#include "tests/support/png_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A PNG whose header states width x height but which carries no pixel data:
// enough for the header check, never decodable.
std::vector<uint8_t> SmallHeaderOnly(uint32_t width, uint32_t height)
{
    pngfix::Bytes bytes = pngfix::Signature();
    pngfix::Chunk(bytes, "IHDR", pngfix::Ihdr(width, height, 6));
    return bytes;
}

}  // namespace

TEST(PngSmall, TheHeaderGivesTheEdgesOnlyWhenIhdrComesFirst)
{
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> good = ArtPng(640, 480);
    ASSERT_TRUE(cx::pngHeaderEdges(good.data(), good.size(), w, h));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);

    // 24 bytes are enough for the header; 23 are not.
    EXPECT_TRUE(cx::pngHeaderEdges(good.data(), 24, w, h));
    EXPECT_FALSE(cx::pngHeaderEdges(good.data(), 23, w, h));

    pngfix::Bytes late = pngfix::Signature();
    pngfix::Chunk(late, "gAMA", pngfix::Bytes(4, 0));
    pngfix::Chunk(late, "IHDR", pngfix::Ihdr(2, 2, 6));
    EXPECT_FALSE(cx::pngHeaderEdges(late.data(), late.size(), w, h));

    // A JPEG's start.
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0,
                                       0,    1,    0,    1,    0, 0,    0,   0,   0,   0,   0, 0, 0, 0};
    EXPECT_FALSE(cx::pngHeaderEdges(jpeg.data(), jpeg.size(), w, h));

    std::vector<uint8_t> longIhdr = good;
    longIhdr[11] = 14;  // an IHDR chunk of 14 bytes
    EXPECT_FALSE(cx::pngHeaderEdges(longIhdr.data(), longIhdr.size(), w, h));
}

TEST(PngSmall, EdgesOutsideTheLimitAreRefusedBeforeDecoding)
{
    struct Case {
        uint32_t width, height, limit;
    } cases[] = {{4096, 16, 2048}, {16, 2049, 2048}, {4097, 1, 4096}, {0, 5, 2048}, {5, 0, 2048},
                 {0x7FFFFFFF, 0x7FFFFFFF, 4096}};
    for (const Case &c : cases) {
        // The header is all there is: only the edge check can refuse it
        // without the decoder's help, and the output stays untouched.
        cx::SmallPng out;
        out.width = 7;
        const std::vector<uint8_t> bytes = SmallHeaderOnly(c.width, c.height);
        EXPECT_FALSE(cx::decodePngWithin(bytes.data(), bytes.size(), c.limit, out)) << c.width << "x" << c.height;
        EXPECT_EQ(out.width, 7);
    }
    const std::vector<uint8_t> wide = ArtPng(4096, 1);
    cx::SmallPng out;
    ASSERT_TRUE(cx::decodePngWithin(wide.data(), wide.size(), 4096, out));
    EXPECT_EQ(out.width, 4096);
    EXPECT_EQ(out.rgba.size(), 4096u * 4);
}

TEST(PngSmall, TruncatedDataIsRefused)
{
    const std::vector<uint8_t> full = ArtPng(64, 64);
    const std::vector<uint8_t> cut(full.begin(), full.begin() + (long)full.size() / 2);
    cx::SmallPng out;
    EXPECT_FALSE(cx::decodePngWithin(cut.data(), cut.size(), 2048, out));
    EXPECT_FALSE(cx::decodeSmallPng(cut.data(), cut.size(), 2048, 128, out));
    EXPECT_TRUE(out.rgba.empty());
}

TEST(PngSmall, PicturesAreShrunkToFitTheSquareWithTheirProportions)
{
    struct Case {
        int width, height, edge, fitW, fitH;
    } cases[] = {{640, 480, 128, 128, 96}, {100, 50, 128, 100, 50}, {1000, 1, 128, 128, 1}, {1, 1000, 128, 1, 128},
                 {300, 200, 128, 128, 85}, {128, 128, 128, 128, 128}, {129, 128, 128, 128, 127}};
    for (const Case &c : cases) {
        int w = 0, h = 0;
        cx::fitPngEdges(c.width, c.height, c.edge, w, h);
        EXPECT_EQ(w, c.fitW) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.fitH) << c.width << "x" << c.height;

        const std::vector<uint8_t> png = ArtPng((uint32_t)c.width, (uint32_t)c.height);
        cx::SmallPng out;
        ASSERT_TRUE(cx::decodeSmallPng(png.data(), png.size(), 2048, c.edge, out)) << c.width << "x" << c.height;
        EXPECT_EQ(out.width, c.fitW);
        EXPECT_EQ(out.height, c.fitH);
        ASSERT_EQ(out.rgba.size(), (size_t)c.fitW * c.fitH * 4);
        // ArtPng is one colour: R, G, B, A survive the scale in that order.
        EXPECT_EQ(out.rgba[0], 0x10);
        EXPECT_EQ(out.rgba[1], 0x40);
        EXPECT_EQ(out.rgba[2], 0x70);
        EXPECT_EQ(out.rgba[3], 0xA0);
        EXPECT_EQ(out.rgba[out.rgba.size() - 2], 0x70);
    }
}

TEST(PngSmall, GreyPicturesComeOutAsRgba)
{
    const std::vector<uint8_t> grey = ArtPng(300, 20, 1);
    cx::SmallPng out;
    ASSERT_TRUE(cx::decodeSmallPng(grey.data(), grey.size(), 2048, 128, out));
    EXPECT_EQ(out.width, 128);
    EXPECT_EQ(out.height, 8);
    const uint8_t expect[4] = {0x80, 0x80, 0x80, 0xFF};
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(out.rgba[i], expect[i]);
}
