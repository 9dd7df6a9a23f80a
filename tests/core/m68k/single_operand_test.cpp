// NEGX, CLR, NEG, NOT, NBCD, TST, TAS, SWAP and EXT through both handler
// sets on the recording test bus; the address errors through the installed
// set, the same odd addresses completing in the unchecked set.
#include "tests/core/m68k/group4_fixture.h"

using namespace m68ktest;

namespace {

// Every TEST_P of this fixture runs once for each entry of kBothTables, so one set of expectations
// is checked against both handler sets. The address-error fixture below derives from Group4Test
// instead, so its tests run on a single set unless a test assigns table_.
class SingleOperandTest : public Group4BothSetsTest {};
class SingleOperandAddressErrorTest : public Group4Test {};

// The empty prefix leaves instance names to HandlerTableName, which names each instance after its
// handler table.
INSTANTIATE_TEST_SUITE_P(, SingleOperandTest, ::testing::ValuesIn(kBothTables), HandlerTableName());

// ---- Results and flags on D0 ------------------------------------------------

struct RegCase {
    const char *name;
    uint16_t opcode;
    uint32_t d0;
    // Flags are written { X, N, Z, V, C }, the order in which setFlags takes them. Check: "NEG.B 0
    // clears C and X" goes from { 1, 1, 0, 1, 1 } to { 0, 0, 1, 0, 0 }.
    Flags before;
    uint32_t result;
    Flags after;
    // Checked twice, against the value run() returns and against CurrentInstrCycles.
    int32_t cycles;
    // Compared with OpcodeFamily after the run, so each handler must record the family of the
    // instruction it executed.
    int32_t family;
};

TEST_P(SingleOperandTest, RegisterResultsAndFlags)
{
    // Worked rows: "NEGX.B 0, X=1" gives 0 - 0 - 1 = 0xFF, which sets N, C and X and clears Z.
    // "NBCD $50" gives 100 - 50 = 50 in decimal with a borrow, so C and X are set, V keeps its 1
    // and the earlier Z=1 is cleared. "NBCD $45, X=1" gives 100 - 45 - 1 = 54.
    const RegCase cases[] = {
        // NEGX: Z is only ever cleared; 0 - 0 - 0 leaves it as it was.
        { "NEGX.B 0, X=0, Z=1", 0x4000, 0x12345600, { 0, 1, 1, 1, 1 }, 0x12345600, { 0, 0, 1, 0, 0 }, 4, 16 },
        { "NEGX.B 0, X=0, Z=0", 0x4000, 0x12345600, { 0, 0, 0, 0, 0 }, 0x12345600, { 0, 0, 0, 0, 0 }, 4, 16 },
        { "NEGX.B 0, X=1", 0x4000, 0x12345600, { 1, 0, 1, 0, 0 }, 0x123456FF, { 1, 1, 0, 0, 1 }, 4, 16 },
        { "NEGX.W $8000", 0x4040, 0xAAAA8000, { 0, 0, 1, 0, 0 }, 0xAAAA8000, { 1, 1, 0, 1, 1 }, 4, 16 },
        { "NEGX.L 1, X=1", 0x4080, 0x00000001, { 1, 0, 0, 0, 0 }, 0xFFFFFFFE, { 1, 1, 0, 0, 1 }, 6, 16 },
        { "NEGX.B 0, X=1, Z=1: Z cleared", 0x4000, 0x00000000, { 1, 0, 1, 0, 0 }, 0x000000FF, { 1, 1, 0, 0, 1 }, 4, 16 },
        // NEG
        { "NEG.L $80000000", 0x4480, 0x80000000, { 0, 0, 1, 0, 0 }, 0x80000000, { 1, 1, 0, 1, 1 }, 6, 15 },
        { "NEG.B 0 clears C and X", 0x4400, 0xFFFFFF00, { 1, 1, 0, 1, 1 }, 0xFFFFFF00, { 0, 0, 1, 0, 0 }, 4, 15 },
        { "NEG.B $80 overflows", 0x4400, 0x12345680, { 0, 0, 1, 0, 0 }, 0x12345680, { 1, 1, 0, 1, 1 }, 4, 15 },
        { "NEG.W 1", 0x4440, 0xAAAA0001, { 0, 0, 1, 1, 0 }, 0xAAAAFFFF, { 1, 1, 0, 0, 1 }, 4, 15 },
        // NOT keeps X and the untouched bits of Dn.
        { "NOT.B keeps bits 8-31", 0x4600, 0x12345678, { 1, 0, 1, 1, 1 }, 0x12345687, { 1, 1, 0, 0, 0 }, 4, 19 },
        { "NOT.L to 0", 0x4680, 0xFFFFFFFF, { 0, 1, 0, 1, 1 }, 0x00000000, { 0, 0, 1, 0, 0 }, 6, 19 },
        // CLR
        { "CLR.B keeps bits 8-31 and X", 0x4200, 0x12345678, { 1, 1, 0, 1, 1 }, 0x12345600, { 1, 0, 1, 0, 0 }, 4, 18 },
        { "CLR.W", 0x4240, 0x12345678, { 1, 1, 0, 1, 1 }, 0x12340000, { 1, 0, 1, 0, 0 }, 4, 18 },
        { "CLR.L", 0x4280, 0x12345678, { 0, 1, 0, 1, 1 }, 0x00000000, { 0, 0, 1, 0, 0 }, 6, 18 },
        // NBCD: V never changes, Z is only cleared.
        { "NBCD 0, X=1", 0x4800, 0xABCDEF00, { 1, 0, 1, 1, 0 }, 0xABCDEF99, { 1, 1, 0, 1, 1 }, 6, 17 },
        { "NBCD 0, X=0", 0x4800, 0x00000000, { 0, 1, 1, 0, 1 }, 0x00000000, { 0, 0, 1, 0, 0 }, 6, 17 },
        { "NBCD $01", 0x4800, 0x00000001, { 0, 0, 1, 0, 0 }, 0x00000099, { 1, 1, 0, 0, 1 }, 6, 17 },
        { "NBCD $10", 0x4800, 0x00000010, { 0, 0, 1, 0, 0 }, 0x00000090, { 1, 1, 0, 0, 1 }, 6, 17 },
        { "NBCD $50: ten's complement of the high digit", 0x4800, 0x00000050, { 0, 0, 1, 1, 0 }, 0x00000050, { 1, 0, 0, 1, 1 }, 6, 17 },
        { "NBCD $45, X=1", 0x4800, 0x00000045, { 1, 1, 1, 0, 0 }, 0x00000054, { 1, 0, 0, 0, 1 }, 6, 17 },
        // SWAP and EXT leave X.
        { "SWAP", 0x4840, 0x12345678, { 1, 1, 1, 1, 1 }, 0x56781234, { 1, 0, 0, 0, 0 }, 4, 34 },
        { "SWAP of bit 15 alone", 0x4840, 0x00008000, { 0, 0, 1, 0, 0 }, 0x80000000, { 0, 1, 0, 0, 0 }, 4, 34 },
        { "SWAP negative", 0x4840, 0x0000FFFF, { 0, 0, 1, 0, 0 }, 0xFFFF0000, { 0, 1, 0, 0, 0 }, 4, 34 },
        { "EXT.W negative byte", 0x4880, 0x12345680, { 1, 0, 1, 1, 1 }, 0x1234FF80, { 1, 1, 0, 0, 0 }, 4, 36 },
        { "EXT.W zero byte", 0x4880, 0x12345600, { 0, 1, 0, 0, 0 }, 0x12340000, { 0, 0, 1, 0, 0 }, 4, 36 },
        { "EXT.L negative word", 0x48C0, 0x12348000, { 0, 0, 1, 0, 0 }, 0xFFFF8000, { 0, 1, 0, 0, 0 }, 4, 36 },
        { "EXT.L positive word", 0x48C0, 0x12347FFF, { 0, 1, 0, 0, 0 }, 0x00007FFF, { 0, 0, 0, 0, 0 }, 4, 36 },
        // TST and TAS
        { "TST.B tests the low byte", 0x4A00, 0xFFFFFF80, { 1, 0, 1, 1, 1 }, 0xFFFFFF80, { 1, 1, 0, 0, 0 }, 4, 20 },
        { "TST.W of 0", 0x4A40, 0xFFFF0000, { 0, 1, 0, 1, 1 }, 0xFFFF0000, { 0, 0, 1, 0, 0 }, 4, 20 },
        { "TAS of 0", 0x4AC0, 0x12345600, { 0, 1, 0, 1, 1 }, 0x12345680, { 0, 0, 1, 0, 0 }, 4, 98 },
        { "TAS of $80", 0x4AC0, 0x00000080, { 0, 0, 1, 0, 0 }, 0x00000080, { 0, 1, 0, 0, 0 }, 4, 98 },
        { "TAS of $81", 0x4AC0, 0x00000081, { 1, 0, 1, 0, 0 }, 0x00000081, { 1, 1, 0, 0, 0 }, 4, 98 },
    };
    // SCOPED_TRACE adds the row's name to any failure, because every row shares this one test
    // body.
    for (const RegCase &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again for each row to reset the registers, memory and bus log left by
        // the previous row.
        SetUp();
        program({ c.opcode });
        regs.reg[0] = c.d0;
        setFlags(c.before.x, c.before.n, c.before.z, c.before.v, c.before.c);
        EXPECT_EQ(run(), c.cycles);
        EXPECT_EQ(CurrentInstrCycles, c.cycles);
        EXPECT_EQ(OpcodeFamily, c.family);
        EXPECT_EQ(regs.reg[0], c.result);
        expectFlags(c.after);
        // Only the single opcode word is consumed, because no row has an extension word.
        EXPECT_EQ(regs.pc, kPc + 2);
        // For a Dn operand the handler must make no recorded bus access at all.
        EXPECT_TRUE(testbus::log.empty());
    }
}

TEST_P(SingleOperandTest, RegisterNumberComesFromTheOpcode)
{
    program({ 0x4687 });  // NOT.L D7
    regs.reg[7] = 0x0F0F0F0F;
    regs.reg[0] = 0x11111111;
    run();
    EXPECT_EQ(regs.reg[7], 0xF0F0F0F0u);
    EXPECT_EQ(regs.reg[0], 0x11111111u);
    // Both opcodes map to the same handler entry. The register number therefore has to be decoded
    // from the opcode at run time rather than fixed in the handler.
    EXPECT_EQ(tableOf(table_)[0x4687], tableOf(table_)[0x4680]);
}

// ---- Memory operands: order of accesses and the pc seen by the write --------

TEST_P(SingleOperandTest, ClrByteReadsBeforeItWrites)
{
    // In each expected access the fields are address, size, write flag, value and recorded pc.
    // Reads see kPc. The write sees writePc applied to the 2-byte instruction length.
    program({ 0x4210 });  // CLR.B (A0)
    regs.reg[8] = 0x3000;
    testbus::poke8(0x3000, 0xAB);
    setFlags(1, 1, 0, 1, 1);
    // The read of the old byte is counted in the 12 cycles even though its value is discarded.
    EXPECT_EQ(run(), 12);
    expectAccesses({
        { 0x3000, 1, false, 0xAB, kPc },
        { 0x3000, 1, true, 0x00, writePc(2) },
    });
    // CLR leaves X as it was, sets Z and clears N, V and C.
    expectFlags({ 1, 0, 1, 0, 0 });
    EXPECT_EQ(regs.pc, kPc + 2);

    SetUp();
    program({ 0x4250 });  // CLR.W (A0): the word is read too
    regs.reg[8] = 0x3000;
    testbus::poke16(0x3000, 0xABCD);
    EXPECT_EQ(run(), 12);
    expectAccesses({
        { 0x3000, 2, false, 0xABCD, kPc },
        { 0x3000, 2, true, 0x0000, writePc(2) },
    });
}

TEST_P(SingleOperandTest, ReadModifyWriteWithExtensionWord)
{
    // The effective address is 0x3002 + (-2) = 0x3000. The result is 0 - 5 = 0xFFFB, which sets X,
    // N and C.
    program({ 0x446A, 0xFFFE });  // NEG.W (-2,A2)
    regs.reg[10] = 0x3002;
    testbus::poke16(0x3000, 0x0005);
    EXPECT_EQ(run(), 16);
    // The extension word is fetched through the bus first, at kPc + 2. Then the operand is read
    // and written.
    expectAccesses({
        { kPc + 2, 2, false, 0xFFFE, kPc },
        { 0x3000, 2, false, 0x0005, kPc },
        { 0x3000, 2, true, 0xFFFB, writePc(4) },
    });
    expectFlags({ 1, 1, 0, 0, 1 });
    // Displacement addressing leaves the base register unchanged.
    EXPECT_EQ(regs.reg[10], 0x3002u);
}

TEST_P(SingleOperandTest, TasReadsThenWritesWithBitSevenSet)
{
    program({ 0x4AD0 });  // TAS (A0)
    regs.reg[8] = 0x3001;  // a byte: never tested
    testbus::poke8(0x3001, 0x00);
    setFlags(1, 1, 0, 1, 1);
    EXPECT_EQ(run(), 14);
    expectAccesses({
        { 0x3001, 1, false, 0x00, kPc },
        { 0x3001, 1, true, 0x80, writePc(2) },
    });
    expectFlags({ 1, 0, 1, 0, 0 });  // tested value is the one read

    SetUp();
    program({ 0x4ADF });  // TAS (A7)+ steps A7 by 2
    regs.reg[15] = 0x7000;
    // Bit 7 is already set, so the byte written back is still 0x80 and N comes from the value
    // read.
    testbus::poke8(0x7000, 0x80);
    EXPECT_EQ(run(), 14);
    EXPECT_EQ(regs.reg[15], 0x7002u);
    EXPECT_EQ(testbus::peek8(0x7000), 0x80);
    expectFlags({ 0, 1, 0, 0, 0 });
}

// For a byte operand, (A7)+ and -(A7) step by 2, as the checks below show. The last case shows
// that any other address register steps by 1.
TEST_P(SingleOperandTest, ByteStepOfA7IsTwo)
{
    program({ 0x441F });  // NEG.B (A7)+
    regs.reg[15] = 0x7000;
    testbus::poke8(0x7000, 0x01);
    EXPECT_EQ(run(), 12);
    EXPECT_EQ(regs.reg[15], 0x7002u);
    // 0 - 1 leaves 0xFF at the address A7 held before the increment.
    EXPECT_EQ(testbus::peek8(0x7000), 0xFF);

    SetUp();
    program({ 0x4427 });  // NEG.B -(A7)
    regs.reg[15] = 0x7000;
    testbus::poke8(0x6FFE, 0x02);
    EXPECT_EQ(run(), 14);
    EXPECT_EQ(regs.reg[15], 0x6FFEu);
    // The decrement happens before the access, so 0x6FFE holds 0 - 2 = 0xFE.
    EXPECT_EQ(testbus::peek8(0x6FFE), 0xFE);

    SetUp();
    program({ 0x4A27 });  // TST.B -(A7)
    regs.reg[15] = 0x7000;
    EXPECT_EQ(run(), 10);
    EXPECT_EQ(regs.reg[15], 0x6FFEu);
    // TST only reads: there is exactly one recorded byte read at the decremented address.
    expectAccesses({ { 0x6FFE, 1, false, 0, kPc } });

    SetUp();
    program({ 0x441E });  // NEG.B (A6)+ steps by 1
    regs.reg[14] = 0x7000;
    run();
    EXPECT_EQ(regs.reg[14], 0x7001u);
}

// ---- TST of An, PC-relative and immediate operands ----------------------------

TEST_P(SingleOperandTest, TstOfAnTestsItsLowWord)
{
    program({ 0x4A48 });  // TST.W A0
    // Only the low word, 0x0000, is tested, so Z is set even though the high word is nonzero.
    regs.reg[8] = 0x12340000;
    setFlags(1, 1, 0, 1, 1);
    EXPECT_EQ(run(), 4);
    expectFlags({ 1, 0, 1, 0, 0 });
    EXPECT_EQ(regs.pc, kPc + 2);

    SetUp();
    program({ 0x4A89 });  // TST.L A1
    // TST.L takes all 32 bits, so bit 31 sets N.
    regs.reg[9] = 0x80000000;
    EXPECT_EQ(run(), 4);
    expectFlags({ 0, 1, 0, 0, 0 });
}

TEST_P(SingleOperandTest, TstByteImmediateReadsTheLowByteOfItsWord)
{
    // The immediate byte sits in the low half of its extension word. The recorded access is
    // therefore a 1-byte read at kPc + 3, not at kPc + 2.
    program({ 0x4A3C, 0x0080 });  // TST.B #$80
    setFlags(0, 0, 1, 0, 0);
    EXPECT_EQ(run(), 8);
    expectAccesses({ { kPc + 3, 1, false, 0x80, kPc } });
    expectFlags({ 0, 1, 0, 0, 0 });
    EXPECT_EQ(regs.pc, kPc + 4);

    SetUp();
    // The low byte is 0x00, so Z is set even though the word is nonzero.
    program({ 0x4A3C, 0xFF00 });  // the high byte is ignored
    run();
    expectFlags({ 0, 0, 1, 0, 0 });
}

TEST_P(SingleOperandTest, TstPcRelative)
{
    program({ 0x4A7A, 0x0010 });  // TST.W ($10,PC): base is the displacement word
    // The target is kPc + 2 + 0x10, counted from the extension word rather than from the opcode.
    testbus::poke16(kPc + 2 + 0x10, 0x8000);
    EXPECT_EQ(run(), 12);
    expectFlags({ 0, 1, 0, 0, 0 });
    EXPECT_EQ(regs.pc, kPc + 4);

    SetUp();
    // The target kPc + 2 + 0x11 is odd, so the word read misaligns.
    program({ 0x4A7A, 0x0011 });  // odd effective address
    testbus::poke16(kPc + 2 + 0x11, 0x0000);
    // Both outcomes take the same 12 cycles. The installed set raises the address error with the
    // extension word consumed, so the frame holds kPc + 4. The unchecked set reads the zero word
    // and sets Z.
    EXPECT_EQ(run(), 12);
    if (table_ == HandlerTable::Installed) {
        expectAddressError(0x8000, kPc + 2 + 0x11, 0x4A7A, kPc + 4);
    } else {
        EXPECT_EQ(regs.pc, kPc + 4);
        expectFlags({ 0, 0, 1, 0, 0 });
    }
}

// ---- Address errors -----------------------------------------------------------

TEST_F(SingleOperandAddressErrorTest, ClrWordAtOddAddressAccessesNothing)
{
    program({ 0x4250 });  // CLR.W (A0)
    regs.reg[8] = 0x3001;
    testbus::poke16(0x3000, 0x1234);
    testbus::poke16(0x3002, 0x5678);
    setFlags(1, 1, 0, 1, 1);
    EXPECT_EQ(run(), 12);
    // touched reports whether any recorded access fell in the range. The fault is raised before
    // any data access to either word.
    EXPECT_FALSE(touched(0x3000, 0x3004));
    expectAddressError(0x8000, 0x3001, 0x4250, kPc + 2);
    // Both words keep their contents because the clear never happens.
    EXPECT_EQ(testbus::peek32(0x3000), 0x12345678u);
    // The flags set before the run stay as they were.
    expectFlags({ 1, 1, 0, 1, 1 });
}

TEST_F(SingleOperandAddressErrorTest, PredecrementFaultRecordsTheDecrementedAddress)
{
    program({ 0x46A1 });  // NOT.L -(A1)
    // A long predecrement gives 0x3003 - 4 = 0x2FFF. That odd address is the one reported in the
    // fault.
    regs.reg[9] = 0x3003;
    EXPECT_EQ(run(), 22);
    expectAddressError(0x8000, 0x2FFF, 0x46A1, kPc + 2);
    // A1 keeps its pre-decrement value, even though the fault reports the decremented address.
    EXPECT_EQ(regs.reg[9], 0x3003u);
    EXPECT_FALSE(touched(0x2FF0, 0x3010));
}

TEST_F(SingleOperandAddressErrorTest, PostincrementFaultLeavesTheRegister)
{
    program({ 0x4A5B });  // TST.W (A3)+
    regs.reg[11] = 0x4001;
    EXPECT_EQ(run(), 8);
    expectAddressError(0x8000, 0x4001, 0x4A5B, kPc + 2);
    // The register is not stepped past the faulting access.
    EXPECT_EQ(regs.reg[11], 0x4001u);
}

TEST_F(SingleOperandAddressErrorTest, FramePcFollowsTheExtensionWords)
{
    program({ 0x44B9, 0x0000, 0x3001 });  // NEG.L ($3001).L
    EXPECT_EQ(run(), 28);
    // The frame pc is past both extension words, at kPc + 6.
    expectAddressError(0x8000, 0x3001, 0x44B9, kPc + 6);

    SetUp();
    program({ 0x4278, 0xFFFF });  // CLR.W ($FFFF).W: fault address sign-extended
    EXPECT_EQ(run(), 16);
    expectAddressError(0x8000, 0xFFFFFFFF, 0x4278, kPc + 4);
}

// The same odd addresses in the unchecked set: the accesses are made there
// and the instruction completes.
TEST_F(SingleOperandAddressErrorTest, UncheckedSetCompletesAtOddAddresses)
{
    // This test switches to the unchecked set. The tests above it ran without assigning table_.
    table_ = HandlerTable::Unchecked;
    program({ 0x4250 });  // CLR.W (A0)
    regs.reg[8] = 0x3001;
    testbus::poke16(0x3000, 0x1234);
    testbus::poke16(0x3002, 0x5678);
    EXPECT_EQ(run(), 12);
    // The word read at 0x3001 picks up bytes 0x34 and 0x56. Writing 0 clears bytes 0x3001 and
    // 0x3002, which leaves 0x12000078 at 0x3000. Here the write records kPc.
    expectAccesses({ { 0x3001, 2, false, 0x3456, kPc }, { 0x3001, 2, true, 0, kPc } });
    EXPECT_EQ(testbus::peek32(0x3000), 0x12000078u);
    EXPECT_EQ(regs.pc, kPc + 2);

    SetUp();
    program({ 0x46A1 });  // NOT.L -(A1)
    regs.reg[9] = 0x3003;
    testbus::poke32(0x2FFF, 0x0F0F0F0F);
    EXPECT_EQ(run(), 22);
    // Without the fault, A1 is decremented by 4 and NOT acts on the long at 0x2FFF.
    EXPECT_EQ(regs.reg[9], 0x2FFFu);
    EXPECT_EQ(testbus::peek32(0x2FFF), 0xF0F0F0F0u);

    SetUp();
    program({ 0x4A5B });  // TST.W (A3)+
    regs.reg[11] = 0x4001;
    EXPECT_EQ(run(), 8);
    // Without the fault, A3 is incremented by 2 to 0x4003.
    EXPECT_EQ(regs.reg[11], 0x4003u);
    EXPECT_EQ(regs.pc, kPc + 2);
}

// ---- Cycle counts -------------------------------------------------------------

TEST_P(SingleOperandTest, CycleCounts)
{
    const struct {
        const char *name;
        std::initializer_list<uint16_t> words;
        int32_t cycles;
        // Expected in BusCyclePenalty. Only the three indexed modes, (d8,An,Xn) and (d8,PC,Xn),
        // expect 2. Every other row expects 0.
        int32_t penalty;
    } cases[] = {
        { "NEGX.L -(A0)", { 0x40A0 }, 22, 0 },
        { "TAS (d8,A0,D0)", { 0x4AF0, 0x0000 }, 20, 2 },
        { "TST.L #imm", { 0x4ABC, 0x0000, 0x0000 }, 12, 0 },
        { "CLR.W (xxx).L", { 0x4279, 0x0000, 0x3000 }, 20, 0 },
        { "CLR.B (xxx).W", { 0x4238, 0x3000 }, 16, 0 },
        { "NBCD (xxx).W", { 0x4838, 0x3000 }, 16, 0 },
        { "NBCD -(A0)", { 0x4820 }, 14, 0 },
        { "NOT.L (A0)+", { 0x4698 }, 20, 0 },
        { "NEG.W (d16,A0)", { 0x4468, 0x0000 }, 16, 0 },
        { "NEGX.L (d8,A0,D0)", { 0x40B0, 0x0000 }, 26, 2 },
        { "TST.W (d8,PC,D0)", { 0x4A7B, 0x0000 }, 14, 2 },
        { "TST.L (d16,PC)", { 0x4ABA, 0x0000 }, 16, 0 },
        { "TST.B (A0)", { 0x4A10 }, 8, 0 },
        { "TST.W #imm", { 0x4A7C, 0x0000 }, 8, 0 },
        { "TAS (xxx).L", { 0x4AF9, 0x0000, 0x3000 }, 22, 0 },
        { "CLR.L (A0)", { 0x4290 }, 20, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        program(c.words);
        // A0 = 0x3000 keeps every An-based operand even, and the absolute rows also use 0x3000. No
        // row therefore takes an address error.
        regs.reg[8] = 0x3000;
        EXPECT_EQ(run(), c.cycles);
        EXPECT_EQ(CurrentInstrCycles, c.cycles);
        EXPECT_EQ(BusCyclePenalty, c.penalty);
        // The pc advances by two bytes for each word of the instruction. Example: CLR.W (xxx).L
        // has three words, so the pc moves by 6.
        EXPECT_EQ(regs.pc, kPc + 2 * uint32_t(c.words.size()));
    }
}

} // namespace
