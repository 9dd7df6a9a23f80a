// The prefetch emulation's parts on their own: the snoop's window and table,
// the class of a store, the dispatch's choice of held words, its swap and
// settle, and the flush. Scripted test handlers stand in for instructions;
// stores made by a handler are announced to the snoop as the machine's bus
// does. Whole programs on the machine's bus are in tests/core/machine.
#include <vector>

#include "tests/core/m68k/cpu_fixture.h"

using namespace m68ktest;

namespace {

constexpr uint32_t Pc = 0x1000;  // pc of the instruction under test

uint16_t pattern(uint32_t a) { return uint16_t(0xA000 | (a & 0x0FFF)); }

class PrefetchTest : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        for (uint32_t a = Pc - 0x40; a < Pc + 0x40; a += 2)
            testbus::poke16(a, pattern(a));
        regs.pc = Pc;
        OpcodeFamily = 1;  // a class-1 store unless a test says otherwise
        M68KRecordPC(Pc);
    }

    static void addEntry(uint32_t address, uint16_t stale, uint8_t state, uint8_t writeClass)
    {
        pfEntry[pfCount++] = { address, stale, 0, state, writeClass, 0 };
        regs.specialFlags |= M68K_SPCFLAG_PREFETCH;
    }

    static const M68KPrefetchEntry *find(uint32_t address)
    {
        for (int i = 0; i < pfCount; i++)
            if (pfEntry[i].address == address)
                return &pfEntry[i];
        return nullptr;
    }

    // A store by the running handler, as the machine's bus makes it.
    static void store16(uint32_t address, uint16_t value)
    {
        M68KPrefetchSnoop(address, 2);
        testbus::poke16(address, value);
    }
};

// ---- Snoop ------------------------------------------------------------------

struct WindowCase {
    const char *what;
    uint32_t pc, address, size;
    std::vector<uint32_t> recorded;
};

TEST_F(PrefetchTest, SnoopRecordsOnlyMainRamWordsNearPc)
{
    const WindowCase cases[] = {
        { "the next word", Pc, Pc + 2, 2, { Pc + 2 } },
        { "a long across pc", Pc, Pc - 2, 4, { Pc - 2, Pc } },
        { "a byte in the low half of a word", Pc, Pc + 3, 1, { Pc + 2 } },
        { "lowest word pc - 16", Pc, Pc - 16, 2, { Pc - 16 } },
        { "below the window", Pc, Pc - 18, 2, {} },
        { "a store reaching into the window", Pc, Pc - 20, 6, { Pc - 16 } },
        { "highest word pc + 14", Pc, Pc + 14, 2, { Pc + 14 } },
        { "pc + 16", Pc, Pc + 16, 2, {} },
        { "odd pc: pc - 15 ... pc + 15", Pc + 1, Pc - 16, 36, { Pc - 14, Pc - 12, Pc - 10, Pc - 8, Pc - 6, Pc - 4, Pc - 2, Pc,
                                                          Pc + 2, Pc + 4, Pc + 6, Pc + 8, Pc + 10, Pc + 12, Pc + 14, Pc + 16 } },
        { "window clipped at address 0", 4, 0, 4, { 0, 2 } },
        { "last word of main RAM", 0x1FFFF8, 0x1FFFFC, 4, { 0x1FFFFC, 0x1FFFFE } },
        { "a long running past main RAM", 0x1FFFF8, 0x1FFFFE, 4, { 0x1FFFFE } },
        { "outside main RAM", 0x800010, 0x800010, 2, {} },
        { "pc outside main RAM, store in RAM", 0x200004, 0x1FFFFE, 2, { 0x1FFFFE } },
        { "any size: only the window", Pc, 0, 0xFFFFFFFF, { Pc - 16, Pc - 14, Pc - 12, Pc - 10, Pc - 8, Pc - 6, Pc - 4, Pc - 2,
                                                            Pc, Pc + 2, Pc + 4, Pc + 6, Pc + 8, Pc + 10, Pc + 12, Pc + 14 } },
        { "address at the top of the space", Pc, 0xFFFFFFFE, 4, {} },
        { "pc at the top of the space", 0xFFFFFFF0, 0x1FFFFE, 2, {} },
        { "size 0", Pc, Pc, 0, {} },
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        testbus::poke16(0, 0x1111);
        testbus::poke16(2, 0x2222);
        testbus::poke16(0x1FFFFC, 0x3333);
        testbus::poke16(0x1FFFFE, 0x4444);
        regs.pc = c.pc;
        M68KPrefetchSnoop(c.address, c.size);
        ASSERT_EQ(pfCount, int32_t(c.recorded.size()));
        for (uint32_t a : c.recorded) {
            const M68KPrefetchEntry *e = find(a);
            ASSERT_TRUE(e) << std::hex << a;
            EXPECT_EQ(e->staleWord, testbus::peek16(a));
            EXPECT_EQ(e->state, 1);
            EXPECT_EQ(e->writeClass, 1);
            EXPECT_EQ(e->rewritten, 0);
        }
        EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_PREFETCH, c.recorded.empty() ? 0u : M68K_SPCFLAG_PREFETCH);
    }
}

