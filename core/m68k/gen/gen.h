// The 68000 handler generator: shared handler-building code and the family
// emitter interface.
//
// A family emitter writes the body of one handler from (operation, size,
// source mode, destination mode, checked or unchecked set). Everything the
// two handler sets share or differ in is done here, not in the families:
//   - OpcodeFamily and CurrentInstrCycles are stored first (begin);
//   - extension words are read in instruction-stream order at pc+2, pc+4, ...
//     as operands are decoded (operand), source before destination;
//   - BusCyclePenalty += 2 after every indexed address;
//   - the checked set tests bit 0 of every word or long memory operand before
//     its first access (checkAddress) and records the frame PC as pc + 2 +
//     the extension bytes read so far; the unchecked set tests nothing;
//   - the checked set advances pc before the final memory write of the
//     result, the unchecked set after it (store).
// Misuse (an access before begin, an untested word access in the checked set,
// a write on the wrong side of the pc change) stops the generator.
#pragma once

#include <stdint.h>

#include <string>

#include "m68k/readcpu.h"

enum class HandlerSet { Checked, Unchecked };  // _5_ff, _4_ff

// One handler to write: a group of the decoded table and the set.
struct HandlerSpec {
    uint32_t opcode;     // group leader
    const instr *insn;   // its decoded entry
    int mnemonic;        // the operation (instrmnem)
    int size;            // wordsizes
    int smode, dmode;    // amodes
    HandlerSet set;
};

// A decoded operand of the handler being written.
struct Operand {
    std::string name;    // "src" or "dst"
    int mode = am_none;
    int size = sz_long;
    std::string reg;     // register number variable for modes with a register field
    std::string addr;    // address variable of a memory operand
    std::string value;   // value after read(), or of an immediate
    bool tested = false; // checkAddress done
    bool exempt = false; // access needs no address test (emitter's decision)
    bool memory() const { return mode >= Aind && mode <= PC8r; }
};

std::string handlerName(uint32_t opcode, HandlerSet set);
const char *mnemonicName(int mnemonic);
const char *modeName(int mode);
const char *sizeName(int size);
int sizeBits(int size);
const char *sizeMask(int size);   // "0xFFu", "0xFFFFu", "0xFFFFFFFFu"
// Effective-address calculation time of the MC68000 for byte/word or long.
int eaTime(int mode, int size);

[[noreturn]] void genFail(const HandlerSpec &h, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

class Gen {
public:
    explicit Gen(const HandlerSpec &h) : h_(h) {}

    const HandlerSpec &spec() const { return h_; }
    bool checked() const { return h_.set == HandlerSet::Checked; }
    int baseCycles() const { return cycles_; }
    int length() const { return 2 + ext_; }  // instruction length so far

    // Family number and base cycle count; must come first.
    void begin(int family, int cycles);

    // Decodes the handler's source or destination operand at the given size:
    // register number, extension words, effective address (no access).
    // Immediates are read here.
    Operand operand(bool source, int size);
    Operand source(int size) { return operand(true, size); }
    Operand dest(int size) { return operand(false, size); }

    // Address test of a word or long memory operand (checked set only).
    // framePc: offset from pc of the frame PC; default 2 + extension bytes
    // read so far.
    void checkAddress(Operand &op, int framePc = -1);
    // Reads the operand's value into a variable named after it.
    void read(Operand &op);
    // (An)+ and -(An) register update.
    void step(Operand &op);
    // A whole operand read: address test, read, register update.
    void fetch(Operand &op);
    void advancePC();
    // Writes a result to a register or memory operand, with no pc rule.
    void write(Operand &op, const std::string &value);
    // Writes the result with the pc rule of the set.
    void store(Operand &op, const std::string &value);
    // Declares that this instruction writes memory before changing pc in
    // both sets (MOVEP to memory, JSR, BSR).
    void pcAfterWrites() { pcAfterWrites_ = true; }

    // N and Z of a result.
    void flagsNZ(int size, const std::string &r);
    // Flags of logic, subtraction (r = d - s), compare and addition.
    void flagsLogic(int size, const std::string &r);
    void flagsSub(int size, const std::string &s, const std::string &d, const std::string &r, bool setX);
    void flagsAdd(int size, const std::string &s, const std::string &d, const std::string &r, bool setX);

    void ret(const std::string &cycles);
    void ret() { ret(std::to_string(cycles_)); }

    // A line of code in the handler body.
    void line(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // Block nesting for emitted braces.
    void open(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void close();

    // The complete handler function.
    std::string function() const;

private:
    void needBegun(const char *what) const;
    std::string extRead(int bytes);  // reads the next extension word(s)
    void memAccessCheck(Operand &op, const char *what);

    const HandlerSpec &h_;
    std::string body_;
    int indent_ = 1;
    int ext_ = 0;
    int cycles_ = 0;
    bool begun_ = false;
    bool pcAdvanced_ = false;
    bool pcAfterWrites_ = false;
    bool returned_ = false;
};

// A family of instructions and the emitter that writes its handlers.
struct Family {
    const char *name;
    bool (*matches)(const HandlerSpec &h);
    void (*emit)(Gen &g);
};

// The family whose emitter writes the group's handlers, or null.
const Family *findFamily(const HandlerSpec &h);
// The same, but a group without a family stops the generator with a message
// naming its template row.
const Family &familyOf(const HandlerSpec &h);

// Family emitters, one file each.
bool matchMovep(const HandlerSpec &h);
void emitMovep(Gen &g);
bool matchImmediate(const HandlerSpec &h);
void emitImmediate(Gen &g);
bool matchMultiply(const HandlerSpec &h);
void emitMultiply(Gen &g);
bool matchImmediateSR(const HandlerSpec &h);
void emitImmediateSR(Gen &g);
bool matchQuick(const HandlerSpec &h);
void emitQuick(Gen &g);
bool matchScc(const HandlerSpec &h);
void emitScc(Gen &g);
bool matchDbcc(const HandlerSpec &h);
void emitDbcc(Gen &g);
bool matchBits(const HandlerSpec &h);
void emitBits(Gen &g);
bool matchDivide(const HandlerSpec &h);
void emitDivide(Gen &g);
bool matchBcd(const HandlerSpec &h);
void emitBcd(Gen &g);
bool matchShift(const HandlerSpec &h);
void emitShift(Gen &g);
bool matchSingle(const HandlerSpec &h);
void emitSingle(Gen &g);
bool matchStatus(const HandlerSpec &h);
void emitStatus(Gen &g);
bool matchMovem(const HandlerSpec &h);
void emitMovem(Gen &g);
bool matchAddress(const HandlerSpec &h);
void emitAddress(Gen &g);
bool matchTwoOperand(const HandlerSpec &h);
void emitTwoOperand(Gen &g);
bool matchExg(const HandlerSpec &h);
void emitExg(Gen &g);
bool matchMove(const HandlerSpec &h);
void emitMove(Gen &g);
bool matchBranch(const HandlerSpec &h);
void emitBranch(Gen &g);
