// The 68000 disassembler's decoder. Each instruction word indexes a table of
// handlers built once from the form rows below; a handler reads the further
// words the instruction stores and prints one line into a fixed buffer.
#include "debug/m68kdasm.h"

#include <assert.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "debug/cx_m68kdasm.h"

// One handler per 16-bit opcode word, filled by build_opcode_table. disassemble calls the entry
// for the fetched word directly, so every entry point builds the table first when g_initialized is
// still false.
m68kdasm_handler g_instruction_table[0x10000];

// ---------------------------------------------------------------------------
// Per-call state

enum { SIZE_BYTE = 0, SIZE_WORD = 1, SIZE_LONG = 2 };

#define RAW_COPY_SIZE 32  // more than the longest instruction (22 bytes)
// Size of the buffer that cx_dasm_m68ki_disassemble_quick returns; write_text cuts longer text to
// 111 characters.
#define QUICK_TEXT_SIZE 112

static uint32_t g_cpu_ir;        // the instruction word
static uint32_t g_cpu_pc;        // address of the next word to read
static uint32_t g_cpu_type;      // one bit per processor class
static uint32_t g_address_mask;  // applied to addresses given to the readers
static const uint8_t *g_rawop;   // the raw call's bytes (null outside one)
static uint32_t g_rawbasepc;     // address of g_rawop[0]
static char g_dasm_str[100];     // main text
static char g_helper_str[128];   // comment text, written by (d16,PC) operands
static char g_ea_str[2][64];     // two operand texts used in turn
// Picks which of the two g_ea_str buffers the next operand text goes into. Alternating lets a
// handler hold a source and a destination text at once, as MOVE does.
static int g_ea_next;
static char g_quick_str[QUICK_TEXT_SIZE];
// Set at the end of build_opcode_table; the entry points test it so the table is built on first
// use only.
static bool g_initialized;

// Condition names indexed by the four-bit field in bits 8-11. Codes 0 and 1 are true and false, so
// with_condition("db") can give "dbt" or "dbf".
static const char *const g_cc[16] = { "t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                      "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le" };
// A three-bit quick field of 0 stands for 8, so ADDQ, SUBQ and the immediate shift counts run from
// 1 to 8.
static const uint32_t g_3bit_qdata_table[8] = { 8, 1, 2, 3, 4, 5, 6, 7 };
// Size suffix letters, indexed by SIZE_BYTE, SIZE_WORD and SIZE_LONG.
static const char g_size_char[3] = { 'b', 'w', 'l' };
// Bit-field widths: 0 means 32.
static const uint32_t g_5bit_data_table[32] = { 32, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31 };
// 68851 conditions and registers.
static const char *const g_mmucond[16] = { "bs", "bc", "ls", "lc", "ss", "sc", "as", "ac",
                                           "ws", "wc", "is", "ic", "gs", "gc", "cs", "cc" };
// Indexed by bits 10-12 of the command word in d68851_p000.
static const char *const g_mmuregs[8] = { "tc", "drp", "srp", "crp", "cal", "val", "sccr", "acr" };
// Coprocessor conditions; the upper half is undefined.
static const char *const g_cpcc[64] = {
    "f",  "eq",  "ogt", "oge", "olt",  "ole", "ogl", "or",  "un", "ueq", "ugt", "uge", "ult", "ule", "ne",  "t",
    "sf", "seq", "gt",  "ge",  "lt",   "le",  "gl",  "gle", "ngle", "ngl", "nle", "nlt", "nge", "ngt", "sne", "st",
    "?",  "?",   "?",   "?",   "?",    "?",   "?",   "?",   "?",  "?",   "?",   "?",   "?",   "?",   "?",   "?",
    "?",  "?",   "?",   "?",   "?",    "?",   "?",   "?",   "?",  "?",   "?",   "?",   "?",   "?",   "?",   "?",
};

// ---------------------------------------------------------------------------
// Reading further words

static uint32_t raw_byte(uint32_t address)
{
    // The offset is unsigned, so an address below g_rawbasepc wraps to a huge value. That address,
    // and any 32 or more bytes past the base, reads as 0, so a raw decode never reads outside the
    // copy.
    const uint32_t offset = address - g_rawbasepc;
    return offset < RAW_COPY_SIZE ? g_rawop[offset] : 0;
}

static uint32_t read_imm_16(void)
{
    // The cursor moves past the word before it is returned. At the end g_cpu_pc - pc is the
    // instruction's length in bytes.
    const uint32_t a = g_cpu_pc;
    g_cpu_pc += 2;
    // Inside a raw call the bytes come from the copy, big-endian. Otherwise the word comes through
    // cx_dasm_read_16 at the masked address, so a 24-bit class wraps addresses past $FFFFFF.
    if (g_rawop)
        return raw_byte(a) << 8 | raw_byte(a + 1);
    return cx_dasm_read_16(a & g_address_mask) & 0xFFFF;
}

// A byte immediate is the low byte of its word.
static uint32_t read_imm_8(void)
{
    // A byte immediate fills a whole extension word, so it uses 2 bytes of the stream, not 1.
    return read_imm_16() & 0xFF;
}

static uint32_t read_imm_32(void)
{
    const uint32_t a = g_cpu_pc;
    // A long uses two words, high word first; both raw and bus reads follow that order.
    g_cpu_pc += 4;
    if (g_rawop)
        return raw_byte(a) << 24 | raw_byte(a + 1) << 16 | raw_byte(a + 2) << 8 | raw_byte(a + 3);
    return cx_dasm_read_32(a & g_address_mask);
}

static uint32_t read_imm(int size)
{
    return size == SIZE_BYTE ? read_imm_8() : size == SIZE_WORD ? read_imm_16() : read_imm_32();
}

// ---------------------------------------------------------------------------
// Number texts

static const int g_size_bits[3] = { 8, 16, 32 };

// "$10", "-$10", "$0"; the value is taken at `bits` (8, 16 or 32) width.
static void signed_hex(char *out, size_t n, uint32_t value, int bits)
{
    // The value is sign-extended from the given width before the sign test: 0xFF at 8 bits prints
    // "-$1", at 16 bits "$ff". The negation happens in 64 bits, so a 32-bit value of $80000000
    // prints "-$80000000" without overflow.
    const int64_t v = bits == 8 ? int64_t(int8_t(value)) : bits == 16 ? int64_t(int16_t(value)) : int64_t(int32_t(value));
    if (v < 0)
        snprintf(out, n, "-$%llx", (unsigned long long)-v);
    else
        snprintf(out, n, "$%llx", (unsigned long long)v);
}

// A by-value holder, so a handler can keep formatted numbers alive across later reads without
// another static buffer.
struct NumberText
{
    char s[16];
};

// Reads an immediate of the given size and prints it as unsigned hex. The longest text,
// "#$ffffffff", fits in 16 bytes.
static NumberText unsigned_imm(int size)
{
    NumberText t;
    snprintf(t.s, sizeof t.s, "#$%x", read_imm(size));
    return t;
}

// "#" followed by the signed text: a word immediate $FFFE prints "#-$2", a byte immediate $7F
// prints "#$7f".
static NumberText signed_imm(int size)
{
    NumberText t;
    t.s[0] = '#';
    signed_hex(t.s + 1, sizeof t.s - 1, read_imm(size), g_size_bits[size]);
    return t;
}

// ---------------------------------------------------------------------------
// Text layout

static void append(char *buf, size_t cap, const char *fmt, ...)
{
    // Appends at the current end, so buf must already be terminated. A buffer with no room left is
    // not touched, and vsnprintf cuts anything that does not fit.
    const size_t len = strlen(buf);
    if (len + 1 >= cap)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf + len, cap - len, fmt, ap);
    va_end(ap);
}

// The mnemonic padded to 8 columns, then the operands.
static void emit(const char *mnemonic, const char *operands, ...) __attribute__((format(printf, 2, 3)));
static void emit(const char *mnemonic, const char *operands, ...)
{
    // "%-8s" pads the mnemonic to 8 columns. A longer mnemonic is kept whole and the operands
    // follow it directly; len is where the operands start.
    const int len = snprintf(g_dasm_str, sizeof g_dasm_str, "%-8s", mnemonic);
    va_list ap;
    va_start(ap, operands);
    vsnprintf(g_dasm_str + len, sizeof g_dasm_str - len, operands, ap);
    va_end(ap);
}

// The same with ".b", ".w" or ".l" after the mnemonic.
static void emit_sized(const char *mnemonic, int size, const char *operands, ...) __attribute__((format(printf, 3, 4)));
static void emit_sized(const char *mnemonic, int size, const char *operands, ...)
{
    char sized[16];
    // "add" with SIZE_WORD becomes "add.w" before padding, so the operands of sized and unsized
    // forms start in the same column.
    snprintf(sized, sizeof sized, "%s.%c", mnemonic, g_size_char[size]);
    const int len = snprintf(g_dasm_str, sizeof g_dasm_str, "%-8s", sized);
    va_list ap;
    va_start(ap, operands);
    vsnprintf(g_dasm_str + len, sizeof g_dasm_str - len, operands, ap);
    va_end(ap);
}

static void emit_plain(const char *text)
{
    // Passed through "%s" so that any '%' in the text is copied as it stands rather than read as a
    // format.
    snprintf(g_dasm_str, sizeof g_dasm_str, "%s", text);
}