TEST_F(PrefetchTest, SnoopRearmsKnownWordsAndMarksSwappedOnes)
{
    addEntry(Pc, 0x1111, 2, 1);
    addEntry(Pc + 2, 0x2222, 3, 1);
    addEntry(Pc + 4, 0x3333, 1, 1);
    OpcodeFamily = 28;  // a class-0 store
    M68KPrefetchSnoop(Pc, 6);
    ASSERT_EQ(pfCount, 3);
    EXPECT_EQ(pfEntry[0].state, 1);
    EXPECT_EQ(pfEntry[0].writeClass, 0);
    EXPECT_EQ(pfEntry[1].state, 3);
    EXPECT_EQ(pfEntry[1].rewritten, 1);
    EXPECT_EQ(pfEntry[1].writeClass, 1);
    EXPECT_EQ(pfEntry[2].state, 1);
    EXPECT_EQ(pfEntry[2].writeClass, 0);
    // The stale words are the ones first recorded.
    EXPECT_EQ(pfEntry[0].staleWord, 0x1111);
    EXPECT_EQ(pfEntry[1].staleWord, 0x2222);
    EXPECT_EQ(pfEntry[2].staleWord, 0x3333);
}

TEST_F(PrefetchTest, SnoopStopsRecordingAtTwentyFourWords)
{
    M68KPrefetchSnoop(Pc - 16, 32);  // 16 words
    regs.pc = Pc + 32;
    M68KPrefetchSnoop(Pc + 16, 32);  // 16 more, room for 8
    ASSERT_EQ(pfCount, M68K_PREFETCH_ENTRIES);
    for (uint32_t a = Pc - 16; a < Pc + 48; a += 2)
        EXPECT_EQ(find(a) != nullptr, a < Pc + 32) << std::hex << a;

    // Full: known words are still re-armed, new ones pass unrecorded.
    pfEntry[0].state = 2;
    OpcodeFamily = 47;
    regs.pc = Pc;
    M68KPrefetchSnoop(Pc - 16, 2);
    EXPECT_EQ(pfEntry[0].state, 1);
    EXPECT_EQ(pfEntry[0].writeClass, 0);
    regs.pc = Pc + 40;
    M68KPrefetchSnoop(Pc + 40, 2);
    EXPECT_EQ(pfCount, M68K_PREFETCH_ENTRIES);
    EXPECT_EQ(find(Pc + 40), nullptr);

    // A damaged count never makes the snoop step outside the table.
    pfCount = 1000;
    M68KPrefetchSnoop(Pc + 40, 2);
    EXPECT_LE(pfCount, M68K_PREFETCH_ENTRIES);
}

// ---- Class of a store ------------------------------------------------------

