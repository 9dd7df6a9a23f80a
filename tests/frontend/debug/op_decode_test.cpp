// Object Processor records decoded field by field, over a table of records
// put together with the Object Processor tests' phrase builders: FIRSTPIX
// and INDEX at 4 bits per pixel, IWIDTH 0, links folded onto main RAM,
// branches that keep their target and condition, scaled widths, invalid
// depths and records missing their second phrase, each followed by what
// the renderer makes of the object. Also any record at all decodes, and
// the Object list's row texts and field lines of decoded objects.
#include "debug/objects_window.h"
#include "debug/op_render.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/op_lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every header gets YPOS 40, which the test expects back from each record that carries a YPOS and
// is not a branch.
oplist::Header OdHeader(uint32_t height, uint32_t link, uint32_t data, uint32_t type = 0)
{
    oplist::Header h;
    h.type = type;
    h.ypos = 40;
    h.height = height;
    h.link = link;
    h.data = data;
    return h;
}

// DWIDTH equals IWIDTH, so each row's data follows the previous row with no gap.
oplist::Layout OdLayout(uint32_t depth, uint32_t iwidth)
{
    oplist::Layout l;
    l.depth = depth;
    l.iwidth = iwidth;
    l.dwidth = iwidth;
    return l;
}

// Expected decode results for one record. Fields that a record's type does not carry are expected
// as 0, and note is expected empty when the decoder adds nothing.
struct OdCase {
    const char *name;
    cx_debug_op_obj record;
    uint32_t type;
    bool hasSecond, hasScale;
    uint32_t height, link, cc, data;
    int32_t xpos;
    uint32_t bits, perPhrase, effectiveIwidth, paletteOffset, firstVisible, visibleWidth, scaledWidth;
    const char *note;
    const char *renderError; // null: the object renders
};

