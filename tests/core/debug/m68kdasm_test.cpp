// The 68000 disassembler: texts and lengths of instruction words, register
// lists, the entry points' contracts, the instruction table's build and reads
// kept inside the caller's bytes.
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <initializer_list>

#include "debug/cx_m68kdasm.h"
#include "debug/m68kdasm.h"

namespace {

struct DasmCase
{
    std::vector<uint16_t> words;
    uint32_t address;
    const char *text;  // exactly, every blank included
    uint32_t length;
};

std::vector<uint8_t> DasmBytes(const std::vector<uint16_t> &words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

std::string DasmRaw(const std::vector<uint16_t> &words, uint32_t address, uint32_t *length,
                    uint32_t cpuType = CX_DASM_CPU_68000)
{
    const std::vector<uint8_t> bytes = DasmBytes(words);
    char out[CX_DASM_TEXT_SIZE] = "";
    *length = cx_dasm_m68k_disassemble_raw(out, address, bytes.data(), nullptr, cpuType, bytes.size());
    return out;
}

const DasmCase kDasmCases[] = {
    { { 0x4E71 }, 0x1000, "nop", 2 },
    { { 0x21FC, 0x1234, 0x5678, 0xFFFF }, 0x1000, "move.l  #$12345678, $ffff.w", 8 },
    { { 0x303C, 0x8000 }, 0x1000, "move.w  #$8000, D0", 4 },
    { { 0x123C, 0xFF80 }, 0x1000, "move.b  #$80, D1", 4 },
    { { 0x3228, 0x8000 }, 0x1000, "move.w  (-$8000,A0), D1", 4 },
    { { 0x3230, 0x1204 }, 0x1000, "move.w  ($4,A0,D1.w*2), D1", 4 },
    { { 0x3230, 0x1080 }, 0x1000, "move.w  (-$80,A0,D1.w), D1", 4 },
    { { 0x3230, 0x9800 }, 0x1000, "move.w  (A0,A1.l), D1", 4 },
    { { 0x3238, 0x8000 }, 0x1000, "move.w  $8000.w, D1", 4 },
    { { 0x323A, 0xFFF0 }, 0x1000, "move.w  (-$10,PC), D1; ($ff2)", 4 },
    { { 0x323B, 0x10FC }, 0x1000, "move.w  (-$4,PC,D1.w), D1", 4 },
    { { 0x4AFC }, 0x1000, "dc.w $4afc; ILLEGAL", 2 },
    { { 0x4E7B, 0x0801 }, 0x1000, "dc.w $4e7b; ILLEGAL", 2 },       // MOVEC needs the 68010
    { { 0x0CBC, 0x8000, 0x0000 }, 0x1000, "dc.w $0cbc; ILLEGAL", 2 },  // no immediate destination
    { { 0x4A3A, 0x0010 }, 0x1000, "dc.w $4a3a; ILLEGAL", 2 },       // TST (d16,PC) needs the 68020
    { { 0x49C0 }, 0x1000, "dc.w $49c0; ILLEGAL", 2 },               // EXTB.L needs the 68020
    { { 0x60FF }, 0x1000, "dc.w $60ff; ILLEGAL", 2 },               // the 32-bit branch
    { { 0x6EFF }, 0x1000, "dc.w $6eff; ILLEGAL", 2 },
    { { 0xA000 }, 0x1000, "dc.w    $a000; opcode 1010", 2 },
    { { 0xF200 }, 0x1000, "dc.w    $f200; opcode 1111", 2 },
    { { 0xFFFF }, 0x1000, "dc.w    $ffff; opcode 1111", 2 },
    { { 0x6002 }, 0x1000, "bra     $1004", 2 },
    { { 0x6600, 0xFFF0 }, 0x1000, "bne     $ff2", 4 },
    { { 0x50C8, 0xFFFE }, 0x1000, "dbt     D0, $1000", 4 },
    { { 0x51C8, 0xFFFE }, 0x1000, "dbra    D0, $1000", 4 },
    { { 0x57C0 }, 0x1000, "seq     D0", 2 },
    { { 0x50C0 }, 0x1000, "st      D0", 2 },
    { { 0x7080 }, 0x1000, "moveq   #-$80, D0", 2 },
    { { 0xE148 }, 0x1000, "lsl.w   #8, D0", 2 },
    { { 0xE268 }, 0x1000, "lsr.w   D1, D0", 2 },
    { { 0xE5D0 }, 0x1000, "roxl.w  (A0)", 2 },
    { { 0x0C40, 0x8000 }, 0x1000, "cmpi.w  #-$8000, D0", 4 },
    { { 0x0600, 0xFF80 }, 0x1000, "addi.b  #-$80, D0", 4 },
    { { 0x0480, 0x8000, 0x0000 }, 0x1000, "subi.l  #-$80000000, D0", 6 },
    { { 0x0040, 0xFFF0 }, 0x1000, "ori.w   #$fff0, D0", 4 },
    { { 0x003C, 0x0010 }, 0x1000, "ori     #$10, CCR", 4 },
    { { 0x027C, 0xF8FF }, 0x1000, "andi    #$f8ff, SR", 4 },
    { { 0x4E56, 0xFFF0 }, 0x1000, "link    A6, #-$10", 4 },
    { { 0x4E72, 0x2700 }, 0x1000, "stop    #$2700", 4 },
    { { 0x0188, 0x0010 }, 0x1000, "movep.w D0, ($10,A0)", 4 },
    { { 0x0148, 0xFFF0 }, 0x1000, "movep.l ($fff0,A0), D0", 4 },
    { { 0x4E4F }, 0x1000, "trap    #$f", 2 },
    { { 0xC189 }, 0x1000, "exg     D0, A1", 2 },
    { { 0xC109 }, 0x1000, "abcd    -(A1), -(A0)", 2 },
    { { 0xB308 }, 0x1000, "cmpm.b  (A0)+, (A1)+", 2 },
    { { 0x5048 }, 0x1000, "addq.w  #8, A0", 2 },
    { { 0x013C, 0x0012 }, 0x1000, "btst    D0, #$12", 4 },
    { { 0x0839, 0x0007, 0x00FC, 0x0000 }, 0x1000, "btst    #$7, $fc0000.l", 8 },
    { { 0x4E60 }, 0x1000, "move    A0, USP", 2 },
    { { 0x44FC, 0x0003 }, 0x1000, "move    #$3, CCR", 4 },
    { { 0x4CDF, 0x0000 }, 0x1000, "movem.l (A7)+, ", 4 },  // ends in a blank: the empty list
    { { 0x48E7, 0x0001 }, 0x1000, "movem.l A7, -(A7)", 4 },
    { { 0x48E7, 0xFFFE }, 0x1000, "movem.l D0-D7/A0-A6, -(A7)", 4 },
    { { 0x4CDF, 0x7FFF }, 0x1000, "movem.l (A7)+, D0-D7/A0-A6", 4 },
    { { 0x4EFA, 0xFFF0 }, 0x000000, "jmp     (-$10,PC); ($fffffff2)", 4 },
    { { 0x0000, 0x0000 }, 0x1000, "ori.b   #$0, D0", 4 },
    { { 0x6000, 0xFFF0 }, 0x000000, "bra     $fffffff2", 4 },
    { { 0x6000, 0x0020 }, 0xFFFFF0, "bra     $1000012", 4 },
    { { 0x60F0 }, 0x000000, "bra     $fffffff2", 2 },
    // full extension words, read in every processor class
    { { 0x3030, 0x0120, 0x0010 }, 0x1000, "move.w  ($10,A0,D0.w), D0", 6 },
    { { 0x3030, 0x0121, 0x0010 }, 0x1000, "move.w  ([$10,A0,D0.w]), D0", 6 },
    { { 0x3030, 0x0125, 0x0010 }, 0x1000, "move.w  ([$10,A0],D0.w), D0", 6 },
    { { 0x3030, 0x01A0, 0x0010 }, 0x1000, "move.w  ($10,D0.w), D0", 6 },
    { { 0x3030, 0x01C4 }, 0x1000, "move.w  0, D0", 4 },
    { { 0x3030, 0x01C0 }, 0x1000, "move.w  0, D0", 4 },
    { { 0x3030, 0x0133, 0x0001, 0x2345, 0x0005, 0x6789 }, 0x1000, "move.w  ([$12345,A0,D0.w],$56789), D0", 12 },
    { { 0x3030, 0x01E2, 0xFFF0, 0x0010 }, 0x1000, "move.w  ([-$10],$10), D0", 8 },
    { { 0x3030, 0x0152, 0x0004 }, 0x1000, "move.w  ([A0],$4), D0", 6 },
    { { 0x303B, 0x0125, 0x8000 }, 0x1000, "move.w  ([-$8000,PC],D0.w), D0", 6 },
    // the longest line: a MOVE between two full-format operands, 22 bytes
    { { 0x31B0, 0x8F33, 0x8000, 0x0000, 0x8000, 0x0000, 0x8F33, 0x8000, 0x0000, 0x8000, 0x0000 }, 0x1000,
      "move.w  ([-$80000000,A0,A0.l*8],-$80000000), ([-$80000000,A0,A0.l*8],-$80000000)", 22 },
    // register lists
    { { 0x4890, 0x8181 }, 0x1000, "movem.w D0/D7/A0/A7, (A0)", 4 },
    { { 0x4CD0, 0x01FF }, 0x1000, "movem.l (A0), D0-D7/A0", 4 },
    { { 0x48A7, 0xC0C0 }, 0x1000, "movem.w D0-D1/A0-A1, -(A7)", 4 },
    { { 0x4C98, 0x5555 }, 0x1000, "movem.w (A0)+, D0/D2/D4/D6/A0/A2/A4/A6", 4 },
    { { 0x48B8, 0x0180, 0x1234 }, 0x1000, "movem.w D7/A0, $1234.w", 6 },  // no run from D7 into A0
};

TEST(M68kDasm, EdgeTable)
{
    for (const DasmCase &c : kDasmCases) {
        uint32_t length = 0;
        const std::string text = DasmRaw(c.words, c.address, &length);
        EXPECT_EQ(text, c.text) << "words at $" << std::hex << c.address << " starting " << c.words[0];
        EXPECT_EQ(length, c.length) << text;
    }
}

// The debugger's entry point: cut texts, the 2-to-10 length rule, no output.
TEST(M68kDasm, DebuggerEntryPoint)
{
    const std::vector<uint8_t> longest = DasmBytes({ 0x3030, 0x0133, 0x0001, 0x2345, 0x0005, 0x6789 });
    char text[128];
    EXPECT_EQ(cx_m68k_disasm(longest.data(), 0x1000, text, sizeof text, longest.size()), 2);
    EXPECT_STREQ(text, "move.w  ([$12345,A0,D0.w],$56789), D0");

    const std::vector<uint8_t> move = DasmBytes({ 0x303C, 0x8000 });
    memset(text, 'x', sizeof text);
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, 8, move.size()), 4);
    EXPECT_STREQ(text, "move.w ");
    EXPECT_EQ(text[8], 'x');
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, 1, move.size()), 4);
    EXPECT_STREQ(text, "");

    memset(text, 'x', sizeof text);
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, 0, move.size()), 2);
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, -5, move.size()), 2);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, nullptr, 64, move.size()), 2);

    // The address is taken AND $FFFFFF: the branch target counts from $000002.
    const std::vector<uint8_t> branch = DasmBytes({ 0x6000, 0xFFF0 });
    EXPECT_EQ(cx_m68k_disasm(branch.data(), 0xFF000000, text, sizeof text, branch.size()), 4);
    EXPECT_STREQ(text, "bra     $fffffff2");
}

