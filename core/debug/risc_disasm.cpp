/*
 * Turns one GPU or DSP RISC instruction into a line of text. Each instruction word's top six bits
 * pick a mnemonic from the processor's table and an operand form from kOperands, which OperandsOf
 * patches when the target is 2 (DSP). GDBDisasmRisc reads the word through GPUReadWord or
 * DSPReadWord and, for movei (opcode 38), also reads the 32-bit immediate from the next two words.
 * It then calls GDBDisasmRiscFormat, which builds the address, the word, the padded mnemonic and
 * the operands, and gives back the instruction's length in bytes. GDBDisasmCC turns a 5-bit
 * condition field into flag names for jump and jr.
 */
#include "debug/risc_disasm.h"

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "machine/jaguar.h"

#include <stdio.h>
#include <string.h>

// Indexed by the opcode, bits 15-10 of the instruction word; used for any target but 2.
const char *const GDBDisasmGPUMnemonics[64] = {
    "add", "addc", "addq", "addqt", "sub", "subc", "subq", "subqt",
    "neg", "and", "or", "xor", "not", "btst", "bset", "bclr",
    "mult", "imult", "imultn", "resmac", "imacn", "div", "abs", "sh",
    "shlq", "shrq", "sha", "sharq", "ror", "rorq", "cmp", "cmpq",
    "sat8", "sat16", "move", "moveq", "moveta", "movefa", "movei", "loadb",
    "loadw", "load", "loadp", "load(r14+n)", "load(r15+n)", "storeb", "storew", "store",
    "storep", "store(r14+n)", "store(r15+n)", "move pc", "jump", "jr", "mmult", "mtoi",
    "normi", "nop", "load(r14+rn)", "load(r15+rn)", "store(r14+rn)", "store(r15+rn)", "sat24", "pack",
};

// Used for target 2. It differs from the GPU table at six opcodes: 32, 33, 42, 48, 62 and 63.
const char *const GDBDisasmDSPMnemonics[64] = {
    "add", "addc", "addq", "addqt", "sub", "subc", "subq", "subqt",
    "neg", "and", "or", "xor", "not", "btst", "bset", "bclr",
    "mult", "imult", "imultn", "resmac", "imacn", "div", "abs", "sh",
    "shlq", "shrq", "sha", "sharq", "ror", "rorq", "cmp", "cmpq",
    "subqmod", "sat16s", "move", "moveq", "moveta", "movefa", "movei", "loadb",
    "loadw", "load", "sat32s", "load(r14+n)", "load(r15+n)", "storeb", "storew", "store",
    "mirror", "store(r14+n)", "store(r15+n)", "move pc", "jump", "jr", "mmult", "mtoi",
    "normi", "nop", "load(r14+rn)", "load(r15+rn)", "store(r14+rn)", "store(r15+rn)", "illegal", "addqmod",
};