std::vector<OdCase> OdCases()
{
    std::vector<OdCase> cases;
    {
        // 4 bits per pixel: FIRSTPIX $0D keeps bits $08 (two pixels in),
        // INDEX $36 offsets the palette by $30; bit 48 is RELEASE.
        oplist::Layout l = OdLayout(2, 3);
        l.xpos = -5;
        l.index = 0x36; // bit 37 is also IWIDTH's top bit
        l.firstpix = 0x0D;
        l.trans = true;
        const uint64_t p1 = oplist::Phrase2(l) | 1ull << 48;
        const uint64_t p0 = oplist::Phrase1(OdHeader(12, 0x1020, 0x20000));
        // Depth 2 gives 4 bits per pixel and 16 pixels per phrase, so IWIDTH 3 covers 48 pixels.
        // With the first two pixels skipped, 46 are visible.
        cases.push_back({"FIRSTPIX at 4 bits", oplist::Record(0x1000, 0, 2, p0, p1), 0, true, false, 12, 0x1020, 0, 0x20000,
                         -5, 4, 16, 3, 0x30, 2, 46, 0, "", nullptr});
    }
    // With depth 4 the effective width of one phrase gives 4 pixels at 16 bits each.
    cases.push_back({"IWIDTH 0 counts as one phrase",
                     oplist::Record(0x1040, 0, 2, oplist::Phrase1(OdHeader(2, 0, 0x20000)), oplist::Phrase2(OdLayout(4, 0))),
                     0, true, false, 2, 0, 0, 0x20000, 0, 16, 4, 1, 0, 0, 4, 0, "", nullptr});
    // Bits above $1FFFFF are dropped: $2A0010 becomes $0A0010.
    cases.push_back({"a link above main RAM folds onto it",
                     oplist::Record(0x1080, 0, 2, oplist::Phrase1(OdHeader(2, 0x2A0010, 0x20000)),
                              oplist::Phrase2(OdLayout(4, 1))),
                     0, true, false, 2, 0x0A0010, 0, 0x20000, 0, 16, 4, 1, 0, 0, 4, 0, "", nullptr});
    // The branch's link stays $2A0010 unfolded, unlike a bitmap's. Its YPOS of 100 comes from the
    // branch phrase.
    cases.push_back({"a branch keeps its target and CC", oplist::Record(0x10C0, 3, 1, oplist::Branch(2, 100, 0x2A0010)), 3,
                     false, false, 0, 0x2A0010, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, "branch to $2A0010 when YPOS < line",
                     "not a bitmap object"});
    // HSCALE 16 is half of 32, so the 20 visible pixels (IWIDTH 5 × 4 per phrase) scale to 10.
    cases.push_back({"HSCALE 16 draws half as wide",
                     oplist::Record(0x1100, 1, 3, oplist::Phrase1(OdHeader(3, 0, 0x20000, 1)),
                              oplist::Phrase2(OdLayout(4, 5)), oplist::Phrase3(16, 32, 0)),
                     1, true, true, 3, 0, 0, 0x20000, 0, 16, 4, 5, 0, 0, 20, 10, "", nullptr});
    // DEPTH 6 gives 0 bits per pixel, so every width derived from it is 0 and the renderer refuses
    // the object.
    cases.push_back({"DEPTH 6 has no pixels",
                     oplist::Record(0x1140, 0, 2, oplist::Phrase1(OdHeader(2, 0, 0x20000)), oplist::Phrase2(OdLayout(6, 2))),
                     0, true, false, 2, 0, 0, 0x20000, 0, 0, 0, 2, 0, 0, 0, 0, "", "invalid DEPTH"});
    // Without a second phrase, every layout field is expected to stay 0.
    cases.push_back({"one phrase captured", oplist::Record(0x1180, 0, 1, oplist::Phrase1(OdHeader(2, 0, 0x20000))), 0, false,
                     false, 2, 0, 0, 0x20000, 0, 0, 0, 0, 0, 0, 0, 0, "",
                     "the object's second phrase was not captured"});
    // HEIGHT 0 still decodes its widths; only the note and the renderer react to it.
    cases.push_back({"HEIGHT 0",
                     oplist::Record(0x11C0, 0, 2, oplist::Phrase1(OdHeader(0, 0, 0x20000)), oplist::Phrase2(OdLayout(4, 1))),
                     0, true, false, 0, 0, 0, 0x20000, 0, 16, 4, 1, 0, 0, 4, 0, "HEIGHT 0: done for this field",
                     "HEIGHT is 0: nothing to draw"});
    cases.push_back({"a stop that interrupts", oplist::Record(0x1200, 4, 1, oplist::Stop(true)), 4, false, false, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, "stop; interrupts the 68000", "not a bitmap object"});
    cases.push_back({"a plain stop", oplist::Record(0x1208, 4, 1, oplist::Stop(false)), 4, false, false, 0, 0, 0, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, "stop", "not a bitmap object"});
    cases.push_back({"a GPU object", oplist::Record(0x1210, 2, 1, oplist::GpuObject(0x1234)), 2, false, false, 0, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, "GPU interrupt object", "not a bitmap object"});
    return cases;
}

class OpDecodeTest : public testing::Test
{
protected:
    void SetUp() override { fakedebug::reset(); }
    void TearDown() override { fakedebug::reset(); }
};

