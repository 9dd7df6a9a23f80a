// The Object Processor over lists built in main RAM: bitmap and scaled
// objects, write-back, branches, stop and GPU objects, clipping, TRANS, RMW,
// the walk's guards, the bus charge and the debugger snapshot.
#include "chips/op.h"
#include "tests/support/jrisc.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/op_lists.h"

#include <string>
#include <vector>

using namespace machinetest;
using namespace oplist;

namespace {

// SetUp puts a stop object at kStop, and OneLine links each test object to it, so a walk that
// passes the object under test ends there rather than running on through zeroed RAM.
constexpr uint32_t kList = 0x1000;  // first object
constexpr uint32_t kStop = 0x0800;  // a stop object without interrupt
constexpr uint32_t kData = 0x10000;
constexpr uint16_t kBG = 0xBBBB;

class OpTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        InitializeEventList();
        TOMReset();
        GPUReset();
        // Main RAM is cleared after the resets, so the stop object written next is the only object
        // present until a test adds its own.
        memset(jaguarMainRAM, 0, 0x40000);
        Put(kStop, Stop(false));
        SetOLP(kList);
        FillLine(kBG);
        // These flags are cleared so a halt or interrupt request left by an earlier test cannot
        // carry into this one. StopObjectInterrupt reads checkForIRQToHandle and IRQLevelToHandle
        // directly.
        regs.haltedByStop = 0;
        checkForIRQToHandle = 0;
        IRQLevelToHandle = 0;
    }

    // Positions -16 to 735 of the line buffer.
    static void FillLine(uint16_t v)
    {
        // The range starts 16 positions below zero, so a test can see whether a left-clipped
        // phrase wrote into the area before position 0.
        for (int32_t x = -16; x < 736; x++)
            SetLine(x, v);
    }

    // 16-bit pixels, four per phrase, from address `at`.
    static void PutPixels(uint32_t at, const std::vector<uint16_t> &pixels)
    {
        // Each pixel is stored big-endian in two bytes, so one 8-byte phrase holds four 16-bit
        // pixels.
        for (size_t i = 0; i < pixels.size(); i++)
            SetBE16(jaguarMainRAM + at + 2 * i, pixels[i]);
    }

    // Consecutive values from `from`, wrapping at 16 bits; for example, Count(1, 4) gives 1, 2, 3,
    // 4.
    static std::vector<uint16_t> Count(uint16_t from, size_t n)
    {
        std::vector<uint16_t> v(n);
        for (size_t i = 0; i < n; i++)
            v[i] = (uint16_t)(from + i);
        return v;
    }

    // HeightAt takes the 10-bit field at bits 14-23 of an object's first phrase. DataAt shifts by
    // 40 and keeps bits 3-23, which gives a phrase-aligned byte address that can be compared with
    // kData.
    static uint32_t HeightAt(uint32_t a) { return (uint32_t)(Get(a) >> 14) & 0x3FF; }
    static uint32_t DataAt(uint32_t a) { return (uint32_t)(Get(a) >> 40) & 0xFFFFF8; }

    // An object of one line from kData, followed by the stop object.
    static Header OneLine()
    {
        Header h;
        h.height = 1;
        h.link = kStop;
        h.data = kData;
        return h;
    }

    // One bitmap object at kList, drawn on half-line 0.
    static void DrawOne(const Layout &l)
    {
        PutBitmap(kList, OneLine(), l);
        OPProcessList(0, true);
    }

    // Reads the four words at $F00010-$F00016, with the highest address first, so the word at
    // $F00010 ends up in the low 16 bits. The result is compared with whole object phrases such as
    // Stop(false).
    static uint64_t ObjectRegisters()
    {
        uint64_t v = 0;
        for (int i = 3; i >= 0; i--)
            v = v << 16 | TomWord(0xF00010 + 2 * i);
        return v;
    }
};

// ---------------------------------------------------------------------------
// Bitmaps