// Bytes past the caller's read as zero and still count in the length.
TEST(M68kDasm, MissingBytesReadAsZero)
{
    const std::vector<uint8_t> start = DasmBytes({ 0x3030, 0x0133 });
    char text[128];
    EXPECT_EQ(cx_m68k_disasm(start.data(), 0x1000, text, sizeof text, start.size()), 2);  // 12 bytes: over 10
    EXPECT_STREQ(text, "move.w  ([A0,D0.w]), D0");
    char out[CX_DASM_TEXT_SIZE];
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, start.data(), nullptr, CX_DASM_CPU_68000, start.size()), 12u);
    EXPECT_STREQ(out, "move.w  ([A0,D0.w]), D0");
    const std::vector<uint8_t> imm = DasmBytes({ 0x21FC, 0x1234 });
    EXPECT_EQ(cx_m68k_disasm(imm.data(), 0x1000, text, sizeof text, imm.size()), 8);
    EXPECT_STREQ(text, "move.l  #$12340000, $0.w");
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, nullptr, nullptr, CX_DASM_CPU_68000, 0), 4u);
    EXPECT_STREQ(out, "ori.b   #$0, D0");
}

// Two bytes at the very end of readable memory: the further words of the
// instruction are read from the disassembler's own zero-filled copy (a stray
// read would fault on the page behind them).
TEST(M68kDasm, ReadsStayInsideTheCallersBytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    uint8_t *map = static_cast<uint8_t *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(map + page, page, PROT_NONE), 0);
    uint8_t *bytes = map + page - 2;
    bytes[0] = 0x31;  // MOVE.W between two full-format operands
    bytes[1] = 0xB0;
    char text[128];
    EXPECT_EQ(cx_m68k_disasm(bytes, 0x1000, text, sizeof text, 2), 6);
    EXPECT_STREQ(text, "move.w  (A0,D0.w), (A0,D0.w)");
    char out[CX_DASM_TEXT_SIZE];
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, bytes, nullptr, CX_DASM_CPU_68000, 2), 6u);
    bytes[0] = 0x21;  // MOVE.L #imm, $xxxx.w: 8 bytes
    bytes[1] = 0xFC;
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, bytes, nullptr, CX_DASM_CPU_68000, 2), 8u);
    EXPECT_STREQ(out, "move.l  #$0, $0.w");
    munmap(map, 2 * page);
}

