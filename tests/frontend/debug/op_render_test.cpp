// The object renderer against a plain reference decode, pixel by pixel,
// over a table of objects: every depth and colour mode, TRANS with and
// without the transparency option, REFLECT honoured or not, INDEX offsets,
// first visible pixels off a byte boundary, odd widths, phrase strides,
// PITCH other than 1 and row-bytes overrides cut by the read limit,
// unreadable bytes and rows past the bus, and clamping by width, height and
// pixel count; and objects whose phrases interleave in memory (PITCH 2 and
// 3), each previewing its own pixels.
#include "debug/op_render.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/op_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kOrBusEnd = 0x1000000;

// Bytes in [from, to) of the fake memory cannot be read; neither can any
// byte past it.
uint32_t g_orFailFrom = 0, g_orFailTo = 0;

int OrPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    const std::vector<uint8_t> &memory = fakedebug::state().memory;
    if ((uint64_t)address + count > memory.size())
        return -1;
    if (address < g_orFailTo && address + count > g_orFailFrom)
        return -1;
    std::copy(memory.begin() + address, memory.begin() + address + count, out);
    return (int)count;
}

bool OrReadable(uint32_t address)
{
    return address < fakedebug::state().memory.size() && !(address >= g_orFailFrom && address < g_orFailTo);
}

struct OrCase {
    const char *name;
    uint32_t depth;
    uint32_t mode;
    uint32_t width; // visible width
    uint32_t height;
    uint32_t data = 0x1000;
    uint32_t firstVisible = 0;
    uint32_t paletteOffset = 0;
    bool trans = false;
    bool transparentOption = true;
    bool reflect = false;
    bool honourReflect = true;
    uint32_t dwidth = 0; // phrases; 0: just enough for the row
    uint32_t iwidth = 0;
    uint32_t pitch = 1; // phrases from one data phrase of a row to the next
    uint32_t rowBytes = 0; // override
    uint32_t readLimit = 0;
    uint32_t maxWidth = 4096, maxHeight = 1024, maxPixels = 0x400000;
    uint32_t failFrom = 0, failTo = 0;
    uint32_t clut = 0x100000;
    bool withCry = true;
};

uint32_t OrStored(uint32_t depth) { return depth == 5 ? 32 : cx::opBitsPerPixel(depth); }

cx::OpObject OrObject(const OrCase &c)
{
    cx::OpObject o;
    o.type = 0;
    o.hasSecond = true;
    o.depth = c.depth;
    o.bitsPerPixel = cx::opBitsPerPixel(c.depth);
    o.data = c.data;
    o.height = c.height;
    o.visibleWidth = c.width;
    o.firstVisible = c.firstVisible;
    o.paletteOffset = c.paletteOffset;
    o.trans = c.trans;
    o.reflect = c.reflect;
    const uint32_t phrases = (uint32_t)(((uint64_t)(c.firstVisible + c.width) * OrStored(c.depth) + 63) / 64);
    o.dwidth = c.dwidth ? c.dwidth : phrases;
    o.iwidth = c.iwidth ? c.iwidth : phrases;
    o.effectiveIwidth = o.iwidth ? o.iwidth : 1;
    o.pitch = c.pitch;
    return o;
}

cx::OpRenderOptions OrOptions(const OrCase &c)
{
    cx::OpRenderOptions options;
    options.colorMode = c.mode;
    options.rowBytes = c.rowBytes;
    options.readLimit = c.readLimit;
    options.clut = c.clut;
    options.transparent = c.transparentOption;
    options.honourReflect = c.honourReflect;
    options.maxWidth = c.maxWidth;
    options.maxHeight = c.maxHeight;
    options.maxPixels = c.maxPixels;
    return options;
}

uint32_t OrColour16(uint32_t v, uint32_t mode, bool withCry)
{
    if (mode == cx::kOpColorRgb16 || (mode == cx::kOpColorMixed && (v & 1)))
        return ((v >> 8) & 0xF8) << 16 | ((v << 2) & 0xFC) << 8 | ((v >> 3) & 0xF8);
    return withCry ? fakedebug::state().table.cry_to_rgb(v) & 0xFFFFFF : 0;
}

