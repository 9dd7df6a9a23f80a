// The 68000 disassembler: texts and lengths of instruction words, register
// lists, the entry points' contracts, the instruction table's build and reads
// kept inside the caller's bytes.
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <initializer_list>

#include "debug/cx_m68kdasm.h"
#include "debug/m68kdasm.h"
#include "tests/core/debug/m68kdasm_helpers.h"

namespace {

using dasm_test::DasmBytes;
using dasm_test::DasmRaw;

// One row of the edge table: the instruction's words, the address it is disassembled at, the
// expected text and the byte count the disassembler must report. That count can be less than the
// words supplied; 0x0CBC with three words yields 2 because only the opcode word is consumed once
// the form is ILLEGAL.
struct DasmCase
{
    // The opcode word first, then whatever extension words the form reads; surplus words are
    // allowed and are not counted in the length.
    std::vector<uint16_t> words;
    // The instruction's own address, from which PC-relative and branch targets count: 0x6002 at
    // $1000 gives bra $1004, that is $1000 + 2 + the displacement 2.
    uint32_t address;
    const char *text;  // exactly, every blank included
    // Bytes the instruction occupies as reported through DasmRaw's length output, opcode word
    // included, e.g. 8 for MOVE.L #imm,$xxxx.w (opcode, two immediate words, one address word).
    uint32_t length;
    // The same word can decode differently by type: 0x0C7A 0x0001 0x0010 is ILLEGAL at type 2 but
    // cmpi.w with a (d16,PC) destination at type 4, and 0xF200 0x0000 is fmove.x at 8 but opcode
    // 1111 at 4.
    uint32_t cpuType = CX_DASM_CPU_68000;
};

// Rows are checked independently and in any order; a word repeated with different cpuType marks a
// class boundary, as 0x49C0 is ILLEGAL at the default type and extb.l at type 4.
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
    // the 68851 group, decoded in every class
    { { 0xF000, 0x0800 }, 0x1000, "pmove  D0, srp", 4 },
    { { 0xF03D, 0x0000 }, 0x1000, "pmove  INVALID 3d, tc", 4 },
    { { 0xF000, 0xA000 }, 0x1000, "pflushr D0", 4 },
    { { 0xF000, 0x2C05 }, 0x1000, "pvalid A5, D0", 4 },
    { { 0xF040, 0x2000 }, 0x1000, "MMU 001 group", 2 },
    { { 0xF048, 0x0001, 0xFFFE }, 0x1000, "pbbc 1000", 6 },
    { { 0xF010, 0x2200 }, 0x1000, "pload  #0, (A0)", 4 },
    { { 0xF010, 0x2000 }, 0x1000, "pload  (A0), #0", 4 },
    { { 0xF010, 0x2800 }, 0x1000, "pvalid VAL, (A0)", 4 },
    { { 0xF010, 0x2433 }, 0x1000, "pflushr 13, 1, (A0)", 4 },
    { { 0xF010, 0x8005 }, 0x1000, "ptest #5, (A0)", 4 },
    { { 0xF010, 0x6200 }, 0x1000, "pmove  mmusr, (A0)", 4 },
    { { 0xF010, 0x6000 }, 0x1000, "pmove  (A0), mmusr", 4 },
    { { 0xF010, 0x0A00 }, 0x1000, "pmove  srp, (A0)", 4 },
    { { 0xF010, 0x4100 }, 0x1000, "pmovefd  (A0), tc", 4 },
    { { 0xF010, 0xC000 }, 0x1000, "pmove [unknown form] (A0)", 4 },
    { { 0xF039, 0x0800, 0x0001, 0x0000 }, 0x1000, "pmove  $10000.l, srp", 8 },  // the operand's words count
    { { 0xF03C, 0x2000, 0x1234, 0x5678 }, 0x1000, "pload  #$12345678, #0", 8 },
    { { 0xF081, 0x0010 }, 0x1000, "pbbc 1012", 4 },
    { { 0xF0C2, 0x0000, 0x0010 }, 0x1000, "pbls 1012", 6 },
    { { 0xF07A, 0x0001, 0x0002, 0x0003 }, 0x1000, "dc.w    $f07a; opcode 1111", 2 },  // cpTRAPcc, not 68851
    { { 0x4848 }, 0x1000, "dc.w $4848; ILLEGAL", 2 },                              // BKPT needs the 68010
    // later classes by CPU type
    { { 0x49C0 }, 0x1000, "extb.l  D0; (2+)", 2, 4 },
    { { 0x4E7A, 0x0801 }, 0x1000, "movec VBR, D0; (1+)", 4, 2 },
    { { 0xF4F8 }, 0x1000, "cpusha  3; (4)", 2, 9 },
    { { 0xF200, 0x0000 }, 0x1000, "fmove.x   FP0, FP0", 4, 8 },
    { { 0xF227, 0xE0C0 }, 0x1000, "fmovem.x   FP6 FP7 , -(A7)", 4, 8 },
    { { 0x0C7A, 0x0001, 0x0010 }, 0x1000, "dc.w $0c7a; ILLEGAL", 2, 2 },
    { { 0x0C7A, 0x0001, 0x0010 }, 0x1000, "cmpi.w  #$1, ($10,PC); (2+); ($1014)", 6, 4 },
    // 68010
    { { 0x4848 }, 0x1000, "bkpt #0; (1+)", 2, 2 },
    { { 0x42E8, 0x0010 }, 0x1000, "move    CCR, ($10,A0); (1+)", 4, 2 },
    { { 0x0E68, 0x0800, 0x0010 }, 0x1000, "moves.w D0, ($10,A0); (1+)", 6, 2 },  // extension word first
    { { 0x0E28, 0x9000, 0xFFF0 }, 0x1000, "moves.b (-$10,A0), A1; (1+)", 6, 2 },
    { { 0x4E74, 0xFFFC }, 0x1000, "rtd     #-$4; (1+)", 4, 2 },
    // 68020
    { { 0x60FF, 0x0000, 0x0010 }, 0x1000, "bra     $1012; (2+)", 6, 4 },
    { { 0x61FF, 0xFFFF, 0xFFFE }, 0x1000, "bsr     $1000; (2+)", 6, 3 },
    { { 0x67FF, 0x8000, 0x0000 }, 0x1000, "beq     $80001002; (2+)", 6, 4 },
    { { 0xE8C0, 0x0000 }, 0x1000, "bftst   D0 {0:32}; (2+)", 4, 4 },  // width 0 is 32
    { { 0xE9E8, 0x3966, 0x0010 }, 0x1000, "bfextu  ($10,A0) {D5:D6}, D3; (2+)", 6, 4 },
    { { 0xEFC0, 0x27C1 }, 0x1000, "bfins   D2, D0 {31:1}; (2+)", 4, 4 },
    { { 0x06D0, 0x0005 }, 0x1000, "callm   #$5, (A0); (2)", 4, 3 },
    { { 0x06C9 }, 0x1000, "rtm     A1; (2+)", 2, 4 },
    { { 0x0CD0, 0x0181 }, 0x1000, "cas.w   D1, D6, (A0); (2+)", 4, 4 },
    { { 0x0EFC, 0x9142, 0x3107 }, 0x1000, "cas2.l  D2:D7, D5:D4, (A1):(D3); (2+)", 6, 4 },
    { { 0x4110 }, 0x1000, "chk.l   (A0), D0; (2+)", 2, 4 },
    { { 0x02D0, 0x0800 }, 0x1000, "chk2.w  (A0), D0; (2+)", 4, 4 },
    { { 0x04D0, 0x9000 }, 0x1000, "cmp2.l  (A0), A1; (2+)", 4, 4 },
    { { 0x0C3B, 0x0080, 0x0004 }, 0x1000, "cmpi.b  #-$80, ($4,PC,D0.w); (2+)", 6, 4 },
    { { 0x4C40, 0x0C01 }, 0x1000, "divs.l  D0, D1:D0; (2+)", 4, 4 },
    { { 0x4C40, 0x1001 }, 0x1000, "divu.l  D0, D1; (2+)", 4, 4 },
    { { 0x4C40, 0x2001 }, 0x1000, "divul.l D0, D1:D2; (2+)", 4, 4 },
    { { 0x4C00, 0x0C01 }, 0x1000, "muls.l D0, D1:D0; (2+)", 4, 4 },
    { { 0x4C28, 0x1000, 0x0010 }, 0x1000, "mulu.l  ($10,A0), D1; (2+)", 6, 4 },
    { { 0x4808, 0xFFFF, 0xFFF0 }, 0x1000, "link    A0, #-$10; (2+)", 6, 4 },
    { { 0x8141, 0x0F0F }, 0x1000, "pack    D1, D0, #$f0f; (2+)", 4, 4 },
    { { 0x8189, 0x0001 }, 0x1000, "unpk    -(A1), -(A0), #$1; (2+)", 4, 4 },
    { { 0x57FC }, 0x1000, "trapeq; (2+)", 2, 4 },
    { { 0x57FA, 0x1234 }, 0x1000, "trapeq  #$1234; (2+)", 4, 4 },
    { { 0x50FB, 0x1234, 0x5678 }, 0x1000, "trapt   #$12345678; (2+)", 6, 4 },
    { { 0x4A48 }, 0x1000, "tst.w   A0; (2+)", 2, 4 },
    { { 0x4ABC, 0x1234, 0x5678 }, 0x1000, "tst.l   #$12345678; (2+)", 6, 4 },
    { { 0x4A3B, 0x0004 }, 0x1000, "tst.b   ($4,PC,D0.w); (2+)", 4, 4 },
    // coprocessor forms
    { { 0xFA00, 0x1234, 0x5678 }, 0x1000, "5gen    #$12345678; (2-3)", 6, 4 },
    { { 0xFA68, 0x0001, 0x0002, 0x0010 }, 0x1000, "5seq    ($10,A0); (extension = 2) (2-3)", 8, 4 },
    { { 0xFA48, 0x0001, 0x0002, 0xFFFE, 0x0003 }, 0x1000, "5dbeq   D0,#$3; 1000 (extension = 2) (2-3)", 10, 4 },
    { { 0xFA81, 0x0002, 0x0010, 0x0003 }, 0x1000, "5beq    #$3; 1012 (extension = 2) (2-3)", 8, 4 },
    { { 0xFAC1, 0x0002, 0x0000, 0x0010, 0x0003 }, 0x1000, "5beq    #$3; 1012 (extension = 2) (2-3)", 10, 4 },
    { { 0xFA7C, 0x0001, 0x0002 }, 0x1000, "5trapeq  ; (extension = 2) (2-3)", 6, 4 },
    { { 0xFA7A, 0x0001, 0x0002, 0x1234 }, 0x1000, "5trapeq   #$1234; (extension = 2) (2-3)", 8, 4 },
    { { 0xFA7B, 0x0020, 0x0002, 0x1234, 0x5678 }, 0x1000, "5trap?    #$12345678; (extension = 2) (2-3)", 10, 4 },
    { { 0xF310 }, 0x1000, "fsave   (A0)", 2, 4 },
    { { 0xFB10 }, 0x1000, "5save   (A0); (2-3)", 2, 4 },
    { { 0xF350 }, 0x1000, "frestore (A0)", 2, 4 },
    { { 0xFB68, 0x0010 }, 0x1000, "5restore ($10,A0); (2-3)", 4, 4 },
    // the FPU
    { { 0xF200, 0x5D32 }, 0x1000, "fmovecr   #$32, fp2", 4, 5 },
    { { 0xF210, 0x4422 }, 0x1000, "fadd.s   (A0), FP0", 4, 5 },
    { { 0xF23C, 0x4000, 0x1234, 0x5678 }, 0x1000, "fmove.l   #$12345678, FP0", 8, 7 },
    { { 0xF200, 0x0007 }, 0x1000, "FPU (?).x   FP0, FP0", 4, 5 },
    { { 0xF200, 0x2000 }, 0x1000, "FPU (?) ", 4, 5 },  // ends in a blank
    { { 0xF210, 0x6C7F }, 0x1000, "fmove.p   FP0, (A0) {#-1}", 4, 6 },
    { { 0xF210, 0x7CD0 }, 0x1000, "fmove.p   FP1, (A0) {D5}", 4, 6 },
    { { 0xF210, 0x7580 }, 0x1000, "fmove.d   FP3, (A0)", 4, 6 },
    { { 0xF210, 0x9C00 }, 0x1000, "fmovem.l   (A0), fpcr/fpsr/fpiar", 4, 8 },
    { { 0xF210, 0xB000 }, 0x1000, "fmovem.l   fpcr, (A0)", 4, 8 },
    { { 0xF210, 0xC830 }, 0x1000, "fmovem.x   (A0), D3", 4, 8 },
    { { 0xF210, 0xC005 }, 0x1000, "fmovem.x   (A0), FP0 FP2 ", 4, 8 },  // ends in a blank
    { { 0xF210, 0xE840 }, 0x1000, "fmovem.x   D4, (A0)", 4, 8 },
    { { 0xF200, 0x0000 }, 0x1000, "dc.w    $f200; opcode 1111", 2, 4 },  // the FPU needs the 68030 class
    // 68040
    { { 0xF489 }, 0x1000, "cinvl   2, (A1); (4)", 2, 7 },
    { { 0xF448, 0x0001, 0x0002, 0xFFFE, 0x0003 }, 0x1000, "2dbeq   D0,#$3; 1000 (extension = 2) (2-3)", 10, 7 },  // cpDBcc before CINVL
    { { 0xF410 }, 0x1000, "cinvp   0, (A0); (4)", 2, 7 },
    { { 0xF400 }, 0x1000, "cinv (illegal scope); (4)", 2, 7 },
    { { 0xF4F8 }, 0x1000, "dc.w    $f4f8; opcode 1111", 2, 6 },
    { { 0xF621, 0xA000 }, 0x1000, "move16  (A1)+, (A2)+; (4)", 4, 9 },
    { { 0xF600, 0x0001, 0x0000 }, 0x1000, "move16  (A0)+, #$10000; (4)", 6, 9 },
    { { 0xF608, 0x0001, 0x0000 }, 0x1000, "move16  #$10000, (A0)+; (4)", 6, 9 },
    { { 0xF611, 0x0001, 0x0000 }, 0x1000, "move16  (A1), #$10000; (4)", 6, 9 },
    { { 0xF619, 0x0001, 0x0000 }, 0x1000, "move16  #$10000, (A1); (4)", 6, 9 },
    { { 0xF500 }, 0x1000, "pflushn(A0)", 2, 7 },
    { { 0xF518 }, 0x1000, "pflusha", 2, 7 },
    { { 0xF510 }, 0x1000, "pflushan", 2, 7 },
};