TEST_F(OpTest, BitmapDrawsItsHeightThenIsPassedOver)
{
    Header h;
    h.ypos = 100;
    h.height = 3;
    h.link = kStop;
    h.data = kData;
    Layout l;
    l.xpos = 10;
    l.dwidth = 2;  // lines 16 bytes apart
    PutBitmap(kList, h, l);
    // A fourth source line is written beyond HEIGHT 3, so a draw on one line too many would show
    // up as 0x400 pixels.
    for (uint16_t line = 0; line < 4; line++)
        PutPixels(kData + 16 * line, Count((uint16_t)(0x100 * (line + 1)), 4));

    // Nothing is drawn above YPOS, and HEIGHT and DATA are left as written.
    OPProcessList(98, true);  // above YPOS
    EXPECT_EQ(Line(10), kBG);
    EXPECT_EQ(HeightAt(kList), 3u);
    // Drawn half-lines are two apart (100, 102, 104). Each draw shows one source line, lowers
    // HEIGHT by one and moves DATA on by the 16-byte pitch.
    for (uint16_t line = 0; line < 3; line++) {
        FillLine(kBG);
        OPProcessList(100 + 2 * line, true);
        for (int32_t x = 0; x < 4; x++)
            EXPECT_EQ(Line(10 + x), 0x100 * (line + 1) + x) << line;
        EXPECT_EQ(Line(14), kBG);
        EXPECT_EQ(HeightAt(kList), 2u - line);
    }
    // With HEIGHT at 0 the object is passed over. After three lines DATA sits at kData + 48.
    FillLine(kBG);
    OPProcessList(106, true);
    EXPECT_EQ(Line(10), kBG);
    EXPECT_EQ(HeightAt(kList), 0u);
    EXPECT_EQ(DataAt(kList), kData + 3 * 16);
    // The mask clears HEIGHT, so the rest of the low 24 bits must match the phrase as it was first
    // written.
    EXPECT_EQ(Get(kList) & 0xFFFFFF, Phrase1(h) & 0xFFFFFF & ~(0x3FFull << 14));  // other fields kept
}

TEST_F(OpTest, WalkWithoutBitmapsLeavesThemAlone)
{
    Header h;
    h.height = 3;
    h.link = kStop;
    h.data = kData;
    PutBitmap(kList, h, Layout());
    PutPixels(kData, Count(1, 4));
    // This walk does not draw. Its result is shown by the untouched line, the unchanged HEIGHT,
    // op_skip_bitmaps back at 0 and the stop phrase in the object registers.
    OPProcessListNoBitmaps(10);
    EXPECT_EQ(Line(0), kBG);
    EXPECT_EQ(HeightAt(kList), 3u);
    EXPECT_EQ(op_skip_bitmaps, 0);
    EXPECT_EQ(ObjectRegisters(), Stop(false));  // the walk went on to the stop object
}

struct ClipCase
{
    const char *name;
    int32_t xpos;
    uint32_t iwidth;
    bool reflect;
    // Each pair is a line position and the pixel value expected there.
    std::vector<std::pair<int32_t, uint16_t>> expect;  // position, pixel (kBG: untouched)
};

class OpClipTest : public OpTest, public ::testing::WithParamInterface<ClipCase>
{
};

// Pixels are numbered 1, 2, 3 ... through the object's phrases.
TEST_P(OpClipTest, WholePhrasesClippedAtTheEdges)
{
    const ClipCase &c = GetParam();
    // The pixel values equal their 1-based index across all IWIDTH phrases, so pixel n of phrase p
    // (both from 0) is 4p + n + 1.
    PutPixels(kData, Count(1, 4 * c.iwidth));
    Layout l;
    l.xpos = c.xpos;
    l.iwidth = c.iwidth;
    l.reflect = c.reflect;
    DrawOne(l);
    for (auto [x, v] : c.expect)
        EXPECT_EQ(Line(x), v) << "position " << x;
}

// Worked example for XposMinus5: the first phrase would cover -5 to -2 and is dropped whole, so -2
// keeps kBG even though FillLine reaches it. The second phrase lands on -1 to 2 (pixels 5-8) and
// the third on 3 to 6 (pixels 9-12).
const ClipCase kClips[] = {
    // Left clip skips the first phrase; the second starts at -1 (below $F01800).
    {"XposMinus5", -5, 3, false, {{-2, kBG}, {-1, 5}, {0, 6}, {2, 8}, {3, 9}, {6, 12}, {7, kBG}}},
    {"XposMinus4", -4, 2, false, {{-1, kBG}, {0, 5}, {3, 8}, {4, kBG}}},
    // The straddling phrase at the right edge is drawn whole.
    {"RightEdge", 717, 2, false, {{716, kBG}, {717, 1}, {720, 4}, {721, kBG}}},
    {"FullyRight", 720, 1, false, {{719, kBG}, {720, kBG}}},
    {"FullyLeft", -4, 1, false, {{-4, kBG}, {-1, kBG}, {0, kBG}}},
    // Reflected from 12: position 0 is pixel 13, in the fourth phrase.
    {"ReflectKeepsThePhraseOverPositionZero", 12, 4, true, {{12, 1}, {1, 12}, {0, 13}, {-3, 16}, {-4, kBG}}},
    {"ReflectDropsPhrasesLeftOfZero", 3, 4, true, {{3, 1}, {0, 4}, {-1, kBG}}},
    {"ReflectFromBeyond719", 725, 2, true, {{722, kBG}, {721, 5}, {719, 7}, {718, 8}, {717, kBG}}},
    {"ReflectFromNegative", -1, 2, true, {{-1, kBG}, {0, kBG}}},
};