TEST_F(PrefetchTest, ClassFollowsTheFamilyAndTheOpcodeAtTheRecordedPc)
{
    const struct {
        const char *what;
        int32_t family;
        uint32_t pc;
        uint16_t opcode;
        int want;
    } cases[] = {
        { "MOVEP to memory", 28, Pc, 0x0188, 0 },
        { "MOVEM to memory", 38, Pc, 0x48E7, 0 },
        { "LINK", 47, Pc, 0x4E56, 0 },
        { "MOVE.W D0,-(A0)", 30, Pc, 0x3100, 1 },
        { "MOVE.W D0,(A0)", 30, Pc, 0x3080, 0 },
        { "MOVE.W D0,(xxx).L", 30, Pc, 0x33C0, 0 },
        { "MOVE.L -(A1),(A2)+: the destination counts", 30, Pc, 0x24E1, 0 },
        { "MOVE above main RAM", 30, 0x800000, 0x3080, 1 },
        { "PEA (A0)", 57, Pc, 0x4850, 1 },
        { "PEA (16,A0)", 57, Pc, 0x4868, 0 },
        { "PEA at the last word of RAM", 57, 0x1FFFFE, 0x4868, 0 },
        { "ORI", 1, Pc, 0x0000, 1 },
        { "ADDQ", 11, Pc, 0x5240, 1 },
        { "CMPI", 25, Pc, 0x0C40, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testbus::poke16(c.pc, c.opcode);
        M68KRecordPC(c.pc);
        OpcodeFamily = c.family;
        EXPECT_EQ(pf_class_two(), c.want);
    }
}

TEST_F(PrefetchTest, ClassReadsTheRingEntryBeforeTheNextSlot)
{
    testbus::poke16(0x3000, 0x3100);  // MOVE.W D0,-(A0)
    testbus::poke16(0x3002, 0x3080);  // MOVE.W D0,(A0)
    OpcodeFamily = 30;
    pcQPtr = M68K_PC_HISTORY - 1;
    M68KRecordPC(0x3000);             // the last slot; the pointer wraps to 0
    EXPECT_EQ(pcQPtr, 0u);
    EXPECT_EQ(pcQueue[M68K_PC_HISTORY - 1], 0x3000u);
    EXPECT_EQ(pf_class_two(), 1);
    M68KRecordPC(0x3002);
    EXPECT_EQ(pf_class_two(), 0);
}

// ---- Dispatch ----------------------------------------------------------------

struct SelectCase {
    const char *what;
    int32_t offset;       // of the entry from pc
    uint8_t state, writeClass;
    bool swapped;         // the handler sees the stale word
    bool keptAfter;       // the entry survives the instruction (one word long)
};

TEST_F(PrefetchTest, DispatchSwapsInTheWordsTheProcessorHolds)
{
    const SelectCase cases[] = {
        { "at pc", 0, 1, 0, true, false },
        { "at pc, kept", 0, 2, 0, true, false },
        { "next word, class 1", 2, 1, 1, true, true },
        { "next word, class 0", 2, 1, 0, false, false },
        { "next word, kept", 2, 2, 0, true, true },
        { "two words ahead", 4, 2, 1, false, false },
        { "behind pc", -2, 2, 1, false, false },
    };
    for (const SelectCase &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const uint32_t a = Pc + uint32_t(c.offset);
        const uint16_t stale = c.offset == 0 ? kScript : 0x5A5A;
        if (c.offset == 0)
            testbus::poke16(Pc, kStep4);  // the newer word, not executed
        else
            testbus::poke16(Pc, kScript);
        const uint16_t live = testbus::peek16(a);
        addEntry(a, stale, c.state, c.writeClass);
        uint16_t seen = 0;
        script = [&] {
            seen = testbus::peek16(a);
            EXPECT_EQ(pfCount, c.swapped ? 1 : 0);
            return 6;
        };

        EXPECT_EQ(M68KPrefetchDispatch(), 6);
        EXPECT_EQ(seen, c.swapped ? stale : live);
        EXPECT_EQ(testbus::peek16(a), live);
        EXPECT_EQ(regs.pc, Pc + 2);
        ASSERT_EQ(pfCount, c.keptAfter ? 1 : 0);
        if (c.keptAfter) {
            EXPECT_EQ(pfEntry[0].address, a);
            EXPECT_EQ(pfEntry[0].state, 2);
        }
        EXPECT_EQ(pfEntry[c.keptAfter ? 1 : 0].state, 0);
        EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_PREFETCH, c.keptAfter ? M68K_SPCFLAG_PREFETCH : 0u);
    }
}

TEST_F(PrefetchTest, LongerInstructionDropsTheNextWordAfterUsingIt)
{
    testbus::poke16(Pc, kScript);
    addEntry(Pc + 2, 0x1234, 1, 1);
    script = [] {
        EXPECT_EQ(testbus::peek16(Pc + 2), 0x1234);  // its extension word is the stale one
        regs.pc += 2;
        return 8;
    };
    EXPECT_EQ(M68KPrefetchDispatch(), 8);
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(testbus::peek16(Pc + 2), pattern(Pc + 2));
}

