// Helpers and constant tables shared by the generated 68000 opcode handlers.
#pragma once

#include <stdint.h>

#include <bit>

#include "m68k/m68kinterface.h"

// Value of a 3-bit quick field (ADDQ, SUBQ, shift counts): 0 means 8.
inline constexpr int32_t imm8_table[8] = { 8, 1, 2, 3, 4, 5, 6, 7 };

// Step of (An)+ and -(An) for byte operands; A7 moves by 2 to stay even.
inline constexpr int32_t areg_byteinc[8] = { 1, 1, 1, 1, 1, 1, 1, 2 };

namespace m68k_tables {

struct MovemTables {
    int32_t index1[256];  // lowest set bit of the mask byte; 8 for 0
    int32_t index2[256];  // 7 minus that bit (predecrement order); -1 for 0
    int32_t next[256];    // the mask byte with its lowest set bit cleared
};

constexpr MovemTables makeMovemTables()
{
    MovemTables t{};
    for (int i = 0; i < 256; i++) {
        int low = 8;
        for (int b = 0; b < 8; b++)
            if (i & (1 << b)) {
                low = b;
                break;
            }
        t.index1[i] = low;
        t.index2[i] = i ? 7 - low : -1;
        t.next[i] = i & (i - 1);
    }
    return t;
}

inline constexpr MovemTables movem = makeMovemTables();

} // namespace m68k_tables

inline constexpr const int32_t (&movem_index1)[256] = m68k_tables::movem.index1;
inline constexpr const int32_t (&movem_index2)[256] = m68k_tables::movem.index2;
inline constexpr const int32_t (&movem_next)[256] = m68k_tables::movem.next;

// Address of a brief-extension operand: base + sign-extended low byte + the
// index register of bits 12-15 (0-7 D0-D7, 8-15 A0-A7), whole when bit 11 is
// set, else its sign-extended low word. Bits 8-10 (scale, full format) are
// ignored.
static inline uint32_t get_disp_ea_000(uint32_t base, uint32_t dp)
{
    uint32_t index = regs.reg[(dp >> 12) & 15];
    if (!(dp & 0x800))
        index = uint32_t(int32_t(int16_t(index)));
    return base + uint32_t(int32_t(int8_t(dp))) + index;
}

// Condition codes 0-15 of Bcc, DBcc and Scc, evaluated on the flag fields.
static inline int cctrue(int cc)
{
    const uint32_t c = regs.cFlag, z = regs.zFlag, n = regs.nFlag, v = regs.vFlag;
    switch (cc & 15) {
    case 0: return 1;                    // T
    case 1: return 0;                    // F
    case 2: return !c && !z;             // HI
    case 3: return c || z;               // LS
    case 4: return !c;                   // CC
    case 5: return c != 0;               // CS
    case 6: return !z;                   // NE
    case 7: return z != 0;               // EQ
    case 8: return !v;                   // VC
    case 9: return v != 0;               // VS
    case 10: return !n;                  // PL
    case 11: return n != 0;              // MI
    case 12: return n == v;              // GE
    case 13: return n != v;              // LT
    case 14: return !z && n == v;        // GT
    default: return z || n != v;         // LE
    }
}

// Address error of an operand access: records the fault for the exception
// frame, takes exception 3 and yields the instruction's base cycle count.
static inline int32_t m68k_address_error(uint32_t faultAddress, uint32_t opcode, uint32_t framePc, int32_t cycles)
{
    last_fault_for_exception_3 = faultAddress;
    last_op_for_exception_3 = uint16_t(opcode);
    last_addr_for_exception_3 = framePc;
    Exception(3);
    return cycles;
}
