// The register-only instructions shared by the GPU and the DSP, written once
// and instantiated per processor and per execution path.
//
// A handler takes a view p of one processor's state; its type P offers:
//   P::kDsp                          true for the DSP (40-bit accumulator)
//   p.Reg(), p.Alt()                 current and alternate bank (uint32_t *&)
//   p.Z(), p.N(), p.C()              flags, each 0 or 1 (references)
//   p.First(), p.Second()            instruction fields (0-31)
//   p.Acc()                          uint32_t & (GPU) or uint64_t & (DSP)
//   p.DivControl(), p.Remain()       uint32_t &
//   p.ConvertZero()                  32-entry quick-value table (0 -> 32)
//   DSP only: p.Modulo() (uint32_t &), p.MirrorTable() (65,536 entries)
// The view onto the globals is an empty struct of static accessors; the
// execution loops' own views keep the program counter, fields, flags and
// register pointer in locals the compiler can hold in host registers.
//
// Handlers read both operands before writing, so Rs == Rd behaves.
#pragma once

#include <stdint.h>

#include <array>

typedef void (*RiscOpcodeHandler)(void);

// The table of quick values, one per value of the first field: the field
// itself, 0 standing for 32. Each processor keeps its own copy (P::ConvertZero).
#define RISC_QUICK_VALUES                                                                              \
    {                                                                                                  \
        32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, \
            26, 27, 28, 29, 30, 31                                                                     \
    }

// The 64-entry handler table of an X-macro list LIST(X) naming X(n, handler)
// for every opcode n, each handler called on a view of type VIEW.
#define RISC_HANDLER_TABLE(LIST, VIEW)         \
    ([] {                                      \
        std::array<RiscOpcodeHandler, 64> t{}; \
        using RiscTableView = VIEW;            \
        LIST(RISC_TABLE_ENTRY)                 \
        return t;                              \
    }())
#define RISC_TABLE_ENTRY(n, f) \
    t[n] = [] {                \
        RiscTableView p;       \
        f(p);                  \
    };

// Handlers are inlined into the execution loops' switches; the table used
// for single steps still gets a copy of each.
#define RISC_INLINE __attribute__((always_inline)) inline

// Signed quick values of CMPQ: the first field as a 5-bit two's-complement
// number. One copy per processor's translation unit.
static const int32_t sqtable[32] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
    -16, -15, -14, -13, -12, -11, -10, -9,  -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1,
};

