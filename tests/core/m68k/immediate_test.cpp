// ORI, ANDI, SUBI, ADDI, EORI and CMPI on data registers and memory, and
// ORI, ANDI and EORI to CCR and SR, run through the installed handler set and
// the unchecked one.
#include "tests/core/m68k/instr_case.h"

using namespace m68ktest;
using namespace m68ktest::instr_case;

namespace {

class ImmediateTest : public InstrTest, public ::testing::WithParamInterface<InstrCase> {};

TEST_P(ImmediateTest, Operation) { check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ImmediateTest,
    ::testing::Values(
        InstrCase{ "ORI.B #$80,D0 sets bit 7, keeps bits 8-31 and X", { 0x0000, 0x0080 }, { { 0, 0x12345601 } }, {},
                   X | V | C, 8, 4, { { 0, 0x12345681 } }, {}, X | N },
        InstrCase{ "ORI.B #$80,D0 with X clear", { 0x0000, 0xAB80 }, { { 0, 0x00000000 } }, {}, Z, 8, 4,
                   { { 0, 0x00000080 } }, {}, N },
        InstrCase{ "SUBI.W #1,(A0) on 0 gives $FFFF with N, C and X", { 0x0450, 0x0001 }, { { 8, 0x3000 } },
                   { { 0x3000, 2, 0x0000 } }, Z | V, 16, 4, {}, { { 0x3000, 2, 0xFFFF } }, X | N | C },
        InstrCase{ "SUBI.W #1,D0 on $0000 gives $FFFF with N, C and X, upper word kept", { 0x0440, 0x0001 },
                   { { 0, 0xABCD0000 } }, {}, Z | V, 8, 4, { { 0, 0xABCDFFFF } }, {}, X | N | C },
        InstrCase{ "ADDI.B #$80,D0 on $80 gives $00 with C, X, V and Z", { 0x0600, 0x0080 }, { { 0, 0x12345680 } }, {},
                   N, 8, 4, { { 0, 0x12345600 } }, {}, X | Z | V | C },
        InstrCase{ "CMPI.L #0,D0 on $80000000: N, X kept, 14 cycles", { 0x0C80, 0x0000, 0x0000 },
                   { { 0, 0x80000000 } }, {}, X | Z | V | C, 14, 6, {}, {}, X | N },
        InstrCase{ "ADDI.L #1,D0 on $7FFFFFFF sets V and N, clears C and X", { 0x0680, 0x0000, 0x0001 },
                   { { 0, 0x7FFFFFFF } }, {}, X | Z | C, 16, 6, { { 0, 0x80000000 } }, {}, N | V },
        InstrCase{ "ANDI.L #imm,Dn takes 16 cycles", { 0x0283, 0x0F0F, 0x0F0F }, { { 3, 0xFFFF0000 } }, {},
                   X | N | V | C, 16, 6, { { 3, 0x0F0F0000 } }, {}, X },
        InstrCase{ "EORI.B #$FF,(A1)+ at an odd address steps A1 by 1", { 0x0A19, 0x00FF }, { { 9, 0x3001 } },
                   { { 0x3001, 1, 0x0F } }, 0, 16, 4, { { 9, 0x3002 } }, { { 0x3001, 1, 0xF0 } }, N },
        InstrCase{ "EORI.B #1,(A7)+ steps A7 by 2", { 0x0A1F, 0x0001 }, {}, { { 0x8000, 1, 0x00 } }, 0, 16, 4,
                   { { 15, 0x8002 } }, { { 0x8000, 1, 0x01 } }, 0 },
        InstrCase{ "SUBI.B #1,-(A7) moves A7 by 2", { 0x0427, 0x0001 }, {}, { { 0x7FFE, 1, 0x00 } }, 0, 18, 4,
                   { { 15, 0x7FFE } }, { { 0x7FFE, 1, 0xFF } }, X | N | C },
        InstrCase{ "ADDI.W #$8000,(16,A2) overflows to zero", { 0x066A, 0x8000, 0x0010 }, { { 10, 0x3000 } },
                   { { 0x3010, 2, 0x8000 } }, N, 20, 6, {}, { { 0x3010, 2, 0x0000 } }, X | Z | V | C },
        InstrCase{ "ORI.L #imm,(xxx).L", { 0x00B9, 0x8000, 0x0001, 0x0000, 0x3000 }, {},
                   { { 0x3000, 4, 0x00000010 } }, Z, 36, 10, {}, { { 0x3000, 4, 0x80000011 } }, N },
        InstrCase{ "ANDI.W #$00F0,(xxx).W", { 0x0278, 0x00F0, 0x3000 }, {}, { { 0x3000, 2, 0xFFFF } }, X | N, 20, 6,
                   {}, { { 0x3000, 2, 0x00F0 } }, X },
        InstrCase{ "SUBI.L #1,(4,A3,D2.W)", { 0x04B3, 0x0000, 0x0001, 0x2004 }, { { 11, 0x3000 }, { 2, 0xFFFF0008 } },
                   { { 0x300C, 4, 0x80000000 } }, 0, 34, 8, {}, { { 0x300C, 4, 0x7FFFFFFF } }, V },
        InstrCase{ "CMPI.B #$80,D5 leaves D5 and X", { 0x0C05, 0x0080 }, { { 5, 0x1234567F } }, {}, X | Z, 8, 4, {}, {},
                   X | N | V | C },
        InstrCase{ "CMPI.L #5,D0 takes 14 cycles", { 0x0C80, 0x0000, 0x0005 }, { { 0, 5 } }, {}, N | V | C, 14, 6, {},
                   {}, Z },
        InstrCase{ "CMPI.W #$1234,(d16,PC): base is the displacement word", { 0x0C7A, 0x1234, 0x0010 }, {},
                   { { 0x2014, 2, 0x1234 } }, X | N, 16, 6, {}, { { 0x2014, 2, 0x1234 } }, X | Z },
        InstrCase{ "CMPI.L #1,(d8,PC,D1.W)", { 0x0CBB, 0x0000, 0x0001, 0x1006 }, { { 1, 0x00010004 } },
                   { { 0x2010, 4, 0x00000000 } }, 0, 26, 8, {}, { { 0x2010, 4, 0x00000000 } }, N | C }),
    [](const ::testing::TestParamInfo<InstrCase> &i) { return "case" + std::to_string(i.index); });

// The published immediate-instruction times with ANDI.L #imm,Dn at 16, over
// every destination mode; CMPI also takes the PC-relative modes.
TEST_F(InstrTest, ImmediateCyclesPerDestinationMode)
{
    // One destination mode. modeReg is written in octal: the high digit is the mode and the low
    // digit is the register, with register 0 (A0) for the An modes and 070-073 for absolute and
    // PC-relative. The four cycle columns are byte/word and long for the five read-modify-write
    // operations, then the same two for CMPI.
    struct Mode {
        const char *name;
        uint16_t modeReg;             // bits 5-0 of the opcode
        std::vector<uint16_t> ext;    // destination extension words
        int bw, l, cmpBw, cmpL;       // cycles; 0 = not a form of the operation
    };
    // The (d8,An,Xn) and (d8,PC,Xn) extension word $0010 names index D0.W with displacement $10;
    // D0 is 0 after SetUp, so only A0 or the pc base counts. The (xxx).L words give $00003000. The
    // PC-relative rows hold 0 outside CMPI, so the test expects no handler for those opcodes.
    const Mode modes[] = {
        { "Dn", 000, {}, 8, 16, 8, 14 },
        { "(An)", 020, {}, 16, 28, 12, 20 },
        { "(An)+", 030, {}, 16, 28, 12, 20 },
        { "-(An)", 040, {}, 18, 30, 14, 22 },
        { "(d16,An)", 050, { 0x0010 }, 20, 32, 16, 24 },
        { "(d8,An,Xn)", 060, { 0x0010 }, 22, 34, 18, 26 },
        { "(xxx).W", 070, { 0x3000 }, 20, 32, 16, 24 },
        { "(xxx).L", 071, { 0x0000, 0x3000 }, 24, 36, 20, 28 },
        { "(d16,PC)", 072, { 0x0010 }, 0, 0, 16, 24 },
        { "(d8,PC,Xn)", 073, { 0x0010 }, 0, 0, 18, 26 },
    };
    const struct {
        const char *name;
        uint16_t bits;
        int family;
    } ops[] = {
        { "ORI", 0x0000, 1 }, { "ANDI", 0x0200, 2 }, { "SUBI", 0x0400, 7 },
        { "ADDI", 0x0600, 11 }, { "EORI", 0x0A00, 3 }, { "CMPI", 0x0C00, 25 },
    };
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        for (const auto &op : ops) {
            // CMPI only reads its destination, so it has its own cycle columns and is the only
            // operation with PC-relative forms.
            const bool cmp = op.bits == 0x0C00;
            for (const Mode &m : modes) {
                // size goes into opcode bits 7-6: 0 byte, 1 word, 2 long. For example, ANDI.W
                // (d16,An) is $0200 | 1 << 6 | 050 = $0268, expected at 20 cycles.
                for (int size = 0; size < 3; size++) {
                    const int want = size == 2 ? (cmp ? m.cmpL : m.l) : (cmp ? m.cmpBw : m.bw);
                    const uint16_t opcode = uint16_t(op.bits | size << 6 | m.modeReg);
                    SCOPED_TRACE(testing::Message() << op.name << "." << "BWL"[size] << " " << m.name);
                    // Forms that do not exist are checked in the table alone, before any SetUp,
                    // and are never called.
                    if (!want) {
                        EXPECT_EQ(tableOf(table)[opcode], IllegalOpcode);
                        continue;
                    }
                    // SetUp runs for each form so that registers, bus memory and the handler
                    // globals from the previous form cannot leak into this one.
                    SetUp();
                    // A0 is even, so no word or long destination raises an address error here.
                    regs.reg[8] = 0x3000;  // A0, even
                    std::vector<uint16_t> words = { opcode };
                    // The immediate is 1 at every size. A long immediate takes two words, $0000
                    // then $0001, while byte and word immediates take one.
                    if (size == 2)
                        words.push_back(0);
                    words.push_back(1);
                    // The destination's extension words come after the immediate, which is the
                    // order the handlers fetch them in.
                    words.insert(words.end(), m.ext.begin(), m.ext.end());
                    for (size_t i = 0; i < words.size(); i++)
                        testbus::poke16(kPc + 2 * uint32_t(i), words[i]);
                    EXPECT_EQ(tableOf(table)[opcode](opcode), want);
                    EXPECT_EQ(CurrentInstrCycles, want);
                    EXPECT_EQ(OpcodeFamily, op.family);
                    // pc must have moved past every word: opcode, immediate and destination
                    // extensions.
                    EXPECT_EQ(regs.pc, kPc + 2 * uint32_t(words.size()));
                    // Only the two indexed modes, 060 and 073, leave a bus-cycle penalty of 2.
                    EXPECT_EQ(BusCyclePenalty, m.modeReg == 060 || m.modeReg == 073 ? 2 : 0);
                }
            }
        }
    }
}

