// MOVEM: a register mask word, then the effective address. The mask is
// walked one byte at a time with movem_index1/2 and movem_next, one step per
// register moved. Only the start address is tested: every further address
// differs from it by a multiple of 2. Registers to memory advance pc before
// the first write, memory to registers after the last read.
#include "m68k/gen/gen.h"

bool matchMovem(const HandlerSpec &h) { return h.mnemonic == i_MVMLE || h.mnemonic == i_MVMEL; }

static int movemBase(const HandlerSpec &h)
{
    const bool toMemory = h.mnemonic == i_MVMLE;
    switch (h.dmode) {
    case Aind: return toMemory ? 8 : 12;
    case Aipi: return 12;
    case Apdi: return 8;
    case Ad16: case absw: case PC16: return toMemory ? 12 : 16;
    case Ad8r: case PC8r: return toMemory ? 14 : 18;
    case absl: return toMemory ? 16 : 20;
    default: genFail(h, "MOVEM with an addressing mode it does not take");
    }
}

void emitMovem(Gen &g)
{
    const HandlerSpec &h = g.spec();
    const bool toMemory = h.mnemonic == i_MVMLE;
    const int bytes = h.size == sz_long ? 4 : 2;
    const int base = movemBase(h);
    g.begin(h.mnemonic, base);

    Operand mask = g.source(sz_word);
    Operand ea;
    if (h.dmode == Apdi) {
        // The start address of -(An) is An itself.
        ea.name = "dst";
        ea.mode = Apdi;
        ea.size = h.size;
        ea.reg = "dstreg";
        ea.addr = "dsta";
        g.line("const uint32_t dstreg = (opcode >> %d) & 7;", h.insn->dpos);
        g.line("const uint32_t dsta = regs.reg[8 + dstreg];");
    } else {
        ea = g.dest(h.size);
    }
    g.checkAddress(ea);

    const char *m = mask.value.c_str();
    const char *a = ea.addr.c_str();
    const int bits = sizeBits(h.size);
    g.line("uint32_t address = %s;", a);
    g.line("uint32_t lowMask = %s & 0xFFu;", m);
    g.line("uint32_t highMask = (%s >> 8) & 0xFFu;", m);

    if (toMemory) {
        if (g.checked())
            g.advancePC();
        if (h.dmode == Apdi) {
            // Bit 0 is A7: A7..A0, then D7..D0, at falling addresses. An is
            // stored once all are written, so its old value goes out.
            g.open("while (lowMask)");
            g.line("address -= %d;", bytes);
            g.line("m68k_write_memory_%d(address, regs.reg[8 + movem_index2[lowMask]]%s);", bits,
                   bytes == 2 ? " & 0xFFFFu" : "");
            g.line("lowMask = uint32_t(movem_next[lowMask]);");
            g.close();
            g.open("while (highMask)");
            g.line("address -= %d;", bytes);
            g.line("m68k_write_memory_%d(address, regs.reg[movem_index2[highMask]]%s);", bits,
                   bytes == 2 ? " & 0xFFFFu" : "");
            g.line("highMask = uint32_t(movem_next[highMask]);");
            g.close();
            g.line("regs.reg[8 + dstreg] = address;");
        } else {
            g.open("while (lowMask)");
            g.line("m68k_write_memory_%d(address, regs.reg[movem_index1[lowMask]]%s);", bits,
                   bytes == 2 ? " & 0xFFFFu" : "");
            g.line("address += %d;", bytes);
            g.line("lowMask = uint32_t(movem_next[lowMask]);");
            g.close();
            g.open("while (highMask)");
            g.line("m68k_write_memory_%d(address, regs.reg[8 + movem_index1[highMask]]%s);", bits,
                   bytes == 2 ? " & 0xFFFFu" : "");
            g.line("address += %d;", bytes);
            g.line("highMask = uint32_t(movem_next[highMask]);");
            g.close();
        }
        if (!g.checked())
            g.advancePC();
    } else {
        // Words are sign-extended into the whole register. (An)+ ends past
        // the last word read, replacing a value just loaded into An.
        const char *load = bytes == 2 ? "uint32_t(int32_t(int16_t(m68k_read_memory_16(address))))"
                                      : "m68k_read_memory_32(address)";
        g.open("while (lowMask)");
        g.line("regs.reg[movem_index1[lowMask]] = %s;", load);
        g.line("address += %d;", bytes);
        g.line("lowMask = uint32_t(movem_next[lowMask]);");
        g.close();
        g.open("while (highMask)");
        g.line("regs.reg[8 + movem_index1[highMask]] = %s;", load);
        g.line("address += %d;", bytes);
        g.line("highMask = uint32_t(movem_next[highMask]);");
        g.close();
        if (h.dmode == Aipi)
            g.line("regs.reg[8 + dstreg] = address;");
        g.advancePC();
    }
    g.ret(std::to_string(base) + " + " + std::to_string(bytes * 2) + " * std::popcount(" + m + ")");
}
