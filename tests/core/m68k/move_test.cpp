// MOVE and MOVEA handlers on the recording test bus: operand order, register
// steps, flags, the odd-address rule and its frame PC, and cycle counts.
#include <string>

#include "tests/core/m68k/flow_case.h"

using namespace m68ktest;
using namespace m68ktest::flow;

namespace {

// Family codes a handler is expected to report. Each case names the one it exercises, and the
// MOVEA cases use the second.
constexpr int kMove = 30, kMovea = 31;

// Each case gives the instruction words, the inputs, and the cycles the handler must return. Bus
// log entries read as address, size, direction, value and the pc seen at that access. Flag lists
// read X, N, Z, V, C, as the MOVE.W #0,D0 case bears out. Faulting cases give the recorded address
// and frame PC instead of pcOut. Example: MOVE.L -(A0),D0 with A0 = $3001 records $3001 - 4 =
// $2FFD. In the (d8,PC,A0.L) case the brief word $8801 names A0 as a long index with displacement
// 1, giving P + 2 + 1 + $10002.
const FlowCase kMoveCases[] = {
    // ---- address errors -------------------------------------------------------
    { .what = "MOVE.W D1,(A0), A0 odd: nothing written",
      .words = { 0x3081 },
      .regsIn = { { 1, 0x1234ABCD }, { 8, 0x3001 } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 8,
      .regsOut = { { 8, 0x3001 } },
      .faults = true, .fault = { 0x3001, P + 2 } },
    { .what = "MOVE.L -(A0),D0, A0 odd: fault at A0-4, A0 and D0 kept",
      .words = { 0x2020 },
      .regsIn = { { 0, 0xDEADBEEF }, { 8, 0x3001 } },
      .flagsIn = { 0, 1, 0, 1, 0 }, .family = kMove, .cycles = 14,
      .regsOut = { { 0, 0xDEADBEEF }, { 8, 0x3001 } },
      .faults = true, .fault = { 0x2FFD, P + 2 } },
    { .what = "MOVE.L (A0)+,(A1), A1 odd: source read and stepped",
      .words = { 0x2298 },
      .regsIn = { { 8, 0x3000 }, { 9, 0x4001 } },
      .memIn = { { 0x3000, 4, 0x11223344 } },
      .flagsIn = { 0, 0, 1, 0, 0 }, .family = kMove, .cycles = 20,
      .bus = { { 0x3000, 4, kFlowRead, 0x11223344, P } },
      .regsOut = { { 8, 0x3004 }, { 9, 0x4001 } },
      .faults = true, .fault = { 0x4001, P + 2 } },
    { .what = "MOVE.W (A0)+,-(A1), A1 odd: destination not stepped",
      .words = { 0x3318 },
      .regsIn = { { 8, 0x3000 }, { 9, 0x4001 } },
      .memIn = { { 0x3000, 2, 0x5555 } },
      .flagsIn = { 1, 1, 1, 1, 1 }, .family = kMove, .cycles = 12,
      .bus = { { 0x3000, 2, kFlowRead, 0x5555, P } },
      .regsOut = { { 8, 0x3002 }, { 9, 0x4001 } },
      .faults = true, .fault = { 0x3FFF, P + 2 } },
    { .what = "MOVE.W (d16,A0),(xxx).L, odd absolute: frame PC is the next instruction",
      .words = { 0x33E8, 0x0010, 0x0001, 0x2345 },
      .regsIn = { { 8, 0x3000 } },
      .memIn = { { 0x3010, 2, 0xBEEF } },
      .flagsIn = { 0, 0, 0, 0, 0 }, .family = kMove, .cycles = 24,
      .bus = { { P + 2, 2, kFlowRead, 0x0010, P }, { 0x3010, 2, kFlowRead, 0xBEEF, P }, { P + 4, 4, kFlowRead, 0x00012345, P } },
      .faults = true, .fault = { 0x12345, P + 8 } },
    { .what = "MOVE.L (A0),(d16,A1), A0 odd: destination word not fetched",
      .words = { 0x2350, 0x0008 },
      .regsIn = { { 8, 0x3001 }, { 9, 0x4000 } },
      .flagsIn = { 0, 1, 1, 0, 1 }, .family = kMove, .cycles = 24,
      .faults = true, .fault = { 0x3001, P + 2 } },
    { .what = "MOVE.L (A0),(d16,A1), A1+d16 odd: read, then the displacement",
      .words = { 0x2350, 0x0007 },
      .regsIn = { { 8, 0x3000 }, { 9, 0x4000 } },
      .memIn = { { 0x3000, 4, 0x01020304 } },
      .flagsIn = { 1, 0, 0, 1, 1 }, .family = kMove, .cycles = 24,
      .bus = { { 0x3000, 4, kFlowRead, 0x01020304, P }, { P + 2, 2, kFlowRead, 0x0007, P } },
      .faults = true, .fault = { 0x4007, P + 4 } },
    { .what = "MOVE.W (xxx).L,D0, odd source: frame PC after the long",
      .words = { 0x3039, 0x0000, 0x5001 },
      .flagsIn = { 0, 0, 0, 0, 0 }, .family = kMove, .cycles = 16,
      .bus = { { P + 2, 4, kFlowRead, 0x5001, P } },
      .faults = true, .fault = { 0x5001, P + 6 } },
    { .what = "MOVE.W (xxx).W,D0: the recorded address is sign-extended",
      .words = { 0x3038, 0x8001 },
      .flagsIn = { 0, 0, 0, 0, 0 }, .family = kMove, .cycles = 12,
      .bus = { { P + 2, 2, kFlowRead, 0x8001, P } },
      .faults = true, .fault = { 0xFFFF8001, P + 4 } },
    { .what = "MOVE.W (d8,PC,A0.L),D0, odd: long index, frame PC after the word",
      .words = { 0x303B, 0x8801 },
      .regsIn = { { 8, 0x00010002 } },
      .flagsIn = { 0, 0, 0, 0, 0 }, .family = kMove, .cycles = 14,
      .bus = { { P + 2, 2, kFlowRead, 0x8801, P } },
      .faults = true, .fault = { P + 2 + 1 + 0x10002, P + 4 }, .penalty = 2 },
    { .what = "MOVEA.W (A0),A1, A0 odd",
      .words = { 0x3250 },
      .regsIn = { { 8, 0x3001 }, { 9, 0x1234 } },
      .flagsIn = { 0, 0, 0, 0, 0 }, .family = kMovea, .cycles = 8,
      .regsOut = { { 9, 0x1234 } },
      .faults = true, .fault = { 0x3001, P + 2 } },

    // ---- byte steps, immediates, shared registers ------------------------------
    { .what = "MOVE.B D0,(A7)+ steps A7 by 2",
      .words = { 0x1EC0 },
      .regsIn = { { 0, 0x000000AB }, { 15, 0x6000 } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 8,
      .bus = { { 0x6000, 1, kFlowWrite, 0xAB, P + 2 } },
      .pcOut = P + 2, .regsOut = { { 15, 0x6002 } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVE.B -(A7),D0 steps A7 by 2",
      .words = { 0x1027 },
      .regsIn = { { 0, 0x12345678 }, { 15, 0x6002 } },
      .memIn = { { 0x6000, 1, 0x00 } },
      .flagsIn = { 0, 1, 0, 1, 1 }, .family = kMove, .cycles = 10,
      .bus = { { 0x6000, 1, kFlowRead, 0x00, P } },
      .pcOut = P + 2, .regsOut = { { 0, 0x12345600 }, { 15, 0x6000 } }, .flagsOut = { 0, 0, 1, 0, 0 } },
    { .what = "MOVE.B D0,(A6)+ steps A6 by 1, odd address allowed",
      .words = { 0x1CC0 },
      .regsIn = { { 0, 0x7F }, { 14, 0x6001 } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 8,
      .bus = { { 0x6001, 1, kFlowWrite, 0x7F, P + 2 } },
      .pcOut = P + 2, .regsOut = { { 14, 0x6002 } }, .flagsOut = { 0, 0, 0, 0, 0 } },
    { .what = "MOVE.B -(A6),D0 steps A6 by 1",
      .words = { 0x1026 },
      .regsIn = { { 0, 0 }, { 14, 0x6001 } },
      .memIn = { { 0x6000, 1, 0x80 } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 10,
      .bus = { { 0x6000, 1, kFlowRead, 0x80, P } },
      .pcOut = P + 2, .regsOut = { { 0, 0x80 }, { 14, 0x6000 } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVE.B #imm,D2 reads one byte at opcode + 3",
      .words = { 0x143C, 0xFF34 },
      .regsIn = { { 2, 0xFFFFFF00 } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 8,
      .bus = { { P + 3, 1, kFlowRead, 0x34, P } },
      .pcOut = P + 4, .regsOut = { { 2, 0xFFFFFF34 } }, .flagsOut = { 0, 0, 0, 0, 0 } },
    { .what = "MOVE.B #imm,(A1), A1 odd: written",
      .words = { 0x12BC, 0x0080 },
      .regsIn = { { 9, 0x5001 } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 12,
      .bus = { { P + 3, 1, kFlowRead, 0x80, P }, { 0x5001, 1, kFlowWrite, 0x80, P + 4 } },
      .pcOut = P + 4, .regsOut = { { 9, 0x5001 } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVE.W -(A0),-(A0) reads A0-2, writes A0-4",
      .words = { 0x3120 },
      .regsIn = { { 8, 0x3004 } },
      .memIn = { { 0x3002, 2, 0x8001 } },
      .flagsIn = { 0, 0, 1, 1, 1 }, .family = kMove, .cycles = 14,
      .bus = { { 0x3002, 2, kFlowRead, 0x8001, P }, { 0x3000, 2, kFlowWrite, 0x8001, P + 2 } },
      .pcOut = P + 2, .regsOut = { { 8, 0x3000 } }, .flagsOut = { 0, 1, 0, 0, 0 } },
    { .what = "MOVE.L (A0)+,(A0)+ writes at A0+4, A0 ends +8",
      .words = { 0x20D8 },
      .regsIn = { { 8, 0x3000 } },
      .memIn = { { 0x3000, 4, 0xCAFEBABE } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 20,
      .bus = { { 0x3000, 4, kFlowRead, 0xCAFEBABE, P }, { 0x3004, 4, kFlowWrite, 0xCAFEBABE, P + 2 } },
      .pcOut = P + 2, .regsOut = { { 8, 0x3008 } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVE.L (A0)+,(d16,A0) writes at A0+4+d16",
      .words = { 0x2158, 0x0010 },
      .regsIn = { { 8, 0x3000 } },
      .memIn = { { 0x3000, 4, 0 } },
      .flagsIn = { 0, 1, 0, 1, 1 }, .family = kMove, .cycles = 24,
      .bus = { { 0x3000, 4, kFlowRead, 0, P }, { P + 2, 2, kFlowRead, 0x0010, P }, { 0x3014, 4, kFlowWrite, 0, P + 4 } },
      .pcOut = P + 4, .regsOut = { { 8, 0x3004 } }, .flagsOut = { 0, 0, 1, 0, 0 } },
    { .what = "MOVE.W #imm,(d16,A0): immediate first, then the displacement",
      .words = { 0x317C, 0xABCD, 0x0002 },
      .regsIn = { { 8, 0x3000 } },
      .flagsIn = { 0, 0, 1, 1, 1 }, .family = kMove, .cycles = 16,
      .bus = { { P + 2, 2, kFlowRead, 0xABCD, P }, { P + 4, 2, kFlowRead, 0x0002, P }, { 0x3002, 2, kFlowWrite, 0xABCD, P + 6 } },
      .pcOut = P + 6, .flagsOut = { 0, 1, 0, 0, 0 } },
    { .what = "MOVE.W (d16,PC),D0: base is the displacement word's address",
      .words = { 0x303A, 0x0010 },
      .memIn = { { P + 0x12, 2, 0x4321 } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 12,
      .bus = { { P + 2, 2, kFlowRead, 0x0010, P }, { P + 0x12, 2, kFlowRead, 0x4321, P } },
      .pcOut = P + 4, .regsOut = { { 0, 0x4321 } }, .flagsOut = { 0, 0, 0, 0, 0 } },

    { .what = "MOVE.L (A0)+,-(A0): reads at A0, writes at A0, A0 unchanged",
      .words = { 0x2118 },
      .regsIn = { { 8, 0x3000 } },
      .memIn = { { 0x3000, 4, 0x01020304 } },
      .flagsIn = { 1, 1, 1, 1, 1 }, .family = kMove, .cycles = 20,
      .bus = { { 0x3000, 4, kFlowRead, 0x01020304, P }, { 0x3000, 4, kFlowWrite, 0x01020304, P + 2 } },
      .pcOut = P + 2, .regsOut = { { 8, 0x3000 } }, .flagsOut = { 1, 0, 0, 0, 0 } },
    { .what = "MOVE.B (A3)+,(4,A5,A3.L): the index is A3 after its step",
      .words = { 0x1B9B, 0xB804 },
      .regsIn = { { 11, 0x2800 }, { 13, 0x1000 } },
      .memIn = { { 0x2800, 1, 0x5A } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 18,
      .bus = { { 0x2800, 1, kFlowRead, 0x5A, P }, { P + 2, 2, kFlowRead, 0xB804, P },
               { 0x1000 + 4 + 0x2801, 1, kFlowWrite, 0x5A, P + 4 } },
      .pcOut = P + 4, .regsOut = { { 11, 0x2801 } }, .flagsOut = { 0, 0, 0, 0, 0 }, .penalty = 2 },
    { .what = "MOVE.W #0,D0 clears the low word only, X kept",
      .words = { 0x303C, 0x0000 },
      .regsIn = { { 0, 0x1234FFFF } },
      .flagsIn = { 1, 1, 0, 1, 1 }, .family = kMove, .cycles = 8,
      .bus = { { P + 2, 2, kFlowRead, 0x0000, P } },
      .pcOut = P + 4, .regsOut = { { 0, 0x12340000 } }, .flagsOut = { 1, 0, 1, 0, 0 } },

    // ---- registers and MOVEA ----------------------------------------------------
    { .what = "MOVE.B D0,D1 replaces the low byte only",
      .words = { 0x1200 },
      .regsIn = { { 0, 0x80 }, { 1, 0x12345678 } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 4,
      .pcOut = P + 2, .regsOut = { { 1, 0x12345680 } }, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVE.B A1,D0 moves the low byte of A1",
      .words = { 0x1009 },
      .regsIn = { { 9, 0x123456FF }, { 0, 0 } },
      .flagsIn = { 0, 0, 1, 0, 0 }, .family = kMove, .cycles = 4,
      .pcOut = P + 2, .regsOut = { { 0, 0xFF } }, .flagsOut = { 0, 1, 0, 0, 0 } },
    { .what = "MOVEA.W D1,A2 sign-extends $8000, flags untouched",
      .words = { 0x3441 },
      .regsIn = { { 1, 0x12348000 } },
      .flagsIn = { 1, 0, 1, 1, 0 }, .family = kMovea, .cycles = 4,
      .pcOut = P + 2, .regsOut = { { 10, 0xFFFF8000 } }, .flagsOut = { 1, 0, 1, 1, 0 } },
    { .what = "MOVEA.W #$8000,A0 sign-extends, flags untouched",
      .words = { 0x307C, 0x8000 },
      .flagsIn = { 1, 1, 0, 1, 0 }, .family = kMovea, .cycles = 8,
      .bus = { { P + 2, 2, kFlowRead, 0x8000, P } },
      .pcOut = P + 4, .regsOut = { { 8, 0xFFFF8000 } }, .flagsOut = { 1, 1, 0, 1, 0 } },
    { .what = "MOVEA.L (A0),A3 copies 32 bits, flags untouched",
      .words = { 0x2650 },
      .regsIn = { { 8, 0x3000 }, { 11, 0 } },
      .memIn = { { 0x3000, 4, 0x80000001 } },
      .flagsIn = { 0, 0, 1, 1, 1 }, .family = kMovea, .cycles = 12,
      .bus = { { 0x3000, 4, kFlowRead, 0x80000001, P } },
      .pcOut = P + 2, .regsOut = { { 11, 0x80000001 } }, .flagsOut = { 0, 0, 1, 1, 1 } },

    // ---- the published times --------------------------------------------------------
    { .what = "MOVE.W D0,D1: 4",
      .words = { 0x3200 },
      .regsIn = { { 0, 0xFFFF0000 }, { 1, 0x1234FFFF } },
      .flagsIn = { 0, 1, 0, 1, 1 }, .family = kMove, .cycles = 4,
      .pcOut = P + 2, .regsOut = { { 1, 0x12340000 } }, .flagsOut = { 0, 0, 1, 0, 0 } },
    { .what = "MOVE.L (A0)+,-(A1): 20",
      .words = { 0x2318 },
      .regsIn = { { 8, 0x3000 }, { 9, 0x4008 } },
      .memIn = { { 0x3000, 4, 0x00000001 } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 20,
      .bus = { { 0x3000, 4, kFlowRead, 1, P }, { 0x4004, 4, kFlowWrite, 1, P + 2 } },
      .pcOut = P + 2, .regsOut = { { 8, 0x3004 }, { 9, 0x4004 } }, .flagsOut = { 0, 0, 0, 0, 0 } },
    { .what = "MOVE.W -(A0),D0: 10",
      .words = { 0x3020 },
      .regsIn = { { 8, 0x3002 }, { 0, 0xAAAAAAAA } },
      .memIn = { { 0x3000, 2, 0x7FFF } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 10,
      .bus = { { 0x3000, 2, kFlowRead, 0x7FFF, P } },
      .pcOut = P + 2, .regsOut = { { 0, 0xAAAA7FFF }, { 8, 0x3000 } }, .flagsOut = { 0, 0, 0, 0, 0 } },
    { .what = "MOVE.L #imm,(xxx).L: 28",
      .words = { 0x23FC, 0x1234, 0x5678, 0x0000, 0x4000 },
      .flagsIn = { 1, 1, 1, 1, 1 }, .family = kMove, .cycles = 28,
      .bus = { { P + 2, 4, kFlowRead, 0x12345678, P }, { P + 6, 4, kFlowRead, 0x4000, P }, { 0x4000, 4, kFlowWrite, 0x12345678, P + 10 } },
      .pcOut = P + 10, .flagsOut = { 1, 0, 0, 0, 0 } },
    { .what = "MOVE.L (xxx).L,(xxx).L: 36",
      .words = { 0x23F9, 0x0000, 0x3000, 0x0000, 0x4002 },
      .memIn = { { 0x3000, 4, 0x89ABCDEF } },
      .flagsIn = { 0, 0, 1, 1, 1 }, .family = kMove, .cycles = 36,
      .bus = { { P + 2, 4, kFlowRead, 0x3000, P },
               { 0x3000, 4, kFlowRead, 0x89ABCDEF, P },
               { P + 6, 4, kFlowRead, 0x4002, P },
               { 0x4002, 4, kFlowWrite, 0x89ABCDEF, P + 10 } },
      .pcOut = P + 10, .flagsOut = { 0, 1, 0, 0, 0 } },
    { .what = "MOVE.W (d8,A0,D0.W),(d8,A1,D1.W): 24, two indexed operands",
      .words = { 0x33B0, 0x0004, 0x1006 },
      .regsIn = { { 8, 0x3000 }, { 0, 0x00010002 }, { 9, 0x4000 }, { 1, 0x0000FFFE } },
      .memIn = { { 0x3006, 2, 0x1111 } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 24,
      .bus = { { P + 2, 2, kFlowRead, 0x0004, P },
               { 0x3006, 2, kFlowRead, 0x1111, P },
               { P + 4, 2, kFlowRead, 0x1006, P },
               { 0x4004, 2, kFlowWrite, 0x1111, P + 6 } },
      .pcOut = P + 6, .flagsOut = { 0, 0, 0, 0, 0 }, .penalty = 4 },
};

// Odd word and long addresses the installed set faults on: the unchecked set
// makes the access there, big-endian, and completes.
const FlowCase kOddAddressesUnchecked[] = {
    { .what = "MOVE.W D0,($1001).W: the word written at the odd address",
      .words = { 0x31C0, 0x1001 },
      .regsIn = { { 0, 0xAAAA8001 } },
      .flagsIn = { 1, 0, 1, 1, 1 }, .family = kMove, .cycles = 12,
      .bus = { { P + 2, 2, kFlowRead, 0x1001, P }, { 0x1001, 2, kFlowWrite, 0x8001, P } },
      .pcOut = P + 4, .flagsOut = { 1, 1, 0, 0, 0 } },
    { .what = "MOVE.L (A0),D0, A0 odd: four bytes from A0 on",
      .words = { 0x2010 },
      .regsIn = { { 8, 0x3001 } },
      .memIn = { { 0x3001, 1, 0x11 }, { 0x3002, 1, 0x22 }, { 0x3003, 1, 0x33 }, { 0x3004, 1, 0x44 } },
      .flagsIn = { 0, 1, 1, 1, 1 }, .family = kMove, .cycles = 12,
      .bus = { { 0x3001, 4, kFlowRead, 0x11223344, P } },
      .pcOut = P + 2, .regsOut = { { 0, 0x11223344 } }, .flagsOut = { 0, 0, 0, 0, 0 } },
    { .what = "MOVE.W -(A0),D0, A0 odd: read at A0-2, A0 stepped",
      .words = { 0x3020 },
      .regsIn = { { 0, 0 }, { 8, 0x3003 } },
      .memIn = { { 0x3001, 2, 0x8000 } },
      .flagsIn = { 0, 0, 0, 0, 0 }, .family = kMove, .cycles = 10,
      .bus = { { 0x3001, 2, kFlowRead, 0x8000, P } },
      .pcOut = P + 2, .regsOut = { { 0, 0x8000 }, { 8, 0x3001 } }, .flagsOut = { 0, 1, 0, 0, 0 } },
};

// Fixture with no members of its own; run and runIn come from FlowCaseTest, and runIn names the
// handler set to use.
class MoveTest : public FlowCaseTest {};

// Runs every case of kMoveCases in order, the faulting ones first.
TEST_F(MoveTest, EdgeCases)
{
    for (const FlowCase &c : kMoveCases)
        run(c);
}

TEST_F(MoveTest, UncheckedSetAccessesOddAddresses)
{
    // These cases check the logged access, which records the word as one write; the direct call
    // below checks where each of its two bytes lands in memory.
    for (const FlowCase &c : kOddAddressesUnchecked)
        runIn(HandlerTable::Unchecked, c);

    // The word's bytes as memory holds them: high byte first.
    SetUp();
    // SetUp is called by hand to drop the state the table cases left. Then MOVE.W D0,($1001).W is
    // placed at kPc: the opcode word, then the absolute word $1001.
    testbus::poke16(kPc, 0x31C0);
    testbus::poke16(kPc + 2, 0x1001);
    // The assignment leaves the high word of D0 zero; only the low word $ABCD is moved.
    regs.reg[0] = 0xABCD;
    // Calls the unchecked handler straight from its table, with the opcode as argument, bypassing
    // the case runner and its log checks.
    tableOf(HandlerTable::Unchecked)[0x31C0](0x31C0);
    EXPECT_EQ(testbus::peek8(0x1001), 0xAB) << "high byte at the odd address";
    EXPECT_EQ(testbus::peek8(0x1002), 0xCD) << "low byte after it";
}

// ---- sweeps over every MOVE/MOVEA handler ----------------------------------------

// Extension bytes of a source or destination field (mode, register).
int extBytes(uint32_t mode, uint32_t reg, int size)
{
    // Modes 5, (d16,An), and 6, (d8,An,Xn), carry one extension word; modes 0-4 carry none.
    if (mode == 5 || mode == 6)
        return 2;
    if (mode != 7)
        return 0;
    // Mode 7 picks by register field. 0 (xxx).W, 2 (d16,PC) and 3 (d8,PC,Xn) take one word. 1
    // (xxx).L takes a long. Codes 5-7 define no operand and count zero.
    switch (reg) {
    case 0: case 2: case 3: return 2;
    case 1: return 4;
    // A byte immediate still occupies a whole word with its value in the low byte, which is why
    // the MOVE.B #imm cases read one byte at opcode + 3.
    case 4: return size == 4 ? 4 : 2;
    default: return 0;
    }
}

// Extension words that make an operand's address odd, given that every
// address register holds an odd value and D0 (the index) holds $100.
void pokeOddExtension(uint32_t at, uint32_t mode, uint32_t reg)
{
    // Every address register starts odd and D0 holds $100, so an even displacement or index keeps
    // the sum odd. (d16,An) gets $100. (d8,An,Xn) gets a zero brief word, meaning D0.W with
    // displacement 0. The absolute forms are odd by themselves. The PC-relative forms add an odd
    // amount to the extension word's address, which is even. The immediate gets filler so its
    // fetch reads defined words. Modes 0-4 have no extension and get nothing.
    if (mode == 5)
        testbus::poke16(at, 0x0100);       // odd An + even
    else if (mode == 6)
        testbus::poke16(at, 0x0000);       // odd An + 0 + D0.W
    else if (mode == 7 && reg == 0)
        testbus::poke16(at, 0x3001);
    else if (mode == 7 && reg == 1)
        testbus::poke32(at, 0x00005001);
    else if (mode == 7 && reg == 2)
        testbus::poke16(at, 0x0101);       // even pc + odd
    else if (mode == 7 && reg == 3)
        testbus::poke16(at, 0x0001);       // even pc + 1 + D0.W
    else if (mode == 7 && reg == 4)
        testbus::poke32(at, 0x01010101);   // immediate
}

// One row of the move table decoded into its size in bytes, 1, 2 or 4, and its source and
// destination operand fields.
struct Leader {
    uint32_t opcode;
    int size;  // bytes
    // Source mode and register come from bits 5-3 and 2-0. Destination mode comes from bits 8-6
    // and register from bits 11-9, the reverse order of the source.
    uint32_t smode, sreg, dmode, dreg;
};

std::vector<Leader> moveLeaders()
{
    std::vector<Leader> out;
    for (const cputbl *row = op_smalltbl_5_ff; row->handler; row++) {
        const uint32_t op = row->opcode;
        // Rows outside $1000-$3FFF belong to other instructions in the same table.
        if (op < 0x1000 || op > 0x3FFF)
            continue;
        const uint32_t line = op >> 12;
        out.push_back({ op, line == 1 ? 1 : line == 3 ? 2 : 4, (op >> 3) & 7, op & 7, (op >> 6) & 7, (op >> 9) & 7 });
    }
    return out;
}

// Source or destination time of a move operand (mode and register fields).
int moveOperandTime(uint32_t mode, uint32_t reg, int size, bool destination)
{
    // Register direct costs nothing. Each memory form costs its address calculation plus 4 per bus
    // word moved, so (An) is 4 for a word and 8 for a long.
    const bool l = size == 4;
    switch (mode) {
    case 0: case 1: return 0;
    case 2: case 3: return l ? 8 : 4;
    // -(An) costs 2 more as a source than as a destination: 6 against 4 for a word, 10 against 8
    // for a long.
    case 4: return destination ? (l ? 8 : 4) : (l ? 10 : 6);
    case 5: return l ? 12 : 8;
    case 6: return l ? 14 : 10;
    default:
        switch (reg) {
        case 0: case 2: return l ? 12 : 8;   // (xxx).W, (d16,PC)
        case 1: return l ? 16 : 12;          // (xxx).L
        case 3: return l ? 14 : 10;          // (d8,PC,Xn)
        // #imm costs the fetch of its extension words: 4 for a byte or word, 8 for a long.
        default: return l ? 8 : 4;           // #imm
        }
    }
}

// MOVE.L (A0)+,-(A1) gives 4 + 8 + 8 = 20 and MOVE.L #imm,(xxx).L gives 4 + 8 + 16 = 28, matching
// those table cases.
int moveCycles(const Leader &l)
{
    return 4 + moveOperandTime(l.smode, l.sreg, l.size, false) + moveOperandTime(l.dmode, l.dreg, l.size, true);
}

// The opcode word plus both operands' extensions. MOVE.L (xxx).L,(xxx).L is 2 + 4 + 4 = 10 bytes,
// the P + 10 of its case.
int moveLength(const Leader &l)
{
    return 2 + extBytes(l.smode, l.sreg, l.size) + extBytes(l.dmode, l.dreg, l.size);
}

class MoveSweepTest : public HandlerTest {
protected:
    // Runs one handler with every address odd; returns its cycles.
    int32_t runOdd(const Leader &l, HandlerTable table = HandlerTable::Installed)
    {
        // Resets first, so each call starts fresh and callers need no SetUp of their own.
        SetUp();
        testbus::poke16(kPc, uint16_t(l.opcode));
        const int sExt = extBytes(l.smode, l.sreg, l.size);
        // Destination extension words follow the source's, hence the offset of sExt.
        pokeOddExtension(kPc + 2, l.smode, l.sreg);
        pokeOddExtension(kPc + 2 + sExt, l.dmode, l.dreg);
        // A0-A7 get $3001, $3101 up to $3701, all odd, so A7 used as an operand is odd too.
        for (int r = 8; r < 16; r++)
            regs.reg[r] = 0x3001 + 0x100 * uint32_t(r - 8);
        // Even index value used through the brief words pokeOddExtension writes.
        regs.reg[0] = 0x100;
        // Sentinel: the sweeps take an unchanged value to mean no address error was raised.
        last_fault_for_exception_3 = 0xDEAD;
        // Returns the handler's cycle count and leaves the fault globals and pc for the caller to
        // check.
        return tableOf(table)[l.opcode](l.opcode);
    }
};

// Every MOVE and MOVEA handler of both sets returns 4 + the source time + the
// destination time of the published move tables and moves pc by its length.
TEST_F(MoveSweepTest, EveryHandlerTakesThePublishedTime)
{
    // Both sets must give the same time and length when addresses are not made odd.
    for (HandlerTable table : kBothTables) {
        for (const Leader &l : moveLeaders()) {
            SCOPED_TRACE(testing::Message() << tableName(table) << std::hex << " opcode " << l.opcode);
            SetUp();
            // Zeros and $3000 as extension words, so displacement, absolute and immediate operands
            // come out even or zero.
            testbus::pokeWords(kPc, { uint16_t(l.opcode), 0, 0x3000, 0, 0x3000 });
            // A0-A6 get $3000 up to $3600; A7 keeps the value SetUp gave it.
            for (int r = 8; r < 15; r++)
                regs.reg[r] = 0x3000 + 0x100 * uint32_t(r - 8);
            // Both the returned count and CurrentInstrCycles must equal 4 + source time +
            // destination time.
            EXPECT_EQ(tableOf(table)[l.opcode](l.opcode), moveCycles(l));
            EXPECT_EQ(CurrentInstrCycles, moveCycles(l));
            EXPECT_EQ(regs.pc, kPc + uint32_t(moveLength(l)));
        }
    }
}

// With every address odd, the unchecked set completes every move.
TEST_F(MoveSweepTest, UncheckedMovesToOddAddressesComplete)
{
    // On the unchecked set every move must finish with the published time and full length and
    // leave the sentinel as written, so no address error was taken.
    for (const Leader &l : moveLeaders()) {
        SCOPED_TRACE(testing::Message() << std::hex << "opcode " << l.opcode);
        EXPECT_EQ(runOdd(l, HandlerTable::Unchecked), moveCycles(l));
        EXPECT_EQ(regs.pc, kPc + uint32_t(moveLength(l)));
        EXPECT_EQ(last_fault_for_exception_3, 0xDEADu);
    }
}

// Counts the move table's rows by opcode line. Byte moves have 12 source kinds and 8 destinations,
// since byte MOVEA does not exist: 96. Word and long moves add An as a destination for 12 x 9 =
// 108 each. Those 12 An rows per line are the MOVEA ones, and 96 + 108 + 108 = 312.
TEST_F(MoveSweepTest, HandlerTableHasEveryMoveAndMoveaGroup)
{
    const auto leaders = moveLeaders();
    int perLine[4] = {}, movea[4] = {};
    for (const Leader &l : leaders) {
        perLine[l.opcode >> 12]++;
        movea[l.opcode >> 12] += l.dmode == 1;
        // Each listed opcode must also have a generated handler.
        expectGeneratedHandler(l.opcode);
    }
    EXPECT_EQ(leaders.size(), 312u);
    EXPECT_EQ(perLine[1], 96);
    EXPECT_EQ(perLine[2], 108);
    EXPECT_EQ(perLine[3], 108);
    EXPECT_EQ(movea[1], 0);
    EXPECT_EQ(movea[2], 12);
    EXPECT_EQ(movea[3], 12);
    // The first row is MOVE.B D0,D0. The last, $33FC, is MOVE.W with an immediate source and a
    // (xxx).L destination.
    EXPECT_EQ(leaders.front().opcode, 0x1000u);
    EXPECT_EQ(leaders.back().opcode, 0x33FCu);
}

// Byte moves never take an address error, whatever the addresses.
TEST_F(MoveSweepTest, ByteMovesToOddAddressesNeverFault)
{
    // Byte accesses have no alignment rule. So on the installed set, with every address odd, pc
    // must still pass the whole instruction and the sentinel must stay.
    for (const Leader &l : moveLeaders()) {
        if (l.size != 1)
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << "opcode " << l.opcode);
        runOdd(l);
        EXPECT_EQ(regs.pc, kPc + uint32_t(moveLength(l)));
        EXPECT_EQ(last_fault_for_exception_3, 0xDEADu);
    }
}

// Word and long moves fault on the first odd memory operand: the source if it
// is in memory, else the destination, with the frame PC after the extension words fetched so far.
TEST_F(MoveSweepTest, WordAndLongMovesFaultOnTheFirstOddMemoryOperand)
{
    // Counts the faulting runs to check the total at the end.
    int faults = 0;
    for (const Leader &l : moveLeaders()) {
        if (l.size == 1)
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << "opcode " << l.opcode);
        // Immediate data is fetched from the instruction stream, not addressed, so it counts with
        // modes 0 and 1 as a non-memory source.
        const bool srcMemory = l.smode >= 2 && !(l.smode == 7 && l.sreg == 4);
        // Destination modes 2 and up are all memory forms.
        const bool dstMemory = l.dmode >= 2;
        const int sExt = extBytes(l.smode, l.sreg, l.size);
        const int dExt = extBytes(l.dmode, l.dreg, l.size);
        const int32_t cycles = runOdd(l);
        // Even when the handler faults, its return value must match CurrentInstrCycles.
        EXPECT_EQ(cycles, CurrentInstrCycles);
        // With no memory operand the move completes. Pc ends past the opcode and the source
        // extension. That is the whole instruction, since Dn and An destinations have no
        // extension.
        if (!srcMemory && !dstMemory) {
            EXPECT_EQ(regs.pc, kPc + 2 + uint32_t(sExt));
            EXPECT_EQ(last_fault_for_exception_3, 0xDEADu);
            continue;
        }
        faults++;
        // A fault sends pc to the exception 3 vector target and records an odd fault address and
        // the opcode.
        EXPECT_EQ(regs.pc, vectorTarget(3));
        EXPECT_EQ(last_fault_for_exception_3 & 1, 1u);
        EXPECT_EQ(last_op_for_exception_3, l.opcode);
        // The frame PC follows the source's extension words when the source faults first, and both
        // operands' words otherwise. MOVE.W (xxx).L,(xxx).L records kPc + 6, since its source
        // $5001 fails before the destination's long is fetched.
        EXPECT_EQ(last_addr_for_exception_3, kPc + 2 + uint32_t(srcMemory ? sExt : sExt + dExt));
    }
    // 12 source kinds x 9 destination kinds per size, less the pairs with a
    // register or immediate on both sides (Dn, An, #imm x Dn, An).
    EXPECT_EQ(faults, 2 * (12 * 9 - 3 * 2));
}

// Undefined encodings of lines 1-3: byte moves to An, destination mode 7
// with sub-mode 2-7, source mode 7 with sub-mode 5-7.
TEST_F(MoveSweepTest, UndefinedEncodingsReachIllegalOpcode)
{
    // Example: $1040 is a byte move with destination mode 1, A0, and $103D uses source mode 7 with
    // register 5.
    const uint16_t undefined[] = { 0x1040, 0x1E7C, 0x15C0, 0x17C0, 0x1FC0, 0x25C0, 0x3FC0,
                                   0x103D, 0x203E, 0x303F, 0x23FD, 0x3E7F };
    for (uint16_t op : undefined) {
        SCOPED_TRACE(testing::Message() << std::hex << "opcode " << op);
        // The dispatch table entry itself must be IllegalOpcode, not a move handler.
        EXPECT_EQ(cpuFunctionTable[op], IllegalOpcode);
        SetUp();
        testbus::poke16(kPc, op);
        // The illegal handler takes 4 cycles and sends pc to the vector 4 target. It stacks the
        // address of the undefined instruction itself as the long just below $8000.
        EXPECT_EQ(cpuFunctionTable[op](op), 4);
        EXPECT_EQ(regs.pc, vectorTarget(4));
        EXPECT_EQ(testbus::peek32(0x8000 - 4), kPc);
    }
}

} // namespace