// Word and long destinations at an odd address. The installed set takes
// exception 3 with the pc of the next instruction recorded and leaves the
// operand, the register, the flags and memory alone. The unchecked set hands
// the odd address to the accessors unchanged and completes the instruction.
// Byte forms never fault.
TEST_F(InstrTest, OddWordAndLongDestinations)
{
    // fault is the address the installed set must record, and length is the instruction's size in
    // bytes, which sets the frame pc. The unchecked columns follow from memory loaded as $11223344
    // at $3000 and $55667788 at $3010. For example, ADDI.L #1,-(A0) with A0 = $3005 first
    // decrements to $3001, so the long at $3001 reads as $22334400 and $22334401 is written back.
    const struct {
        const char *what;
        std::vector<uint16_t> words;
        uint32_t a0;
        uint32_t fault;
        uint32_t length;
        int32_t cycles;
        // Unchecked set: the write (size 0: none), A0 and the flags after.
        uint32_t writeAddress;
        uint8_t writeSize;
        uint32_t written;
        uint32_t a0After;
        uint32_t ccrAfter;
    } cases[] = {
        { "CMPI.L #5,(A0)", { 0x0C90, 0x0000, 0x0005 }, 0x3001, 0x3001, 6, 20, 0, 0, 0, 0x3001, X },
        { "SUBI.W #1,(A0)+", { 0x0458, 0x0001 }, 0x3001, 0x3001, 4, 16, 0x3001, 2, 0x2232, 0x3003, 0 },
        { "ADDI.L #1,-(A0): the decremented address", { 0x06A0, 0x0000, 0x0001 }, 0x3005, 0x3001, 6, 30, 0x3001, 4,
          0x22334401, 0x3001, 0 },
        { "ORI.W #1,(16,A0)", { 0x0068, 0x0001, 0x0010 }, 0x3001, 0x3011, 6, 20, 0x3011, 2, 0x6677, 0x3001, X },
        { "EORI.L #1,(xxx).L", { 0x0AB9, 0x0000, 0x0001, 0x0000, 0x3003 }, 0x3000, 0x3003, 10, 36, 0x3003, 4,
          0x44000001, 0x3000, X },
        { "ANDI.W #0,(xxx).W sign-extended", { 0x0278, 0x0000, 0x8001 }, 0x3000, 0xFFFF8001, 6, 20, 0xFF8001, 2, 0,
          0x3000, X | Z },
    };
    for (const auto &c : cases) {
        for (HandlerTable table : kBothTables) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << tableName(table));
            SetUp();
            // The same two longs are loaded for every case and set, so both sets start from
            // identical memory.
            load(c.words, { { 8, c.a0 } }, { { 0x3000, 4, 0x11223344 }, { 0x3010, 4, 0x55667788 } });
            // X, Z and V start set. This lets the installed set be checked for leaving the flags
            // untouched, while the unchecked set must reach the case's own ccrAfter.
            setCcr(X | Z | V);
            const uint16_t opcode = c.words[0];
            EXPECT_EQ(tableOf(table)[opcode](opcode), c.cycles);
            // The installed set faults with the next instruction's address in the frame, and even
            // (A0)+ and -(A0) leave A0 at its value before the instruction.
            if (table == HandlerTable::Installed) {
                expectAddressError(kStack, c.fault, opcode, kPc + c.length);
                EXPECT_EQ(regs.reg[8], c.a0);
                EXPECT_EQ(testbus::peek32(0x3000), 0x11223344u);
                EXPECT_EQ(testbus::peek32(0x3010), 0x55667788u);
                EXPECT_EQ(ccr(), X | Z | V);
                continue;
            }
            EXPECT_EQ(regs.pc, kPc + c.length);
            // A7 still at kStack shows that the unchecked set pushed no exception frame.
            EXPECT_EQ(regs.reg[15], kStack);  // no exception frame
            EXPECT_EQ(regs.reg[8], c.a0After);
            EXPECT_EQ(ccr(), c.ccrAfter);
            // The final access in the log carries the outcome: the write for the read-modify-write
            // forms, and the operand read for CMPI.
            const testbus::Access &last = testbus::log.back();
            // writeSize is 0 only for CMPI, which writes nothing, so its last access must be the
            // read at the odd address itself.
            if (c.writeSize) {
                expectAccess(last, { c.writeAddress, c.writeSize, true, c.written, kPc });
                EXPECT_EQ(peekSized(c.writeAddress, c.writeSize), c.written);
            } else {
                EXPECT_FALSE(last.write);
                EXPECT_EQ(last.address, c.fault);
            }
        }
    }

    // The byte form at the same odd address: ORI.B #$81 on $02 must write $83 and finish with pc
    // past its 4 bytes.
    SetUp();  // the byte form at the same odd address runs
    testbus::pokeWords(kPc, { 0x0010, 0x0081 });  // ORI.B #$81,(A0)
    regs.reg[8] = 0x3001;
    testbus::poke8(0x3001, 0x02);
    // This runs through cpuFunctionTable, so the byte-form check covers the installed set only.
    EXPECT_EQ(cpuFunctionTable[0x0010](0x0010), 16);
    EXPECT_EQ(testbus::peek8(0x3001), 0x83);
    EXPECT_EQ(regs.pc, kPc + 4);
}

