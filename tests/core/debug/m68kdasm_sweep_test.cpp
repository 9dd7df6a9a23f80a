// All 65,536 opcode words through the 68000 disassembler (CPU type 1) and
// Debian's m68k-linux-gnu-objdump: the length of every word's instruction
// must agree, over a few fixed patterns of extension words, apart from the
// word classes listed in kLengthDifferences; and every word objdump calls
// undefined must print as one of our undefined lines or a 68851 form.
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "debug/cx_m68kdasm.h"
#include "debug/m68kdasm.h"
#include "tests/core/debug/objdump_rules.h"
#include "tests/support/content_helpers.h"
#include "tests/support/m68k_objdump.h"

namespace {

using content_test::Format;

// Every word stands in a slot of its own: the word, the eight words of an
// extension pattern, then NOPs. The longest 68000 instruction (22 bytes)
// fits, and what objdump decodes after the first instruction runs out in
// the NOPs, so its linear sweep is back in step at the next slot.
constexpr uint32_t kSweepSlot = 24;
constexpr int kSweepPatternWords = 8;

struct SweepPattern
{
    const char *name;
    uint16_t words[kSweepPatternWords];
};

// Zeros (brief extension words, zero displacements), full-format extension
// words with a word displacement, and -2 (negative displacements, full
// format with long displacements).
const SweepPattern kSweepPatterns[] = {
    { "0000 0000", { 0, 0, 0, 0, 0, 0, 0, 0 } },
    { "0120 0010", { 0x0120, 0x0010, 0x0120, 0x0010, 0x0120, 0x0010, 0x0120, 0x0010 } },
    { "FFFE FFFE", { 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE } },
};

// A class of opcode words on which the lengths differ on purpose: 16 bits
// from bit 15 (0, 1 or . for either; blanks ignored).
struct LengthDifference
{
    const char *pattern;
    const char *why;
};

// objdump, asked for the 68000, still decodes the 68851 and 68881 forms. We
// decode the 68851 group (F000-F0FF, but for cpTRAPcc) in every class by
// its own rules, and print every other form of a later class as an
// undefined word of 2 bytes in 68000 mode. The first entry a word matches
// explains it.
const LengthDifference kLengthDifferences[] = {
    { "1111 0000 00.. ....",
      "68851 PMOVE/PLOAD/PVALID/PFLUSHR/PTEST: we decode them in every class and consume the extension word and the "
      "operand's words; objdump needs the 68851 for them and prints .short (2 bytes)" },
    { "1111 0000 0111 101.",
      "F07A/F07B: our cpTRAPcc.W/.L, a form of the 68020 and later, undefined here; objdump PTRAPcc with its operand" },
    { "1111 0000 0111 1100", "F07C: our cpTRAPcc, undefined here; objdump PTRAPcc with its condition word" },
    { "1111 0000 0100 1...",
      "PDBcc: we take the condition from bits 0-3 of the condition word; objdump finds bits 4-5 set (conditions 16 "
      "to 63 are undefined) and prints .short" },
    { "1111 0000 01.. ....",
      "F040-F07F: we print \"MMU 001 group\" and read nothing further; objdump PScc with its condition word and "
      "operand" },
    { "1111 0000 1.01 ....",
      "PBcc with bit 4 of the condition set: we take the condition from bits 0-3 and read the displacement; objdump "
      "treats conditions 16 to 63 as undefined (.short)" },
    { "1111 0000 1.1. ....", "PBcc with bit 5 of the condition set: as above" },
    { "1111 0001 0... ....",
      "cpSAVE/cpRESTORE of coprocessor 0: forms of the 68020 and later, undefined here; objdump 68851 "
      "PSAVE/PRESTORE with the operand's words" },
    { "1111 001. .... ....",
      "coprocessor 1, the FPU: we gate it to the 68030 and 68040 classes (and cpGEN and the other coprocessor forms "
      "to the 68020 and later); objdump decodes the 68881 forms" },
    { "0100 1010 1111 1101", "4AFD: undefined for us; objdump's SWBEG switch-table marker with its operand" },
};

// With the pattern FFFE every indexed operand's extension word is FFFE: full
// format with base and index suppressed, a long base displacement and I/IS
// 110, a reserved combination with IS set. We read no outer displacement
// for it ((ext AND 0x47) is not below 0x44), objdump reads a word: each such
// operand is 2 bytes longer for objdump, exactly.
const char kReservedFullFormatPattern[] = "FFFE FFFE";

// The indexed operands (mode 6 or PC with index) of the word's 68000 form:
// its operand field, and a MOVE's destination.
int SweepIndexedOperands(uint32_t word)
{
    const m68kdasm_handler handler = g_instruction_table[word];
    int row = 0;
    while (row < M68KDASM_68000_ROWS && g_opcode_info[row].handler != handler)
        row++;
    if (row == M68KDASM_68000_ROWS || g_opcode_info[row].ea_mask == 0)
        return 0;
    int count = ((word >> 3) & 7) == 6 || (word & 0x3F) == 0x3B;
    if (g_opcode_info[row].mask == 0xF000 && ((word >> 6) & 7) == 6)  // MOVE to (d8,An,Xn)
        count++;
    return count;
}

// One pattern's image, its file and objdump's first instruction of every slot.
struct SweepRun
{
    std::vector<uint8_t> image;
    std::string path;
    std::vector<dasm_test::ObjdumpInsn> first;  // by slot
    int rerun = 0;                              // slots objdump's sweep did not start at
};

class M68kDasmSweep : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        objdump_ = FindM68kObjdump();
        if (objdump_.empty())
            return;
        for (const SweepPattern &pattern : kSweepPatterns) {
            SweepRun run;
            error_ = Sweep(pattern, &run);
            if (!error_.empty())
                return;
            runs_.push_back(std::move(run));
        }
    }

    static void TearDownTestSuite()
    {
        for (const SweepRun &run : runs_)
            unlink(run.path.c_str());
        runs_.clear();
    }

    void SetUp() override
    {
        if (objdump_.empty())
            GTEST_SKIP() << "m68k-linux-gnu-objdump not installed (Debian package binutils-m68k-linux-gnu); sweep skipped";
        ASSERT_EQ(error_, "");
        build_opcode_table();
    }

    static std::string WriteImage(const SweepPattern &pattern, SweepRun *run)
    {
        run->image.assign(size_t(0x10000) * kSweepSlot, 0);
        for (uint32_t word = 0; word < 0x10000; word++) {
            uint8_t *slot = &run->image[word * kSweepSlot];
            std::vector<uint16_t> words = { uint16_t(word) };
            words.insert(words.end(), pattern.words, pattern.words + kSweepPatternWords);
            while (words.size() * 2 < kSweepSlot)
                words.push_back(0x4E71);
            for (size_t i = 0; i < words.size(); i++) {
                slot[i * 2] = uint8_t(words[i] >> 8);
                slot[i * 2 + 1] = uint8_t(words[i]);
            }
        }
        const char *tmp = getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-dasm-sweep-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0)
            return "cannot create " + path;
        run->path = path;
        const bool written = write(fd, run->image.data(), run->image.size()) == ssize_t(run->image.size());
        close(fd);
        return written ? "" : "cannot write " + path;
    }

    // objdump's linear sweep over the whole image; a slot it did not start
    // an instruction at is disassembled again on its own.
    static std::string Sweep(const SweepPattern &pattern, SweepRun *run)
    {
        std::string error = WriteImage(pattern, run);
        if (!error.empty())
            return error;
        std::vector<dasm_test::ObjdumpInsn> listing;
        if (!dasm_test::objdumpListing(objdump_, run->path, 0, &listing, &error))
            return error;
        run->first.assign(0x10000, {});
        std::vector<bool> found(0x10000, false);
        for (dasm_test::ObjdumpInsn &insn : listing) {
            if (insn.address % kSweepSlot == 0 && insn.address / kSweepSlot < 0x10000) {
                found[insn.address / kSweepSlot] = true;
                run->first[insn.address / kSweepSlot] = std::move(insn);
            }
        }
        for (uint32_t word = 0; word < 0x10000; word++) {
            if (found[word])
                continue;
            if (!SweepSlotAlone(run->path, word, &run->first[word], &error))
                return error;
            run->rerun++;
        }
        return "";
    }

    static bool SweepSlotAlone(const std::string &path, uint32_t word, dasm_test::ObjdumpInsn *out, std::string *error)
    {
        std::vector<dasm_test::ObjdumpInsn> listing;
        const uint32_t at = word * kSweepSlot;
        if (!dasm_test::objdumpListing(objdump_, path, 0, &listing, error, at, at + kSweepSlot))
            return false;
        if (listing.empty() || listing[0].address != at) {
            *error = Format("objdump gave no instruction at $%x", at);
            return false;
        }
        *out = listing[0];
        return true;
    }

    static uint32_t Ours(const SweepRun &run, uint32_t word, std::string *text)
    {
        char out[CX_DASM_TEXT_SIZE] = "";
        const uint32_t at = word * kSweepSlot;
        const uint32_t length =
            cx_dasm_m68k_disassemble_raw(out, at, &run.image[at], nullptr, CX_DASM_CPU_68000, kSweepSlot);
        *text = out;
        return length;
    }

    static std::string objdump_;
    static std::string error_;
    static std::vector<SweepRun> runs_;
};

