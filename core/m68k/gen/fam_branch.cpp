// BRA, BSR and Bcc (opcode line 6) in their three forms, chosen by the
// displacement byte: $00 a word displacement follows, $FF the 0xFF form,
// anything else is the displacement itself. In the checked set an odd
// displacement of a taken branch raises an address error before anything
// changes; the unchecked set branches to the odd target. The $FF forms of
// BRA and Bcc raise one in both sets. BSR pushes its return address, then
// loads pc.
#include "m68k/gen/gen.h"

bool matchBranch(const HandlerSpec &h) { return h.mnemonic == i_Bcc || h.mnemonic == i_BSR; }

namespace {

enum class Form { Word, Byte, FF };

Form formOf(const HandlerSpec &h)
{
    switch (h.smode) {
    case imm1: return Form::Word;
    case immi: return Form::Byte;
    case imm2: return Form::FF;
    default: genFail(h, "a branch without a displacement form");
    }
}

// The not-taken path of a conditional branch.
void notTaken(Gen &g, int cond, int pcStep, int cycles)
{
    if (cond == 0)
        return;
    g.open("if (!cctrue(%d))", cond);
    if (pcStep)
        g.line("regs.pc += %d;", pcStep);
    g.line("return %d;", cycles);
    g.close();
}

void emitBcc(Gen &g, Form form, int cond)
{
    if (form == Form::FF) {
        // No extension word: pc moves past the opcode, and a taken branch
        // faults as a fetch at pc + 1.
        g.begin(i_Bcc, 12);
        g.advancePC();
        notTaken(g, cond, 0, 12);
        g.ret("m68k_address_error(regs.pc + 1, opcode, regs.pc + 2, 12)");
        return;
    }
    const bool word = form == Form::Word;
    const int base = word ? 12 : 8;
    g.begin(i_Bcc, base);
    Operand disp = g.source(word ? sz_word : sz_byte);  // the word is read on both paths
    notTaken(g, cond, word ? 4 : 2, base);
    if (word)
        g.line("const uint32_t target = regs.pc + 2 + uint32_t(int32_t(int16_t(%s)));", disp.value.c_str());
    else
        g.line("const uint32_t target = regs.pc + 2 + %s;", disp.value.c_str());
    if (g.checked()) {
        g.open("if (%s & 1)", disp.value.c_str());
        g.line("return m68k_address_error(target, opcode, regs.pc + 2, %d);", base);
        g.close();
    }
    g.line("regs.pc = target;");
    g.ret("10");
}

void emitBsr(Gen &g, Form form)
{
    g.begin(i_BSR, 18);
    Operand disp = g.source(form == Form::Word ? sz_word : form == Form::Byte ? sz_byte : sz_long);
    const char *d = disp.value.c_str();
    int returnOffset;
    switch (form) {
    case Form::Word:
        g.line("const uint32_t target = regs.pc + 2 + uint32_t(int32_t(int16_t(%s)));", d);
        returnOffset = 4;
        break;
    case Form::Byte:
        g.line("const uint32_t target = regs.pc + 2 + %s;", d);
        returnOffset = 2;
        break;
    default:
        g.line("const uint32_t target = %s;  // an absolute address", d);
        returnOffset = 6;
        break;
    }
    if (g.checked()) {
        g.open("if (%s & 1)", d);
        g.line("return m68k_address_error(target, opcode, regs.pc + 2, 18);");
        g.close();
    }

    // The push is not tested for an odd stack pointer.
    Operand sp;
    sp.name = "sp";
    sp.mode = Apdi;
    sp.size = sz_long;
    sp.addr = "spa";
    sp.exempt = true;
    g.line("const uint32_t spa = regs.reg[15] - 4;");
    g.line("regs.reg[15] = spa;");
    g.pcAfterWrites();
    g.write(sp, "regs.pc + " + std::to_string(returnOffset));
    g.line("regs.pc = target;");
    g.ret();
}

} // namespace

void emitBranch(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const Form form = formOf(h);
    if (h.mnemonic == i_BSR)
        emitBsr(g, form);
    else
        emitBcc(g, form, h.insn->cond);
}