// The picture as described pixel by pixel, reading memory byte by byte.
cx::OpImage OrReference(const OrCase &c)
{
    const std::vector<uint8_t> &memory = fakedebug::state().memory;
    const cx::OpObject o = OrObject(c);
    cx::OpImage image;
    const uint32_t stored = OrStored(c.depth);
    const uint32_t bpp = cx::opBitsPerPixel(c.depth);
    uint32_t width = std::min(c.maxWidth, c.width);
    uint32_t height = std::min(c.maxHeight, c.height);
    if ((uint64_t)width * height > c.maxPixels)
        height = std::max<uint32_t>(1, c.maxPixels / width);
    image.width = (int)width;
    image.height = (int)height;
    image.colorMode = c.mode;
    image.reflected = c.reflect && c.honourReflect;
    image.clamped = width < c.width || height < c.height;
    std::vector<uint16_t> palette(256, 0);
    if (bpp <= 8) {
        bool whole = true;
        for (uint32_t i = 0; i < 512; ++i)
            whole = whole && OrReadable(c.clut + i);
        for (uint32_t i = 0; whole && i < 256; ++i)
            palette[i] = (uint16_t)(memory[c.clut + 2 * i] << 8 | memory[c.clut + 2 * i + 1]);
        image.unreadable = !whole;
        image.palette = palette;
    }
    const bool override = c.rowBytes != 0;
    const uint64_t stride = override ? c.rowBytes : (uint64_t)o.dwidth * 8;
    const uint64_t rowRead = override ? c.rowBytes
                                      : std::max<uint64_t>((uint64_t)o.effectiveIwidth * 8,
                                                           ((uint64_t)(c.firstVisible + width) * stored + 7) / 8);
    const uint64_t limit = override ? std::min(c.readLimit, kOrBusEnd) : kOrBusEnd;
    for (uint32_t r = 0; r < height; ++r) {
        const uint64_t at = c.data + r * stride;
        // Byte i of the row: within its data phrase, PITCH phrases apart.
        auto addressOf = [&](uint64_t i) { return override ? at + i : at + i / 8 * c.pitch * 8 + i % 8; };
        for (uint64_t i = 0; i < rowRead; ++i)
            if (addressOf(i) >= limit || !OrReadable((uint32_t)addressOf(i)))
                image.unreadable = true;
        auto byteAt = [&](uint64_t offset) -> uint32_t {
            const uint64_t address = addressOf(offset);
            return offset < rowRead && address < limit && OrReadable((uint32_t)address) ? memory[address] : 0;
        };
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t sx = image.reflected ? width - 1 - x : x;
            const uint64_t bit = (uint64_t)(c.firstVisible + sx) * stored;
            uint32_t raw = 0, rgb = 0;
            bool zero = false;
            if (bpp <= 8) {
                const uint32_t field = (byteAt(bit / 8) >> (8 - bit % 8 - bpp)) & ((1u << bpp) - 1);
                raw = bpp < 8 ? (field + c.paletteOffset) & 0xFF : field;
                rgb = OrColour16(palette[raw], c.mode, c.withCry);
                zero = field == 0;
            } else if (bpp == 16) {
                raw = byteAt(bit / 8) << 8 | byteAt(bit / 8 + 1);
                rgb = OrColour16(raw, c.mode, c.withCry);
                zero = raw == 0;
            } else {
                rgb = byteAt(bit / 8 + 1) << 16 | byteAt(bit / 8) << 8 | byteAt(bit / 8 + 3);
                raw = rgb;
                zero = rgb == 0;
            }
            image.raw.push_back(raw);
            image.rgba.push_back((uint8_t)(rgb >> 16));
            image.rgba.push_back((uint8_t)(rgb >> 8));
            image.rgba.push_back((uint8_t)rgb);
            image.rgba.push_back(c.trans && c.transparentOption && zero ? 0 : 255);
        }
    }
    return image;
}

