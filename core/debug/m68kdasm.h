// The 68000 disassembler's decoder: the opcode information table, the
// 65,536-entry instruction table built from it, and one handler per
// instruction form. The entry points are in cx_m68kdasm.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef void (*m68kdasm_handler)(void);

// One instruction form: the instruction words whose bits under `mask` equal
// `match` and whose effective-address field (bits 0-5) is one of the modes in
// `ea_mask` (0: any). The table ends with a row whose handler is null.
struct m68kdasm_opcode
{
    m68kdasm_handler handler;
    uint32_t mask;
    uint32_t match;
    uint32_t ea_mask;
};

#define M68KDASM_ROWS 305
// The rows by processor class, in this order: the 68000's own forms, the
// 68851 group (decoded in every class), then the gated forms of the 68010,
// the 68020 (the coprocessor forms included) and the 68030/68040.
#define M68KDASM_68000_ROWS 224
#define M68KDASM_68851_END 229
#define M68KDASM_68010_END 236
#define M68KDASM_68020_END 296
extern const m68kdasm_opcode g_opcode_info[M68KDASM_ROWS + 1];

// Handler of every instruction word, once built.
extern m68kdasm_handler g_instruction_table[0x10000];

// Builds g_instruction_table; the entry points call it on their first use.
void build_opcode_table(void);

// Whether the form accepts the instruction word (mask, MOVE destination and
// effective-address rules).
bool m68kdasm_row_accepts(const m68kdasm_opcode *row, uint32_t word);

// The first word for which two accepting forms share the highest mask bit
// count, or -1: the table's sort order then never decides a handler.
int m68kdasm_first_ambiguous_word(void);

// The handler of words that no form accepts ("dc.w $4afc; ILLEGAL").
void d68000_illegal(void);
