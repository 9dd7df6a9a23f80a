// Address decoding of the machine bus: the 68000's accessors, the other bus
// masters, the RISC word latch, catch-up, cartridges, hooks and bad addresses.
#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdrom_internal.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "debug/gdbstub.h"
#include "tests/support/debug_host.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"
#include "cartridges/memtrack.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace {

// Distinct, position-dependent contents so that reading the wrong place shows.
uint8_t FlatPattern(uint32_t x) { return (uint8_t)((x * 2654435761u) >> 24); }
// Each array gets its own multiplier and offset, so a value taken from the wrong array, or from
// the wrong index of the right one, shows up as a mismatch in the expectations below.
uint8_t TomPattern(uint32_t i) { return (uint8_t)(i * 3 + 0x11); }
uint8_t JerryPattern(uint32_t i) { return (uint8_t)(i * 5 + 0x22); }
uint8_t DspPattern(uint32_t i) { return (uint8_t)(i * 7 + 0x33); }
uint8_t GpuPattern(uint32_t i) { return (uint8_t)(i * 11 + 0x44); }
uint8_t ButchPattern(uint32_t i) { return (uint8_t)(i * 13 + 0x55); }

// A BUTCH register word without a disc: the stored word, but only the enable
// bits of the interrupt control word at $DFFF02.
uint32_t ButchWord(uint32_t a)
{
    // Only the low address byte picks the register, so the pattern is indexed from the start of
    // cdRam; e.g. $DFFF02 gives off 2, v = (0x6F << 8) | 0x7C = 0x6F7C, and the mask leaves 0x7C.
    uint32_t off = a & 0xFF;
    uint32_t v = (ButchPattern(off) << 8) | ButchPattern(off + 1);
    return off == 0x02 ? v & 0x7F : v;
}

// Builds the big-endian value the 68000 sees from `size` pattern bytes, e.g. size 2 gives
// (FlatPattern(addr) << 8) | FlatPattern(addr + 1).
uint32_t FlatBE(uint32_t addr, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; i++)
        v = (v << 8) | FlatPattern(addr + i);
    return v;
}

// All-ones of the access width: what an unmapped read returns, and the mask used to cut a write
// value down to its size; any size other than 4 or 2 counts as a byte.
uint32_t Ones(int size) { return size == 4 ? 0xFFFFFFFFu : size == 2 ? 0xFFFFu : 0xFFu; }

class BusTest : public ::testing::Test
{
protected:
    // Every array is refilled with its pattern, and the bus, latch, debugger, blitter-memo, Memory
    // Track and GameDrive state is reset, so each test starts from the same machine and the call
    // counters start at zero.
    void SetUp() override
    {
        for (uint32_t x = 0; x < JAG_MEMSPACE_SIZE; x++)
            jagMemSpace[x] = FlatPattern(x);
        for (uint32_t i = 0; i < TOM_RAM_SIZE; i++)
            tomRam8[i] = TomPattern(i);
        for (uint32_t i = 0; i < JERRY_RAM_SIZE; i++)
            jerry_ram_8[i] = JerryPattern(i);
        for (uint32_t i = 0; i < DSP_RAM_SIZE; i++)
            dsp_ram_8[i] = DspPattern(i);
        for (uint32_t i = 0; i < GPU_RAM_SIZE; i++)
            gpu_ram_8[i] = GpuPattern(i);
        for (uint32_t i = 0; i < sizeof cdRam; i++)
            cdRam[i] = ButchPattern(i);
        // With no disc, BUTCH reads come from cdRam as modelled by ButchWord.
        haveCDGoodness = false;
        dsp_control = 0x2000;  // stopped, no watchdog or stale-word effects
        gpu_control = 0x2800;  // stopped

        // Clock scale 100 and zeroed in-long and no-charge flags give plain single accesses; the
        // tests later check these flags are zero again after every access.
        bus_arbiter_init();
        m68kClockScalePct = 100;
        m68kInLongRead = m68kInLongWrite = m68kBusNoCharge = 0;
        M68KResetRiscWordLatch();
        m68kPrefetchSnoopCalls = 0;
        memset(&regs, 0, sizeof(regs));
        regs.pc = 0x00A00000;  // far from every RAM address used below
        regs.sliceRemaining = 1000;

        // Drops any watchpoint left by an earlier test, since the bus functions check for watch
        // hits while one is active.
        GDBTargetClose();
        blitMemoMode = blitMemoRecording = 0;
        blitMemoWriteHookCalls = blitMemoNoteReadCalls = 0;
        gpuSyncToM68KCalls = dspSyncToM68KCalls = 0;

        // The Memory Track stays off both ways it can be enabled (inserted, or main ROM CRC), so
        // cartridge reads come from the flat image unless a test turns it on.
        jaguarMemTrackInserted = false;
        jaguarMainROMCRC32 = 0;
        MTReset();
        mt_dirty_cb = nullptr;
        // A flash pattern unlike the flat image, so reads and writes that reach the flash can be
        // told apart from cartridge reads.
        for (uint32_t i = 0; i < MT_FLASH_SIZE; i++)
            mtMem[i] = (uint8_t)(i * 7 + 0x5A);

        // GameDrive decode off, with pages 0..5 and no image; GameDriveTest overrides all three.
        jgdActive = jgdWriteEnabled = 0;
        for (int i = 0; i < 6; i++)
            jgdPage[i] = (uint8_t)i;
        jgdROM = nullptr;
    }

    // GameDriveTest points jgdROM into a vector owned by the fixture, so the pointer is cleared
    // before that vector is destroyed; the watchpoint and memo modes are cleared so later tests do
    // not inherit them.
    void TearDown() override
    {
        jgdActive = jgdWriteEnabled = 0;
        jgdROM = nullptr;
        GDBTargetClose();
        blitMemoMode = blitMemoRecording = 0;
    }
};

// Dispatches on size to the 68000 core's memory callbacks; any size other than 1 or 2 is treated
// as a long.
uint32_t M68KRead(uint32_t a, int size)
{
    return size == 1 ? m68k_read_memory_8(a) : size == 2 ? m68k_read_memory_16(a) : m68k_read_memory_32(a);
}

// The disassembler's accessors, which the tests expect to return the same values as the normal
// ones without charging bus time or catching up the RISCs.
uint32_t M68KReadDisasm(uint32_t a, int size)
{
    return size == 1 ? m68k_read_disassembler_8(a) : size == 2 ? m68k_read_disassembler_16(a) : m68k_read_disassembler_32(a);
}

// The value is passed as is; callers mask it to the access width first.
void M68KWrite(uint32_t a, int size, uint32_t v)
{
    if (size == 1)
        m68k_write_memory_8(a, v);
    else if (size == 2)
        m68k_write_memory_16(a, v);
    else
        m68k_write_memory_32(a, v);
}

// The shared-bus accessors used by the masters other than the 68000; `who` is the requester id
// forwarded to TOM, JERRY and BUTCH.
uint32_t JagRead(uint32_t a, int size, uint32_t who)
{
    return size == 1 ? JaguarReadByte(a, who) : size == 2 ? JaguarReadWord(a, who) : JaguarReadLong(a, who);
}

// The value is truncated to the width of the access before it reaches the bus.
void JagWrite(uint32_t a, int size, uint32_t v, uint32_t who)
{
    if (size == 1)
        JaguarWriteByte(a, (uint8_t)v, who);
    else if (size == 2)
        JaguarWriteWord(a, (uint16_t)v, who);
    else
        JaguarWriteLong(a, v, who);
}

// Where the bytes of a read come from.
enum Src { FLAT, ONES, TOM, JERRY, DSP, GPU, BUTCH };

