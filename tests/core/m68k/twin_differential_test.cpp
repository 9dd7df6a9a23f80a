// The two handler sets against each other. For every one of the 1580
// groups, random members of the group (random register fields) run on
// random states: registers, flags, interrupt mask, user or supervisor mode,
// extension words and memory. The installed handler and its unchecked twin
// start from copies of one state and must agree in everything: registers,
// flags, memory, OpcodeFamily, CurrentInstrCycles, BusCyclePenalty, the
// exception-3 globals, the cycles returned and the final pc. Their bus logs
// must agree access for access but in the one thing that tells the sets
// apart: the pc an instruction's own writes see, the instruction's own
// address in the unchecked set and the next instruction's in the installed
// set, which changes pc before it writes. BSR, JSR and MOVEP to memory write
// before changing pc in both sets; the installed LINK pushes, and then reads
// its displacement, with pc already 2 past the instruction.
//
// A state whose word or long operand would lie at an odd address, whose
// branch or jump would go to an odd target (where the installed set takes an
// address error, with or without an access), or whose operands would touch
// the instruction's own words, is drawn again.
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/m68k/handler_fixture.h"

using namespace m68ktest;

namespace {

constexpr int kDrawsPerGroup = 32;
constexpr int kAttemptsPerGroup = 16 * kDrawsPerGroup;
constexpr uint32_t kInstrBytes = 12;  // the opcode and five extension words

class Rng {
public:
    explicit Rng(uint32_t seed) : g_(seed) {}
    uint32_t next() { return uint32_t(g_()); }
    uint32_t below(uint32_t n) { return next() % n; }

    // A data value: one time in four a value at an edge of the operations
    // (zero divisors, sign bits, shift counts past the width, carries).
    uint32_t data()
    {
        static const uint32_t edges[] = { 0, 1, 2, 7, 0x1F, 0x20, 0x3F, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                          0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFF8000, 0xFFFFFFFF };
        return below(4) == 0 ? edges[below(sizeof edges / sizeof edges[0])] : next();
    }

