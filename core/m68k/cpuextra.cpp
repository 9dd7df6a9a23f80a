// Status register packing, exception and interrupt entry, the handler of
// opcodes without a 68000 instruction (with the emulated 32-bit multiply and
// divide) and the exact DIVU.W/DIVS.W timing.
#include "m68k/m68kinterface.h"

// These hold the details of the last address error. m68k_address_error writes them, and Exception
// reads them only when it builds the vector 3 frame.
uint32_t last_fault_for_exception_3;
uint32_t last_addr_for_exception_3;
uint16_t last_op_for_exception_3;

// Only bit 0 of each flag is packed, so the flag fields must hold 0 or 1. With S set, mask 7 and
// all flags clear, the word is 0x2700.
void MakeSR(void)
{
    regs.srImage = uint16_t((regs.supervisorBit & 1) << 13 | (uint32_t(regs.irqMask) & 7) << 8
                            | (regs.xFlag & 1) << 4 | (regs.nFlag & 1) << 3 | (regs.zFlag & 1) << 2
                            | (regs.vFlag & 1) << 1 | (regs.cFlag & 1));
}

// Bits other than S, the mask and XNZVC are dropped. When S changes, A7 is swapped with the saved
// stack pointer of the other mode, so srImage must be written before this call.
void MakeFromSR(void)
{
    uint16_t sr = regs.srImage;
    // S is read before it is overwritten, so a mode change can be detected.
    uint8_t oldS = regs.supervisorBit;

    regs.irqMask = (sr >> 8) & 7;
    regs.supervisorBit = (sr >> 13) & 1;
    regs.xFlag = (sr >> 4) & 1;
    regs.nFlag = (sr >> 3) & 1;
    regs.zFlag = (sr >> 2) & 1;
    regs.vFlag = (sr >> 1) & 1;
    regs.cFlag = sr & 1;

    if (regs.supervisorBit != oldS) {
        if (regs.supervisorBit) {
            regs.userSp = regs.reg[15];
            regs.reg[15] = regs.superSp;
        } else {
            regs.superSp = regs.reg[15];
            regs.reg[15] = regs.userSp;
        }
    }
}

static inline void enterSupervisor(void)
{
    // In supervisor mode A7 is already the supervisor stack and must not be saved over userSp.
    if (!regs.supervisorBit) {
        regs.userSp = regs.reg[15];
        regs.reg[15] = regs.superSp;
        regs.supervisorBit = 1;
    }
}

static inline void push16(uint32_t v)
{
    regs.reg[15] -= 2;
    m68k_write_memory_16(regs.reg[15], v & 0xFFFF);
}

static inline void push32(uint32_t v)
{
    regs.reg[15] -= 4;
    m68k_write_memory_32(regs.reg[15], v);
}

void Exception(int32_t vector)
{
    // MakeSR runs first so the pushed word holds the current flags. sr is taken before
    // enterSupervisor, so it keeps the caller's S bit.
    MakeSR();
    uint16_t sr = regs.srImage;
    bool wasSupervisor = regs.supervisorBit != 0;
    enterSupervisor();

    // Bus and address errors push a 14-byte frame. Afterwards A7 points at the status word,
    // followed by the fault address, the opcode word, SR and the PC. A bus error (2) uses the same
    // layout with the current PC and zero for the opcode and fault address.
    if (vector == 2 || vector == 3) {
        bool addressError = vector == 3;
        push32(addressError ? last_addr_for_exception_3 : regs.pc);
        push16(sr);
        push16(addressError ? last_op_for_exception_3 : 0);
        push32(addressError ? last_fault_for_exception_3 : 0);
        // Read access, function code 5 (supervisor data) or 1 (user data).
        push16(wasSupervisor ? 0x15 : 0x11);
    } else {
        push32(regs.pc);
        push16(sr);
    }

    // Vector n is read from address n * 4; for example, vector 3 is read from 12. The prefetch is
    // flushed so execution starts from the new PC.
    regs.pc = m68k_read_memory_32(uint32_t(vector) * 4);
    M68KPrefetchFlush();
}

#define IRQ_CYCLES 56