// Rebuilds a big-endian value from the pattern of the given region, indexing each array the way
// the bus is expected to; e.g. GPU at $F03002, size 2, uses indexes 2 and 3: GpuPattern(2) = 0x5A
// and GpuPattern(3) = 0x65, giving 0x5A65.
uint32_t Expected(Src src, uint32_t a, int size)
{
    uint32_t v = 0;
    switch (src) {
    case FLAT: return FlatBE(a, size);
    case ONES: return Ones(size);
    case TOM:
        for (int i = 0; i < size; i++)
            v = (v << 8) | TomPattern((a + i) & 0x3FFF);
        return v;
    case JERRY:
        for (int i = 0; i < size; i++)
            v = (v << 8) | JerryPattern((a + i) & 0xFFFF);
        return v;
    case DSP:  // the DSP's local RAM at $F1B000
        for (int i = 0; i < size; i++)
            v = (v << 8) | DspPattern((a + i - 0xF1B000) & 0x1FFF);
        return v;
    case GPU:  // the GPU's local RAM at $F03000
        for (int i = 0; i < size; i++)
            v = (v << 8) | GpuPattern((a + i - 0xF03000) & 0xFFF);
        return v;
    // A byte read returns the stored byte even at $DFFF02; only word reads apply the
    // interrupt-control mask, and a long is two such words.
    case BUTCH:
        if (size == 1)
            return ButchPattern(a & 0xFF);
        return size == 2 ? ButchWord(a) : (ButchWord(a) << 16) | ButchWord(a + 2);
    }
    // Reached only for a value outside the enumeration, since every case above returns.
    return 0;
}

// A 68000 read. A long that is split gives the word of `src` at the address
// and the word of `lo` at the address + 2 (masked to 24 bits).
struct ReadCase
{
    // Address as the 68000 issues it; bits above 23 may be set.
    uint32_t addr;
    int size;
    Src src;
    // True when a long is expected to go out as two word accesses, the second at the address + 2.
    bool split;
    // Source of the low word; only used when split is true.
    Src lo;
};

// Each row names the source the bytes should come from: ONES where nothing answers or where a word
// or long would cross the end of a device window, and split rows where the low word comes from a
// different decode than the high word.
const ReadCase kM68KReads[] = {
    {0x000000, 1, FLAT, false, FLAT},
    {0x000001, 2, FLAT, false, FLAT},
    {0x1FFFFF, 1, FLAT, false, FLAT},
    {0x1FFFFE, 2, FLAT, false, FLAT},
    {0x1FFFFF, 2, ONES, false, FLAT},   // runs off the end of RAM
    {0x1FFFFC, 4, FLAT, false, FLAT},
    {0x1FFFFE, 4, FLAT, true, ONES},    // RAM word, then $200000
    {0x1FFFFD, 4, FLAT, true, ONES},
    {0x200000, 1, ONES, false, FLAT},   // the 68000 sees no RAM mirror
    {0x3FFFFE, 2, ONES, false, FLAT},
    {0x7FFFFF, 1, ONES, false, FLAT},
    {0x400000, 4, ONES, true, ONES},
    {0x800000, 1, FLAT, false, FLAT},   // cartridge
    {0x800001, 2, FLAT, false, FLAT},
    {0xDFFEFF, 1, FLAT, false, FLAT},
    {0xDFFEFE, 2, FLAT, false, FLAT},
    {0xDFFEFF, 2, ONES, false, FLAT},   // does not fit the window
    {0xDFFEFC, 4, FLAT, false, FLAT},
    {0xDFFEFE, 4, FLAT, false, FLAT},   // one cartridge read running past the window
    {0xDFFF00, 1, BUTCH, false, FLAT},  // BUTCH registers (no disc)
    {0xDFFF00, 2, BUTCH, false, FLAT},
    {0xDFFF03, 1, BUTCH, false, FLAT},
    {0xDFFFFF, 2, ONES, false, FLAT},
    {0xDFFF00, 4, BUTCH, true, BUTCH},
    {0xDFFFFE, 4, BUTCH, true, FLAT},   // BUTCH word, then the boot ROM
    {0xE00000, 1, FLAT, false, FLAT},   // boot ROM
    {0xE3FFFE, 2, FLAT, false, FLAT},
    {0xE3FFFF, 2, ONES, false, FLAT},
    {0xE00000, 4, FLAT, true, FLAT},
    {0xE3FFFE, 4, FLAT, true, ONES},
    {0xE40000, 1, ONES, false, FLAT},
    {0xEFFFFE, 2, ONES, false, FLAT},
    {0xF00000, 1, TOM, false, FLAT},
    {0xF03000, 2, GPU, false, FLAT},    // TOM hands the GPU's RAM to the GPU
    {0xF02FFE, 2, TOM, false, FLAT},
    {0xF0B000, 2, TOM, false, FLAT},    // reads do not fold the mirror
    {0xF0FFFF, 2, ONES, false, FLAT},
    {0xF03000, 4, GPU, true, GPU},
    {0xF02FFE, 4, TOM, true, GPU},
    {0xF10000, 1, JERRY, false, FLAT},
    {0xF1A200, 2, JERRY, false, FLAT},  // JERRY's register image
    {0xF1FFFF, 1, JERRY, false, FLAT},
    {0xF1FFFF, 2, ONES, false, FLAT},
    {0xF10040, 4, JERRY, true, JERRY},
    {0xF20000, 1, ONES, false, FLAT},
    {0xFFFFFF, 1, ONES, false, FLAT},
    {0xFFFFFE, 2, ONES, false, FLAT},
    {0xFFFFFE, 4, ONES, true, FLAT},    // the low word wraps to $000000
    {0xFF000010, 2, FLAT, false, FLAT}, // address bits above 23 are ignored
};

// The address is cut to 24 bits first; for a split long the low address wraps too, so $FFFFFE + 2
// becomes $000000 and the low word is FlatBE(0, 2).
uint32_t ExpectedRead(const ReadCase &c)
{
    uint32_t p = c.addr & 0xFFFFFF;
    if (!c.split)
        return Expected(c.src, p, c.size);
    return (Expected(c.src, p, 2) << 16) | Expected(c.lo, (p + 2) & 0xFFFFFF, 2);
}

TEST_F(BusTest, M68KReadsDecodeEveryRegion)
{
    for (const ReadCase &c : kM68KReads) {
        SCOPED_TRACE(testing::Message() << std::hex << "addr $" << c.addr << " size " << c.size);
        EXPECT_EQ(M68KRead(c.addr, c.size), ExpectedRead(c));
    }
}

// Besides matching values, m68kBusNoCharge must be back at zero after each read, so the
// disassembler leaves no bus state behind.
TEST_F(BusTest, DisassemblerReadsSeeTheSameValues)
{
    for (const ReadCase &c : kM68KReads) {
        SCOPED_TRACE(testing::Message() << std::hex << "addr $" << c.addr << " size " << c.size);
        EXPECT_EQ(M68KReadDisasm(c.addr, c.size), ExpectedRead(c));
        EXPECT_EQ(m68kBusNoCharge, 0u);
    }
}

// A word at the last byte of the TOM, JERRY or BUTCH window reads as all ones, and the requester
// recorders keep their sentinel, so the device handlers were never called for those accesses,
// including the write.
TEST_F(BusTest, WordsThatDoNotFitNeverReachTheDevice)
{
    const uint32_t untouched = 0xEE;
    tomLastRequester = jerryLastRequester = cdromLastRequester = untouched;
    EXPECT_EQ(m68k_read_memory_16(0xF0FFFF), 0xFFFFu);
    EXPECT_EQ(m68k_read_memory_16(0xF1FFFF), 0xFFFFu);
    EXPECT_EQ(m68k_read_memory_16(0xDFFFFF), 0xFFFFu);
    m68k_write_memory_16(0xDFFFFF, 0x1234);
    EXPECT_EQ(tomLastRequester, untouched);
    EXPECT_EQ(jerryLastRequester, untouched);
    EXPECT_EQ(cdromLastRequester, untouched);
}

// The high word comes from the last two RAM bytes; the low word is $200000, which the 68000 sees
// as unmapped, so it reads 0xFFFF.
TEST_F(BusTest, SplitLongReadAtEndOfRam)
{
    jagMemSpace[0x1FFFFE] = 0xAB;
    jagMemSpace[0x1FFFFF] = 0xCD;
    EXPECT_EQ(m68k_read_memory_32(0x1FFFFE), 0xABCDFFFFu);
    // The in-long flag raised for the two halves must be cleared once the split read is done.
    EXPECT_EQ(m68kInLongRead, 0u);
}

// ---------------------------------------------------------------------------
// Writes: every byte of the machine's arrays is compared before and after, so
// a write that lands anywhere else than expected shows.

enum Dest { NONE, DFLAT, DTOM, DJERRY, DDSP, DGPU };

struct WriteCase
{
    uint32_t addr;
    int size;
    Dest dest;
    int bytes;  // how many bytes of the value (from the top) land at the address
};