    // An address register: in RAM away from the vectors, the instruction and
    // the top of the address space; odd one time in four (byte operands).
    uint32_t address()
    {
        const uint32_t a = (0x100000 + below(0xE00000)) & ~1u;
        return below(4) == 0 ? a | 1 : a;
    }

private:
    std::mt19937 g_;
};

// What one handler run left behind.
struct Outcome {
    M68KRegs regs;
    int32_t cycles, family, instrCycles, busPenalty;
    uint32_t fault3, addr3;
    uint16_t op3;
    std::vector<testbus::Access> log;
    std::map<uint32_t, uint8_t> written;  // final byte of every byte written
    std::map<uint32_t, uint8_t> before;   // and its value before the run
};

bool isVectorTarget(uint32_t pc)
{
    return pc >= vectorTarget(2) && pc <= vectorTarget(63) && (pc & 0xFF) == 0;
}

bool instructionWord(const testbus::Access &a, uint32_t pc)
{
    return !a.write && a.address >= pc + 2 && a.address + a.size <= pc + kInstrBytes;
}

class TwinDifferentialTest : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        Rng fill(0x68000);
        for (uint32_t a = 0; a < testbus::kSize; a += 4)
            testbus::poke32(a, fill.next());
        pointVectorsAtTargets(63);
        for (uint32_t op = 0; op < 65536; op++) {
            const instr &e = table68k[op];
            if (e.mnemonic != i_ILLEGAL && e.cpuLevel == 0)
                members_[leaderOf(op)].push_back(op);
        }
    }

    void TearDown() override { testbus::onAccess = nullptr; }

    // Runs one handler from the state and puts memory back as it was.
    static Outcome run(cpuop_func handler, uint32_t opcode, const M68KRegs &start)
    {
        Outcome o{};
        std::vector<std::pair<uint32_t, uint8_t>> undo;
        testbus::onAccess = [&undo](const testbus::Access &a) {
            if (a.write)
                for (uint32_t i = 0; i < a.size; i++) {
                    const uint32_t at = (a.address + i) & (testbus::kSize - 1);
                    undo.push_back({ at, testbus::peek8(at) });
                }
        };
        regs = start;
        pfCount = 0;
        resetHandlerGlobals();
        testbus::log.clear();
        testbus::recording = true;
        o.cycles = handler(opcode);
        testbus::recording = false;
        testbus::onAccess = nullptr;

        o.regs = regs;
        o.family = OpcodeFamily;
        o.instrCycles = CurrentInstrCycles;
        o.busPenalty = BusCyclePenalty;
        o.fault3 = last_fault_for_exception_3;
        o.addr3 = last_addr_for_exception_3;
        o.op3 = last_op_for_exception_3;
        o.log = testbus::log;
        for (const auto &[at, old] : undo) {
            o.written[at] = testbus::peek8(at);
            o.before.insert({ at, old });  // the first write's old value
        }
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            testbus::poke8(it->first, it->second);
        return o;
    }

    // A state the installed set runs without an address error, with operands
    // away from the instruction's words.
    static bool usable(const Outcome &o)
    {
        if (o.regs.pc & 1)
            return false;  // a jump to an odd target
        for (const testbus::Access &a : o.log) {
            if (a.size > 1 && (a.address & 1))
                return false;
            if (instructionWord(a, kPc))
                continue;
            if (a.address < kPc + kInstrBytes + 16 && a.address + a.size > kPc - 16)
                return false;
        }
        return true;
    }

    static M68KRegs randomState(Rng &r, bool supervisor)
    {
        M68KRegs s{};
        for (int i = 0; i < 8; i++)
            s.reg[i] = r.data();
        for (int i = 8; i < 16; i++)
            s.reg[i] = r.address();
        s.reg[15] &= ~1u;  // the active stack pointer stays even
        s.userSp = r.address() & ~1u;
        s.superSp = r.address() & ~1u;
        s.supervisorBit = supervisor;
        s.irqMask = int32_t(r.below(8));
        s.xFlag = r.below(2);
        s.nFlag = r.below(2);
        s.zFlag = r.below(2);
        s.vFlag = r.below(2);
        s.cFlag = r.below(2);
        s.pc = kPc;
        regs = s;
        MakeSR();
        s.srImage = regs.srImage;
        return s;
    }

    static std::string describe(uint32_t opcode, const M68KRegs &s)
    {
        std::ostringstream o;
        o << std::hex << "opcode $" << opcode << " words";
        for (uint32_t i = 0; i < kInstrBytes; i += 2)
            o << " " << testbus::peek16(kPc + i);
        o << "; D";
        for (int i = 0; i < 8; i++)
            o << " " << s.reg[i];
        o << "; A";
        for (int i = 8; i < 16; i++)
            o << " " << s.reg[i];
        o << "; usp " << s.userSp << " ssp " << s.superSp << " S " << int(s.supervisorBit) << " mask "
          << s.irqMask << " XNZVC " << s.xFlag << s.nFlag << s.zFlag << s.vFlag << s.cFlag;
        return o.str();
    }

    // Everything but the pc of the instruction's own writes; empty when the
    // two runs agree.
    std::string differences(const Outcome &in, const Outcome &un, int mnemonic)
    {
        std::ostringstream o;
        o << std::hex;
        auto field = [&](const char *name, uint64_t installed, uint64_t unchecked) {
            if (installed != unchecked)
                o << name << ": installed $" << installed << ", unchecked $" << unchecked << "; ";
        };
        auto expect = [&](const std::string &name, uint64_t want, uint64_t got) {
            if (want != got)
                o << name << ": $" << got << ", expected $" << want << "; ";
        };
        const M68KRegs &a = in.regs, &b = un.regs;
        static const char *const names[16] = { "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                               "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7" };
        for (int i = 0; i < 16; i++)
            field(names[i], a.reg[i], b.reg[i]);
        field("USP", a.userSp, b.userSp);
        field("SSP", a.superSp, b.superSp);
        field("SR image", a.srImage, b.srImage);
        field("S", a.supervisorBit, b.supervisorBit);
        field("stopped", a.haltedByStop, b.haltedByStop);
        field("mask", uint32_t(a.irqMask), uint32_t(b.irqMask));
        field("irq level", uint32_t(a.irqLevel), uint32_t(b.irqLevel));
        field("X", a.xFlag, b.xFlag);
        field("N", a.nFlag, b.nFlag);
        field("Z", a.zFlag, b.zFlag);
        field("V", a.vFlag, b.vFlag);
        field("C", a.cFlag, b.cFlag);
        field("pc", a.pc, b.pc);
        field("special flags", a.specialFlags, b.specialFlags);
        field("slice", uint32_t(a.sliceRemaining), uint32_t(b.sliceRemaining));
        field("irq cycles owed", uint32_t(a.irqCyclesOwed), uint32_t(b.irqCyclesOwed));
        field("cycles", uint32_t(in.cycles), uint32_t(un.cycles));
        field("OpcodeFamily", uint32_t(in.family), uint32_t(un.family));
        field("CurrentInstrCycles", uint32_t(in.instrCycles), uint32_t(un.instrCycles));
        field("BusCyclePenalty", uint32_t(in.busPenalty), uint32_t(un.busPenalty));
        field("exception-3 address", in.fault3, un.fault3);
        field("exception-3 pc", in.addr3, un.addr3);
        field("exception-3 opcode", in.op3, un.op3);

        // Memory: every byte either run wrote, as each run left it.
        std::map<uint32_t, uint8_t> original = in.before;
        original.insert(un.before.begin(), un.before.end());
        for (const auto &[at, old] : original) {
            const uint8_t x = in.written.count(at) ? in.written.at(at) : old;
            const uint8_t y = un.written.count(at) ? un.written.at(at) : old;
            field(("memory at $" + hex(at)).c_str(), x, y);
        }

        // The bus logs, pc included.
        if (in.log.size() != un.log.size()) {
            o << "bus accesses: installed " << std::dec << in.log.size() << ", unchecked " << un.log.size() << "; ";
            return o.str();
        }
        const bool exception = isVectorTarget(un.regs.pc);
        for (size_t i = 0; i < in.log.size(); i++) {
            const testbus::Access &x = in.log[i], &y = un.log[i];
            const std::string at = "access " + std::to_string(i) + " ";
            field((at + "address").c_str(), x.address, y.address);
            field((at + "size").c_str(), x.size, y.size);
            field((at + "write").c_str(), x.write, y.write);
            field((at + "value").c_str(), x.value, y.value);
            if (exception) {
                // Exception processing stacks and jumps alike in both sets.
                field((at + "pc").c_str(), x.pc, y.pc);
                continue;
            }
            expect(at + "pc, unchecked set", kPc, y.pc);
            expect(at + (x.write ? "write pc" : "pc") + ", installed set", installedPc(mnemonic, x, in.regs.pc), x.pc);
            if (x.write)
                pcDifferences_ += x.pc != y.pc;
        }
        return o.str();
    }

    // The pc the installed handler shows at one of its own accesses: the
    // instruction's address while it reads, the next instruction's (its
    // final pc) while it writes, but for the instructions that write before
    // changing pc and for LINK, which moves pc by 2 before its push.
    static uint32_t installedPc(int mnemonic, const testbus::Access &a, uint32_t finalPc)
    {
        switch (mnemonic) {
        case i_LINK: return kPc + 2;
        case i_BSR: case i_JSR: case i_MVPRM: return kPc;
        default: return a.write ? finalPc : kPc;
        }
    }

    static std::string hex(uint32_t v)
    {
        std::ostringstream o;
        o << std::hex << v;
        return o.str();
    }

    std::map<uint32_t, std::vector<uint32_t>> members_;  // group leader -> its opcodes
    int pcDifferences_ = 0;
};