void m68ki_exception_interrupt(int32_t level)
{
    m68kInterruptsServiced++;
    regs.haltedByStop = 0;

    int32_t v = int32_t(irq_ack_handler(level));
    uint32_t vectorAddress;
    // -1 selects the autovector, so level 3 uses address 108, and -2 selects address 96. Values
    // 0-255 index the vector table. Any other value returns without a frame, after the service
    // count and stop release have already been applied.
    if (v == -1)
        vectorAddress = (uint32_t(level) & 7) * 4 + 96;  // autovectors 25-31
    else if (v == -2)
        vectorAddress = 96;                              // spurious interrupt
    else if (v >= 0 && v <= 255)
        vectorAddress = uint32_t(v) * 4;
    else
        return;

    MakeSR();
    uint16_t sr = regs.srImage;
    enterSupervisor();
    regs.irqMask = level & 7;

    uint32_t newPc = m68k_read_memory_32(vectorAddress);
    // A zero vector falls back to the entry at address 60.
    if (newPc == 0)
        newPc = m68k_read_memory_32(15 * 4);  // uninitialised interrupt

    // The frame is pushed after enterSupervisor, so it lands on the supervisor stack, with SR at
    // A7 and the return PC at A7 + 2.
    push32(regs.pc);
    push16(sr);
    regs.pc = newPc;
    M68KPrefetchFlush();
    // The 56 cycles are not spent here; they are recorded in irqCyclesOwed.
    regs.irqCyclesOwed += IRQ_CYCLES;
}

// ---- 32-bit multiply and divide (68020 MULx.L / DIVx.L) --------------------

// Reads the long operand of the effective address in bits 0-5 of the opcode;
// *extBytes receives the extension bytes after the MUL/DIV extension word.
// Returns false for an addressing mode the emulation does not take.
static bool longOperand(uint32_t opcode, uint32_t *value, uint32_t *extBytes)
{
    // Extension words of the operand start at pc + 4, past the opcode and the MUL/DIV extension
    // word.
    uint32_t mode = (opcode >> 3) & 7, r = opcode & 7;
    switch (mode) {
    case 0:
        *value = regs.reg[r];
        *extBytes = 0;
        return true;
    case 1:
        *value = regs.reg[8 + r];
        *extBytes = 0;
        return true;
    case 2:
        *value = m68k_read_memory_32(regs.reg[8 + r]);
        *extBytes = 0;
        return true;
    case 5: {
        int16_t d = int16_t(m68k_read_memory_16(regs.pc + 4));
        *value = m68k_read_memory_32(regs.reg[8 + r] + uint32_t(int32_t(d)));
        *extBytes = 2;
        return true;
    }
    case 7:
        switch (r) {
        case 0: {
            int16_t a = int16_t(m68k_read_memory_16(regs.pc + 4));
            *value = m68k_read_memory_32(uint32_t(int32_t(a)));
            *extBytes = 2;
            return true;
        }
        case 1:
            *value = m68k_read_memory_32(m68k_read_memory_32(regs.pc + 4));
            *extBytes = 4;
            return true;
        case 4:
            *value = m68k_read_memory_32(regs.pc + 4);
            *extBytes = 4;
            return true;
        default:
            return false;
        }
    // Modes 3, 4 and 6, and mode 7 with registers 2, 3 and 5-7, are refused.
    default:
        return false;
    }
}

static inline uint64_t magnitude64(uint64_t v) { return (v >> 63) ? 0 - v : v; }

static int32_t mulDivLong(uint32_t opcode)
{
    uint32_t ext = m68k_read_memory_16(regs.pc + 2) & 0xFFFF;
    // Bit 15 and bits 3-9 of the extension word must be clear; otherwise exception 4 is taken.
    if (ext & 0x83F8) {
        Exception(4);
        return 4;
    }
    uint32_t rl = (ext >> 12) & 7;  // Dl (multiply) or Dq (divide)
    uint32_t rh = ext & 7;          // Dh (multiply) or Dr (divide)
    bool isSigned = (ext & 0x0800) != 0;
    bool wide = (ext & 0x0400) != 0;

    uint32_t src, extBytes;
    if (!longOperand(opcode, &src, &extBytes)) {
        Exception(4);
        return 4;
    }
    // nextPc skips the opcode, the extension word and the operand's extension bytes; for (d16,An)
    // it is pc + 6.
    uint32_t nextPc = regs.pc + 4 + extBytes;

    // IllegalOpcode sends 0x4C00-0x4C7F here. The lower half of that range multiplies and the
    // upper half divides.
    if ((opcode & 0xFFC0) == 0x4C00) {
        uint32_t dl = regs.reg[rl];
        uint64_t product = isSigned ? uint64_t(int64_t(int32_t(dl)) * int64_t(int32_t(src)))
                                    : uint64_t(dl) * src;
        uint32_t lo = uint32_t(product);
        if (wide) {
            regs.reg[rl] = lo;
            regs.reg[rh] = uint32_t(product >> 32);
            regs.nFlag = uint32_t(product >> 63);
            regs.zFlag = product == 0;
            regs.vFlag = 0;
        } else {
            regs.reg[rl] = lo;
            // In the 32-bit form, V reports a product that does not fit. Unsigned 0x10000 *
            // 0x10000 gives 0x100000000, so Dl becomes 0 with Z and V set.
            if (isSigned)
                regs.vFlag = uint64_t(int64_t(int32_t(lo))) != product;
            else
                regs.vFlag = (product >> 32) != 0;
            regs.nFlag = lo >> 31;
            regs.zFlag = lo == 0;
        }
    } else {
        if (src == 0) {
            // The PC is moved past the instruction first, so the frame's return address is the
            // next instruction.
            regs.pc = nextPc;
            Exception(5);
            return 40;
        }
        // Signed division works on magnitudes in unsigned arithmetic, so the
        // most negative dividend divided by -1 wraps instead of trapping.
        uint64_t dividend = wide ? (uint64_t(regs.reg[rh]) << 32 | regs.reg[rl])
                                 : (isSigned ? uint64_t(int64_t(int32_t(regs.reg[rl])))
                                             : uint64_t(regs.reg[rl]));
        uint64_t divisor = isSigned ? uint64_t(int64_t(int32_t(src))) : uint64_t(src);
        uint64_t quotient, remainder;
        if (isSigned) {
            bool negDividend = (dividend >> 63) != 0;
            bool negDivisor = (divisor >> 63) != 0;
            uint64_t q = magnitude64(dividend) / magnitude64(divisor);
            uint64_t r = magnitude64(dividend) % magnitude64(divisor);
            // The quotient truncates toward zero and the remainder takes the dividend's sign: -7 /
            // 2 gives quotient -3 and remainder -1.
            quotient = negDividend != negDivisor ? 0 - q : q;
            remainder = negDividend ? 0 - r : r;
        } else {
            quotient = dividend / divisor;
            remainder = dividend % divisor;
        }
        uint32_t q32 = uint32_t(quotient);
        regs.reg[rl] = q32;
        // With a 32-bit dividend and Dr equal to Dq, only the quotient is kept.
        if (wide || rh != rl)
            regs.reg[rh] = uint32_t(remainder);
        regs.nFlag = q32 >> 31;
        regs.zFlag = q32 == 0;
        regs.vFlag = 0;
    }

    regs.cFlag = 0;
    regs.pc = nextPc;
    return 40;
}

