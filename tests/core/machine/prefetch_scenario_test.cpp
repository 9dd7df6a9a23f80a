// Self-modifying 68000 code on the machine's bus: stores into the words just
// ahead of pc behave as on the prefetching processor. The programs are
// hand-assembled and run one instruction at a time through m68k_execute
// with the real handlers.
#include "machine/bus_arbiter.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kStart = 0x4000;
constexpr uint32_t kStack = 0x8000;
constexpr uint32_t kAddressErrorHandler = 0x6000;

uint16_t ram16(uint32_t a) { return uint16_t(jaguarMainRAM[a] << 8 | jaguarMainRAM[a + 1]); }

void setRam16(uint32_t a, uint16_t v)
{
    jaguarMainRAM[a] = uint8_t(v >> 8);
    jaguarMainRAM[a + 1] = uint8_t(v);
}

void setRam32(uint32_t a, uint32_t v)
{
    setRam16(a, uint16_t(v >> 16));
    setRam16(a + 2, uint16_t(v));
}

class PrefetchScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(jaguarMainRAM, 0, JAG_RAM_SIZE);
        bus_arbiter_init();
        m68kClockScalePct = 100;
        m68kInLongRead = m68kInLongWrite = m68kBusNoCharge = 0;
        M68KResetRiscWordLatch();
        setRam32(0, kStack);
        setRam32(4, kStart);
        setRam32(3 * 4, kAddressErrorHandler);
        m68k_pulse_reset();
        for (int i = 0; i < 15; i++)
            regs.reg[i] = 0;
        memset(pcQueue, 0, sizeof pcQueue);
        pcQPtr = 0;
    }

    static void code(uint32_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            setRam16(at, w);
            at += 2;
        }
    }

    static void step(int n = 1)
    {
        for (int i = 0; i < n; i++)
            m68k_execute(1);
    }

    static bool pending() { return (regs.specialFlags & M68K_SPCFLAG_PREFETCH) != 0; }
};

// ---- Programs that run to a fixed point --------------------------------------

struct Program {
    const char *what;
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> code;
    uint32_t a0, d1, d2;   // initial registers
    int steps;
    uint32_t d0, d1Out;    // D0 and D1 after
    uint32_t pc;           // pc after
    uint32_t wordAt;       // a rewritten word and its final value
    uint16_t word;
};

void PrintTo(const Program &p, std::ostream *os) { *os << p.what; }

class PrefetchProgram : public PrefetchScenario, public ::testing::WithParamInterface<Program> {};

