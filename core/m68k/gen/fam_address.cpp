// LEA, PEA, JMP and JSR: the effective address itself is the operand. LEA
// tests nothing; PEA tests the stack it pushes to; JMP and JSR test the
// target. JSR pushes its return address with pc still on the JSR.
#include "m68k/gen/gen.h"

bool matchAddress(const HandlerSpec &h)
{
    return h.mnemonic == i_LEA || h.mnemonic == i_PEA || h.mnemonic == i_JMP || h.mnemonic == i_JSR;
}

static int addressCycles(const HandlerSpec &h)
{
    // Mode order: (An), (d16,An), (d8,An,Xn), (xxx).W, (xxx).L, (d16,PC), (d8,PC,Xn).
    static const int lea[] = { 4, 8, 14, 8, 12, 8, 14 };
    static const int pea[] = { 12, 16, 22, 16, 20, 16, 22 };
    static const int jmp[] = { 8, 10, 14, 10, 12, 10, 14 };
    static const int jsr[] = { 16, 18, 22, 18, 20, 18, 22 };
    int i;
    switch (h.smode) {
    case Aind: i = 0; break;
    case Ad16: i = 1; break;
    case Ad8r: i = 2; break;
    case absw: i = 3; break;
    case absl: i = 4; break;
    case PC16: i = 5; break;
    case PC8r: i = 6; break;
    default: genFail(h, "not a control addressing mode");
    }
    switch (h.mnemonic) {
    case i_LEA: return lea[i];
    case i_PEA: return pea[i];
    case i_JMP: return jmp[i];
    default: return jsr[i];
    }
}

void emitAddress(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const int cycles = addressCycles(h);
    g.begin(h.mnemonic, cycles);
    Operand ea = g.source(sz_long);
    const char *a = ea.addr.c_str();

    switch (h.mnemonic) {
    case i_LEA: {
        Operand an = g.dest(sz_long);
        g.write(an, ea.addr);
        g.advancePC();
        break;
    }
    case i_PEA:
        if (g.checked()) {
            g.open("if (regs.reg[15] & 1)");
            g.line("return m68k_address_error(regs.reg[15] - 4, opcode, regs.pc + %d, %d);", g.length(), cycles);
            g.close();
            g.advancePC();
        }
        g.line("regs.reg[15] -= 4;");
        g.line("m68k_write_memory_32(regs.reg[15], %s);", a);
        if (!g.checked())
            g.advancePC();
        break;
    case i_JMP:
        // The frame PC is pc + 6 whatever the instruction's length.
        if (g.checked()) {
            g.open("if (%s & 1)", a);
            g.line("return m68k_address_error(%s, opcode, regs.pc + 6, %d);", a, cycles);
            g.close();
        }
        g.line("regs.pc = %s;", a);
        break;
    case i_JSR:
        // A7 itself is not tested.
        g.line("const uint32_t returnAddress = regs.pc + %d;", g.length());
        if (g.checked()) {
            g.open("if (%s & 1)", a);
            g.line("return m68k_address_error(%s, opcode, returnAddress, %d);", a, cycles);
            g.close();
        }
        g.line("regs.reg[15] -= 4;");
        g.line("m68k_write_memory_32(regs.reg[15], returnAddress);");
        g.line("regs.pc = %s;", a);
        break;
    default:
        genFail(h, "not LEA, PEA, JMP or JSR");
    }
    g.ret();
}