// Runs every row through DasmRaw and checks text and length as two separate expectations, so a
// wrong length still reports even when the text matches.
TEST(M68kDasm, EdgeTable)
{
    for (const DasmCase &c : kDasmCases) {
        // Starts at 0 so a path that never stores the length fails the check instead of passing on
        // a leftover value.
        uint32_t length = 0;
        const std::string text = DasmRaw(c.words, c.address, &length, c.cpuType);
        // The std::hex set before the address stays in effect for the rest of the stream, so the
        // first word in the message also prints in hex.
        EXPECT_EQ(text, c.text) << "CPU type " << c.cpuType << ", words at $" << std::hex << c.address << " starting "
                                << c.words[0];
        EXPECT_EQ(length, c.length) << text;
    }
}

// The debugger's entry point: cut texts, the 2-to-10 length rule, no output.
TEST(M68kDasm, DebuggerEntryPoint)
{
    // Six words, 12 bytes in all, more than the 10 this entry point accepts, so it returns 2 while
    // the text still holds the whole instruction.
    const std::vector<uint8_t> longest = DasmBytes({ 0x3030, 0x0133, 0x0001, 0x2345, 0x0005, 0x6789 });
    char text[128];
    EXPECT_EQ(cx_m68k_disasm(longest.data(), 0x1000, text, sizeof text, longest.size()), 2);
    EXPECT_STREQ(text, "move.w  ([$12345,A0,D0.w],$56789), D0");

    const std::vector<uint8_t> move = DasmBytes({ 0x303C, 0x8000 });
    // Filling with 'x' shows which bytes a call writes: with a size of 8 only "move.w " (seven
    // characters) and its terminator are stored, text[8] keeps its 'x', and the return is still
    // the full 4.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, 8, move.size()), 4);
    EXPECT_STREQ(text, "move.w ");
    EXPECT_EQ(text[8], 'x');
    // A size of 1 leaves room for the terminator only, giving an empty string, yet the length is
    // still reported.
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, 1, move.size()), 4);
    EXPECT_STREQ(text, "");

    memset(text, 'x', sizeof text);
    // A size of 0 or a negative one, and a null buffer below, all return 2 and write nothing, as
    // text[0] still holding 'x' shows.
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, 0, move.size()), 2);
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, text, -5, move.size()), 2);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(cx_m68k_disasm(move.data(), 0x1000, nullptr, 64, move.size()), 2);

    // The address is taken AND $FFFFFF: the branch target counts from $000002.
    const std::vector<uint8_t> branch = DasmBytes({ 0x6000, 0xFFF0 });
    // Masked to 24 bits the address is 0, so the target is 0 + 2 - $10 = -$e, printed as the
    // 32-bit $fffffff2.
    EXPECT_EQ(cx_m68k_disasm(branch.data(), 0xFF000000, text, sizeof text, branch.size()), 4);
    EXPECT_STREQ(text, "bra     $fffffff2");
}

