// Runs the 68000 single-instruction vectors through the real handlers on the
// flat test bus. Each vector sets the registers and memory, runs exactly one
// instruction and compares registers, SR, PC, memory and cycles with the
// recorded result, except where vector_rules.txt names an expected
// difference. Vectors whose opcode maps to no handler are counted as not yet
// handled; there must be none. The installed set runs every vector; the
// unchecked set runs every vector whose opcode reaches it (not the line A and
// line F opcodes, which IllegalOpcode takes before any handler set) but not
// those whose transactions hold an address error, which only the installed
// set takes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/core/m68k/handler_fixture.h"
#include "tests/core/m68k/vector_rules.h"
#include "tests/core/m68k/vectors.h"
#include "tests/support/test_paths.h"

namespace {

using vectors::Rule;
using VTest = vectors::Test;

std::string envOr(const char *name, const std::string &fallback)
{
    const char *v = getenv(name);
    return v && *v ? v : fallback;
}

std::vector<std::string> vectorFiles(const std::string &dir)
{
    std::vector<std::string> stems;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return stems;
    const std::string ext = ".json.bin";
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
            stems.push_back(n.substr(0, n.size() - ext.size()));
    }
    closedir(d);
    std::sort(stems.begin(), stems.end());
    return stems;
}

struct Counts {
    size_t passed = 0, failed = 0, excluded = 0, unhandled = 0, reported = 0;
    size_t notRun = 0;  // unchecked set: line A and F opcodes, address errors
    std::map<std::string, size_t> byRule;
};

class Runner {
public:
    Runner(std::vector<Rule> &rules, m68ktest::HandlerTable table) : rules_(rules), table_(table)
    {
        m68ktest::ensureRealTable();
        handlers_ = m68ktest::tableOf(table);
        verbose_ = !envOr("CORVANE_VECTOR_VERBOSE", "").empty();
    }

    void runFile(const std::string &stem, const std::vector<VTest> &tests, Counts &c)
    {
        for (size_t i = 0; i < tests.size(); i++)
            runOne(stem, i, tests[i], c);
    }

private:
    void runOne(const std::string &stem, size_t index, const VTest &t, Counts &c)
    {
        const uint32_t pc = (t.initial.pc - 4) & 0xFFFFFF;
        const uint16_t op = t.initial.prefetch[0];
        if (table_ == m68ktest::HandlerTable::Unchecked && (handlers_[op] == IllegalOpcode || t.hasAddressError())) {
            c.notRun++;
            return;
        }
        if (!hasHandler(op)) {
            c.unhandled++;
            return;
        }

        // Which rules apply, strongest action first.
        bool exclude = false, vector3 = false, noCycles = false, reportOnly = false, stoppedPc = false;
        int cyclesDelta = 0;
        uint16_t srMask = 0x271F;
        std::string ruleNames;
        for (Rule &r : rules_) {
            if (!r.matches(stem, t))
                continue;
            r.applied++;
            ruleNames += (ruleNames.empty() ? "" : ",") + r.name;
            exclude |= r.exclude;
            vector3 |= r.vector3Only;
            noCycles |= r.noCycles;
            reportOnly |= r.reportOnly;
            stoppedPc |= r.stoppedPc;
            cyclesDelta += r.cyclesDelta;
            srMask &= uint16_t(~r.ignoreSr);
        }
        auto countExcluded = [&] {
            c.excluded++;
            c.byRule[ruleNames]++;
        };
        if (exclude) {
            countExcluded();
            return;
        }

        load(t, pc);
        int32_t cycles = handlers_[op](op);
        MakeSR();

        std::string diff = vector3 ? compareVector3() : compare(t, cycles, noCycles, cyclesDelta, srMask, stoppedPc);
        clear(t);

        if (diff.empty()) {
            if (vector3 || reportOnly)
                countExcluded();
            else
                c.passed++;
            return;
        }
        if (reportOnly) {
            countExcluded();
            c.reported++;
        } else {
            c.failed++;
        }
        if (verbose_ || c.failed + c.reported <= 3)
            printf("  %s #%zu \"%s\"%s: %s\n", stem.c_str(), index, t.name.c_str(),
                   reportOnly ? " (reported only)" : "", diff.c_str());
    }