// The memory readers read nothing here: every address reads as 0000 0000.
TEST(M68kDasm, NonRawEntriesReadZeros)
{
    char out[CX_DASM_TEXT_SIZE] = "";
    for (uint32_t type = 1; type <= 9; type++) {
        EXPECT_EQ(cx_dasm_m68k_disassemble(out, 0x802000 + type * 2, type), 4u) << type;
        EXPECT_STREQ(out, "ori.b   #$0, D0");
        EXPECT_STREQ(cx_dasm_m68ki_disassemble_quick(0x1000, type), "ori.b   #$0, D0");
    }
}

TEST(M68kDasm, UnknownCpuTypeWritesNothing)
{
    const std::vector<uint8_t> nop = DasmBytes({ 0x4E71 });
    for (uint32_t type : { 0u, 10u, 0xFFFFFFFFu }) {
        char out[CX_DASM_TEXT_SIZE] = "untouched";
        EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, nop.data(), nullptr, type, nop.size()), 0u);
        EXPECT_STREQ(out, "untouched");
        EXPECT_EQ(cx_dasm_m68k_disassemble(out, 0x1000, type), 0u);
        EXPECT_STREQ(out, "untouched");
        cx_dasm_m68ki_disassemble_quick(0x1000, CX_DASM_CPU_68000);
        EXPECT_STREQ(cx_dasm_m68ki_disassemble_quick(0x1000, type), "");
    }
}

