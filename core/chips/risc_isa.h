// The register-only instructions shared by the GPU and the DSP, written once
// and instantiated per processor.
//
// A processor is described by a struct P of static accessors onto its
// globals:
//   P::kDsp                          true for the DSP (40-bit accumulator)
//   P::Reg(), P::Alt()               current and alternate bank (uint32_t *&)
//   P::Z(), P::N(), P::C()           flag bytes, each 0 or 1 (uint8_t &)
//   P::First(), P::Second()          instruction fields (uint32_t &, 0-31)
//   P::Acc()                         uint32_t & (GPU) or uint64_t & (DSP)
//   P::DivControl(), P::Remain()     uint32_t &
//   P::ConvertZero()                 32-entry quick-value table (0 -> 32)
//   DSP only: P::Modulo() (uint32_t &), P::MirrorTable() (65,536 entries)
//
// Handlers read both operands before writing, so Rs == Rd behaves.
#pragma once

#include <stdint.h>

#include <array>

typedef void (*RiscOpcodeHandler)(void);

// The table of quick values, one per value of the first field: the field
// itself, 0 standing for 32. Each processor keeps its own copy (P::ConvertZero).
#define RISC_QUICK_VALUES                                                                               \
    {                                                                                                   \
        32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, \
            26, 27, 28, 29, 30, 31                                                                      \
    }

// The 64-entry handler table of an X-macro list LIST(X) naming X(n, handler)
// for every opcode n.
#define RISC_TABLE_ENTRY(n, f) t[n] = f;
#define RISC_HANDLER_TABLE(LIST)                 \
    ([] {                                        \
        std::array<RiscOpcodeHandler, 64> t{};   \
        LIST(RISC_TABLE_ENTRY)                   \
        return t;                                \
    }())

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

template <class P> inline uint32_t &Rs() { return P::Reg()[P::First()]; }
template <class P> inline uint32_t &Rd() { return P::Reg()[P::Second()]; }
template <class P> inline uint32_t Quick() { return (uint32_t)P::ConvertZero()[P::First()]; }

template <class P> inline void SetZN(uint32_t r)
{
    P::Z() = r == 0;
    P::N() = (uint8_t)(r >> 31);
}

// Rd := a + b with Z N C; a is old Rd.
template <class P> inline void AddFlags(uint32_t a, uint32_t b)
{
    uint32_t r = a + b;
    P::C() = r < a;
    SetZN<P>(r);
    Rd<P>() = r;
}

// a - b with Z N and C as the borrow; returns the difference.
template <class P> inline uint32_t SubFlags(uint32_t a, uint32_t b)
{
    uint32_t r = a - b;
    P::C() = a < b;
    SetZN<P>(r);
    return r;
}

template <class P> inline int32_t Half(uint32_t v) { return (int16_t)(v & 0xFFFF); }

// ---------------------------------------------------------------------------
// Arithmetic

template <class P> RISC_INLINE void Add() { AddFlags<P>(Rd<P>(), Rs<P>()); }

template <class P> RISC_INLINE void Addc()
{
    uint64_t r = (uint64_t)Rd<P>() + Rs<P>() + (P::C() & 1);
    P::C() = (uint8_t)(r >> 32);
    SetZN<P>((uint32_t)r);
    Rd<P>() = (uint32_t)r;
}

template <class P> RISC_INLINE void Addq() { AddFlags<P>(Rd<P>(), Quick<P>()); }
template <class P> RISC_INLINE void Addqt() { Rd<P>() += Quick<P>(); }
template <class P> RISC_INLINE void Sub() { Rd<P>() = SubFlags<P>(Rd<P>(), Rs<P>()); }

template <class P> RISC_INLINE void Subc()
{
    uint64_t r = (uint64_t)Rd<P>() + (uint32_t)~Rs<P>() + (1 - (P::C() & 1));
    P::C() = (uint8_t)(1 - (uint32_t)(r >> 32));
    SetZN<P>((uint32_t)r);
    Rd<P>() = (uint32_t)r;
}

template <class P> RISC_INLINE void Subq() { Rd<P>() = SubFlags<P>(Rd<P>(), Quick<P>()); }
template <class P> RISC_INLINE void Subqt() { Rd<P>() -= Quick<P>(); }

template <class P> RISC_INLINE void Neg()
{
    uint32_t d = Rd<P>();
    P::C() = d != 0;
    uint32_t r = 0u - d;
    SetZN<P>(r);
    Rd<P>() = r;
}

template <class P> RISC_INLINE void Cmp() { SubFlags<P>(Rd<P>(), Rs<P>()); }
template <class P> RISC_INLINE void Cmpq() { SubFlags<P>(Rd<P>(), (uint32_t)sqtable[P::First()]); }

// ---------------------------------------------------------------------------
// Logic and bits