int32_t IllegalOpcode(uint32_t opcode)
{
    opcode &= 0xFFFF;
    if ((opcode & 0xFF80) == 0x4C00)
        return mulDivLong(opcode);

    // Line F (0xFxxx) takes vector 11, line A (0xAxxx) takes vector 10, and every other opcode
    // takes the illegal-instruction vector 4.
    if ((opcode & 0xF000) == 0xF000)
        Exception(11);
    else if ((opcode & 0xF000) == 0xA000)
        Exception(10);
    else
        Exception(4);
    return 4;
}

// ---- DIVU.W / DIVS.W timing ------------------------------------------------

// Cycles of the 68000's DIVU.W microcode, less the 4 the handler's effective
// address time adds back.
int32_t getDivu68kCycles(uint32_t dividend, uint16_t divisor)
{
    // -4 nets to zero once the handler adds its 4 back.
    if (divisor == 0)
        return -4;
    // Overflow is detected when the high word is at least the divisor; 0x20000 / 2 returns 6.
    if ((dividend >> 16) >= divisor)
        return 6;  // quotient overflow

    int32_t m = 38;
    uint32_t h = uint32_t(divisor) << 16;
    // The loop performs 15 quotient steps of restoring division. Each step with the top bit clear
    // adds 2, less 1 when the subtraction succeeds. Dividend 0 by 1 never subtracts, so m ends at
    // 68 and the result is 132.
    for (int i = 0; i < 15; i++) {
        uint32_t t = dividend;
        dividend <<= 1;
        if (t & 0x80000000u) {
            dividend -= h;
        } else {
            m += 2;
            if (dividend >= h) {
                dividend -= h;
                m -= 1;
            }
        }
    }
    return 2 * m - 4;
}

int32_t getDivs68kCycles(int32_t dividend, int16_t divisor)
{
    if (divisor == 0)
        return -4;

    bool negDividend = dividend < 0, negDivisor = divisor < 0;
    uint32_t a = negDividend ? 0u - uint32_t(dividend) : uint32_t(dividend);
    uint32_t b = negDivisor ? 0u - uint32_t(int32_t(divisor)) : uint32_t(int32_t(divisor));
    // Overflow compares magnitudes and costs 12, or 14 for a negative dividend.
    if ((a >> 16) >= b)
        return negDividend ? 14 : 12;

    uint32_t q = (a / b) & 0xFFFF;
    int32_t m;
    // The base count depends on the signs: 60 when both are positive, 61 for a negative divisor,
    // 63 for a negative dividend and 62 when both are negative.
    if (!negDividend)
        m = negDivisor ? 61 : 60;
    else
        m = negDivisor ? 62 : 63;
    // Each clear quotient bit among bits 1-15 costs one more. 100 / 7 gives 14, with bits 1-3 set,
    // so twelve bits are clear, m = 72 and the result is 140.
    for (int bit = 1; bit < 16; bit++)
        if (!(q & (1u << bit)))
            m++;
    return 2 * m - 4;
}