// The case name becomes the test's suffix, so each name must be a valid gtest name, with letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Positions, OpClipTest, ::testing::ValuesIn(kClips),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OpTest, TransparentPixelsKeepTheBackground)
{
    struct Case { const char *name; uint32_t depth; bool reflect; };
    const Case cases[] = {{"16-bit whole phrase", 4, false}, {"16-bit reflected", 4, true}, {"8-bit", 3, false}};
    // CLUT entry e is the TOM word at $F00400 + 2e, so the 8-bit indices 1 and 3 in the 8-bit case
    // map to 0x1111 and 0x3333.
    SetTomWord(0xF00402, 0x1111);  // CLUT entries 1 and 3
    SetTomWord(0xF00406, 0x3333);
    for (const Case &c : cases) {
        FillLine(kBG);
        // Only the first phrase is cleared. That is enough because DrawOne draws a single phrase
        // at the default IWIDTH.
        memset(jaguarMainRAM + kData, 0, 8);
        if (c.depth == 4)
            PutPixels(kData, {0x1111, 0, 0x3333, 0});
        else
            memcpy(jaguarMainRAM + kData, "\x01\x00\x03\x00\x00\x00\x00\x00", 8);
        Layout l;
        l.depth = c.depth;
        l.trans = true;
        l.reflect = c.reflect;
        // The reflected object starts at 13 and runs leftward, so its four pixels fall on 13, 12,
        // 11 and 10.
        l.xpos = c.reflect ? 13 : 10;
        DrawOne(l);
        const int32_t dir = c.reflect ? -1 : 1;
        EXPECT_EQ(Line(l.xpos), 0x1111) << c.name;
        EXPECT_EQ(Line(l.xpos + dir), kBG) << c.name;
        EXPECT_EQ(Line(l.xpos + 2 * dir), 0x3333) << c.name;
        EXPECT_EQ(Line(l.xpos + 3 * dir), kBG) << c.name;
    }
    // Without TRANS a zero pixel is written.
    FillLine(kBG);
    PutPixels(kData, {0x1111, 0, 0x3333, 0});
    Layout l;
    DrawOne(l);
    EXPECT_EQ(Line(1), 0);
}

TEST_F(OpTest, ReadModifyWriteSaturatesEachComponent)
{
    struct Case { uint16_t old, added, want; };
    const Case cases[] = {
        {0x0000, 0x00FF, 0x0000},  // intensity 0 - 1 stays 0
        {0x00FF, 0x0001, 0x00FF},  // intensity 255 + 1 stays 255
        {0x0080, 0x0010, 0x0090},
        {0x7E00, 0x9300, 0x0F00},  // cyan 7 - 7 = 0, red 14 + 3 saturates at 15
        {0x8840, 0x77C0, 0xFF00},  // both nibbles to 15, intensity $40 - $40
        {0x3320, 0xEF05, 0x1225},  // cyan 3 - 2, red 3 - 1
    };
    // Six cases fit in the eight pixels of the two phrases set by IWIDTH 2. The added values are
    // signed per component: a high nibble each for cyan and red, and the low byte for intensity.
    const size_t n = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < n; i++) {
        SetLine((int32_t)i, cases[i].old);
        // The deltas are written big-endian, just as PutPixels would write them.
        SetBE16(jaguarMainRAM + kData + 2 * i, cases[i].added);
    }
    Layout l;
    l.iwidth = 2;
    l.rmw = true;
    DrawOne(l);
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(Line((int32_t)i), cases[i].want) << std::hex << cases[i].old << " + " << cases[i].added;
}

