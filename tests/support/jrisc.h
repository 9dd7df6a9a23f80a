// A small JRISC assembler for the tests: one method per instruction form,
// operands in the order the console's assembler writes them (source first,
// destination second; "store Rn,(Rm)" value first). MOVEI's immediate
// follows the instruction low word first: `movei #$CAFEBABE,r2` is the words
// 9802 BABE CAFE.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

namespace jrisc {

// Condition codes of JUMP and JR.
enum : uint32_t
{
    T = 0,    // always
    NE = 1,   // Z clear
    EQ = 2,   // Z set
    CC = 4,   // C clear
    CS = 8,   // C set
    PL = 20,  // N clear
    MI = 24,  // N set
    NEVER = 31,
};

constexpr uint16_t Word(uint32_t op, uint32_t first, uint32_t second)
{
    return (uint16_t)(((op & 63) << 10) | ((first & 31) << 5) | (second & 31));
}

class Program
{
public:
    explicit Program(uint32_t base) : base_(base) {}

    uint32_t base() const { return base_; }
    uint32_t here() const { return base_ + 2 * (uint32_t)words_.size(); }
    const std::vector<uint16_t> &words() const { return words_; }

    Program &raw(uint16_t w)
    {
        words_.push_back(w);
        return *this;
    }
    Program &op(uint32_t opcode, uint32_t first, uint32_t second) { return raw(Word(opcode, first, second)); }

    // Register and quick forms.
    Program &add(uint32_t rs, uint32_t rd) { return op(0, rs, rd); }
    Program &addq(uint32_t n, uint32_t rd) { return op(2, n, rd); }   // n 1-32
    Program &addqt(uint32_t n, uint32_t rd) { return op(3, n, rd); }  // n 1-32
    Program &sub(uint32_t rs, uint32_t rd) { return op(4, rs, rd); }
    Program &subq(uint32_t n, uint32_t rd) { return op(6, n, rd); }
    Program &subqt(uint32_t n, uint32_t rd) { return op(7, n, rd); }
    Program &and_(uint32_t rs, uint32_t rd) { return op(9, rs, rd); }
    Program &or_(uint32_t rs, uint32_t rd) { return op(10, rs, rd); }
    Program &imultn(uint32_t rs, uint32_t rd) { return op(18, rs, rd); }
    Program &resmac(uint32_t rd) { return op(19, 0, rd); }
    Program &div(uint32_t rs, uint32_t rd) { return op(21, rs, rd); }
    Program &cmp(uint32_t rs, uint32_t rd) { return op(30, rs, rd); }
    Program &cmpq(int32_t n, uint32_t rd) { return op(31, (uint32_t)n, rd); }  // n -16..15
    Program &move(uint32_t rs, uint32_t rd) { return op(34, rs, rd); }
    Program &moveq(uint32_t n, uint32_t rd) { return op(35, n, rd); }
    Program &moveta(uint32_t rs, uint32_t rd) { return op(36, rs, rd); }
    Program &movefa(uint32_t rs, uint32_t rd) { return op(37, rs, rd); }
    Program &movei(uint32_t value, uint32_t rd)
    {
        op(38, 0, rd);
        raw((uint16_t)value);
        return raw((uint16_t)(value >> 16));
    }
    Program &mtoi(uint32_t rs, uint32_t rd) { return op(55, rs, rd); }
    Program &normi(uint32_t rs, uint32_t rd) { return op(56, rs, rd); }
    Program &nop() { return op(57, 0, 0); }
    Program &movepc(uint32_t rd) { return op(51, 0, rd); }
    Program &mmult(uint32_t rs, uint32_t rd) { return op(54, rs, rd); }

    // Loads: "load (rs),rd", "load (r14+n),rd" with n 1-32, "load (r14+rn),rd".
    Program &loadb(uint32_t rs, uint32_t rd) { return op(39, rs, rd); }
    Program &loadw(uint32_t rs, uint32_t rd) { return op(40, rs, rd); }
    Program &load(uint32_t rs, uint32_t rd) { return op(41, rs, rd); }
    Program &loadp(uint32_t rs, uint32_t rd) { return op(42, rs, rd); }  // GPU
    Program &load14n(uint32_t n, uint32_t rd) { return op(43, n, rd); }
    Program &load15n(uint32_t n, uint32_t rd) { return op(44, n, rd); }
    Program &load14r(uint32_t rn, uint32_t rd) { return op(58, rn, rd); }
    Program &load15r(uint32_t rn, uint32_t rd) { return op(59, rn, rd); }

    // Stores: "store rd,(rs)", "store rd,(r14+n)", "store rd,(r14+rn)".
    Program &storeb(uint32_t rd, uint32_t rs) { return op(45, rs, rd); }
    Program &storew(uint32_t rd, uint32_t rs) { return op(46, rs, rd); }
    Program &store(uint32_t rd, uint32_t rs) { return op(47, rs, rd); }
    Program &storep(uint32_t rd, uint32_t rs) { return op(48, rs, rd); }  // GPU
    Program &store14n(uint32_t rd, uint32_t n) { return op(49, n, rd); }
    Program &store15n(uint32_t rd, uint32_t n) { return op(50, n, rd); }
    Program &store14r(uint32_t rd, uint32_t rn) { return op(60, rn, rd); }
    Program &store15r(uint32_t rd, uint32_t rn) { return op(61, rn, rd); }

    // Flow: "jump cc,(rs)", "jr cc,n" with n the signed word count -16..15
    // from the address after the JR; jrTo computes n for a target address.
    Program &jump(uint32_t cc, uint32_t rs) { return op(52, rs, cc); }
    Program &jr(uint32_t cc, int32_t n) { return op(53, (uint32_t)n, cc); }
    Program &jrTo(uint32_t cc, uint32_t target) { return jr(cc, ((int32_t)target - (int32_t)(here() + 2)) / 2); }

    // The program's bytes, big-endian, into memory that holds address `base`
    // at `mem`.
    void writeTo(uint8_t *mem) const
    {
        for (size_t i = 0; i < words_.size(); i++) {
            mem[2 * i] = (uint8_t)(words_[i] >> 8);
            mem[2 * i + 1] = (uint8_t)words_[i];
        }
    }

private:
    uint32_t base_;
    std::vector<uint16_t> words_;
};

}  // namespace jrisc