class OpRenderReference : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        fakedebug::state().table.peek = OrPeek;
        // Random bytes with many zeros, so that transparent pixels of every
        // depth occur; the palette at 0x100000 comes from the same bytes.
        std::mt19937 rng(1550);
        for (uint8_t &b : fakedebug::state().memory)
            b = rng() % 4 == 0 ? 0 : (uint8_t)rng();
    }
    void TearDown() override
    {
        g_orFailFrom = g_orFailTo = 0;
        fakedebug::reset();
    }
};

TEST_F(OpRenderReference, EveryDepthModeAndFlagMatchesThePlainDecode)
{
    using cx::kOpColorCry, cx::kOpColorMixed, cx::kOpColorRgb16;
    // Fields: name, depth, mode, width, height, then by name.
    std::vector<OrCase> cases;
    for (uint32_t depth = 0; depth <= 5; ++depth)
        for (uint32_t mode : {kOpColorCry, kOpColorRgb16, kOpColorMixed}) {
            OrCase c{"plain", depth, mode, 37, 5};
            cases.push_back(c);
            c.name = "trans, reflect, odd first pixel, INDEX";
            c.trans = true;
            c.reflect = true;
            c.firstVisible = 3;
            c.paletteOffset = 0x5A;
            cases.push_back(c);
            c.name = "trans off by option, reflect not honoured";
            c.transparentOption = false;
            c.honourReflect = false;
            c.width = 1;
            cases.push_back(c);
            c = OrCase{"row-bytes override cut by the read limit", depth, mode, 13, 6};
            c.rowBytes = 11;
            c.readLimit = 0x1000 + 11 * 4 + 5;
            c.trans = true;
            cases.push_back(c);
            c = OrCase{"phrase strides wider than the row, unreadable bytes", depth, mode, 9, 4};
            c.dwidth = 9;
            c.iwidth = 2;
            c.firstVisible = 5;
            c.failFrom = 0x1000 + 72 + 3;
            c.failTo = 0x1000 + 72 + 5;
            cases.push_back(c);
            for (uint32_t pitch : {0u, 2u, 3u, 7u}) {
                c = OrCase{"PITCH other than 1", depth, mode, 70, 3};
                c.pitch = pitch;
                c.dwidth = 29;
                c.firstVisible = 1;
                // Row 1's phrases 17 and 18: read or passed over by PITCH.
                c.failFrom = 0x1000 + 29 * 8 + 17 * 8 + 2;
                c.failTo = c.failFrom + 12;
                cases.push_back(c);
            }
            c = OrCase{"PITCH 3 ignored under a row-bytes override", depth, mode, 13, 4};
            c.pitch = 3;
            c.rowBytes = 40;
            c.readLimit = kOrBusEnd;
            cases.push_back(c);
        }
    {
        OrCase c{"PITCH 2 past the bus", 4, kOpColorRgb16, 20, 2};
        c.pitch = 2;
        c.data = kOrBusEnd - 48;
        cases.push_back(c);
    }
    {
        OrCase c{"no CRY converter", 4, kOpColorMixed, 17, 3};
        c.withCry = false;
        cases.push_back(c);
        c = OrCase{"no CRY converter, palette", 2, kOpColorCry, 17, 3};
        c.withCry = false;
        cases.push_back(c);
        c = OrCase{"unreadable palette", 3, kOpColorCry, 8, 2};
        c.failFrom = 0x100000 + 100;
        c.failTo = 0x100000 + 101;
        cases.push_back(c);
        c = OrCase{"clamped by width and height", 1, kOpColorRgb16, 300, 40};
        c.maxWidth = 123;
        c.maxHeight = 17;
        c.reflect = true;
        cases.push_back(c);
        c = OrCase{"clamped by pixel count", 4, kOpColorCry, 100, 50};
        c.maxPixels = 1234;
        cases.push_back(c);
        c = OrCase{"rows past the bus", 5, kOpColorCry, 7, 4};
        c.data = kOrBusEnd - 40;
        cases.push_back(c);
        c = OrCase{"rows past the fake memory", 0, kOpColorCry, 70, 3};
        c.data = (uint32_t)fakedebug::state().memory.size() - 20;
        c.trans = true;
        c.paletteOffset = 0xFE;
        cases.push_back(c);
        c = OrCase{"one byte per row from an odd address", 3, kOpColorMixed, 1, 9};
        c.data = 0x2345;
        c.rowBytes = 1;
        c.readLimit = kOrBusEnd;
        cases.push_back(c);
    }

    const auto cry = fakedebug::state().table.cry_to_rgb;
    cx::OpImage reused;
    for (const OrCase &c : cases) {
        char label[200];
        snprintf(label, sizeof label, "%s: depth %u, mode %u, PITCH %u", c.name, c.depth, c.mode, c.pitch);
        SCOPED_TRACE(label);
        g_orFailFrom = c.failFrom;
        g_orFailTo = c.failTo;
        fakedebug::state().table.cry_to_rgb = c.withCry ? cry : nullptr;
        const cx::OpImage expected = OrReference(c);
        // Into a fresh image, and into the one that still holds the last
        // case's picture (larger or smaller), whose memory is reused.
        cx::OpImage fresh;
        for (cx::OpImage *image : {&fresh, &reused}) {
            std::string error;
            ASSERT_TRUE(cx::opRender(&fakedebug::state().table, OrObject(c), OrOptions(c), *image, error)) << error;
            EXPECT_EQ(image->width, expected.width);
            EXPECT_EQ(image->height, expected.height);
            EXPECT_EQ(image->colorMode, expected.colorMode);
            EXPECT_EQ(image->reflected, expected.reflected);
            EXPECT_EQ(image->clamped, expected.clamped);
            EXPECT_EQ(image->unreadable, expected.unreadable);
            EXPECT_EQ(image->palette, expected.palette);
            EXPECT_EQ(image->raw, expected.raw);
            EXPECT_EQ(image->rgba, expected.rgba);
        }
    }
}