template <class P> inline void Store(uint32_t r)
{
    SetZN<P>(r);
    Rd<P>() = r;
}

template <class P> RISC_INLINE void And() { Store<P>(Rd<P>() & Rs<P>()); }
template <class P> RISC_INLINE void Or() { Store<P>(Rd<P>() | Rs<P>()); }
template <class P> RISC_INLINE void Xor() { Store<P>(Rd<P>() ^ Rs<P>()); }
template <class P> RISC_INLINE void Not() { Store<P>(~Rd<P>()); }
template <class P> RISC_INLINE void Btst() { P::Z() = !((Rd<P>() >> P::First()) & 1); }
template <class P> RISC_INLINE void Bset() { Store<P>(Rd<P>() | (1u << P::First())); }
template <class P> RISC_INLINE void Bclr() { Store<P>(Rd<P>() & ~(1u << P::First())); }

// ---------------------------------------------------------------------------
// Multiply, accumulate, divide

template <class P> RISC_INLINE void Mult() { Store<P>((Rd<P>() & 0xFFFF) * (Rs<P>() & 0xFFFF)); }
template <class P> RISC_INLINE void Imult() { Store<P>((uint32_t)(Half<P>(Rd<P>()) * Half<P>(Rs<P>()))); }

template <class P> RISC_INLINE void Imultn()
{
    int32_t p = Half<P>(Rd<P>()) * Half<P>(Rs<P>());
    if constexpr (P::kDsp)
        P::Acc() = (uint64_t)(int64_t)p & kAcc40Mask;
    else
        P::Acc() = (uint32_t)p;
    SetZN<P>((uint32_t)p);
}

template <class P> RISC_INLINE void Resmac() { Rd<P>() = (uint32_t)P::Acc(); }

