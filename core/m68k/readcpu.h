// The 68000 instruction templates, their expansion into one decoded entry per
// opcode word, the merging of opcodes into handler groups, and the handler
// table built from them. The template data and the expansion code are shared
// by the core and the build-time handler generator, so decoding exists once.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "m68k/m68kinterface.h"

// Mnemonic numbers; also the instruction family number handlers store in
// OpcodeFamily.
enum instrmnem {
    i_ILLEGAL, i_OR, i_AND, i_EOR, i_ORSR, i_ANDSR, i_EORSR, i_SUB, i_SUBA, i_SUBX,
    i_SBCD, i_ADD, i_ADDA, i_ADDX, i_ABCD, i_NEG, i_NEGX, i_NBCD, i_CLR, i_NOT,
    i_TST, i_BTST, i_BCHG, i_BCLR, i_BSET, i_CMP, i_CMPM, i_CMPA, i_MVPRM, i_MVPMR,
    i_MOVE, i_MOVEA, i_MVSR2, i_MV2SR, i_SWAP, i_EXG, i_EXT, i_MVMEL, i_MVMLE, i_TRAP,
    i_MVR2USP, i_MVUSP2R, i_RESET, i_NOP, i_STOP, i_RTE, i_RTD, i_LINK, i_UNLK, i_RTS,
    i_TRAPV, i_RTR, i_JSR, i_JMP, i_BSR, i_Bcc, i_LEA, i_PEA, i_DBcc, i_Scc,
    i_DIVU, i_DIVS, i_MULU, i_MULS, i_ASR, i_ASL, i_LSR, i_LSL, i_ROL, i_ROR,
    i_ROXL, i_ROXR, i_ASRW, i_ASLW, i_LSRW, i_LSLW, i_ROLW, i_RORW, i_ROXLW, i_ROXRW,
    i_CHK, i_CHK2, i_MOVEC2, i_MOVE2C, i_CAS, i_CAS2, i_DIVL, i_MULL, i_BFTST, i_BFEXTU,
    i_BFCHG, i_BFEXTS, i_BFCLR, i_BFFFO, i_BFSET, i_BFINS, i_PACK, i_UNPK, i_TAS, i_BKPT,
    i_CALLM, i_RTM, i_TRAPcc, i_MOVES, i_FPP, i_FDBcc, i_FScc, i_FTRAPcc, i_FBcc, i_FSAVE,
    i_FRESTORE, i_CINVL, i_CINVP, i_CINVA, i_CPUSHL, i_CPUSHP, i_CPUSHA, i_MOVE16, i_MMUOP,
    i_count
};

struct mnemolookup {
    int mnemo;
    const char *name;
};
// One row per mnemonic, ended by a row with an empty name.
extern const struct mnemolookup lookuptab[];

// Operand modes. 0-11 are the 68000 addressing modes (also the mode names of
// the template text); 12-16 are internal.
enum amodes {
    Dreg, Areg, Aind, Aipi, Apdi, Ad16, Ad8r, absw, absl, PC16, PC8r, Immd,
    imm0,    // "#0": a byte immediate in one extension word
    imm1,    // "#1": one word
    imm2,    // "#2": two words
    immi,    // an immediate held in the opcode
    am_none  // no operand
};

enum wordsizes { sz_byte, sz_word, sz_long };

// Kinds of the variable bits of a template pattern (one letter each).
enum bitkind {
    bit_c, bit_C, bit_f, bit_i, bit_I, bit_j, bit_J, bit_k, bit_K, bit_p,
    bit_s, bit_S, bit_d, bit_D, bit_r, bit_R, bit_z, bit_kinds
};

// One instruction template.
struct instr_def {
    uint32_t bits;        // the fixed bits of the pattern
    int n_variable;       // number of variable bits (0-12)
    uint8_t bitpos[16];   // kind of each variable bit, most significant position first
    uint32_t mask;        // 1 at every fixed bit position
    int cpulevel;         // 0 68000, 1 68010, 2 68020, 3 FPU, 4 68040
    int plevel;           // 0 none, 1 MOVE from SR, 2 supervisor only
    const char *opcstr;   // template text
};

extern const struct instr_def defs68k[];
extern const int n_defs68k;

// One decoded opcode word.
struct instr {
    int32_t group;        // opcode of the group leader; -1 for leaders and undefined opcodes
    uint8_t mnemonic;     // instrmnem; 0 = undefined
    uint8_t size;         // wordsizes
    uint8_t cond;         // condition field of Bcc, DBcc, Scc
    uint8_t cpuLevel;
    uint8_t privLevel;
    uint8_t smode, dmode; // amodes
    uint8_t suse, duse;   // operand takes its register or value from an opcode field
    int16_t sreg, dreg;   // register number (or field value of an immediate), -1 for none
    int8_t spos, dpos;    // lowest bit of that field, -1 for none
    uint8_t sfieldWidth;  // width of the source field: 3, 8, 4, 6 or 2 bits
    uint8_t defRow;       // template row that defined the entry
};

extern struct instr *table68k;
extern int nr_cpuop_funcs;
extern int mismatch;

void read_table68k(void);
void build_insn(int row);
void do_merges(void);
int get_no_mismatches(void);
// Fills cpuFunctionTable with the installed set (op_smalltbl_5_ff); the
// first call binds, later ones copy that result back.
void BuildCPUFunctionTable(void);
void free_table68k(void);

// Expands one template that need not belong to defs68k (row names it in
// messages). read_table68k must have run.
void build_insn_from(const struct instr_def *def, int row);

// Called for a template the expander cannot read: malformed text, unknown
// mnemonic, size or mode name. Must not return. The default logs one line
// naming the row and aborts; the generator turns it into a build error.
extern void (*readcpu_fatal)(int row, const char *opcstr, const char *message);

// Allocator of the decoded table (calloc semantics); replaceable by tests.
extern void *(*table68k_alloc)(size_t count, size_t size);

// Handler rows: 1580 rows in opcode order, then a row with a null handler.
struct cputbl {
    cpuop_func handler;
    uint32_t specific;    // always 0
    uint32_t opcode;      // the group leader the handler was generated for
};
// The installed set, which tests word and long operand addresses for
// oddness, and its unchecked twin set: no address tests, and pc changes only
// after the last memory access. Row n of both names the same group. The
// unchecked set is complete, a twin for every group, and its table is never
// installed; five installed handlers only jump to their twin in it (MOVEP.L
// both ways, CMPI.B #imm,(d8,An,Xn), MULU.W and MULS.W #imm,Dn).
extern const struct cputbl op_smalltbl_5_ff[];
extern const struct cputbl op_smalltbl_4_ff[];

// Binds handler rows to all 65536 opcodes: IllegalOpcode everywhere, each
// row's handler at its opcode, then every other 68000 opcode of a group the
// handler of its group. Aborts, naming the opcode and its template row, when
// a 68000 opcode is left without a handler. Reads the templates first if
// they have not been read.
void bindHandlerTable(const struct cputbl *rows, cpuop_func *table);
