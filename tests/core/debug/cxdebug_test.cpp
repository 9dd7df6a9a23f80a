// The core's debugger table as the front-end calls it: the handed-over
// layout, the region rows, memory reads and writes with their refusals,
// registers of the three processors, RISC disassembly, the capture slots,
// and every slot without content or with missing pointers.
#include "blitter/blitter.h"
#include "chips/op.h"
#include "chips/texreplace.h"
#include "chips/tom_colour.h"
#include "debug/cxdebug.h"
#include "debug/debug_memory.h"
#include "machine/jaguar.h"
#include "tests/core/debug/debug_target_fixture.h"
#include "tests/support/op_lists.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

using debugtest::DebugTableTest;

TEST_F(DebugTableTest, TableCarriesItsSizeVersionAndEverySlot)
{
    // 208 bytes is two 4-byte words (size and version) followed by 25 eight-byte slots: 8 + 25 *
    // 8.
    EXPECT_EQ(t.size, 208u);
    EXPECT_EQ(t.version, 1u);
    // The 25 slots follow the two words; every one is filled.
    void *slots[25];
    // The slots are copied raw from offset 8 as pointers, so each slot is expected to be 8 bytes
    // wide.
    memcpy(slots, (const char *)&t + 8, sizeof slots);
    for (int i = 0; i < 25; i++)
        EXPECT_NE(slots[i], nullptr) << "slot at offset " << 8 + 8 * i;
    EXPECT_EQ(CXDebugIface(), &t) << "one table for the process";
}

TEST_F(DebugTableTest, RegionRowsDescribeTheMemoryMap)
{
    struct Row { const char *name; uint32_t base, size, flags; };
    // Eleven rows in address order, each with its base, size and flags as region reports them.
    const Row want[] = {
        {"DRAM", 0x000000, 0x200000, 1},          {"Cartridge", 0x800000, 0x5FFF00, 2},
        {"BUTCH", 0xDFFF00, 0x100, 12},           {"BIOS", 0xE00000, 0x20000, 2},
        {"TOM regs", 0xF00000, 0x400, 4},         {"CLUT", 0xF00400, 0x400, 1},
        {"TOM LBUF", 0xF00800, 0x1800, 1},        {"GPU/blitter regs", 0xF02000, 0x1000, 4},
        {"GPU RAM", 0xF03000, 0x1000, 1},         {"JERRY regs", 0xF10000, 0xB000, 4},
        {"DSP RAM", 0xF1B000, 0x2000, 1},
    };
    // Resetting first shows that region answers even with no content loaded.
    CXDebugReset();  // the map needs no content
    for (uint32_t i = 0; i < 11; i++) {
        // The output is prefilled with 9s, so a reserved value of 0 proves that region wrote it.
        cx_debug_region r = {nullptr, 9, 9, 9, 9};
        ASSERT_EQ(t.region(i, &r), 1) << i;
        EXPECT_STREQ(r.name, want[i].name);
        EXPECT_EQ(r.base, want[i].base) << i;
        EXPECT_EQ(r.size, want[i].size) << i;
        EXPECT_EQ(r.flags, want[i].flags) << i;
        EXPECT_EQ(r.reserved, 0u) << i;
    }
    cx_debug_region r = {};
    // Index 11 is one past the last row. It returns 0 and leaves name null.
    EXPECT_EQ(t.region(11, &r), 0);
    EXPECT_EQ(r.name, nullptr);
    EXPECT_EQ(t.region(0xFFFFFFFF, &r), 0);
    EXPECT_EQ(t.region(0, nullptr), 0);
}

