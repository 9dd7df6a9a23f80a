// Shifts and rotates of line E through both handler sets: the register forms
// against a model that shifts one bit at a time (as the processor does), the
// edge cases of counts 0, the operand width and beyond, and the memory forms
// with their addressing, cycles and odd addresses (an address error in the
// installed set, completed in the unchecked set).
#include <map>
#include <set>
#include <vector>

#include "tests/core/m68k/handler_fixture.h"

using namespace m68ktest;

namespace {

// These values are the type field in both encodings: bits 4-3 in the register forms and bits 10-9
// in the memory forms.
enum Type { AS = 0, LS = 1, ROX = 2, RO = 3 };

// value is the result masked to the operand width. ccr packs X, N, Z, V and C into bits 4 to 0, as
// the shifts below build it.
struct Model {
    uint32_t value, ccr;
};

// The operation done one bit at a time, k times. C is the last bit out (0
// for count 0, or X for the rotates through X); the shifts copy C to X when
// they shift at all; ASL sets V when the top bit changed at any step.
Model shiftModel(Type type, bool left, int bits, uint32_t v, uint32_t k, uint32_t ccrIn)
{
    // 32 needs its own mask because 1u << 32 is undefined.
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t msb = 1u << (bits - 1);
    v &= mask;
    // X is taken from bit 4 of the incoming CCR. C and the overflow flag start at 0 and are set
    // only if at least one step runs.
    uint32_t x = (ccrIn >> 4) & 1, c = 0, ov = 0;
    for (uint32_t i = 0; i < k; i++) {
        if (left) {
            const uint32_t out = (v & msb) ? 1 : 0;
            uint32_t in = 0;
            // Shifting left, ROX feeds in the old X and RO feeds in the bit just shifted out. AS
            // and LS feed in 0.
            if (type == ROX)
                in = x;
            else if (type == RO)
                in = out;
            v = ((v << 1) | in) & mask;
            // V is set if the top bit changes on any step, not only the last one. For example,
            // ASL.B #2 on $20 gives $40 and then $80. The second step changes the top bit, so V is
            // set.
            if (type == AS && ((v & msb) ? 1 : 0) != out)
                ov = 1;
            c = out;
        } else {
            const uint32_t out = v & 1;
            uint32_t in = 0;
            // ASR brings in the old top bit, so the sign is copied. ROX brings X into the top and
            // RO brings in the bit shifted out.
            if (type == AS)
                in = v & msb;
            else if (type == ROX)
                in = x ? msb : 0;
            else if (type == RO)
                in = out ? msb : 0;
            v = (v >> 1) | in;
            c = out;
        }
        // Every type but RO copies each shifted-out bit into X. For ROX this makes X the extra bit
        // of a ring one wider than the operand.
        if (type != RO)
            x = c;
    }
    // A count of 0 runs no step, so X is kept. C is cleared, except for ROX, where C takes X's
    // value.
    if (k == 0)
        c = type == ROX ? x : 0;
    const uint32_t n = (v & msb) ? 1 : 0, z = v == 0;
    return { v, x << 4 | n << 3 | z << 2 | ov << 1 | c };
}

// 1110 ccc d ss i tt yyy
uint16_t registerOpcode(Type type, bool left, int size, bool countInRegister, uint32_t ccc, uint32_t dy)
{
    // ccc is the count field. For an immediate count, 1 to 7 stand for themselves and 0 stands for
    // 8; otherwise ccc is the number of the count register. For example, ASL.B #1,D0 is $E000 | 1
    // << 9 | 1 << 8 = $E300.
    return uint16_t(0xE000 | ccc << 9 | uint32_t(left) << 8 | uint32_t(size) << 6 | uint32_t(countInRegister) << 5 |
                    uint32_t(type) << 3 | dy);
}

// 1110 0tt d 11 mmm rrr
uint16_t memoryOpcode(Type type, bool left, uint32_t mode, uint32_t reg)
{
    // Size bits 11 mark the memory form, which always works on one word and shifts by 1. For
    // example, LSL (A2) is $E0C0 | 1 << 9 | 1 << 8 | 2 << 3 | 2 = $E3D2.
    return uint16_t(0xE0C0 | uint32_t(type) << 9 | uint32_t(left) << 8 | mode << 3 | reg);
}

// For AS and LS the left shift is one above the right, but for the rotates ROL/ROR sit at 68/69
// and ROXL/ROXR at 70/71. LSL on memory is therefore 67 + 8 = 75.
int familyOf(Type type, bool left, bool memory)
{
    // ASR ASL LSR LSL ROXL ROXR ROL ROR, memory forms 8 higher.
    int f = 0;
    switch (type) {
    case AS: f = left ? 65 : 64; break;
    case LS: f = left ? 67 : 66; break;
    case ROX: f = left ? 70 : 71; break;
    case RO: f = left ? 68 : 69; break;
    }
    return memory ? f + 8 : f;
}

const char *const kTypeNames[] = { "AS", "LS", "ROX", "RO" };

// Runs each test once per handler set. handlers() returns that set's table, and installed() tells
// whether it is the address-checking set.
class ShiftTest : public HandlerTest, public ::testing::WithParamInterface<HandlerTable> {
protected:
    static const cpuop_func *handlers() { return tableOf(GetParam()); }
    static bool installed() { return GetParam() == HandlerTable::Installed; }
};

INSTANTIATE_TEST_SUITE_P(, ShiftTest, ::testing::ValuesIn(kBothTables), HandlerTableName());

// A separate plain fixture, because this test inspects the installed cpuFunctionTable only once.
class ShiftTableTest : public HandlerTest {};

TEST_P(ShiftTest, RegisterFormsFollowTheOneBitModelForEveryCount)
{
    // A small deterministic generator for operand values besides the edges.
    uint32_t seed = 0x12345678;
    // The xorshift32 step with shifts 13, 17 and 5. The fixed seed gives the same six extra values
    // on every run.
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    std::vector<uint32_t> values = { 0, 1, 0x80000000u, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu, 0x7FFFFFFFu,
                                     0x00008000u, 0x00000080u, 0x0000007Fu, 0x00007FFFu, 0xC0000001u };
    for (int i = 0; i < 6; i++)
        values.push_back(next());

    // Every mismatch is counted, but only the first ten are reported, which keeps a broken handler
    // from flooding the output.
    int mismatches = 0;
    for (int t = 0; t < 4; t++) {
        for (bool left : { false, true }) {
            for (int size = 0; size < 3; size++) {
                const int bits = 8 << size;
                // These are the bits above the operand width, which the handler must leave as they
                // were in D0. A long shift has none.
                const uint32_t keep = bits == 32 ? 0 : ~((1u << bits) - 1);
                for (bool countInRegister : { false, true }) {
                    const Type type = Type(t);
                    // Immediate counts can only be 1 to 8. Register counts run from 0 to 63,
                    // covering 0, the width and counts past it.
                    for (uint32_t k = countInRegister ? 0 : 1; k <= (countInRegister ? 63u : 8u); k++) {
                        for (uint32_t value : values) {
                            for (uint32_t ccrIn : { 0u, kX | kN | kZ | kV | kC }) {
                                // Count register D1 carries junk above bit 5 in
                                // half of the runs; the count is Dx mod 64.
                                const uint32_t countReg = (value & 1) ? k | 0xFFFFFFC0u : k;
                                const uint16_t op =
                                    registerOpcode(type, left, size, countInRegister, countInRegister ? 1 : k & 7, 0);
                                regs.reg[0] = value;
                                regs.reg[1] = countReg;
                                regs.pc = kPc;
                                setCcr(ccrIn);
                                const int32_t cycles = handlers()[op](op);
                                const Model m = shiftModel(type, left, bits, value, k, ccrIn);
                                // The expected time is 6 + 2k cycles for byte/word and 8 + 2k for
                                // long. For example, LSR.L with D1 = 32 takes 8 + 64 = 72. D1
                                // itself must come back unchanged.
                                const bool ok = regs.reg[0] == ((value & keep) | m.value) && ccr() == m.ccr &&
                                                cycles == int32_t((bits == 32 ? 8 : 6) + 2 * k) &&
                                                regs.pc == kPc + 2 && regs.reg[1] == countReg &&
                                                OpcodeFamily == familyOf(type, left, false);
                                // The post-increment runs only when ok is false, so mismatches
                                // still counts every failure after the tenth.
                                if (!ok && mismatches++ < 10)
                                    ADD_FAILURE() << kTypeNames[t] << (left ? "L." : "R.") << "BWL"[size]
                                                  << (countInRegister ? " D1" : " #") << " k=" << k << std::hex
                                                  << " value $" << value << " ccr $" << ccrIn << ": got $"
                                                  << regs.reg[0] << " ccr $" << ccr() << std::dec << " cycles "
                                                  << cycles << ", model $" << std::hex << m.value << " ccr $"
                                                  << m.ccr;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct EdgeCase {
    const char *what;
    uint16_t opcode;  // Dy = D0, count register D1
    uint32_t d0, d1, ccrIn;
    uint32_t d0Out, ccrOut;
    int32_t cycles;
};

TEST_P(ShiftTest, RegisterEdgeCases)
{
    // The expected values follow the one-bit model. For example, ROXR.B through its 9-bit ring
    // returns to the start after 9 steps, and 63 steps is 63 mod 9 = 0 with a time of 6 + 2 * 63 =
    // 132.
    const EdgeCase cases[] = {
        { "ASL.B #1 $40 -> $80, V", 0xE300, 0x40, 0, 0, 0x80, kN | kV, 8 },
        { "ASL.B #2 $20 -> $80: top three bits 001 differ, V", 0xE500, 0x20, 0, 0, 0x80, kN | kV, 10 },
        { "ASL.B #2 $E0 -> $80: top bits 111, no V, C = X = 1", 0xE500, 0xE0, 0, 0, 0x80, kX | kN | kC, 10 },
        { "ASL.W D1 = 16 on $0001: all out, C = X = 1, V, Z, 38", 0xE360, 0xABCD0001, 16, 0, 0xABCD0000,
          kX | kZ | kV | kC, 38 },
        { "ASL.W D1 = 17 on $0001: C = X = 0, V", 0xE360, 0x0001, 17, kX | kC, 0, kZ | kV, 40 },
        { "ASL.L D1 = 0: value, X kept, C and V cleared, 8", 0xE3A0, 0x80000001, 0, kX | kV | kC, 0x80000001, kX | kN,
          8 },
        { "ASR.B #8 $80 -> $FF, C = X = 1", 0xE000, 0x80, 0, 0, 0xFF, kX | kN | kC, 22 },
        { "ASR.B #8 $7F -> 0, C = X = 0", 0xE000, 0x7F, 0, kX | kC, 0, kZ, 22 },
        { "LSR.L D1 = 32 on $80000000 -> 0, C = X = 1, 72", 0xE2A8, 0x80000000, 32, kN, 0, kX | kZ | kC, 72 },
        { "LSR.L D1 = 33 -> C = X = 0, 74", 0xE2A8, 0x80000000, 33, kX | kC, 0, kZ, 74 },
        { "LSL.L D1 = 63 -> 0, C = X = 0, 134", 0xE3A8, 0xFFFFFFFF, 63, kX, 0, kZ, 134 },
        { "LSR.W count $100 is 0", 0xE268, 0x1234, 0x100, kX | kC, 0x1234, kX, 6 },
        { "ASL.B count 64 is 0", 0xE320, 0x40, 64, kX | kV, 0x40, kX, 6 },
        { "ROR.L count 64 is 0, C cleared", 0xE2B8, 0x80000001, 64, kC, 0x80000001, kN, 8 },
        { "ROXL.L count 64 is 0: C = X", 0xE3B0, 1, 64, kX, 1, kX | kC, 8 },
        { "ROXR.B D1 = 9: value unchanged, C = X, 24", 0xE230, 0x5A, 9, kX, 0x5A, kX | kC, 24 },
        { "ROXR.B D1 = 8 with X = 1 on $01 -> $03, X = C = 0", 0xE230, 0x01, 8, kX, 0x03, 0, 22 },
        { "ROXR.B D1 = 63 (63 mod 9 = 0): 132", 0xE230, 0x5A, 63, 0, 0x5A, 0, 132 },
        { "ROXL.W #1 with X = 1 on $8000 -> $0001, X = C = 1", 0xE350, 0x8000, 0, kX, 0x0001, kX | kC, 8 },
        { "ROXL.L D1 = 32: the 33-bit ring turned one right, old X into bit 31", 0xE3B0, 0x00000003, 32, kX,
          0x80000001, kX | kN | kC, 72 },
        { "ROL.B D1 = 8 on $81: unchanged, C = 1, X kept", 0xE338, 0x81, 8, 0, 0x81, kN | kC, 22 },
        { "ROR.B D1 = 8 on $81: unchanged, C = bit 7", 0xE238, 0x81, 8, kX, 0x81, kX | kN | kC, 22 },
        { "ROL.L D1 = 33: one step", 0xE3B8, 0x80000000, 33, 0, 1, kC, 74 },
        { "ASL.B #8 on $80 -> 0: C = X = 0, V, Z, 22", 0xE100, 0x80, 0, kX | kC, 0, kZ | kV, 22 },
        { "LSR.W D1 = 16 with bit 15 set -> 0, C = X = 1, 38", 0xE268, 0x8000, 16, 0, 0, kX | kZ | kC, 38 },
        { "LSR.W D1 = 17 -> 0, C = X = 0, 40", 0xE268, 0x8000, 17, kX | kC, 0, kZ, 40 },
        { "count $FFFFFF40 is 0", 0xE260, 0x8001, 0xFFFFFF40, kX | kV | kC, 0x8001, kX | kN, 6 },
        { "ROXL.L D1 = 33: unchanged, C = X, 74", 0xE3B0, 0x12345678, 33, kX, 0x12345678, kX | kC, 74 },
        { "ROR.L D1 = 32: unchanged, C = bit 31, 72", 0xE2B8, 0x80000001, 32, kX, 0x80000001, kX | kN | kC, 72 },
        { "ROL.B #8: unchanged, C = bit 0", 0xE118, 0x01, 0, 0, 0x01, kC, 22 },
        { "ASR.L D1 = 40 on a negative value -> all ones, C = X = 1", 0xE2A0, 0x80000000, 40, 0, 0xFFFFFFFF,
          kX | kN | kC, 88 },
        { "ASL.L D1 = 32 on 1 -> 0, C = X = 1, V", 0xE3A0, 1, 32, 0, 0, kX | kZ | kV | kC, 72 },
        { "ASL.L D1 = 33 on 1 -> 0, C = X = 0, V", 0xE3A0, 1, 33, kX | kC, 0, kZ | kV, 74 },
        { "ASL.L #1 on $40000000 -> $80000000, V", 0xE380, 0x40000000, 0, kX | kC, 0x80000000, kN | kV, 10 },
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.what);
        program({ c.opcode });
        regs.pc = kPc;
        regs.reg[0] = c.d0;
        regs.reg[1] = c.d1;
        setCcr(c.ccrIn);
        EXPECT_EQ(handlers()[c.opcode](c.opcode), c.cycles);
        EXPECT_EQ(regs.reg[0], c.d0Out);
        EXPECT_EQ(ccr(), c.ccrOut);
        EXPECT_EQ(regs.pc, kPc + 2);
        // A register form must not appear in the bus log.
        EXPECT_TRUE(testbus::log.empty());
    }
}

TEST_P(ShiftTest, MemoryFormsShiftOneWordByOne)
{
    const struct {
        const char *what;
        Type type;
        bool left;
        uint16_t value;
        uint32_t ccrIn;
        uint16_t result;
        uint32_t ccrOut;
    } cases[] = {
        { "ASL $4000 -> $8000, V", AS, true, 0x4000, 0, 0x8000, kN | kV },
        { "ASL $C000 -> $8000, C = X = 1, no V", AS, true, 0xC000, 0, 0x8000, kX | kN | kC },
        { "ASR $8001 -> $C000", AS, false, 0x8001, 0, 0xC000, kX | kN | kC },
        { "LSR $8001 -> $4000", LS, false, 0x8001, kN, 0x4000, kX | kC },
        { "LSL $8000 -> 0", LS, true, 0x8000, 0, 0, kX | kZ | kC },
        { "ROXR with X = 1 on $0001 -> $8000, C = X = 1", ROX, false, 0x0001, kX, 0x8000, kX | kN | kC },
        { "ROXL with X = 1 on $0000 -> $0001", ROX, true, 0x0000, kX | kZ, 0x0001, 0 },
        { "ROXL with X = 1 on $8000 -> $0001, C = X = 1", ROX, true, 0x8000, kX, 0x0001, kX | kC },
        { "ROXR with X = 0 on $0001 -> 0, C = X = 1, Z", ROX, false, 0x0001, 0, 0x0000, kX | kZ | kC },
        { "ROR $0002 -> $0001, X kept clear", RO, false, 0x0002, kZ, 0x0001, 0 },
        { "ROR $0001 -> $8000, X kept", RO, false, 0x0001, 0, 0x8000, kN | kC },
        { "ROL $8000 -> $0001, X kept", RO, true, 0x8000, kX | kV, 0x0001, kX | kC },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 2 with register 0 is (A0).
        const uint16_t op = memoryOpcode(c.type, c.left, 2, 0);  // (A0)
        program({ op });
        regs.pc = kPc;
        regs.reg[8] = 0x6000;
        testbus::poke16(0x6000, c.value);
        setCcr(c.ccrIn);
        // 12 cycles is the memory-form time for (A0).
        EXPECT_EQ(handlers()[op](op), 12);
        EXPECT_EQ(OpcodeFamily, familyOf(c.type, c.left, true));
        EXPECT_EQ(testbus::peek16(0x6000), c.result);
        EXPECT_EQ(ccr(), c.ccrOut);
        // The same as the one-bit model of the register forms.
        const Model m = shiftModel(c.type, c.left, 16, c.value, 1, c.ccrIn);
        EXPECT_EQ(m.value, c.result);
        EXPECT_EQ(m.ccr, c.ccrOut);
    }

    // Every type and direction on a spread of words against the model.
    for (int t = 0; t < 4; t++)
        for (bool left : { false, true })
            for (uint32_t value : { 0x0000u, 0xFFFFu, 0x7FFFu, 0x4001u, 0xBFFEu, 0x1234u })
                for (uint32_t ccrIn : { 0u, kX | kN | kZ | kV | kC }) {
                    // Mode 2 with register 3 is (A3), and A3 is regs.reg[11].
                    const uint16_t op = memoryOpcode(Type(t), left, 2, 3);  // (A3)
                    regs.pc = kPc;
                    regs.reg[11] = 0x6100;
                    testbus::poke16(0x6100, uint16_t(value));
                    setCcr(ccrIn);
                    handlers()[op](op);
                    const Model m = shiftModel(Type(t), left, 16, value, 1, ccrIn);
                    EXPECT_EQ(testbus::peek16(0x6100), m.value) << kTypeNames[t] << left << std::hex << value;
                    EXPECT_EQ(ccr(), m.ccr) << kTypeNames[t] << left << std::hex << value << " " << ccrIn;
                }
}

TEST_P(ShiftTest, MemoryFormsAddressingCyclesAndAddressErrors)
{
    // LSL.W <ea> on every memory-alterable mode, with A2 as the base.
    const struct {
        const char *what;
        uint32_t mode, reg;
        std::vector<uint16_t> ext;
        uint32_t a2;        // even base; the odd run adds 1
        uint32_t address;   // effective address for the even base
        uint32_t a2After;   // for the even base
        int32_t cycles;
    } cases[] = {
        { "(A2)", 2, 2, {}, 0x6000, 0x6000, 0x6000, 12 },
        { "(A2)+", 3, 2, {}, 0x6000, 0x6000, 0x6002, 12 },
        { "-(A2)", 4, 2, {}, 0x6002, 0x6000, 0x6000, 14 },
        { "(d16,A2)", 5, 2, { 0xFFF0 }, 0x6010, 0x6000, 0x6010, 16 },
        { "(d8,A2,D3.W)", 6, 2, { 0x3004 }, 0x5FFC, 0x6000, 0x5FFC, 18 },  // D3.W = 0
        { "abs.W", 7, 0, { 0x6000 }, 0, 0x6000, 0, 16 },
        { "abs.L", 7, 1, { 0x0000, 0x6000 }, 0, 0x6000, 0, 20 },
    };
    for (const auto &c : cases) {
        for (bool odd : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (odd ? " odd" : " even"));
            SetUp();
            const uint16_t op = memoryOpcode(LS, true, c.mode, c.reg);
            testbus::poke16(kPc, op);
            const uint32_t length = 2 + 2 * uint32_t(c.ext.size());
            std::vector<uint16_t> ext = c.ext;
            // An absolute address has no base register, so the odd run sets bit 0 of the address's
            // last extension word instead.
            if (odd && c.mode == 7)
                ext.back() |= 1;  // odd absolute address
            for (size_t i = 0; i < ext.size(); i++)
                testbus::poke16(kPc + 2 + 2 * uint32_t(i), ext[i]);
            // Mode 7 uses no base register, so A2 is 0 there and must stay 0.
            const uint32_t base = c.mode == 7 ? 0 : c.a2 + (odd ? 1 : 0);
            regs.reg[10] = base;
            // Only D3's low word, 0, is used by the indexed case. Extension $3004 is D3.W with d8
            // = 4, so $5FFC + 4 = $6000. The junk in the upper word is ignored.
            regs.reg[3] = 0xABCD0000;
            const uint32_t address = c.address + (odd ? 1 : 0);
            // LSL of $4001 gives $8002, which sets N and clears X, Z and C from the incoming X |
            // Z. At the odd address the word read is $0100, built from the low byte $01 and the
            // zero at $6002. Shifted, it becomes $0200, which leaves $6000 as $4002.
            testbus::poke16(0x6000, 0x4001);
            testbus::log.clear();
            // Recording starts after every setup write, so the log holds only the handler's own
            // accesses.
            testbus::recording = true;
            setCcr(kX | kZ);

            EXPECT_EQ(handlers()[op](op), c.cycles);
            EXPECT_EQ(OpcodeFamily, 75);
            // The unchecked set finishes the shift at the odd address and steps A2 as usual.
            if (odd && !installed()) {
                // The word at the odd address: $01 and the byte after it.
                EXPECT_EQ(regs.pc, kPc + length);
                EXPECT_EQ(regs.reg[10], c.mode == 7 ? 0 : c.a2After + 1);
                EXPECT_EQ(testbus::peek16(0x6000), 0x4002);
                EXPECT_EQ(testbus::peek8(0x6002), 0x00);
                EXPECT_EQ(last_op_for_exception_3, 0u);
                // The unchecked set writes before moving pc on, so the write is logged with pc
                // still at the opcode.
                EXPECT_EQ(testbus::log.back().pc, kPc) << "pc advanced after the write";
            } else if (odd) {
                // The installed set takes vector 3. It records the odd operand address, the
                // address of the next instruction and the opcode.
                EXPECT_EQ(regs.pc, vectorTarget(3));
                EXPECT_EQ(last_fault_for_exception_3, address);
                EXPECT_EQ(last_addr_for_exception_3, kPc + length);
                EXPECT_EQ(last_op_for_exception_3, op);
                // A2 is not stepped even for (A2)+ and -(A2), and memory and flags stay as they
                // were.
                EXPECT_EQ(regs.reg[10], base);  // never stepped
                EXPECT_EQ(testbus::peek16(0x6000), 0x4001);
                EXPECT_EQ(ccr(), kX | kZ);
            } else {
                EXPECT_EQ(regs.pc, kPc + length);
                EXPECT_EQ(regs.reg[10], c.mode == 7 ? 0 : c.a2After);
                EXPECT_EQ(testbus::peek16(0x6000), 0x8002);
                EXPECT_EQ(ccr(), kN);
                // Extension words, the read, then the write with pc past the
                // instruction.
                const auto &log = testbus::log;
                ASSERT_GE(log.size(), 2u);
                // The last two logged accesses are the operand read and the write. Any
                // extension-word fetches come before them.
                const auto &read = log[log.size() - 2], &write = log.back();
                EXPECT_FALSE(read.write);
                EXPECT_EQ(read.address, 0x6000u);
                EXPECT_EQ(read.size, 2);
                EXPECT_EQ(read.pc, kPc);
                EXPECT_TRUE(write.write);
                EXPECT_EQ(write.address, 0x6000u);
                EXPECT_EQ(write.value, 0x8002u);
                // The installed set moves pc past the instruction before the write. The unchecked
                // set writes first.
                EXPECT_EQ(write.pc, installed() ? kPc + length : kPc);
            }
        }
    }
}

TEST_F(ShiftTableTest, LineEHasAllItsRealHandlers)
{
    // 48 register groups (8 operations x 3 sizes x 2 count sources) and 56
    // memory groups (8 operations x 7 modes), each its generated handler.
    std::map<int, std::set<cpuop_func>> handlers;
    // This maps each line E mnemonic to the set of distinct handler functions behind its opcodes.
    // Illegal entries are skipped, so only handlers the table really uses are counted.
    for (uint32_t op = 0xE000; op < 0xF000; op++)
        if (cpuFunctionTable[op] != IllegalOpcode)
            handlers[table68k[op].mnemonic].insert(cpuFunctionTable[op]);
    // The register mnemonics run from i_ASR to i_ROXR, each with 3 sizes × 2 count sources = 6
    // handlers. The memory ones run from i_ASRW to i_ROXRW, each with one handler per addressing
    // mode.
    for (int m = i_ASR; m <= i_ROXR; m++)
        EXPECT_EQ(handlers[m].size(), 6u) << lookuptab[m].name;
    for (int m = i_ASRW; m <= i_ROXRW; m++)
        EXPECT_EQ(handlers[m].size(), 7u) << lookuptab[m].name;
    // 8 register and 8 memory mnemonics make 16, so no other mnemonic may appear in line E.
    EXPECT_EQ(handlers.size(), 16u);
    int rows = 0;
    // The table ends at the first row without a handler. Only line E rows are counted, and each
    // must be a generated handler.
    for (int row = 0; op_smalltbl_5_ff[row].handler; row++) {
        if ((op_smalltbl_5_ff[row].opcode >> 12) != 0xE)
            continue;
        rows++;
        expectGeneratedHandler(op_smalltbl_5_ff[row].opcode);
    }
    // 48 register groups plus 56 memory groups make 104 rows.
    EXPECT_EQ(rows, 104);
}

} // namespace
