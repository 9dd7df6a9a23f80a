// Two-operand arithmetic, compare and logic of opcode lines 8, 9, B, C and D:
// ADD, SUB, CMP, AND, OR in both directions, EOR Dx,<ea>, the address forms
// ADDA, SUBA, CMPA, the extended forms ADDX, SUBX and CMPM.
//
//   <ea>,Dx    source read and stepped, result into the low bits of Dx
//   Dx,<ea>    destination read, stepped, result written back to it
//   ADDA/SUBA/CMPA   word sources sign-extended, long arithmetic, no flags
//                    for ADDA/SUBA, compare flags at long size for CMPA
//   ADDX/SUBX  source, then destination from the already stepped register;
//              Z only cleared
//   CMPM       (Ay)+ then (Ax)+, flags only
#include "m68k/gen/gen.h"

namespace {

enum class Op { Add, Sub, Cmp, And, Or, Eor };

Op opOf(int mnemonic)
{
    switch (mnemonic) {
    case i_ADD: case i_ADDA: case i_ADDX: return Op::Add;
    case i_SUB: case i_SUBA: case i_SUBX: return Op::Sub;
    case i_CMP: case i_CMPA: case i_CMPM: return Op::Cmp;
    case i_AND: return Op::And;
    case i_OR: return Op::Or;
    default: return Op::Eor;
    }
}

// Result of dst op src at the size, and the flags of the operation.
void combine(Gen &g, Op op, int size, const char *src, const char *dst)
{
    const char *mask = sizeMask(size);
    switch (op) {
    case Op::Add: g.line("const uint32_t res = (%s + %s) & %s;", dst, src, mask); break;
    case Op::Sub:
    case Op::Cmp: g.line("const uint32_t res = (%s - %s) & %s;", dst, src, mask); break;
    case Op::And: g.line("const uint32_t res = %s & %s;", dst, src); break;
    case Op::Or: g.line("const uint32_t res = %s | %s;", dst, src); break;
    case Op::Eor: g.line("const uint32_t res = %s ^ %s;", dst, src); break;
    }
    switch (op) {
    case Op::Add: g.flagsAdd(size, src, dst, "res", true); break;
    case Op::Sub: g.flagsSub(size, src, dst, "res", true); break;
    case Op::Cmp: g.flagsSub(size, src, dst, "res", false); break;
    default: g.flagsLogic(size, "res"); break;
    }
}

// <ea>,Dx and Dx,<ea> (EOR Dx,Dy included).
void emitBasic(Gen &g, Op op)
{
    const HandlerSpec &h = g.spec();
    const int size = h.size;
    const bool isLong = size == sz_long;
    const bool toRegister = h.dmode == Dreg && op != Op::Eor;  // else Dx,<ea> or EOR Dx,Dy
    int cycles;
    if (toRegister) {
        if (op == Op::Cmp)
            cycles = (isLong ? 6 : 4) + eaTime(h.smode, size);
        else if (!isLong)
            cycles = 4 + eaTime(h.smode, size);
        else
            cycles = (h.smode <= Areg || h.smode == Immd ? 8 : 6) + eaTime(h.smode, size);
    } else if (h.dmode == Dreg) {
        cycles = isLong ? 8 : 4;  // EOR Dx,Dy
    } else {
        cycles = (isLong ? 12 : 8) + eaTime(h.dmode, size);
    }

    g.begin(h.mnemonic, cycles);
    Operand src = g.source(size);
    g.fetch(src);
    Operand dst = g.dest(size);
    g.fetch(dst);
    combine(g, op, size, "src", "dst");
    if (op == Op::Cmp)
        g.advancePC();
    else
        g.store(dst, "res");
    g.ret();
}

// ADDA, SUBA, CMPA: whole address register against a long or a
// sign-extended word.
void emitAddress(Gen &g, Op op)
{
    const HandlerSpec &h = g.spec();
    const int size = h.size;
    int cycles;
    if (op == Op::Cmp)
        cycles = 6 + eaTime(h.smode, size);
    else if (size == sz_word)
        cycles = 8 + eaTime(h.smode, size);
    else
        cycles = (h.smode <= Areg || h.smode == Immd ? 8 : 6) + eaTime(h.smode, size);

    g.begin(h.mnemonic, cycles);
    Operand src = g.source(size);
    g.fetch(src);
    const char *s = "src";
    if (size == sz_word) {
        g.line("const uint32_t srcl = uint32_t(int32_t(int16_t(src)));");
        s = "srcl";
    }
    Operand dst = g.dest(sz_long);
    g.read(dst);
    if (op == Op::Cmp) {
        g.line("const uint32_t res = dst - %s;", s);
        g.flagsSub(sz_long, s, "dst", "res", false);
        g.advancePC();
    } else {
        g.store(dst, std::string(op == Op::Add ? "dst + " : "dst - ") + s);
    }
    g.ret();
}

// ADDX, SUBX: with the X flag as carry in; Z is only ever cleared, so a
// multi-precision result is zero only when every part was.
void emitExtended(Gen &g, Op op)
{
    const HandlerSpec &h = g.spec();
    const int size = h.size;
    const bool isLong = size == sz_long;
    const bool memory = h.smode == Apdi;
    g.begin(h.mnemonic, memory ? (isLong ? 30 : 18) : (isLong ? 8 : 4));
    Operand src = g.source(size);
    g.fetch(src);
    Operand dst = g.dest(size);  // -(Ax) from the register as the source left it
    g.fetch(dst);

    const int bits = sizeBits(size);
    if (op == Op::Add)
        g.line("const uint64_t wide = uint64_t(dst) + src + regs.xFlag;");
    else
        g.line("const uint64_t wide = uint64_t(dst) - src - regs.xFlag;");
    g.line("const uint32_t res = uint32_t(wide) & %s;", sizeMask(size));
    g.line("regs.nFlag = (res >> %d) & 1;", bits - 1);
    g.line("regs.zFlag &= res == 0;");
    if (op == Op::Add)
        g.line("regs.vFlag = (((src ^ res) & (dst ^ res)) >> %d) & 1;", bits - 1);
    else
        g.line("regs.vFlag = (((src ^ dst) & (res ^ dst)) >> %d) & 1;", bits - 1);
    // Carry or borrow out of the size: bit `bits` of the wide result (a
    // borrow makes every bit above the size 1).
    g.line("regs.cFlag = uint32_t(wide >> %d) & 1;", bits);
    g.line("regs.xFlag = regs.cFlag;");
    g.store(dst, "res");
    g.ret();
}

// CMPM (Ay)+,(Ax)+.
void emitCmpm(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const int size = h.size;
    g.begin(h.mnemonic, size == sz_long ? 20 : 12);
    Operand src = g.source(size);
    g.fetch(src);
    Operand dst = g.dest(size);  // (Ax)+ from the register as the source left it
    g.fetch(dst);
    combine(g, Op::Cmp, size, "src", "dst");
    g.advancePC();
    g.ret();
}

} // namespace

bool matchTwoOperand(const HandlerSpec &h)
{
    const uint32_t line = h.opcode >> 12;
    if (line < 8 || line > 0xD || line == 0xA)
        return false;
    switch (h.mnemonic) {
    case i_OR: case i_AND: case i_EOR:
    case i_ADD: case i_ADDA: case i_ADDX:
    case i_SUB: case i_SUBA: case i_SUBX:
    case i_CMP: case i_CMPA: case i_CMPM:
        return true;
    default:
        return false;
    }
}

void emitTwoOperand(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const Op op = opOf(h.mnemonic);
    switch (h.mnemonic) {
    case i_ADDA: case i_SUBA: case i_CMPA: emitAddress(g, op); break;
    case i_ADDX: case i_SUBX: emitExtended(g, op); break;
    case i_CMPM: emitCmpm(g); break;
    default: emitBasic(g, op); break;
    }
}