// Copies every machine array when constructed; a test then applies the expected changes to the
// copy and compares it against the live arrays.
struct Snapshot
{
    std::vector<uint8_t> flat, tom, jerry, dsp, gpu;
    Snapshot()
        : flat(jagMemSpace, jagMemSpace + JAG_MEMSPACE_SIZE), tom(tomRam8, tomRam8 + TOM_RAM_SIZE),
          jerry(jerry_ram_8, jerry_ram_8 + JERRY_RAM_SIZE), dsp(dsp_ram_8, dsp_ram_8 + DSP_RAM_SIZE),
          gpu(gpu_ram_8, gpu_ram_8 + GPU_RAM_SIZE)
    {
    }
};

// Writes the top `bytes` bytes of a `size`-byte value in big-endian order; e.g. size 4, bytes 2,
// value 0xC3A55A3C puts 0xC3 at addr and 0xA5 at addr + 1. The flat image is indexed unmasked, so
// the caller passes an address already cut to 24 bits.
void ApplyExpected(Snapshot &s, Dest dest, uint32_t addr, int size, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; i++) {
        uint8_t b = (uint8_t)(value >> (8 * (size - 1 - i)));
        uint32_t a = addr + i;
        if (dest == DFLAT)
            s.flat[a] = b;
        else if (dest == DTOM)
            s.tom[a & 0x3FFF] = b;
        else if (dest == DJERRY)
            s.jerry[a & 0xFFFF] = b;
        else if (dest == DDSP)
            s.dsp[(a - 0xF1B000) & 0x1FFF] = b;
        else if (dest == DGPU)
            s.gpu[(a - 0xF03000) & 0xFFF] = b;
    }
}

void ExpectArraysEqual(const Snapshot &want)
{
    EXPECT_EQ(memcmp(want.flat.data(), jagMemSpace, JAG_MEMSPACE_SIZE), 0) << "flat image differs";
    EXPECT_EQ(memcmp(want.tom.data(), tomRam8, TOM_RAM_SIZE), 0) << "TOM image differs";
    EXPECT_EQ(memcmp(want.jerry.data(), jerry_ram_8, JERRY_RAM_SIZE), 0) << "JERRY image differs";
    EXPECT_EQ(memcmp(want.dsp.data(), dsp_ram_8, DSP_RAM_SIZE), 0) << "DSP RAM differs";
    EXPECT_EQ(memcmp(want.gpu.data(), gpu_ram_8, GPU_RAM_SIZE), 0) << "GPU RAM differs";
}

// Rows whose dest is NONE expect no array to change; the RISC RAM rows assume the latch is empty
// before each row.
const WriteCase kM68KWrites[] = {
    {0x000100, 1, DFLAT, 1},
    {0x000101, 2, DFLAT, 2},
    {0x000100, 4, DFLAT, 4},
    {0x1FFFFF, 1, DFLAT, 1},
    {0x1FFFFE, 2, DFLAT, 2},
    {0x1FFFFF, 2, NONE, 0},     // a word must fit in RAM
    {0x1FFFFC, 4, DFLAT, 4},
    {0x1FFFFE, 4, DFLAT, 2},    // split: the high word lands, the low word is dropped
    {0x200000, 1, NONE, 0},
    {0x200000, 2, NONE, 0},
    {0x7FFFFC, 4, NONE, 0},
    {0x800000, 1, NONE, 0},     // cartridge without a writable device
    {0x900000, 2, NONE, 0},
    {0xDFFEFC, 4, NONE, 0},
    {0xDFFF00, 2, NONE, 0},     // BUTCH (its registers are not in the snapshot)
    {0xE00000, 1, NONE, 0},     // boot ROM
    {0xE3FFFE, 2, NONE, 0},
    {0xE00000, 4, NONE, 0},
    {0xEFFFFC, 4, NONE, 0},
    {0xF00100, 1, DTOM, 1},
    {0xF00100, 2, DTOM, 2},
    {0xF00100, 4, DTOM, 4},
    {0xF03000, 1, DGPU, 1},     // a byte into GPU RAM goes straight to the GPU
    {0xF02FFF, 2, DTOM, 2},     // straddles GPU RAM: written at once, no latch
    {0xF03000, 2, NONE, 0},     // a high word is held by the latch
    {0xF03002, 2, DGPU, 2},     // a low word with nothing held is written alone
    {0xF03000, 4, DGPU, 4},     // a long is written whole
    {0xF10100, 1, DJERRY, 1},
    {0xF10100, 2, DJERRY, 2},
    {0xF1B000, 1, DDSP, 1},     // JERRY hands the DSP's RAM to the DSP
    {0xF1AFFF, 2, DJERRY, 2},
    {0xF1B000, 2, NONE, 0},
    {0xF1B000, 4, DDSP, 4},
    {0xF20000, 4, NONE, 0},
    {0xFFFFFF, 1, NONE, 0},
    {0xFF000100, 2, DFLAT, 2},  // address bits above 23 are ignored
};

// The latch is emptied before each row so a word held by the previous row cannot be committed by
// this one.
TEST_F(BusTest, M68KWritesDecodeEveryRegion)
{
    const uint32_t value = 0xC3A55A3C;
    for (const WriteCase &c : kM68KWrites) {
        SCOPED_TRACE(testing::Message() << std::hex << "addr $" << c.addr << " size " << c.size);
        M68KResetRiscWordLatch();
        Snapshot want;
        uint32_t v = value & Ones(c.size);
        // The expected address is cut to 24 bits to match the row with the high address byte set.
        ApplyExpected(want, c.dest, c.addr & 0xFFFFFF, c.size, c.bytes, v);
        M68KWrite(c.addr, c.size, v);
        ExpectArraysEqual(want);
        // Both flags must be zero after each write, including the split long at $1FFFFE.
        EXPECT_EQ(m68kInLongWrite, 0u);
        EXPECT_EQ(m68kBusNoCharge, 0u);
    }
}

// ---------------------------------------------------------------------------
// Other bus masters.

struct JagReadCase
{
    uint32_t addr;
    int size;
    Src src;
    // For RAM this is the address reduced into the 2 MB of RAM; for the other regions it is the
    // address itself, and it is unused for ONES.
    uint32_t srcAddr;  // where the bytes come from (RAM mirror)
};

// Unlike the 68000, these masters see RAM mirrored below $800000 (e.g. $5FFFF0 reads $1FFFF0), a
// long near the end of RAM or of a mirror runs on into the spare bytes after RAM instead of
// wrapping, and a cartridge word may cross the end of its window.
const JagReadCase kJagReads[] = {
    {0x000010, 1, FLAT, 0x000010},
    {0x000010, 4, FLAT, 0x000010},
    {0x200010, 2, FLAT, 0x000010},   // RAM mirrored every 2 MB
    {0x7FFFFF, 1, FLAT, 0x1FFFFF},
    {0x5FFFF0, 4, FLAT, 0x1FFFF0},
    {0x1FFFFE, 4, FLAT, 0x1FFFFE},   // runs on into the spare bytes after RAM
    {0x3FFFFD, 4, FLAT, 0x1FFFFD},
    {0x800000, 4, FLAT, 0x800000},   // cartridge, no Memory Track decode
    {0xDFFEFE, 2, FLAT, 0xDFFEFE},
    {0xDFFEFF, 2, FLAT, 0xDFFEFF},   // a cartridge word running past the window
    {0xDFFF00, 1, BUTCH, 0xDFFF00},  // BUTCH
    {0xDFFF00, 2, BUTCH, 0xDFFF00},
    {0xDFFF00, 4, BUTCH, 0xDFFF00},
    {0xDFFFFF, 2, ONES, 0},
    {0xE00000, 2, FLAT, 0xE00000},   // boot ROM
    {0xE00000, 4, FLAT, 0xE00000},
    {0xE3FFFF, 1, FLAT, 0xE3FFFF},
    {0xE40000, 1, ONES, 0},
    {0xEFFFFC, 4, ONES, 0},
    {0xF01100, 2, TOM, 0xF01100},    // TOM's line buffers read back as stored
    {0xF01100, 4, TOM, 0xF01100},
    {0xF10100, 2, JERRY, 0xF10100},
    {0xF1B000, 4, DSP, 0xF1B000},
    {0xF20000, 2, ONES, 0},
    {0xF20000, 4, ONES, 0},
    {0xFFFFFF, 1, ONES, 0},
};