    // A generated handler, or IllegalOpcode for lines A and F, which it runs
    // as their own exceptions.
    bool hasHandler(uint16_t op) const
    {
        const cpuop_func f = handlers_[op];
        return f && (f != IllegalOpcode || (op & 0xF000) == 0xA000 || (op & 0xF000) == 0xF000);
    }

    void load(const VTest &t, uint32_t pc)
    {
        const auto &s = t.initial;
        bool haveIr = false, haveIrc = false;
        for (const auto &w : s.ram) {
            testbus::poke16(w.first, w.second);
            haveIr |= (w.first & 0xFFFFFF) == pc;
            haveIrc |= (w.first & 0xFFFFFF) == ((pc + 2) & 0xFFFFFF);
        }
        if (!haveIr)
            testbus::poke16(pc, s.prefetch[0]);
        if (!haveIrc)
            testbus::poke16(pc + 2, s.prefetch[1]);
        extra_ = {pc, (pc + 2) & 0xFFFFFF};

        memset(&regs, 0, sizeof regs);
        for (int i = 0; i < 8; i++)
            regs.reg[i] = s.d[i];
        for (int i = 0; i < 7; i++)
            regs.reg[8 + i] = s.a[i];
        regs.supervisorBit = (s.sr >> 13) & 1;
        regs.reg[15] = regs.supervisorBit ? s.ssp : s.usp;
        regs.userSp = s.usp;
        regs.superSp = s.ssp;
        regs.srImage = uint16_t(s.sr);
        MakeFromSR();
        regs.pc = pc;

        testbus::log.clear();
        testbus::recording = true;
    }

    // Returns memory to zeros: the words the vector listed and every byte the
    // instruction wrote.
    void clear(const VTest &t)
    {
        testbus::recording = false;
        for (const auto &w : t.initial.ram)
            testbus::poke16(w.first, 0);
        for (uint32_t a : extra_)
            testbus::poke16(a, 0);
        for (const auto &a : testbus::log)
            if (a.write)
                for (uint32_t i = 0; i < a.size; i++)
                    testbus::poke8(a.address + i, 0);
        testbus::log.clear();
    }

    static std::string compareVector3()
    {
        std::ostringstream o;
        uint32_t handler = testbus::peek32(3 * 4) & 0xFFFFFF;
        if ((regs.pc & 0xFFFFFF) != handler)
            o << "address-error vector not taken (pc $" << std::hex << regs.pc << ", vector 3 $" << handler << ") ";
        if (!regs.supervisorBit)
            o << "not in supervisor mode ";
        return o.str();
    }

