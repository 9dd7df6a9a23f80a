// Handler-building code shared by every family emitter: operand decoding,
// extension words, address tests, the pc rule of each set, flags.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "m68k/gen/gen.h"

std::string handlerName(uint32_t opcode, HandlerSet set)
{
    char buf[32];
    snprintf(buf, sizeof buf, "op_%x_%d_ff", unsigned(opcode & 0xFFFF), set == HandlerSet::Checked ? 5 : 4);
    return buf;
}

const char *mnemonicName(int mnemonic)
{
    for (const mnemolookup *m = lookuptab; m->name[0]; m++)
        if (m->mnemo == mnemonic)
            return m->name;
    return "?";
}

const char *modeName(int mode)
{
    static const char *const names[] = {
        "Dn", "An", "(An)", "(An)+", "-(An)", "(d16,An)", "(d8,An,Xn)", "(xxx).W", "(xxx).L",
        "(d16,PC)", "(d8,PC,Xn)", "#imm", "#imm.b", "#imm.w", "#imm.l", "#q", "",
    };
    return mode >= 0 && mode <= am_none ? names[mode] : "?";
}

const char *sizeName(int size) { return size == sz_byte ? "B" : size == sz_word ? "W" : "L"; }

int sizeBits(int size) { return size == sz_byte ? 8 : size == sz_word ? 16 : 32; }

const char *sizeMask(int size)
{
    return size == sz_byte ? "0xFFu" : size == sz_word ? "0xFFFFu" : "0xFFFFFFFFu";
}

int eaTime(int mode, int size)
{
    const bool l = size == sz_long;
    switch (mode) {
    case Aind: case Aipi: return l ? 8 : 4;
    case Apdi: return l ? 10 : 6;
    case Ad16: case absw: case PC16: return l ? 12 : 8;
    case Ad8r: case PC8r: return l ? 14 : 10;
    case absl: return l ? 16 : 12;
    case Immd: return l ? 8 : 4;
    default: return 0;
    }
}

