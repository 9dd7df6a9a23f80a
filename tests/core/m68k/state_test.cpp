// The 148-byte 68000 state block: layout, the prefetch words, reload rules
// and damaged blocks.
#include "tests/core/m68k/cpu_fixture.h"

using namespace m68ktest;

namespace {

// The block size M68KStateSave must return. The save test also checks that no byte past it is
// written.
constexpr size_t kBlock = 148;

// The byte at p[3] is cast to uint32_t before the 24-bit shift, so that a top bit of 1 does not
// overflow a signed int.
uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
// Writes the least significant byte first, the layout that le32 reads back.
void putLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

class StateTest : public CpuTest {
protected:
    // A distinct value in every field.
    static void distinctState()
    {
        for (int i = 0; i < 16; i++)
            regs.reg[i] = 0x10203040u + uint32_t(i);
        regs.userSp = 0x00AA0001;
        regs.superSp = 0x00BB0002;
        regs.srImage = 0x2314;
        regs.supervisorBit = 1;
        regs.haltedByStop = 1;
        regs.irqMask = 3;
        regs.irqLevel = 6;
        regs.cFlag = 1, regs.zFlag = 0, regs.nFlag = 1, regs.vFlag = 0, regs.xFlag = 1;
        regs.pc = 0x00123456;
        regs.specialFlags = M68K_SPCFLAG_DEBUG_HALT;
        regs.sliceRemaining = -12;
        regs.irqCyclesOwed = 56;
        initialCycles = 0x00010304;  // within a field's worth, as loads keep it
        checkForIRQToHandle = 1;
        IRQLevelToHandle = 4;
    }
    static void entry(int i, uint32_t address, uint16_t stale, uint8_t state, uint8_t cls)
    {
        // The entry's fields are address, stale word, live word, state, write class and rewritten
        // flag. The live word is fixed at 0x9999 and the rewritten flag at 0.
        pfEntry[i] = {address, stale, 0x9999, state, cls, 0};
        // pfCount is raised so that it covers entry i, and the prefetch special flag marks entries
        // as present.
        if (pfCount <= i)
            pfCount = i + 1;
        regs.specialFlags |= M68K_SPCFLAG_PREFETCH;
    }
};

TEST_F(StateTest, SaveWritesEveryFieldAtItsOffset)
{
    distinctState();
    MakeSR();                // would give 0x2319 ...
    regs.srImage = 0x2314;   // ... but the stale image is saved as it is
    // The 12 bytes past the block are filled with 0xCC to catch any write beyond kBlock.
    uint8_t buf[kBlock + 12];
    memset(buf, 0xCC, sizeof buf);
    EXPECT_EQ(M68KStateSave(buf), kBlock);

    // D0 to D7 and A0 to A7 occupy offsets 0 to 60, four bytes each.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(le32(buf + 4 * i), 0x10203040u + uint32_t(i)) << "register " << i;
    // Offsets 112 and 116 hold the prefetch words and are 0 here because no entry exists.
    // sliceRemaining -12 is saved as 0xFFFFFFF4, and offsets 128 and 132 are written as all ones.
    const struct {
        size_t offset;
        uint32_t value;
    } longs[] = {
        {64, 0x00AA0001}, {68, 0x00BB0002}, {76, 3}, {80, 6}, {84, 1}, {88, 0}, {92, 1},
        {96, 0}, {100, 1}, {104, 0x00123456}, {108, M68K_SPCFLAG_DEBUG_HALT}, {112, 0},
        {116, 0}, {120, 0xFFFFFFF4}, {124, 56}, {128, 0xFFFFFFFF}, {132, 0xFFFFFFFF},
        {136, 0x00010304}, {140, 1}, {144, 4},
    };
    for (const auto &l : longs)
        EXPECT_EQ(le32(buf + l.offset), l.value) << "offset " << l.offset;
    // srImage is stored as two little-endian bytes at 72 and 73. supervisorBit and haltedByStop
    // take a single byte each.
    EXPECT_EQ(buf[72], 0x14);
    EXPECT_EQ(buf[73], 0x23);
    EXPECT_EQ(buf[74], 1);
    EXPECT_EQ(buf[75], 1);
    for (size_t i = kBlock; i < sizeof buf; i++)
        EXPECT_EQ(buf[i], 0xCC) << "byte " << i << " past the block";
}

struct PrefetchSaveCase {
    const char *name;
    uint32_t pc;
    struct {
        int32_t delta;  // entry address - pc
        uint16_t stale;
        uint8_t state, cls;
    } entries[3];
    int count;
    // The rows show the rule. Bit 30 of addressWord marks a saved word at pc, which goes in the
    // high half of words. Bit 31 marks one at pc + 2, which goes in the low half. The low 24 bits
    // hold pc.
    uint32_t addressWord, words;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const PrefetchSaveCase &c, std::ostream *os) { *os << c.name; }

class PrefetchSaveTest : public StateTest, public ::testing::WithParamInterface<PrefetchSaveCase> {};

TEST_P(PrefetchSaveTest, SavesOnlyWordsTheNextInstructionStillSees)
{
    const PrefetchSaveCase &c = GetParam();
    // Entry addresses are placed relative to this pc through each entry's delta.
    regs.pc = c.pc;
    for (int i = 0; i < c.count; i++)
        entry(i, c.pc + uint32_t(c.entries[i].delta), c.entries[i].stale, c.entries[i].state,
              c.entries[i].cls);
    uint8_t buf[kBlock];
    M68KStateSave(buf);
    EXPECT_EQ(le32(buf + 112), c.addressWord);
    EXPECT_EQ(le32(buf + 116), c.words);
}

// A word at pc is saved in state 1 or 2. A word at pc + 2 is saved in state 2, or in state 1 with
// class 1, but not in state 1 with class 0. Entries at pc + 4 or pc - 2 are never saved.
INSTANTIATE_TEST_SUITE_P(
    Entries, PrefetchSaveTest,
    ::testing::Values(
        PrefetchSaveCase{"none", 0x1000, {}, 0, 0, 0},
        PrefetchSaveCase{"atPcRecorded", 0x1000, {{0, 0x1111, 1, 0}}, 1, 0x40001000, 0x11110000},
        PrefetchSaveCase{"atPcKept", 0x1000, {{0, 0x1111, 2, 0}}, 1, 0x40001000, 0x11110000},
        PrefetchSaveCase{"nextKept", 0x1000, {{2, 0x2222, 2, 0}}, 1, 0x80001000, 0x00002222},
        PrefetchSaveCase{"nextClassOne", 0x1000, {{2, 0x2222, 1, 1}}, 1, 0x80001000, 0x00002222},
        PrefetchSaveCase{"nextRecordedClassZero", 0x1000, {{2, 0x2222, 1, 0}}, 1, 0, 0},
        PrefetchSaveCase{"furtherAway", 0x1000, {{4, 0x3333, 2, 1}, {-2, 0x4444, 2, 1}}, 2, 0, 0},
        PrefetchSaveCase{"both", 0x1000, {{2, 0x2222, 2, 0}, {4, 0x3333, 2, 0}, {0, 0x1111, 2, 0}}, 3,
                         0xC0001000, 0x11112222},
        // only the low 24 bits of pc go into the address word
        PrefetchSaveCase{"pcAbove24Bits", 0x01FFFFFE, {{0, 0xABCD, 2, 0}}, 1, 0x40FFFFFE, 0xABCD0000}),
    [](const ::testing::TestParamInfo<PrefetchSaveCase> &i) { return std::string(i.param.name); });

TEST_F(StateTest, LoadRestoresEveryField)
{
    uint8_t buf[kBlock];
    for (int i = 0; i < 16; i++)
        putLe32(buf + 4 * i, 0x0A0B0C00u + uint32_t(i));
    putLe32(buf + 64, 0x1111);
    putLe32(buf + 68, 0x2222);
    // The two bytes give srImage 0x2705.
    buf[72] = 0x05;
    buf[73] = 0x27;
    buf[74] = 1;
    buf[75] = 1;
    putLe32(buf + 76, 5);
    putLe32(buf + 80, 2);
    putLe32(buf + 84, 0);
    putLe32(buf + 88, 1);
    putLe32(buf + 92, 0);
    putLe32(buf + 96, 1);
    putLe32(buf + 100, 0);
    putLe32(buf + 104, 0x00004000);
    // The block claims the prefetch flag, but its address word at 112 is 0, so no word is
    // reloaded.
    putLe32(buf + 108, M68K_SPCFLAG_DEBUG_HALT | M68K_SPCFLAG_PREFETCH);
    putLe32(buf + 112, 0);
    putLe32(buf + 116, 0x12345678);
    // This is -256 as a signed count.
    putLe32(buf + 120, 0xFFFFFF00);
    putLe32(buf + 124, 112);
    putLe32(buf + 128, 0x01234567);  // reserved: ignored
    putLe32(buf + 132, 0);
    putLe32(buf + 136, 5000);
    putLe32(buf + 140, 1);
    putLe32(buf + 144, 7);
    // Set before the load to show that the load leaves the counter alone.
    m68kInterruptsServiced = 9;
    // An entry that exists before the load. It must be discarded, which leaves pfCount at 0 and
    // the entry's state at 0.
    entry(0, 0x4000, 0x4E71, 2, 0);

    EXPECT_EQ(M68KStateLoad(buf), kBlock);

    for (int i = 0; i < 16; i++)
        EXPECT_EQ(regs.reg[i], 0x0A0B0C00u + uint32_t(i));
    EXPECT_EQ(regs.userSp, 0x1111u);
    EXPECT_EQ(regs.superSp, 0x2222u);
    EXPECT_EQ(regs.srImage, 0x2705);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.haltedByStop, 1);
    EXPECT_EQ(regs.irqMask, 5);
    EXPECT_EQ(regs.irqLevel, 2);
    EXPECT_EQ(regs.cFlag, 0u);
    EXPECT_EQ(regs.zFlag, 1u);
    EXPECT_EQ(regs.nFlag, 0u);
    EXPECT_EQ(regs.vFlag, 1u);
    EXPECT_EQ(regs.xFlag, 0u);
    EXPECT_EQ(regs.pc, 0x4000u);
    // No prefetch word in the block: bit 12 cleared whatever the block held.
    EXPECT_EQ(regs.specialFlags, M68K_SPCFLAG_DEBUG_HALT);
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(pfEntry[0].state, 0);
    EXPECT_EQ(regs.sliceRemaining, -256);
    EXPECT_EQ(regs.irqCyclesOwed, 112);
    EXPECT_EQ(initialCycles, 5000);
    EXPECT_EQ(checkForIRQToHandle, 1);
    EXPECT_EQ(IRQLevelToHandle, 7);
    EXPECT_EQ(m68kInterruptsServiced, 9);  // not part of the block
}