TEST_F(OpDecodeTest, RecordsDecodeFieldByFieldAndRenderOrSayWhyNot)
{
    for (const OdCase &c : OdCases()) {
        const cx::OpObject o = cx::opDecode(c.record);
        EXPECT_EQ(o.address, c.record.address) << c.name;
        EXPECT_EQ(o.type, c.type) << c.name;
        EXPECT_EQ(o.phrases, c.record.phrases) << c.name;
        // The 64-bit phrase is rebuilt from the record's high and low halves.
        EXPECT_EQ(o.phrase[0], (uint64_t)c.record.p0hi << 32 | c.record.p0lo) << c.name;
        EXPECT_EQ(o.hasSecond, c.hasSecond) << c.name;
        EXPECT_EQ(o.hasScale, c.hasScale) << c.name;
        // GPU objects (type 2) and stops (type 4) carry no YPOS, so it is not checked for them.
        if (c.type != 2 && c.type != 4) {
            EXPECT_EQ(o.ypos, c.type == 3 ? 100u : 40u) << c.name;
        }
        EXPECT_EQ(o.height, c.height) << c.name;
        EXPECT_EQ(o.link, c.link) << c.name;
        EXPECT_EQ(o.cc, c.cc) << c.name;
        EXPECT_EQ(o.data, c.data) << c.name;
        EXPECT_EQ(o.xpos, c.xpos) << c.name;
        EXPECT_EQ(o.bitsPerPixel, c.bits) << c.name;
        EXPECT_EQ(o.pixelsPerPhrase, c.perPhrase) << c.name;
        EXPECT_EQ(o.effectiveIwidth, c.effectiveIwidth) << c.name;
        EXPECT_EQ(o.paletteOffset, c.paletteOffset) << c.name;
        EXPECT_EQ(o.firstVisible, c.firstVisible) << c.name;
        EXPECT_EQ(o.visibleWidth, c.visibleWidth) << c.name;
        EXPECT_EQ(o.scaledWidth, c.scaledWidth) << c.name;
        EXPECT_EQ(o.note, c.note) << c.name;

        cx::OpImage image;
        std::string error;
        const bool ok = cx::opRender(&fakedebug::state().table, o, cx::OpRenderOptions(), image, error);
        if (c.renderError) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(error, c.renderError) << c.name;
            continue;
        }
        ASSERT_TRUE(ok) << c.name << ": " << error;
        // The image is as wide as the visible width (46 in the first case) and as tall as HEIGHT.
        EXPECT_EQ(image.width, (int)c.visibleWidth) << c.name;
        EXPECT_EQ(image.height, (int)c.height) << c.name;
    }
}

TEST_F(OpDecodeTest, TheFirstCaseCarriesItsFlagsAndItsPixels)
{
    const OdCase c = OdCases()[0];
    const cx::OpObject o = cx::opDecode(c.record);
    EXPECT_EQ(o.depth, 2u);
    EXPECT_EQ(o.iwidth, 3u);
    EXPECT_EQ(o.dwidth, 3u);
    // OdLayout does not set PITCH, and it decodes as 1.
    EXPECT_EQ(o.pitch, 1u);
    EXPECT_EQ(o.index, 0x36u);
    EXPECT_EQ(o.firstpix, 0x0Du);
    EXPECT_TRUE(o.trans);
    // Set only by the extra bit 48 ORed into the second phrase.
    EXPECT_TRUE(o.release);
    EXPECT_FALSE(o.rmw);
    EXPECT_FALSE(o.reflect);
    EXPECT_EQ(o.phrase[1], (uint64_t)c.record.p1hi << 32 | c.record.p1lo);

    // The first visible pixel is the high nibble of the data's second
    // byte, offset by the palette offset.
    cx::OpImage image;
    std::string error;
    ASSERT_TRUE(cx::opRender(&fakedebug::state().table, o, cx::OpRenderOptions(), image, error)) << error;
    const std::vector<uint8_t> &memory = fakedebug::state().memory;
    // Pixel x of the image is pixel x + 2 of the data. For example, x = 0 is the high nibble of
    // byte $20001, and x = 1 is its low nibble. Each raw value is the nibble plus $30, kept to a
    // byte.
    for (uint32_t x = 0; x < 6; ++x) {
        const uint32_t pixel = x + 2;
        const uint8_t byte = memory[0x20000 + pixel / 2];
        const uint32_t nibble = pixel % 2 ? byte & 0xF : byte >> 4;
        EXPECT_EQ(image.raw[x], (nibble + 0x30) & 0xFF) << x;
    }
}