// Requester ids 0 through 9 are all expected to see the same map.
TEST_F(BusTest, OtherMastersReadEveryRegionForEveryRequester)
{
    for (uint32_t who = 0; who <= 9; who++) {
        for (const JagReadCase &c : kJagReads) {
            SCOPED_TRACE(testing::Message() << std::hex << "who " << who << " addr $" << c.addr << " size " << c.size);
            EXPECT_EQ(JagRead(c.addr, c.size, who), Expected(c.src, c.srcAddr, c.size));
        }
    }
}

// The $1FFFFE long lands all four bytes, two of them in the spare bytes after RAM; $F0B004 folds
// into GPU RAM at index (0xF0B004 - 0xF03000) & 0xFFF = 4, while a 68000 read at $F0B000 goes to
// TOM instead.
const WriteCase kJagWrites[] = {
    {0x000100, 1, DFLAT, 1},
    {0x000100, 2, DFLAT, 2},
    {0x000100, 4, DFLAT, 4},
    {0x1FFFFF, 2, NONE, 0},     // a word must fit in RAM
    {0x1FFFFE, 4, DFLAT, 4},    // two bytes land in the spare bytes after RAM
    {0x200000, 1, NONE, 0},     // the mirror is read-only
    {0x200100, 2, NONE, 0},
    {0x7FFFFC, 4, NONE, 0},
    {0x800000, 4, NONE, 0},
    {0xDFFF00, 4, NONE, 0},
    {0xE00000, 1, NONE, 0},
    {0xE00000, 4, NONE, 0},
    {0xF00100, 1, DTOM, 1},
    {0xF00100, 4, DTOM, 4},
    {0xF03000, 2, DGPU, 2},     // no latch for these masters
    {0xF0B004, 2, DGPU, 2},     // writes fold the mirror
    {0xF10100, 2, DJERRY, 2},
    {0xF1B000, 4, DDSP, 4},
    {0xF20000, 4, NONE, 0},
    {0xFFFFFC, 4, NONE, 0},
};

TEST_F(BusTest, OtherMastersWriteEveryRegion)
{
    const uint32_t value = 0x5AC33CA5;
    // A subset of the requester ids is enough here because each row compares every array after the
    // write.
    for (uint32_t who : {0u, 2u, 3u, 7u, 8u, 9u}) {
        for (const WriteCase &c : kJagWrites) {
            SCOPED_TRACE(testing::Message() << std::hex << "who " << who << " addr $" << c.addr << " size " << c.size);
            Snapshot want;
            uint32_t v = value & Ones(c.size);
            ApplyExpected(want, c.dest, c.addr, c.size, c.bytes, v);
            JagWrite(c.addr, c.size, v, who);
            ExpectArraysEqual(want);
        }
    }
}

// Bytes written past the end of RAM are readable back by the writer, but the 68000 sees $200000 as
// unmapped, and the other masters read the mirror of $000000 there.
TEST_F(BusTest, SpareBytesAfterRamAreNotVisibleOnTheBus)
{
    JaguarWriteLong(0x1FFFFE, 0x11223344, WHO_GPU);
    EXPECT_EQ(JaguarReadWord(0x1FFFFE, WHO_GPU), 0x1122);
    EXPECT_EQ(m68k_read_memory_16(0x200000), 0xFFFFu);
    // The other masters read the mirror of $000000 there, not the spare bytes.
    EXPECT_EQ(JaguarReadWord(0x200000, WHO_GPU), FlatBE(0x000000, 2));
}

// A long read at $F00010 goes to TOM as two halves; the recorder holds the id from the last one.
TEST_F(BusTest, RequesterIdIsPassedToTomJerryAndButch)
{
    for (uint32_t who = 0; who <= 9; who++) {
        SCOPED_TRACE(testing::Message() << "who " << who);
        tomLastRequester = jerryLastRequester = cdromLastRequester = 0xFF;
        JaguarReadByte(0xF00010, who);
        EXPECT_EQ(tomLastRequester, who);
        JaguarReadWord(0xF10010, who);
        EXPECT_EQ(jerryLastRequester, who);
        JaguarReadWord(0xDFFF00, who);
        EXPECT_EQ(cdromLastRequester, who);

        tomLastRequester = jerryLastRequester = cdromLastRequester = 0xFF;
        JaguarWriteWord(0xF00010, 1, who);
        EXPECT_EQ(tomLastRequester, who);
        JaguarWriteByte(0xF10010, 1, who);
        EXPECT_EQ(jerryLastRequester, who);
        JaguarWriteByte(0xDFFF01, 1, who);
        EXPECT_EQ(cdromLastRequester, who);

        tomLastRequester = 0xFF;
        JaguarReadLong(0xF00010, who);  // both halves
        EXPECT_EQ(tomLastRequester, who);
    }
}

// Every 68000 access passes WHO_M68K except a byte read from BUTCH, which is expected to arrive as
// WHO_UNKNOWN.
TEST_F(BusTest, M68KPassesItsIdExceptForButchByteReads)
{
    struct Case { void (*access)(); uint32_t *recorder; uint32_t who; };
    const Case cases[] = {
        {[] { m68k_read_memory_8(0xDFFF01); }, &cdromLastRequester, WHO_UNKNOWN},
        {[] { m68k_read_memory_16(0xDFFF00); }, &cdromLastRequester, WHO_M68K},
        {[] { m68k_write_memory_8(0xDFFF01, 0); }, &cdromLastRequester, WHO_M68K},
        {[] { m68k_write_memory_16(0xDFFF00, 0); }, &cdromLastRequester, WHO_M68K},
        {[] { m68k_read_memory_8(0xF00010); }, &tomLastRequester, WHO_M68K},
        {[] { m68k_write_memory_16(0xF00010, 0); }, &tomLastRequester, WHO_M68K},
        {[] { m68k_read_memory_16(0xF10010); }, &jerryLastRequester, WHO_M68K},
        {[] { m68k_write_memory_8(0xF10010, 0); }, &jerryLastRequester, WHO_M68K},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        *cases[i].recorder = 0xFF;
        cases[i].access();
        EXPECT_EQ(*cases[i].recorder, cases[i].who);
    }
}

// The snapshot is taken before any write, so no size, address or master may change any array.
TEST_F(BusTest, BootRomIsReadOnlyForEveryMaster)
{
    Snapshot want;
    for (uint32_t a : {0xE00000u, 0xE00402u, 0xE3FFFCu}) {
        for (int size : {1, 2, 4}) {
            M68KWrite(a, size, 0x12345678);
            for (uint32_t who = 0; who <= 9; who++)
                JagWrite(a, size, 0x12345678, who);
        }
    }
    ExpectArraysEqual(want);
}

// ---------------------------------------------------------------------------
// RISC word latch.

uint16_t GpuWord(uint32_t a) { return (uint16_t)((gpu_ram_8[(a - 0xF03000) & 0xFFF] << 8) | gpu_ram_8[(a + 1 - 0xF03000) & 0xFFF]); }
// Reads a big-endian word straight from DSP RAM, with the index wrapping inside the 8 KB RAM; the
// test compares it with what the bus does.
uint16_t DspWord(uint32_t a) { return (uint16_t)((dsp_ram_8[(a - 0xF1B000) & 0x1FFF] << 8) | dsp_ram_8[(a + 1 - 0xF1B000) & 0x1FFF]); }

// A 68000 word write to the high word of a long in GPU or DSP RAM is held and not written; the
// write to the address + 2 then commits both words and empties the latch (0xFFFFFFFF).
TEST_F(BusTest, LatchWritesTheHighWordWhenTheLowWordArrives)
{
    struct Ram { uint32_t base; uint16_t (*word)(uint32_t); };
    for (const Ram &r : {Ram{0xF03100, GpuWord}, Ram{0xF1B100, DspWord}}) {
        SCOPED_TRACE(testing::Message() << std::hex << r.base);
        uint16_t old0 = r.word(r.base);
        m68k_write_memory_16(r.base, 0x1234);
        EXPECT_EQ(r.word(r.base), old0);
        EXPECT_EQ(m68k_read_memory_16(r.base), old0);  // reads bypass the latch
        EXPECT_EQ(m68kRiscLatchAddr, r.base);
        m68k_write_memory_16(r.base + 2, 0x5678);
        EXPECT_EQ(r.word(r.base), 0x1234);
        EXPECT_EQ(r.word(r.base + 2), 0x5678);
        EXPECT_EQ(m68k_read_memory_32(r.base), 0x12345678u);
        EXPECT_EQ(m68kRiscLatchAddr, 0xFFFFFFFFu);
    }
}

