// Which bus addresses the debugger may write, and its byte write.
#include "debug/debug_memory.h"

#include "tests/support/machine_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugMemoryTest, PokeRulesByRange)
{
    // R passes the register flag alone and C both flags, so a refusal listed under C is one that
    // neither flag lifts in this table.
    const int R = CX_DEBUG_POKE_REGISTERS, C = CX_DEBUG_POKE_REGISTERS | CX_DEBUG_POKE_CONTROL;
    struct Case { uint32_t address; int flags, result; };
    // Each case is an address, the flags passed and the expected result: 0 allows the write, and
    // -2 appears where the same address succeeds with more flags, as $F00000 does with 0 against
    // R.
    const Case cases[] = {
        {0x000000, 0, 0},   {0x1FFFFF, 0, 0},   {0x200000, C, -1},  {0x7FFFFF, C, -1},
        {0x800000, C, -3},  {0xDFFEFF, C, -3},  {0xDFFF00, C, -2},  {0xDFFFFF, C, -2},
        {0xE00000, C, -3},  {0xE1FFFF, C, -3},  {0xE20000, C, -1},  {0xEFFFFF, C, -1},
        {0xF00000, 0, -2},  {0xF00000, R, 0},   {0xF003FF, R, 0},   {0xF00400, 0, 0},
        {0xF01FFF, 0, 0},   {0xF02000, 0, -2},  {0xF02000, R, 0},   {0xF03000, 0, 0},
        {0xF03FFF, 0, 0},   {0xF04000, C, -1},  {0xF0FFFF, C, -1},  {0xF10000, 0, -2},
        {0xF10000, R, 0},   {0xF1B000, 0, 0},   {0xF1CFFF, 0, 0},   {0xF1D000, C, -1},
        {0xFFFFFF, C, -1},  {0x1000000, C, -1},
        // control registers need both flags
        {0xF00020, R, -2},  {0xF00023, R, -2},  {0xF00023, C, 0},   {0xF00024, R, 0},
        {0xF02114, R, -2},  {0xF02117, C, 0},   {0xF02238, R, -2},  {0xF0223B, C, 0},
        {0xF1A114, R, -2},  {0xF1A117, C, 0},   {0xF1A148, R, -2},  {0xF1A14F, R, -2},
        {0xF1A150, R, 0},   {0xF1A14F, C, 0},   {0xF02113, R, 0},   {0xF0201F, 2, -2},
    };
    // The address is printed in hex so a failing case can be matched to its row.
    for (const Case &c : cases)
        EXPECT_EQ(CXDbgPokeRule(c.address, (uint32_t)c.flags), c.result)
            << std::hex << c.address << " flags " << c.flags;
}

class DebugWriteTest : public machinetest::MachineTest
{
};

// Bytes near the 68000's PC go through its prefetch first, so words it
// already fetched stay as the console would run them.
TEST_F(DebugWriteTest, ByteWriteTellsThePrefetchAboutBytesNearThePc)
{
    // With the PC at $4000 the snooped window runs from $3FF0 to $400F, sixteen bytes on each
    // side; $1004000 is masked to 24 bits, so it lands at $004000 and is snooped like the PC's own
    // byte.
    regs.pc = 0x4000;
    struct Case { uint32_t address; bool snooped; };
    const Case cases[] = {{0x3FF0, true}, {0x3FEF, false}, {0x400F, true}, {0x4010, false}, {0x1004000, true}};
    for (const Case &c : cases) {
        // The flush and the cleared flag make each case start with an empty prefetch, so the flag
        // reflects only this case's write.
        M68KPrefetchFlush();
        regs.specialFlags &= ~M68K_SPCFLAG_PREFETCH;
        CXDbgWriteByte(c.address, 0x5A);
        EXPECT_EQ((regs.specialFlags & M68K_SPCFLAG_PREFETCH) != 0, c.snooped) << std::hex << c.address;
        // Snooped or not, the byte ends up in main RAM at the address masked to 24 bits.
        EXPECT_EQ(jaguarMainRAM[c.address & 0xFFFFFF], 0x5A);
    }
    M68KPrefetchFlush();
}

}  // namespace