// Bytes past the caller's read as zero and still count in the length.
TEST(M68kDasm, MissingBytesReadAsZero)
{
    // Only the opcode and first extension word of a six-word instruction; the base and outer
    // displacements that word announces are missing, read as zero and so drop out of the text.
    const std::vector<uint8_t> start = DasmBytes({ 0x3030, 0x0133 });
    char text[128];
    EXPECT_EQ(cx_m68k_disasm(start.data(), 0x1000, text, sizeof text, start.size()), 2);  // 12 bytes: over 10
    EXPECT_STREQ(text, "move.w  ([A0,D0.w]), D0");
    char out[CX_DASM_TEXT_SIZE];
    // The raw entry point has no 10-byte cap: it reports all 12 bytes although only 4 were
    // supplied.
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, start.data(), nullptr, CX_DASM_CPU_68000, start.size()), 12u);
    EXPECT_STREQ(out, "move.w  ([A0,D0.w]), D0");
    // The immediate's low word and the short address are missing: $1234 becomes the high half of
    // $12340000, the address reads $0, and the length is still the full 8.
    const std::vector<uint8_t> imm = DasmBytes({ 0x21FC, 0x1234 });
    EXPECT_EQ(cx_m68k_disasm(imm.data(), 0x1000, text, sizeof text, imm.size()), 8);
    EXPECT_STREQ(text, "move.l  #$12340000, $0.w");
    // No bytes at all: even the opcode word reads as zero, which decodes as ori.b with a zero
    // immediate word, 4 bytes.
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, nullptr, nullptr, CX_DASM_CPU_68000, 0), 4u);
    EXPECT_STREQ(out, "ori.b   #$0, D0");
}