TEST_F(DebugTableTest, EverySlotIsSafeWithoutContentAndWithMissingPointers)
{
    CXDebugReset();
    uint8_t byte = 0x5A;
    cx_debug_regs regsOut;
    memset(&regsOut, 0xEE, sizeof regsOut);
    char text[32] = "untouched";
    // A well-formed host whose pump always resumes. It is still refused, because the reset left
    // nothing loaded.
    cx_debug_host host = {24, 0, nullptr, [](void *, int, uint32_t) { return 1; }};
    // Kept so the test can prove that the refused poke wrote nothing.
    const uint8_t ram0 = jaguarMainRAM[0];

    EXPECT_EQ(t.peek(0, &byte, 1), -4);
    EXPECT_EQ(t.poke(0, &byte, 1, 3), -4);
    EXPECT_EQ(jaguarMainRAM[0], ram0);
    EXPECT_EQ(t.get_regs(0, &regsOut), 0);
    // This refusal leaves the output untouched. A bad target index, tested further down, zeroes it
    // instead.
    EXPECT_EQ(regsOut.d[0], 0xEEEEEEEEu) << "nothing written";
    EXPECT_EQ(t.set_reg(0, 0, 1), 0);
    EXPECT_EQ(t.disasm_risc(1, 0xF03000, text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(t.attach(&host), 0);
    t.detach();
    EXPECT_EQ(t.break_set(0, 0x1000), 0);
    // break_clear answers 1 even with no host and no content.
    EXPECT_EQ(t.break_clear(0, 0x1000), 1);
    t.halt_next(0);
    EXPECT_EQ(gdbArmed68K, 0);
    EXPECT_EQ(t.halted_target(), -1);
    EXPECT_EQ(t.halt_reason(), 0);
    t.op_arm();
    EXPECT_FALSE(OPDbgSnapArmed());
    EXPECT_EQ(t.op_get(nullptr, 10, nullptr), -1);
    EXPECT_EQ(t.tex_reload(), 0);
    EXPECT_EQ(t.watch_set(0x1000, 2, 3), 0);
    t.watch_clear();
    EXPECT_EQ(t.blit_get(0, nullptr), 0);
    // video_mode answers -4 without content, the same code that peek and poke use.
    EXPECT_EQ(t.video_mode(), -4);
    EXPECT_EQ(t.halt_detail(), 0);

    // Loaded, missing pointers still refuse.
    CXDebugSetLoaded(1);
    // With content loaded, null pointers give -1 from peek and poke and 0 from the other slots.
    EXPECT_EQ(t.peek(0, nullptr, 1), -1);
    EXPECT_EQ(t.poke(0, nullptr, 1, 0), -1);
    EXPECT_EQ(t.get_regs(0, nullptr), 0);
    EXPECT_EQ(t.disasm_risc(1, 0xF03000, nullptr, 32, nullptr), 0);
    EXPECT_EQ(t.attach(nullptr), 0);
    EXPECT_EQ(t.op_get(nullptr, 10, nullptr), -1);
    EXPECT_EQ(jaguarMainRAM[0], ram0);
}

// ---------------------------------------------------------------------------
// Memory

TEST_F(DebugTableTest, PeekChecksTheRangeAndCopiesRamInOneBlock)
{
    // The pattern i * 7 + 3 is cut to a byte, so a copy from the wrong offset would not match.
    for (uint32_t i = 0; i < 0x10000; i++)
        jaguarMainRAM[0x30000 + i] = (uint8_t)(i * 7 + 3);
    std::vector<uint8_t> window(0x10000);
    // One 64 KiB read returns its full count.
    ASSERT_EQ(t.peek(0x30000, window.data(), 0x10000), 0x10000);
    EXPECT_EQ(memcmp(window.data(), jaguarMainRAM + 0x30000, 0x10000), 0);

    jaguarMainRAM[0x1FFFFF] = 0xAB;
    struct Case { uint32_t address, count; int result; };
    // 0xFFFFFF with count 1 is the last address that can be read, and one more byte is refused. A
    // count of 0 and a count of 0xFFFFFFFF, whose end wraps, both give -1.
    const Case cases[] = {
        {0x1FFFFF, 2, 2},    // leaves main RAM: the byte path, still 2
        {0x1FFFFF, 1, 1},   {0x000000, 0, -1},  {0xFFFFFF, 1, 1},  {0xFFFFFF, 2, -1},
        {0x1000000, 1, -1}, {0xFFFFFFFF, 1, -1}, {0x000001, 0xFFFFFFFF, -1},
        {0xF03000, 16, 16}, {0xE00000, 4, 4},
    };
    for (const Case &c : cases) {
        uint8_t out[16] = {};
        EXPECT_EQ(t.peek(c.address, out, c.count), c.result) << std::hex << c.address << " count " << c.count;
    }
    // The byte at the end of main RAM still arrives through the byte path.
    uint8_t two[2] = {};
    ASSERT_EQ(t.peek(0x1FFFFF, two, 2), 2);
    EXPECT_EQ(two[0], 0xAB);

    // GPU RAM through the bus.
    gpu_ram_8[0x10] = 0xC3;
    uint8_t gpu = 0;
    ASSERT_EQ(t.peek(0xF03010, &gpu, 1), 1);
    EXPECT_EQ(gpu, 0xC3);
}

// Records what a poke writes, and writes it.
struct WriteSpy
{
    // One write seen by the spy: its address, its width in bytes and its value.
    struct Access
    {
        uint32_t address;
        int size;
        uint32_t value;
        bool operator==(const Access &o) const { return address == o.address && size == o.size && value == o.value; }
    };
    // Static because the hooks are lambdas without captures, turned into plain function pointers,
    // which can only reach static state.
    static inline std::vector<Access> accesses;
    static inline void (*byteWriter)(uint32_t, uint8_t) = nullptr;
    static inline void (*wordWriter)(uint32_t, uint16_t) = nullptr;

    // Saves the current writers and installs wrappers that record each write before forwarding it.
    // The destructor puts the saved writers back, so the spies must be destroyed in the reverse
    // order of their creation.
    WriteSpy()
    {
        accesses.clear();
        byteWriter = cxDbgByteWriter;
        wordWriter = cxDbgWordWriter;
        cxDbgByteWriter = [](uint32_t a, uint8_t v) {
            accesses.push_back({a, 1, v});
            byteWriter(a, v);
        };
        cxDbgWordWriter = [](uint32_t a, uint16_t v) {
            accesses.push_back({a, 2, v});
            wordWriter(a, v);
        };
    }
    ~WriteSpy()
    {
        cxDbgByteWriter = byteWriter;
        cxDbgWordWriter = wordWriter;
    }
};

// Lets gtest print a write as $address/size=value when an expectation fails.
std::ostream &operator<<(std::ostream &os, const WriteSpy::Access &a)
{
    return os << std::hex << "$" << a.address << "/" << a.size << "=" << a.value;
}

TEST_F(DebugTableTest, PokeChecksEveryByteFirstAndWritesRegistersAsWords)
{
    using A = WriteSpy::Access;
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    struct Case
    {
        uint32_t address, count, flags;
        int result;
        std::vector<A> writes;
    };
    // Result codes as these cases show them: -1 for a range outside the map or a count of 0, -2
    // for missing flags or for BUTCH, and -3 for Cartridge and BIOS. 0xF1D000 is -1 because DSP
    // RAM ends there. In register space, word writes run from an even address, with single bytes
    // at odd edges.
    const Case cases[] = {
        {0xF00020, 4, 1, -2, {}},  // the object list pointer needs both flags
        {0xF00020, 4, 3, 4, {{0xF00020, 2, 0x1234}, {0xF00022, 2, 0x5678}}},
        {0xF00400, 3, 0, 3, {{0xF00400, 1, 0x12}, {0xF00401, 1, 0x34}, {0xF00402, 1, 0x56}}},  // CLUT
        {0x1FFFFE, 4, 3, -1, {}},  // bytes 3 and 4 fall in the hole
        {0xDFFF00, 2, 3, -2, {}},  // BUTCH never
        {0x800000, 2, 3, -3, {}},
        {0xE00000, 1, 3, -3, {}},
        {0xF1D000, 1, 3, -1, {}},
        {0xF0003E, 4, 0, -2, {}},  // registers need flag 1
        {0xF00058, 3, 1, 3, {{0xF00058, 2, 0x1234}, {0xF0005A, 1, 0x56}}},  // a word, then a byte
        {0xF00059, 3, 1, 3, {{0xF00059, 1, 0x12}, {0xF0005A, 2, 0x3456}}},  // odd start: a byte first
        {0xF03FFE, 2, 0, 2, {{0xF03FFE, 1, 0x12}, {0xF03FFF, 1, 0x34}}},   // GPU RAM is not a register space
        {0x001000, 4, 0, 4, {{0x1000, 1, 0x12}, {0x1001, 1, 0x34}, {0x1002, 1, 0x56}, {0x1003, 1, 0x78}}},
        {0x001000, 0, 3, -1, {}},
        {0xFFFFFF, 2, 3, -1, {}},
        {0x1000000, 1, 3, -1, {}},
    };
    // A fresh spy for each case, so the accesses hold only that case's poke.
    for (const Case &c : cases) {
        WriteSpy spy;
        EXPECT_EQ(t.poke(c.address, bytes, c.count, c.flags), c.result) << std::hex << c.address;
        EXPECT_EQ(WriteSpy::accesses, c.writes) << std::hex << c.address;
    }
    // The accepted writes reached the machine.
    EXPECT_EQ(GetBE32(jaguarMainRAM + 0x1000), 0x12345678u);
    EXPECT_EQ(GetBE32(tomRam8 + 0x20), 0x12345678u);

    // A refused range leaves RAM as it was.
    SetBE16(jaguarMainRAM + 0x1FFFFE, 0xCAFE);
    EXPECT_EQ(t.poke(0x1FFFFE, bytes, 4, 3), -1);
    EXPECT_EQ(GetBE16(jaguarMainRAM + 0x1FFFFE), 0xCAFEu);
    // Without bytes after the checks: -1, nothing written.
    WriteSpy spy;
    // The address and count pass, but the bytes are null, so nothing is written.
    EXPECT_EQ(t.poke(0x1000, nullptr, 2, 0), -1);
    EXPECT_TRUE(WriteSpy::accesses.empty());
}

// Main-RAM bytes near the 68000's PC go through its prefetch first.
TEST_F(DebugTableTest, PokeNearThePcTellsThePrefetch)
{
    regs.pc = 0x4000;
    struct Case { uint32_t address; bool snooped; };
    // The window that reaches the prefetch is pc - 16 to pc + 15, here 0x3FF0 to 0x400F; each case
    // sits on one side of an edge.
    const Case cases[] = {{0x3FF0, true}, {0x3FEF, false}, {0x400F, true}, {0x4010, false}};
    for (const Case &c : cases) {
        // Flushing and clearing the flag before each case makes the flag show only that case's
        // poke.
        M68KPrefetchFlush();
        regs.specialFlags &= ~M68K_SPCFLAG_PREFETCH;
        const uint8_t v = 0x4E;
        ASSERT_EQ(t.poke(c.address, &v, 1, 0), 1);
        EXPECT_EQ((regs.specialFlags & M68K_SPCFLAG_PREFETCH) != 0, c.snooped) << std::hex << c.address;
        EXPECT_EQ(jaguarMainRAM[c.address], 0x4E);
    }
    M68KPrefetchFlush();
}

// ---------------------------------------------------------------------------
// Registers

TEST_F(DebugTableTest, The68000sRegistersWithBothStackPointers)
{
    // Indexes 0 to 7 hold D0 to D7, and 8 to 15 hold A0 to A7.
    for (int i = 0; i < 16; i++)
        regs.reg[i] = 0x1000 + (uint32_t)i;
    m68k_set_reg(16, 0x802000);
    m68k_set_reg(17, 0x2700);  // supervisor
    // In supervisor mode, A7 holds the supervisor stack and userSp holds the saved user stack.
    regs.reg[15] = 0x1F0000;
    regs.userSp = 0x100000;

    cx_debug_regs r;
    memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(t.get_regs(0, &r), 1);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(r.d[i], 0x1000u + i);
        EXPECT_EQ(r.a[i], i < 7 ? 0x1008u + i : 0x1F0000u);
    }
    EXPECT_EQ(r.pc, 0x802000u);
    EXPECT_EQ(r.sr, 0x2700u);
    EXPECT_EQ(r.usp, 0x100000u) << "the saved copy";
    EXPECT_EQ(r.ssp, 0x1F0000u) << "A7";
    // The 68000's answer leaves every RISC field at zero.
    EXPECT_EQ(r.riscPc | r.riscFlags | r.riscCtrl | r.bank1Active | r.bank0[0] | r.bank1[31], 0u);

    // Indexes 18 and 19 follow the mode: A7 for the one in use.
    EXPECT_EQ(t.set_reg(0, 18, 0x111110), 1);
    EXPECT_EQ(t.set_reg(0, 19, 0x1EEEE0), 1);
    EXPECT_EQ(regs.userSp, 0x111110u);
    EXPECT_EQ(regs.reg[15], 0x1EEEE0u);
    // Writing SR through index 17 to user mode swaps A7 to the user stack.
    ASSERT_EQ(t.set_reg(0, 17, 0x0000), 1);  // user mode: the stacks swap
    EXPECT_EQ(regs.reg[15], 0x111110u);
    ASSERT_EQ(t.get_regs(0, &r), 1);
    EXPECT_EQ(r.usp, 0x111110u);
    EXPECT_EQ(r.ssp, 0x1EEEE0u);
    // Now index 18 writes A7 and 19 writes the saved superSp.
    EXPECT_EQ(t.set_reg(0, 18, 0x122220), 1);
    EXPECT_EQ(t.set_reg(0, 19, 0x1DDDD0), 1);
    EXPECT_EQ(regs.reg[15], 0x122220u);
    EXPECT_EQ(regs.superSp, 0x1DDDD0u);

    EXPECT_EQ(t.set_reg(0, 3, 0xDEADBEEF), 1);
    EXPECT_EQ(regs.reg[3], 0xDEADBEEFu);
    EXPECT_EQ(t.set_reg(0, 16, 0x802100), 1);
    EXPECT_EQ(regs.pc, 0x802100u);
}

TEST_F(DebugTableTest, RiscRegistersCarryBothBanksAndTheBankInUse)
{
    struct Proc { int target; uint32_t *bank0, *bank1; uint32_t (*pc)(void); uint32_t (*flags)(void); };
    const Proc procs[] = {{1, gpu_reg_bank_0, gpu_reg_bank_1, GPUGetPC, GPUGetFlags},
                          {2, dsp_reg_bank_0, dsp_reg_bank_1, DSPGetPC, DSPGetFlags}};
    for (const Proc &p : procs) {
        for (int i = 0; i < 32; i++) {
            // Indexes 0 to 31 address bank 0 and 32 to 63 address bank 1, whatever the bank in
            // use. 64 is the PC and 65 is the flags.
            EXPECT_EQ(t.set_reg(p.target, i, 0xA000 + (uint32_t)i), 1);
            EXPECT_EQ(t.set_reg(p.target, 32 + i, 0xB000 + (uint32_t)i), 1);
        }
        EXPECT_EQ(p.bank0[7], 0xA007u);
        EXPECT_EQ(p.bank1[7], 0xB007u) << "written into the named bank";
        EXPECT_EQ(t.set_reg(p.target, 64, 0xF03010), 1);
        EXPECT_EQ(p.pc(), 0xF03010u);
        // 0x4000 alone reports bank 1 active. With 0x0008 set as well, it reports bank 0.
        const uint32_t kFlags[][2] = {{0x4000, 1}, {0x4008, 0}, {0x0008, 0}, {0x0000, 0}};
        for (const auto &f : kFlags) {
            EXPECT_EQ(t.set_reg(p.target, 65, f[0]), 1);
            EXPECT_EQ(p.flags(), f[0]);
            cx_debug_regs r;
            ASSERT_EQ(t.get_regs(p.target, &r), 1);
            EXPECT_EQ(r.bank1Active, f[1]) << p.target << " flags " << std::hex << f[0];
            EXPECT_EQ(r.riscFlags, f[0]);
            EXPECT_EQ(r.riscPc, 0xF03010u);
            EXPECT_EQ(r.riscCtrl, p.target == 1 ? GPUGetControl() : DSPGetControl());
            EXPECT_EQ(r.bank0[31], 0xA01Fu);
            EXPECT_EQ(r.bank1[0], 0xB000u);
            // A RISC answer leaves the 68000 fields zero.
            EXPECT_EQ(r.d[0] | r.a[7] | r.pc | r.sr | r.usp | r.ssp, 0u);
        }
    }
}

TEST_F(DebugTableTest, RegisterIndexesOutsideTheTablesAreRefused)
{
    cx_debug_regs r;
    memset(&r, 0xEE, sizeof r);
    // An unknown target returns 0 and zeroes the whole output.
    EXPECT_EQ(t.get_regs(5, &r), 0);
    const cx_debug_regs zero = {};
    EXPECT_EQ(memcmp(&r, &zero, sizeof r), 0) << "left zeroed";
    EXPECT_EQ(t.get_regs(-1, &r), 0);

    const uint32_t d0 = regs.reg[0];
    struct Case { int target, index; };
    // The 68000 accepts indexes 0 to 19 and the RISC targets 0 to 65; target 3 and target -1 are
    // refused.
    const Case refused[] = {{0, 20}, {0, -1}, {1, 66}, {2, 66}, {1, -1}, {3, 0}, {-1, 0}};
    for (const Case &c : refused)
        EXPECT_EQ(t.set_reg(c.target, c.index, 0x5555), 0) << c.target << "/" << c.index;
    EXPECT_EQ(regs.reg[0], d0);
}

// ---------------------------------------------------------------------------
// Disassembly

std::string Disasm(const cx_debug_iface &t, int target, uint32_t address, uint32_t *bytes = nullptr, int capacity = 128)
{
    char text[128] = {};
    // A refusal comes back as "<refused>", which no real line looks like. The buffer is 128 bytes,
    // but capacity may be passed smaller.
    if (!t.disasm_risc(target, address, text, capacity, bytes))
        return "<refused>";
    return text;
}

// A line as the debugger shows it.
std::string Line(uint32_t address, uint16_t word, const char *mnemonic, const std::string &operands)
{
    char text[128];
    // The address in 6 hex digits, the first word in 4, and the mnemonic padded to 14 columns.
    snprintf(text, sizeof text, "$%06X: %04X  %-14s %s", address, word, mnemonic, operands.c_str());
    return text;
}

TEST_F(DebugTableTest, RiscDisassemblyThroughTheTable)
{
    const uint32_t at = 0xF03000;
    // Writes a big-endian word into GPU RAM at its bus address.
    auto put = [](uint32_t a, uint16_t w) { SetBE16(gpu_ram_8 + (a - 0xF03000), w); };
    // The opcode sits in the top 6 bits and the register in the low 5 (38 << 10 | 3 = 0x9803). The
    // 32-bit immediate follows as its low word and then its high word, which makes 6 bytes.
    put(at, 38 << 10 | 3);  // movei #$12345678, r3
    put(at + 2, 0x5678);
    put(at + 4, 0x1234);
    uint32_t bytes = 0;
    EXPECT_EQ(Disasm(t, 1, at, &bytes), Line(at, 0x9803, "movei", "#$12345678, r3"));
    EXPECT_EQ(bytes, 6u);

    struct Cond { uint32_t cc; const char *text; };
    // The condition code sits in bits 0 to 4, and the names combine, for example 5 prints as "NZ
    // NC" and 25 as "NZ N". 16 alone prints as cc16.
    const Cond conds[] = {{0, "T"},     {1, "NZ"},   {2, "Z"},     {4, "NC"},      {8, "C"},
                          {16, "cc16"}, {20, "NN"},  {24, "N"},    {5, "NZ NC"},   {25, "NZ N"}};
    for (const Cond &c : conds) {
        const uint16_t word = (uint16_t)(52 << 10 | 2 << 5 | c.cc);  // jump cc, (r2)
        put(at, word);
        EXPECT_EQ(Disasm(t, 1, at, &bytes), Line(at, word, "jump", std::string(c.text) + ", (r2)"));
        EXPECT_EQ(bytes, 2u);
    }
    // 29 in the 5-bit field is -3, so the target is 0xF03002 - 6 = 0xF02FFC. The +5 case gives
    // 0xF03002 + 10 = 0xF0300C.
    put(at, 53 << 10 | 29 << 5 | 0);  // jr T, -3
    EXPECT_EQ(Disasm(t, 1, at), Line(at, 0xD7A0, "jr", "T, -3 -> $F02FFC"));
    put(at, 53 << 10 | 5 << 5 | 1);  // jr NZ, +5
    EXPECT_EQ(Disasm(t, 1, at), Line(at, 0xD4A1, "jr", "NZ, +5 -> $F0300C"));

    // The DSP names six opcodes its own way.
    const uint32_t dsp = 0xF1B000;
    const struct { uint32_t op; const char *gpu, *dsp; } names[] = {
        {32, "sat8", "subqmod"}, {33, "sat16", "sat16s"}, {42, "loadp", "sat32s"},
        {48, "storep", "mirror"}, {62, "sat24", "illegal"}, {63, "pack", "addqmod"},
    };
    for (const auto &n : names) {
        // The same opcode word goes into GPU and DSP RAM, and the search after two spaces finds
        // the mnemonic column.
        put(at, (uint16_t)(n.op << 10 | 2));
        SetBE16(dsp_ram_8, (uint16_t)(n.op << 10 | 2));
        EXPECT_NE(Disasm(t, 1, at).find(std::string("  ") + n.gpu), std::string::npos) << n.op;
        EXPECT_NE(Disasm(t, 2, dsp).find(std::string("  ") + n.dsp), std::string::npos) << n.op;
    }

    // The text is cut to capacity - 2; below 2 or another target: refused.
    put(at, 0);
    // Capacity 10 keeps 8 characters, "$F03000:". Capacity 2 keeps none, and capacity 1 is
    // refused, as are targets 0 and 3.
    EXPECT_EQ(Disasm(t, 1, at, nullptr, 10), "$F03000:");
    EXPECT_EQ(Disasm(t, 1, at, nullptr, 2), "");
    EXPECT_EQ(Disasm(t, 1, at, nullptr, 1), "<refused>");
    EXPECT_EQ(Disasm(t, 0, at), "<refused>");
    EXPECT_EQ(Disasm(t, 3, at), "<refused>");
}

// ---------------------------------------------------------------------------
// Captures

TEST_F(DebugTableTest, ObjectListSnapshotThroughTheTable)
{
    // A GPU object at 0x1000 followed by a stop object, with OLP pointing at the list.
    oplist::Put(0x1000, oplist::GpuObject(0x42));
    oplist::Put(0x1008, oplist::Stop(false));
    oplist::SetOLP(0x1000);
    cx_debug_op_obj objs[4] = {};
    uint32_t halfline = 0;
    EXPECT_EQ(t.op_get(objs, 4, &halfline), -1) << "nothing taken yet";
    t.op_arm();
    EXPECT_EQ(t.op_get(objs, 4, &halfline), -1) << "armed, not taken";
    // Processing the list at halfline 0x40 takes the armed snapshot.
    OPProcessList(0x40, true);
    ASSERT_EQ(t.op_get(objs, 4, &halfline), 2);
    EXPECT_EQ(halfline, 0x40u);
    EXPECT_EQ(objs[0].address, 0x1000u);
    // The objects come back in list order: the GPU object reports type 2 and the stop object type
    // 4.
    EXPECT_EQ(objs[0].type, 2u);
    EXPECT_EQ(objs[1].type, 4u);
    // The object's first phrase is split into high and low 32-bit halves.
    EXPECT_EQ(((uint64_t)objs[0].p0hi << 32) | objs[0].p0lo, oplist::GpuObject(0x42));
    EXPECT_EQ(t.op_get(objs, 1, nullptr), 1) << "at most max";
    CXDebugReset();
    EXPECT_EQ(t.op_get(objs, 4, nullptr), -1) << "reset frees the snapshot";
}

TEST_F(DebugTableTest, BlitLaunchLogStampsTheFrameCounter)
{
    // Pokes a big-endian long into register space with the given flags.
    auto pokeLong = [&](uint32_t a, uint32_t v, uint32_t flags) {
        uint8_t b[4];
        SetBE32(b, v);
        return t.poke(a, b, 4, flags);
    };
    ASSERT_EQ(pokeLong(0xF02200, 0x1000, 1), 4);      // A1_BASE
    ASSERT_EQ(pokeLong(0xF02204, 0x00010018, 1), 4);  // A1_FLAGS: 8 bits per pixel, pixel mode
    ASSERT_EQ(pokeLong(0xF0223C, 0x00010001, 1), 4);  // B_COUNT: one pixel
    cxDebugFrame = 17;
    // Enabling the log starts with the head at 0; the head then counts each launch.
    t.blit_enable(1);
    EXPECT_EQ(t.blit_head(), 0u);
    // Writing B_CMD with flags 3 launches a blit. The log entry keeps the registers and the frame
    // count at launch, 17.
    ASSERT_EQ(pokeLong(0xF02238, BLIT_PATDSEL, 3), 4);  // B_CMD launches
    ASSERT_EQ(t.blit_head(), 1u);
    cx_debug_blit b = {};
    ASSERT_EQ(t.blit_get(0, &b), 1);
    EXPECT_EQ(b.seq, 0u);
    EXPECT_EQ(b.frame, 17u);
    EXPECT_EQ(b.cmd, (uint32_t)BLIT_PATDSEL);
    EXPECT_EQ(b.a1Base, 0x1000u);
    EXPECT_EQ(b.a1Flags, 0x00010018u);
    EXPECT_EQ(b.count, 0x00010001u);
    EXPECT_EQ(t.blit_get(1, &b), 0) << "past the head";
    t.blit_enable(0);
    // Disabling stops logging but keeps the head, so entry numbers stay in sequence.
    EXPECT_EQ(t.blit_head(), 1u) << "off keeps the numbering";
    CXDebugReset();
    EXPECT_EQ(t.blit_head(), 0u);
    EXPECT_EQ(t.blit_get(0, &b), 0);
}

TEST_F(DebugTableTest, FrameCounterColoursAndTextureReload)
{
    cxDebugFrame = 5;
    EXPECT_EQ(t.frame(), 5u);
    CXDebugSetLoaded(1);
    // Loading content resets the frame count to 0.
    EXPECT_EQ(t.frame(), 0u) << "a load starts the count again";
    cxDebugFrame = 9;
    CXDebugReset();
    EXPECT_EQ(t.frame(), 0u);

    for (uint32_t cry : {0x0000u, 0x00FFu, 0x8080u, 0xF0FFu, 0x1234FFFFu}) {
        // Only the low 16 bits index the table (0x1234FFFF uses entry 0xFFFF), and the top byte of
        // the result is cleared.
        EXPECT_EQ(t.cry_to_rgb(cry), CRY16ToRGB32[cry & 0xFFFF] & 0xFFFFFF) << std::hex << cry;
        EXPECT_EQ(t.cry_to_rgb(cry) >> 24, 0u);
    }
    EXPECT_NE(t.cry_to_rgb(0xF0FF), 0u);

    EXPECT_EQ(t.tex_reload(), 0) << "no content";
    CXDebugSetLoaded(1);
    // tex_reload answers 1 only while texture replacement is enabled.
    EXPECT_EQ(t.tex_reload(), texReplaceEnabled ? 1 : 0);
}

// VMODE is write-only on the bus: a read of $F00028 answers MEMCON1, as the
// 68000 sees it. The table's video mode is the word TOM keeps.
TEST_F(DebugTableTest, TheVideoModeIsTheStoredVmodeWhileTheBusReadsMemcon1)
{
    CXDebugSetLoaded(1);
    const uint8_t memcon1[2] = {0x35, 0xCC}, vmode[2] = {0x06, 0xC1};
    // MEMCON1 is written at 0xF00000 and VMODE at 0xF00028, both as register pokes.
    ASSERT_EQ(t.poke(0xF00000, memcon1, 2, CX_DEBUG_POKE_REGISTERS), 2);
    ASSERT_EQ(t.poke(0xF00028, vmode, 2, CX_DEBUG_POKE_REGISTERS), 2);
    EXPECT_EQ(t.video_mode(), 0x06C1);
    uint8_t read[2] = {};
    ASSERT_EQ(t.peek(0xF00028, read, 2), 2);
    EXPECT_EQ(read[0], 0x35);
    EXPECT_EQ(read[1], 0xCC) << "the bus still answers MEMCON1";
    EXPECT_EQ(JaguarReadWord(0xF00028, WHO_M68K), 0x35CC) << "and so does the 68000's read";

    const uint8_t rgb16[2] = {0x06, 0xC7};
    // A later VMODE write replaces the word that video_mode reports.
    ASSERT_EQ(t.poke(0xF00028, rgb16, 2, CX_DEBUG_POKE_REGISTERS), 2);
    EXPECT_EQ(t.video_mode(), 0x06C7);
}

}  // namespace