// Objects whose data phrases interleave, as a game lays out several
// pictures in one buffer: with PITCH 2 two objects take turns phrase by
// phrase, with PITCH 3 three do. Each object's preview holds only its own
// pixels: 8-bit pixels whose value names the object (high nibble) and the
// phrase of its row they came from (low nibble), one row after another
// DWIDTH phrases apart.
TEST_F(OpRenderReference, InterleavedObjectsPreviewTheirOwnPixels)
{
    std::vector<uint8_t> &memory = fakedebug::state().memory;
    for (uint32_t pitch : {2u, 3u}) {
        SCOPED_TRACE(pitch);
        const uint32_t data = 0x20000, iwidth = 4, rows = 3, dwidth = iwidth * pitch;
        for (uint32_t object = 0; object < pitch; ++object)
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t i = 0; i < iwidth; ++i)
                    for (uint32_t b = 0; b < 8; ++b)
                        memory[data + (r * dwidth + i * pitch + object) * 8 + b] =
                            (uint8_t)((object + 1) << 4 | (r * iwidth + i));
        for (uint32_t object = 0; object < pitch; ++object) {
            oplist::Header h;
            h.height = rows;
            h.data = data + object * 8;
            oplist::Layout l;
            l.depth = 3;
            l.pitch = pitch;
            l.dwidth = dwidth;
            l.iwidth = iwidth;
            const cx::OpObject o =
                cx::opDecode(oplist::Record(0x1000, 0, 2, oplist::Phrase1(h), oplist::Phrase2(l), 0));
            ASSERT_EQ(o.pitch, pitch);
            cx::OpRenderOptions options;
            options.colorMode = cx::kOpColorCry;
            options.clut = 0x100000;
            cx::OpImage image;
            std::string error;
            ASSERT_TRUE(cx::opRender(&fakedebug::state().table, o, options, image, error)) << error;
            ASSERT_EQ(image.width, (int)(iwidth * 8));
            ASSERT_EQ(image.height, (int)rows);
            EXPECT_FALSE(image.unreadable);
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t x = 0; x < iwidth * 8; ++x)
                    EXPECT_EQ(image.raw[r * iwidth * 8 + x], (object + 1) << 4 | (r * iwidth + x / 8))
                        << "object " << object << ", row " << r << ", pixel " << x;
        }
    }
}

}  // namespace