TEST_P(PrefetchProgram, Runs)
{
    const Program &p = GetParam();
    for (const auto &c : p.code)
        for (size_t i = 0; i < c.second.size(); i++)
            setRam16(c.first + 2 * uint32_t(i), c.second[i]);
    regs.reg[8] = p.a0;
    regs.reg[1] = p.d1;
    regs.reg[2] = p.d2;
    step(p.steps);
    EXPECT_EQ(regs.reg[0], p.d0);
    EXPECT_EQ(regs.reg[1], p.d1Out);
    EXPECT_EQ(regs.pc, p.pc);
    EXPECT_EQ(ram16(p.wordAt), p.word);
    EXPECT_EQ(pfCount, 0);
    EXPECT_FALSE(pending());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PrefetchProgram,
    ::testing::Values(
        // MOVE.W #$4E71,($4008).L; ADDQ.W #1,D0; DBF D2,$4008: the ADDQ the
        // processor already holds runs once, the NOP the second time round.
        Program{ "a NOP stored over the next opcode",
                 { { 0x4000, { 0x33FC, 0x4E71, 0x0000, 0x4008, 0x5240, 0x51CA, 0xFFFC } } },
                 0, 0, 1, 5, 1, 0, 0x400E, 0x4008, 0x4E71 },
        // The same with SUBQ.W #1,D0 stored over ADDQ.W #1,D0: +1, then -1.
        Program{ "an opcode stored over the next opcode",
                 { { 0x4000, { 0x33FC, 0x5340, 0x0000, 0x4008, 0x5240, 0x51CA, 0xFFFC } } },
                 0, 0, 1, 5, 0, 0, 0x400E, 0x4008, 0x5340 },
        // EORI.W #$0100,($4008).L turns ADDQ into SUBQ the same way.
        Program{ "EORI over the next opcode",
                 { { 0x4000, { 0x0A79, 0x0100, 0x0000, 0x4008, 0x5240, 0x51CA, 0xFFFC } } },
                 0, 0, 1, 5, 0, 0, 0x400E, 0x4008, 0x5340 },
        // MOVE.W D1,-(A0) into the immediate of the next ADDI.W: the
        // processor had fetched it already (class 1), the old 1 is added.
        Program{ "MOVE to -(An) after the next opcode is not seen",
                 { { 0x4000, { 0x3101, 0x0640, 0x0001 } } },
                 0x4006, 0x0010, 0, 2, 1, 0x0010, 0x4006, 0x4004, 0x0010 },
        // The same store through (A0) comes before that fetch (class 0).
        Program{ "MOVE to (An) after the next opcode is seen",
                 { { 0x4000, { 0x3081, 0x0640, 0x0001 } } },
                 0x4004, 0x0010, 0, 2, 0x0010, 0x0010, 0x4006, 0x4004, 0x0010 },
        // MOVE.W #$7005,($400C).L; ADDI.W #1,D0; MOVEQ #1,D0: the store
        // lands 4 bytes after the next instruction's start and is seen.
        Program{ "a store to pc + 4 takes effect at once",
                 { { 0x4000, { 0x33FC, 0x7005, 0x0000, 0x400C, 0x0640, 0x0001, 0x7001 } } },
                 0, 0, 0, 3, 5, 0, 0x400E, 0x400C, 0x7005 },
        // MOVE.W D1,-(A0) stores SUBQ.W #1,D1 over the ADDQ.W #1,D1 after
        // the one-word ADDQ.W #1,D0: that next instruction runs stale too.
        Program{ "a one-word instruction passes the held word on",
                 { { 0x4000, { 0x3101, 0x5240, 0x5241, 0x7E00 } } },
                 0x4006, 0x5341, 0, 3, 1, 0x5342, 0x4006, 0x4004, 0x5341 },
        // MOVEP.W D1,(3,A0) with A0 = $4004 writes the low bytes of the
        // next ADDI.W's immediate and of the MOVEQ after it: MOVEP stores
        // before the fetch (class 0), so both new bytes are seen.
        Program{ "MOVEP into the next instruction's words is seen",
                 { { 0x4000, { 0x0388, 0x0003, 0x0640, 0x0001, 0x7401 } } },
                 0x4004, 0x2030, 0, 3, 0x0020, 0x2030, 0x400A, 0x4008, 0x7430 }),
    [](const ::testing::TestParamInfo<Program> &i) { return "program" + std::to_string(i.index); });

// ---- Exceptions, rewrites, limits and state ---------------------------------

// The stale ADDI.W #1,(A1) faults on an odd A1 inside the dispatch: RAM gets
// the newer word back and no entry survives.
TEST_F(PrefetchScenario, ExceptionInsideTheDispatchLeavesTheNewerWords)
{
    code(0x4000, { 0x33FC, 0x5340, 0x0000, 0x4008, 0x0651, 0x0001 });
    regs.reg[9] = 0x5001;
    step();
    EXPECT_TRUE(pending());
    step();
    EXPECT_EQ(regs.pc, kAddressErrorHandler);
    EXPECT_EQ(last_fault_for_exception_3, 0x5001u);
    EXPECT_EQ(last_op_for_exception_3, 0x0651);
    EXPECT_EQ(ram16(0x4008), 0x5340);
    EXPECT_EQ(ram16(0x400A), 0x0001);
    EXPECT_EQ(pfCount, 0);
    EXPECT_FALSE(pending());
}

// The stale ADDQ.W #1,($4008).L adds to its own (stale) opcode word while it
// is swapped in: RAM keeps that result, not the word MOVE stored, and the
// entry is pending again until the next instruction drops it.
TEST_F(PrefetchScenario, StoreIntoASwappedInWordKeepsTheNewValue)
{
    code(0x4000, { 0x33FC, 0x7001, 0x0000, 0x4008, 0x5279, 0x0000, 0x4008, 0x7E00 });
    step();
    EXPECT_EQ(ram16(0x4008), 0x7001);
    step();
    EXPECT_EQ(regs.pc, 0x400Eu);
    EXPECT_EQ(ram16(0x4008), 0x527A);
    ASSERT_EQ(pfCount, 1);
    EXPECT_EQ(pfEntry[0].address, 0x4008u);
    EXPECT_EQ(pfEntry[0].state, 1);
    EXPECT_EQ(pfEntry[0].writeClass, 1);
    EXPECT_TRUE(pending());
    step();
    EXPECT_EQ(pfCount, 0);
    EXPECT_FALSE(pending());
    EXPECT_EQ(ram16(0x4008), 0x527A);
}