struct PrefetchLoadCase {
    const char *name;
    uint32_t addressWord;
    int count;
    uint32_t address[2];
    uint16_t stale[2];
};

void PrintTo(const PrefetchLoadCase &c, std::ostream *os) { *os << c.name; }

class PrefetchLoadTest : public StateTest, public ::testing::WithParamInterface<PrefetchLoadCase> {};

TEST_P(PrefetchLoadTest, ReloadsKeptEntries)
{
    const PrefetchLoadCase &c = GetParam();
    uint8_t buf[kBlock];
    M68KStateSave(buf);
    putLe32(buf + 112, c.addressWord);
    // 0xAAAA is the word for pc and 0x5555 the word for pc + 2, taken from the high and low
    // halves.
    putLe32(buf + 116, 0xAAAA5555);
    // Clearing the saved flags means the prefetch flag checked at the end can only come from
    // reloaded words.
    putLe32(buf + 108, 0);
    // Stale entries everywhere before the load.
    for (int i = 0; i < M68K_PREFETCH_ENTRIES; i++)
        pfEntry[i] = {0x100u + 2u * uint32_t(i), 0x7777, 0x8888, 3, 1, 1};
    pfCount = M68K_PREFETCH_ENTRIES;

    M68KStateLoad(buf);

    ASSERT_EQ(pfCount, c.count);
    for (int i = 0; i < c.count; i++) {
        EXPECT_EQ(pfEntry[i].address, c.address[i]) << i;
        EXPECT_EQ(pfEntry[i].staleWord, c.stale[i]) << i;
        EXPECT_EQ(pfEntry[i].liveWord, 0) << i;
        // Each reloaded word gets state 2, write class 0, a zero live word and a zero rewritten
        // flag.
        EXPECT_EQ(pfEntry[i].state, 2) << i;
        EXPECT_EQ(pfEntry[i].writeClass, 0) << i;
        EXPECT_EQ(pfEntry[i].rewritten, 0) << i;
    }
    for (int i = c.count; i < M68K_PREFETCH_ENTRIES; i++)
        EXPECT_EQ(pfEntry[i].state, 0) << i;
    // The prefetch flag is set exactly when at least one word was reloaded.
    EXPECT_EQ(regs.specialFlags, c.count ? M68K_SPCFLAG_PREFETCH : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Words, PrefetchLoadTest,
    ::testing::Values(
        PrefetchLoadCase{"none", 0, 0, {}, {}},
        PrefetchLoadCase{"atPc", 0x40001000, 1, {0x1000}, {0xAAAA}},
        PrefetchLoadCase{"atPcAndNext", 0xC0001000, 2, {0x1000, 0x1002}, {0xAAAA, 0x5555}},
        PrefetchLoadCase{"nextOnly", 0x80001000, 1, {0x1002}, {0x5555}},
        // bits other than 0-23, 30 and 31 name nothing
        PrefetchLoadCase{"strayBitsOnly", 0x3F123456, 0, {}, {}},
        PrefetchLoadCase{"strayBitsWithPc", 0x7F123456, 1, {0x123456}, {0xAAAA}},
        PrefetchLoadCase{"allBits", 0xFFFFFFFF, 2, {0xFFFFFF, 0x1000001}, {0xAAAA, 0x5555}}),
    [](const ::testing::TestParamInfo<PrefetchLoadCase> &i) { return std::string(i.param.name); });

TEST_F(StateTest, SaveLoadSaveIsByteIdentical)
{
    distinctState();
    entry(0, regs.pc + 2, 0x2222, 2, 0);
    // A state-1, class-0 word at pc is still saved, so both bits appear in the address word.
    entry(1, regs.pc, 0x1111, 1, 0);
    uint8_t first[kBlock], second[kBlock];
    M68KStateSave(first);
    EXPECT_EQ(le32(first + 112), 0xC0000000u | regs.pc);

    // Zeroing regs forces the load to rebuild every register field from the block alone.
    memset(&regs, 0, sizeof regs);
    M68KStateLoad(first);
    EXPECT_EQ(pfCount, 2);
    EXPECT_EQ(regs.specialFlags, M68K_SPCFLAG_DEBUG_HALT | M68K_SPCFLAG_PREFETCH);
    M68KStateSave(second);
    // The reloaded prefetch entries must be enough to reproduce the same words in the second save.
    EXPECT_EQ(memcmp(first, second, kBlock), 0);
}

TEST_F(StateTest, DamagedLevelsAndFlagsAreNormalised)
{
    distinctState();
    uint8_t buf[kBlock];
    M68KStateSave(buf);
    putLe32(buf + 76, 0x7FFFFFFB);  // irqMask
    putLe32(buf + 80, 0xFFFFFFFF);  // irqLevel
    // Any nonzero flag value must be loaded as exactly 1, including 2 and 0x80000000.
    putLe32(buf + 84, 2);           // cFlag
    putLe32(buf + 88, 0x80000000);  // zFlag
    buf[74] = 0x40;                 // supervisorBit
    buf[75] = 0xFF;                 // haltedByStop
    putLe32(buf + 144, 0x7FFFFFF9); // IRQLevelToHandle
    M68KStateLoad(buf);

    EXPECT_GE(regs.irqMask, 0);
    EXPECT_LE(regs.irqMask, 7);
    EXPECT_GE(regs.irqLevel, 0);
    EXPECT_LE(regs.irqLevel, 7);
    EXPECT_GE(IRQLevelToHandle, 0);
    EXPECT_LE(IRQLevelToHandle, 7);
    EXPECT_EQ(regs.cFlag, 1u);
    EXPECT_EQ(regs.zFlag, 1u);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.haltedByStop, 1);
    // The call is made for its effect on srImage, which the next line checks.
    m68k_get_reg(nullptr, 17);
    EXPECT_EQ(regs.srImage & 0xD8E0, 0);  // no bit outside S, mask and the flags
}