TEST_F(OpTest, LowDepthsIndexTheClutWithIndexBits)
{
    // INDEX bit 0 shares its bit with IWIDTH's top bit, so these keep it clear.
    struct Case { uint32_t depth; uint8_t data; uint32_t index; uint16_t first, last; };
    const Case cases[] = {
        {0, 0x80, 0x56, 0x57, 0x56},  // 1 bit: pixel OR (INDEX AND $FE)
        {1, 0x40, 0x56, 0x55, 0x54},  // 2 bits: pixel OR (INDEX AND $FC)
        {2, 0x30, 0x56, 0x53, 0x50},  // 4 bits: pixel OR (INDEX AND $F0)
        {3, 0x9A, 0x00, 0x9A, 0x00},  // 8 bits: the pixel itself
    };
    // Every CLUT entry holds 0x4000 plus its own index, so subtracting 0x4000 from a drawn pixel
    // shows which index was used.
    for (uint32_t e = 0; e < 256; e++)
        SetTomWord(0xF00400 + 2 * e, (uint16_t)(0x4000 + e));
    for (const Case &c : cases) {
        FillLine(kBG);
        memset(jaguarMainRAM + kData, 0, 8);
        // Only the first data byte is non-zero, so the first pixel carries the pattern and the
        // last pixel of the phrase is INDEX bits alone. For example, at 2 bits 0x40 gives first
        // pixel 1 | 0x54 = 0x55 and last pixel 0x54.
        jaguarMainRAM[kData] = c.data;
        Layout l;
        l.depth = c.depth;
        l.index = c.index;
        DrawOne(l);
        // Pixels per phrase for the depth, which is 64 at 1 bit per pixel. Checking position ppp
        // shows that exactly one phrase was drawn.
        const int32_t ppp = (int32_t)phraseWidthToPixels[c.depth];
        EXPECT_EQ(Line(0), 0x4000 + c.first) << c.depth;
        EXPECT_EQ(Line(ppp - 1), 0x4000 + c.last) << c.depth;
        EXPECT_EQ(Line(ppp), kBG) << c.depth;
    }
}

TEST_F(OpTest, FirstPixelOffsetsTheFirstPhraseOnly)
{
    PutPixels(kData, Count(1, 8));
    Layout l;
    l.iwidth = 2;
    l.firstpix = 2 * 16;  // start at pixel 2
    DrawOne(l);
    // Two pixels (3, 4) come from the first phrase. The second phrase then runs whole, from 5 at
    // position 2 to 8 at position 5, for six pixels in all.
    EXPECT_EQ(Line(0), 3);
    EXPECT_EQ(Line(1), 4);
    EXPECT_EQ(Line(2), 5);  // the second phrase from its first pixel
    EXPECT_EQ(Line(5), 8);
    EXPECT_EQ(Line(6), kBG);
}

TEST_F(OpTest, ThirtyTwoBitPixelsTakeTwoPositions)
{
    SetBE32(jaguarMainRAM + kData, 0x11223344);
    SetBE32(jaguarMainRAM + kData + 4, 0);
    Layout l;
    l.depth = 5;
    l.xpos = 4;
    l.trans = true;
    DrawOne(l);
    // The high half of the 32-bit pixel goes to the lower position.
    EXPECT_EQ(Line(4), 0x1122);
    EXPECT_EQ(Line(5), 0x3344);
    EXPECT_EQ(Line(6), kBG);  // a zero 32-bit pixel is transparent
    EXPECT_EQ(Line(7), kBG);
}

// ---------------------------------------------------------------------------
// Scaled bitmaps

TEST_F(OpTest, ScaledVerticalStepRepeatsSourceLines)
{
    Header h;
    h.height = 10;
    h.link = kStop;
    h.data = kData;
    Layout l;
    for (uint16_t line = 0; line < 6; line++)
        PutPixels(kData + 8 * line, std::vector<uint16_t>(4, (uint16_t)(0x100 + line)));
    // Source lines are 8 bytes apart here. Phrase3's first two arguments are the horizontal and
    // vertical scales in units of 1/32, so 32 is 1.0.
    PutScaled(kList, h, l, Phrase3(32, 64, 0));  // VSCALE 2.0
    const uint16_t shown[] = {0x100, 0x101, 0x101, 0x102, 0x102, 0x103};
    for (int i = 0; i < 6; i++) {
        OPProcessList(2 * i, true);
        EXPECT_EQ(Line(0), shown[i]) << i;
        // After the first output line REMAINDER holds 32 and DATA already points at the second
        // source line. That is why 0x100 appears only once while the later lines appear twice.
        if (i == 0) {
            EXPECT_EQ((Get(kList + 16) >> 16) & 0xFF, 32u);  // REMAINDER
            EXPECT_EQ(DataAt(kList), kData + 8);
            EXPECT_EQ(HeightAt(kList), 9u);
        }
    }
}