TEST_F(PrefetchScenario, OnlyTwentyFourWordsNearPcInMainRamAreRecorded)
{
    regs.pc = 0x4000;
    for (uint32_t a = 0x3FF0; a < 0x4010; a += 4)
        m68k_write_memory_32(a, 0x11112222);
    EXPECT_EQ(pfCount, 16);
    regs.pc = 0x4020;
    for (uint32_t a = 0x4010; a < 0x4030; a += 2)
        m68k_write_memory_16(a, 0x3333);
    EXPECT_EQ(pfCount, M68K_PREFETCH_ENTRIES);
    for (int i = 0; i < pfCount; i++)
        EXPECT_LT(pfEntry[i].address, 0x4020u);
    // Every store took effect, recorded or not.
    EXPECT_EQ(ram16(0x3FF0), 0x1111);
    EXPECT_EQ(ram16(0x402E), 0x3333);

    // Outside main RAM, outside the window, or by another bus master:
    // never recorded.
    M68KPrefetchFlush();
    regs.pc = 0x4000;
    m68k_write_memory_16(0x4010, 0x4444);
    m68k_write_memory_16(0x3FEE, 0x4444);
    JaguarWriteWord(0x4002, 0x4444, WHO_GPU);
    JaguarWriteLong(0x4004, 0x44444444, WHO_BLITTER);
    regs.pc = 0x200004;
    m68k_write_memory_16(0x200004, 0x4444);
    regs.pc = 0x802000;
    m68k_write_memory_16(0x802002, 0x4444);
    EXPECT_EQ(pfCount, 0);
    EXPECT_FALSE(pending());
    EXPECT_EQ(ram16(0x4002), 0x4444);
}

// MOVE.L D1,-(A0) rewrites both words of the next ADDI.W #1,D0 after the
// processor fetched them. The state block carries both stale words: after a
// load the old instruction runs again.
TEST_F(PrefetchScenario, StateBlockCarriesTheTwoHeldWords)
{
    code(0x4000, { 0x2101, 0x0640, 0x0001 });
    regs.reg[1] = 0x06410010;  // ADDI.W #$10,D1
    regs.reg[8] = 0x4006;
    step();
    ASSERT_EQ(regs.pc, 0x4002u);
    EXPECT_EQ(ram16(0x4002), 0x0641);

    uint8_t block[148];
    ASSERT_EQ(M68KStateSave(block), 148u);
    const uint32_t pfAddr = block[112] | block[113] << 8 | block[114] << 16 | uint32_t(block[115]) << 24;
    const uint32_t pfWords = block[116] | block[117] << 8 | block[118] << 16 | uint32_t(block[119]) << 24;
    EXPECT_EQ(pfAddr, 0xC0004002u);
    EXPECT_EQ(pfWords, 0x06400001u);

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        step();
        EXPECT_EQ(regs.reg[0], 1u);
        EXPECT_EQ(regs.reg[1], 0x06410010u);
        EXPECT_EQ(regs.pc, 0x4006u);
        EXPECT_EQ(pfCount, 0);
        EXPECT_EQ(M68KStateLoad(block), 148u);
        EXPECT_EQ(pfCount, 2);
        EXPECT_TRUE(pending());
    }
    EXPECT_EQ(ram16(0x4002), 0x0641);
    EXPECT_EQ(ram16(0x4004), 0x0010);
}

// The machine's instruction hook keeps the history ring the class of a
// store is read from.
TEST_F(PrefetchScenario, InstructionHookRecordsEachPc)
{
    code(0x4000, { 0x7001, 0x7002, 0x7003 });
    pcQPtr = 1023;
    step(3);
    EXPECT_EQ(pcQueue[1023], 0x4000u);
    EXPECT_EQ(pcQueue[0], 0x4002u);
    EXPECT_EQ(pcQueue[1], 0x4004u);
    EXPECT_EQ(pcQPtr, 2u);
}

} // namespace
