// The PNG writer and the pack subset reader.
#include "common/png.h"

#include "tests/support/png_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using namespace pngfix;

namespace {

// Decodes in the constructor and keeps the reason PngDecode returns: null on success, a fixed
// message on failure. The destructor calls PngImageFree whether or not decoding succeeded, so each
// test releases the image when the object leaves scope.
struct Decoded
{
    const char *reason;
    PngImage img;
    Decoded(const Bytes &f) { reason = PngDecode(f.data(), f.size(), &img); }
    ~Decoded() { PngImageFree(&img); }
    // Copies width * height * channels bytes from img.rows, with the size_t cast keeping the
    // product out of 32-bit arithmetic. Call it only after a successful decode, because it reads
    // that many bytes from img.rows.
    Bytes rows() const { return Bytes(img.rows, img.rows + (size_t)img.width * img.height * img.channels); }
};

// Builds a repeatable byte sequence: each step advances a 32-bit linear congruential state,
// wrapping modulo 2^32, and keeps bits 16 to 23 of the new state. The same n and seed always give
// the same bytes, so the expected pixels and the encoder input stay identical.
Bytes Pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = (uint8_t)(seed >> 16);
    }
    return b;
}

// ---------------------------------------------------------------------------
// Writer, read back by the reader

struct RoundTripCase
{
    uint32_t w, h, channels;
    // The PNG colour type the decoder should report for this channel count: 1 channel gives 0, 2
    // give 4, 3 give 2 and 4 give 6.
    uint8_t colorType;
};

class PngRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(PngRoundTrip, DecodesToTheSamePixels)
{
    const RoundTripCase c = GetParam();
    // The seed mixes both sizes so each shape gets its own data; for 17 x 5 it is 17 * 31 + 5 =
    // 532.
    const Bytes px = Pattern((size_t)c.w * c.h * c.channels, c.w * 31 + c.h);
    size_t size = 0;
    // The returned buffer is released with free() below, and its length is written to size.
    uint8_t *file = PngEncode(px.data(), c.w, c.h, c.channels, &size);
    ASSERT_NE(file, nullptr);
    // Decoded receives a copy of the encoded bytes, so the encoder's buffer can be freed on the
    // next line while the decoded image stays usable.
    Decoded d(Bytes(file, file + size));
    free(file);
    ASSERT_EQ(d.reason, nullptr);
    EXPECT_EQ(d.img.width, c.w);
    EXPECT_EQ(d.img.height, c.h);
    EXPECT_EQ(d.img.colorType, c.colorType);
    EXPECT_EQ(d.img.channels, c.channels);
    EXPECT_EQ(d.rows(), px);
}

// The shapes cover all four channel counts, a 1 x 1 image, an odd row length (17 * 2 = 34 bytes)
// and a 64 x 64 RGB image of 12288 bytes.
INSTANTIATE_TEST_SUITE_P(Shapes, PngRoundTrip,
                         testing::Values(RoundTripCase{1, 1, 3, 2}, RoundTripCase{3, 2, 1, 0},
                                         RoundTripCase{17, 5, 2, 4}, RoundTripCase{8, 9, 4, 6},
                                         RoundTripCase{64, 64, 3, 2}));