TEST_F(OpTest, ScaledHorizontalStepsAndLeftClip)
{
    // Source pixels 1 to 8; `out` from line position `from` on.
    struct Case { uint32_t hscale, iwidth; int32_t xpos, from; std::vector<uint16_t> out; };
    // For example, at 1.5 (HSCALE 48) four source pixels become six output pixels: 1, 1, 2, 3, 3,
    // 4.
    const Case cases[] = {
        {16, 2, 20, 20, {1, 3, 5, 7, kBG}},              // 0.5: every other source pixel
        {64, 1, 20, 20, {1, 1, 2, 2, 3, 3, 4, 4, kBG}},  // 2.0
        {32, 1, 20, 20, {1, 2, 3, 4, kBG}},              // 1.0
        {48, 1, 20, 20, {1, 1, 2, 3, 3, 4, kBG}},        // 1.5
        // 16 output pixels from -3: position 0 is output pixel 3, source 2.
        {64, 2, -3, -1, {kBG, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, kBG}},
    };
    for (const Case &c : cases) {
        FillLine(kBG);
        PutPixels(kData, Count(1, 8));
        Layout l;
        l.xpos = c.xpos;
        l.iwidth = c.iwidth;
        // The object is rewritten for each case because the previous draw changed its HEIGHT and
        // DATA.
        PutScaled(kList, OneLine(), l, Phrase3(c.hscale, 32, 0));
        OPProcessList(0, true);
        for (size_t i = 0; i < c.out.size(); i++)
            EXPECT_EQ(Line(c.from + (int32_t)i), c.out[i]) << c.hscale << " at " << i;
    }
}

// ---------------------------------------------------------------------------
// Branches, stop and GPU objects

struct BranchCase
{
    uint32_t cc, ypos, hl;
    uint8_t obfLow;
    uint16_t hc;
    bool taken;
};

class OpBranchTest : public OpTest, public ::testing::WithParamInterface<BranchCase>
{
};

TEST_P(OpBranchTest, ConditionPicksTheTargetOrTheNextPhrase)
{
    const BranchCase &c = GetParam();
    // A taken branch reaches the stop at $1100, and an untaken one falls through to the next
    // phrase. The two stops carry different data, so the object registers show which path was
    // taken.
    Put(kList, Branch(c.cc, c.ypos, 0x1100));
    Put(kList + 8, Stop(false, 0xAAA));
    Put(0x1100, Stop(false, 0x555));
    // OBF is a big-endian word, so its low byte is at TOM_OBF + 1.
    tomRam8[TOM_OBF + 1] = c.obfLow;
    SetTomWord(0xF00004, c.hc);
    OPProcessList((int)c.hl | 0x800, true);  // the field bit is ignored
    EXPECT_EQ(ObjectRegisters(), c.taken ? Stop(false, 0x555) : Stop(false, 0xAAA));
}

const BranchCase kBranches[] = {
    {0, 0x7FF, 5, 0, 0, true},      // YPOS $7FF: always
    {0, 40, 40, 0, 0, true},        // YPOS = half-line
    {0, 41, 40, 0, 0, false},
    {1, 41, 40, 0, 0, true},        // YPOS > half-line
    {1, 40, 40, 0, 0, false},
    {2, 39, 40, 0, 0, true},        // YPOS < half-line
    {2, 40, 40, 0, 0, false},
    {3, 0, 0, 0x01, 0, true},       // OBF bit 0
    {3, 0, 0, 0xFE, 0, false},
    {4, 0, 0, 0, 0x0400, true},     // second half of the scan line
    {4, 0, 0, 0, 0x03FF, false},
    {5, 0x7FF, 0, 1, 0x400, false}, // 5-7 never
    {7, 0x7FF, 0, 1, 0x400, false},
};

// No name generator is given, so the instances are numbered.
INSTANTIATE_TEST_SUITE_P(Conditions, OpBranchTest, ::testing::ValuesIn(kBranches));