TEST_F(OpDecodeTest, AnyRecordDecodesWithEveryFieldInItsWidth)
{
    cx_debug_op_obj r;
    // Every field is filled with ones, so each decoded value shows the field's full width.
    memset(&r, 0xFF, sizeof r);
    const cx::OpObject o = cx::opDecode(r);
    // The address keeps 24 bits, the type 3 bits, YPOS 11 bits and FIRSTPIX 6 bits. The phrase
    // count of 255 clamps to 3, and XPOS sign-extends to -1.
    EXPECT_EQ(o.address, 0xFFFFFFu);
    EXPECT_EQ(o.type, 7u);
    EXPECT_EQ(o.phrases, 3u);
    EXPECT_EQ(o.ypos, 0x7FFu);
    EXPECT_EQ(o.xpos, -1);
    EXPECT_EQ(o.depth, 7u);
    // DEPTH 7 gives 0 bits per pixel, like DEPTH 6.
    EXPECT_EQ(o.bitsPerPixel, 0u);
    EXPECT_EQ(o.visibleWidth, 0u);
    EXPECT_EQ(o.index, 0xFFu);
    EXPECT_EQ(o.firstpix, 0x3Fu);
    EXPECT_FALSE(o.hasScale) << "only a scaled object has a scaling phrase";
    EXPECT_EQ(o.note, "passed over by the Object Processor");
    cx::OpImage image;
    std::string error;
    EXPECT_FALSE(cx::opRender(&fakedebug::state().table, o, cx::OpRenderOptions(), image, error));
    EXPECT_EQ(error, "not a bitmap object");

    // A scaled object with every bit set: DEPTH 7 draws nothing, and the
    // fields stay within their widths.
    r.type = 1;
    const cx::OpObject s = cx::opDecode(r);
    EXPECT_TRUE(s.hasScale);
    EXPECT_EQ(s.height, 0x3FFu);
    // DATA keeps its phrase alignment, with the low 3 bits clear. LINK is both aligned and folded.
    EXPECT_EQ(s.data, 0xFFFFF8u);
    EXPECT_EQ(s.link, 0x1FFFF8u) << "folded onto main RAM";
    EXPECT_EQ(s.hscale, 0xFFu);
    EXPECT_EQ(s.scaledWidth, 0u);
    EXPECT_FALSE(cx::opRender(&fakedebug::state().table, s, cx::OpRenderOptions(), image, error));
    EXPECT_EQ(error, "invalid DEPTH");

    // A count of phrases past three is three; none leaves every phrase 0.
    r = oplist::Record(0x2000, 0, 0, 0x123456789ull, 0xABCDEFull);
    const cx::OpObject none = cx::opDecode(r);
    EXPECT_EQ(none.phrases, 0u);
    EXPECT_EQ(none.phrase[0], 0u);
    EXPECT_FALSE(none.hasSecond);
}

TEST_F(OpDecodeTest, BranchConditionsAreSaidInWords)
{
    struct Case {
        uint32_t cc, ypos;
        const char *note;
    };
    // CC 0 with YPOS $7FF is described as always taken, and CC 5 as never taken. The target is
    // printed as six hex digits.
    const Case cases[] = {
        {0, 20, "branch to $004000 when YPOS = line"},
        {0, 0x7FF, "branch to $004000 always (YPOS $7FF)"},
        {1, 20, "branch to $004000 when YPOS > line"},
        {2, 20, "branch to $004000 when YPOS < line"},
        {3, 20, "branch to $004000 when the Object Processor flag is set"},
        {4, 20, "branch to $004000 in the second half of the line"},
        {5, 20, "branch with CC 5: never taken"},
    };
    for (const Case &c : cases) {
        const cx::OpObject o = cx::opDecode(oplist::Record(0x1000, 3, 1, oplist::Branch(c.cc, c.ypos, 0x4000)));
        EXPECT_EQ(o.note, c.note) << c.cc;
        EXPECT_EQ(o.ypos, c.ypos);
    }
}