// Two bytes at the very end of readable memory: the further words of the
// instruction are read from the disassembler's own zero-filled copy (a stray
// read would fault on the page behind them).
TEST(M68kDasm, ReadsStayInsideTheCallersBytes)
{
    // Two pages with the second made inaccessible, so the two bytes placed at the end of the first
    // sit directly before memory whose read would fault.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    uint8_t *map = static_cast<uint8_t *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(map + page, page, PROT_NONE), 0);
    uint8_t *bytes = map + page - 2;
    bytes[0] = 0x31;  // MOVE.W between two full-format operands
    bytes[1] = 0xB0;
    char text[128];
    // Zero extension words are brief-format, so each operand takes one word: 2 + 2 + 2 = 6 bytes,
    // against the 22 of the full-format row in the table.
    EXPECT_EQ(cx_m68k_disasm(bytes, 0x1000, text, sizeof text, 2), 6);
    EXPECT_STREQ(text, "move.w  (A0,D0.w), (A0,D0.w)");
    char out[CX_DASM_TEXT_SIZE];
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, bytes, nullptr, CX_DASM_CPU_68000, 2), 6u);
    bytes[0] = 0x21;  // MOVE.L #imm, $xxxx.w: 8 bytes
    bytes[1] = 0xFC;
    // The long immediate and the short address both lie in the protected page; the length still
    // counts them, 2 + 4 + 2 = 8.
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, bytes, nullptr, CX_DASM_CPU_68000, 2), 8u);
    EXPECT_STREQ(out, "move.l  #$0, $0.w");
    bytes[0] = 0xF0;  // 68851 PMOVE with a full-format operand: its words read as zeros
    bytes[1] = 0x30;
    // The command word and the operand's extension word both read as zero: 2 + 2 + 2 = 6 bytes,
    // and the zero command word prints as a move to tc.
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, bytes, nullptr, CX_DASM_CPU_68000, 2), 6u);
    EXPECT_STREQ(out, "pmove  (A0,D0.w), tc");
    bytes[0] = 0xFA;  // a 68020's cpDBcc: four further words
    bytes[1] = 0x48;
    // CPU type 4 reaches the coprocessor form; with zero condition, extension and displacement
    // words the target is $1002 + 0, where the table row with displacement -2 gives 1000, and five
    // words give 10 bytes.
    EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, bytes, nullptr, 4, 2), 10u);
    EXPECT_STREQ(out, "5dbf    D0,#$0; 1002 (extension = 0) (2-3)");
    munmap(map, 2 * page);
}