namespace {

// How an instruction's two 5-bit fields read: s the first (bits 9-5), d the
// second (bits 4-0).
enum Operands : uint8_t
{
    OPS_NONE,       // nop, the DSP's illegal
    OPS_RD,         // one register: d
    OPS_RS_RD,      // rs, rd
    OPS_QUICK,      // #q, rd with q = s, 0 meaning 32
    OPS_SHLQ,       // #(32 - s), rd: the left shift count
    OPS_SIGNED,     // #s as -16..15, rd (cmpq)
    OPS_IMM5,       // #s, rd with s as it is (moveq, bit numbers)
    OPS_MOVEI,      // #imm32, rd
    OPS_LOAD,       // (rs), rd
    OPS_LOAD14N,    // (r14+q), rd: q longs past r14, as the assembler writes it
    OPS_LOAD15N,    // (r15+q), rd
    OPS_LOAD14R,    // (r14+rs), rd
    OPS_LOAD15R,    // (r15+rs), rd
    OPS_STORE,      // rd, (rs)
    OPS_STORE14N,   // rd, (r14+q)
    OPS_STORE15N,   // rd, (r15+q)
    OPS_STORE14R,   // rd, (r14+rs)
    OPS_STORE15R,   // rd, (r15+rs)
    OPS_JUMP,       // condition d, (rs)
    OPS_JR,         // condition d, signed offset s and the destination
    OPS_PACK,       // GPU pack (s = 0) or unpack: rd
};

// Opcodes 0-63, as both processors decode them; the six that differ are
// patched per processor below.
const Operands kOperands[64] = {
    OPS_RS_RD,   OPS_RS_RD,   OPS_QUICK,    OPS_QUICK,    OPS_RS_RD,    OPS_RS_RD,    OPS_QUICK,    OPS_QUICK,
    OPS_RD,      OPS_RS_RD,   OPS_RS_RD,    OPS_RS_RD,    OPS_RD,       OPS_IMM5,     OPS_IMM5,     OPS_IMM5,
    OPS_RS_RD,   OPS_RS_RD,   OPS_RS_RD,    OPS_RD,       OPS_RS_RD,    OPS_RS_RD,    OPS_RD,       OPS_RS_RD,
    OPS_SHLQ,    OPS_QUICK,   OPS_RS_RD,    OPS_QUICK,    OPS_RS_RD,    OPS_QUICK,    OPS_RS_RD,    OPS_SIGNED,
    OPS_RD,      OPS_RD,      OPS_RS_RD,    OPS_IMM5,     OPS_RS_RD,    OPS_RS_RD,    OPS_MOVEI,    OPS_LOAD,
    OPS_LOAD,    OPS_LOAD,    OPS_LOAD,     OPS_LOAD14N,  OPS_LOAD15N,  OPS_STORE,    OPS_STORE,    OPS_STORE,
    OPS_STORE,   OPS_STORE14N, OPS_STORE15N, OPS_RD,      OPS_JUMP,     OPS_JR,       OPS_RS_RD,    OPS_RS_RD,
    OPS_RS_RD,   OPS_NONE,    OPS_LOAD14R,  OPS_LOAD15R,  OPS_STORE14R, OPS_STORE15R, OPS_RD,       OPS_PACK,
};

// op must be 0-63. On the DSP, opcodes 42 and 48 take a single register instead of the GPU's loadp
// and storep address forms. Opcode 62 takes no operands, and 32 and 63 take a quick value.
Operands OperandsOf(int target, uint32_t op)
{
    if (target != 2)
        return kOperands[op];
    switch (op) {
    case 32: return OPS_QUICK;  // subqmod
    case 42: return OPS_RD;     // sat32s
    case 48: return OPS_RD;     // mirror
    case 62: return OPS_NONE;   // illegal
    case 63: return OPS_QUICK;  // addqmod
    default: return kOperands[op];
    }
}

}  // namespace

// Only the low five bits count. Bit 0 means NZ and bit 1 means Z. Bits 2 and 3 mean NC and C, or
// NN and N when bit 4 is set. The names are joined by single blanks, so cc = 21 (16 + 4 + 1) gives
// "NZ NN". A null buffer or zero capacity writes nothing.
void GDBDisasmCC(uint32_t cc, char *out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    cc &= 31;
    if (cc == 0) {
        snprintf(out, capacity, "T");
        return;
    }
    const char *words[4];
    int n = 0;
    if (cc & 1)
        words[n++] = "NZ";
    if (cc & 2)
        words[n++] = "Z";
    if (cc & 4)
        words[n++] = cc & 16 ? "NN" : "NC";
    if (cc & 8)
        words[n++] = cc & 16 ? "N" : "C";
    // Only bit 4 is set (cc = 16), so no flag name applies and the raw number is printed, as
    // "cc16".
    if (n == 0) {
        snprintf(out, capacity, "cc%u", cc);
        return;
    }
    size_t len = 0;
    out[0] = 0;
    // snprintf returns the untruncated length, so len can pass capacity. The loop test then ends
    // the loop before out + len leaves the buffer.
    for (int i = 0; i < n && len < capacity; i++) {
        int w = snprintf(out + len, capacity - len, i ? " %s" : "%s", words[i]);
        len += w > 0 ? (size_t)w : 0;
    }
}

