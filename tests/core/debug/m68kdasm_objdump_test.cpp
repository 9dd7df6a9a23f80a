// The 68000 disassembler against Debian's m68k-linux-gnu-objdump over an
// assembled corpus of every 68000 instruction form (m68kdasm_corpus.s): both
// listings walked instruction by instruction, lengths equal everywhere, texts
// equal once objdump's is rewritten by the rules of objdump_rules.cpp.
#include <algorithm>
#include <set>
#include <utility>

#include "debug/cx_m68kdasm.h"
#include "debug/m68kdasm.h"
#include "tests/core/debug/objdump_rules.h"
#include "tests/support/content_helpers.h"
#include "tests/support/m68k_objdump.h"
#include "tests/support/test_paths.h"

namespace {

const char kDasmCorpusName[] = "m68kdasm_corpus";

std::string DasmCorpusPath()
{
    return std::string(testpaths::kM68kPrograms) + "/" + kDasmCorpusName + ".bin";
}

// Whether the six-bit effective-address field is one of the modes of `bit`
// (an EA mask bit), by the table's own acceptance rule.
bool DasmCorpusModeIs(uint32_t field, uint32_t bit)
{
    const m68kdasm_opcode probe = { nullptr, 0, 0, bit };
    return m68kdasm_row_accepts(&probe, field);
}

// The EA mask bit of a six-bit field, 0 for modes 7/5 to 7/7.
uint32_t DasmCorpusModeBit(uint32_t field)
{
    for (uint32_t bit = 0x800; bit; bit >>= 1)
        if (DasmCorpusModeIs(field, bit))
            return bit;
    return 0;
}

// What a word exercises of its 68000 form: the form's row and the source
// mode's bit; MOVE forms also count their destination mode (bit << 12).
std::vector<std::pair<int, uint32_t>> DasmCorpusKeys(uint32_t word)
{
    std::vector<std::pair<int, uint32_t>> keys;
    const m68kdasm_handler handler = g_instruction_table[word];
    for (int r = 0; r < M68KDASM_68000_ROWS; r++) {
        const m68kdasm_opcode &row = g_opcode_info[r];
        if (row.handler != handler || !m68kdasm_row_accepts(&row, word))
            continue;
        keys.push_back({ r, row.ea_mask ? DasmCorpusModeBit(word & 0x3F) : 0 });
        if (row.mask == 0xF000 && (word & 0xC000) == 0)  // MOVE
            keys.push_back({ r, DasmCorpusModeBit(((word >> 9) & 7) | ((word >> 3) & 0x38)) << 12 });
    }
    return keys;
}

std::vector<uint8_t> DasmLoadCorpus()
{
    return content_test::M68kProgram(kDasmCorpusName);
}

// Every form of the 68000 that some word reaches, with every mode it accepts
// (and every MOVE destination), appears in the corpus.
TEST(M68kDasmObjdump, CorpusCoversEveryFormAndMode)
{
    const std::vector<uint8_t> corpus = DasmLoadCorpus();
    if (corpus.empty())
        GTEST_SKIP() << DasmCorpusPath() << " was not assembled (m68k-linux-gnu-as missing); corpus check skipped";
    build_opcode_table();
    std::set<std::pair<int, uint32_t>> reachable;
    for (uint32_t word = 0; word < 0x10000; word++)
        for (const auto &key : DasmCorpusKeys(word))
            reachable.insert(key);
    std::set<std::pair<int, uint32_t>> covered;
    for (size_t at = 0; at + 2 <= corpus.size();) {
        char out[CX_DASM_TEXT_SIZE];
        const uint32_t length = cx_dasm_m68k_disassemble_raw(out, uint32_t(at), corpus.data() + at, nullptr,
                                                              CX_DASM_CPU_68000, corpus.size() - at);
        ASSERT_GE(length, 2u);
        for (const auto &key : DasmCorpusKeys(uint32_t(corpus[at] << 8 | corpus[at + 1])))
            covered.insert(key);
        at += length;
    }
    for (const auto &key : reachable) {
        if (covered.count(key))
            continue;
        uint32_t example = 0;
        for (uint32_t word = 0; word < 0x10000; word++) {
            const auto keys = DasmCorpusKeys(word);
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                example = word;
                break;
            }
        }
        ADD_FAILURE() << "the corpus lacks form row " << key.first << " with mode bits $" << std::hex << key.second
                      << " (for example the word $" << example << ")";
    }
}

// Both listings, at a load address near each end of the address space.
TEST(M68kDasmObjdump, ListingsAgree)
{
    const std::string objdump = FindM68kObjdump();
    if (objdump.empty())
        GTEST_SKIP() << "m68k-linux-gnu-objdump not installed (Debian package binutils-m68k-linux-gnu); comparison skipped";
    const std::vector<uint8_t> corpus = DasmLoadCorpus();
    if (corpus.empty())
        GTEST_SKIP() << DasmCorpusPath() << " was not assembled (m68k-linux-gnu-as missing); comparison skipped";
    for (uint32_t base : { 0x000000u, 0xFFFFF0u }) {
        std::vector<dasm_test::ObjdumpInsn> listing;
        std::string error;
        ASSERT_TRUE(dasm_test::objdumpListing(objdump, DasmCorpusPath(), base, &listing, &error)) << error;
        uint32_t ours = base;  // where our walk stands
        int failures = 0;
        for (const dasm_test::ObjdumpInsn &insn : listing) {
            ASSERT_EQ(insn.address, ours) << "the listings went out of step at $" << std::hex << insn.address;
            const size_t offset = insn.address - base;
            char out[CX_DASM_TEXT_SIZE];
            const uint32_t length = cx_dasm_m68k_disassemble_raw(out, insn.address, corpus.data() + offset, nullptr,
                                                                  CX_DASM_CPU_68000, corpus.size() - offset);
            const std::string expected = dasm_test::rewriteObjdump(insn);
            if (length != insn.bytes.size() || expected != out) {
                ADD_FAILURE() << "at $" << std::hex << insn.address << std::dec << ": ours " << length << " bytes \"" << out
                              << "\", objdump " << insn.bytes.size() << " bytes \"" << insn.text << "\" rewritten \""
                              << expected << "\"";
                if (++failures == 20)
                    FAIL() << "more differences not shown";
            }
            ours += length;
        }
        EXPECT_EQ(ours - base, corpus.size());
    }
}

}  // namespace