TEST_F(TwinDifferentialTest, EveryGroupAgreesOnRandomStates)
{
    const cpuop_func *unchecked = uncheckedTable();
    int groups = 0, runs = 0, exceptions = 0;
    for (size_t n = 0; op_smalltbl_5_ff[n].handler; n++) {
        const uint32_t leader = op_smalltbl_5_ff[n].opcode;
        groups++;
        const std::vector<uint32_t> &members = members_.at(leader);
        Rng r(leader * 2654435761u + 1);
        int accepted = 0, attempts = 0;
        while (accepted < kDrawsPerGroup && attempts < kAttemptsPerGroup) {
            attempts++;
            const uint32_t opcode = members[r.below(uint32_t(members.size()))];
            testbus::poke16(kPc, uint16_t(opcode));
            for (uint32_t i = 2; i < kInstrBytes; i += 2)
                testbus::poke16(kPc + i, uint16_t(r.data()));
            const M68KRegs start = randomState(r, accepted % 2 == 0);

            const Outcome un = run(unchecked[opcode], opcode, start);
            if (!usable(un))
                continue;
            const Outcome in = run(cpuFunctionTable[opcode], opcode, start);
            if (in.regs.pc == vectorTarget(3) && un.regs.pc != vectorTarget(3))
                continue;  // an odd address the installed set tests without an access (MOVEM, empty mask)
            accepted++;
            runs++;
            exceptions += isVectorTarget(un.regs.pc);
            const std::string diff = differences(in, un, table68k[opcode].mnemonic);
            if (!diff.empty()) {
                ADD_FAILURE() << describe(opcode, start) << "\n  " << diff;
                break;  // one report per group
            }
        }
        if (!HasFailure()) {
            EXPECT_EQ(accepted, kDrawsPerGroup) << std::hex << "group $" << leader << ": too few usable states";
        }
    }
    printf("%d groups, %d runs of each set, %d ending in an exception, %d writes seen at different pcs\n", groups,
           runs, exceptions, pcDifferences_);
    EXPECT_EQ(groups, 1580);
    EXPECT_GT(exceptions, 0);
    EXPECT_GT(pcDifferences_, 0);
}

} // namespace