TEST_F(OpDecodeTest, RowTextsShowWhatEachTypeHas)
{
    // Depth 4 at IWIDTH 2 gives an 8-pixel, 16-bit row, shown in the two columns after XPOS. The
    // flags follow in the order TRANS RMW REFLECT.
    oplist::Layout l = OdLayout(4, 2);
    l.xpos = -12;
    l.trans = l.rmw = l.reflect = true;
    struct Case {
        cx_debug_op_obj record;
        std::vector<std::string> cells;
    };
    // The scaled record at depth 3 has 8 bits per pixel, and IWIDTH 1 gives 8 pixels. Types
    // without a field show "-", and an unknown type shows its number.
    const Case cases[] = {
        {oplist::Record(0x1000, 0, 2, oplist::Phrase1(OdHeader(7, 0x1040, 0x8000)), oplist::Phrase2(l)),
         {"0", "$001000", "bitmap", "40", "7", "-12", "8", "16", "$008000", "$001040", "TRANS RMW REFLECT"}},
        {oplist::Record(0x1040, 1, 3, oplist::Phrase1(OdHeader(3, 0, 0x8000, 1)), oplist::Phrase2(OdLayout(3, 1)),
                  oplist::Phrase3(32, 32, 0)),
         {"1", "$001040", "scaled", "40", "3", "0", "8", "8", "$008000", "$000000", ""}},
        {oplist::Record(0x1058, 3, 1, oplist::Branch(2, 100, 0x2A0010)),
         {"2", "$001058", "branch", "100", "-", "-", "-", "-", "-", "$2A0010", ""}},
        {oplist::Record(0x1060, 2, 1, oplist::GpuObject(1)), {"3", "$001060", "GPU", "-", "-", "-", "-", "-", "-", "-", ""}},
        {oplist::Record(0x1068, 4, 1, oplist::Stop(true)), {"4", "$001068", "stop", "-", "-", "-", "-", "-", "-", "-", ""}},
        {oplist::Record(0x1070, 6, 1, 6), {"5", "$001070", "type 6", "-", "-", "-", "-", "-", "-", "-", ""}},
    };
    uint32_t index = 0;
    for (const Case &c : cases) {
        cx::ObjectRow row;
        // The index passed in becomes the row's first cell.
        cx::objRowTexts(cx::opDecode(c.record), index, row);
        for (int i = 0; i < cx::ObjectRow::kColumns; ++i)
            EXPECT_EQ(row.cell[i], c.cells[(size_t)i]) << index << " " << cx::kObjectColumns[i];
        ++index;
    }
}

TEST_F(OpDecodeTest, FieldLinesHoldThePhrasesAndTheNote)
{
    // Case 4 is the HSCALE case at $001100, with three phrases.
    const cx::OpObject o = cx::opDecode(OdCases()[4].record);
    const std::vector<std::string> lines = cx::objFieldLines(o);
    std::string all;
    for (const std::string &line : lines)
        all += line + "\n";
    char phrase[64];
    // The scaling phrase is printed as 16 upper-case hex digits.
    snprintf(phrase, sizeof phrase, "Phrase 3: %016llX\n", (unsigned long long)oplist::Phrase3(16, 32, 0));
    // Each wanted text must appear somewhere in the joined lines. The RELEASE text is matched
    // without its newline, so it passes whether or not it is the last line.
    for (const std::string &wanted :
         {std::string("Object at $001100: scaled, 3 phrases captured\n"), std::string(phrase),
          std::string("HSCALE 16 (0.50)  VSCALE 32 (1.00)  REMAINDER 0  scaled width 10\n"),
          std::string("RELEASE 0 (the Object Processor ignores it)")})
        EXPECT_NE(all.find(wanted), std::string::npos) << wanted << "\n" << all;

    const std::vector<std::string> branch = cx::objFieldLines(cx::opDecode(OdCases()[3].record));
    ASSERT_FALSE(branch.empty());
    // The note is the last field line, and the second line holds the branch's YPOS, CC and
    // unfolded LINK.
    EXPECT_EQ(branch.back(), "branch to $2A0010 when YPOS < line");
    EXPECT_EQ(branch[1], "YPOS 100  CC 2  LINK $2A0010");
}

}  // namespace