template <class P> RISC_INLINE void Imacn()
{
    int32_t p = Half<P>(Rs<P>()) * Half<P>(Rd<P>());
    if constexpr (P::kDsp)
        P::Acc() = (P::Acc() + (uint64_t)(int64_t)p) & kAcc40Mask;
    else
        P::Acc() += (uint32_t)p;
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

template <class P> RISC_INLINE void Div()
{
    uint32_t rem;
    Rd<P>() = Divide(Rd<P>(), Rs<P>(), P::DivControl() & 1, &rem);
    P::Remain() = rem;
}

template <class P> RISC_INLINE void Abs()
{
    uint32_t d = Rd<P>();
    P::C() = (uint8_t)(d >> 31);
    if (d == 0x80000000u) {
        P::N() = 1;
        P::Z() = 0;
        return;
    }
    Rd<P>() = (d >> 31) ? 0u - d : d;
    P::N() = 0;
    P::Z() = d == 0;
}

// ---------------------------------------------------------------------------
// Shifts and rotates

template <class P> RISC_INLINE void Sh()
{
    uint32_t d = Rd<P>();
    int32_t c = (int32_t)Rs<P>();
    uint32_t r;
    if (c >= 0) {
        P::C() = d & 1;
        r = c <= 31 ? d >> c : 0;
    } else {
        P::C() = (uint8_t)(d >> 31);
        r = c >= -31 ? d << -c : 0;
    }
    Store<P>(r);
}

template <class P> RISC_INLINE void Sha()
{
    uint32_t d = Rd<P>();
    int32_t c = (int32_t)Rs<P>();
    uint32_t r;
    if (c >= 0) {
        P::C() = d & 1;
        r = (uint32_t)((int32_t)d >> (c <= 31 ? c : 31));
    } else {
        P::C() = (uint8_t)(d >> 31);
        r = c >= -31 ? d << -c : 0;
    }
    Store<P>(r);
}

template <class P> RISC_INLINE void Shlq()
{
    uint32_t d = Rd<P>();
    uint32_t n = 32 - P::First();
    P::C() = (uint8_t)(d >> 31);
    Store<P>(n < 32 ? d << n : 0);
}

template <class P> RISC_INLINE void Shrq()
{
    uint32_t d = Rd<P>();
    uint32_t n = Quick<P>();
    P::C() = d & 1;
    Store<P>(n < 32 ? d >> n : 0);
}

template <class P> RISC_INLINE void Sharq()
{
    uint32_t d = Rd<P>();
    uint32_t n = Quick<P>();
    P::C() = d & 1;
    Store<P>((uint32_t)((int32_t)d >> (n < 32 ? n : 31)));
}

inline uint32_t RotateRight(uint32_t v, uint32_t n)
{
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

template <class P> RISC_INLINE void Ror()
{
    uint32_t d = Rd<P>();
    P::C() = (uint8_t)(d >> 31);
    Store<P>(RotateRight(d, Rs<P>()));
}

template <class P> RISC_INLINE void Rorq()
{
    uint32_t d = Rd<P>();
    P::C() = (uint8_t)(d >> 31);
    Store<P>(RotateRight(d, Quick<P>()));
}

// ---------------------------------------------------------------------------
// Moves

template <class P> RISC_INLINE void Move() { Rd<P>() = Rs<P>(); }
template <class P> RISC_INLINE void Moveq() { Rd<P>() = P::First(); }
template <class P> RISC_INLINE void Moveta() { P::Alt()[P::Second()] = Rs<P>(); }
template <class P> RISC_INLINE void Movefa() { Rd<P>() = P::Alt()[P::First()]; }

// ---------------------------------------------------------------------------
// Conversions

template <class P> RISC_INLINE void Mtoi()
{
    uint32_t s = Rs<P>();
    Store<P>((s & 0x007FFFFF) | ((s >> 31) ? 0xFF800000u : 0));
}

template <class P> RISC_INLINE void Normi()
{
    uint32_t s = Rs<P>();
    Store<P>(s ? (uint32_t)(8 - __builtin_clz(s)) : 0xFFFFFFE0u);
}

template <class P> RISC_INLINE void Nop() {}

// GPU SAT8, SAT16, SAT24: clamp a signed value into 0..Max.
template <class P, uint32_t Max> RISC_INLINE void SatUnsigned()
{
    int32_t v = (int32_t)Rd<P>();
    uint32_t r = v < 0 ? 0 : (uint32_t)v > Max ? Max : (uint32_t)v;
    P::Z() = r == 0;
    P::N() = 0;
    Rd<P>() = r;
}

// GPU opcode 63: PACK when the first field is 0, else UNPACK.
template <class P> RISC_INLINE void Pack()
{
    uint32_t d = Rd<P>();
    if (P::First() == 0)
        Rd<P>() = ((d >> 10) & 0xF000) | ((d >> 5) & 0x0F00) | (d & 0xFF);
    else
        Rd<P>() = ((d << 10) & 0x03C00000) | ((d << 5) & 0x0001E000) | (d & 0xFF);
}

// DSP SAT16S.
template <class P> RISC_INLINE void Sat16s()
{
    int32_t v = (int32_t)Rd<P>();
    Store<P>((uint32_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
}

// DSP SAT32S: decided by the accumulator's guard bits 32-39.
template <class P> RISC_INLINE void Sat32s()
{
    int8_t g = (int8_t)(uint8_t)(P::Acc() >> 32);
    if (g < -1) {
        Rd<P>() = 0x80000000u;
        P::N() = 1;
        P::Z() = 0;
    } else if (g > 0) {
        Rd<P>() = 0x7FFFFFFFu;
        P::N() = 0;
        P::Z() = 0;
    } else {
        SetZN<P>(Rd<P>());
    }
}

// DSP ADDQMOD and SUBQMOD: bits set in the modulo mask keep their old value.
template <class P> RISC_INLINE void Addqmod()
{
    uint32_t d = Rd<P>(), q = Quick<P>(), m = P::Modulo();
    uint32_t s = d + q;
    P::C() = s < d;
    Store<P>((s & ~m) | (d & m));
}

template <class P> RISC_INLINE void Subqmod()
{
    uint32_t d = Rd<P>(), q = Quick<P>(), m = P::Modulo();
    uint32_t s = d - q;
    P::C() = d < q;
    Store<P>((s & ~m) | (d & m));
}

// DSP MIRROR: all 32 bits in reverse order.
template <class P> RISC_INLINE void Mirror()
{
    uint32_t d = Rd<P>();
    Store<P>(((uint32_t)P::MirrorTable()[d & 0xFFFF] << 16) | P::MirrorTable()[d >> 16]);
}

// Jump condition cc (0-31) under flags f = N * 4 + C * 2 + Z. Bits 1-0 test Z
// (00 always, 01 clear, 10 set, 11 never); bit 2 wants X clear and bit 3 X
// set, X being C, or N when bit 4 is set.
inline uint8_t BranchTaken(uint32_t f, uint32_t cc)
{
    uint32_t z = f & 1, x = (cc & 0x10) ? (f >> 2) & 1 : (f >> 1) & 1;
    bool pass = (cc & 3) == 0 || ((cc & 3) == 1 && !z) || ((cc & 3) == 2 && z);
    if ((cc & 4) && x)
        pass = false;
    if ((cc & 8) && !x)
        pass = false;
    return pass;
}

// Fills the 256-entry jump condition table: entry f * 32 + cc is 1 when
// condition cc holds under flags f.
inline void FillBranchConditions(uint8_t *table)
{
    for (uint32_t f = 0; f < 8; f++)
        for (uint32_t cc = 0; cc < 32; cc++)
            table[f * 32 + cc] = BranchTaken(f, cc);
}

}  // namespace risc
