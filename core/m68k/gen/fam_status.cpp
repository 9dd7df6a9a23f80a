// Status-register, stack-frame, trap and privileged instructions of opcode
// line 4: MOVE from/to SR, MOVE to CCR, CHK.W, TRAP, TRAPV, LINK.W, UNLK,
// MOVE USP, RESET, NOP, STOP, RTE, RTD, RTS and RTR.
//
// The privileged ones test S before reading any extension word. The stack
// instructions access A7 in their own order (LINK pushes before it reads its
// displacement, RTD pops before it does), so their bodies are written out
// here rather than through the operand helpers.
#include "m68k/gen/gen.h"

bool matchStatus(const HandlerSpec &h)
{
    switch (h.mnemonic) {
    case i_MVSR2: case i_MV2SR: case i_CHK: case i_TRAP: case i_TRAPV:
    case i_LINK: case i_UNLK: case i_MVR2USP: case i_MVUSP2R:
    case i_RESET: case i_NOP: case i_STOP: case i_RTE: case i_RTD: case i_RTS: case i_RTR:
        return true;
    default:
        return false;
    }
}

static int statusCycles(const HandlerSpec &h)
{
    switch (h.mnemonic) {
    case i_MVSR2: return h.smode == Dreg ? 6 : 8 + eaTime(h.smode, sz_word);
    case i_MV2SR: return 12 + eaTime(h.smode, sz_word);
    case i_CHK: return 10 + eaTime(h.smode, sz_word);
    case i_LINK: return 18;
    case i_UNLK: return 12;
    case i_RESET: return 132;
    case i_RTE: case i_RTR: return 20;
    case i_RTD: case i_RTS: return 16;
    default: return 4;  // TRAP, TRAPV, MOVE USP, NOP, STOP
    }
}

// User mode: privilege violation with pc still on the instruction.
static void privileged(Gen &g)
{
    g.open("if (!regs.supervisorBit)");
    g.line("Exception(8);");
    g.line("return %d;", g.baseCycles());
    g.close();
}

// Address error of an odd A7 (checked set only); the frame PC is pc + 2.
static void stackTest(Gen &g, const char *faultAddress)
{
    if (!g.checked())
        return;
    g.open("if (regs.reg[15] & 1)");
    g.line("return m68k_address_error(%s, opcode, regs.pc + 2, %d);", faultAddress, g.baseCycles());
    g.close();
}