void genFail(const HandlerSpec &h, const char *fmt, ...)
{
    char msg[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    const instr &e = *h.insn;
    fprintf(stderr, "m68kgen: %s (template row %d \"%s\"): %s\n", handlerName(h.opcode, h.set).c_str(), e.defRow,
            defs68k[e.defRow].opcstr, msg);
    exit(1);
}

void Gen::line(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    body_.append(size_t(indent_), '\t');
    body_ += buf;
    body_ += '\n';
}

void Gen::open(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    body_.append(size_t(indent_), '\t');
    body_ += buf;
    body_ += " {\n";
    indent_++;
}

void Gen::close()
{
    if (indent_ <= 1)
        genFail(h_, "unbalanced block");
    indent_--;
    body_.append(size_t(indent_), '\t');
    body_ += "}\n";
}

void Gen::needBegun(const char *what) const
{
    if (!begun_)
        genFail(h_, "%s before OpcodeFamily and CurrentInstrCycles are stored", what);
    if (returned_)
        genFail(h_, "%s after the return", what);
}

void Gen::begin(int family, int cycles)
{
    if (begun_ || !body_.empty())
        genFail(h_, "OpcodeFamily and CurrentInstrCycles must be stored first");
    begun_ = true;
    cycles_ = cycles;
    line("OpcodeFamily = %d;", family);
    line("CurrentInstrCycles = %d;", cycles);
}

std::string Gen::extRead(int bytes)
{
    char buf[96];
    const int k = 2 + ext_;
    if (bytes == 1) {
        snprintf(buf, sizeof buf, "m68k_read_memory_8(regs.pc + %d)", k + 1);
        ext_ += 2;
    } else if (bytes == 2) {
        snprintf(buf, sizeof buf, "m68k_read_memory_16(regs.pc + %d)", k);
        ext_ += 2;
    } else {
        snprintf(buf, sizeof buf, "m68k_read_memory_32(regs.pc + %d)", k);
        ext_ += 4;
    }
    return buf;
}

Operand Gen::operand(bool isSource, int size)
{
    needBegun("operand decoding");
    if (pcAdvanced_)
        genFail(h_, "operand decoded after pc was advanced");
    const instr &e = *h_.insn;
    Operand op;
    op.name = isSource ? "src" : "dst";
    op.mode = isSource ? h_.smode : h_.dmode;
    op.size = size;
    const char *n = op.name.c_str();
    const int use = isSource ? e.suse : e.duse;
    const int pos = isSource ? e.spos : e.dpos;
    const int width = isSource ? e.sfieldWidth : 3;

    if (op.mode <= Ad8r || op.mode == immi) {
        if (!use || pos < 0)
            genFail(h_, "the %s operand has no register field", n);
    }
    if (op.mode <= Ad8r) {
        op.reg = op.name + "reg";
        line("const uint32_t %sreg = (opcode >> %d) & 7;", n, pos);
    }
    if (op.memory())
        op.addr = op.name + "a";
    const char *a = op.addr.c_str();

    switch (op.mode) {
    case Dreg:
    case Areg:
        break;
    case Aind:
    case Aipi:
        line("const uint32_t %s = regs.reg[8 + %sreg];", a, n);
        break;
    case Apdi:
        if (size == sz_byte)
            line("const uint32_t %s = regs.reg[8 + %sreg] - uint32_t(areg_byteinc[%sreg]);", a, n, n);
        else
            line("const uint32_t %s = regs.reg[8 + %sreg] - %d;", a, n, size == sz_word ? 2 : 4);
        break;
    case Ad16:
        line("const uint32_t %s = regs.reg[8 + %sreg] + uint32_t(int32_t(int16_t(%s)));", a, n, extRead(2).c_str());
        break;
    case Ad8r:
        line("const uint32_t %s = get_disp_ea_000(regs.reg[8 + %sreg], %s);", a, n, extRead(2).c_str());
        line("BusCyclePenalty += 2;");
        break;
    case absw:
        line("const uint32_t %s = uint32_t(int32_t(int16_t(%s)));", a, extRead(2).c_str());
        break;
    case absl:
        line("const uint32_t %s = %s;", a, extRead(4).c_str());
        break;
    case PC16: {
        const int k = 2 + ext_;
        line("const uint32_t %s = regs.pc + %d + uint32_t(int32_t(int16_t(%s)));", a, k, extRead(2).c_str());
        break;
    }
    case PC8r: {
        const int k = 2 + ext_;
        line("const uint32_t %s = get_disp_ea_000(regs.pc + %d, %s);", a, k, extRead(2).c_str());
        line("BusCyclePenalty += 2;");
        break;
    }
    case Immd:
        line("const uint32_t %s = %s;", n, extRead(size == sz_byte ? 1 : size == sz_word ? 2 : 4).c_str());
        op.value = op.name;
        break;
    case imm0:
    case imm1:
    case imm2:
        line("const uint32_t %s = %s;", n, extRead(op.mode == imm0 ? 1 : op.mode == imm1 ? 2 : 4).c_str());
        op.value = op.name;
        break;
    case immi:
        switch (width) {
        case 8: line("const uint32_t %s = uint32_t(int32_t(int8_t(opcode >> %d)));", n, pos); break;
        case 3: line("const uint32_t %s = uint32_t(imm8_table[(opcode >> %d) & 7]);", n, pos); break;
        default: line("const uint32_t %s = (opcode >> %d) & %du;", n, pos, (1 << width) - 1); break;
        }
        op.value = op.name;
        break;
    default:
        genFail(h_, "the %s operand has no addressing mode", n);
    }
    return op;
}

void Gen::checkAddress(Operand &op, int framePc)
{
    needBegun("address test");
    if (pcAdvanced_)
        genFail(h_, "address test after pc was advanced");
    op.tested = true;
    if (!checked() || !op.memory() || op.size == sz_byte)
        return;
    const int offset = framePc >= 0 ? framePc : 2 + ext_;
    open("if (%s & 1)", op.addr.c_str());
    line("return m68k_address_error(%s, opcode, regs.pc + %d, %d);", op.addr.c_str(), offset, cycles_);
    close();
}

void Gen::memAccessCheck(Operand &op, const char *what)
{
    if (checked() && op.size != sz_byte && !op.tested && !op.exempt)
        genFail(h_, "word or long %s of the %s operand without an address test", what, op.name.c_str());
}

void Gen::read(Operand &op)
{
    needBegun("operand read");
    const char *n = op.name.c_str();
    const char *mask = op.size == sz_long ? "" : op.size == sz_word ? " & 0xFFFFu" : " & 0xFFu";
    switch (op.mode) {
    case Dreg:
        line("const uint32_t %s = regs.reg[%sreg]%s;", n, n, mask);
        break;
    case Areg:
        line("const uint32_t %s = regs.reg[8 + %sreg]%s;", n, n, mask);
        break;
    case Immd:
    case imm0:
    case imm1:
    case imm2:
    case immi:
        break;  // read while decoding
    default:
        if (!op.memory())
            genFail(h_, "read of the %s operand, which has no value", n);
        memAccessCheck(op, "read");
        line("const uint32_t %s = m68k_read_memory_%d(%s);", n, sizeBits(op.size), op.addr.c_str());
        break;
    }
    op.value = op.name;
}

void Gen::step(Operand &op)
{
    needBegun("register update");
    const char *n = op.name.c_str();
    if (op.mode == Aipi) {
        if (op.size == sz_byte)
            line("regs.reg[8 + %sreg] += uint32_t(areg_byteinc[%sreg]);", n, n);
        else
            line("regs.reg[8 + %sreg] += %d;", n, op.size == sz_word ? 2 : 4);
    } else if (op.mode == Apdi) {
        line("regs.reg[8 + %sreg] = %s;", n, op.addr.c_str());
    }
}

void Gen::fetch(Operand &op)
{
    checkAddress(op);
    read(op);
    step(op);
}

void Gen::advancePC()
{
    needBegun("pc advance");
    if (pcAdvanced_)
        genFail(h_, "pc advanced twice");
    pcAdvanced_ = true;
    line("regs.pc += %d;", length());
}

void Gen::write(Operand &op, const std::string &value)
{
    needBegun("operand write");
    const char *n = op.name.c_str();
    const char *v = value.c_str();
    switch (op.mode) {
    case Dreg:
        if (op.size == sz_byte)
            line("regs.reg[%sreg] = (regs.reg[%sreg] & ~0xFFu) | ((%s) & 0xFFu);", n, n, v);
        else if (op.size == sz_word)
            line("regs.reg[%sreg] = (regs.reg[%sreg] & ~0xFFFFu) | ((%s) & 0xFFFFu);", n, n, v);
        else
            line("regs.reg[%sreg] = %s;", n, v);
        return;
    case Areg:
        line("regs.reg[8 + %sreg] = %s;", n, v);
        return;
    default:
        break;
    }
    if (!op.memory())
        genFail(h_, "write to the %s operand, which is not writable", n);
    memAccessCheck(op, "write");
    if (pcAfterWrites_) {
        if (pcAdvanced_)
            genFail(h_, "memory write after pc was changed");
    } else if (checked() && !pcAdvanced_) {
        genFail(h_, "memory write before pc was advanced");
    } else if (!checked() && pcAdvanced_) {
        genFail(h_, "memory write after pc was changed");
    }
    line("m68k_write_memory_%d(%s, %s);", sizeBits(op.size), op.addr.c_str(), v);
}

void Gen::store(Operand &op, const std::string &value)
{
    if (op.memory() && !checked()) {
        write(op, value);
        advancePC();
    } else {
        advancePC();
        write(op, value);
    }
}

void Gen::flagsNZ(int size, const std::string &r)
{
    line("regs.nFlag = (%s >> %d) & 1;", r.c_str(), sizeBits(size) - 1);
    line("regs.zFlag = %s == 0;", r.c_str());
}

void Gen::flagsLogic(int size, const std::string &r)
{
    flagsNZ(size, r);
    line("regs.vFlag = 0;");
    line("regs.cFlag = 0;");
}

void Gen::flagsSub(int size, const std::string &s, const std::string &d, const std::string &r, bool setX)
{
    const int top = sizeBits(size) - 1;
    flagsNZ(size, r);
    line("regs.vFlag = (((%s ^ %s) & (%s ^ %s)) >> %d) & 1;", s.c_str(), d.c_str(), r.c_str(), d.c_str(), top);
    line("regs.cFlag = %s > %s;", s.c_str(), d.c_str());
    if (setX)
        line("regs.xFlag = regs.cFlag;");
}

void Gen::flagsAdd(int size, const std::string &s, const std::string &d, const std::string &r, bool setX)
{
    const int top = sizeBits(size) - 1;
    flagsNZ(size, r);
    line("regs.vFlag = (((%s ^ %s) & (%s ^ %s)) >> %d) & 1;", s.c_str(), r.c_str(), d.c_str(), r.c_str(), top);
    line("regs.cFlag = %s < %s;", r.c_str(), d.c_str());
    if (setX)
        line("regs.xFlag = regs.cFlag;");
}

void Gen::ret(const std::string &cycles)
{
    needBegun("return");
    if (indent_ != 1)
        genFail(h_, "return inside an open block");
    line("return %s;", cycles.c_str());
    returned_ = true;
}

std::string Gen::function() const
{
    if (!returned_)
        genFail(h_, "handler without a return");
    std::string s = "// ";
    s += mnemonicName(h_.mnemonic);
    s += '.';
    s += sizeName(h_.size);
    if (h_.smode != am_none) {
        s += ' ';
        s += modeName(h_.smode);
    }
    if (h_.dmode != am_none) {
        s += ',';
        s += modeName(h_.dmode);
    }
    s += "\nint32_t " + handlerName(h_.opcode, h_.set) + "(uint32_t opcode)\n{\n";
    s += body_;
    s += "}\n";
    return s;
}
