// MOVEM, LEA, PEA, JMP and JSR through both handler sets on the recording
// test bus; the address errors through the installed set.
#include "tests/core/m68k/group4_fixture.h"

using namespace m68ktest;

namespace {

// MovemTest and AddressTest run each test once per handler set, held in table_.
// MovemAddressErrorTest uses the fixture's default set unless a test assigns table_.
class MovemTest : public Group4BothSetsTest {};
class AddressTest : public Group4BothSetsTest {};
class MovemAddressErrorTest : public Group4Test {};

// The empty prefix leaves the instantiation unnamed; HandlerTableName labels each run by its set.
INSTANTIATE_TEST_SUITE_P(, MovemTest, ::testing::ValuesIn(kBothTables), HandlerTableName());
INSTANTIATE_TEST_SUITE_P(, AddressTest, ::testing::ValuesIn(kBothTables), HandlerTableName());

// ---- MOVEM registers to memory ---------------------------------------------------

TEST_P(MovemTest, PredecrementPushesA7DownToD0)
{
    // MOVEM.L D0-D1/A6,-(A7): reversed mask, A6 is bit 1, D1 bit 14, D0 bit 15.
    program({ 0x48E7, 0xC002 });
    regs.reg[15] = 0x1000;
    regs.reg[0] = 0xD0D0D0D0;
    regs.reg[1] = 0xD1D1D1D1;
    regs.reg[14] = 0xA6A6A6A6;
    // run returns the total, 8 base plus 8 per long, while CurrentInstrCycles keeps the base 8
    // alone.
    EXPECT_EQ(run(), 32);
    EXPECT_EQ(CurrentInstrCycles, 8);
    EXPECT_EQ(OpcodeFamily, 38);
    // Three longs below $1000: $1000 - 12 = $0FF4.
    EXPECT_EQ(regs.reg[15], 0x0FF4u);
    EXPECT_EQ(regs.pc, kPc + 4);
    // Registers go out from the highest, A6 first at $0FFC down to D0 at $0FF4, so memory ends up
    // in register order. The writes already see pc past the instruction.
    expectAccesses({
        { kPc + 2, 2, false, 0xC002, kPc },
        { 0x0FFC, 4, true, 0xA6A6A6A6, writePc(4) },
        { 0x0FF8, 4, true, 0xD1D1D1D1, writePc(4) },
        { 0x0FF4, 4, true, 0xD0D0D0D0, writePc(4) },
    });
}

TEST_P(MovemTest, PredecrementOfItsOwnRegisterWritesTheOldValue)
{
    program({ 0x48E0, 0x0080 });  // MOVEM.L A0,-(A0): A0 is bit 7
    regs.reg[8] = 0x3000;
    // 8 base plus 8 for one long. The stored long is A0 before the decrement, while A0 itself ends
    // at the address written.
    EXPECT_EQ(run(), 16);
    EXPECT_EQ(testbus::peek32(0x2FFC), 0x3000u);
    EXPECT_EQ(regs.reg[8], 0x2FFCu);
}

TEST_P(MovemTest, AllSixteenLongsToPredecrementedA7)
{
    program({ 0x48E7, 0xFFFF });  // MOVEM.L D0-D7/A0-A7,-(A7)
    regs.reg[15] = 0x1000;
    // D0-A6 get distinct patterns; A7 keeps $1000 and is stored as well.
    for (int r = 0; r < 15; r++)
        regs.reg[r] = 0x01010101u * uint32_t(r + 1);
    // 16 longs at 8 each on top of the base 8.
    EXPECT_EQ(run(), 8 + 16 * 8);
    EXPECT_EQ(regs.reg[15], 0x1000u - 64);
    for (int r = 0; r < 15; r++)
        EXPECT_EQ(testbus::peek32(0x1000 - 64 + 4 * uint32_t(r)), 0x01010101u * uint32_t(r + 1)) << r;
    EXPECT_EQ(testbus::peek32(0x0FFC), 0x1000u) << "A7 as it was before the instruction";
    EXPECT_EQ(regs.pc, kPc + 4);
}

TEST_P(MovemTest, ControlModeWritesD0UpToA7AtRisingAddresses)
{
    // In control modes the mask is in normal order: $8101 is bit 0 D0, bit 8 A0 and bit 15 A7.
    program({ 0x48A8, 0x8101, 0x0010 });  // MOVEM.W D0/A0/A7,($10,A0)
    regs.reg[0] = 0x11112222;
    regs.reg[8] = 0x3000;
    regs.reg[15] = 0x7FFE;
    // 12 base for (d16,An) plus 4 per word.
    EXPECT_EQ(run(), 12 + 3 * 4);
    EXPECT_EQ(regs.pc, kPc + 6);
    // Only each register's low word is stored, D0's $2222 first, at rising addresses from $3010,
    // and the base register A0 is left as it was.
    expectAccesses({
        { kPc + 2, 2, false, 0x8101, kPc },
        { kPc + 4, 2, false, 0x0010, kPc },
        { 0x3010, 2, true, 0x2222, writePc(6) },
        { 0x3012, 2, true, 0x3000, writePc(6) },
        { 0x3014, 2, true, 0x7FFE, writePc(6) },
    });
    EXPECT_EQ(regs.reg[8], 0x3000u);
}

// ---- MOVEM memory to registers ---------------------------------------------------

TEST_P(MovemTest, PostincrementLoadsSignExtendedWordsAndEndsPastTheLast)
{
    program({ 0x4C98, 0x0101 });  // MOVEM.W (A0)+,D0/A0
    regs.reg[8] = 0x3000;
    regs.reg[0] = 0x12345678;
    testbus::poke16(0x3000, 0x8000);
    testbus::poke16(0x3002, 0x1234);
    // 12 base plus 4 per word for two registers. The family differs from the 38 of the
    // register-to-memory direction.
    EXPECT_EQ(run(), 12 + 2 * 4);
    EXPECT_EQ(OpcodeFamily, 37);
    // Word loads into data registers are sign-extended to 32 bits as well, so D0's old upper word
    // is lost.
    EXPECT_EQ(regs.reg[0], 0xFFFF8000u);
    EXPECT_EQ(regs.reg[8], 0x3004u);  // the word loaded into A0 is replaced
    expectAccesses({
        { kPc + 2, 2, false, 0x0101, kPc },
        { 0x3000, 2, false, 0x8000, kPc },
        { 0x3002, 2, false, 0x1234, kPc },  // pc moves only after the last read
    });
    EXPECT_EQ(regs.pc, kPc + 4);
}

TEST_P(MovemTest, LoadingItsOwnRegisterWithoutPostincrementKeepsTheValue)
{
    program({ 0x4C90, 0x0100 });  // MOVEM.W (A0),A0
    regs.reg[8] = 0x3000;
    testbus::poke16(0x3000, 0x9000);
    // Without postincrement nothing overwrites the loaded A0, so it holds $9000 sign-extended.
    EXPECT_EQ(run(), 12 + 4);
    EXPECT_EQ(regs.reg[8], 0xFFFF9000u);
}

TEST_P(MovemTest, LongLoadsFromPcRelativeAddress)
{
    program({ 0x4CFA, 0x4003, 0x0010 });  // MOVEM.L ($10,PC),D0-D1/A6
    // The displacement word at kPc + 4 is the PC base, so the block starts at kPc + 4 + $10. Mask
    // $4003 picks D0, D1 and A6, read from three consecutive longs.
    testbus::poke32(kPc + 4 + 0x10, 0x11111111);
    testbus::poke32(kPc + 8 + 0x10, 0x22222222);
    testbus::poke32(kPc + 12 + 0x10, 0x66666666);
    // A fourth long just after the block, which must not be read.
    testbus::poke32(kPc + 16 + 0x10, 0x77777777);
    // 16 base for (d16,PC) plus 8 per long.
    EXPECT_EQ(run(), 16 + 3 * 8);
    EXPECT_EQ(regs.reg[0], 0x11111111u);
    EXPECT_EQ(regs.reg[1], 0x22222222u);
    EXPECT_EQ(regs.reg[14], 0x66666666u);
    EXPECT_EQ(regs.pc, kPc + 6);
    EXPECT_FALSE(touched(kPc + 16 + 0x10, kPc + 20 + 0x10));  // none beyond the last
}

TEST_P(MovemTest, EmptyMaskMovesNothingButStillFaults)
{
    for (uint16_t opcode : { 0x48A1, 0x4C99 }) {  // MOVEM.W -(A1) / (A1)+ with mask 0
        SCOPED_TRACE(opcode);
        SetUp();
        // With mask 0 nothing moves: A1 keeps $3000, pc passes the mask word, and the mask fetch
        // is the only bus access. The base is 8 for -(An) and 12 for (An)+.
        program({ opcode, 0x0000 });
        regs.reg[9] = 0x3000;
        EXPECT_EQ(run(), opcode == 0x48A1 ? 8 : 12);
        EXPECT_EQ(regs.reg[9], 0x3000u);
        EXPECT_EQ(regs.pc, kPc + 4);
        EXPECT_EQ(testbus::log.size(), 1u);  // the mask word

        SetUp();
        program({ opcode, 0x0000 });
        // The same instruction with A1 odd. The installed set still takes an address error with no
        // register moved, frame PC past the mask word; the unchecked set changes nothing.
        regs.reg[9] = 0x3001;
        EXPECT_EQ(run(), opcode == 0x48A1 ? 8 : 12);
        if (table_ == HandlerTable::Installed) {
            expectAddressError(0x8000, 0x3001, opcode, kPc + 4);
        } else {
            EXPECT_EQ(regs.reg[9], 0x3001u);
            EXPECT_EQ(regs.pc, kPc + 4);
        }
    }
}

// Each case starts at an odd address and must fault before any data access. The recorded address
// is that start, the frame PC follows the mask and every extension word, and the cycles are the
// base time alone. (d16,A2) gives $3001 + $10 = $3011. In the indexed case the zero brief word is
// D0.W with displacement 0 and D0 is 0, so the start is A2.
TEST_F(MovemAddressErrorTest, OddStartAddress)
{
    const struct {
        const char *name;
        std::initializer_list<uint16_t> words;
        uint32_t fault;
        uint32_t framePc;
        int32_t cycles;
    } cases[] = {
        // -(An) records An itself, not An minus the size.
        { "MOVEM.W D0,-(A1)", { 0x48A1, 0x8000 }, 0x3001, kPc + 4, 8 },
        { "MOVEM.L (d16,A2),D0", { 0x4CEA, 0x0001, 0x0010 }, 0x3011, kPc + 6, 16 },
        { "MOVEM.L D0,(xxx).L", { 0x48F9, 0x0001, 0x0000, 0x3001 }, 0x3001, kPc + 8, 16 },
        { "MOVEM.W (d8,A2,D0),D0", { 0x4CB2, 0x0001, 0x0000 }, 0x3001, kPc + 6, 18 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program(c.words);
        regs.reg[9] = 0x3001;
        regs.reg[10] = 0x3001;
        regs.reg[0] = 0x0000;
        EXPECT_EQ(run(), c.cycles);
        expectAddressError(0x8000, c.fault, *c.words.begin(), c.framePc);
        // No access near the start, A1 not decremented and D0 not loaded.
        EXPECT_FALSE(touched(0x2FF0, 0x3020));
        EXPECT_EQ(regs.reg[9], 0x3001u);
        EXPECT_EQ(regs.reg[0], 0u);
    }
}

TEST_F(MovemAddressErrorTest, UncheckedSetMovesFromAnOddStartAddress)
{
    // With the unchecked set the same odd starts move data.
    table_ = HandlerTable::Unchecked;
    program({ 0x48A1, 0x8000 });  // MOVEM.W D0,-(A1)
    regs.reg[9] = 0x3001;
    regs.reg[0] = 0x1234ABCD;
    // 8 base plus one word, written at $3001 - 2 = $2FFF, where A1 ends.
    EXPECT_EQ(run(), 8 + 4);
    expectAccesses({ { kPc + 2, 2, false, 0x8000, kPc }, { 0x2FFF, 2, true, 0xABCD, kPc } });
    EXPECT_EQ(regs.reg[9], 0x2FFFu);

    SetUp();
    // Two longs from $3001 + $10 = $3011, the second at $3015; 16 base plus 8 each.
    program({ 0x4CEA, 0x0003, 0x0010 });  // MOVEM.L ($10,A2),D0-D1
    regs.reg[10] = 0x3001;
    testbus::poke32(0x3011, 0x11111111);
    testbus::poke32(0x3015, 0x22222222);
    EXPECT_EQ(run(), 16 + 2 * 8);
    EXPECT_EQ(regs.reg[0], 0x11111111u);
    EXPECT_EQ(regs.reg[1], 0x22222222u);
    EXPECT_EQ(regs.pc, kPc + 6);
}

// base is what CurrentInstrCycles reports. run adds 4 per word or 8 per long for each set mask
// bit, e.g. mask $000F loads four longs: 20 + 32.
TEST_P(MovemTest, CyclesGrowWithTheRegistersMoved)
{
    const struct {
        const char *name;
        std::initializer_list<uint16_t> words;
        int32_t base;
        int32_t cycles;
    } cases[] = {
        { "MOVEM.W 16 regs,(A0)", { 0x4890, 0xFFFF }, 8, 8 + 16 * 4 },
        { "MOVEM.L 16 regs,(A0)", { 0x48D0, 0xFFFF }, 8, 8 + 16 * 8 },
        { "MOVEM.L D0,(xxx).W", { 0x48F8, 0x0001, 0x3000 }, 12, 12 + 8 },
        { "MOVEM.W D0,(d8,A0,D0)", { 0x48B0, 0x0001, 0x0000 }, 14, 14 + 4 },
        { "MOVEM.L (xxx).L,D0-D3", { 0x4CF9, 0x000F, 0x0000, 0x3000 }, 20, 20 + 4 * 8 },
        { "MOVEM.W (d8,PC,D0),A0", { 0x4CBB, 0x0100, 0x0000 }, 18, 18 + 4 },
        { "MOVEM.L (A0),D0", { 0x4CD0, 0x0001 }, 12, 12 + 8 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program(c.words);
        // A0 = $3000 and D0 = 0 give the indexed and register forms even addresses.
        regs.reg[8] = 0x3000;
        regs.reg[0] = 0;
        EXPECT_EQ(run(), c.cycles);
        EXPECT_EQ(CurrentInstrCycles, c.base);
        // pc passes every word of the instruction, mask included.
        EXPECT_EQ(regs.pc, kPc + 2 * uint32_t(c.words.size()));
    }
}

// ---- LEA, PEA, JMP, JSR -----------------------------------------------------------

TEST_P(AddressTest, LeaLoadsTheAddressAndTestsNothing)
{
    program({ 0x43FA, 0x0010 });  // LEA ($10,PC),A1
    // The base is the displacement word's address, so A1 = kPc + 2 + $10.
    EXPECT_EQ(run(), 8);
    EXPECT_EQ(OpcodeFamily, 56);
    EXPECT_EQ(regs.reg[9], kPc + 0x12);
    EXPECT_EQ(regs.pc, kPc + 4);

    SetUp();
    program({ 0x41D0 });  // LEA (A0),A0 with an odd A0
    regs.reg[8] = 0x3001;
    // LEA makes no memory access, so an odd result is no error in either set and the bus log stays
    // empty.
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(regs.reg[8], 0x3001u);
    EXPECT_EQ(regs.pc, kPc + 2);
    EXPECT_TRUE(testbus::log.empty());
}

TEST_P(AddressTest, PeaPushesWithPcPastTheInstruction)
{
    program({ 0x4879, 0x0012, 0x3456 });  // PEA ($123456).L
    // A7 drops by 4 to $7FFC. The absolute long is fetched with pc at kPc, and the push already
    // sees pc past the instruction.
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(OpcodeFamily, 57);
    EXPECT_EQ(regs.reg[15], 0x7FFCu);
    EXPECT_EQ(regs.pc, kPc + 6);
    expectAccesses({
        { kPc + 2, 4, false, 0x123456, kPc },
        { 0x7FFC, 4, true, 0x123456, writePc(6) },
    });
}

TEST_P(AddressTest, PeaWithOddStack)
{
    // The address taken from A0 is even; only the push address $7001 - 4 = $6FFD is odd. The
    // installed set faults there without writing the value; the unchecked set writes it and
    // completes.
    program({ 0x4850 });  // PEA (A0)
    regs.reg[8] = 0x3000;
    regs.reg[15] = 0x7001;
    EXPECT_EQ(run(), 12);
    if (table_ == HandlerTable::Installed) {
        expectAddressError(0x7001, 0x6FFD, 0x4850, kPc + 2);
        for (const auto &a : testbus::log)
            EXPECT_NE(a.value, 0x3000u);  // the address was not pushed
    } else {
        expectAccesses({ { 0x6FFD, 4, true, 0x3000, kPc } });
        EXPECT_EQ(regs.reg[15], 0x6FFDu);
        EXPECT_EQ(regs.pc, kPc + 2);
    }
}

TEST_P(AddressTest, JmpToOddTargetRecordsPcPlusSix)
{
    // Three lengths, 2, 4 and 6 bytes, all reaching $3001: (A0), (0,A0) and an absolute long. The
    // installed set records kPc + 6 as frame PC in each, whatever the length; the unchecked set
    // jumps to the odd address.
    for (const auto &words : { std::initializer_list<uint16_t>{ 0x4ED0 },
                               std::initializer_list<uint16_t>{ 0x4EE8, 0x0000 },
                               std::initializer_list<uint16_t>{ 0x4EF9, 0x0000, 0x3001 } }) {
        const uint16_t opcode = *words.begin();
        SCOPED_TRACE(opcode);
        SetUp();
        program(words);
        regs.reg[8] = 0x3001;
        run();
        if (table_ == HandlerTable::Installed)
            expectAddressError(0x8000, 0x3001, opcode, kPc + 6);
        else
            EXPECT_EQ(regs.pc, 0x3001u);
    }

    // An even target is taken normally, in 8 cycles for JMP (A0).
    SetUp();
    program({ 0x4ED0 });
    regs.reg[8] = 0x3000;
    EXPECT_EQ(run(), 8);
    EXPECT_EQ(OpcodeFamily, 53);
    EXPECT_EQ(regs.pc, 0x3000u);
}

TEST_P(AddressTest, JsrPushesTheReturnAddressThenJumps)
{
    program({ 0x4EB9, 0x0000, 0x4000 });  // JSR ($4000).L
    // The pushed return address kPc + 6 is the word after the 6-byte instruction.
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(OpcodeFamily, 52);
    EXPECT_EQ(regs.pc, 0x4000u);
    EXPECT_EQ(regs.reg[15], 0x7FFCu);
    expectAccesses({
        { kPc + 2, 4, false, 0x4000, kPc },
        { 0x7FFC, 4, true, kPc + 6, kPc },  // pc still on the JSR
    });
}

TEST_P(AddressTest, JsrToOddTargetPushesNothing)
{
    program({ 0x4E90 });  // JSR (A0)
    regs.reg[8] = 0x3001;
    // Both sets report 16 cycles. The installed set raises the error before the push, so its log
    // holds only the exception's accesses. The unchecked set pushes kPc + 2 and jumps to the odd
    // target.
    EXPECT_EQ(run(), 16);
    if (table_ == HandlerTable::Installed) {
        expectAddressError(0x8000, 0x3001, 0x4E90, kPc + 2);
        EXPECT_EQ(testbus::log.size(), 6u);  // the 5 frame writes and the vector read
    } else {
        expectAccesses({ { 0x7FFC, 4, true, kPc + 2, kPc } });
        EXPECT_EQ(regs.pc, 0x3001u);
    }
}

// JSR (A7) jumps to A7 as it was before the push; an odd A7 is not tested.
TEST_P(AddressTest, JsrPushesBelowA7)
{
    // JSR (A7) with A7 = $6000 must jump to $6000, not the $5FFC the push leaves. The second case
    // pushes to the odd $6FFD, and both sets must complete it.
    const struct {
        const char *name;
        uint16_t opcode;
        uint32_t a7, target;
    } cases[] = {
        { "JSR (A7)", 0x4E97, 0x6000, 0x6000 },
        { "JSR (A0) with A7 odd", 0x4E90, 0x7001, 0x3000 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program({ c.opcode });
        regs.reg[8] = 0x3000;
        regs.reg[15] = c.a7;
        EXPECT_EQ(run(), 16);
        EXPECT_EQ(regs.pc, c.target);
        EXPECT_EQ(regs.reg[15], c.a7 - 4);
        EXPECT_EQ(testbus::peek32(c.a7 - 4), kPc + 2);
    }
}

// The indexed forms also report a BusCyclePenalty of 2 and the others 0. run's result must equal
// CurrentInstrCycles, as no register list adds to it.
TEST_P(AddressTest, CycleCounts)
{
    const struct {
        const char *name;
        std::initializer_list<uint16_t> words;
        int32_t cycles;
        int32_t penalty;
    } cases[] = {
        { "LEA (d8,A0,D0.W),A1", { 0x43F0, 0x0000 }, 14, 2 },
        { "LEA (xxx).L,A0", { 0x41F9, 0x0000, 0x3000 }, 12, 0 },
        { "LEA (d8,PC,D0),A0", { 0x41FB, 0x0000 }, 14, 2 },
        { "PEA (d8,PC,D0.L)", { 0x487B, 0x0800 }, 22, 2 },
        { "PEA (d16,A0)", { 0x4868, 0x0000 }, 16, 0 },
        { "PEA (xxx).W", { 0x4878, 0x3000 }, 16, 0 },
        { "JMP (d8,A0,D0)", { 0x4EF0, 0x0000 }, 14, 2 },
        { "JMP (d16,PC)", { 0x4EFA, 0x0000 }, 10, 0 },
        { "JMP (xxx).L", { 0x4EF9, 0x0000, 0x3000 }, 12, 0 },
        { "JSR (d8,PC,D0)", { 0x4EBB, 0x0000 }, 22, 2 },
        { "JSR (xxx).W", { 0x4EB8, 0x3000 }, 18, 0 },
        { "JSR (d16,A0)", { 0x4EA8, 0x0000 }, 18, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program(c.words);
        // A0 = $3000 keeps every computed address even, so each case completes.
        regs.reg[8] = 0x3000;
        EXPECT_EQ(run(), c.cycles);
        EXPECT_EQ(CurrentInstrCycles, c.cycles);
        EXPECT_EQ(BusCyclePenalty, c.penalty);
    }
}

TEST_P(AddressTest, IndexRegisterAsWordOrLong)
{
    // Brief word $10FE: bit 15 clear picks a data register, bits 14-12 pick D1, and bit 11 clear
    // uses its low word. $FE is displacement -2.
    program({ 0x43F0, 0x10FE });  // LEA (-2,A0,D1.W),A1
    regs.reg[8] = 0x3000;
    regs.reg[1] = 0x00018000;  // low word $8000: subtracts 32768
    run();
    EXPECT_EQ(regs.reg[9], 0x3000u - 2 - 0x8000);

    SetUp();
    // $18FE differs only in bit 11, which uses all 32 bits of D1.
    program({ 0x43F0, 0x18FE });  // LEA (-2,A0,D1.L),A1
    regs.reg[8] = 0x3000;
    regs.reg[1] = 0x00018000;
    run();
    EXPECT_EQ(regs.reg[9], 0x3000u - 2 + 0x18000);
}

} // namespace