std::string M68kDasmSweep::objdump_;
std::string M68kDasmSweep::error_;
std::vector<SweepRun> M68kDasmSweep::runs_;

TEST_F(M68kDasmSweep, LengthsAgreeOnEveryWord)
{
    std::map<size_t, int> hits;
    int failures = 0;
    int reservedFullFormat = 0;
    for (size_t p = 0; p < runs_.size(); p++) {
        const SweepRun &run = runs_[p];
        for (uint32_t word = 0; word < 0x10000; word++) {
            const dasm_test::ObjdumpInsn &theirs = run.first[word];
            std::string ours;
            const uint32_t length = Ours(run, word, &ours);
            if (length == theirs.bytes.size())
                continue;
            const int indexed = SweepIndexedOperands(word);
            if (kSweepPatterns[p].name == std::string(kReservedFullFormatPattern) && indexed > 0 &&
                theirs.bytes.size() == length + 2 * indexed) {
                reservedFullFormat++;
                continue;
            }
            size_t rule = 0;
            while (rule < std::size(kLengthDifferences) &&
                   !OpcodePatternMatches(kLengthDifferences[rule].pattern, word))
                rule++;
            if (rule < std::size(kLengthDifferences)) {
                hits[rule]++;
                continue;
            }
            if (failures++ < 40)
                ADD_FAILURE() << Format("word $%04x, pattern %s: ours %u bytes \"%s\", objdump %zu bytes \"%s\"", word,
                                        kSweepPatterns[p].name, length, ours.c_str(), theirs.bytes.size(),
                                        theirs.text.c_str());
        }
        printf("  pattern %s: %d slot(s) disassembled again on their own\n", kSweepPatterns[p].name, run.rerun);
    }
    EXPECT_EQ(failures, 0);
    printf("  %6d  indexed operands with the reserved full-format extension word FFFE\n", reservedFullFormat);
    EXPECT_GT(reservedFullFormat, 0);
    // A listed class that no longer differs is stale: it would hide a fault.
    for (size_t rule = 0; rule < std::size(kLengthDifferences); rule++) {
        printf("  %6d  %s\n", hits[rule], kLengthDifferences[rule].pattern);
        EXPECT_GT(hits[rule], 0) << "no word differs any more in " << kLengthDifferences[rule].pattern;
    }
}