// Each case runs its steps from freshly patterned GPU RAM and lists the words that must have
// landed; words not listed must be unchanged.
TEST_F(BusTest, LatchSequences)
{
    struct Step { char op; uint32_t addr; uint16_t value; };  // 'w' word write, 'b' byte write, 'r' latch reset
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        std::vector<std::pair<uint32_t, uint16_t>> written;  // words expected in the GPU's RAM
        uint32_t heldAfter;
    };
    // In the second-high-word case, $F03204 replaces $F03200 in the latch, so 0x1111 is never
    // written; $F03202 does not match the held word and is written alone; $F03206 then commits the
    // held $F03204 with it.
    const Case cases[] = {
        {"low word alone", {{'w', 0xF03202, 0xAAAA}}, {{0xF03202, 0xAAAA}}, 0xFFFFFFFF},
        {"non-matching low word leaves the held word",
         {{'w', 0xF03200, 0x1111}, {'w', 0xF03206, 0x2222}},
         {{0xF03206, 0x2222}}, 0xF03200},
        {"held word then its low word after another low word",
         {{'w', 0xF03200, 0x1111}, {'w', 0xF03206, 0x2222}, {'w', 0xF03202, 0x3333}},
         {{0xF03206, 0x2222}, {0xF03200, 0x1111}, {0xF03202, 0x3333}}, 0xFFFFFFFF},
        {"a second high word replaces the first",
         {{'w', 0xF03200, 0x1111}, {'w', 0xF03204, 0x4444}, {'w', 0xF03202, 0x3333}, {'w', 0xF03206, 0x5555}},
         {{0xF03202, 0x3333}, {0xF03204, 0x4444}, {0xF03206, 0x5555}}, 0xFFFFFFFF},
        {"reset drops the held word",
         {{'w', 0xF03200, 0x1111}, {'r', 0, 0}, {'w', 0xF03202, 0x3333}},
         {{0xF03202, 0x3333}}, 0xFFFFFFFF},
        {"byte writes bypass the latch",
         {{'w', 0xF03200, 0x1111}, {'b', 0xF03201, 0x77}},
         {{0xF03200, (uint16_t)((GpuPattern(0x200) << 8) | 0x77)}}, 0xF03200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases changed GPU RAM, so it is restored before each case.
        for (uint32_t i = 0; i < GPU_RAM_SIZE; i++)
            gpu_ram_8[i] = GpuPattern(i);
        M68KResetRiscWordLatch();
        for (const Step &s : c.steps) {
            if (s.op == 'w')
                m68k_write_memory_16(s.addr, s.value);
            else if (s.op == 'b')
                m68k_write_memory_8(s.addr, s.value);
            else
                M68KResetRiscWordLatch();
        }
        std::vector<uint8_t> want(GPU_RAM_SIZE);
        for (uint32_t i = 0; i < GPU_RAM_SIZE; i++)
            want[i] = GpuPattern(i);
        // Entries are applied in order, so a later word at the same address wins.
        for (auto [a, v] : c.written) {
            want[(a - 0xF03000) & 0xFFF] = v >> 8;
            want[(a + 1 - 0xF03000) & 0xFFF] = v & 0xFF;
        }
        EXPECT_EQ(memcmp(want.data(), gpu_ram_8, GPU_RAM_SIZE), 0);
        EXPECT_EQ(m68kRiscLatchAddr, c.heldAfter);
    }
}

// A 68000 long write to RISC RAM writes both words at once, catches the GPU up once and leaves a
// word held at another address untouched.
TEST_F(BusTest, LongWriteToRiscRamIsDirectWithOneCatchUp)
{
    m68k_write_memory_16(0xF03400, 0x9999);  // something held elsewhere
    gpuSyncToM68KCalls = 0;
    m68k_write_memory_32(0xF03000, 0xDEADBEEF);
    EXPECT_EQ(GpuWord(0xF03000), 0xDEAD);
    EXPECT_EQ(GpuWord(0xF03002), 0xBEEF);
    EXPECT_EQ(gpuSyncToM68KCalls, 1u);
    EXPECT_EQ(m68kRiscLatchAddr, 0xF03400u);  // untouched

    m68k_write_memory_32(0xF1B004, 0xCAFEF00D);
    EXPECT_EQ(DspWord(0xF1B004), 0xCAFE);
    EXPECT_EQ(DspWord(0xF1B006), 0xF00D);
    // This count relies on SetUp zeroing it and on the GPU writes above not catching up the DSP.
    EXPECT_EQ(dspSyncToM68KCalls, 1u);
}

// ---------------------------------------------------------------------------
// Catch-up of the GPU and DSP before the 68000 touches their RAM.

struct CatchUpCase
{
    uint32_t addr;
    int size;
    // How many times each RISC is expected to be caught up by a single access.
    uint32_t gpu, dsp;
};

// Catch-up happens when any byte of the access lies in GPU RAM $F03000–$F03FFF or DSP RAM
// $F1B000–$F1CFFF; e.g. a long at $F02FFD covers $F03000 and syncs the GPU once, while a long at
// $F02FFC ends at $F02FFF and does not.
const CatchUpCase kCatchUps[] = {
    {0xF03000, 1, 1, 0}, {0xF02FFF, 1, 0, 0}, {0xF02FFF, 2, 1, 0}, {0xF02FFE, 2, 0, 0},
    {0xF02FFD, 4, 1, 0}, {0xF02FFC, 4, 0, 0}, {0xF03FFF, 1, 1, 0}, {0xF03FFE, 4, 1, 0},
    {0xF04000, 1, 0, 0}, {0xF03000, 4, 1, 0},
    {0xF1B000, 1, 0, 1}, {0xF1AFFF, 1, 0, 0}, {0xF1AFFF, 2, 0, 1}, {0xF1AFFE, 2, 0, 0},
    {0xF1AFFD, 4, 0, 1}, {0xF1AFFC, 4, 0, 0}, {0xF1CFFF, 1, 0, 1}, {0xF1D000, 2, 0, 0},
    {0xF1C000, 4, 0, 1},
    {0xF00000, 2, 0, 0}, {0xF02100, 4, 0, 0}, {0xF10000, 2, 0, 0}, {0xF1A100, 4, 0, 0},
    {0x001000, 4, 0, 0},
};

// Counters are zeroed per row so a sync from one access cannot count for another.
TEST_F(BusTest, CatchUpOnlyForAccessesTouchingRiscRam)
{
    for (bool write : {false, true}) {
        for (const CatchUpCase &c : kCatchUps) {
            SCOPED_TRACE(testing::Message() << std::hex << (write ? "write $" : "read $") << c.addr << " size " << c.size);
            gpuSyncToM68KCalls = dspSyncToM68KCalls = 0;
            if (write)
                M68KWrite(c.addr, c.size, 0);
            else
                M68KRead(c.addr, c.size);
            EXPECT_EQ(gpuSyncToM68KCalls, c.gpu);
            EXPECT_EQ(dspSyncToM68KCalls, c.dsp);
        }
    }
}

// Counters are checked only once at the end, so any sync from any of these accesses would make
// them nonzero.
TEST_F(BusTest, DisassemblerAndOtherMastersNeverCatchUp)
{
    for (const CatchUpCase &c : kCatchUps) {
        M68KReadDisasm(c.addr, c.size);
        JagRead(c.addr, c.size, WHO_BLITTER);
        JagWrite(c.addr, c.size, 0, WHO_BLITTER);
    }
    EXPECT_EQ(gpuSyncToM68KCalls, 0u);
    EXPECT_EQ(dspSyncToM68KCalls, 0u);
}

// ---------------------------------------------------------------------------
// Cartridges.

class GameDriveTest : public BusTest
{
protected:
    // Bytes of 0xCC on each side of the image; GuardsIntact reports any write that escapes the 16
    // MB.
    static constexpr uint32_t kGuard = 4096;
    std::vector<uint8_t> image;  // guard, 16 MB image, guard

    // Each image byte holds its bank in the high nibble and its low address nibble below, e.g.
    // bank 3, offset 0xFFFFF holds 0x3F. The pages map the 1 MB windows from $800000 upward to
    // banks 3, 7, 0, 1, 2 and 15.
    void SetUp() override
    {
        BusTest::SetUp();
        image.assign(JGD_IMAGE_SIZE + 2 * kGuard, 0xCC);
        for (uint32_t i = 0; i < JGD_IMAGE_SIZE; i++)
            image[kGuard + i] = (uint8_t)((i >> 20) * 16 + (i & 0x0F));  // bank number in the high nibble
        jgdROM = image.data() + kGuard;
        jgdActive = 1;
        const uint8_t pages[6] = {3, 7, 0, 1, 2, 15};
        memcpy(jgdPage, pages, 6);
    }