TEST(PngEncode, RefusesBadArguments)
{
    uint8_t px[12] = {};
    // Starting at 99 lets the next checks prove that a refused call resets size to 0. The refusals
    // are a zero width, 5 channels (no colour type exists for it) and a null pixel pointer.
    size_t size = 99;
    EXPECT_EQ(PngEncode(px, 0, 1, 3, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(PngEncode(px, 1, 1, 5, &size), nullptr);
    EXPECT_EQ(PngEncode(nullptr, 1, 1, 3, &size), nullptr);
}

// ---------------------------------------------------------------------------
// Row filters: the test filters rows itself by the PNG rules.

uint8_t Paeth(int a, int b, int c)
{
    // p is the linear estimate a + b - c, and the neighbour closest to it wins; ties go to a, then
    // to b. Example: a=10, b=20, c=15 gives p=15 with distances 5, 5 and 0, so c (15) is chosen.
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return (uint8_t)(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes each row as its filter byte followed by every byte minus its prediction, modulo 256. Here
// a is the byte bpp positions to the left, b the byte above and c the byte above-left, each 0
// outside the image. Filter 3 averages with integer division, and any filter other than 1 to 4
// predicts 0.
Bytes FilterRows(const Bytes &px, uint32_t stride, uint32_t bpp, uint8_t filter)
{
    Bytes raw;
    // Rows continue while a row starts inside px, so px.size() must be a whole number of strides
    // for the last row to be complete.
    for (size_t r = 0; r * stride < px.size(); r++) {
        raw.push_back(filter);
        for (size_t i = 0; i < stride; i++) {
            int x = px[r * stride + i];
            int a = i >= bpp ? px[r * stride + i - bpp] : 0;
            int b = r ? px[(r - 1) * stride + i] : 0;
            int c = r && i >= bpp ? px[(r - 1) * stride + i - bpp] : 0;
            int pred = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
            raw.push_back((uint8_t)(x - pred));
        }
    }
    return raw;
}

TEST(PngDecode, UndoesEveryFilterType)
{
    const uint32_t w = 5, h = 4;
    for (uint8_t ct : {(uint8_t)2, (uint8_t)6, (uint8_t)4}) {
        // At 8 bits per sample, bytes per pixel equals the channel count, which is why ch is
        // passed both inside the stride and as bpp.
        const uint32_t ch = ct == 2 ? 3 : ct == 6 ? 4 : 2;
        const Bytes px = Pattern(w * h * ch, ct);
        for (uint8_t f = 0; f <= 4; f++) {
            // Each filter type 0 to 4 is applied to the whole image, so every row of one pass uses
            // the same filter.
            Decoded d(File(Ihdr(w, h, ct), FilterRows(px, w * ch, ch, f)));
            ASSERT_EQ(d.reason, nullptr) << "filter " << (int)f;
            EXPECT_EQ(d.rows(), px) << "colour type " << (int)ct << " filter " << (int)f;
        }
    }
}

TEST(PngDecode, KeepsThePaletteZeroFilledAndIgnoresChunkCrcs)
{
    Bytes f = Signature();
    // A 2 x 1 colour-type-3 image carries one byte per pixel, namely a palette index.
    Chunk(f, "IHDR", Ihdr(2, 1, 3), true);
    // Two RGB entries, filling bytes 0 to 5 of the 768-byte palette whose later bytes the checks
    // expect to read 0.
    Chunk(f, "PLTE", {10, 20, 30, 40, 50, 60}, true);
    // Filter 0, then indices 1 and 7; index 7 lies past the two entries, yet decoding succeeds and
    // the rows keep the raw indices.
    Chunk(f, "IDAT", Zlib({0, 1, 7}), true);
    Chunk(f, "IEND", {}, true);
    Decoded d(f);
    ASSERT_EQ(d.reason, nullptr);
    ASSERT_NE(d.img.palette, nullptr);
    EXPECT_EQ(d.img.palette[3], 40);
    EXPECT_EQ(d.img.palette[6], 0);
    EXPECT_EQ(d.img.palette[767], 0);
    EXPECT_EQ(d.rows(), (Bytes{1, 7}));
}

TEST(PngDecode, JoinsSplitIdatChunks)
{
    const Bytes px = Pattern(4 * 3 * 3, 9);
    // Rows of 4 RGB pixels are 12 bytes. The compressed stream is cut at byte 5, and a tEXt chunk
    // sits between the halves, so the decoder must join IDAT payloads across an unrelated chunk.
    const Bytes z = Zlib(Raw(px, 12));
    Bytes f = Signature();
    Chunk(f, "IHDR", Ihdr(4, 3, 2));
    Chunk(f, "IDAT", Bytes(z.begin(), z.begin() + 5));
    Chunk(f, "tEXt", {'a', 0, 'b'});
    Chunk(f, "IDAT", Bytes(z.begin() + 5, z.end()));
    Chunk(f, "IEND", {});
    Decoded d(f);
    ASSERT_EQ(d.reason, nullptr);
    EXPECT_EQ(d.rows(), px);
}

// An empty IDAT ahead of the data (or between its parts) adds nothing; one
// alone is a file without image data.
TEST(PngDecode, SkipsEmptyIdatChunks)
{
    const Bytes px = Pattern(4 * 3 * 3, 5);
    const Bytes z = Zlib(Raw(px, 12));
    Bytes f = Signature();
    Chunk(f, "IHDR", Ihdr(4, 3, 2));
    Chunk(f, "IDAT", {});
    Chunk(f, "IDAT", Bytes(z.begin(), z.begin() + 3));
    Chunk(f, "IDAT", {});
    Chunk(f, "IDAT", Bytes(z.begin() + 3, z.end()));
    Chunk(f, "IEND", {});
    Decoded d(f);
    ASSERT_EQ(d.reason, nullptr);
    EXPECT_EQ(d.rows(), px);

    // Here the only IDAT is empty, which leaves no image data at all.
    Bytes onlyEmpty = Signature();
    Chunk(onlyEmpty, "IHDR", Ihdr(2, 2, 2));
    Chunk(onlyEmpty, "IDAT", {});
    Chunk(onlyEmpty, "IEND", {});
    Decoded e(onlyEmpty);
    EXPECT_STREQ(e.reason, "corrupt");
    // A failed decode must leave rows null, which is the same rule the rejection table checks.
    EXPECT_EQ(e.img.rows, nullptr);
}

// ---------------------------------------------------------------------------
// Rejections

Bytes Good() { return File(Ihdr(2, 2, 2), Raw(Bytes(12, 0x55), 6)); }

// Overwrites the 4 bytes at `at` with len in big-endian order, the layout of a PNG chunk length. f
// is taken by value, so the caller's file is left unchanged.
Bytes WithLength(Bytes f, size_t at, uint32_t len)
{
    f[at] = (uint8_t)(len >> 24), f[at + 1] = (uint8_t)(len >> 16), f[at + 2] = (uint8_t)(len >> 8),
    f[at + 3] = (uint8_t)len;
    return f;
}

struct RejectCase
{
    const char *name;
    Bytes file;
    const char *reason;
};

TEST(PngDecode, RejectsBrokenFilesWithTheirReason)
{
    const Bytes good = Good();
    Bytes badSig = good;
    badSig[1] = 'Q';
    Bytes noIhdr = Signature();
    Chunk(noIhdr, "IDAT", Bytes(13, 0));
    Chunk(noIhdr, "IEND", {});
    Bytes shortIhdr = Signature();
    // IHDR must be 13 bytes long; this one is 12, and the repeated IEND chunks do not rescue it.
    Chunk(shortIhdr, "IHDR", Bytes(12, 0));
    Chunk(shortIhdr, "IEND", {});
    Chunk(shortIhdr, "IEND", {});
    Bytes noIdat = Signature();
    Chunk(noIdat, "IHDR", Ihdr(2, 2, 2));
    Chunk(noIdat, "IEND", {});
    Bytes afterIend = Signature();
    Chunk(afterIend, "IHDR", Ihdr(2, 2, 2));
    Chunk(afterIend, "IEND", {});
    // The image data is valid, but it follows IEND and must not be read.
    Chunk(afterIend, "IDAT", Zlib(Raw(Bytes(12, 0), 6)));
    Bytes garbage = Signature();
    Chunk(garbage, "IHDR", Ihdr(2, 2, 2));
    Chunk(garbage, "IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF});
    Chunk(garbage, "IEND", {});
    // The IDAT length field of Good(): signature 8 + IHDR 25.
    const size_t idatLen = 33;

    // Dimension limits implied by these cases and the largest-image test: a width of up to 65535
    // and an area of up to 1024 * 1024 = 1048576 pass, while 1025 * 1025 = 1050625 fails. "Too
    // short" keeps 32 of the 33 bytes of signature plus IHDR. The PLTE cases give 769 and 4 bytes
    // (not whole entries) and 771 bytes (257 entries, over 256). "One row short" supplies 7 of the
    // 14 raw bytes a 2 x 2 RGB image needs, and "one byte too many" supplies 15.
    const RejectCase cases[] = {
        {"too short", Bytes(good.begin(), good.begin() + 32), "corrupt"},
        {"bad signature", badSig, "corrupt"},
        {"IHDR not first", noIhdr, "corrupt"},
        {"IHDR of 12 bytes", shortIhdr, "corrupt"},
        {"16-bit", File(Ihdr(2, 2, 2, 16), Raw(Bytes(24, 0), 12)), "bit depth != 8"},
        {"interlaced", File(Ihdr(2, 2, 2, 8, 1), Raw(Bytes(12, 0), 6)), "interlaced"},
        {"colour type 1", File(Ihdr(2, 2, 1), Raw(Bytes(4, 0), 2)), "unsupported color type"},
        {"colour type 5", File(Ihdr(2, 2, 5), Raw(Bytes(4, 0), 2)), "unsupported color type"},
        {"colour type 7", File(Ihdr(2, 2, 7), Raw(Bytes(4, 0), 2)), "unsupported color type"},
        {"width 0", File(Ihdr(0, 2, 2), {0, 0}), "bad dimensions"},
        {"height 0", File(Ihdr(2, 0, 2), {}), "bad dimensions"},
        {"width 65536", File(Ihdr(65536, 1, 0), {0}), "bad dimensions"},
        {"1025 x 1025", File(Ihdr(1025, 1025, 0), {0}), "bad dimensions"},
        {"chunk past the end", WithLength(good, idatLen, 4000), "corrupt"},
        {"length that wraps", WithLength(good, idatLen, 0xFFFFFFF8u), "corrupt"},
        {"PLTE of 769", File(Ihdr(2, 2, 3), Raw(Bytes(4, 0), 2), {{"PLTE", Bytes(769, 0)}}), "corrupt"},
        {"PLTE of 771", File(Ihdr(2, 2, 3), Raw(Bytes(4, 0), 2), {{"PLTE", Bytes(771, 0)}}), "corrupt"},
        {"PLTE of 4", File(Ihdr(2, 2, 3), Raw(Bytes(4, 0), 2), {{"PLTE", Bytes(4, 0)}}), "corrupt"},
        {"no IDAT", noIdat, "corrupt"},
        {"IDAT after IEND", afterIend, "corrupt"},
        {"palette without PLTE", File(Ihdr(2, 2, 3), Raw(Bytes(4, 0), 2)), "corrupt"},
        {"inflate error", garbage, "corrupt"},
        {"one row short", File(Ihdr(2, 2, 2), Raw(Bytes(6, 0), 6)), "corrupt"},
        {"one byte too many", File(Ihdr(2, 2, 2), [] { Bytes r = Raw(Bytes(12, 0), 6); r.push_back(0); return r; }()),
         "corrupt"},
        {"filter 5", File(Ihdr(2, 2, 2), Raw(Bytes(12, 0), 6, 5)), "corrupt"},
    };
    // Every rejection must also leave rows null, not just return the expected reason.
    for (const RejectCase &c : cases) {
        Decoded d(c.file);
        ASSERT_NE(d.reason, nullptr) << c.name;
        EXPECT_STREQ(d.reason, c.reason) << c.name;
        EXPECT_EQ(d.img.rows, nullptr) << c.name;
    }
}

// A tiny file whose stream would expand far beyond the image it declares is
// refused without inflating the rest.
TEST(PngDecode, StopsAStreamThatWantsMoreThanTheImage)
{
    // 64 MiB of zeros compresses to under 100000 bytes, while an 8 x 8 RGB image needs only 8 * (1
    // + 24) = 200 raw bytes.
    const Bytes bomb(64 * 1024 * 1024, 0);
    const Bytes f = File(Ihdr(8, 8, 2), bomb);
    ASSERT_LT(f.size(), 100000u);
    Decoded d(f);
    EXPECT_STREQ(d.reason, "corrupt");
}

TEST(PngDecode, AcceptsTheLargestImage)
{
    // The largest allowed area at one byte per pixel; the last pixel is checked so the whole
    // buffer must have been filled.
    Decoded d(File(Ihdr(1024, 1024, 0), Raw(Bytes(1024 * 1024, 7), 1024)));
    ASSERT_EQ(d.reason, nullptr);
    EXPECT_EQ(d.img.rows[1024 * 1024 - 1], 7);
    // The widest allowed image, a single row of 65535 grey pixels.
    Decoded wide(File(Ihdr(65535, 1, 0), Raw(Bytes(65535, 1), 65535)));
    EXPECT_EQ(wide.reason, nullptr);
}

}  // namespace
