// Opcode line 5: ADDQ and SUBQ (a constant 1-8 from the opcode), Scc (a byte
// of all ones or zeros by a condition) and DBcc (the counted loop).
#include "m68k/gen/gen.h"

bool matchQuick(const HandlerSpec &h)
{
    if ((h.opcode >> 12) != 5 || h.smode != immi)
        return false;
    return h.mnemonic == i_ADD || h.mnemonic == i_SUB || h.mnemonic == i_ADDA || h.mnemonic == i_SUBA;
}

void emitQuick(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const int size = h.size;
    const bool isLong = size == sz_long;
    const bool add = h.mnemonic == i_ADD || h.mnemonic == i_ADDA;

    // To an address register: all 32 bits change, no flags, word or long.
    if (h.mnemonic == i_ADDA || h.mnemonic == i_SUBA) {
        g.begin(h.mnemonic, 8);
        Operand src = g.source(size);
        Operand dst = g.dest(sz_long);
        g.line("regs.reg[8 + %sreg] %c= %s;", dst.name.c_str(), add ? '+' : '-', src.value.c_str());
        g.advancePC();
        g.ret();
        return;
    }

    const int cycles = h.dmode == Dreg ? (isLong ? 8 : 4) : (isLong ? 12 : 8) + eaTime(h.dmode, size);
    g.begin(h.mnemonic, cycles);
    Operand src = g.source(size);
    Operand dst = g.dest(size);
    g.fetch(dst);
    g.line("const uint32_t res = (dst %c src) & %s;", add ? '+' : '-', sizeMask(size));
    if (add)
        g.flagsAdd(size, "src", "dst", "res", true);
    else
        g.flagsSub(size, "src", "dst", "res", true);
    g.store(dst, "res");
    g.ret();
}

bool matchScc(const HandlerSpec &h) { return h.mnemonic == i_Scc; }

// The destination is written without being read first. On a data register
// the time depends on the outcome (6 set, 4 clear); in memory it does not.
void emitScc(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const int cc = h.insn->cond;
    const bool reg = h.smode == Dreg;
    g.begin(h.mnemonic, reg ? 4 : 8 + eaTime(h.smode, sz_byte));
    Operand dst = g.source(sz_byte);
    g.step(dst);
    if (cc == 0 || cc == 1) {
        g.store(dst, cc == 0 ? "0xFFu" : "0u");
        g.ret(reg && cc == 0 ? "6" : std::to_string(g.baseCycles()));
        return;
    }
    g.line("const uint32_t t = cctrue(%d);", cc);
    g.store(dst, "t ? 0xFFu : 0u");
    if (reg)
        g.ret("t ? 6 : 4");
    else
        g.ret();
}

bool matchDbcc(const HandlerSpec &h) { return h.mnemonic == i_DBcc; }

// The displacement word is always read. A true condition falls through (12);
// otherwise the low word of Dn counts down: from 0 it falls through (14),
// else the branch is taken (10). In the checked set an odd displacement
// faults after the count, recording the target + 2 and the address of the
// next instruction; the unchecked set branches to the odd target.
void emitDbcc(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const int cc = h.insn->cond;
    g.begin(h.mnemonic, 12);
    if (cc == 0) {  // DBT: reads its displacement, never counts, never branches
        g.dest(sz_word);
        g.line("(void)dst;");
        g.advancePC();
        g.ret();
        return;
    }
    Operand counter = g.source(sz_word);
    Operand disp = g.dest(sz_word);
    const char *r = counter.reg.c_str();
    const char *d = disp.value.c_str();
    if (cc != 1) {
        g.open("if (cctrue(%d))", cc);
        g.line("regs.pc += 4;");
        g.line("return 12;");
        g.close();
    }
    g.line("const uint32_t count = (regs.reg[%s] - 1) & 0xFFFFu;", r);
    g.line("regs.reg[%s] = (regs.reg[%s] & ~0xFFFFu) | count;", r, r);
    g.open("if (count == 0xFFFFu)");
    g.line("regs.pc += 4;");
    g.line("return 14;");
    g.close();
    g.line("const uint32_t target = regs.pc + 2 + uint32_t(int32_t(int16_t(%s)));", d);
    if (g.checked()) {
        g.open("if (target & 1)");
        g.line("return m68k_address_error(target + 2, opcode, regs.pc + 4, 12);");
        g.close();
    }
    g.line("regs.pc = target;");
    g.ret("10");
}