// The immediate comes first, a byte from the low half of its word; then the
// destination's words; then the operand's read and write. The installed set
// writes after pc moved on, the unchecked set with pc still on the
// instruction, so a byte written just past the instruction (ORI.B to pc + 4)
// reaches the accessor while pc holds the ORI's own address.
TEST_F(InstrTest, AccessOrderAndThePcOfTheWrite)
{
    // reads lists the expected accesses before the write, each with pc on the instruction. The
    // write's pc is left 0 here because it depends on the set being run.
    const struct {
        const char *what;
        std::vector<uint16_t> words;
        uint32_t a0, target;
        uint8_t before;
        int32_t cycles;
        std::vector<testbus::Access> reads;  // pc: the instruction's
        // In the ADDI.B case the immediate word is $EE05, but only its low byte is read, at kPc +
        // 3, so 5 is added and $EE is never seen: $10 + 5 = $15.
        testbus::Access write;               // pc: filled per set
    } cases[] = {
        { "ADDI.B #5,(16,A0)", { 0x0628, 0xEE05, 0x0010 }, 0x3000, 0x3010, 0x10, 20,
          { { kPc + 3, 1, false, 0x05, kPc }, { kPc + 4, 2, false, 0x0010, kPc }, { 0x3010, 1, false, 0x10, kPc } },
          { 0x3010, 1, true, 0x15, 0 } },
        { "ORI.B #$81,(A0) onto the word after the instruction", { 0x0010, 0x0081 }, kPc + 4, kPc + 4, 0x10, 16,
          { { kPc + 3, 1, false, 0x81, kPc }, { kPc + 4, 1, false, 0x10, kPc } }, { kPc + 4, 1, true, 0x91, 0 } },
    };
    for (const auto &c : cases) {
        for (HandlerTable table : kBothTables) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << tableName(table));
            SetUp();
            load(c.words, { { 8, c.a0 } }, { { c.target, 1, c.before } });
            const uint16_t opcode = c.words[0];
            EXPECT_EQ(tableOf(table)[opcode](opcode), c.cycles);
            // The expected log is the reads followed by the write. The write's pc is past the
            // whole instruction for the installed set and kPc for the unchecked one.
            std::vector<testbus::Access> want = c.reads;
            want.push_back(c.write);
            want.back().pc = table == HandlerTable::Installed ? kPc + 2 * uint32_t(c.words.size()) : kPc;
            expectAccesses(want);
        }
    }
}