// Cycle counts of billions (a damaged or hostile state) would keep the next
// slice running for minutes: they are held to a field's worth.
TEST_F(StateTest, DamagedCycleCountsAreHeldToAFieldsWorth)
{
    // Unsigned inputs are read as signed counts. 0xC8C8C8C8 is a large negative value: the slice
    // and initial counts are held to -0x100000 and the owed count to 0. 0x7FFFFFFF is held to
    // 0x100000 in all three.
    struct Case {
        uint32_t slice, owed, initial;
        int32_t wantSlice, wantOwed, wantInitial;
    } const cases[] = {
        {0xC8C8C8C8, 0xC8C8C8C8, 0xC8C8C8C8, -0x100000, 0, -0x100000},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x100000, 0x100000, 0x100000},
        {0xFFFFFF00, 112, 5000, -256, 112, 5000},  // ordinary values stay
    };
    for (const Case &c : cases) {
        // distinctState is reapplied for each row, so each load starts from the same saved block.
        distinctState();
        uint8_t buf[kBlock];
        M68KStateSave(buf);
        putLe32(buf + 120, c.slice);
        putLe32(buf + 124, c.owed);
        putLe32(buf + 136, c.initial);
        M68KStateLoad(buf);
        EXPECT_EQ(regs.sliceRemaining, c.wantSlice) << std::hex << c.slice;
        EXPECT_EQ(regs.irqCyclesOwed, c.wantOwed) << std::hex << c.owed;
        EXPECT_EQ(initialCycles, c.wantInitial) << std::hex << c.initial;
    }
}

} // namespace