    // Reads the image directly, bypassing the bus, to check what the decode read or wrote.
    uint8_t Bank(uint32_t bank, uint32_t offset) { return jgdROM[bank * 0x100000 + offset]; }

    bool GuardsIntact()
    {
        for (uint32_t i = 0; i < kGuard; i++)
            if (image[i] != 0xCC || image[kGuard + JGD_IMAGE_SIZE + i] != 0xCC)
                return false;
        return true;
    }
};

// $8FFFFF is the last byte of the page-3 window, so a word there pairs Bank(3, 0xFFFFF) = 0x3F
// with Bank(7, 0) = 0x70, giving 0x3F70 for both the 68000 and the GPU.
TEST_F(GameDriveTest, WordStraddlingABankTakesTheNextBank)
{
    uint16_t want = (uint16_t)((Bank(3, 0xFFFFF) << 8) | Bank(7, 0));
    EXPECT_EQ(m68k_read_memory_16(0x8FFFFF), want);
    EXPECT_EQ(JaguarReadWord(0x8FFFFF, WHO_GPU), want);
    uint32_t wantLong = ((uint32_t)Bank(3, 0xFFFFE) << 24) | ((uint32_t)Bank(3, 0xFFFFF) << 16) |
                        (Bank(7, 0) << 8) | Bank(7, 1);
    EXPECT_EQ(m68k_read_memory_32(0x8FFFFE), wantLong);
    EXPECT_EQ(JaguarReadLong(0x8FFFFE, WHO_OP), wantLong);
    EXPECT_EQ(m68k_read_memory_8(0xDFFEFF), Bank(15, 0xFFEFF));
}

// With writes disabled the bytes keep their pattern values, 0x3F and 0x70, which differ from the
// written bytes; once enabled, a straddling word lands half in each bank.
TEST_F(GameDriveTest, WritesLandOnlyWhileWritable)
{
    m68k_write_memory_16(0x8FFFFF, 0xA1B2);
    JaguarWriteByte(0x900000, 0x5E, WHO_BLITTER);
    EXPECT_NE(Bank(3, 0xFFFFF), 0xA1);
    EXPECT_NE(Bank(7, 0), 0x5E);

    jgdWriteEnabled = 1;
    m68k_write_memory_16(0x8FFFFF, 0xA1B2);
    EXPECT_EQ(Bank(3, 0xFFFFF), 0xA1);
    EXPECT_EQ(Bank(7, 0), 0xB2);
    JaguarWriteLong(0xA00000, 0x01020304, WHO_BLITTER);
    EXPECT_EQ(Bank(0, 0), 0x01);
    EXPECT_EQ(Bank(0, 3), 0x04);
    // $DFFF00 is BUTCH, so the 68000 splits this long and only the high word reaches the
    // cartridge.
    m68k_write_memory_32(0xDFFEFE, 0xF1F2F3F4);  // high word in the last bank, low word to BUTCH
    EXPECT_EQ(Bank(15, 0xFFEFE), 0xF1);
    EXPECT_EQ(Bank(15, 0xFFEFF), 0xF2);
    EXPECT_TRUE(GuardsIntact());
}

// Page number 0xFF is expected to select bank 15: the final byte read of $800000 returns the 0x77
// just written, and Bank(15, 0) holds it.
TEST_F(GameDriveTest, OutOfRangeBankNumbersStayInsideTheImage)
{
    memset(jgdPage, 0xFF, 6);
    jgdWriteEnabled = 1;
    for (uint32_t a : {0x800000u, 0x8FFFFFu, 0xDFFEFCu, 0xDFFEFEu, 0xDFFEFFu}) {
        for (int size : {1, 2, 4}) {
            M68KRead(a, size);
            JagRead(a, size, WHO_OP);
            M68KWrite(a, size, 0x77777777);
            JagWrite(a, size, 0x77777777, WHO_OP);
        }
    }
    EXPECT_EQ(m68k_read_memory_8(0x800000), 0x77);
    EXPECT_EQ(Bank(15, 0), 0x77);
    EXPECT_TRUE(GuardsIntact());
}

// Big-endian read of the flash array; the offset is not checked, so callers keep it within
// MT_FLASH_SIZE.
uint32_t FlashBE(uint32_t offset, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; i++)
        v = (v << 8) | mtMem[offset + i];
    return v;
}

// Enabled either by insertion or by the main ROM CRC, the flash answers the 68000 from $900000
// through $91FFFF; $800000 and $920000 still read the cartridge image, and other masters always
// do.
TEST_F(BusTest, MemoryTrackAnswersOnlyThe68000)
{
    // Neither inserted nor the Memory Track's own ROM: plain cartridge.
    EXPECT_EQ(m68k_read_memory_16(0x900000), FlatBE(0x900000, 2));
    EXPECT_EQ(m68k_read_memory_32(0x91FFFC), FlatBE(0x91FFFC, 4));

    for (int enable = 0; enable < 2; enable++) {
        SCOPED_TRACE(enable ? "by ROM CRC" : "inserted");
        // Iteration 0 enables by insertion, iteration 1 by CRC, each with the other route off.
        jaguarMemTrackInserted = enable == 0;
        jaguarMainROMCRC32 = enable == 1 ? JAG_MEMTRACK_ROM_CRC32 : 0;
        EXPECT_EQ(m68k_read_memory_8(0x900001), mtMem[1]);
        EXPECT_EQ(m68k_read_memory_16(0x900000), FlashBE(0, 2));
        EXPECT_EQ(m68k_read_memory_32(0x91FFFC), FlashBE(0x1FFFC, 4));
        // Outside the array and its registers: the cartridge image.
        EXPECT_EQ(m68k_read_memory_16(0x800000), FlatBE(0x800000, 2));
        EXPECT_EQ(m68k_read_memory_16(0x920000), FlatBE(0x920000, 2));
        for (uint32_t who : {WHO_GPU, WHO_BLITTER, WHO_OP, WHO_DSP})
            EXPECT_EQ(JaguarReadWord(0x900000, who), FlatBE(0x900000, 2));
    }
}

// Only in-range 68000 writes reach the flash; the GPU write before each must leave it unchanged,
// which relies on the flash pattern differing from the written value, and out-of-range writes are
// dropped, so the arrays stay as snapshotted.
TEST_F(BusTest, MemoryTrackWriteRanges)
{
    jaguarMemTrackInserted = true;
    Snapshot want;  // the Memory Track keeps its own flash; the arrays stay as they are
    // The unlock cycles reach the flash through the bus: program mode.
    M68KWrite(0x815554, 2, 0xAA);
    M68KWrite(0x80AAA8, 1, 0x55);
    M68KWrite(0x815554, 2, 0xA0);
    // The three unlock writes are expected to leave the flash in command 3, which lets the
    // following writes land.
    ASSERT_EQ(mtCommand, 3);
    struct Case { uint32_t addr; int size; bool lands; };
    const Case cases[] = {
        {0x900000, 1, true}, {0x900003, 1, true},  {0x91FFFF, 1, true},  {0x91FFFE, 2, true},
        {0x900010, 2, true}, {0x8FFFFE, 2, false}, {0x920000, 2, false}, {0x920000, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "addr $" << c.addr << " size " << c.size);
        const uint32_t value = c.size == 1 ? 0x3C : 0xC33C;
        if (!c.lands) {
            M68KWrite(c.addr, c.size, value);  // dropped: nothing to compare but the arrays
            continue;
        }
        const uint32_t o = c.addr - 0x900000;
        JagWrite(c.addr, c.size, value, WHO_GPU);  // never the other masters
        EXPECT_NE(FlashBE(o, c.size), value);
        M68KWrite(c.addr, c.size, value);
        EXPECT_EQ(FlashBE(o, c.size), value);
    }
    // A split long write reaches it as two words, high word first.
    m68k_write_memory_32(0x900020, 0x11223344);
    EXPECT_EQ(FlashBE(0x20, 4), 0x11223344u);
    ExpectArraysEqual(want);
}

// ---------------------------------------------------------------------------
// Interrupt acknowledge, vectors, hooks.