    static std::string compare(const VTest &t, int32_t cycles, bool noCycles, int cyclesDelta, uint16_t srMask,
                               bool stoppedPc)
    {
        const auto &f = t.final;
        std::ostringstream o;
        o << std::hex;
        auto reg = [&](const char *name, uint32_t got, uint32_t want) {
            if (got != want)
                o << name << " $" << got << " want $" << want << "; ";
        };
        static const char *dn[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
        static const char *an[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
        for (int i = 0; i < 8; i++)
            reg(dn[i], regs.reg[i], f.d[i]);
        for (int i = 0; i < 7; i++)
            reg(an[i], regs.reg[8 + i], f.a[i]);
        uint32_t usp = regs.supervisorBit ? regs.userSp : regs.reg[15];
        uint32_t ssp = regs.supervisorBit ? regs.reg[15] : regs.superSp;
        reg("USP", usp, f.usp);
        reg("SSP", ssp, f.ssp);
        reg("SR", regs.srImage & srMask, f.sr & srMask);
        if (stoppedPc)
            reg("PC", regs.pc & 0xFFFFFF, f.pc & 0xFFFFFF);
        else
            reg("PC+4", (regs.pc + 4) & 0xFFFFFF, f.pc & 0xFFFFFF);
        // The SR word of an exception frame sits at the final supervisor SP;
        // bits the rules leave out are left out there too.
        const uint32_t frameSr = vectors::endsInException(t) ? f.ssp & 0xFFFFFF : 0xFFFFFFFFu;
        for (const auto &w : f.ram) {
            uint16_t got = testbus::peek16(w.first);
            uint16_t mask = (w.first & 0xFFFFFF) == frameSr ? srMask | uint16_t(~0x271F) : 0xFFFF;
            if ((got & mask) != (w.second & mask))
                o << "mem[$" << w.first << "] $" << got << " want $" << w.second << "; ";
        }
        if (!noCycles && uint32_t(cycles) != t.totalCycles + cyclesDelta)
            o << std::dec << "cycles " << cycles << " want " << t.totalCycles + cyclesDelta << "; ";
        return o.str();
    }

    std::vector<Rule> &rules_;
    m68ktest::HandlerTable table_;
    const cpuop_func *handlers_;
    std::vector<uint32_t> extra_;
    bool verbose_ = false;
};

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(M68kVectorRules, ParsesTheCommittedFile)
{
    std::vector<Rule> rules;
    std::string err;
    ASSERT_TRUE(vectors::parseRules(readText(testpaths::kVectorRules), rules, err)) << err;
    EXPECT_GE(rules.size(), 6u);
}

TEST(M68kVectorRules, MalformedLinesNameTheLine)
{
    const struct {
        const char *text;
        const char *expect;
    } cases[] = {
        {"a | * | always | exclude\n", "line 1: expected 5 fields"},
        {"# c\n\na | * | sometimes | exclude | w\n", "line 3: unknown condition 'sometimes'"},
        {"a | * | always | explode | w\n", "line 1: unknown action 'explode'"},
        {"a | * | opcode 00FF | exclude | w\n", "line 1: unknown condition"},
        {"a | * | opcode 1FFFF 1 | exclude | w\n", "line 1: unknown condition"},
        {"a | * | always | cycles 0 | w\n", "line 1: unknown action 'cycles 0'"},
        {" | * | always | exclude | w\n", "line 1: a rule needs a name"},
        {"a |  | always | exclude | w\n", "line 1: no files named"},
    };
    for (const auto &c : cases) {
        std::vector<Rule> rules;
        std::string err;
        EXPECT_FALSE(vectors::parseRules(c.text, rules, err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(M68kVectorRules, ConditionsSelectTheirVectors)
{
    std::vector<Rule> rules;
    std::string err;
    ASSERT_TRUE(vectors::parseRules("r | Bcc BSR | opcode 00FF 00FF & trace | cycles -4, ignore-sr 1F | w\n", rules, err))
        << err;
    const Rule &r = rules[0];
    EXPECT_EQ(r.cyclesDelta, -4);
    EXPECT_EQ(r.ignoreSr, 0x1F);
    VTest t{};
    t.initial.prefetch[0] = 0x67FF;
    t.initial.sr = 0xA700;
    EXPECT_TRUE(r.matches("Bcc", t));
    EXPECT_FALSE(r.matches("MOVE.w", t));
    t.initial.sr = 0x2700;
    EXPECT_FALSE(r.matches("Bcc", t));
    t.initial.sr = 0xA700;
    t.initial.prefetch[0] = 0x6700;
    EXPECT_FALSE(r.matches("BSR", t));
}

TEST(M68kVectorRules, ExceptionEndingIsReadFromTheVectorTable)
{
    VTest t{};
    t.initial.ram = {{4 * 4, 0x0001}, {4 * 4 + 2, 0x2000}, {47 * 4, 0x0000}, {47 * 4 + 2, 0x8000}};
    t.final.sr = 0x2700;
    t.final.pc = 0x12004;  // handler of vector 4, plus the prefetch
    EXPECT_TRUE(vectors::endsInException(t));
    t.final.pc = 0x8004;   // vector 47 (TRAP #15)
    EXPECT_TRUE(vectors::endsInException(t));
    t.final.sr = 0x0700;   // user mode: no exception ends there
    EXPECT_FALSE(vectors::endsInException(t));
    t.final.sr = 0x2700;
    t.final.pc = 0x12006;
    EXPECT_FALSE(vectors::endsInException(t));
}

// The vector files to run (all, or those CORVANE_VECTOR_FILES names), and
// the rules; empty when the vectors are missing.
std::vector<std::string> chosenFiles(const std::string &dir)
{
    std::vector<std::string> files = vectorFiles(dir);
    const std::string only = envOr("CORVANE_VECTOR_FILES", "");
    if (!only.empty()) {
        std::istringstream in(only);
        std::set<std::string> wanted{std::istream_iterator<std::string>(in), {}};
        files.erase(std::remove_if(files.begin(), files.end(), [&](const std::string &f) { return !wanted.count(f); }),
                    files.end());
    }
    return files;
}

// Runs every file through the runner, printing a line per file that ran
// anything; returns the totals and the names of malformed files.
Counts runFiles(Runner &runner, const std::string &dir, const std::vector<std::string> &files,
                std::vector<std::string> &broken)
{
    Counts total;
    for (const auto &stem : files) {
        std::string ferr;
        auto tests = vectors::readFile(dir + "/" + stem + ".json.bin", ferr);
        if (!ferr.empty()) {
            printf("%s: stopped: %s\n", stem.c_str(), ferr.c_str());
            broken.push_back(stem);
        }
        testbus::reset();
        Counts c;
        runner.runFile(stem, tests, c);
        if (c.notRun < tests.size()) {
            printf("%s: %zu passed, %zu failed, %zu excluded, %zu not yet handled", stem.c_str(), c.passed,
                   c.failed, c.excluded, c.unhandled);
            for (const auto &r : c.byRule)
                printf(" [%s: %zu]", r.first.c_str(), r.second);
            if (c.reported)
                printf(" (%zu reported failures)", c.reported);
            if (c.notRun)
                printf(" (%zu not run)", c.notRun);
            printf("\n");
        }
        total.passed += c.passed;
        total.failed += c.failed;
        total.excluded += c.excluded;
        total.unhandled += c.unhandled;
        total.notRun += c.notRun;
    }
    return total;
}

// The vector directory, the committed rules and the files to run; skipped
// when the vectors are missing.
class M68kVectors : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = vectors::directory();
        struct stat st;
        if (stat(dir_.c_str(), &st) != 0)
            GTEST_SKIP() << "68000 test vectors not found at " << dir_;
        std::string err;
        ASSERT_TRUE(vectors::parseRules(readText(testpaths::kVectorRules), rules_, err)) << err;
        files_ = chosenFiles(dir_);
        ASSERT_FALSE(files_.empty()) << "no vector files in " << dir_;
    }

    // Runs the files through one handler set; no failed, unhandled or
    // malformed vector is allowed.
    Counts runAll(m68ktest::HandlerTable table)
    {
        Runner runner(rules_, table);
        std::vector<std::string> broken;
        const Counts total = runFiles(runner, dir_, files_, broken);
        EXPECT_EQ(total.failed, 0u);
        EXPECT_EQ(total.unhandled, 0u);
        EXPECT_TRUE(broken.empty()) << "malformed vector files: " << broken.size();
        return total;
    }

    std::string dir_;
    std::vector<Rule> rules_;
    std::vector<std::string> files_;
};

} // namespace

TEST_F(M68kVectors, AllFiles)
{
    const Counts total = runAll(m68ktest::HandlerTable::Installed);
    if (envOr("CORVANE_VECTOR_FILES", "").empty())
        for (const Rule &r : rules_)
            if (!r.note && r.applied == 0)
                printf("stale rule: %s (applied to no vector)\n", r.name.c_str());
    printf("m68000 vectors: %zu passed, %zu failed, %zu excluded, %zu not yet handled\n", total.passed, total.failed,
           total.excluded, total.unhandled);
    fflush(stdout);
}

// The same vectors through the unchecked set, bound into its own table,
// under the same rules; only the installed run reports stale rules.
TEST_F(M68kVectors, UncheckedSet)
{
    const Counts total = runAll(m68ktest::HandlerTable::Unchecked);
    printf("m68000 vectors, unchecked set: %zu passed, %zu failed, %zu excluded, %zu not yet handled, %zu not run\n",
           total.passed, total.failed, total.excluded, total.unhandled, total.notRun);
    fflush(stdout);
    if (envOr("CORVANE_VECTOR_FILES", "").empty()) {
        EXPECT_GT(total.passed, 20000u) << "the vectors did not run";
    }
}
