// The instruction templates (defs68k) and the mnemonic table. Each row gives
// its opcode pattern as text, sixteen letters from bit 15 down: 0 and 1 are
// fixed bits, every other letter is a variable bit of that kind:
//   c condition (DBcc, Scc)   C condition (Bcc)   f shift direction
//   i 8-bit data              I branch displacement
//   j quick value             J trap vector       k breakpoint
//   K coprocessor condition   p cache selector    z size
//   s/S source mode/register  d/D destination mode/register
//   r/R register fields
// The pattern is turned into bits, mask and kinds at compile time; a pattern
// with a wrong length or an unknown letter does not compile.
#include "m68k/readcpu.h"

namespace {

// Maps a pattern letter to its bit_ kind from readcpu.h. The function runs only at compile time,
// so reaching the throw for an unlisted letter makes the table fail to compile instead of
// producing a bad row. The characters 0, 1 and space never get here, because def handles them
// first.
consteval int kindOf(char c)
{
    switch (c) {
    case 'c': return bit_c;
    case 'C': return bit_C;
    case 'f': return bit_f;
    case 'i': return bit_i;
    case 'I': return bit_I;
    case 'j': return bit_j;
    case 'J': return bit_J;
    case 'k': return bit_k;
    case 'K': return bit_K;
    case 'p': return bit_p;
    case 's': return bit_s;
    case 'S': return bit_S;
    case 'd': return bit_d;
    case 'D': return bit_D;
    case 'r': return bit_r;
    case 'R': return bit_R;
    case 'z': return bit_z;
    default: throw "unknown letter in an opcode pattern";
    }
}

// Builds one instr_def from a pattern literal at compile time. Every error path is a throw, which
// in a consteval function stops compilation at the offending row of defs68k.
template <size_t N>
consteval instr_def def(const char (&pattern)[N], int cpulevel, int plevel, const char *text)
{
    // mask, bits and n_variable must start at zero, because the loop only ORs into them and
    // increments them; the empty braces provide that.
    instr_def d{};
    // This is the next bit to fill, counting down from bit 15, which is the leftmost letter of the
    // pattern.
    int bit = 15;
    // N includes the NUL that closes the literal, so stopping at k + 1 < N leaves it out. "0000
    // 0000 0011 1100" has N = 20 and yields 19 characters, three of them spaces.
    for (size_t k = 0; k + 1 < N; k++) {
        char c = pattern[k];
        // Spaces only group the letters for reading and consume no bit, so they may sit anywhere
        // in the pattern.
        if (c == ' ')
            continue;
        // A seventeenth letter is rejected here, before it would be shifted into a bit below 0.
        if (bit < 0)
            throw "opcode pattern longer than 16 bits";
        // Fixed letters set their mask bit, and a '1' also sets the value bit. "0110 0001 IIII
        // IIII" (BSR.B) gives mask 0xFF00 and bits 0x6100. The fully fixed "0110 0001 0000 0000"
        // (BSR.W) gives mask 0xFFFF and the same bits 0x6100, so its value also fits the BSR.B
        // row.
        if (c == '0' || c == '1') {
            d.mask |= 1u << bit;
            if (c == '1')
                d.bits |= 1u << bit;
        } else {
            // Variable letters record only their kind, one entry per bit, in order from the high
            // bit down; their positions are the bits left out of mask. "0101 jjj0 zzdd dDDD" fills
            // eleven entries j,j,j,z,z,d,d,d,D,D,D and leaves mask 0xF100 and bits 0x5000.
            d.bitpos[d.n_variable++] = uint8_t(kindOf(c));
        }
        bit--;
    }
    // Exactly 16 letters leave bit at -1. Fewer letters leave it at 0 or above; for example, 15
    // letters stop at 0.
    if (bit != -1)
        throw "opcode pattern shorter than 16 bits";
    // Rows with more than 12 variable bits fail to compile. The densest rows here, such as "0001
    // DDDd ddss sSSS" for MOVE.B, have exactly 12.
    if (d.n_variable > 12)
        throw "more than 12 variable bits";
    // cpulevel, plevel and text are stored as given, and def checks none of them. opcstr points at
    // the string literal itself, which lives for the whole program.
    d.cpulevel = cpulevel;
    d.plevel = plevel;
    d.opcstr = text;
    return d;
}

} // namespace