TEST_F(BusTest, InterruptAcknowledge)
{
    // Level 2 is raised; acknowledging that level returns vector 64, lowers the request and flags
    // a pending check, while any other level returns 0xFFFFFFFF and leaves the request raised.
    regs.haltedByStop = 0;
    m68k_set_irq(2);
    ASSERT_EQ(IRQLevelToHandle, 2);
    EXPECT_EQ(irq_ack_handler(2), 64u);
    EXPECT_EQ(IRQLevelToHandle, 0);  // the request is lowered
    EXPECT_EQ(checkForIRQToHandle, 1);

    for (int level : {1, 3, 4, 5, 6, 7}) {
        m68k_set_irq(2);
        EXPECT_EQ(irq_ack_handler(level), 0xFFFFFFFFu) << "level " << level;
        EXPECT_EQ(IRQLevelToHandle, 2) << "level " << level;
    }
    // These globals are not reset by SetUp, so they are cleared here for later tests.
    checkForIRQToHandle = 0;
    IRQLevelToHandle = 0;
}

// JaguarGetHandler(n) reads the long at n * 4 through the other masters' decode; a cartridge
// address counts as a valid handler, while a zero vector and an all-ones vector do not.
TEST_F(BusTest, InterruptVectorsAsOtherMastersSeeThem)
{
    const uint8_t handler[4] = {0x00, 0x80, 0x20, 0x00};
    memcpy(jagMemSpace + 64 * 4, handler, 4);
    memset(jagMemSpace + 65 * 4, 0x00, 4);
    memset(jagMemSpace + 66 * 4, 0xFF, 4);
    EXPECT_EQ(JaguarGetHandler(64), 0x00802000u);
    EXPECT_TRUE(JaguarInterruptHandlerIsValid(64));
    EXPECT_FALSE(JaguarInterruptHandlerIsValid(65));
    EXPECT_FALSE(JaguarInterruptHandlerIsValid(66));
    // Vectors beyond RAM: the mirror below $800000, the bus above.
    EXPECT_EQ(JaguarGetHandler(0x80000 + 64), 0x00802000u);  // $200100
    // Vector 0x200000 sits at $800000, the start of the cartridge.
    EXPECT_EQ(JaguarGetHandler(0x200000), FlatBE(0x800000, 4));
    EXPECT_EQ(JaguarGetHandler(0x3C8000), 0xFFFFFFFFu);       // $F20000
    // 0xFFFFFFFF * 4 wraps in 32 bits to 0xFFFFFFFC, which is cut to $FFFFFC, where nothing
    // answers.
    EXPECT_EQ(JaguarGetHandler(0xFFFFFFFF), 0xFFFFFFFFu);     // $FFFFFC
    EXPECT_FALSE(JaguarInterruptHandlerIsValid(0x3C8000));
}

// A 68000 write to RAM is snooped when any of its bytes lies from pc − 16 through pc + 15; e.g. at
// pc $1000 a byte at $0FEF is outside, but a word there covers $0FF0 and is snooped, and a long at
// $100E covers $100E..$1011 and is snooped.
TEST_F(BusTest, PrefetchSnoopWindowAroundPc)
{
    struct Case { uint32_t pc, addr; int size; bool snooped; };
    const Case cases[] = {
        {0x1000, 0x0FF0, 1, true},  {0x1000, 0x0FEF, 1, false}, {0x1000, 0x0FEF, 2, true},
        {0x1000, 0x0FEC, 4, false}, {0x1000, 0x0FED, 4, true},  {0x1000, 0x100F, 1, true},
        {0x1000, 0x1010, 1, false}, {0x1000, 0x1010, 2, false}, {0x1000, 0x100E, 4, true},
        {0x1000, 0x1000, 2, true},  {0x0004, 0x0000, 4, true},  {0x0004, 0x0014, 2, false},
        {0x1FFFF8, 0x1FFFFC, 4, true},
        {0x800010, 0x800010, 2, false},  // outside RAM nothing is snooped
        {0xF03000, 0xF03000, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "pc $" << c.pc << " addr $" << c.addr << " size " << c.size);
        regs.pc = c.pc;
        m68kPrefetchSnoopCalls = 0;
        M68KWrite(c.addr, c.size, 0x4E714E71);
        EXPECT_EQ(m68kPrefetchSnoopCalls, c.snooped ? 1u : 0u);
        JagWrite(c.addr, c.size, 0x4E714E71, WHO_GPU);  // other masters never snoop
        EXPECT_EQ(m68kPrefetchSnoopCalls, c.snooped ? 1u : 0u);
    }
}