// ---- to CCR and to SR ----------------------------------------------------

struct SrCase {
    const char *what;
    uint16_t opcode, immediate;
    uint16_t srIn;
    uint16_t srOut;            // after, when no exception
    bool privilegeViolation;
};

class StatusRegisterTest : public InstrTest, public ::testing::WithParamInterface<SrCase> {
protected:
    void run(const SrCase &c, HandlerTable table);
};

// Each set gets a fresh SetUp, so the SR change from the first run cannot carry into the second.
TEST_P(StatusRegisterTest, Operation)
{
    const SrCase &c = GetParam();
    SCOPED_TRACE(c.what);
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        SetUp();
        run(c, table);
    }
}

void StatusRegisterTest::run(const SrCase &c, HandlerTable table)
{
    // userSp is given a value distinct from the supervisor A7, so the test can see which stack
    // ends up in A7.
    regs.userSp = 0x5000;  // A7 = 0x8000 is the supervisor stack
    // a7 is read after srIn is set. The checks below then expect it to be the stack of the mode
    // srIn selects: $8000 in supervisor mode and $5000 in user mode.
    m68k_set_reg(17, c.srIn);
    const uint32_t a7 = regs.reg[15];
    testbus::pokeWords(kPc, { c.opcode, c.immediate });
    testbus::recording = true;

    // All twelve cases expect 20 cycles, whether the instruction completes or raises a privilege
    // violation.
    EXPECT_EQ(tableOf(table)[c.opcode](c.opcode), 20);
    EXPECT_EQ(CurrentInstrCycles, 20);
    MakeSR();
    // The violation frame is 6 bytes below $8000: the SR as it was at sp - 6 and the instruction's
    // own address at sp - 4. The user A7 is saved in userSp.
    if (c.privilegeViolation) {
        // Taken before the immediate word is read, pc still on the instruction.
        for (const testbus::Access &a : testbus::log)
            EXPECT_FALSE(!a.write && a.address == kPc + 2) << "immediate read";
        EXPECT_EQ(regs.pc, vectorTarget(8));
        EXPECT_EQ(regs.reg[15], 0x8000u - 6);
        EXPECT_EQ(testbus::peek32(0x8000 - 4), kPc);
        EXPECT_EQ(testbus::peek16(0x8000 - 6), c.srIn);
        EXPECT_EQ(regs.userSp, a7);
        return;
    }
    EXPECT_EQ(regs.pc, kPc + 4);
    // The mask is SR bits 10-8. For example, ORI #$0700,SR on $2004 gives $2704 and a mask of 7.
    EXPECT_EQ(regs.srImage, c.srOut);
    EXPECT_EQ(regs.irqMask, (c.srOut >> 8) & 7);
    const bool wasSupervisor = c.srIn & 0x2000, isSupervisor = c.srOut & 0x2000;
    // Clearing S swaps stacks: A7 becomes the user stack at $5000, and superSp keeps the
    // supervisor value. For example, ANDI #$DFFF,SR on $2704 gives $0704.
    if (wasSupervisor && !isSupervisor) {
        EXPECT_EQ(regs.reg[15], 0x5000u);
        EXPECT_EQ(regs.superSp, a7);
    } else {
        EXPECT_EQ(regs.reg[15], a7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusRegisterTest,
    ::testing::Values(
        SrCase{ "ANDI #$00,CCR keeps S and the mask", 0x023C, 0x0000, 0x271F, 0x2700, false },
        SrCase{ "ORI #$FF1F,CCR: the high byte is ignored", 0x003C, 0xFF1F, 0x2000, 0x201F, false },
        SrCase{ "ORI #$FF00,CCR changes nothing", 0x003C, 0xFF00, 0x2715, 0x2715, false },
        SrCase{ "EORI #$1F,CCR inverts the five flags", 0x0A3C, 0x001F, 0x2312, 0x230D, false },
        SrCase{ "ANDI #$DFFF,SR switches to the user stack", 0x027C, 0xDFFF, 0x2704, 0x0704, false },
        SrCase{ "EORI #$FFFF,CCR in user mode", 0x0A3C, 0xFFFF, 0x0305, 0x031A, false },
        SrCase{ "ANDI #$00FF,SR drops to user mode with mask 0", 0x027C, 0x00FF, 0x2715, 0x0015, false },
        SrCase{ "ORI #$0700,SR raises the mask", 0x007C, 0x0700, 0x2004, 0x2704, false },
        SrCase{ "EORI #$0001,SR in supervisor mode", 0x0A7C, 0x0001, 0x2300, 0x2301, false },
        SrCase{ "EORI #$2000,SR in user mode", 0x0A7C, 0x2000, 0x0000, 0, true },
        SrCase{ "ORI #$0000,SR in user mode", 0x007C, 0x0000, 0x0011, 0, true },
        SrCase{ "ANDI #$FFFF,SR in user mode", 0x027C, 0xFFFF, 0x0700, 0, true }),
    [](const ::testing::TestParamInfo<SrCase> &i) { return "case" + std::to_string(i.index); });

} // namespace

namespace {

// A mask lowered by ANDI to SR lets a request that was held back in at the
// next instruction boundary.
TEST_F(InstrTest, LoweredMaskTakesAHeldInterruptAtTheNextBoundary)
{
    // Starting from $2700, ANDI #$F8FF,SR leaves $2000, which is mask 0. The words at vector 29's
    // target are another ORI.B #0,D0, so the second step has an instruction to run after taking
    // the interrupt.
    testbus::pokeWords(kPc, { 0x027C, 0xF8FF, 0x0000, 0x0000 });  // ANDI #$F8FF,SR; ORI.B #0,D0
    testbus::pokeWords(vectorTarget(29), { 0x0000, 0x0000 });
    // A level-5 request is held back by mask 7 before the ANDI runs.
    regs.irqLevel = 5;
    regs.irqMask = 7;
    m68kInterruptsServiced = 0;
    checkForIRQToHandle = 0;
    testbus::tomIrqActive = 1;
    m68k_execute(1);
    EXPECT_EQ(regs.irqMask, 0);
    EXPECT_EQ(regs.pc, kPc + 4);
    // The first step runs only the ANDI; the request is not taken within the instruction that
    // lowered the mask.
    EXPECT_EQ(m68k_diag_interrupt_count(), 0);
    m68k_execute(1);
    EXPECT_EQ(m68k_diag_interrupt_count(), 1);
    // Taking the interrupt raises the mask to the level taken, 5.
    EXPECT_EQ(regs.irqMask, 5);
    EXPECT_EQ(testbus::peek32(0x8000 - 4), kPc + 4);  // the interrupted instruction's address
    // Vector 29 is the 68000's level-5 autovector. pc ends 4 bytes into its target because the
    // step also ran the ORI placed there.
    EXPECT_EQ(regs.pc, vectorTarget(29) + 4);
}

} // namespace