namespace risc {

constexpr uint64_t kAcc40Mask = 0xFFFFFFFFFFull;

template <class P> RISC_INLINE uint32_t &Rs(P &p) { return p.Reg()[p.First()]; }
template <class P> RISC_INLINE uint32_t &Rd(P &p) { return p.Reg()[p.Second()]; }
template <class P> RISC_INLINE uint32_t Quick(P &p) { return (uint32_t)p.ConvertZero()[p.First()]; }

template <class P> RISC_INLINE void SetZN(P &p, uint32_t r)
{
    p.Z() = r == 0;
    p.N() = (uint8_t)(r >> 31);
}

// Rd := a + b with Z N C; a is old Rd.
template <class P> RISC_INLINE void AddFlags(P &p, uint32_t a, uint32_t b)
{
    uint32_t r = a + b;
    p.C() = r < a;
    SetZN(p, r);
    Rd(p) = r;
}

// a - b with Z N and C as the borrow; returns the difference.
template <class P> RISC_INLINE uint32_t SubFlags(P &p, uint32_t a, uint32_t b)
{
    uint32_t r = a - b;
    p.C() = a < b;
    SetZN(p, r);
    return r;
}

inline int32_t Half(uint32_t v) { return (int16_t)(v & 0xFFFF); }

// ---------------------------------------------------------------------------
// Arithmetic

template <class P> RISC_INLINE void Add(P &p) { AddFlags(p, Rd(p), Rs(p)); }

template <class P> RISC_INLINE void Addc(P &p)
{
    uint64_t r = (uint64_t)Rd(p) + Rs(p) + (p.C() & 1);
    p.C() = (uint8_t)(r >> 32);
    SetZN(p, (uint32_t)r);
    Rd(p) = (uint32_t)r;
}

template <class P> RISC_INLINE void Addq(P &p) { AddFlags(p, Rd(p), Quick(p)); }
template <class P> RISC_INLINE void Addqt(P &p) { Rd(p) += Quick(p); }
template <class P> RISC_INLINE void Sub(P &p) { Rd(p) = SubFlags(p, Rd(p), Rs(p)); }

template <class P> RISC_INLINE void Subc(P &p)
{
    uint64_t r = (uint64_t)Rd(p) + (uint32_t)~Rs(p) + (1 - (p.C() & 1));
    p.C() = (uint8_t)(1 - (uint32_t)(r >> 32));
    SetZN(p, (uint32_t)r);
    Rd(p) = (uint32_t)r;
}

template <class P> RISC_INLINE void Subq(P &p) { Rd(p) = SubFlags(p, Rd(p), Quick(p)); }
template <class P> RISC_INLINE void Subqt(P &p) { Rd(p) -= Quick(p); }

template <class P> RISC_INLINE void Neg(P &p)
{
    uint32_t d = Rd(p);
    p.C() = d != 0;
    uint32_t r = 0u - d;
    SetZN(p, r);
    Rd(p) = r;
}

template <class P> RISC_INLINE void Cmp(P &p) { SubFlags(p, Rd(p), Rs(p)); }
template <class P> RISC_INLINE void Cmpq(P &p) { SubFlags(p, Rd(p), (uint32_t)sqtable[p.First()]); }

// ---------------------------------------------------------------------------
// Logic and bits

template <class P> RISC_INLINE void Store(P &p, uint32_t r)
{
    SetZN(p, r);
    Rd(p) = r;
}

template <class P> RISC_INLINE void And(P &p) { Store(p, Rd(p) & Rs(p)); }
template <class P> RISC_INLINE void Or(P &p) { Store(p, Rd(p) | Rs(p)); }
template <class P> RISC_INLINE void Xor(P &p) { Store(p, Rd(p) ^ Rs(p)); }
template <class P> RISC_INLINE void Not(P &p) { Store(p, ~Rd(p)); }
template <class P> RISC_INLINE void Btst(P &p) { p.Z() = !((Rd(p) >> p.First()) & 1); }
template <class P> RISC_INLINE void Bset(P &p) { Store(p, Rd(p) | (1u << p.First())); }
template <class P> RISC_INLINE void Bclr(P &p) { Store(p, Rd(p) & ~(1u << p.First())); }

// ---------------------------------------------------------------------------
// Multiply, accumulate, divide

template <class P> RISC_INLINE void Mult(P &p) { Store(p, (Rd(p) & 0xFFFF) * (Rs(p) & 0xFFFF)); }
template <class P> RISC_INLINE void Imult(P &p) { Store(p, (uint32_t)(Half(Rd(p)) * Half(Rs(p)))); }

template <class P> RISC_INLINE void Imultn(P &p)
{
    int32_t m = Half(Rd(p)) * Half(Rs(p));
    if constexpr (P::kDsp)
        p.Acc() = (uint64_t)(int64_t)m & kAcc40Mask;
    else
        p.Acc() = (uint32_t)m;
    SetZN(p, (uint32_t)m);
}

template <class P> RISC_INLINE void Resmac(P &p) { Rd(p) = (uint32_t)p.Acc(); }

template <class P> RISC_INLINE void Imacn(P &p)
{
    int32_t m = Half(Rs(p)) * Half(Rd(p));
    if constexpr (P::kDsp)
        p.Acc() = (p.Acc() + (uint64_t)(int64_t)m) & kAcc40Mask;
    else
        p.Acc() += (uint32_t)m;
}

// Non-restoring division: 32 steps on a 33-bit partial remainder, no final
// correction of the remainder.
inline uint32_t DivideSteps(uint32_t dividend, uint32_t divisor, bool offset, uint32_t *remainder)
{
    const uint64_t mask33 = 0x1FFFFFFFFull;
    uint64_t r = offset ? dividend >> 16 : 0;
    uint32_t q = offset ? dividend << 16 : dividend;
    uint32_t s = 0;
    for (int i = 0; i < 32; i++) {
        r = ((r << 1) | (q >> 31)) & mask33;
        q <<= 1;
        r = (s == 0 ? r - divisor : r + divisor) & mask33;
        s = (uint32_t)(r >> 32);
        q |= 1 - s;
    }
    *remainder = (uint32_t)r;
    return q;
}

// The same quotient and remainder in closed form where the 32 steps cannot
// overflow their 33-bit partial remainder: a divisor below 2^31 and a
// quotient that fits 32 bits. The steps leave the true remainder when the
// last quotient bit is 1, else the remainder minus the divisor.
inline uint32_t Divide(uint32_t dividend, uint32_t divisor, bool offset, uint32_t *remainder)
{
    const uint64_t n = offset ? (uint64_t)dividend << 16 : dividend;
    if (divisor - 1u < 0x7FFFFFFFu && (n >> 32) < divisor) {
        const uint32_t q = (uint32_t)(n / divisor);
        const uint32_t r = (uint32_t)(n % divisor);
        *remainder = (q & 1) ? r : r - divisor;
        return q;
    }
    return DivideSteps(dividend, divisor, offset, remainder);
}

template <class P> RISC_INLINE void Div(P &p)
{
    uint32_t rem;
    Rd(p) = Divide(Rd(p), Rs(p), p.DivControl() & 1, &rem);
    p.Remain() = rem;
}

template <class P> RISC_INLINE void Abs(P &p)
{
    uint32_t d = Rd(p);
    p.C() = (uint8_t)(d >> 31);
    if (d == 0x80000000u) {
        p.N() = 1;
        p.Z() = 0;
        return;
    }
    Rd(p) = (d >> 31) ? 0u - d : d;
    p.N() = 0;
    p.Z() = d == 0;
}

// ---------------------------------------------------------------------------
// Shifts and rotates

template <class P> RISC_INLINE void Sh(P &p)
{
    uint32_t d = Rd(p);
    int32_t c = (int32_t)Rs(p);
    uint32_t r;
    if (c >= 0) {
        p.C() = d & 1;
        r = c <= 31 ? d >> c : 0;
    } else {
        p.C() = (uint8_t)(d >> 31);
        r = c >= -31 ? d << -c : 0;
    }
    Store(p, r);
}

template <class P> RISC_INLINE void Sha(P &p)
{
    uint32_t d = Rd(p);
    int32_t c = (int32_t)Rs(p);
    uint32_t r;
    if (c >= 0) {
        p.C() = d & 1;
        r = (uint32_t)((int32_t)d >> (c <= 31 ? c : 31));
    } else {
        p.C() = (uint8_t)(d >> 31);
        r = c >= -31 ? d << -c : 0;
    }
    Store(p, r);
}

template <class P> RISC_INLINE void Shlq(P &p)
{
    uint32_t d = Rd(p);
    uint32_t n = 32 - p.First();
    p.C() = (uint8_t)(d >> 31);
    Store(p, n < 32 ? d << n : 0);
}

template <class P> RISC_INLINE void Shrq(P &p)
{
    uint32_t d = Rd(p);
    uint32_t n = Quick(p);
    p.C() = d & 1;
    Store(p, n < 32 ? d >> n : 0);
}

template <class P> RISC_INLINE void Sharq(P &p)
{
    uint32_t d = Rd(p);
    uint32_t n = Quick(p);
    p.C() = d & 1;
    Store(p, (uint32_t)((int32_t)d >> (n < 32 ? n : 31)));
}

inline uint32_t RotateRight(uint32_t v, uint32_t n)
{
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

template <class P> RISC_INLINE void Ror(P &p)
{
    uint32_t d = Rd(p);
    p.C() = (uint8_t)(d >> 31);
    Store(p, RotateRight(d, Rs(p)));
}

template <class P> RISC_INLINE void Rorq(P &p)
{
    uint32_t d = Rd(p);
    p.C() = (uint8_t)(d >> 31);
    Store(p, RotateRight(d, Quick(p)));
}

// ---------------------------------------------------------------------------
// Moves

template <class P> RISC_INLINE void Move(P &p) { Rd(p) = Rs(p); }
template <class P> RISC_INLINE void Moveq(P &p) { Rd(p) = p.First(); }
template <class P> RISC_INLINE void Moveta(P &p) { p.Alt()[p.Second()] = Rs(p); }
template <class P> RISC_INLINE void Movefa(P &p) { Rd(p) = p.Alt()[p.First()]; }

// ---------------------------------------------------------------------------
// Conversions

template <class P> RISC_INLINE void Mtoi(P &p)
{
    uint32_t s = Rs(p);
    Store(p, (s & 0x007FFFFF) | ((s >> 31) ? 0xFF800000u : 0));
}

template <class P> RISC_INLINE void Normi(P &p)
{
    uint32_t s = Rs(p);
    Store(p, s ? (uint32_t)(8 - __builtin_clz(s)) : 0xFFFFFFE0u);
}

template <class P> RISC_INLINE void Nop(P &p) {}

// GPU SAT8, SAT16, SAT24: clamp a signed value into 0..Max.
template <class P, uint32_t Max> RISC_INLINE void SatUnsigned(P &p)
{
    int32_t v = (int32_t)Rd(p);
    uint32_t r = v < 0 ? 0 : (uint32_t)v > Max ? Max : (uint32_t)v;
    p.Z() = r == 0;
    p.N() = 0;
    Rd(p) = r;
}

// GPU opcode 63: PACK when the first field is 0, else UNPACK.
template <class P> RISC_INLINE void Pack(P &p)
{
    uint32_t d = Rd(p);
    if (p.First() == 0)
        Rd(p) = ((d >> 10) & 0xF000) | ((d >> 5) & 0x0F00) | (d & 0xFF);
    else
        Rd(p) = ((d << 10) & 0x03C00000) | ((d << 5) & 0x0001E000) | (d & 0xFF);
}

// DSP SAT16S.
template <class P> RISC_INLINE void Sat16s(P &p)
{
    int32_t v = (int32_t)Rd(p);
    Store(p, (uint32_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
}

// DSP SAT32S: decided by the accumulator's guard bits 32-39.
template <class P> RISC_INLINE void Sat32s(P &p)
{
    int8_t g = (int8_t)(uint8_t)(p.Acc() >> 32);
    if (g < -1) {
        Rd(p) = 0x80000000u;
        p.N() = 1;
        p.Z() = 0;
    } else if (g > 0) {
        Rd(p) = 0x7FFFFFFFu;
        p.N() = 0;
        p.Z() = 0;
    } else {
        SetZN(p, Rd(p));
    }
}

// DSP ADDQMOD and SUBQMOD: bits set in the modulo mask keep their old value.
template <class P> RISC_INLINE void Addqmod(P &p)
{
    uint32_t d = Rd(p), q = Quick(p), m = p.Modulo();
    uint32_t s = d + q;
    p.C() = s < d;
    Store(p, (s & ~m) | (d & m));
}

template <class P> RISC_INLINE void Subqmod(P &p)
{
    uint32_t d = Rd(p), q = Quick(p), m = p.Modulo();
    uint32_t s = d - q;
    p.C() = d < q;
    Store(p, (s & ~m) | (d & m));
}

// DSP MIRROR: all 32 bits in reverse order.
template <class P> RISC_INLINE void Mirror(P &p)
{
    uint32_t d = Rd(p);
    Store(p, ((uint32_t)p.MirrorTable()[d & 0xFFFF] << 16) | p.MirrorTable()[d >> 16]);
}

// Jump condition cc (0-31) under flags f = N * 4 + C * 2 + Z. Bits 1-0 test Z
// (00 always, 01 clear, 10 set, 11 never); bit 2 wants X clear and bit 3 X
// set, X being C, or N when bit 4 is set.
constexpr uint8_t BranchTaken(uint32_t f, uint32_t cc)
{
    uint32_t z = f & 1, x = (cc & 0x10) ? (f >> 2) & 1 : (f >> 1) & 1;
    bool pass = (cc & 3) == 0 || ((cc & 3) == 1 && !z) || ((cc & 3) == 2 && z);
    if ((cc & 4) && x)
        pass = false;
    if ((cc & 8) && !x)
        pass = false;
    return pass;
}

// Entry f * 32 + cc: BranchTaken(f, cc), for the loops' own views.
inline constexpr std::array<uint8_t, 256> kBranchConditions = [] {
    std::array<uint8_t, 256> t{};
    for (uint32_t f = 0; f < 8; f++)
        for (uint32_t cc = 0; cc < 32; cc++)
            t[f * 32 + cc] = BranchTaken(f, cc);
    return t;
}();

// Fills the 256-entry jump condition table: entry f * 32 + cc is 1 when
// condition cc holds under flags f.
inline void FillBranchConditions(uint8_t *table)
{
    for (uint32_t f = 0; f < 8; f++)
        for (uint32_t cc = 0; cc < 32; cc++)
            table[f * 32 + cc] = BranchTaken(f, cc);
}

}  // namespace risc