// The hook runs only while blitMemoMode is set. The 68000 reports only RAM writes, with the
// address cut to 24 bits, and a split long at $1FFFFE reports only its RAM high word. Other
// masters report at other addresses too: a long to TOM arrives as two word calls ending at
// $F00102, a word at $400000 makes one call, and a long there is expected to make none.
TEST_F(BusTest, BlitMemoWriteHook)
{
    struct Case { void (*write)(); uint32_t calls; BlitMemoCall last; };
    const Case cases[] = {
        {[] { m68k_write_memory_8(0x001001, 0x12); }, 1, {0x001001, 1, 0x12}},
        {[] { m68k_write_memory_16(0xFF001002, 0x1234); }, 1, {0x001002, 2, 0x1234}},
        {[] { m68k_write_memory_32(0x001004, 0x12345678); }, 1, {0x001004, 4, 0x12345678}},
        {[] { m68k_write_memory_16(0xF00100, 0x1234); }, 0, {}},  // the 68000 hooks only RAM
        {[] { m68k_write_memory_32(0x1FFFFE, 0xAABBCCDD); }, 1, {0x1FFFFE, 2, 0xAABB}},
        {[] { JaguarWriteByte(0xF00100, 0x12, WHO_GPU); }, 1, {0xF00100, 1, 0x12}},  // any address
        {[] { JaguarWriteWord(0x400000, 0x1234, WHO_BLITTER); }, 1, {0x400000, 2, 0x1234}},
        {[] { JaguarWriteLong(0x000100, 0x12345678, WHO_BLITTER); }, 1, {0x000100, 4, 0x12345678}},
        {[] { JaguarWriteLong(0xF00100, 0x12345678, WHO_BLITTER); }, 2, {0xF00102, 2, 0x5678}},
        {[] { JaguarWriteLong(0x400000, 0x12345678, WHO_BLITTER); }, 0, {}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        blitMemoMode = 0;
        blitMemoWriteHookCalls = 0;
        cases[i].write();
        EXPECT_EQ(blitMemoWriteHookCalls, 0u);
        blitMemoMode = 1;
        cases[i].write();
        EXPECT_EQ(blitMemoWriteHookCalls, cases[i].calls);
        if (cases[i].calls) {
            EXPECT_EQ(blitMemoLastWrite.address, cases[i].last.address);
            EXPECT_EQ(blitMemoLastWrite.size, cases[i].last.size);
            EXPECT_EQ(blitMemoLastWrite.value, cases[i].last.value);
        }
    }
}

// Reads are noted only while blitMemoRecording is set and only for the other masters and
// JaguarGetHandler; the address is reported as issued ($200100 is not reduced to $000100), and a
// cartridge long arrives as two word notes ending at $F00102's counterpart $800102.
TEST_F(BusTest, BlitMemoNoteRead)
{
    struct Case { void (*read)(); uint32_t calls; uint32_t addr, size; };
    const Case cases[] = {
        {[] { JaguarReadByte(0xF00101, WHO_BLITTER); }, 1, 0xF00101, 1},
        {[] { JaguarReadWord(0x200100, WHO_BLITTER); }, 1, 0x200100, 2},
        {[] { JaguarReadLong(0x000100, WHO_BLITTER); }, 1, 0x000100, 4},
        {[] { JaguarReadLong(0x800100, WHO_BLITTER); }, 2, 0x800102, 2},
        {[] { JaguarGetHandler(64); }, 1, 0x000100, 4},
        {[] { m68k_read_memory_32(0x000100); }, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        blitMemoRecording = 0;
        blitMemoNoteReadCalls = 0;
        cases[i].read();
        EXPECT_EQ(blitMemoNoteReadCalls, 0u);
        blitMemoRecording = 1;
        cases[i].read();
        EXPECT_EQ(blitMemoNoteReadCalls, cases[i].calls);
        if (cases[i].calls) {
            EXPECT_EQ(blitMemoLastRead.address, cases[i].addr);
            EXPECT_EQ(blitMemoLastRead.size, cases[i].size);
        }
    }
}

// The watchpoint sees every 68000 access, each half of a long that goes out
// as two word accesses, and the disassembler's reads; other bus masters pass
// unseen. A hit records the access and halts the 68000 before its next
// instruction, reporting the watch address.
TEST_F(BusTest, WatchpointSeesEveryAccessAndEachHalfOfASplitLong)
{
    struct Case
    {
        const char *name;
        void (*access)();
        uint32_t watch, length, kind;
        uint32_t hitAddr, hitKind;  // hitKind 0: no hit
    };
    // Going by these rows, kind 1 matches writes, kind 2 reads and kind 3 both; the hit address is
    // where the access or its half started, e.g. a word write at $10 over a watch at $11 reports
    // $10.
    const Case cases[] = {
        {"byte read, top address byte ignored", [] { m68k_read_memory_8(0xFF000010); }, 0x10, 1, 2, 0x10, 2},
        {"byte read, writes watched", [] { m68k_read_memory_8(0x000010); }, 0x10, 1, 1, 0, 0},
        {"word write over the watched byte", [] { m68k_write_memory_16(0x000010, 0); }, 0x11, 1, 1, 0x10, 1},
        {"byte write just before the range", [] { m68k_write_memory_8(0x000FFF, 0); }, 0x1000, 2, 3, 0, 0},
        {"long read, last byte", [] { m68k_read_memory_32(0x000010); }, 0x13, 1, 2, 0x10, 2},
        {"split long read, second half", [] { m68k_read_memory_32(0xF00010); }, 0xF00012, 2, 2, 0xF00012, 2},
        {"split long write, second half", [] { m68k_write_memory_32(0x01E00000, 0); }, 0xE00002, 1, 1, 0xE00002, 1},
        {"disassembler read", [] { m68k_read_disassembler_16(0x000020); }, 0x21, 1, 2, 0x20, 2},
        {"GPU read", [] { JaguarReadWord(0x000020, WHO_GPU); }, 0x20, 2, 3, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case closes the target and attaches a new recording host, so only this case's
        // watchpoint is set and only its halt is recorded.
        GDBTargetClose();
        debughost::RecordingHost host;
        host.Attach();
        ASSERT_EQ(GDBTargetWatchSet(c.watch, c.length, c.kind), 0);
        ASSERT_TRUE(bpmActive);
        bpmActive = false;  // the bus functions look only while it is set
        c.access();
        EXPECT_EQ(gdbWatchHitKind, 0u);
        bpmActive = true;
        c.access();
        EXPECT_EQ(gdbWatchHitKind, c.hitKind);
        if (c.hitKind) {
            EXPECT_EQ(gdbWatchHitAddr, c.hitAddr);
        }
        EXPECT_TRUE(host.calls.empty()) << "no halt inside the access";
        M68KInstructionHook();  // before the 68000's next instruction
        if (!c.hitKind) {
            EXPECT_TRUE(host.calls.empty());
            continue;
        }
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0].target, 0);
        // The halt reports the watch address as its pc, not the address of the access.
        EXPECT_EQ(host.calls[0].pc, c.watch);
        EXPECT_EQ(host.calls[0].reason, GDB_REASON_WATCH);
    }
}

// jaguarMainROM is the cartridge part of the flat image, and the unknown-read helpers answer with
// all ones at their widths.
TEST_F(BusTest, BufferServices)
{
    EXPECT_EQ(GetRamPtr(), jagMemSpace);
    EXPECT_EQ(jaguarMainROM, jagMemSpace + 0x800000);
    uint32_t pixels[4];
    JaguarSetScreenBuffer(pixels);
    JaguarSetScreenPitch(1234);
    EXPECT_EQ(screenBuffer, pixels);
    EXPECT_EQ(screenPitch, 1234u);
    EXPECT_EQ(jaguar_unknown_readbyte(0x400000, WHO_GPU), 0xFF);
    EXPECT_EQ(jaguar_unknown_readword(0x400000, WHO_GPU), 0xFFFF);
    EXPECT_STREQ(whoName[WHO_M68K], "M68K");
    EXPECT_STREQ(whoName[WHO_OP], "OP");
    EXPECT_STREQ(whoName[WHO_DEBUGGER], "Debugger");
}

// ---------------------------------------------------------------------------
// Bad addresses: every accessor, at addresses around every region boundary and
// at the extremes of 32 bits, with the GameDrive and Memory Track decodes on
// and off. The machine's arrays must end up changed only where the decode
// allows, and nothing may crash.

TEST_F(GameDriveTest, EdgeAddressesStayInsideTheMachinesArrays)
{
    // Addresses just below, at and past each region boundary, the last bytes of RISC RAM and of
    // the device windows, and the 32-bit extremes.
    const uint32_t addrs[] = {
        0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0x00FFFFFD, 0x00FFFFFF, 0x80000000,
        0x001FFFFD, 0x001FFFFE, 0x001FFFFF, 0x00200000, 0x007FFFFD, 0x007FFFFF, 0x00800000,
        0x00DFFEFD, 0x00DFFEFE, 0x00DFFEFF, 0x00DFFF00, 0x00DFFFFD, 0x00DFFFFF, 0x00E3FFFD,
        0x00E3FFFF, 0x00EFFFFF, 0x00F02FFD, 0x00F03FFD, 0x00F03FFF, 0x00F0FFFD, 0x00F0FFFF,
        0x00F1AFFD, 0x00F1CFFF, 0x00F1FFFD, 0x00F1FFFF, 0x00F1FFFE, 0x00F20000, 0x7FFFFFFF,
    };
    mtCommand = 3;  // the flash takes every array write
    // Kind 3 catches reads and writes at the top of the 24-bit space, so the watch path sees the
    // edge accesses as well.
    ASSERT_EQ(GDBTargetWatchSet(0xFFFFFC, 4, 3), 0);  // the watch check sees the edges too
    blitMemoMode = 1;
    blitMemoRecording = 1;
    // The arbiter is enabled so its path runs for every access too.
    busArbiter.enabled = 1;
    // Bit 0 of pass turns the GameDrive decode and its writes on; bit 1 inserts the Memory Track;
    // all four combinations are tried.
    for (int pass = 0; pass < 4; pass++) {
        jgdActive = pass & 1;
        jgdWriteEnabled = pass & 1;
        jaguarMemTrackInserted = (pass & 2) != 0;
        for (uint32_t a : addrs) {
            for (int size : {1, 2, 4}) {
                M68KRead(a, size);
                M68KReadDisasm(a, size);
                M68KWrite(a, size, 0xFFFFFFFF);
                // Requester ids 0 through 10 are tried.
                for (uint32_t who = 0; who <= 10; who++) {
                    JagRead(a, size, who);
                    JagWrite(a, size, 0xFFFFFFFF, who);
                }
            }
            JaguarGetHandler(a);
            JaguarInterruptHandlerIsValid(a);
        }
    }
    // The all-ones writes may land inside the image, but the guards must be untouched and the long
    // and no-charge flags back at zero.
    EXPECT_TRUE(GuardsIntact());
    EXPECT_EQ(m68kInLongRead, 0u);
    EXPECT_EQ(m68kInLongWrite, 0u);
    EXPECT_EQ(m68kBusNoCharge, 0u);
    // Reads of the edges still decode as the map says.
    jgdActive = 0;
    jaguarMemTrackInserted = false;
    // $FFFFFFFF cuts to $FFFFFF, where a word reads as all ones; the low word wraps to $000001.
    EXPECT_EQ(m68k_read_memory_32(0xFFFFFFFF), (0xFFFFu << 16) | m68k_read_memory_16(0x000001));
    // A word at $FFFFFD does not reach RAM and reads as all ones.
    EXPECT_EQ(m68k_read_memory_16(0x00FFFFFD), 0xFFFFu);
    // The 68000 has no RAM mirror at $7FFFFF, so the high word is all ones; the low word comes
    // from the cartridge at $800001.
    EXPECT_EQ(m68k_read_memory_32(0x7FFFFF), (0xFFFFu << 16) | m68k_read_memory_16(0x800001));
    // The other masters decode $FFFFFFFF the same way: all ones high, the word at $000001 low.
    EXPECT_EQ(JaguarReadLong(0xFFFFFFFF, WHO_OP), (0xFFFFu << 16) | JaguarReadWord(0x000001, WHO_OP));
}

} // namespace