// The memory readers read nothing here: every address reads as 0000 0000.
TEST(M68kDasm, NonRawEntriesReadZeros)
{
    // Starts empty so that a call writing nothing would fail the text check.
    char out[CX_DASM_TEXT_SIZE] = "";
    // Types 1 to 9 are the values these entries accept; 0, 10 and 0xFFFFFFFF are refused in the
    // next test.
    for (uint32_t type = 1; type <= 9; type++) {
        // The address changes with each type, yet every call decodes the 4-byte ori.b of two zero
        // words.
        EXPECT_EQ(cx_dasm_m68k_disassemble(out, 0x802000 + type * 2, type), 4u) << type;
        EXPECT_STREQ(out, "ori.b   #$0, D0");
        // The quick entry returns its own text rather than filling a caller's buffer; the result
        // is compared as a C string.
        EXPECT_STREQ(cx_dasm_m68ki_disassemble_quick(0x1000, type), "ori.b   #$0, D0");
    }
}

TEST(M68kDasm, UnknownCpuTypeWritesNothing)
{
    const std::vector<uint8_t> nop = DasmBytes({ 0x4E71 });
    // Zero, one past the highest accepted type, and the largest 32-bit value.
    for (uint32_t type : { 0u, 10u, 0xFFFFFFFFu }) {
        char out[CX_DASM_TEXT_SIZE] = "untouched";
        // Both buffer-taking entries return 0 for an unknown type and leave the buffer exactly as
        // it was.
        EXPECT_EQ(cx_dasm_m68k_disassemble_raw(out, 0x1000, nop.data(), nullptr, type, nop.size()), 0u);
        EXPECT_STREQ(out, "untouched");
        EXPECT_EQ(cx_dasm_m68k_disassemble(out, 0x1000, type), 0u);
        EXPECT_STREQ(out, "untouched");
        // A valid call first so the quick entry's text is not empty; the next check then shows
        // that an unknown type clears it instead of keeping the earlier line.
        cx_dasm_m68ki_disassemble_quick(0x1000, CX_DASM_CPU_68000);
        EXPECT_STREQ(cx_dasm_m68ki_disassemble_quick(0x1000, type), "");
    }
}