// A whole line by its template (forms not laid out in 8 columns).
static void emit_text(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void emit_text(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(g_dasm_str, sizeof g_dasm_str, fmt, ap);
    va_end(ap);
}

// ---------------------------------------------------------------------------
// Effective addresses

// "D1.w", "A3.l*4": the index register of an extension word.
static void index_text(char *out, size_t n, uint32_t ext)
{
    // Bit 15 picks A or D, bits 12-14 the register and bit 11 long or word: ext $3800 gives
    // "D3.l".
    const int len = snprintf(out, n, "%c%d.%c", (ext & 0x8000) ? 'A' : 'D', int((ext >> 12) & 7), (ext & 0x800) ? 'l' : 'w');
    // Scale field in bits 9-10, shown as a power of two: 1 prints "*2", 3 prints "*8", 0 prints
    // nothing.
    const uint32_t scale = (ext >> 9) & 3;
    if (scale)
        snprintf(out + len, n - len, "*%d", 1 << scale);
}

// Modes 6 and 7/3: a brief or full extension word and its displacements.
static void indexed_text(char *out, size_t n, const char *base)
{
    // The extension word is the next word in the stream, so the order in which a handler builds
    // its operands decides which words each one consumes.
    const uint32_t ext = read_imm_16();
    char index[16];
    char disp[16];
    out[0] = 0;
    // Bit 8 clear means the brief format: one word holding the index and an 8-bit displacement.
    if (!(ext & 0x100)) {
        index_text(index, sizeof index, ext);
        // A zero displacement is left out, giving "(A0,D1.w)" rather than "($0,A0,D1.w)".
        if ((ext & 0xFF) == 0) {
            snprintf(out, n, "(%s,%s)", base, index);
        } else {
            // Low byte taken as a signed 8-bit displacement: $FE prints "-$2".
            signed_hex(disp, sizeof disp, ext & 0xFF, 8);
            snprintf(out, n, "(%s,%s,%s)", disp, base, index);
        }
        return;
    }
    // Two full-format bit patterns print just "0" and read no displacement words.
    if ((ext & 0xE4) == 0xC4 || (ext & 0xE2) == 0xC0) {
        snprintf(out, n, "0");
        return;
    }
    uint32_t base_disp = 0;
    int base_bits = 16;
    // Bits 4-5: 2 adds a word base displacement and 3 a long one; 0 and 1 read nothing.
    if (((ext >> 4) & 3) == 2) {
        base_disp = read_imm_16();
    } else if (((ext >> 4) & 3) == 3) {
        base_disp = read_imm_32();
        base_bits = 32;
    }
    uint32_t outer_disp = 0;
    int outer_bits = 16;
    // An outer displacement is read only when bit 1 is set and the bits under mask $47 stay below
    // $44. Low bits 3 mean a long, anything else a word.
    if ((ext & 2) && (ext & 0x47) < 0x44) {
        if ((ext & 3) == 3) {
            outer_disp = read_imm_32();
            outer_bits = 32;
        } else {
            outer_disp = read_imm_16();
        }
    }
    // Bit 7 set suppresses the base register; bit 6 set suppresses the index.
    const bool has_base = !(ext & 0x80);
    const bool has_index = !(ext & 0x40);
    const uint32_t i = ext & 7;
    // Bits 0-2 as the indirect selector: 1-3 put the index inside the brackets (pre-indexed), 5-7
    // after them (post-indexed), 0 and 4 use no brackets.
    const bool pre = i >= 1 && i <= 3;
    const bool post = i >= 5;
    bool any = false;  // a displacement, register or "]" written: "," before the next part
    // Worked case: base "A0", ext $0121 and a word base displacement $10 take the word path, base
    // and index both present, pre-indexed. The text comes out as "([$10,A0,D0.w])".
    append(out, n, "(");
    if (pre || post)
        append(out, n, "[");
    if (base_disp) {
        signed_hex(disp, sizeof disp, base_disp, base_bits);
        append(out, n, "%s", disp);
        any = true;
    }
    if (has_base) {
        append(out, n, any ? ",%s" : "%s", base);
        any = true;
    }
    if (post) {
        append(out, n, "]");
        any = true;
    }
    if (has_index) {
        index_text(index, sizeof index, ext);
        append(out, n, any ? ",%s" : "%s", index);
        any = true;
    }
    if (pre) {
        append(out, n, "]");
        any = true;
    }
    if (outer_disp) {
        signed_hex(disp, sizeof disp, outer_disp, outer_bits);
        append(out, n, any ? ",%s" : "%s", disp);
    }
    append(out, n, ")");
}

// The operand text of a six-bit effective-address field (mode × 8 +
// register), reading its extension words; `size` matters for immediates.
static const char *get_ea_mode_str(uint32_t ea, int size)
{
    // Takes the next of the two buffers, so only the last two operand texts stay valid; a third
    // call overwrites the first.
    char *s = g_ea_str[g_ea_next];
    const size_t n = sizeof g_ea_str[0];
    g_ea_next ^= 1;
    const int reg = int(ea & 7);
    char text[16];
    // Mode in bits 3-5, register in bits 0-2 of the six-bit field.
    switch ((ea >> 3) & 7) {
    case 0:
        snprintf(s, n, "D%d", reg);
        break;
    case 1:
        snprintf(s, n, "A%d", reg);
        break;
    case 2:
        snprintf(s, n, "(A%d)", reg);
        break;
    case 3:
        snprintf(s, n, "(A%d)+", reg);
        break;
    case 4:
        snprintf(s, n, "-(A%d)", reg);
        break;
    case 5:
        // (d16,An) reads one extension word and shows it signed: $FFFC with register 2 prints
        // "(-$4,A2)".
        signed_hex(text, sizeof text, read_imm_16(), 16);
        snprintf(s, n, "(%s,A%d)", text, reg);
        break;
    case 6: {
        char base[4];
        snprintf(base, sizeof base, "A%d", reg);
        indexed_text(s, n, base);
        break;
    }
    // Mode 7 picks its form by the register field.
    default:
        switch (reg) {
        case 0:
            snprintf(s, n, "$%x.w", read_imm_16());
            break;
        case 1:
            snprintf(s, n, "$%x.l", read_imm_32());
            break;
        case 2: {
            // The target counts from the displacement word's own address.
            const uint32_t at = g_cpu_pc;
            const uint32_t disp = read_imm_16();
            signed_hex(text, sizeof text, disp, 16);
            snprintf(s, n, "(%s,PC)", text);
            // The computed target goes into the comment text, which write_text appends after the
            // main text. A displacement $FFFE stored at $1002 gives "; ($1000)".
            snprintf(g_helper_str, sizeof g_helper_str, "; ($%x)", at + uint32_t(int32_t(int16_t(disp))));
            break;
        }
        case 3:
            indexed_text(s, n, "PC");
            break;
        case 4:
            // The immediate's length follows the operation size: byte and word read one word, long
            // reads two.
            snprintf(s, n, "#$%x", read_imm(size));
            break;
        default:
            // Mode 7 registers 5 to 7 name no addressing form; they print "INVALID" with the
            // six-bit field and read nothing.
            snprintf(s, n, "INVALID %x", ea & 0x3F);
            break;
        }
        break;
    }
    return s;
}

// The operand named by the opcode's own low six bits.
static const char *ea(int size)
{
    return get_ea_mode_str(g_cpu_ir & 0x3F, size);
}

static int reg_hi(void)  // bits 9-11
{
    return int((g_cpu_ir >> 9) & 7);
}

static int reg_lo(void)  // bits 0-2
{
    return int(g_cpu_ir & 7);
}

// ---------------------------------------------------------------------------
// Undefined words

void d68000_illegal(void)
{
    // The whole word shown as data. build_opcode_table also puts this handler on every word no row
    // accepts.
    snprintf(g_dasm_str, sizeof g_dasm_str, "dc.w $%04x; ILLEGAL", g_cpu_ir);
}

// Line A and line F words that no more specific row accepts; both read nothing beyond the opcode.
static void d68000_1010(void)
{
    snprintf(g_dasm_str, sizeof g_dasm_str, "dc.w    $%04x; opcode 1010", g_cpu_ir);
}

static void d68000_1111(void)
{
    snprintf(g_dasm_str, sizeof g_dasm_str, "dc.w    $%04x; opcode 1111", g_cpu_ir);
}

// What a form of a later processor class prints where its class is not
// selected: nothing further is read.
static void cpu_gate_text(void)
{
    // A gated line-F form prints the same text as an unmatched line-F word, and any other gated
    // word prints the illegal text.
    if ((g_cpu_ir & 0xF000) == 0xF000)
        d68000_1111();
    else
        d68000_illegal();
}

// ---------------------------------------------------------------------------
// 68000 forms

// Handlers of a form in three sizes: name_8, name_16, name_32 call body(size).
#define SIZED_HANDLERS(name, body)                   \
    static void name##_8(void) { body(SIZE_BYTE); }  \
    static void name##_16(void) { body(SIZE_WORD); } \
    static void name##_32(void) { body(SIZE_LONG); }
// Word and long handlers only, for forms with no byte size such as ADDA, MOVEM and MOVEP.
#define WL_HANDLERS(name, body)                      \
    static void name##_16(void) { body(SIZE_WORD); } \
    static void name##_32(void) { body(SIZE_LONG); }

// Unsized forms of one operand (with its size) or of the register in bits 0-2.
#define EA_FORM(name, mnemonic, operands, size) \
    static void name(void) { emit(mnemonic, operands, ea(size)); }
#define REG_FORM(name, mnemonic, operands) \
    static void name(void) { emit(mnemonic, operands, reg_lo()); }

// "op.s    <ea>, Dn" and "op.s    Dn, <ea>"
#define EA_TO_DN(name, mnemonic)                                      \
    static void name##_body(int size)                                 \
    {                                                                 \
        const char *src = ea(size);                                   \
        emit_sized(mnemonic, size, "%s, D%d", src, reg_hi());         \
    }                                                                 \
    SIZED_HANDLERS(name, name##_body)
#define DN_TO_EA(name, mnemonic)                                      \
    static void name##_body(int size)                                 \
    {                                                                 \
        const char *dst = ea(size);                                   \
        emit_sized(mnemonic, size, "D%d, %s", reg_hi(), dst);         \
    }                                                                 \
    SIZED_HANDLERS(name, name##_body)

// Each line expands to a body and three handlers, e.g. d68000_add_er_8, _16 and _32, which the
// form rows name. The operand is formed before emit_sized, so its extension words are consumed
// first.
EA_TO_DN(d68000_add_er, "add")
DN_TO_EA(d68000_add_re, "add")
EA_TO_DN(d68000_sub_er, "sub")
DN_TO_EA(d68000_sub_re, "sub")
EA_TO_DN(d68000_and_er, "and")
DN_TO_EA(d68000_and_re, "and")
EA_TO_DN(d68000_or_er, "or")
DN_TO_EA(d68000_or_re, "or")
DN_TO_EA(d68000_eor, "eor")
EA_TO_DN(d68000_cmp, "cmp")

// "op.s    <ea>, An"
#define EA_TO_AN(name, mnemonic)                                      \
    static void name##_body(int size)                                 \
    {                                                                 \
        const char *src = ea(size);                                   \
        emit_sized(mnemonic, size, "%s, A%d", src, reg_hi());         \
    }                                                                 \
    WL_HANDLERS(name, name##_body)

EA_TO_AN(d68000_adda, "adda")
EA_TO_AN(d68000_suba, "suba")
EA_TO_AN(d68000_cmpa, "cmpa")
EA_TO_AN(d68000_movea, "movea")

// "op.s    #q, <ea>"
#define QUICK(name, mnemonic)                                                     \
    static void name##_body(int size)                                             \
    {                                                                             \
        const char *dst = ea(size);                                               \
        emit_sized(mnemonic, size, "#%d, %s", g_3bit_qdata_table[reg_hi()], dst); \
    }                                                                             \
    SIZED_HANDLERS(name, name##_body)

QUICK(d68000_addq, "addq")
QUICK(d68000_subq, "subq")

// Word-sized forms "op.w    <ea>, Dn".
#define WORD_EA_TO_DN(name, mnemonic)                 \
    static void name(void)                            \
    {                                                 \
        const char *src = ea(SIZE_WORD);              \
        emit(mnemonic, "%s, D%d", src, reg_hi());     \
    }

WORD_EA_TO_DN(d68000_mulu, "mulu.w")
WORD_EA_TO_DN(d68000_muls, "muls.w")
WORD_EA_TO_DN(d68000_divu, "divu.w")
WORD_EA_TO_DN(d68000_divs, "divs.w")
WORD_EA_TO_DN(d68000_chk_16, "chk.w")

static void d68000_lea(void)
{
    // LEA reads its operand at long size. The row's mask $27B admits only (An), (d16,An),
    // (d8,An,Xn), the absolute and the PC-relative modes, so the immediate case never occurs.
    const char *src = ea(SIZE_LONG);
    emit("lea", "%s, A%d", src, reg_hi());
}

// Immediate to <ea>: the immediate is read before the operand's words.
#define IMM_TO_EA(name, mnemonic, imm)                             \
    static void name##_body(int size)                              \
    {                                                              \
        const NumberText src = imm(size);                          \
        const char *dst = ea(size);                                \
        emit_sized(mnemonic, size, "%s, %s", src.s, dst);          \
    }                                                              \
    SIZED_HANDLERS(name, name##_body)

// The logical immediates print unsigned ("#$ff"), the arithmetic ones signed ("#-$1"). The
// immediate is read before the destination because it comes first in the stream.
IMM_TO_EA(d68000_ori, "ori", unsigned_imm)
IMM_TO_EA(d68000_andi, "andi", unsigned_imm)
IMM_TO_EA(d68000_eori, "eori", unsigned_imm)
IMM_TO_EA(d68000_addi, "addi", signed_imm)
IMM_TO_EA(d68000_subi, "subi", signed_imm)
IMM_TO_EA(d68000_cmpi, "cmpi", signed_imm)

#define IMM_TO_REG(name, mnemonic, size, reg)                      \
    static void name(void)                                         \
    {                                                              \
        emit(mnemonic, "%s, " reg, unsigned_imm(size).s);          \
    }

IMM_TO_REG(d68000_ori_to_ccr, "ori", SIZE_BYTE, "CCR")
IMM_TO_REG(d68000_andi_to_ccr, "andi", SIZE_BYTE, "CCR")
IMM_TO_REG(d68000_eori_to_ccr, "eori", SIZE_BYTE, "CCR")
IMM_TO_REG(d68000_ori_to_sr, "ori", SIZE_WORD, "SR")
IMM_TO_REG(d68000_andi_to_sr, "andi", SIZE_WORD, "SR")
IMM_TO_REG(d68000_eori_to_sr, "eori", SIZE_WORD, "SR")

// Bit operations: the bit number in Dn or an immediate byte, the operand as a byte.
#define BIT_DYNAMIC(name, mnemonic)                    \
    static void name(void)                             \
    {                                                  \
        const char *dst = ea(SIZE_BYTE);               \
        emit(mnemonic, "D%d, %s", reg_hi(), dst);      \
    }
#define BIT_STATIC(name, mnemonic)                     \
    static void name(void)                             \
    {                                                  \
        const NumberText bit = unsigned_imm(SIZE_BYTE); \
        const char *dst = ea(SIZE_BYTE);               \
        emit(mnemonic, "%s, %s", bit.s, dst);          \
    }

BIT_DYNAMIC(d68000_btst_r, "btst")
BIT_DYNAMIC(d68000_bchg_r, "bchg")
BIT_DYNAMIC(d68000_bclr_r, "bclr")
BIT_DYNAMIC(d68000_bset_r, "bset")
BIT_STATIC(d68000_btst_s, "btst")
BIT_STATIC(d68000_bchg_s, "bchg")
BIT_STATIC(d68000_bclr_s, "bclr")
BIT_STATIC(d68000_bset_s, "bset")

static void d68000_move_body(int size)
{
    // Source first: its extension words come before the destination's in the instruction stream.
    const char *src = ea(size);
    // The destination field keeps its register in bits 9-11 and its mode in bits 6-8, the reverse
    // of the source, so they are regrouped as mode × 8 + register. Opcode $3200 gives "move.w  D0,
    // D1".
    const char *dst = get_ea_mode_str(((g_cpu_ir >> 9) & 7) | ((g_cpu_ir >> 3) & 0x38), size);
    emit_sized("move", size, "%s, %s", src, dst);
}
SIZED_HANDLERS(d68000_move, d68000_move_body)

static void d68000_moveq(void)
{
    char value[16];
    // MOVEQ's data is the opcode's low byte, taken as signed: $70FF prints "#-$1, D0".
    signed_hex(value, sizeof value, g_cpu_ir & 0xFF, 8);
    emit("moveq", "#%s, D%d", value, reg_hi());
}

// The size given only matters if the operand is an immediate, where it sets how many words are
// read.
EA_FORM(d68000_move_to_ccr, "move", "%s, CCR", SIZE_BYTE)
EA_FORM(d68000_move_to_sr, "move", "%s, SR", SIZE_WORD)
EA_FORM(d68000_move_fr_sr, "move", "SR, %s", SIZE_WORD)
REG_FORM(d68000_move_to_usp, "move", "A%d, USP")
REG_FORM(d68000_move_fr_usp, "move", "USP, A%d")

// "D0-D7/A0-A6": bit i is Di, bit 8 + i is Ai; a run of set bits prints as
// one range and never passes from D7 to A0. An empty mask gives "".
static void register_list(char *out, size_t n, uint32_t mask)
{
    // Starts empty, so the first register printed gets no "/" in front of it.
    out[0] = 0;
    for (int group = 0; group < 2; group++) {
        const char letter = group ? 'A' : 'D';
        // The low byte holds D0-D7 and the high byte A0-A7; runs are found within one byte, which
        // is why D7 and A0 never merge.
        const uint32_t bits = (mask >> (group * 8)) & 0xFF;
        for (int i = 0; i < 8; i++) {
            if (!(bits & (1u << i)))
                continue;
            append(out, n, out[0] ? "/%c%d" : "%c%d", letter, i);
            int last = i;
            // Extends the run while the next bit is set: mask $00F1 gives "D0/D4-D7".
            while (last < 7 && (bits & (1u << (last + 1))))
                last++;
            if (last > i)
                append(out, n, "-%c%d", letter, last);
            // The for loop's increment then resumes just past the run's end.
            i = last;
        }
    }
}

// The predecrement form stores the mask bit-reversed: bit 15 - i is Di.
static uint32_t reverse_16(uint32_t mask)
{
    // Mirrors all 16 bits so register_list can use a single layout: $8000 becomes $0001, which is
    // D0.
    uint32_t reversed = 0;
    for (int i = 0; i < 16; i++)
        if (mask & (1u << i))
            reversed |= 1u << (15 - i);
    return reversed;
}

static void d68000_movem_re_body(int size)
{
    char list[64];
    // The mask word comes right after the opcode, before the operand's extension words, so it is
    // read first.
    register_list(list, sizeof list, read_imm_16());
    const char *dst = ea(size);
    emit_sized("movem", size, "%s, %s", list, dst);
}
WL_HANDLERS(d68000_movem_re, d68000_movem_re_body)

static void d68000_movem_pd_body(int size)
{
    char list[64];
    // Predecrement has no operand extension words; the address register comes from bits 0-2.
    register_list(list, sizeof list, reverse_16(read_imm_16()));
    emit_sized("movem", size, "%s, -(A%d)", list, reg_lo());
}
WL_HANDLERS(d68000_movem_pd, d68000_movem_pd_body)

static void d68000_movem_er_body(int size)
{
    char list[64];
    register_list(list, sizeof list, read_imm_16());
    const char *src = ea(size);
    emit_sized("movem", size, "%s, %s", src, list);
}
WL_HANDLERS(d68000_movem_er, d68000_movem_er_body)

static void d68000_movep_er_body(int size)
{
    // Only one extension word is read and it is printed as unsigned hex. The order in which the
    // arguments are evaluated therefore does not change the text.
    emit_sized("movep", size, "($%x,A%d), D%d", read_imm_16(), reg_lo(), reg_hi());
}
WL_HANDLERS(d68000_movep_er, d68000_movep_er_body)

static void d68000_movep_re_body(int size)
{
    emit_sized("movep", size, "D%d, ($%x,A%d)", reg_hi(), read_imm_16(), reg_lo());
}
WL_HANDLERS(d68000_movep_re, d68000_movep_re_body)

// EXG: bits 9-11, then bits 0-2.
#define EXG(name, operands) \
    static void name(void) { emit("exg", operands, reg_hi(), reg_lo()); }
EXG(d68000_exg_dd, "D%d, D%d")
EXG(d68000_exg_aa, "A%d, A%d")
EXG(d68000_exg_da, "D%d, A%d")

// "op.s    <ea>"
#define ONE_OPERAND(name, mnemonic)                    \
    static void name##_body(int size)                  \
    {                                                  \
        emit_sized(mnemonic, size, "%s", ea(size));    \
    }                                                  \
    SIZED_HANDLERS(name, name##_body)

ONE_OPERAND(d68000_clr, "clr")
ONE_OPERAND(d68000_neg, "neg")
ONE_OPERAND(d68000_negx, "negx")
ONE_OPERAND(d68000_not, "not")
ONE_OPERAND(d68000_tst, "tst")

EA_FORM(d68000_nbcd, "nbcd", "%s", SIZE_BYTE)
EA_FORM(d68000_tas, "tas", "%s", SIZE_BYTE)
EA_FORM(d68000_pea, "pea", "%s", SIZE_LONG)
EA_FORM(d68000_jmp, "jmp", "%s", SIZE_LONG)
EA_FORM(d68000_jsr, "jsr", "%s", SIZE_LONG)

// The prefix followed by the condition of bits 8-11 ("seq", "bne", "dbt").
static const char *with_condition(const char *prefix)
{
    // Static buffer: the text stays valid only until the next call, and every caller hands it to
    // emit or emit_text, which copy it at once.
    static char mnemonic[8];
    // Bits 8-11 choose the condition: opcode $67xx gives "beq".
    snprintf(mnemonic, sizeof mnemonic, "%s%s", prefix, g_cc[(g_cpu_ir >> 8) & 15]);
    return mnemonic;
}

static void d68000_scc(void)
{
    emit(with_condition("s"), "%s", ea(SIZE_BYTE));
}

REG_FORM(d68000_ext_16, "ext.w", "D%d")
REG_FORM(d68000_ext_32, "ext.l", "D%d")
REG_FORM(d68000_swap, "swap", "D%d")

// Register pairs: source in bits 0-2, destination in bits 9-11.
#define PAIR_SIZED(name, mnemonic, operands)                            \
    static void name##_body(int size)                                   \
    {                                                                   \
        emit_sized(mnemonic, size, operands, reg_lo(), reg_hi());       \
    }                                                                   \
    SIZED_HANDLERS(name, name##_body)
#define PAIR(name, mnemonic, operands)                 \
    static void name(void)                             \
    {                                                  \
        emit(mnemonic, operands, reg_lo(), reg_hi());  \
    }

PAIR_SIZED(d68000_addx_rr, "addx", "D%d, D%d")
PAIR_SIZED(d68000_addx_mm, "addx", "-(A%d), -(A%d)")
PAIR_SIZED(d68000_subx_rr, "subx", "D%d, D%d")
PAIR_SIZED(d68000_subx_mm, "subx", "-(A%d), -(A%d)")
PAIR_SIZED(d68000_cmpm, "cmpm", "(A%d)+, (A%d)+")
PAIR(d68000_abcd_rr, "abcd", "D%d, D%d")
PAIR(d68000_abcd_mm, "abcd", "-(A%d), -(A%d)")
PAIR(d68000_sbcd_rr, "sbcd", "D%d, D%d")
PAIR(d68000_sbcd_mm, "sbcd", "-(A%d), -(A%d)")

// Shifts and rotates: of a register by a count (_s) or by Dn (_r), and of a
// word in memory (_ea).
#define SHIFT(kind)                                                                      \
    static void d68000_##kind##_s_body(int size)                                         \
    {                                                                                    \
        emit_sized(#kind, size, "#%d, D%d", g_3bit_qdata_table[reg_hi()], reg_lo());     \
    }                                                                                    \
    static void d68000_##kind##_r_body(int size)                                         \
    {                                                                                    \
        emit_sized(#kind, size, "D%d, D%d", reg_hi(), reg_lo());                         \
    }                                                                                    \
    static void d68000_##kind##_ea(void)                                                 \
    {                                                                                    \
        emit_sized(#kind, SIZE_WORD, "%s", ea(SIZE_WORD));                               \
    }                                                                                    \
    SIZED_HANDLERS(d68000_##kind##_s, d68000_##kind##_s_body)                            \
    SIZED_HANDLERS(d68000_##kind##_r, d68000_##kind##_r_body)

SHIFT(asr)
SHIFT(asl)
SHIFT(lsr)
SHIFT(lsl)
SHIFT(roxr)
SHIFT(roxl)
SHIFT(ror)
SHIFT(rol)

// Branch targets count from the word after the opcode, unmasked.
static uint32_t target_8(void)
{
    // The 8-bit displacement is signed and added to the address after the opcode: $6002 at $1000
    // targets $1004.
    return g_cpu_pc + uint32_t(int32_t(int8_t(g_cpu_ir & 0xFF)));
}

static uint32_t target_16(void)
{
    // The base is taken before the displacement word is read, so it is that word's own address:
    // $6000 $0010 at $1000 targets $1012.
    const uint32_t base = g_cpu_pc;
    return base + uint32_t(int32_t(int16_t(read_imm_16())));
}

#define BRANCH(name, mnemonic, target) \
    static void name(void) { emit(mnemonic, "$%x", target()); }
// The rows decide which form runs. A low byte of 0 matches the 16-bit rows with their full $FFFF
// or $F0FF masks, and $FF matches the 32-bit rows; both outrank the 8-bit rows.
BRANCH(d68000_bra_8, "bra", target_8)
BRANCH(d68000_bra_16, "bra", target_16)
BRANCH(d68000_bsr_8, "bsr", target_8)
BRANCH(d68000_bsr_16, "bsr", target_16)
BRANCH(d68000_bcc_8, with_condition("b"), target_8)
BRANCH(d68000_bcc_16, with_condition("b"), target_16)

static void d68000_dbra(void)
{
    emit("dbra", "D%d, $%x", reg_lo(), target_16());
}

static void d68000_dbcc(void)
{
    emit(with_condition("db"), "D%d, $%x", reg_lo(), target_16());
}

static void d68000_trap(void)
{
    // The vector number is the low four bits, 0 to 15.
    emit("trap", "#$%x", g_cpu_ir & 0xF);
}

static void d68000_link_16(void)
{
    // LINK's displacement word is shown signed: $FFF8 prints "#-$8".
    emit("link", "A%d, %s", reg_lo(), signed_imm(SIZE_WORD).s);
}

REG_FORM(d68000_unlk, "unlk", "A%d")

static void d68000_stop(void)
{
    emit("stop", "%s", signed_imm(SIZE_WORD).s);
}

#define PLAIN_FORM(name, text) \
    static void name(void) { emit_plain(text); }
PLAIN_FORM(d68000_reset, "reset")
PLAIN_FORM(d68000_nop, "nop")
PLAIN_FORM(d68000_rte, "rte")
PLAIN_FORM(d68000_rts, "rts")
PLAIN_FORM(d68000_trapv, "trapv")
PLAIN_FORM(d68000_rtr, "rtr")

// ---------------------------------------------------------------------------
// Forms of later processor classes. Each tests its classes before it reads
// anything; where they are not selected the word prints as undefined.

enum {
    // Bits of g_cpu_type as select_cpu sets them. 68010_PLUS admits bits $02, $04, $08 and $10,
    // leaving out only the 68000's $01.
    CPU_68010_PLUS = 0x1E,
    CPU_68020_PLUS = 0x1C,
    CPU_68030_PLUS = 0x18,  // the FPU
    CPU_68040 = 0x10,
    // Only bit $04, which select_cpu sets for types 3 and 4.
    CPU_68020_ONLY = 0x04,  // CALLM and RTM
};

static bool class_selected(uint32_t classes)
{
    // Any shared bit selects the form. Otherwise the undefined text is written and nothing more is
    // read, so the length stays 2.
    if (g_cpu_type & classes)
        return true;
    cpu_gate_text();
    return false;
}

// Expands to an early return from a void handler. It must come before any read so that a refused
// word consumes no extension words.
#define GATE(classes)                \
    if (!class_selected(classes))    \
        return

// "D3" or "A3": the register of an extension word's bits 15 and 12-14.
struct RegisterText
{
    // Room for "A7" and the terminator.
    char s[4];
};

// The same register fields as index_text, without size or scale.
static RegisterText ext_register(uint32_t ext)
{
    RegisterText r;
    snprintf(r.s, sizeof r.s, "%c%d", (ext & 0x8000) ? 'A' : 'D', int((ext >> 12) & 7));
    return r;
}

static int32_t sign_extend_16(uint32_t value)
{
    return int32_t(int16_t(value));
}

// 68010

static void d68010_bkpt(void)
{
    GATE(CPU_68010_PLUS);
    // The vector is in bits 0-2. emit_text keeps this line out of the 8-column layout.
    emit_text("bkpt #%d; (1+)", reg_lo());
}

static void d68010_move_fr_ccr(void)
{
    GATE(CPU_68010_PLUS);
    emit("move", "CCR, %s; (1+)", ea(SIZE_WORD));
}

struct ControlRegister
{
    uint32_t number;
    const char *name;
    const char *classes;  // the note: the processor classes that have it
};

// Looked up by the 12-bit number in a MOVEC extension word; the note text is copied into the
// output after the semicolon.
static const ControlRegister g_control_registers[] = {
    { 0x000, "SFC", "1+" },  { 0x001, "DFC", "1+" },   { 0x002, "CACR", "2+" }, { 0x003, "TC", "4+" },
    { 0x004, "ITT0", "4+" }, { 0x005, "ITT1", "4+" },  { 0x006, "DTT0", "4+" }, { 0x007, "DTT1", "4+" },
    { 0x800, "USP", "1+" },  { 0x801, "VBR", "1+" },   { 0x802, "CAAR", "2,3" }, { 0x803, "MSP", "2+" },
    { 0x804, "ISP", "2+" },  { 0x805, "MMUSR", "4+" }, { 0x806, "URP", "4+" },  { 0x807, "SRP", "4+" },
};

static void d68010_movec(void)
{
    GATE(CPU_68010_PLUS);
    const uint32_t ext = read_imm_16();
    const uint32_t number = ext & 0xFFF;
    char name[8];
    const char *note = "?";
    // An unknown number keeps its hex text and "?" as the note: $FFF prints "$fff".
    snprintf(name, sizeof name, "$%x", number);
    // The loop always runs to the end; the numbers in the table are unique, so at most one entry
    // matches.
    for (const ControlRegister &r : g_control_registers) {
        if (r.number == number) {
            snprintf(name, sizeof name, "%s", r.name);
            note = r.classes;
        }
    }
    const RegisterText reg = ext_register(ext);
    // Opcode bit 0 gives the direction: when it is set, the general register is printed first, as
    // the source.
    if (g_cpu_ir & 1)
        emit_text("movec %s, %s; (%s)", reg.s, name, note);
    else
        emit_text("movec %s, %s; (%s)", name, reg.s, note);
}

static void d68010_moves_body(int size)
{
    GATE(CPU_68010_PLUS);
    // The extension word comes before the operand's words, so it is read first.
    const uint32_t ext = read_imm_16();
    const char *operand = ea(size);
    const RegisterText reg = ext_register(ext);
    // Extension bit 11 set prints the register first, as the source; clear prints the operand
    // first.
    if (ext & 0x800)
        emit_sized("moves", size, "%s, %s; (1+)", reg.s, operand);
    else
        emit_sized("moves", size, "%s, %s; (1+)", operand, reg.s);
}
SIZED_HANDLERS(d68010_moves, d68010_moves_body)

static void d68010_rtd(void)
{
    GATE(CPU_68010_PLUS);
    emit("rtd", "%s; (1+)", signed_imm(SIZE_WORD).s);
}

// 68020 and later

static uint32_t target_32(void)
{
    // The base is the displacement's own address, as in target_16. The 32-bit displacement needs
    // no sign extension because uint32_t addition wraps modulo 2^32.
    const uint32_t base = g_cpu_pc;
    return base + read_imm_32();
}

static void d68020_bra_32(void)
{
    GATE(CPU_68020_PLUS);
    emit("bra", "$%x; (2+)", target_32());
}

static void d68020_bsr_32(void)
{
    GATE(CPU_68020_PLUS);
    emit("bsr", "$%x; (2+)", target_32());
}

static void d68020_bcc_32(void)
{
    GATE(CPU_68020_PLUS);
    emit(with_condition("b"), "$%x; (2+)", target_32());
}

// "{offset:width}" of a bit-field extension word: each a number or a data
// register; a width of 0 means 32.
struct BitFieldText
{
    char s[24];
};

static BitFieldText bit_field(uint32_t ext)
{
    char offset[8];
    char width[8];
    // Bit 11 picks a register offset from bits 6-8; otherwise bits 6-10 give an immediate offset
    // from 0 to 31.
    if (ext & 0x800)
        snprintf(offset, sizeof offset, "D%d", int((ext >> 6) & 7));
    else
        snprintf(offset, sizeof offset, "%d", int((ext >> 6) & 31));
    // Bit 5 picks a register width from bits 0-2; otherwise bits 0-4 go through the table, where 0
    // becomes 32. Ext $0008 gives "{0:8}".
    if (ext & 0x20)
        snprintf(width, sizeof width, "D%d", int(ext & 7));
    else
        snprintf(width, sizeof width, "%d", int(g_5bit_data_table[ext & 31]));
    BitFieldText t;
    snprintf(t.s, sizeof t.s, "{%s:%s}", offset, width);
    return t;
}

// The extension word is read before the operand because it comes first in the stream. The operand
// prints at byte size, which only matters if it were an immediate.
#define BIT_FIELD(name, mnemonic)                                \
    static void name(void)                                       \
    {                                                            \
        GATE(CPU_68020_PLUS);                                    \
        const BitFieldText field = bit_field(read_imm_16());     \
        emit(mnemonic, "%s %s; (2+)", ea(SIZE_BYTE), field.s);   \
    }
// The destination data register is in bits 12-14 of the extension word.
#define BIT_FIELD_TO_DN(name, mnemonic)                                                \
    static void name(void)                                                             \
    {                                                                                  \
        GATE(CPU_68020_PLUS);                                                          \
        const uint32_t ext = read_imm_16();                                            \
        const BitFieldText field = bit_field(ext);                                     \
        emit(mnemonic, "%s %s, D%d; (2+)", ea(SIZE_BYTE), field.s, int((ext >> 12) & 7)); \
    }

BIT_FIELD(d68020_bftst, "bftst")
BIT_FIELD(d68020_bfchg, "bfchg")
BIT_FIELD(d68020_bfclr, "bfclr")
BIT_FIELD(d68020_bfset, "bfset")
BIT_FIELD_TO_DN(d68020_bfextu, "bfextu")
BIT_FIELD_TO_DN(d68020_bfexts, "bfexts")
BIT_FIELD_TO_DN(d68020_bfffo, "bfffo")

static void d68020_bfins(void)
{
    GATE(CPU_68020_PLUS);
    const uint32_t ext = read_imm_16();
    const BitFieldText field = bit_field(ext);
    emit("bfins", "D%d, %s %s; (2+)", int((ext >> 12) & 7), ea(SIZE_BYTE), field.s);
}

static void d68020_callm(void)
{
    // Gated on bit $04 alone, so only types 3 and 4 decode CALLM.
    GATE(CPU_68020_ONLY);
    // The argument-count byte fills a word that comes before the operand's words.
    const NumberText count = unsigned_imm(SIZE_BYTE);
    emit("callm", "%s, %s; (2)", count.s, ea(SIZE_LONG));
}

static void d68020_rtm(void)
{
    GATE(CPU_68020_ONLY);
    // Bit 3 picks an address or a data register; bits 0-2 give its number.
    emit("rtm", "%c%d; (2+)", (g_cpu_ir & 8) ? 'A' : 'D', reg_lo());
}

static void d68020_cas_body(int size)
{
    GATE(CPU_68020_PLUS);
    // The two registers come from extension bits 0-2 and 6-8; the operand is formed last, inside
    // the argument list, after the extension word has been read.
    const uint32_t ext = read_imm_16();
    emit_sized("cas", size, "D%d, D%d, %s; (2+)", int(ext & 7), int((ext >> 6) & 7), ea(size));
}
SIZED_HANDLERS(d68020_cas, d68020_cas_body)

static void d68020_cas2_body(int size)
{
    GATE(CPU_68020_PLUS);
    // CAS2's two extension words are read as one long: the first word in bits 16-31, the second in
    // bits 0-15.
    const uint32_t x = read_imm_32();
    emit_sized("cas2", size, "D%d:D%d, D%d:D%d, (%c%d):(%c%d); (2+)", int((x >> 16) & 7), int(x & 7),
               int((x >> 22) & 7), int((x >> 6) & 7), (x & 0x80000000u) ? 'A' : 'D', int((x >> 28) & 7),
               (x & 0x8000) ? 'A' : 'D', int((x >> 12) & 7));
}
WL_HANDLERS(d68020_cas2, d68020_cas2_body)

static void d68020_chk_32(void)
{
    GATE(CPU_68020_PLUS);
    emit("chk.l", "%s, D%d; (2+)", ea(SIZE_LONG), reg_hi());
}

static void d68020_chk2_cmp2_body(int size)
{
    GATE(CPU_68020_PLUS);
    const uint32_t ext = read_imm_16();
    const char *bounds = ea(size);
    // Extension bit 11 chooses CHK2 over CMP2. The bounds operand prints first, then the register
    // from bits 15 and 12-14.
    emit_sized((ext & 0x800) ? "chk2" : "cmp2", size, "%s, %s; (2+)", bounds, ext_register(ext).s);
}
SIZED_HANDLERS(d68020_chk2_cmp2, d68020_chk2_cmp2_body)

// CMPI to a PC-relative operand: (d16,PC) and (d8,PC,Xn).
static void d68020_cmpi_pc_body(int size)
{
    GATE(CPU_68020_PLUS);
    const NumberText src = signed_imm(size);
    emit_sized("cmpi", size, "%s, %s; (2+)", src.s, ea(size));
}
// Two row sets share one body: the opcode's own mode field decides which PC-relative text ea
// prints.
SIZED_HANDLERS(d68020_cmpi_pcdi, d68020_cmpi_pc_body)
SIZED_HANDLERS(d68020_cmpi_pcix, d68020_cmpi_pc_body)

// DIVS.L/DIVU.L and MULS.L/MULU.L: Dr in extension bits 0-2, Dq (Dl) in 12-14;
// bit 10 selects the 64-bit form, bit 11 the signed one.
static void d68020_divl(void)
{
    GATE(CPU_68020_PLUS);
    const uint32_t ext = read_imm_16();
    const char *src = ea(SIZE_LONG);
    // Extension bit 11 chooses signed and bit 10 the 64-bit dividend form.
    const char sign = (ext & 0x800) ? 's' : 'u';
    const int dr = int(ext & 7);
    const int dq = int((ext >> 12) & 7);
    // A 32-bit form whose Dr differs from Dq prints "divsl.l" or "divul.l" with both registers;
    // when they are equal only Dq prints. Ext $1001 gives "divu.l  <ea>, D1".
    if (ext & 0x400)
        emit_text("div%c.l  %s, D%d:D%d; (2+)", sign, src, dr, dq);
    else if (dr != dq)
        emit_text("div%cl.l %s, D%d:D%d; (2+)", sign, src, dr, dq);
    else
        emit_text("div%c.l  %s, D%d; (2+)", sign, src, dq);
}

static void d68020_mull(void)
{
    GATE(CPU_68020_PLUS);
    const uint32_t ext = read_imm_16();
    const char *src = ea(SIZE_LONG);
    const char sign = (ext & 0x800) ? 's' : 'u';
    // The 64-bit product form lists the register of bits 0-2 before that of bits 12-14.
    if (ext & 0x400)
        emit_text("mul%c.l %s, D%d:D%d; (2+)", sign, src, int(ext & 7), int((ext >> 12) & 7));
    else
        emit_text("mul%c.l  %s, D%d; (2+)", sign, src, int((ext >> 12) & 7));
}

static void d68020_extb_32(void)
{
    GATE(CPU_68020_PLUS);
    emit("extb.l", "D%d; (2+)", reg_lo());
}

static void d68020_link_32(void)
{
    GATE(CPU_68020_PLUS);
    emit("link", "A%d, %s; (2+)", reg_lo(), signed_imm(SIZE_LONG).s);
}

// PACK and UNPK: source register bits 0-2, destination bits 9-11, adjustment.
#define PACK_FORM(name, mnemonic, operands)                                            \
    static void name(void)                                                             \
    {                                                                                  \
        GATE(CPU_68020_PLUS);                                                          \
        emit(mnemonic, operands ", %s; (2+)", reg_lo(), reg_hi(), unsigned_imm(SIZE_WORD).s); \
    }
// The adjustment word is read last, after both register fields are taken from the opcode.
PACK_FORM(d68020_pack_rr, "pack", "D%d, D%d")
PACK_FORM(d68020_pack_mm, "pack", "-(A%d), -(A%d)")
PACK_FORM(d68020_unpk_rr, "unpk", "D%d, D%d")
PACK_FORM(d68020_unpk_mm, "unpk", "-(A%d), -(A%d)")

static void d68020_trapcc_0(void)
{
    GATE(CPU_68020_PLUS);
    // "%-2s" pads the condition, so "t" comes out as "trapt " with a trailing space.
    emit_text("trap%-2s; (2+)", g_cc[(g_cpu_ir >> 8) & 15]);
}

// The size decides whether one or two words follow the opcode as the operand.
static void d68020_trapcc_operand(int size)
{
    GATE(CPU_68020_PLUS);
    emit_text("trap%-2s  %s; (2+)", g_cc[(g_cpu_ir >> 8) & 15], unsigned_imm(size).s);
}

static void d68020_trapcc_16(void)
{
    d68020_trapcc_operand(SIZE_WORD);
}

static void d68020_trapcc_32(void)
{
    d68020_trapcc_operand(SIZE_LONG);
}

// TST of An, of a PC-relative operand and of an immediate.
static void d68020_tst_body(int size)
{
    // These rows cover An, PC-relative and immediate operands. The 68000 TST rows' mask $BF8
    // admits none of those modes, so these words land here.
    GATE(CPU_68020_PLUS);
    emit_sized("tst", size, "%s; (2+)", ea(size));
}
WL_HANDLERS(d68020_tst_a, d68020_tst_body)
SIZED_HANDLERS(d68020_tst_pcdi, d68020_tst_body)
SIZED_HANDLERS(d68020_tst_pcix, d68020_tst_body)
SIZED_HANDLERS(d68020_tst_i, d68020_tst_body)

// Coprocessor forms: the coprocessor's number is in bits 9-11.

static void d68020_cpgen(void)
{
    GATE(CPU_68020_PLUS);
    // The coprocessor number comes from bits 9-11; the long that follows is shown raw.
    emit_text("%dgen    %s; (2-3)", reg_hi(), unsigned_imm(SIZE_LONG).s);
}

static void d68020_cpscc(void)
{
    GATE(CPU_68020_PLUS);
    const uint32_t condition = read_imm_16();
    const uint32_t ext = read_imm_16();
    // The condition comes from the low six bits of the first extension word. The table's upper
    // half prints "?", and "%-4s" pads the name to four columns.
    emit_text("%ds%-4s  %s; (extension = %x) (2-3)", reg_hi(), g_cpcc[condition & 0x3F], ea(SIZE_BYTE), ext);
}

// The branch target counts from the word after the opcode, whatever stands
// between it and the displacement.
static void d68020_cpdbcc(void)
{
    GATE(CPU_68020_PLUS);
    const uint32_t base = g_cpu_pc;
    // Four words follow the opcode here, read in this order: condition, extension, displacement
    // and an immediate.
    const uint32_t condition = read_imm_16();
    const uint32_t ext = read_imm_16();
    const uint32_t target = base + uint32_t(sign_extend_16(read_imm_16()));
    const NumberText imm = signed_imm(SIZE_WORD);
    emit_text("%ddb%-4s D%d,%s; %x (extension = %x) (2-3)", reg_hi(), g_cpcc[condition & 0x3F], reg_lo(), imm.s,
              target, ext);
}

static void d68020_cpbcc(int displacement_size)
{
    GATE(CPU_68020_PLUS);
    const uint32_t base = g_cpu_pc;
    const uint32_t ext = read_imm_16();
    // A 16-bit displacement is sign-extended; a 32-bit one is taken whole.
    const uint32_t displacement =
        displacement_size == SIZE_WORD ? uint32_t(sign_extend_16(read_imm_16())) : read_imm_32();
    const NumberText imm = signed_imm(SIZE_WORD);
    // Here the condition sits in the opcode's own low six bits, not in an extension word.
    emit_text("%db%-4s  %s; %x (extension = %x) (2-3)", reg_hi(), g_cpcc[g_cpu_ir & 0x3F], imm.s,
              base + displacement, ext);
}

static void d68020_cpbcc_16(void)
{
    d68020_cpbcc(SIZE_WORD);
}

static void d68020_cpbcc_32(void)
{
    d68020_cpbcc(SIZE_LONG);
}

static void d68020_cptrapcc_0(void)
{
    GATE(CPU_68020_PLUS);
    const uint32_t condition = read_imm_16();
    const uint32_t ext = read_imm_16();
    emit_text("%dtrap%-4s; (extension = %x) (2-3)", reg_hi(), g_cpcc[condition & 0x3F], ext);
}

static void d68020_cptrapcc_operand(int size)
{
    GATE(CPU_68020_PLUS);
    const uint32_t condition = read_imm_16();
    const uint32_t ext = read_imm_16();
    const NumberText imm = unsigned_imm(size);
    emit_text("%dtrap%-4s %s; (extension = %x) (2-3)", reg_hi(), g_cpcc[condition & 0x3F], imm.s, ext);
}

static void d68020_cptrapcc_16(void)
{
    d68020_cptrapcc_operand(SIZE_WORD);
}

static void d68020_cptrapcc_32(void)
{
    d68020_cptrapcc_operand(SIZE_LONG);
}

// Coprocessor 1 is the FPU: its save and restore carry their own names.
static void d68020_cpsave(void)
{
    // The operand is formed before the name is chosen, so its words are consumed on both paths.
    GATE(CPU_68020_PLUS);
    const char *operand = ea(SIZE_BYTE);
    if (reg_hi() == 1)
        emit_text("fsave   %s", operand);
    else
        emit_text("%dsave   %s; (2-3)", reg_hi(), operand);
}

static void d68020_cprestore(void)
{
    GATE(CPU_68020_PLUS);
    const char *operand = ea(SIZE_BYTE);
    if (reg_hi() == 1)
        emit_text("frestore %s", operand);
    else
        emit_text("%drestore %s; (2-3)", reg_hi(), operand);
}

// 68030 and 68040: the FPU

struct FpuOperation
{
    uint32_t code;  // bits 0-6 of the command word
    const char *mnemonic;
};

// Searched one entry at a time by fpu_mnemonic; the eight codes $30-$37 share one name.
static const FpuOperation g_fpu_operations[] = {
    { 0x00, "fmove" },   { 0x01, "fint" },    { 0x02, "fsinh" },   { 0x03, "fintrz" },  { 0x04, "fsqrt" },
    { 0x06, "flognp1" }, { 0x08, "fetoxm1" }, { 0x09, "ftanh1" },  { 0x0A, "fatan" },   { 0x0C, "fasin" },
    { 0x0D, "fatanh" },  { 0x0E, "fsin" },    { 0x0F, "ftan" },    { 0x10, "fetox" },   { 0x11, "ftwotox" },
    { 0x12, "ftentox" }, { 0x14, "flogn" },   { 0x15, "flog10" },  { 0x16, "flog2" },   { 0x18, "fabs" },
    { 0x19, "fcosh" },   { 0x1A, "fneg" },    { 0x1C, "facos" },   { 0x1D, "fcos" },    { 0x1E, "fgetexp" },
    { 0x1F, "fgetman" }, { 0x20, "fdiv" },    { 0x21, "fmod" },    { 0x22, "fadd" },    { 0x23, "fmul" },
    { 0x24, "fsgldiv" }, { 0x25, "frem" },    { 0x26, "fscale" },  { 0x27, "fsglmul" }, { 0x28, "fsub" },
    { 0x30, "fsincos" }, { 0x31, "fsincos" }, { 0x32, "fsincos" }, { 0x33, "fsincos" }, { 0x34, "fsincos" },
    { 0x35, "fsincos" }, { 0x36, "fsincos" }, { 0x37, "fsincos" }, { 0x38, "fcmp" },    { 0x3A, "ftst" },
    { 0x41, "fssqrt" },  { 0x44, "fdmoved" }, { 0x45, "fdsqrt" },  { 0x58, "fsabs" },   { 0x5A, "fsneg" },
    { 0x5C, "fdabs" },   { 0x5E, "fdneg" },   { 0x60, "fsdiv" },   { 0x62, "fsadd" },   { 0x63, "fsmul" },
    { 0x64, "fddiv" },   { 0x66, "fdadd" },   { 0x67, "fdmul" },   { 0x68, "fssub" },   { 0x6C, "fdsub" },
};

static const char *fpu_mnemonic(uint32_t code)
{
    for (const FpuOperation &op : g_fpu_operations)
        if (op.code == code)
            return op.mnemonic;
    // A code missing from the table prints this text in place of a name.
    return "FPU (?)";
}

// The operand sizes by the source specifier, bits 10-12.
static const char *const g_fpu_size[8] = { ".l", ".s", ".x", ".p", ".w", ".d", ".b", ".p" };

// "fpcr/fpsr/fpiar" as bits 12, 11 and 10 of the command word select them.
static void fpu_control_registers(char *out, size_t n, uint32_t w)
{
    out[0] = 0;
    // Each selected register is appended in the fixed order fpcr, fpsr, fpiar: bits 12 and 10 give
    // "fpcr/fpiar".
    if (w & 0x1000)
        append(out, n, "fpcr");
    if (w & 0x800)
        append(out, n, "/fpsr");
    if (w & 0x400)
        append(out, n, "/fpiar");
}

// "FP0 FP3 ": the set bits i of bits 0-7, as FP(7 - i) when bit 12 is set.
static void fpu_register_list(char *out, size_t n, uint32_t w)
{
    out[0] = 0;
    for (int i = 0; i < 8; i++)
        if (w & (1u << i))
            append(out, n, "FP%d ", (w & 0x1000) ? 7 - i : i);
}

static void d68040_fpu(void)
{
    GATE(CPU_68030_PLUS);
    // Command word layout: bits 13-15 the class, 10-12 the source specifier, 7-9 the destination
    // register, 0-6 the operation.
    const uint32_t w = read_imm_16();
    const uint32_t source = (w >> 10) & 7;
    const int destination = int((w >> 7) & 7);
    char list[48];
    switch (w >> 13) {
    case 0:
    case 2:
        // Class 2 with specifier 7 prints the constant-ROM form with the offset in bits 0-6.
        // Otherwise bit 14 set takes the source from the operand at the size of bits 10-12, and
        // clear names a source FP register.
        if ((w >> 13) == 2 && source == 7)
            emit_text("fmovecr   #$%x, fp%d", w & 0x7F, destination);
        else if (w & 0x4000)
            emit_text("%s%s   %s, FP%d", fpu_mnemonic(w & 0x7F), g_fpu_size[source], ea(SIZE_LONG), destination);
        else
            emit_text("%s.x   FP%d, FP%d", fpu_mnemonic(w & 0x7F), int(source), destination);
        break;
    case 1:
        // Class 1 has no decoded form here and reads nothing further.
        emit_plain("FPU (?) ");
        break;
    case 3:
        if (source == 3) {
            // The static k-factor is bits 0-6 taken as a signed 7-bit value: $7F gives -1.
            const int k = int(w & 0x7F) - ((w & 0x40) ? 0x80 : 0);
            emit_text("fmove%s   FP%d, %s {#%d}", ".p", destination, ea(SIZE_LONG), k);
        } else if (source == 7) {
            emit_text("fmove%s   FP%d, %s {D%d}", ".p", destination, ea(SIZE_LONG), int((w >> 4) & 7));
        } else {
            // Class 3 stores FPn to the operand. Specifiers 3 and 7 are the packed forms, with a
            // static k-factor or one in a data register.
            emit_text("fmove%s   FP%d, %s", g_fpu_size[source], destination, ea(SIZE_LONG));
        }
        break;
    case 4:
        // Classes 4 and 5 move the selected control registers from and to the operand.
        fpu_control_registers(list, sizeof list, w);
        emit_text("fmovem.l   %s, %s", ea(SIZE_LONG), list);
        break;
    case 5:
        fpu_control_registers(list, sizeof list, w);
        emit_text("fmovem.l   %s, %s", list, ea(SIZE_LONG));
        break;
    case 6:
        // Bit 11 prints the data register of bits 4-6 instead of a list from bits 0-7.
        if (w & 0x800) {
            emit_text("fmovem.x   %s, D%d", ea(SIZE_LONG), int((w >> 4) & 7));
        } else {
            fpu_register_list(list, sizeof list, w);
            emit_text("fmovem.x   %s, %s", ea(SIZE_LONG), list);
        }
        break;
    // Class 7, the remaining one: registers to the operand, in the same two ways as class 6.
    default:
        if (w & 0x800) {
            emit_text("fmovem.x   D%d, %s", int((w >> 4) & 7), ea(SIZE_LONG));
        } else {
            fpu_register_list(list, sizeof list, w);
            emit_text("fmovem.x   %s, %s", list, ea(SIZE_LONG));
        }
        break;
    }
}

// 68040: caches, MOVE16 and PFLUSH

// CINV and CPUSH: the scope in bits 3-4, the caches in bits 6-7.
static void cache_form(const char *operation)
{
    GATE(CPU_68040);
    // Bits 6-7 are printed as a number, not named as caches.
    const int caches = int((g_cpu_ir >> 6) & 3);
    char mnemonic[8];
    // Scope 0 prints a note and reads nothing; 1 and 2 are the line and page forms at (An); 3 is
    // the all-caches form with no register.
    switch ((g_cpu_ir >> 3) & 3) {
    case 0:
        emit_text("%s (illegal scope); (4)", operation);
        break;
    case 1:
        snprintf(mnemonic, sizeof mnemonic, "%sl", operation);
        emit(mnemonic, "%d, (A%d); (4)", caches, reg_lo());
        break;
    case 2:
        snprintf(mnemonic, sizeof mnemonic, "%sp", operation);
        emit(mnemonic, "%d, (A%d); (4)", caches, reg_lo());
        break;
    default:
        snprintf(mnemonic, sizeof mnemonic, "%sa", operation);
        emit(mnemonic, "%d; (4)", caches);
        break;
    }
}

static void d68040_cinv(void)
{
    cache_form("cinv");
}

static void d68040_cpush(void)
{
    cache_form("cpush");
}

static void d68040_move16_pi_pi(void)
{
    GATE(CPU_68040);
    // The second register comes from bits 12-14 of an extension word.
    emit("move16", "(A%d)+, (A%d)+; (4)", reg_lo(), int((read_imm_16() >> 12) & 7));
}

// MOVE16 between An and an absolute address, shown as an unsigned long.
#define MOVE16_ABSOLUTE(name, operands, ...)                      \
    static void name(void)                                        \
    {                                                             \
        GATE(CPU_68040);                                          \
        const NumberText address = unsigned_imm(SIZE_LONG);       \
        emit("move16", operands "; (4)", __VA_ARGS__);            \
    }
// The absolute address is read as one long before formatting, after the gate has passed.
MOVE16_ABSOLUTE(d68040_move16_pi_al, "(A%d)+, %s", reg_lo(), address.s)
MOVE16_ABSOLUTE(d68040_move16_al_pi, "%s, (A%d)+", address.s, reg_lo())
MOVE16_ABSOLUTE(d68040_move16_ai_al, "(A%d), %s", reg_lo(), address.s)
MOVE16_ABSOLUTE(d68040_move16_al_ai, "%s, (A%d)", address.s, reg_lo())

static void d68040_pflush(void)
{
    GATE(CPU_68040);
    // Bit 3 clear adds the "n" suffix; bit 4 set chooses the flush-all form, which has no
    // register.
    const char *suffix = (g_cpu_ir & 8) ? "" : "n";
    if (g_cpu_ir & 0x10)
        emit_text("pflusha%s", suffix);
    else
        emit_text("pflush%s(A%d)", suffix, reg_lo());
}

// ---------------------------------------------------------------------------
// The 68851 group, decoded in every class

static void d68851_p000(void)
{
    // The command word comes right after the opcode. The tests below go from narrow patterns to
    // wide ones, and (m & $E200) == $2000 also matches words the first test takes, so their order
    // decides the form.
    const uint32_t m = read_imm_16();
    // The operand is formed first, so its words are consumed by every form.
    const char *operand = ea(SIZE_LONG);
    // Register name from bits 10-12, used only by the PMOVE forms.
    const char *reg = g_mmuregs[(m >> 10) & 7];
    if ((m & 0xFDE0) == 0x2000) {
        if (m & 0x200)
            emit_text("pload  #%d, %s", 0, operand);
        else
            emit_text("pload  %s, #%d", operand, 0);
    } else if (m == 0x2800) {
        emit_text("pvalid VAL, %s", operand);
    } else if ((m & 0xFFF8) == 0x2C00) {
        emit_text("pvalid A%d, %s", int(m & 7), operand);
    } else if ((m & 0xE200) == 0x2000) {
        emit_text("pflushr %x, %x, %s", m & 0x1F, (m >> 5) & 0xF, operand);
    } else if (m == 0xA000) {
        emit_text("pflushr %s", operand);
    } else if ((m & 0xE000) == 0x8000) {
        emit_text("ptest #%d, %s", int(m & 0x1F), operand);
    } else if ((m >> 13) == 3) {
        if (m & 0x200)
            emit_text("pmove  mmusr, %s", operand);
        else
            emit_text("pmove  %s, mmusr", operand);
    } else if ((m >> 13) == 0 || (m >> 13) == 2) {
        // Bit 9: the register is the source; bit 8: no flush.
        const char *from = (m & 0x200) ? reg : operand;
        const char *to = (m & 0x200) ? operand : reg;
        if (m & 0x100)
            emit_text("pmovefd  %s, %s", from, to);
        else
            emit_text("pmove  %s, %s", from, to);
    } else {
        emit_text("pmove [unknown form] %s", operand);
    }
}

// A fixed text; nothing beyond the opcode is read, so the length is 2.
static void d68851_p001(void)
{
    emit_plain("MMU 001 group");
}

static void d68851_pbcc16(void)
{
    // The target counts from the displacement word's own address, as in target_16.
    const uint32_t base = g_cpu_pc;
    emit_text("pb%s %x", g_mmucond[g_cpu_ir & 15], base + uint32_t(sign_extend_16(read_imm_16())));
}

static void d68851_pbcc32(void)
{
    emit_text("pb%s %x", g_mmucond[g_cpu_ir & 15], target_32());
}

static void d68851_pdbcc(void)
{
    // The base is taken before both reads, so the target counts from the condition word's address.
    const uint32_t base = g_cpu_pc;
    const uint32_t condition = read_imm_16();
    const uint32_t target = base + uint32_t(sign_extend_16(read_imm_16()));
    emit_text("pb%s %x", g_mmucond[condition & 15], target);
}

// ---------------------------------------------------------------------------
// The form rows: handler, mask, match, effective-address mask

#define ROW3(name, mask, m8, m16, m32, ea8, ea16, ea32) \
    { name##_8, mask, m8, ea8 }, { name##_16, mask, m16, ea16 }, { name##_32, mask, m32, ea32 }
#define ROW2(name, mask, m16, m32, ea) { name##_16, mask, m16, ea }, { name##_32, mask, m32, ea }
// Shift and rotate rows of one kind: kind 0 as, 1 ls, 2 rox, 3 ro.
#define SHIFT_ROWS(right, left, kind)                                                                 \
    ROW3(d68000_##right##_s, 0xF1F8, 0xE000 + (kind) * 8, 0xE040 + (kind) * 8, 0xE080 + (kind) * 8, 0, 0, 0), \
    ROW3(d68000_##left##_s, 0xF1F8, 0xE100 + (kind) * 8, 0xE140 + (kind) * 8, 0xE180 + (kind) * 8, 0, 0, 0), \
    ROW3(d68000_##right##_r, 0xF1F8, 0xE020 + (kind) * 8, 0xE060 + (kind) * 8, 0xE0A0 + (kind) * 8, 0, 0, 0), \
    ROW3(d68000_##left##_r, 0xF1F8, 0xE120 + (kind) * 8, 0xE160 + (kind) * 8, 0xE1A0 + (kind) * 8, 0, 0, 0)

// A word is accepted when word & mask equals match and, for a non-zero ea_mask, the word's operand
// bit from ea_mode_bit lies in the mask; $BF8, for example, admits Dn and every memory mode except
// PC-relative and immediate. The null row ends the scans. Row position matters: the validity check
// compares a handler's first row with the M68KDASM_*_END bounds.
const m68kdasm_opcode g_opcode_info[M68KDASM_ROWS + 1] = {
    // 68000
    ROW3(d68000_add_er, 0xF1C0, 0xD000, 0xD040, 0xD080, 0xBFF, 0xFFF, 0xFFF),
    ROW3(d68000_add_re, 0xF1C0, 0xD100, 0xD140, 0xD180, 0x3F8, 0x3F8, 0x3F8),
    ROW3(d68000_sub_er, 0xF1C0, 0x9000, 0x9040, 0x9080, 0xBFF, 0xFFF, 0xFFF),
    ROW3(d68000_sub_re, 0xF1C0, 0x9100, 0x9140, 0x9180, 0x3F8, 0x3F8, 0x3F8),
    ROW3(d68000_and_er, 0xF1C0, 0xC000, 0xC040, 0xC080, 0xBFF, 0xBFF, 0xBFF),
    ROW3(d68000_and_re, 0xF1C0, 0xC100, 0xC140, 0xC180, 0x3F8, 0x3F8, 0x3F8),
    ROW3(d68000_or_er, 0xF1C0, 0x8000, 0x8040, 0x8080, 0xBFF, 0xBFF, 0xBFF),
    ROW3(d68000_or_re, 0xF1C0, 0x8100, 0x8140, 0x8180, 0x3F8, 0x3F8, 0x3F8),
    ROW3(d68000_eor, 0xF1C0, 0xB100, 0xB140, 0xB180, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_cmp, 0xF1C0, 0xB000, 0xB040, 0xB080, 0xBFF, 0xFFF, 0xFFF),
    ROW2(d68000_adda, 0xF1C0, 0xD0C0, 0xD1C0, 0xFFF),
    ROW2(d68000_suba, 0xF1C0, 0x90C0, 0x91C0, 0xFFF),
    ROW2(d68000_cmpa, 0xF1C0, 0xB0C0, 0xB1C0, 0xFFF),
    ROW3(d68000_addq, 0xF1C0, 0x5000, 0x5040, 0x5080, 0xBF8, 0xFF8, 0xFF8),
    ROW3(d68000_subq, 0xF1C0, 0x5100, 0x5140, 0x5180, 0xBF8, 0xFF8, 0xFF8),
    { d68000_mulu, 0xF1C0, 0xC0C0, 0xBFF },
    { d68000_muls, 0xF1C0, 0xC1C0, 0xBFF },
    { d68000_divu, 0xF1C0, 0x80C0, 0xBFF },
    { d68000_divs, 0xF1C0, 0x81C0, 0xBFF },
    { d68000_chk_16, 0xF1C0, 0x4180, 0xBFF },
    { d68000_lea, 0xF1C0, 0x41C0, 0x27B },
    ROW3(d68000_ori, 0xFFC0, 0x0000, 0x0040, 0x0080, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_andi, 0xFFC0, 0x0200, 0x0240, 0x0280, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_eori, 0xFFC0, 0x0A00, 0x0A40, 0x0A80, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_addi, 0xFFC0, 0x0600, 0x0640, 0x0680, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_subi, 0xFFC0, 0x0400, 0x0440, 0x0480, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_cmpi, 0xFFC0, 0x0C00, 0x0C40, 0x0C80, 0xBF8, 0xBF8, 0xBF8),
    { d68000_ori_to_ccr, 0xFFFF, 0x003C, 0 },
    { d68000_andi_to_ccr, 0xFFFF, 0x023C, 0 },
    { d68000_eori_to_ccr, 0xFFFF, 0x0A3C, 0 },
    { d68000_ori_to_sr, 0xFFFF, 0x007C, 0 },
    { d68000_andi_to_sr, 0xFFFF, 0x027C, 0 },
    { d68000_eori_to_sr, 0xFFFF, 0x0A7C, 0 },
    { d68000_btst_r, 0xF1C0, 0x0100, 0xBFF },
    { d68000_bchg_r, 0xF1C0, 0x0140, 0xBF8 },
    { d68000_bclr_r, 0xF1C0, 0x0180, 0xBF8 },
    { d68000_bset_r, 0xF1C0, 0x01C0, 0xBF8 },
    { d68000_btst_s, 0xFFC0, 0x0800, 0xBFB },
    { d68000_bchg_s, 0xFFC0, 0x0840, 0xBF8 },
    { d68000_bclr_s, 0xFFC0, 0x0880, 0xBF8 },
    { d68000_bset_s, 0xFFC0, 0x08C0, 0xBF8 },
    ROW3(d68000_move, 0xF000, 0x1000, 0x3000, 0x2000, 0xBFF, 0xFFF, 0xFFF),
    ROW2(d68000_movea, 0xF1C0, 0x3040, 0x2040, 0xFFF),
    { d68000_moveq, 0xF100, 0x7000, 0 },
    { d68000_move_to_ccr, 0xFFC0, 0x44C0, 0xBFF },
    { d68000_move_to_sr, 0xFFC0, 0x46C0, 0xBFF },
    { d68000_move_fr_sr, 0xFFC0, 0x40C0, 0xBF8 },
    { d68000_move_to_usp, 0xFFF8, 0x4E60, 0 },
    { d68000_move_fr_usp, 0xFFF8, 0x4E68, 0 },
    ROW2(d68000_movem_re, 0xFFC0, 0x4880, 0x48C0, 0x2F8),
    ROW2(d68000_movem_pd, 0xFFF8, 0x48A0, 0x48E0, 0),
    ROW2(d68000_movem_er, 0xFFC0, 0x4C80, 0x4CC0, 0x37B),
    ROW2(d68000_movep_er, 0xF1F8, 0x0108, 0x0148, 0),
    ROW2(d68000_movep_re, 0xF1F8, 0x0188, 0x01C8, 0),
    { d68000_exg_dd, 0xF1F8, 0xC140, 0 },
    { d68000_exg_aa, 0xF1F8, 0xC148, 0 },
    { d68000_exg_da, 0xF1F8, 0xC188, 0 },
    ROW3(d68000_clr, 0xFFC0, 0x4200, 0x4240, 0x4280, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_neg, 0xFFC0, 0x4400, 0x4440, 0x4480, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_negx, 0xFFC0, 0x4000, 0x4040, 0x4080, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_not, 0xFFC0, 0x4600, 0x4640, 0x4680, 0xBF8, 0xBF8, 0xBF8),
    ROW3(d68000_tst, 0xFFC0, 0x4A00, 0x4A40, 0x4A80, 0xBF8, 0xBF8, 0xBF8),
    { d68000_nbcd, 0xFFC0, 0x4800, 0xBF8 },
    { d68000_tas, 0xFFC0, 0x4AC0, 0xBF8 },
    { d68000_pea, 0xFFC0, 0x4840, 0x27B },
    { d68000_jmp, 0xFFC0, 0x4EC0, 0x27B },
    { d68000_jsr, 0xFFC0, 0x4E80, 0x27B },
    { d68000_scc, 0xF0C0, 0x50C0, 0xBF8 },
    { d68000_ext_16, 0xFFF8, 0x4880, 0 },
    { d68000_ext_32, 0xFFF8, 0x48C0, 0 },
    { d68000_swap, 0xFFF8, 0x4840, 0 },
    ROW3(d68000_addx_rr, 0xF1F8, 0xD100, 0xD140, 0xD180, 0, 0, 0),
    ROW3(d68000_addx_mm, 0xF1F8, 0xD108, 0xD148, 0xD188, 0, 0, 0),
    ROW3(d68000_subx_rr, 0xF1F8, 0x9100, 0x9140, 0x9180, 0, 0, 0),
    ROW3(d68000_subx_mm, 0xF1F8, 0x9108, 0x9148, 0x9188, 0, 0, 0),
    { d68000_abcd_rr, 0xF1F8, 0xC100, 0 },
    { d68000_abcd_mm, 0xF1F8, 0xC108, 0 },
    { d68000_sbcd_rr, 0xF1F8, 0x8100, 0 },
    { d68000_sbcd_mm, 0xF1F8, 0x8108, 0 },
    ROW3(d68000_cmpm, 0xF1F8, 0xB108, 0xB148, 0xB188, 0, 0, 0),
    SHIFT_ROWS(asr, asl, 0),
    SHIFT_ROWS(lsr, lsl, 1),
    SHIFT_ROWS(roxr, roxl, 2),
    SHIFT_ROWS(ror, rol, 3),
    { d68000_asr_ea, 0xFFC0, 0xE0C0, 0x3F8 },
    { d68000_asl_ea, 0xFFC0, 0xE1C0, 0x3F8 },
    { d68000_lsr_ea, 0xFFC0, 0xE2C0, 0x3F8 },
    { d68000_lsl_ea, 0xFFC0, 0xE3C0, 0x3F8 },
    { d68000_roxr_ea, 0xFFC0, 0xE4C0, 0x3F8 },
    { d68000_roxl_ea, 0xFFC0, 0xE5C0, 0x3F8 },
    { d68000_ror_ea, 0xFFC0, 0xE6C0, 0x3F8 },
    { d68000_rol_ea, 0xFFC0, 0xE7C0, 0x3F8 },
    { d68000_bra_8, 0xFF00, 0x6000, 0 },
    { d68000_bra_16, 0xFFFF, 0x6000, 0 },
    { d68000_bsr_8, 0xFF00, 0x6100, 0 },
    { d68000_bsr_16, 0xFFFF, 0x6100, 0 },
    { d68000_bcc_8, 0xF000, 0x6000, 0 },
    { d68000_bcc_16, 0xF0FF, 0x6000, 0 },
    { d68000_dbra, 0xFFF8, 0x51C8, 0 },
    { d68000_dbcc, 0xF0F8, 0x50C8, 0 },
    { d68000_trap, 0xFFF0, 0x4E40, 0 },
    { d68000_link_16, 0xFFF8, 0x4E50, 0 },
    { d68000_unlk, 0xFFF8, 0x4E58, 0 },
    { d68000_stop, 0xFFFF, 0x4E72, 0 },
    { d68000_reset, 0xFFFF, 0x4E70, 0 },
    { d68000_nop, 0xFFFF, 0x4E71, 0 },
    { d68000_rte, 0xFFFF, 0x4E73, 0 },
    { d68000_rts, 0xFFFF, 0x4E75, 0 },
    { d68000_trapv, 0xFFFF, 0x4E76, 0 },
    { d68000_rtr, 0xFFFF, 0x4E77, 0 },
    { d68000_illegal, 0xFFFF, 0x4AFC, 0 },
    { d68000_1010, 0xF000, 0xA000, 0 },
    { d68000_1111, 0xF000, 0xF000, 0 },
    // 68851 group
    { d68851_p000, 0xFFC0, 0xF000, 0 },
    { d68851_p001, 0xFFC0, 0xF040, 0 },
    { d68851_pbcc16, 0xFFC0, 0xF080, 0 },
    { d68851_pbcc32, 0xFFC0, 0xF0C0, 0 },
    { d68851_pdbcc, 0xFFF8, 0xF048, 0 },
    // 68010
    { d68010_bkpt, 0xFFF8, 0x4848, 0 },
    { d68010_move_fr_ccr, 0xFFC0, 0x42C0, 0xBF8 },
    { d68010_movec, 0xFFFE, 0x4E7A, 0 },
    ROW3(d68010_moves, 0xFFC0, 0x0E00, 0x0E40, 0x0E80, 0x3F8, 0x3F8, 0x3F8),
    { d68010_rtd, 0xFFFF, 0x4E74, 0 },
    // 68020 and later
    { d68020_bra_32, 0xFFFF, 0x60FF, 0 },
    { d68020_bsr_32, 0xFFFF, 0x61FF, 0 },
    { d68020_bcc_32, 0xF0FF, 0x60FF, 0 },
    { d68020_bftst, 0xFFC0, 0xE8C0, 0xA7B },
    { d68020_bfextu, 0xFFC0, 0xE9C0, 0xA7B },
    { d68020_bfchg, 0xFFC0, 0xEAC0, 0xA78 },
    { d68020_bfexts, 0xFFC0, 0xEBC0, 0xA7B },
    { d68020_bfclr, 0xFFC0, 0xECC0, 0xA78 },
    { d68020_bfffo, 0xFFC0, 0xEDC0, 0xA7B },
    { d68020_bfset, 0xFFC0, 0xEEC0, 0xA78 },
    { d68020_bfins, 0xFFC0, 0xEFC0, 0xA78 },
    { d68020_callm, 0xFFC0, 0x06C0, 0x27B },
    { d68020_rtm, 0xFFF0, 0x06C0, 0 },
    ROW3(d68020_cas, 0xFFC0, 0x0AC0, 0x0CC0, 0x0EC0, 0x3F8, 0x3F8, 0x3F8),
    ROW2(d68020_cas2, 0xFFFF, 0x0CFC, 0x0EFC, 0),
    { d68020_chk_32, 0xF1C0, 0x4100, 0xBFF },
    ROW3(d68020_chk2_cmp2, 0xFFC0, 0x00C0, 0x02C0, 0x04C0, 0x27B, 0x27B, 0x27B),
    ROW3(d68020_cmpi_pcdi, 0xFFFF, 0x0C3A, 0x0C7A, 0x0CBA, 0, 0, 0),
    ROW3(d68020_cmpi_pcix, 0xFFFF, 0x0C3B, 0x0C7B, 0x0CBB, 0, 0, 0),
    { d68020_divl, 0xFFC0, 0x4C40, 0xBFF },
    { d68020_mull, 0xFFC0, 0x4C00, 0xBFF },
    { d68020_extb_32, 0xFFF8, 0x49C0, 0 },
    { d68020_link_32, 0xFFF8, 0x4808, 0 },
    { d68020_pack_rr, 0xF1F8, 0x8140, 0 },
    { d68020_pack_mm, 0xF1F8, 0x8148, 0 },
    { d68020_unpk_rr, 0xF1F8, 0x8180, 0 },
    { d68020_unpk_mm, 0xF1F8, 0x8188, 0 },
    { d68020_trapcc_0, 0xF0FF, 0x50FC, 0 },
    { d68020_trapcc_16, 0xF0FF, 0x50FA, 0 },
    { d68020_trapcc_32, 0xF0FF, 0x50FB, 0 },
    ROW2(d68020_tst_a, 0xFFF8, 0x4A48, 0x4A88, 0),
    ROW3(d68020_tst_pcdi, 0xFFFF, 0x4A3A, 0x4A7A, 0x4ABA, 0, 0, 0),
    ROW3(d68020_tst_pcix, 0xFFFF, 0x4A3B, 0x4A7B, 0x4ABB, 0, 0, 0),
    ROW3(d68020_tst_i, 0xFFFF, 0x4A3C, 0x4A7C, 0x4ABC, 0, 0, 0),
    { d68020_cpgen, 0xF1C0, 0xF000, 0 },
    { d68020_cpscc, 0xF1C0, 0xF040, 0xBF8 },
    { d68020_cpdbcc, 0xF1F8, 0xF048, 0 },
    { d68020_cpbcc_16, 0xF1C0, 0xF080, 0 },
    { d68020_cpbcc_32, 0xF1C0, 0xF0C0, 0 },
    { d68020_cptrapcc_0, 0xF1FF, 0xF07C, 0 },
    { d68020_cptrapcc_16, 0xF1FF, 0xF07A, 0 },
    { d68020_cptrapcc_32, 0xF1FF, 0xF07B, 0 },
    { d68020_cpsave, 0xF1C0, 0xF100, 0x2F8 },
    { d68020_cprestore, 0xF1C0, 0xF140, 0x37F },
    // 68030 and 68040
    { d68040_fpu, 0xFFC0, 0xF200, 0 },
    { d68040_cinv, 0xFF20, 0xF400, 0 },
    { d68040_cpush, 0xFF20, 0xF420, 0 },
    { d68040_move16_pi_pi, 0xFFF8, 0xF620, 0 },
    { d68040_move16_pi_al, 0xFFF8, 0xF600, 0 },
    { d68040_move16_al_pi, 0xFFF8, 0xF608, 0 },
    { d68040_move16_ai_al, 0xFFF8, 0xF610, 0 },
    { d68040_move16_al_ai, 0xFFF8, 0xF618, 0 },
    { d68040_pflush, 0xFFE0, 0xF500, 0 },
    { nullptr, 0, 0, 0 },
};

// ---------------------------------------------------------------------------
// Building the instruction table

static bool is_move(m68kdasm_handler handler)
{
    // Compares against the three MOVE handlers, the only rows whose destination field needs the
    // extra check.
    return handler == d68000_move_8 || handler == d68000_move_16 || handler == d68000_move_32;
}

// A MOVE destination is never An nor mode 7 with register 2 to 7: bit
// (mode × 8 + register) of this constant.
static const uint64_t MOVE_BAD_DESTINATIONS = 0xFC0000000000FF00ull;

// The EA mask bit of each mode; mode 7 by its register (5 to 7: none).
static uint32_t ea_mode_bit(uint32_t word)
{
    // Mode 0 maps to $800, mode 1 to $400 and so on down to mode 6 at $020. Mode 7 register 0 maps
    // to $010, 1 to $008, 2 to $002, 3 to $001 and 4 to $004.
    const uint32_t mode = (word >> 3) & 7;
    if (mode < 7)
        return 0x800u >> mode;
    static const uint32_t mode7[8] = { 0x010, 0x008, 0x002, 0x001, 0x004, 0, 0, 0 };
    return mode7[word & 7];
}

bool m68kdasm_row_accepts(const m68kdasm_opcode *row, uint32_t word)
{
    if ((word & row->mask) != row->match)
        return false;
    if (is_move(row->handler)) {
        // The destination as mode × 8 + register, mode from bits 6-8 and register from bits 9-11.
        // A destination in An is refused here, so such words fall to the MOVEA rows, whose match
        // covers them.
        const uint32_t destination = ((word >> 6) & 7) * 8 + ((word >> 9) & 7);
        if ((MOVE_BAD_DESTINATIONS >> destination) & 1)
            return false;
    }
    // A zero ea_mask accepts any operand field; rows with no general operand leave it 0.
    return row->ea_mask == 0 || (row->ea_mask & ea_mode_bit(word)) != 0;
}

static int mask_bits(const m68kdasm_opcode *row)
{
    // A row's specificity: the number of fixed bits in its mask.
    return __builtin_popcount(row->mask & 0xFFFF);
}

static int compare_nof_true_bits(const void *a, const void *b)
{
    // Sorts by descending fixed bits, so the first accepting row found is the most specific. qsort
    // is not stable, which is why equal-rank matches are checked for separately.
    return mask_bits((const m68kdasm_opcode *)b) - mask_bits((const m68kdasm_opcode *)a);
}

// Returns the first word accepted by two or more rows of the highest rank it reaches, or -1. With
// -1 the unstable sort cannot change which handler any word gets.
int m68kdasm_first_ambiguous_word(void)
{
    for (uint32_t word = 0; word < 0x10000; word++) {
        int best = -1;
        int at_best = 0;
        for (const m68kdasm_opcode *row = g_opcode_info; row->handler; row++) {
            if (!m68kdasm_row_accepts(row, word))
                continue;
            const int bits = mask_bits(row);
            if (bits > best) {
                best = bits;
                at_best = 1;
            } else if (bits == best) {
                at_best++;
            }
        }
        if (at_best > 1)
            return int(word);
    }
    return -1;
}

void build_opcode_table(void)
{
    static m68kdasm_opcode sorted[M68KDASM_ROWS];
    // Copies every row but the null terminator: sorted holds M68KDASM_ROWS entries and
    // g_opcode_info one more.
    memcpy(sorted, g_opcode_info, sizeof sorted);
    qsort(sorted, M68KDASM_ROWS, sizeof sorted[0], compare_nof_true_bits);
    for (uint32_t word = 0; word < 0x10000; word++) {
        // Words that no row accepts keep d68000_illegal.
        g_instruction_table[word] = d68000_illegal;
        for (const m68kdasm_opcode &row : sorted) {
            if (m68kdasm_row_accepts(&row, word)) {
                g_instruction_table[word] = row.handler;
                break;
            }
        }
    }
    // A full scan of 65536 words against every row; with NDEBUG defined the assert and the scan
    // are skipped.
    assert(m68kdasm_first_ambiguous_word() < 0);
    g_initialized = true;
}

// ---------------------------------------------------------------------------
// Entry points

static bool select_cpu(uint32_t cpuType)
{
    // Maps CPU types 1-9 to one class bit and an address mask. Types 1-3 mask addresses to 24 bits
    // and types 4-9 keep all 32; types 3 and 4 share bit $04.
    switch (cpuType) {
    case 1: g_cpu_type = 0x01; g_address_mask = 0xFFFFFF; return true;
    case 2: g_cpu_type = 0x02; g_address_mask = 0xFFFFFF; return true;
    case 3: g_cpu_type = 0x04; g_address_mask = 0xFFFFFF; return true;
    case 4: g_cpu_type = 0x04; g_address_mask = 0xFFFFFFFF; return true;
    case 5:
    case 6: g_cpu_type = 0x08; g_address_mask = 0xFFFFFFFF; return true;
    case 7:
    case 8:
    case 9: g_cpu_type = 0x10; g_address_mask = 0xFFFFFFFF; return true;
    // Any other type is refused before anything is read.
    default: return false;
    }
}

// Decodes the instruction at pc into the main and comment texts and returns
// its length; 0 for an unknown CPU type.
static uint32_t disassemble(uint32_t pc, uint32_t cpuType)
{
    // Builds the table on the first call only.
    if (!g_initialized)
        build_opcode_table();
    if (!select_cpu(cpuType))
        return 0;
    g_cpu_pc = pc;
    g_dasm_str[0] = 0;
    g_helper_str[0] = 0;
    // The opcode itself comes through read_imm_16, so g_cpu_pc is already past it when the handler
    // runs.
    g_cpu_ir = read_imm_16();
    g_instruction_table[g_cpu_ir]();
    // The length in bytes: 2 for the opcode plus every extension word the handler read. "move.l
    // #$12345678, D0" gives 2 + 4 = 6, and a gated form gives 2.
    return g_cpu_pc - pc;
}

// The main text, then the comment text, cut to n - 1 characters.
static void write_text(char *out, size_t n)
{
    // n - 1 leaves room for the terminator. The main text comes first and the comment gets what
    // remains, so a main text that fills n - 1 characters drops the comment entirely.
    const size_t main_len = strnlen(g_dasm_str, n - 1);
    memcpy(out, g_dasm_str, main_len);
    const size_t comment_len = strnlen(g_helper_str, n - 1 - main_len);
    memcpy(out + main_len, g_helper_str, comment_len);
    out[main_len + comment_len] = 0;
}

uint32_t cx_dasm_m68k_disassemble_raw(char *out, uint32_t pc, const uint8_t *bytes, const uint8_t *extraBytes,
                                      uint32_t cpuType, size_t byteCount)
{
    (void)extraBytes;
    // A read past the caller's bytes sees zeros and stays inside this copy.
    uint8_t copy[RAW_COPY_SIZE] = {};
    // byteCount is limited to the copy's 32 bytes; with a null bytes pointer every byte reads as
    // 0.
    if (bytes)
        memcpy(copy, bytes, byteCount < sizeof copy ? byteCount : sizeof copy);
    // g_rawbasepc maps pc to copy[0], and while g_rawop is set every read goes through raw_byte
    // instead of the bus readers.
    g_rawop = copy;
    g_rawbasepc = pc;
    const uint32_t length = disassemble(pc, cpuType);
    // Cleared afterwards so that a later non-raw call reads through the bus readers again.
    g_rawop = nullptr;
    // For an unknown CPU type nothing is written and out keeps its old content.
    if (length && out)
        write_text(out, CX_DASM_TEXT_SIZE);
    return length;
}

uint32_t cx_dasm_m68k_disassemble(char *out, uint32_t pc, uint32_t cpuType)
{
    const uint32_t length = disassemble(pc, cpuType);
    // Same rule as the raw call: out is left as it was when the length is 0.
    if (length && out)
        write_text(out, CX_DASM_TEXT_SIZE);
    return length;
}

// The row of the handler's first form.
static int row_of(m68kdasm_handler handler)
{
    // The first row holding the handler; for a sized form that is its byte or word row.
    for (int r = 0; r < M68KDASM_ROWS; r++)
        if (g_opcode_info[r].handler == handler)
            return r;
    return -1;
}

// The generic coprocessor forms, which the validity check refuses for every type.
static bool is_coprocessor_form(m68kdasm_handler h)
{
    return h == d68020_cpbcc_16 || h == d68020_cpbcc_32 || h == d68020_cpdbcc || h == d68020_cpgen ||
           h == d68020_cprestore || h == d68020_cpsave || h == d68020_cpscc || h == d68020_cptrapcc_0 ||
           h == d68020_cptrapcc_16 || h == d68020_cptrapcc_32;
}

// Forms that the validity check accepts only for types 7 to 9.
static bool is_68040_form(m68kdasm_handler h)
{
    return h == d68040_cinv || h == d68040_cpush || h == d68040_move16_pi_pi || h == d68040_move16_pi_al ||
           h == d68040_move16_al_pi || h == d68040_move16_ai_al || h == d68040_move16_al_ai;
}

int cx_dasm_m68k_is_valid_instruction(uint32_t word, uint32_t cpuType)
{
    if (!g_initialized)
        build_opcode_table();
    // Types outside 1-9 are never valid, the same range select_cpu accepts.
    if (cpuType < 1 || cpuType > 9)
        return 0;
    // Only the low 16 bits index the table.
    const m68kdasm_handler h = g_instruction_table[word & 0xFFFF];
    if (h == d68000_illegal)
        return 0;
    const int row = row_of(h);
    // Row position stands for the class here, not the gates: type 1 refuses the 68010 block, and
    // types 1 and 2 also refuse the 68020 block.
    if (cpuType == 1 && row >= M68KDASM_68851_END && row < M68KDASM_68010_END)
        return 0;
    if (cpuType <= 2 && row >= M68KDASM_68010_END && row < M68KDASM_68020_END)
        return 0;
    if (cpuType <= 6 && is_68040_form(h))
        return 0;
    if (is_coprocessor_form(h) || h == d68040_pflush)
        return 0;
    // Types 3 and 4 accept whatever is left, CALLM and RTM included; the other types refuse those
    // two.
    if (cpuType == 3 || cpuType == 4)
        return 1;
    return h != d68020_callm && h != d68020_rtm;
}

const char *cx_dasm_m68ki_disassemble_quick(uint32_t pc, uint32_t cpuType)
{
    // On failure the shared buffer is emptied, so the caller always gets a terminated string; the
    // next call overwrites it.
    if (disassemble(pc, cpuType))
        write_text(g_quick_str, sizeof g_quick_str);
    else
        g_quick_str[0] = 0;
    return g_quick_str;
}