// immediate is read only for opcode 38. text receives "$address: word  mnemonic operands", with
// the address shown in six hex digits.
uint32_t GDBDisasmRiscFormat(int target, uint32_t address, uint16_t word, uint32_t immediate, char *text,
                             size_t capacity)
{
    const uint32_t op = word >> 10;
    const uint32_t s = (word >> 5) & 31;
    const uint32_t d = word & 31;
    // A zero field stands for 32 in the quick forms and in the r14/r15 offsets, so s = 0 prints
    // #32.
    const uint32_t q = s ? s : 32;
    const Operands form = OperandsOf(target, op);
    const char *mnemonic = target == 2 ? GDBDisasmDSPMnemonics[op] : GDBDisasmGPUMnemonics[op];
    if (form == OPS_PACK && s != 0)
        mnemonic = "unpack";

    char operands[64];
    char cc[16];
    switch (form) {
    case OPS_NONE: operands[0] = 0; break;
    case OPS_RD: snprintf(operands, sizeof operands, " r%u", d); break;
    case OPS_RS_RD: snprintf(operands, sizeof operands, " r%u, r%u", s, d); break;
    case OPS_QUICK: snprintf(operands, sizeof operands, " #%u, r%u", q, d); break;
    // The shown count is 32 - s, so s = 24 prints #8 and s = 0 prints #32.
    case OPS_SHLQ: snprintf(operands, sizeof operands, " #%u, r%u", 32 - s, d); break;
    // The field is read as 5-bit two's complement: s = 31 prints #-1.
    case OPS_SIGNED: snprintf(operands, sizeof operands, " #%d, r%u", s >= 16 ? (int)s - 32 : (int)s, d); break;
    case OPS_IMM5: snprintf(operands, sizeof operands, " #%u, r%u", s, d); break;
    case OPS_MOVEI: snprintf(operands, sizeof operands, " #$%08X, r%u", immediate, d); break;
    case OPS_LOAD: snprintf(operands, sizeof operands, " (r%u), r%u", s, d); break;
    case OPS_LOAD14N: snprintf(operands, sizeof operands, " (r14+%u), r%u", q, d); break;
    case OPS_LOAD15N: snprintf(operands, sizeof operands, " (r15+%u), r%u", q, d); break;
    case OPS_LOAD14R: snprintf(operands, sizeof operands, " (r14+r%u), r%u", s, d); break;
    case OPS_LOAD15R: snprintf(operands, sizeof operands, " (r15+r%u), r%u", s, d); break;
    case OPS_STORE: snprintf(operands, sizeof operands, " r%u, (r%u)", d, s); break;
    case OPS_STORE14N: snprintf(operands, sizeof operands, " r%u, (r14+%u)", d, q); break;
    case OPS_STORE15N: snprintf(operands, sizeof operands, " r%u, (r15+%u)", d, q); break;
    case OPS_STORE14R: snprintf(operands, sizeof operands, " r%u, (r14+r%u)", d, s); break;
    case OPS_STORE15R: snprintf(operands, sizeof operands, " r%u, (r15+r%u)", d, s); break;
    case OPS_JUMP:
        GDBDisasmCC(d, cc, sizeof cc);
        snprintf(operands, sizeof operands, " %s, (r%u)", cc, s);
        break;
    case OPS_JR: {
        // The offset counts words from the next instruction. At $F03000 with s = 30, the offset is
        // -2 and the destination is $F03000 + 2 - 4 = $F02FFE, kept to 24 bits.
        const int offset = s >= 16 ? (int)s - 32 : (int)s;
        GDBDisasmCC(d, cc, sizeof cc);
        snprintf(operands, sizeof operands, " %s, %+d -> $%06X", cc, offset,
                 (uint32_t)(address + 2 + 2 * offset) & 0xFFFFFF);
        break;
    }
    case OPS_PACK: snprintf(operands, sizeof operands, " r%u", d); break;
    }
    // The mnemonic is padded to 14 columns. The trim below runs only when the line fit, that is
    // when n is between 0 and capacity - 1; a truncated or failed line is left as it is.
    const int n = snprintf(text, capacity, "$%06X: %04X  %-14s%s", address, word, mnemonic, operands);
    // No operands: no blanks after the mnemonic.
    for (size_t end = n > 0 && (size_t)n < capacity ? (size_t)n : 0; end > 0 && text[end - 1] == ' '; end--)
        text[end - 1] = 0;
    // movei is followed by its two immediate words, so it takes 6 bytes; every other form takes 2.
    return op == 38 ? 6 : 2;
}

// Target 1 is the GPU and 2 is the DSP. It returns 0, writing nothing, for a null buffer, a
// capacity below 2 or any other target. Otherwise it returns 1 and stores the instruction's length
// in *bytes when bytes is not null.
int GDBDisasmRisc(int target, uint32_t address, char *text, int capacity, uint32_t *bytes)
{
    if (!text || capacity < 2 || (target != 1 && target != 2))
        return 0;
    uint16_t (*read)(uint32_t, uint32_t) = target == 1 ? GPUReadWord : DSPReadWord;
    const uint16_t word = read(address, WHO_DEBUGGER);
    uint32_t immediate = 0;
    // The word at address + 2 is the low half of the immediate and the word at address + 4 the
    // high half.
    if (word >> 10 == 38)
        immediate = (uint32_t)read(address + 4, WHO_DEBUGGER) << 16 | read(address + 2, WHO_DEBUGGER);
    char line[128];
    const uint32_t length = GDBDisasmRiscFormat(target, address, word, immediate, line, sizeof line);
    // At most capacity - 2 characters are copied, so the terminator always lands inside text.
    const size_t keep = strnlen(line, (size_t)capacity - 2);
    memcpy(text, line, keep);
    text[keep] = 0;
    if (bytes)
        *bytes = length;
    return 1;
}
