// Shifts and rotates of opcode line E.
//
// Register forms: Dy by a count of 1-8 from the opcode or of Dx mod 64. The
// time is 6 (byte, word) or 8 (long) + 2 per count, the count taken before
// any reduction. Counts reach 63, beyond every operand width, so the code
// shifts 64-bit values wherever a shift could reach 32 bits or more.
// Count 0 leaves the value, clears C and V and keeps X (C = X for the rotates
// through X); ROL and ROR never touch X.
//
// Memory forms: one word in memory shifted by one.
#include "m68k/gen/gen.h"

bool matchShift(const HandlerSpec &h) { return h.mnemonic >= i_ASR && h.mnemonic <= i_ROXRW; }

namespace {

// Writes the result r (low S bits) and the flags of a register shift of the
// value v by the count k, which the emitted code holds in [kMin, kMax].
void emitRegisterOp(Gen &g, int mnemonic, int size, int kMin, int kMax)
{
    const int s = sizeBits(size);
    const char *mask = sizeMask(size);
    const bool canBeZero = kMin == 0;

    // The k = 0 case shared by every operation but ROXL/ROXR (whose zero
    // case is that of the reduced count).
    auto zeroCase = [&]() {
        g.open("if (k == 0)");
        g.line("r = v;");
        g.line("regs.cFlag = 0;");
        g.line("regs.vFlag = 0;");
        g.close();
        g.open("else");
    };

    g.line("uint32_t r;");
    switch (mnemonic) {
    case i_ASR: {
        const char *cast = size == sz_byte ? "int8_t" : size == sz_word ? "int16_t" : "int32_t";
        if (canBeZero)
            zeroCase();
        if (kMax >= s) {
            g.line("const uint32_t sign = (v >> %d) & 1;", s - 1);
            g.open("if (k >= %d)", s);
            g.line("r = sign ? %s : 0;", mask);
            g.line("regs.cFlag = sign;");
            g.close();
            g.open("else");
        }
        g.line("r = uint32_t(int32_t(%s(v)) >> k) & %s;", cast, mask);
        g.line("regs.cFlag = (v >> (k - 1)) & 1;");
        if (kMax >= s)
            g.close();
        g.line("regs.xFlag = regs.cFlag;");
        g.line("regs.vFlag = 0;");
        if (canBeZero)
            g.close();
        break;
    }
    case i_LSR:
        if (canBeZero)
            zeroCase();
        g.line("r = uint32_t(uint64_t(v) >> k);");
        g.line("regs.cFlag = uint32_t(uint64_t(v) >> (k - 1)) & 1;");
        g.line("regs.xFlag = regs.cFlag;");
        g.line("regs.vFlag = 0;");
        if (canBeZero)
            g.close();
        break;
    case i_ASL:
    case i_LSL:
        if (canBeZero)
            zeroCase();
        // Bit S of the shifted value is the last bit out: bit S-k of v, or
        // 0 once k > S.
        g.line("const uint64_t shifted = uint64_t(v) << k;");
        g.line("r = uint32_t(shifted) & %s;", mask);
        g.line("regs.cFlag = uint32_t(shifted >> %d) & 1;", s);
        g.line("regs.xFlag = regs.cFlag;");
        if (mnemonic == i_LSL) {
            g.line("regs.vFlag = 0;");
        } else {
            // V: the sign changed at some step, i.e. the top k+1 bits of v
            // are not all equal; once every bit has gone out, v != 0.
            if (kMax >= s) {
                g.open("if (k >= %d)", s);
                g.line("regs.vFlag = v != 0;");
                g.close();
                g.open("else");
            }
            g.line("const uint32_t top = %s & ~uint32_t(uint64_t(%s) >> (k + 1));", mask, mask);
            g.line("regs.vFlag = (v & top) != 0 && (v & top) != top;");
            if (kMax >= s)
                g.close();
        }
        if (canBeZero)
            g.close();
        break;
    case i_ROL:
    case i_ROR: {
        const bool left = mnemonic == i_ROL;
        if (canBeZero)
            zeroCase();
        g.line("const uint32_t n = k & %d;", s - 1);
        if (left)
            g.line("r = n ? ((v << n) | (v >> (%d - n))) & %s : v;", s, mask);
        else
            g.line("r = n ? ((v >> n) | (v << (%d - n))) & %s : v;", s, mask);
        if (left)
            g.line("regs.cFlag = r & 1;");
        else
            g.line("regs.cFlag = (r >> %d) & 1;", s - 1);
        g.line("regs.vFlag = 0;");
        if (canBeZero)
            g.close();
        break;
    }
    default: {  // ROXL, ROXR: a ring of S+1 bits with X above bit S-1
        const bool left = mnemonic == i_ROXL;
        if (kMax > s)
            g.line("const uint32_t n = k %% %d;", s + 1);
        else
            g.line("const uint32_t n = k;");
        const bool canNBeZero = canBeZero || kMax > s;
        if (canNBeZero) {
            g.open("if (n == 0)");
            g.line("r = v;");
            g.line("regs.cFlag = regs.xFlag;");
            g.close();
            g.open("else");
        }
        g.line("const uint64_t x = regs.xFlag;");
        if (left) {
            g.line("r = uint32_t((uint64_t(v) << n) | (x << (n - 1)) | (uint64_t(v) >> (%d - n))) & %s;", s + 1,
                   mask);
            g.line("regs.xFlag = (v >> (%d - n)) & 1;", s);
        } else {
            g.line("r = uint32_t((uint64_t(v) >> n) | (x << (%d - n)) | (uint64_t(v) << (%d - n))) & %s;", s, s + 1,
                   mask);
            g.line("regs.xFlag = (v >> (n - 1)) & 1;");
        }
        g.line("regs.cFlag = regs.xFlag;");
        if (canNBeZero)
            g.close();
        g.line("regs.vFlag = 0;");
        break;
    }
    }
    g.flagsNZ(size, "r");
}

void emitRegisterShift(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool countInRegister = h.smode == Dreg;
    const int base = h.size == sz_long ? 8 : 6;
    g.begin(h.mnemonic, base);
    Operand count = g.source(sz_long);
    if (countInRegister) {
        g.read(count);
        g.line("const uint32_t k = src & 63;");
    } else {
        g.line("const uint32_t k = src;");  // 1-8
    }
    Operand dst = g.dest(h.size);
    g.read(dst);
    g.line("const uint32_t v = dst;");
    emitRegisterOp(g, h.mnemonic, h.size, countInRegister ? 0 : 1, countInRegister ? 63 : 8);
    g.store(dst, "r");
    g.ret(std::to_string(base) + " + 2 * k");
}

void emitMemoryShift(Gen &g)
{
    const HandlerSpec &h = g.spec();
    g.begin(h.mnemonic, 8 + eaTime(h.smode, sz_word));
    Operand op = g.source(sz_word);
    g.fetch(op);
    const char *v = op.value.c_str();
    switch (h.mnemonic) {
    case i_ASRW:
        g.line("const uint32_t r = (%s >> 1) | (%s & 0x8000u);", v, v);
        g.line("regs.cFlag = %s & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    case i_ASLW:
        g.line("const uint32_t r = (%s << 1) & 0xFFFFu;", v);
        g.line("regs.cFlag = (%s >> 15) & 1;", v);
        g.line("regs.vFlag = ((%s >> 15) ^ (%s >> 14)) & 1;", v, v);
        break;
    case i_LSRW:
        g.line("const uint32_t r = %s >> 1;", v);
        g.line("regs.cFlag = %s & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    case i_LSLW:
        g.line("const uint32_t r = (%s << 1) & 0xFFFFu;", v);
        g.line("regs.cFlag = (%s >> 15) & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    case i_ROXRW:
        g.line("const uint32_t r = (regs.xFlag << 15) | (%s >> 1);", v);
        g.line("regs.cFlag = %s & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    case i_ROXLW:
        g.line("const uint32_t r = ((%s << 1) & 0xFFFFu) | regs.xFlag;", v);
        g.line("regs.cFlag = (%s >> 15) & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    case i_RORW:
        g.line("const uint32_t r = ((%s & 1) << 15) | (%s >> 1);", v, v);
        g.line("regs.cFlag = %s & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    default:  // ROLW
        g.line("const uint32_t r = ((%s << 1) & 0xFFFFu) | (%s >> 15);", v, v);
        g.line("regs.cFlag = (%s >> 15) & 1;", v);
        g.line("regs.vFlag = 0;");
        break;
    }
    if (h.mnemonic != i_RORW && h.mnemonic != i_ROLW)
        g.line("regs.xFlag = regs.cFlag;");
    g.flagsNZ(sz_word, "r");
    g.store(op, "r");
    g.ret();
}

} // namespace

void emitShift(Gen &g)
{
    if (g.spec().mnemonic >= i_ASRW)
        emitMemoryShift(g);
    else
        emitRegisterShift(g);
}
