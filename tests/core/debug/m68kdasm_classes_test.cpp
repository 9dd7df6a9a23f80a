// The 68000 disassembler's processor classes: the gate of every later form
// on every CPU type, the validity answer, the MOVEC control registers and
// the bit-field operands.
#include <stdio.h>

#include <map>

#include "debug/cx_m68kdasm.h"
#include "debug/m68kdasm.h"
#include "tests/core/debug/m68kdasm_helpers.h"

namespace {

using dasm_test::DasmRaw;

// The class bit of each CPU type 1 to 9.
const uint32_t kDasmTypeClass[10] = { 0, 0x01, 0x02, 0x04, 0x04, 0x08, 0x08, 0x10, 0x10, 0x10 };

// The first row of every handler.
std::map<m68kdasm_handler, int> DasmRowsByHandler()
{
    std::map<m68kdasm_handler, int> rows;
    for (int r = M68KDASM_ROWS - 1; r >= 0; r--)
        rows[g_opcode_info[r].handler] = r;
    return rows;
}

// The classes a row's form exists in, by where the row stands in the table:
// the 68000's and the 68851's forms everywhere, then the 68010 and later,
// the 68020 and later (CALLM and RTM the 68020 only), the FPU of the 68030
// and 68040, and the 68040's own forms.
uint32_t DasmRowClasses(int row)
{
    const m68kdasm_opcode &r = g_opcode_info[row];
    if (row < M68KDASM_68851_END)
        return 0x1F;
    if (row < M68KDASM_68010_END)
        return 0x1E;
    if (row < M68KDASM_68020_END)
        return r.match == 0x06C0 ? 0x04 : 0x1C;
    return r.match == 0xF200 ? 0x18 : 0x10;
}

bool DasmIsCoprocessorRow(int row)
{
    return row >= M68KDASM_68010_END && row < M68KDASM_68020_END && (g_opcode_info[row].match & 0xF000) == 0xF000;
}

std::string DasmGateText(uint32_t word)
{
    char text[32];
    if ((word & 0xF000) == 0xF000)
        snprintf(text, sizeof text, "dc.w    $%04x; opcode 1111", word);
    else
        snprintf(text, sizeof text, "dc.w $%04x; ILLEGAL", word);
    return text;
}

// A form of a class that is not selected prints as an undefined word of 2
// bytes: its gate comes before any further read. A selected one prints its
// own form.
TEST(M68kDasmClasses, LaterFormsAreGatedOnEveryType)
{
    build_opcode_table();
    const std::map<m68kdasm_handler, int> rows = DasmRowsByHandler();
    for (uint32_t type = 1; type <= 9; type++) {
        int failures = 0;
        for (uint32_t word = 0; word < 0x10000 && failures < 10; word++) {
            const int row = rows.at(g_instruction_table[word]);
            if (row < M68KDASM_68851_END)
                continue;
            uint32_t length = 0;
            const std::string text = DasmRaw({ uint16_t(word), 0x1234, 0x5678, 0x9ABC, 0xDEF0 }, 0x1000, &length, type);
            const bool selected = (DasmRowClasses(row) & kDasmTypeClass[type]) != 0;
            if (!selected && (length != 2 || text != DasmGateText(word))) {
                ADD_FAILURE() << "type " << type << std::hex << ", word $" << word << ": " << text << " (" << length << ")";
                failures++;
            } else if (selected && text.compare(0, 4, "dc.w") == 0) {
                ADD_FAILURE() << "type " << type << std::hex << ", word $" << word << " is gated: " << text;
                failures++;
            }
        }
    }
}

// The validity answer of every word on every CPU type, by the class of its
// form; unknown CPU types answer 0.
TEST(M68kDasmClasses, ValidityByCpuType)
{
    build_opcode_table();
    const std::map<m68kdasm_handler, int> rows = DasmRowsByHandler();
    int checked[2] = { 0, 0 };
    for (uint32_t word = 0; word < 0x10000; word++) {
        const m68kdasm_handler handler = g_instruction_table[word];
        const int row = rows.at(handler);
        const m68kdasm_opcode &form = g_opcode_info[row];
        const bool callm_rtm = row >= M68KDASM_68010_END && row < M68KDASM_68020_END && form.match == 0x06C0;
        const bool pflush = form.match == 0xF500;
        const bool cache_or_move16 = row >= M68KDASM_68020_END && form.match != 0xF200 && !pflush;
        for (uint32_t type = 1; type <= 9; type++) {
            int expected = 1;
            if (handler == d68000_illegal)
                expected = 0;
            else if (row >= M68KDASM_68851_END && row < M68KDASM_68010_END && type == 1)
                expected = 0;
            else if (row >= M68KDASM_68010_END && row < M68KDASM_68020_END && type <= 2)
                expected = 0;
            else if (cache_or_move16 && type <= 6)
                expected = 0;
            else if (DasmIsCoprocessorRow(row) || pflush)
                expected = 0;
            else if (callm_rtm)
                expected = type == 3 || type == 4;
            checked[expected]++;
            ASSERT_EQ(cx_dasm_m68k_is_valid_instruction(word, type), expected)
                << "type " << type << std::hex << ", word $" << word << " (row " << std::dec << row << ")";
        }
        ASSERT_EQ(cx_dasm_m68k_is_valid_instruction(word | 0xABCD0000u, 4), cx_dasm_m68k_is_valid_instruction(word, 4));
        for (uint32_t type : { 0u, 10u, 0xFFFFFFFFu })
            ASSERT_EQ(cx_dasm_m68k_is_valid_instruction(word, type), 0) << type;
    }
    EXPECT_GT(checked[0], 0);
    EXPECT_GT(checked[1], 0);
    // Named words: MOVEC, EXTB.L, CALLM, RTM, CPUSHA, MOVE16, cpGEN, PFLUSH.
    struct Probe
    {
        uint16_t word;
        const char *validFor;  // CPU types 1 to 9
    };
    const Probe probes[] = {
        { 0x4E71, "111111111" }, { 0x4AFC, "000000000" }, { 0x4E7A, "011111111" }, { 0x49C0, "001111111" },
        { 0x06D0, "001100000" }, { 0x06C9, "001100000" }, { 0xF4F8, "000000111" }, { 0xF620, "000000111" },
        { 0xFA00, "000000000" }, { 0xF500, "000000000" }, { 0xF000, "111111111" },
    };
    for (const Probe &p : probes)
        for (uint32_t type = 1; type <= 9; type++)
            EXPECT_EQ(cx_dasm_m68k_is_valid_instruction(p.word, type), p.validFor[type - 1] - '0')
                << std::hex << p.word << " type " << std::dec << type;
}

// MOVEC names each control register with the classes that have it; an
// unknown number prints in hex with "?". Bit 0 of the opcode turns the
// direction round.
TEST(M68kDasmClasses, MovecControlRegisters)
{
    struct Register
    {
        uint16_t number;
        const char *name;
        const char *note;
    };
    const Register registers[] = {
        { 0x000, "SFC", "1+" },  { 0x001, "DFC", "1+" },   { 0x002, "CACR", "2+" }, { 0x003, "TC", "4+" },
        { 0x004, "ITT0", "4+" }, { 0x005, "ITT1", "4+" },  { 0x006, "DTT0", "4+" }, { 0x007, "DTT1", "4+" },
        { 0x800, "USP", "1+" },  { 0x801, "VBR", "1+" },   { 0x802, "CAAR", "2,3" }, { 0x803, "MSP", "2+" },
        { 0x804, "ISP", "2+" },  { 0x805, "MMUSR", "4+" }, { 0x806, "URP", "4+" },  { 0x807, "SRP", "4+" },
        { 0x008, "$8", "?" },    { 0x808, "$808", "?" },   { 0xFFF, "$fff", "?" },
    };
    char expected[64];
    for (const Register &r : registers) {
        uint32_t length = 0;
        snprintf(expected, sizeof expected, "movec %s, D3; (%s)", r.name, r.note);
        EXPECT_EQ(DasmRaw({ 0x4E7A, uint16_t(0x3000 | r.number) }, 0x1000, &length, 2), expected);
        EXPECT_EQ(length, 4u);
        snprintf(expected, sizeof expected, "movec A5, %s; (%s)", r.name, r.note);
        EXPECT_EQ(DasmRaw({ 0x4E7B, uint16_t(0xD000 | r.number) }, 0x1000, &length, 9), expected);
    }
}

// Bit-field offsets and widths, each a number or a data register; a width
// field of 0 is 32.
TEST(M68kDasmClasses, BitFieldOperands)
{
    struct Field
    {
        uint16_t ext;
        const char *field;
    };
    const Field fields[] = {
        { 0x0000, "{0:32}" }, { 0x0001, "{0:1}" },  { 0x001F, "{0:31}" },  { 0x07C0, "{31:32}" },
        { 0x0045, "{1:5}" },  { 0x0800, "{D0:32}" }, { 0x09C0, "{D7:32}" }, { 0x0020, "{0:D0}" },
        { 0x0027, "{0:D7}" }, { 0x0FE7, "{D7:D7}" }, { 0x0838, "{D0:D0}" },
    };
    char expected[64];
    for (const Field &f : fields) {
        uint32_t length = 0;
        snprintf(expected, sizeof expected, "bftst   D1 %s; (2+)", f.field);
        EXPECT_EQ(DasmRaw({ 0xE8C1, f.ext }, 0x1000, &length, 4), expected) << std::hex << f.ext;
        snprintf(expected, sizeof expected, "bfffo   (A2) %s, D4; (2+)", f.field);
        EXPECT_EQ(DasmRaw({ 0xEDD2, uint16_t(0x4000 | f.ext) }, 0x1000, &length, 7), expected) << std::hex << f.ext;
        EXPECT_EQ(length, 4u);
    }
}

}  // namespace