TEST_F(OpTest, StopObjectInterrupt)
{
    struct Case { bool flag; bool enabled; bool raised; };
    const Case cases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
    for (const Case &c : cases) {
        TOMReset();
        SetOLP(kList);
        // The object interrupt enable goes into the low byte at $F000E1. A stop object raises its
        // interrupt only when both its flag and this enable are set.
        TOMWriteByte(0xF000E1, c.enabled ? 1 << TOM_IRQ_OBJECT : 0, WHO_M68K);
        const uint64_t stop = Stop(c.flag, 0x123456789ull);
        Put(kList, stop);
        // Both RAMs are captured after setup, so the checks below cover only what the walk itself
        // changes. TOM bytes $10-$17 are left out because they are the object registers.
        const std::vector<uint8_t> tom(tomRam8, tomRam8 + TOM_RAM_SIZE);
        const std::vector<uint8_t> ram(jaguarMainRAM, jaguarMainRAM + JAG_RAM_SIZE);
        checkForIRQToHandle = 0;
        OPProcessList(0, true);
        EXPECT_EQ(ObjectRegisters(), stop);
        EXPECT_EQ(tom_object_int_pending, c.raised ? 1 : 0);
        EXPECT_EQ(checkForIRQToHandle == 1 && IRQLevelToHandle == 2, c.raised);
        EXPECT_EQ(memcmp(ram.data(), jaguarMainRAM, JAG_RAM_SIZE), 0);
        for (uint32_t i = 0; i < TOM_RAM_SIZE; i++)
            if (i < 0x10 || i > 0x17) {
                ASSERT_EQ(tomRam8[i], tom[i]) << std::hex << i;
            }
    }
}

class OpGpuTest : public OpTest
{
protected:
    // A running GPU idling at $F03200, with the object handler at the
    // line-3 vector $F03030.
    void RunGpu(bool handlerWritesObf, bool opInterruptEnabled)
    {
        jrisc::Program idle(0xF03200);
        idle.jrTo(jrisc::T, 0xF03200).nop();
        jrisc::Program handler(0xF03030);
        if (handlerWritesObf)
            handler.movei(0xF00026, 0).storew(1, 0);  // storew r1,(r0)
        handler.jrTo(jrisc::T, handler.here()).nop();
        // Both programs are copied into GPU local RAM as big-endian words, each at its offset from
        // $F03000.
        for (const jrisc::Program *p : {&idle, &handler})
            for (size_t i = 0; i < p->words().size(); i++)
                SetBE16(gpu_ram_8 + (p->base() - 0xF03000) + 2 * i, p->words()[i]);
        gpu_control |= GPU_CTRL_GO;
        // r31 points into GPU local RAM, below its top.
        gpu_reg_bank_0[31] = 0xF03F00;
        gpu_pc = 0xF03200;
        gpu_flags = opInterruptEnabled ? 0x80 : 0;  // line 3 enabled
    }
};