// Every row is built by def at compile time, so a malformed pattern stops the build at that row.
// Rows are not mutually exclusive. Some share a pattern exactly (CALLM and RTM, MOVEA.L and
// MOVE.L, EXT.W and MVMLE.W) and differ only in their text, such as the bracketed mode lists.
// Others are fully fixed values inside a broader row: ILLEGAL 0x4AFC fits TAS.B's mask 0xFFC0 and
// bits 0x4AC0, and CAS2.W 0x0CFC fits CAS.W's 0x0CC0. cpulevel runs from 0 to 4 and plevel from 0
// to 2.
const struct instr_def defs68k[] = {
    /*   0 */ def("0000 0000 0011 1100", 0, 0, "ORSR.B  #1"),
    /*   1 */ def("0000 0000 0111 1100", 0, 2, "ORSR.W  #1"),
    /*   2 */ def("0000 0zz0 11ss sSSS", 2, 0, "CHK2.z  #1,s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    /*   3 */ def("0000 0000 zzdd dDDD", 0, 0, "OR.z    #z,d[!Areg]"),
    /*   4 */ def("0000 0010 0011 1100", 0, 0, "ANDSR.B #1"),
    /*   5 */ def("0000 0010 0111 1100", 0, 2, "ANDSR.W #1"),
    /*   6 */ def("0000 0010 zzdd dDDD", 0, 0, "AND.z   #z,d[!Areg]"),
    /*   7 */ def("0000 0100 zzdd dDDD", 0, 0, "SUB.z   #z,d[!Areg]"),
    /*   8 */ def("0000 0110 zzdd dDDD", 0, 0, "ADD.z   #z,d[!Areg]"),
    /*   9 */ def("0000 0110 11ss sSSS", 2, 0, "CALLM   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    /*  10 */ def("0000 0110 11ss sSSS", 2, 0, "RTM     s[Dreg,Areg]"),
    /*  11 */ def("0000 1000 00ss sSSS", 0, 0, "BTST    #1,s[!Areg]"),
    /*  12 */ def("0000 1000 01ss sSSS", 0, 0, "BCHG    #1,s[!Areg,Immd]"),
    /*  13 */ def("0000 1000 10ss sSSS", 0, 0, "BCLR    #1,s[!Areg,Immd]"),
    /*  14 */ def("0000 1000 11ss sSSS", 0, 0, "BSET    #1,s[!Areg,Immd]"),
    /*  15 */ def("0000 1010 0011 1100", 0, 0, "EORSR.B #1"),
    /*  16 */ def("0000 1010 0111 1100", 0, 2, "EORSR.W #1"),
    /*  17 */ def("0000 1010 zzdd dDDD", 0, 0, "EOR.z   #z,d[!Areg]"),
    /*  18 */ def("0000 1100 zzss sSSS", 0, 0, "CMP.z   #z,s[!Areg,Immd]"),
    /*  19 */ def("0000 1010 11ss sSSS", 2, 0, "CAS.B   #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    /*  20 */ def("0000 1100 11ss sSSS", 2, 0, "CAS.W   #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    /*  21 */ def("0000 1100 1111 1100", 2, 0, "CAS2.W  #2"),
    /*  22 */ def("0000 1110 zzss sSSS", 2, 2, "MOVES.z #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    /*  23 */ def("0000 1110 11ss sSSS", 2, 0, "CAS.L   #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    /*  24 */ def("0000 1110 1111 1100", 2, 0, "CAS2.L  #2"),
    /*  25 */ def("0000 rrr1 00dd dDDD", 0, 0, "MVPMR.W d[Areg-Ad16],Dr"),
    /*  26 */ def("0000 rrr1 01dd dDDD", 0, 0, "MVPMR.L d[Areg-Ad16],Dr"),
    /*  27 */ def("0000 rrr1 10dd dDDD", 0, 0, "MVPRM.W Dr,d[Areg-Ad16]"),
    /*  28 */ def("0000 rrr1 11dd dDDD", 0, 0, "MVPRM.L Dr,d[Areg-Ad16]"),
    /*  29 */ def("0000 rrr1 00ss sSSS", 0, 0, "BTST    Dr,s[!Areg]"),
    /*  30 */ def("0000 rrr1 01ss sSSS", 0, 0, "BCHG    Dr,s[!Areg,Immd]"),
    /*  31 */ def("0000 rrr1 10ss sSSS", 0, 0, "BCLR    Dr,s[!Areg,Immd]"),
    /*  32 */ def("0000 rrr1 11ss sSSS", 0, 0, "BSET    Dr,s[!Areg,Immd]"),
    /*  33 */ def("0001 DDDd ddss sSSS", 0, 0, "MOVE.B  s,d[!Areg]"),
    /*  34 */ def("0010 DDDd ddss sSSS", 0, 0, "MOVEA.L s,d[Areg]"),
    /*  35 */ def("0010 DDDd ddss sSSS", 0, 0, "MOVE.L  s,d[!Areg]"),
    /*  36 */ def("0011 DDDd ddss sSSS", 0, 0, "MOVEA.W s,d[Areg]"),
    /*  37 */ def("0011 DDDd ddss sSSS", 0, 0, "MOVE.W  s,d[!Areg]"),
    /*  38 */ def("0100 0000 zzdd dDDD", 0, 0, "NEGX.z  d[!Areg]"),
    /*  39 */ def("0100 0000 11dd dDDD", 0, 1, "MVSR2.W d[!Areg]"),
    /*  40 */ def("0100 0010 zzdd dDDD", 0, 0, "CLR.z   d[!Areg]"),
    /*  41 */ def("0100 0010 11dd dDDD", 1, 0, "MVSR2.B d[!Areg]"),
    /*  42 */ def("0100 0100 zzdd dDDD", 0, 0, "NEG.z   d[!Areg]"),
    /*  43 */ def("0100 0100 11ss sSSS", 0, 0, "MV2SR.B s[!Areg]"),
    /*  44 */ def("0100 0110 zzdd dDDD", 0, 0, "NOT.z   d[!Areg]"),
    /*  45 */ def("0100 0110 11ss sSSS", 0, 2, "MV2SR.W s[!Areg]"),
    /*  46 */ def("0100 1000 0000 1rrr", 2, 0, "LINK.L  Ar,#2"),
    /*  47 */ def("0100 1000 00dd dDDD", 0, 0, "NBCD.B  d[!Areg]"),
    /*  48 */ def("0100 1000 0100 1kkk", 2, 0, "BKPT    #k"),
    /*  49 */ def("0100 1000 01ss sSSS", 0, 0, "SWAP.W  s[Dreg]"),
    /*  50 */ def("0100 1000 01ss sSSS", 0, 0, "PEA.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    /*  51 */ def("0100 1000 10dd dDDD", 0, 0, "EXT.W   d[Dreg]"),
    /*  52 */ def("0100 1000 10dd dDDD", 0, 0, "MVMLE.W #1,d[!Dreg,Areg,Aipi]"),
    /*  53 */ def("0100 1000 11dd dDDD", 0, 0, "EXT.L   d[Dreg]"),
    /*  54 */ def("0100 1000 11dd dDDD", 0, 0, "MVMLE.L #1,d[!Dreg,Areg,Aipi]"),
    /*  55 */ def("0100 1001 11dd dDDD", 2, 0, "EXT.B   d[Dreg]"),
    /*  56 */ def("0100 1010 zzss sSSS", 0, 0, "TST.z   s"),
    /*  57 */ def("0100 1010 11dd dDDD", 0, 0, "TAS.B   d[!Areg]"),
    /*  58 */ def("0100 1010 1111 1100", 0, 0, "ILLEGAL"),
    /*  59 */ def("0100 1100 00ss sSSS", 2, 0, "MULL.L  #1,s[!Areg]"),
    /*  60 */ def("0100 1100 01ss sSSS", 2, 0, "DIVL.L  #1,s[!Areg]"),
    /*  61 */ def("0100 1100 10ss sSSS", 0, 0, "MVMEL.W #1,s[!Dreg,Areg,Apdi,Immd]"),
    /*  62 */ def("0100 1100 11ss sSSS", 0, 0, "MVMEL.L #1,s[!Dreg,Areg,Apdi,Immd]"),
    /*  63 */ def("0100 1110 0100 JJJJ", 0, 0, "TRAP    #J"),
    /*  64 */ def("0100 1110 0101 0rrr", 0, 0, "LINK.W  Ar,#1"),
    /*  65 */ def("0100 1110 0101 1rrr", 0, 0, "UNLK.L  Ar"),
    /*  66 */ def("0100 1110 0110 0rrr", 0, 2, "MVR2USP.L Ar"),
    /*  67 */ def("0100 1110 0110 1rrr", 0, 2, "MVUSP2R.L Ar"),
    /*  68 */ def("0100 1110 0111 0000", 0, 2, "RESET"),
    /*  69 */ def("0100 1110 0111 0001", 0, 0, "NOP"),
    /*  70 */ def("0100 1110 0111 0010", 0, 2, "STOP    #1"),
    /*  71 */ def("0100 1110 0111 0011", 0, 2, "RTE"),
    /*  72 */ def("0100 1110 0111 0100", 0, 0, "RTD     #1"),
    /*  73 */ def("0100 1110 0111 0101", 0, 0, "RTS"),
    /*  74 */ def("0100 1110 0111 0110", 0, 0, "TRAPV"),
    /*  75 */ def("0100 1110 0111 0111", 0, 0, "RTR"),
    /*  76 */ def("0100 1110 0111 1010", 1, 2, "MOVEC2  #1"),
    /*  77 */ def("0100 1110 0111 1011", 1, 2, "MOVE2C  #1"),
    /*  78 */ def("0100 1110 10ss sSSS", 0, 0, "JSR.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    /*  79 */ def("0100 rrr1 00ss sSSS", 2, 0, "CHK.L   s[!Areg],Dr"),
    /*  80 */ def("0100 rrr1 10ss sSSS", 0, 0, "CHK.W   s[!Areg],Dr"),
    /*  81 */ def("0100 1110 11ss sSSS", 0, 0, "JMP.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    /*  82 */ def("0100 rrr1 11ss sSSS", 0, 0, "LEA.L   s[!Dreg,Areg,Aipi,Apdi,Immd],Ar"),
    /*  83 */ def("0101 jjj0 01dd dDDD", 0, 0, "ADDA.W  #j,d[Areg]"),
    /*  84 */ def("0101 jjj0 10dd dDDD", 0, 0, "ADDA.L  #j,d[Areg]"),
    /*  85 */ def("0101 jjj0 zzdd dDDD", 0, 0, "ADD.z   #j,d[!Areg]"),
    /*  86 */ def("0101 jjj1 01dd dDDD", 0, 0, "SUBA.W  #j,d[Areg]"),
    /*  87 */ def("0101 jjj1 10dd dDDD", 0, 0, "SUBA.L  #j,d[Areg]"),
    /*  88 */ def("0101 jjj1 zzdd dDDD", 0, 0, "SUB.z   #j,d[!Areg]"),
    /*  89 */ def("0101 cccc 1100 1rrr", 0, 0, "DBcc.W  Dr,#1"),
    /*  90 */ def("0101 cccc 11dd dDDD", 0, 0, "Scc.B   d[!Areg]"),
    /*  91 */ def("0101 cccc 1111 1010", 2, 0, "TRAPcc  #1"),
    /*  92 */ def("0101 cccc 1111 1011", 2, 0, "TRAPcc  #2"),
    /*  93 */ def("0101 cccc 1111 1100", 2, 0, "TRAPcc"),
    /*  94 */ def("0110 0001 0000 0000", 0, 0, "BSR.W   #1"),
    /*  95 */ def("0110 0001 IIII IIII", 0, 0, "BSR.B   #i"),
    /*  96 */ def("0110 0001 1111 1111", 0, 0, "BSR.L   #2"),
    /*  97 */ def("0110 CCCC 0000 0000", 0, 0, "Bcc.W   #1"),
    /*  98 */ def("0110 CCCC IIII IIII", 0, 0, "Bcc.B   #i"),
    /*  99 */ def("0110 CCCC 1111 1111", 0, 0, "Bcc.L   #2"),
    /* 100 */ def("0111 rrr0 iiii iiii", 0, 0, "MOVE.L  #i,Dr"),
    /* 101 */ def("1000 rrr0 zzss sSSS", 0, 0, "OR.z    s[!Areg],Dr"),
    /* 102 */ def("1000 rrr0 11ss sSSS", 0, 0, "DIVU.W  s[!Areg],Dr"),
    /* 103 */ def("1000 rrr1 00dd dDDD", 0, 0, "SBCD.B  d[Dreg],Dr"),
    /* 104 */ def("1000 rrr1 00dd dDDD", 0, 0, "SBCD.B  d[Areg-Apdi],Arp"),
    /* 105 */ def("1000 rrr1 zzdd dDDD", 0, 0, "OR.z    Dr,d[!Areg,Dreg]"),
    /* 106 */ def("1000 rrr1 01dd dDDD", 2, 0, "PACK    d[Dreg],Dr"),
    /* 107 */ def("1000 rrr1 01dd dDDD", 2, 0, "PACK    d[Areg-Apdi],Arp"),
    /* 108 */ def("1000 rrr1 10dd dDDD", 2, 0, "UNPK    d[Dreg],Dr"),
    /* 109 */ def("1000 rrr1 10dd dDDD", 2, 0, "UNPK    d[Areg-Apdi],Arp"),
    /* 110 */ def("1000 rrr1 11ss sSSS", 0, 0, "DIVS.W  s[!Areg],Dr"),
    /* 111 */ def("1001 rrr0 zzss sSSS", 0, 0, "SUB.z   s,Dr"),
    /* 112 */ def("1001 rrr0 11ss sSSS", 0, 0, "SUBA.W  s,Ar"),
    /* 113 */ def("1001 rrr1 zzdd dDDD", 0, 0, "SUBX.z  d[Dreg],Dr"),
    /* 114 */ def("1001 rrr1 zzdd dDDD", 0, 0, "SUBX.z  d[Areg-Apdi],Arp"),
    /* 115 */ def("1001 rrr1 zzdd dDDD", 0, 0, "SUB.z   Dr,d[!Areg,Dreg]"),
    /* 116 */ def("1001 rrr1 11ss sSSS", 0, 0, "SUBA.L  s,Ar"),
    /* 117 */ def("1011 rrr0 zzss sSSS", 0, 0, "CMP.z   s,Dr"),
    /* 118 */ def("1011 rrr0 11ss sSSS", 0, 0, "CMPA.W  s,Ar"),
    /* 119 */ def("1011 rrr1 11ss sSSS", 0, 0, "CMPA.L  s,Ar"),
    /* 120 */ def("1011 rrr1 zzdd dDDD", 0, 0, "CMPM.z  d[Areg-Aipi],ArP"),
    /* 121 */ def("1011 rrr1 zzdd dDDD", 0, 0, "EOR.z   Dr,d[!Areg]"),
    /* 122 */ def("1100 rrr0 zzss sSSS", 0, 0, "AND.z   s[!Areg],Dr"),
    /* 123 */ def("1100 rrr0 11ss sSSS", 0, 0, "MULU.W  s[!Areg],Dr"),
    /* 124 */ def("1100 rrr1 00dd dDDD", 0, 0, "ABCD.B  d[Dreg],Dr"),
    /* 125 */ def("1100 rrr1 00dd dDDD", 0, 0, "ABCD.B  d[Areg-Apdi],Arp"),
    /* 126 */ def("1100 rrr1 zzdd dDDD", 0, 0, "AND.z   Dr,d[!Areg,Dreg]"),
    /* 127 */ def("1100 rrr1 01dd dDDD", 0, 0, "EXG.L   Dr,d[Dreg]"),
    /* 128 */ def("1100 rrr1 01dd dDDD", 0, 0, "EXG.L   Ar,d[Areg]"),
    /* 129 */ def("1100 rrr1 10dd dDDD", 0, 0, "EXG.L   Dr,d[Areg]"),
    /* 130 */ def("1100 rrr1 11ss sSSS", 0, 0, "MULS.W  s[!Areg],Dr"),
    /* 131 */ def("1101 rrr0 zzss sSSS", 0, 0, "ADD.z   s,Dr"),
    /* 132 */ def("1101 rrr0 11ss sSSS", 0, 0, "ADDA.W  s,Ar"),
    /* 133 */ def("1101 rrr1 zzdd dDDD", 0, 0, "ADDX.z  d[Dreg],Dr"),
    /* 134 */ def("1101 rrr1 zzdd dDDD", 0, 0, "ADDX.z  d[Areg-Apdi],Arp"),
    /* 135 */ def("1101 rrr1 zzdd dDDD", 0, 0, "ADD.z   Dr,d[!Areg,Dreg]"),
    /* 136 */ def("1101 rrr1 11ss sSSS", 0, 0, "ADDA.L  s,Ar"),
    /* 137 */ def("1110 jjjf zz00 0RRR", 0, 0, "ASf.z   #j,DR"),
    /* 138 */ def("1110 jjjf zz00 1RRR", 0, 0, "LSf.z   #j,DR"),
    /* 139 */ def("1110 jjjf zz01 0RRR", 0, 0, "ROXf.z  #j,DR"),
    /* 140 */ def("1110 jjjf zz01 1RRR", 0, 0, "ROf.z   #j,DR"),
    /* 141 */ def("1110 rrrf zz10 0RRR", 0, 0, "ASf.z   Dr,DR"),
    /* 142 */ def("1110 rrrf zz10 1RRR", 0, 0, "LSf.z   Dr,DR"),
    /* 143 */ def("1110 rrrf zz11 0RRR", 0, 0, "ROXf.z  Dr,DR"),
    /* 144 */ def("1110 rrrf zz11 1RRR", 0, 0, "ROf.z   Dr,DR"),
    /* 145 */ def("1110 000f 11dd dDDD", 0, 0, "ASfW.W  d[!Dreg,Areg]"),
    /* 146 */ def("1110 001f 11dd dDDD", 0, 0, "LSfW.W  d[!Dreg,Areg]"),
    /* 147 */ def("1110 010f 11dd dDDD", 0, 0, "ROXfW.W d[!Dreg,Areg]"),
    /* 148 */ def("1110 011f 11dd dDDD", 0, 0, "ROfW.W  d[!Dreg,Areg]"),
    /* 149 */ def("1110 1000 11ss sSSS", 2, 0, "BFTST   #1,s[!Areg,Apdi,Aipi,Immd]"),
    /* 150 */ def("1110 1001 11ss sSSS", 2, 0, "BFEXTU  #1,s[!Areg,Apdi,Aipi,Immd]"),
    /* 151 */ def("1110 1010 11ss sSSS", 2, 0, "BFCHG   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    /* 152 */ def("1110 1011 11ss sSSS", 2, 0, "BFEXTS  #1,s[!Areg,Apdi,Aipi,Immd]"),
    /* 153 */ def("1110 1100 11ss sSSS", 2, 0, "BFCLR   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    /* 154 */ def("1110 1101 11ss sSSS", 2, 0, "BFFFO   #1,s[!Areg,Apdi,Aipi,Immd]"),
    /* 155 */ def("1110 1110 11ss sSSS", 2, 0, "BFSET   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    /* 156 */ def("1110 1111 11ss sSSS", 2, 0, "BFINS   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    /* 157 */ def("1111 0010 00ss sSSS", 3, 0, "FPP      #1,s"),
    /* 158 */ def("1111 0010 01ss sSSS", 3, 0, "FDBcc    #1,s[Areg-Dreg]"),
    /* 159 */ def("1111 0010 01ss sSSS", 3, 0, "FScc     #1,s[!Areg,Immd,PC8r,PC16]"),
    /* 160 */ def("1111 0010 0111 1010", 3, 0, "FTRAPcc  #1"),
    /* 161 */ def("1111 0010 0111 1011", 3, 0, "FTRAPcc  #2"),
    /* 162 */ def("1111 0010 0111 1100", 3, 0, "FTRAPcc"),
    /* 163 */ def("1111 0010 10KK KKKK", 3, 0, "FBcc     #K,#1"),
    /* 164 */ def("1111 0010 11KK KKKK", 3, 0, "FBcc     #K,#2"),
    /* 165 */ def("1111 0011 00ss sSSS", 3, 2, "FSAVE    s[!Dreg,Areg,Aipi,Immd,PC8r,PC16]"),
    /* 166 */ def("1111 0011 01ss sSSS", 3, 2, "FRESTORE s[!Dreg,Areg,Apdi,Immd]"),
    /* 167 */ def("1111 0101 iiss sSSS", 4, 2, "MMUOP    #i,s"),
    /* 168 */ def("1111 0100 pp00 1rrr", 4, 2, "CINVL    #p,Ar"),
    /* 169 */ def("1111 0100 pp01 0rrr", 4, 2, "CINVP    #p,Ar"),
    /* 170 */ def("1111 0100 pp01 1000", 4, 2, "CINVA    #p"),
    /* 171 */ def("1111 0100 pp10 1rrr", 4, 2, "CPUSHL   #p,Ar"),
    /* 172 */ def("1111 0100 pp11 0rrr", 4, 2, "CPUSHP   #p,Ar"),
    /* 173 */ def("1111 0100 pp11 1000", 4, 2, "CPUSHA   #p"),
    /* 174 */ def("1111 0110 0010 0rrr", 4, 0, "MOVE16   ArP,AxP"),
    /* 175 */ def("1111 0110 00ss sSSS", 4, 0, "MOVE16   s[Dreg-Aipi],L"),
    /* 176 */ def("1111 0110 00dd dDDD", 4, 0, "MOVE16   L,d[Areg-Aipi]"),
    /* 177 */ def("1111 0110 00ss sSSS", 4, 0, "MOVE16   s[Aind],L"),
    /* 178 */ def("1111 0110 00dd dDDD", 4, 0, "MOVE16   L,d[Aipi-Aind]"),
};

// The row count is derived from the array, so it follows any edit to the table.
const int n_defs68k = sizeof defs68k / sizeof defs68k[0];
// Pins the count at 179, so adding or removing a row breaks the build until this number is changed
// with it.
static_assert(sizeof defs68k / sizeof defs68k[0] == 179, "defs68k holds 179 rows");

// Pairs each mnemonic number with its name. There are 119 named rows, from i_ILLEGAL to i_MMUOP,
// followed by one closing row with number 0.
const struct mnemolookup lookuptab[] = {
    { i_ILLEGAL, "ILLEGAL" }, { i_OR, "OR" }, { i_AND, "AND" }, { i_EOR, "EOR" },
    { i_ORSR, "ORSR" }, { i_ANDSR, "ANDSR" }, { i_EORSR, "EORSR" }, { i_SUB, "SUB" },
    { i_SUBA, "SUBA" }, { i_SUBX, "SUBX" }, { i_SBCD, "SBCD" }, { i_ADD, "ADD" },
    { i_ADDA, "ADDA" }, { i_ADDX, "ADDX" }, { i_ABCD, "ABCD" }, { i_NEG, "NEG" },
    { i_NEGX, "NEGX" }, { i_NBCD, "NBCD" }, { i_CLR, "CLR" }, { i_NOT, "NOT" },
    { i_TST, "TST" }, { i_BTST, "BTST" }, { i_BCHG, "BCHG" }, { i_BCLR, "BCLR" },
    { i_BSET, "BSET" }, { i_CMP, "CMP" }, { i_CMPM, "CMPM" }, { i_CMPA, "CMPA" },
    { i_MVPRM, "MVPRM" }, { i_MVPMR, "MVPMR" }, { i_MOVE, "MOVE" }, { i_MOVEA, "MOVEA" },
    { i_MVSR2, "MVSR2" }, { i_MV2SR, "MV2SR" }, { i_SWAP, "SWAP" }, { i_EXG, "EXG" },
    { i_EXT, "EXT" }, { i_MVMEL, "MVMEL" }, { i_MVMLE, "MVMLE" }, { i_TRAP, "TRAP" },
    { i_MVR2USP, "MVR2USP" }, { i_MVUSP2R, "MVUSP2R" }, { i_RESET, "RESET" }, { i_NOP, "NOP" },
    { i_STOP, "STOP" }, { i_RTE, "RTE" }, { i_RTD, "RTD" }, { i_LINK, "LINK" },
    { i_UNLK, "UNLK" }, { i_RTS, "RTS" }, { i_TRAPV, "TRAPV" }, { i_RTR, "RTR" },
    { i_JSR, "JSR" }, { i_JMP, "JMP" }, { i_BSR, "BSR" }, { i_Bcc, "Bcc" },
    { i_LEA, "LEA" }, { i_PEA, "PEA" }, { i_DBcc, "DBcc" }, { i_Scc, "Scc" },
    { i_DIVU, "DIVU" }, { i_DIVS, "DIVS" }, { i_MULU, "MULU" }, { i_MULS, "MULS" },
    { i_ASR, "ASR" }, { i_ASL, "ASL" }, { i_LSR, "LSR" }, { i_LSL, "LSL" },
    { i_ROL, "ROL" }, { i_ROR, "ROR" }, { i_ROXL, "ROXL" }, { i_ROXR, "ROXR" },
    { i_ASRW, "ASRW" }, { i_ASLW, "ASLW" }, { i_LSRW, "LSRW" }, { i_LSLW, "LSLW" },
    { i_ROLW, "ROLW" }, { i_RORW, "RORW" }, { i_ROXLW, "ROXLW" }, { i_ROXRW, "ROXRW" },
    { i_CHK, "CHK" }, { i_CHK2, "CHK2" }, { i_MOVEC2, "MOVEC2" }, { i_MOVE2C, "MOVE2C" },
    { i_CAS, "CAS" }, { i_CAS2, "CAS2" }, { i_DIVL, "DIVL" }, { i_MULL, "MULL" },
    { i_BFTST, "BFTST" }, { i_BFEXTU, "BFEXTU" }, { i_BFCHG, "BFCHG" }, { i_BFEXTS, "BFEXTS" },
    { i_BFCLR, "BFCLR" }, { i_BFFFO, "BFFFO" }, { i_BFSET, "BFSET" }, { i_BFINS, "BFINS" },
    { i_PACK, "PACK" }, { i_UNPK, "UNPK" }, { i_TAS, "TAS" }, { i_BKPT, "BKPT" },
    { i_CALLM, "CALLM" }, { i_RTM, "RTM" }, { i_TRAPcc, "TRAPcc" }, { i_MOVES, "MOVES" },
    { i_FPP, "FPP" }, { i_FDBcc, "FDBcc" }, { i_FScc, "FScc" }, { i_FTRAPcc, "FTRAPcc" },
    { i_FBcc, "FBcc" }, { i_FSAVE, "FSAVE" }, { i_FRESTORE, "FRESTORE" }, { i_CINVL, "CINVL" },
    { i_CINVP, "CINVP" }, { i_CINVA, "CINVA" }, { i_CPUSHL, "CPUSHL" }, { i_CPUSHP, "CPUSHP" },
    { i_CPUSHA, "CPUSHA" }, { i_MOVE16, "MOVE16" }, { i_MMUOP, "MMUOP" },
    { 0, "" },
};
// Ties i_MMUOP to 118, which is also the zero-based index of its row here, since it is the 119th
// named row.
static_assert(i_MMUOP == 118, "mnemonic numbers are the family numbers");