void emitStatus(Gen &g)
{
    const HandlerSpec &h = g.spec();
    g.begin(h.mnemonic, statusCycles(h));
    switch (h.mnemonic) {
    case i_MVSR2: {
        Operand dst = g.source(sz_word);
        g.checkAddress(dst);
        g.step(dst);
        g.line("MakeSR();");
        g.store(dst, "regs.srImage");
        break;
    }
    case i_MV2SR: {
        const bool toSr = h.size == sz_word;
        if (toSr)
            privileged(g);
        Operand src = g.source(sz_word);
        g.fetch(src);
        if (toSr) {
            g.line("regs.srImage = uint16_t(src);");
        } else {
            g.line("MakeSR();");
            g.line("regs.srImage = uint16_t((regs.srImage & 0xFF00u) | (src & 0xFFu));");
        }
        g.line("MakeFromSR();");
        g.advancePC();
        break;
    }
    case i_CHK: {
        Operand src = g.source(sz_word);
        g.fetch(src);
        Operand dst = g.dest(sz_word);
        g.advancePC();
        g.line("const int16_t value = int16_t(regs.reg[%s]);", dst.reg.c_str());
        g.open("if (value < 0)");
        g.line("regs.nFlag = 1;");
        g.line("Exception(6);");
        g.close();
        g.open("else if (value > int16_t(src))");
        g.line("regs.nFlag = 0;");
        g.line("Exception(6);");
        g.close();
        break;
    }
    case i_TRAP: {
        Operand src = g.source(sz_long);
        g.advancePC();
        g.line("Exception(32 + int32_t(%s));", src.value.c_str());
        break;
    }
    case i_TRAPV:
        g.advancePC();
        g.line("if (regs.vFlag)");
        g.line("\tException(7);");
        break;
    case i_LINK: {
        // An is read after A7 moved, so LINK A7 pushes the decremented value.
        // The checked set moves pc past the opcode before its push; the
        // unchecked set pushes and reads the displacement with pc on the
        // instruction.
        Operand an = g.source(sz_long);
        stackTest(g, "regs.reg[15] - 4");
        const int early = g.checked() ? 2 : 0;
        g.line("regs.reg[15] -= 4;");
        if (early)
            g.line("regs.pc += %d;", early);
        g.line("m68k_write_memory_32(regs.reg[15], regs.reg[8 + %s]);", an.reg.c_str());
        g.line("regs.reg[8 + %s] = regs.reg[15];", an.reg.c_str());
        if (early)
            g.line("const uint32_t disp = uint32_t(int32_t(int16_t(m68k_read_memory_16(regs.pc))));");
        else
            g.line("const uint32_t disp = uint32_t(int32_t(int16_t(m68k_read_memory_16(regs.pc + 2))));");
        g.line("regs.pc += %d;", 4 - early);
        g.line("regs.reg[15] += disp;");
        break;
    }
    case i_UNLK: {
        // A7 takes An first and keeps it on an address error; for UNLK A7
        // the long read wins.
        Operand an = g.source(sz_long);
        g.line("regs.reg[15] = regs.reg[8 + %s];", an.reg.c_str());
        stackTest(g, "regs.reg[15]");
        g.line("const uint32_t frame = m68k_read_memory_32(regs.reg[15]);");
        g.line("regs.reg[15] += 4;");
        g.line("regs.reg[8 + %s] = frame;", an.reg.c_str());
        g.line("regs.pc += 2;");
        break;
    }
    case i_MVR2USP:
    case i_MVUSP2R: {
        privileged(g);
        Operand an = g.source(sz_long);
        if (h.mnemonic == i_MVR2USP)
            g.line("regs.userSp = regs.reg[8 + %s];", an.reg.c_str());
        else
            g.line("regs.reg[8 + %s] = regs.userSp;", an.reg.c_str());
        g.advancePC();
        break;
    }
    case i_RESET:
        // Resets no device: the processor only moves on.
        privileged(g);
        g.advancePC();
        break;
    case i_NOP:
        g.advancePC();
        break;
    case i_STOP: {
        privileged(g);
        Operand src = g.source(sz_word);
        g.line("regs.srImage = uint16_t(%s);", src.value.c_str());
        g.line("MakeFromSR();");
        g.advancePC();
        g.line("regs.haltedByStop = 1;");
        g.line("regs.sliceRemaining = 0;");
        break;
    }
    case i_RTE:
        // Both reads come before the new SR, so a return to user mode swaps
        // stacks after the frame is popped. The new pc is not tested.
        privileged(g);
        stackTest(g, "regs.reg[15]");
        g.line("const uint32_t sr = m68k_read_memory_16(regs.reg[15]);");
        g.line("regs.reg[15] += 2;");
        g.line("const uint32_t target = m68k_read_memory_32(regs.reg[15]);");
        g.line("regs.reg[15] += 4;");
        g.line("regs.pc = target;");
        g.line("regs.srImage = uint16_t(sr);");
        g.line("MakeFromSR();");
        break;
    case i_RTR:
        g.line("MakeSR();");
        stackTest(g, "regs.reg[15]");
        g.line("const uint32_t ccr = m68k_read_memory_16(regs.reg[15]);");
        g.line("regs.reg[15] += 2;");
        g.line("const uint32_t target = m68k_read_memory_32(regs.reg[15]);");
        g.line("regs.reg[15] += 4;");
        g.line("regs.pc = target;");
        g.line("regs.srImage = uint16_t((regs.srImage & 0xFF00u) | (ccr & 0xFFu));");
        g.line("MakeFromSR();");
        break;
    case i_RTD:
        // The return address is popped before the displacement is read.
        stackTest(g, "regs.reg[15]");
        g.line("const uint32_t target = m68k_read_memory_32(regs.reg[15]);");
        g.line("regs.reg[15] += 4;");
        g.line("const uint32_t disp = uint32_t(int32_t(int16_t(m68k_read_memory_16(regs.pc + 2))));");
        g.line("regs.pc = target;");
        g.line("regs.reg[15] += disp;");
        break;
    case i_RTS:
        // Tests neither A7 nor the return address.
        g.line("const uint32_t target = m68k_read_memory_32(regs.reg[15]);");
        g.line("regs.reg[15] += 4;");
        g.line("regs.pc = target;");
        break;
    default:
        genFail(h, "not a status-register or stack-frame instruction");
    }
    g.ret();
}