TEST_F(OpGpuTest, GpuObjectWaitsForObf)
{
    struct Case { const char *name; bool running, writes, enabled; bool continues; };
    // Only the last case lets the walk move past the GPU object. In the other three it ends there
    // with the GPU object's phrase left in the registers.
    const Case cases[] = {
        {"stopped GPU ends the walk", false, true, true, false},
        {"object interrupt disabled ends the walk", true, true, false, false},
        {"handler never writes OBF", true, false, true, false},
        {"handler writes OBF", true, true, true, true},
    };
    for (const Case &c : cases) {
        // Both chips are reset for each case so that a GPU left running by the previous case does
        // not serve the next.
        GPUReset();
        TOMReset();
        SetOLP(kList);
        if (c.running)
            RunGpu(c.writes, c.enabled);
        const uint64_t object = GpuObject(0xABCDEF);
        Put(kList, object);
        Put(kList + 8, Stop(false, 0x77));
        OPProcessList(0, true);
        EXPECT_EQ(ObjectRegisters(), c.continues ? Stop(false, 0x77) : object) << c.name;
        EXPECT_EQ(op_obf_written, c.continues ? 1 : 0) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Guards and bus time

TEST_F(OpTest, LoopingListsAreCutOff)
{
    struct Case { const char *name; void (*build)(); uint32_t slots; };
    const Case cases[] = {
        {"two bitmaps linked to each other", [] {
             Header a, b;
             // With YPOS $7FF the objects are never drawn, so each only links to the other and the
             // walk would circle without the phrase limit.
             a.ypos = b.ypos = 0x7FF;  // never reached
             a.height = b.height = 1;
             a.link = kList + 0x20;
             b.link = kList;
             PutBitmap(kList, a, Layout());
             PutBitmap(kList + 0x20, b, Layout());
         }, 2 * OP_MAX_PHRASES},
        {"branch to itself", [] { Put(kList, Branch(0, 0x7FF, kList)); }, 2 * OP_MAX_PHRASES},
        {"null list pointer", [] { SetOLP(0); }, 0},
        {"link to zero", [] {
             // A default header links to 0, and only two longs (one phrase) are charged before the
             // walk ends.
             Header a;
             PutBitmap(kList, a, Layout());
         }, 2},
    };
    for (const Case &c : cases) {
        SetOLP(kList);
        c.build();
        // The arbiter is reset for each case so that opSlots counts only this walk.
        bus_arbiter_init();
        busArbiter.enabled = 1;
        OPProcessList(0, true);
        EXPECT_EQ(busArbiter.opSlots, c.slots) << c.name;
    }
}

TEST_F(OpTest, DrawnBitmapChargesRowMissesAndEveryLong)
{
    PutPixels(kData, Count(1, 4));
    bus_arbiter_init();
    bus_arbiter_update_memcon(TOMGetMEMCON1());  // $1861: 3-cycle row miss
    busArbiter.enabled = 1;
    Layout l;
    DrawOne(l);
    // Longs: phrases 1-3 (6), one data phrase (2), write-back (2), the stop
    // object (2); plus 2 x 3 for the drawn object.
    EXPECT_EQ(busArbiter.opSlots, 12u + 6u);
}

TEST_F(OpTest, HostileObjectsStayInsideTomRam)
{
    // Data of every bit pattern so that every path writes something.
    for (uint32_t i = 0; i < 0x10000; i++)
        jaguarMainRAM[kData + i] = (uint8_t)(i * 37 + 1);
    struct Case { int32_t xpos; uint32_t depth, iwidth, pitch; bool reflect, rmw; uint32_t hscale; };
    const Case cases[] = {
        {-2048, 4, 1023, 1, false, false, 32}, {2047, 4, 1023, 1, true, false, 32},
        {2047, 0, 1023, 7, true, true, 1},     {-2048, 0, 1023, 7, false, false, 255},
        {719, 5, 1023, 1, false, false, 32},   {-1, 5, 1023, 1, true, false, 200},
        {0, 5, 1023, 3, true, false, 32},      {700, 3, 1023, 1, false, true, 255},
        {-700, 3, 1023, 2, true, false, 3},    {1000, 5, 1023, 1, true, false, 7},
    };
    // Each case is drawn both unscaled and scaled. This loop makes no check of the line or of TOM
    // RAM.
    for (const Case &c : cases) {
        for (bool scaled : {false, true}) {
            const Header h = OneLine();
            Layout l;
            l.xpos = c.xpos;
            l.depth = c.depth;
            l.iwidth = c.iwidth;
            l.pitch = c.pitch;
            l.reflect = c.reflect;
            l.rmw = c.rmw;
            if (scaled)
                PutScaled(kList, h, l, Phrase3(c.hscale, 32, 0));
            else
                PutBitmap(kList, h, l);
            OPProcessList(0, true);
        }
    }
    // Depths 6 and 7 draw nothing at all.
    const std::vector<uint8_t> before(tomRam8, tomRam8 + TOM_RAM_SIZE);
    for (uint32_t depth : {6u, 7u}) {
        for (bool scaled : {false, true}) {
            const Header h = OneLine();
            Layout l;
            l.depth = depth;
            l.iwidth = 10;
            if (scaled)
                PutScaled(kList, h, l, Phrase3(32, 32, 0));
            else
                PutBitmap(kList, h, l);
            OPProcessList(0, true);
        }
    }
    for (uint32_t i = 0; i < TOM_RAM_SIZE; i++)
        if (i < 0x10 || i > 0x17) {
            ASSERT_EQ(tomRam8[i], before[i]) << std::hex << i;
        }
}

TEST_F(OpTest, BlendTables)
{
    // The table index is the old value in the high byte and a signed delta in the low byte. Worked
    // cases: 0 + (-1) stays 0, 255 + 1 stays 255, 128 + (-128) is 0 and 127 + 127 is 254.
    EXPECT_EQ(op_blend_y[0x00FF], 0x00);
    EXPECT_EQ(op_blend_y[0xFF01], 0xFF);
    EXPECT_EQ(op_blend_y[0x8080], 0x00);  // 128 - 128
    EXPECT_EQ(op_blend_y[0x7F7F], 0xFE);
    EXPECT_EQ(op_blend_cr[0x0000], 0x00);
    EXPECT_EQ(op_blend_cr[0xF011], 0xF1);  // cyan 15 + 1 saturates, red 0 + 1
    EXPECT_EQ(op_blend_cr[0x1F88], 0x07);  // cyan 1 - 8, red 15 - 8
}

// ---------------------------------------------------------------------------
// Debugger snapshot

class OpSnapTest : public OpTest
{
protected:
    void TearDown() override
    {
        // The snapshot is released before calloc is put back, since FailedAllocation swaps in an
        // allocator that returns null.
        OPDbgSnapReset();
        opDbgSnapAlloc = calloc;
        OpTest::TearDown();
    }
};

TEST_F(OpSnapTest, NothingBeforeASnapshot)
{
    EXPECT_EQ(OPDbgSnapGet(nullptr, 10, nullptr), -1);
    OPDbgSnapArm();
    EXPECT_EQ(OPDbgSnapGet(nullptr, 10, nullptr), -1);  // armed, not taken yet
    SetOLP(0);
    OPProcessList(0, true);
    // SetOLP(0) gives a null list, which records nothing and does not use up the armed snapshot.
    EXPECT_EQ(OPDbgSnapGet(nullptr, 10, nullptr), -1);  // a null list leaves it armed
    EXPECT_TRUE(OPDbgSnapArmed());
}

TEST_F(OpSnapTest, LoopedListIsRecordedOncePerObject)
{
    Header a;
    a.link = 0x1080;
    a.ypos = 0x7FF;
    PutBitmap(kList, a, Layout());
    Header s;
    // The link has bit 21 set, yet the next record is at $1040, so the address is wrapped to main
    // RAM.
    s.link = 0x201040;  // bit 21 folds onto main RAM
    PutScaled(0x1080, s, Layout(), Phrase3(32, 32, 0));
    Put(0x1040, Branch(0, 0x7FF, kList));  // back to the first object
    Put(0x1048, GpuObject(0x42));
    Put(0x1050, Stop(true));

    OPDbgSnapArm();
    // Half-line $923 is reported as line $123, so bit 11 is dropped from the stored value.
    OPProcessList(0x923, true);
    std::vector<cx_debug_op_obj> r(OP_DBG_RECORDS);
    uint32_t line = 0;
    ASSERT_EQ(OPDbgSnapGet(r.data(), (int)r.size(), &line), 5);
    EXPECT_EQ(line, 0x123u);
    struct Want { uint32_t address, type, phrases; };
    // $1048 and $1050 sit on the always-taken branch's fall-through and are still recorded. kList
    // is not recorded a second time when the branch leads back to it.
    const Want want[] = {{kList, 0, 2}, {0x1080, 1, 3}, {0x1040, 3, 1}, {0x1048, 2, 1}, {0x1050, 4, 1}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(r[i].address, want[i].address) << i;
        EXPECT_EQ(r[i].type, want[i].type) << i;
        EXPECT_EQ(r[i].phrases, want[i].phrases) << i;
    }
    EXPECT_EQ(((uint64_t)r[1].p0hi << 32) | r[1].p0lo, Get(0x1080));
    EXPECT_EQ(((uint64_t)r[1].p2hi << 32) | r[1].p2lo, Phrase3(32, 32, 0));
    // A branch record keeps only its first phrase, so phrases 1 and 2 read as zero.
    EXPECT_EQ(r[2].p1hi | r[2].p1lo | r[2].p2hi | r[2].p2lo, 0u);
    EXPECT_FALSE(OPDbgSnapArmed());

    // The count caps the result at 2. A negative count returns 0, and after a reset the result is
    // -1 again.
    EXPECT_EQ(OPDbgSnapGet(r.data(), 2, nullptr), 2);
    EXPECT_EQ(OPDbgSnapGet(nullptr, -3, nullptr), 0);
    OPDbgSnapReset();
    EXPECT_EQ(OPDbgSnapGet(r.data(), 10, &line), -1);
}

TEST_F(OpSnapTest, LongListStopsAtTheBufferSize)
{
    const uint32_t n = OP_DBG_RECORDS + 50;
    // Each bitmap is 32 bytes past the previous one and links to the next. That gives
    // OP_DBG_RECORDS + 50 objects, more than the buffer holds.
    for (uint32_t i = 0; i < n; i++) {
        Header h;
        h.link = kList + 32 * (i + 1);
        PutBitmap(kList + 32 * i, h, Layout());
    }
    OPDbgSnapArm();
    OPProcessList(0, true);
    // Even with a request for 100000 records, the result stops at OP_DBG_RECORDS.
    EXPECT_EQ(OPDbgSnapGet(nullptr, 100000, nullptr), OP_DBG_RECORDS);
}

TEST_F(OpSnapTest, FailedAllocationArmsNothing)
{
    // An allocator that always returns null makes OPDbgSnapArm fail, so nothing is armed and the
    // walk below records nothing.
    opDbgSnapAlloc = [](size_t, size_t) -> void * { return nullptr; };
    OPDbgSnapArm();
    EXPECT_FALSE(OPDbgSnapArmed());
    Put(kList, Stop(false));
    OPProcessList(0, true);
    EXPECT_EQ(OPDbgSnapGet(nullptr, 10, nullptr), -1);
}

}  // namespace