// The table: every word gets one handler, and no word is claimed by two
// forms of equal mask bit count, so the sort order never decides.
TEST(M68kDasm, TableBuild)
{
    // Fills g_instruction_table with one handler per 16-bit word from the rows of g_opcode_info.
    build_opcode_table();
    // -1 means no word is matched by two rows with the same number of mask bits.
    EXPECT_EQ(m68kdasm_first_ambiguous_word(), -1);
    int rows = 0;
    // The row array ends at the first row with a null handler; the count before it must equal
    // M68KDASM_ROWS.
    while (g_opcode_info[rows].handler)
        rows++;
    EXPECT_EQ(rows, M68KDASM_ROWS);
    size_t illegal = 0;
    // All 65536 words: each must have a handler, and whether that handler is d68000_illegal must
    // agree with whether any row's acceptance test takes the word.
    for (uint32_t word = 0; word < 0x10000; word++) {
        ASSERT_NE(g_instruction_table[word], nullptr) << word;
        bool accepted = false;
        // Stops at the first accepting row, since only whether one exists matters here.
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
    // 0x4AFC maps to d68000_illegal through its own row, while 0x0CBC, CMPI.L with an immediate
    // destination, maps there because no row accepts it.
    EXPECT_EQ(g_instruction_table[0x4AFC], d68000_illegal);
    EXPECT_EQ(g_instruction_table[0x0CBC], d68000_illegal);
}

// The rules a form's acceptance rests on: the MOVE destination, modes 7/5 to
// 7/7, an EA mask of 0.
TEST(M68kDasm, RowAcceptance)
{
    // A single opcode word and the text it must produce on its own.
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
    // Each word gets three zero extension words so any operand it reads is present; only the text
    // is compared, the length is ignored.
    for (const Probe &p : probes) {
        uint32_t length = 0;
        EXPECT_EQ(DasmRaw({ p.word, 0, 0, 0 }, 0x1000, &length), p.text);
    }
}

}  // namespace