// The table: every word gets one handler, and no word is claimed by two
// forms of equal mask bit count, so the sort order never decides.
TEST(M68kDasm, TableBuild)
{
    build_opcode_table();
    EXPECT_EQ(m68kdasm_first_ambiguous_word(), -1);
    int rows = 0;
    while (g_opcode_info[rows].handler)
        rows++;
    EXPECT_EQ(rows, M68KDASM_ROWS);
    size_t illegal = 0;
    for (uint32_t word = 0; word < 0x10000; word++) {
        ASSERT_NE(g_instruction_table[word], nullptr) << word;
        bool accepted = false;
        for (int r = 0; r < rows; r++)
            if (m68kdasm_row_accepts(&g_opcode_info[r], word)) {
                accepted = true;
                break;
            }
        // Words no form accepts get d68000_illegal, and only they (besides
        // the ILLEGAL instruction's own row).
        if (g_instruction_table[word] == d68000_illegal) {
            illegal++;
            EXPECT_TRUE(!accepted || word == 0x4AFC) << std::hex << word;
        } else {
            EXPECT_TRUE(accepted) << std::hex << word;
        }
    }
    EXPECT_GT(illegal, 0u);
    EXPECT_EQ(g_instruction_table[0x4AFC], d68000_illegal);
    EXPECT_EQ(g_instruction_table[0x0CBC], d68000_illegal);
}

// The rules a form's acceptance rests on: the MOVE destination, modes 7/5 to
// 7/7, an EA mask of 0.
TEST(M68kDasm, RowAcceptance)
{
    struct Probe
    {
        uint16_t word;
        const char *text;
    };
    const Probe probes[] = {
        { 0x3240, "movea.w D0, A1" },        // MOVE to An is MOVEA
        { 0x31C0, "move.w  D0, $0.w" },      // mode 7/0 is a destination
        { 0x33C0, "move.w  D0, $0.l" },      // mode 7/1 too
        { 0x35C0, "dc.w $35c0; ILLEGAL" },   // mode 7/2 is not
        { 0x3FC0, "dc.w $3fc0; ILLEGAL" },   // nor 7/7
        { 0x303D, "dc.w $303d; ILLEGAL" },   // source mode 7/5
        { 0x303F, "dc.w $303f; ILLEGAL" },   // source mode 7/7
        { 0x1008, "dc.w $1008; ILLEGAL" },   // MOVE.B from An
        { 0x4E6F, "move    USP, A7" },       // EA mask 0: any register field
    };
    for (const Probe &p : probes) {
        uint32_t length = 0;
        EXPECT_EQ(DasmRaw({ p.word, 0, 0, 0 }, 0x1000, &length), p.text);
    }
}

}  // namespace