TEST_F(PrefetchTest, StoreIntoASwappedWordKeepsTheNewValue)
{
    testbus::poke16(Pc, kScript);
    addEntry(Pc + 2, 0x1234, 1, 1);
    script = [] {
        OpcodeFamily = 28;  // settles with class 0
        store16(Pc + 2, 0xBEEF);
        store16(Pc + 6, 0xCAFE);  // a word not held: recorded now, left as it is
        return 4;
    };
    M68KPrefetchDispatch();
    EXPECT_EQ(testbus::peek16(Pc + 2), 0xBEEF);
    ASSERT_EQ(pfCount, 2);
    const M68KPrefetchEntry *e = find(Pc + 2);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->state, 1);
    EXPECT_EQ(e->writeClass, 0);
    EXPECT_EQ(e->staleWord, 0x1234);
    const M68KPrefetchEntry *f = find(Pc + 6);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->state, 1);
    EXPECT_EQ(f->staleWord, pattern(Pc + 6));
    EXPECT_EQ(testbus::peek16(Pc + 6), 0xCAFE);
    EXPECT_NE(regs.specialFlags & M68K_SPCFLAG_PREFETCH, 0u);
}

TEST_F(PrefetchTest, ExceptionInsideTheHandlerRestoresRamAndEmptiesTheTable)
{
    distinctVectors();
    regs.reg[15] = 0x8000;
    testbus::poke16(Pc, kStep4);
    addEntry(Pc, kScript, 1, 0);
    addEntry(Pc + 2, 0x1234, 2, 0);
    script = [] {
        EXPECT_EQ(testbus::peek16(Pc), kScript);
        last_fault_for_exception_3 = 0x3001;
        last_addr_for_exception_3 = Pc + 4;
        last_op_for_exception_3 = kScript;
        Exception(3);
        return 12;
    };
    EXPECT_EQ(M68KPrefetchDispatch(), 12);
    EXPECT_EQ(testbus::peek16(Pc), kStep4);
    EXPECT_EQ(testbus::peek16(Pc + 2), pattern(Pc + 2));
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_PREFETCH, 0u);
    EXPECT_EQ(regs.pc, vectorTarget(3));
}

TEST_F(PrefetchTest, DispatchDropsEntriesOutsideMainRam)
{
    // Only a damaged state block can hold such an address.
    regs.pc = 0xFFFFFE;
    testbus::poke16(0xFFFFFE, kStep4);
    addEntry(0xFFFFFE, kStep10, 2, 0);
    EXPECT_EQ(M68KPrefetchDispatch(), 4);
    EXPECT_EQ(pfCount, 0);
}

TEST_F(PrefetchTest, FlushPutsBackSwappedWordsThatWereNotRewritten)
{
    pfEntry[0] = { Pc, 0x1111, 0xAAAA, 3, 1, 0 };
    pfEntry[1] = { Pc + 2, 0x2222, 0xBBBB, 3, 1, 1 };
    pfEntry[2] = { Pc + 4, 0x3333, 0xCCCC, 1, 1, 0 };
    pfCount = 3;
    testbus::poke16(Pc, 0x1111);
    testbus::poke16(Pc + 2, 0x9999);  // rewritten by the handler
    testbus::poke16(Pc + 4, 0x4444);
    regs.specialFlags = M68K_SPCFLAG_PREFETCH | M68K_SPCFLAG_DEBUG_HALT;
    M68KPrefetchFlush();
    EXPECT_EQ(testbus::peek16(Pc), 0xAAAA);
    EXPECT_EQ(testbus::peek16(Pc + 2), 0x9999);
    EXPECT_EQ(testbus::peek16(Pc + 4), 0x4444);
    EXPECT_EQ(pfCount, 0);
    for (const M68KPrefetchEntry &e : pfEntry)
        EXPECT_EQ(e.state, 0);
    EXPECT_EQ(regs.specialFlags, M68K_SPCFLAG_DEBUG_HALT);
}

// The slice loop goes through the dispatch only while entries are pending:
// a one-word instruction with a held next word runs, then the next
// instruction runs the stale word too, then the table is empty.
TEST_F(PrefetchTest, SliceLoopRunsHeldWordsThenReturnsToTheDirectPath)
{
    testbus::poke16(Pc, kStep4);
    testbus::poke16(Pc + 2, kStep4);   // newer word
    testbus::poke16(Pc + 4, kStep4);
    addEntry(Pc + 2, kStep10, 1, 1);   // the processor already holds kStep10
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pfCount, 1);
    EXPECT_EQ(pfEntry[0].state, 2);
    EXPECT_EQ(m68k_execute(1), 10);
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(regs.specialFlags & M68K_SPCFLAG_PREFETCH, 0u);
    EXPECT_EQ(testbus::peek16(Pc + 2), kStep4);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(pcQueue[(pcQPtr - 1) & (M68K_PC_HISTORY - 1)], Pc + 4);
}

} // namespace