// What objdump calls undefined is undefined for us too, or a 68851 form.
TEST_F(M68kDasmSweep, UndefinedWordsAreOursToo)
{
    int failures = 0;
    int undefined = 0;
    for (size_t p = 0; p < runs_.size(); p++) {
        const SweepRun &run = runs_[p];
        for (uint32_t word = 0; word < 0x10000; word++) {
            if (run.first[word].text.compare(0, 6, ".short") != 0)
                continue;
            undefined++;
            std::string ours;
            Ours(run, word, &ours);
            const bool undefinedLine = ours == Format("dc.w $%04x; ILLEGAL", word) ||
                                       ours == Format("dc.w    $%04x; opcode 1010", word) ||
                                       ours == Format("dc.w    $%04x; opcode 1111", word);
            int row = 0;
            while (row < M68KDASM_ROWS && g_opcode_info[row].handler != g_instruction_table[word])
                row++;
            const bool mmu = row >= M68KDASM_68000_ROWS && row < M68KDASM_68851_END;
            if (!undefinedLine && !mmu && failures++ < 40)
                ADD_FAILURE() << Format("word $%04x, pattern %s: objdump \"%s\", ours \"%s\"", word,
                                        kSweepPatterns[p].name, run.first[word].text.c_str(), ours.c_str());
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(undefined, 0);
}

// A slot disassembled on its own gives what the linear sweep gave there.
TEST_F(M68kDasmSweep, SlotAloneMatchesTheSweep)
{
    const SweepRun &run = runs_[0];
    for (uint32_t word : { 0x0000u, 0x21FCu, 0x4E71u, 0xF048u, 0xFFFFu }) {
        dasm_test::ObjdumpInsn alone;
        std::string error;
        ASSERT_TRUE(SweepSlotAlone(run.path, word, &alone, &error)) << error;
        EXPECT_EQ(alone.bytes, run.first[word].bytes) << std::hex << word;
        EXPECT_EQ(alone.text, run.first[word].text) << std::hex << word;
    }
}

}  // namespace
