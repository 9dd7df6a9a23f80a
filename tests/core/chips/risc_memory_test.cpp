// GPU and DSP loads and stores: local RAM read and written as longs, the bus
// path for everything else, the indexed addressing forms, the GPU's phrase
// transfers with G_HIDATA, and the pending load slot.
#include "tests/core/chips/risc_exec_fixture.h"

#include "blitter/blitter.h"
#include "chips/tom.h"
#include "machine/settings.h"

#include <string>
#include <vector>

using namespace risctest;
using jrisc::Program;

namespace {

// Distinct bytes everywhere the tests read.
uint8_t Pattern(uint32_t a) { return (uint8_t)((a * 2654435761u) >> 24); }

uint32_t PatternBE(uint32_t a, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; i++)
        v = (v << 8) | Pattern(a + i);
    return v;
}

class MemoryTest : public RiscExecTest
{
protected:
    void SetUp() override
    {
        RiscExecTest::SetUp();
        Fill();
    }

    static void Fill()
    {
        for (uint32_t a = 0; a < 0x10000; a++)
            jaguarMainRAM[a] = Pattern(a);
        for (uint32_t o = 0; o < GPU_RAM_SIZE; o++)
            gpu_ram_8[o] = Pattern(GPU_RAM_BASE + o);
        for (uint32_t o = 0; o < DSP_RAM_SIZE; o++)
            dsp_ram_8[o] = Pattern(DSP_RAM_BASE + o);
    }

    // Byte value at an address of main or local RAM, as the processors see it.
    static uint32_t MemBE(uint32_t a, int size)
    {
        uint32_t v = 0;
        for (int i = 0; i < size; i++)
            v = (v << 8) | *MemoryAt(a + i);
        return v;
    }
};

// One instruction run through the loop at a code address that no access
// below touches.
template <class P> void RunOne(void (*emit)(Program &))
{
    Program p(P::kRamBase + 0x800);
    emit(p);
    Load<P>(p);
    P::Run(1);
}

struct LoadCase
{
    const char *name;
    bool dsp;
    void (*emit)(Program &);
    uint32_t rs, r14, r15;  // registers 1, 14 and 15
    uint32_t from;          // address whose bytes the load returns
    int size;               // 1, 2 or 4 bytes, zero-extended
};

const LoadCase kLoads[] = {
    // Local RAM is read as longs.
    {"gpu loadb local", false, [](Program &p) { p.loadb(1, 2); }, 0xF03001, 0, 0, 0xF03000, 4},
    {"gpu loadw local", false, [](Program &p) { p.loadw(1, 2); }, 0xF03006, 0, 0, 0xF03004, 4},
    {"gpu loadb last byte", false, [](Program &p) { p.loadb(1, 2); }, 0xF03FFF, 0, 0, 0xF03FFC, 4},
    {"dsp loadw local", true, [](Program &p) { p.loadw(1, 2); }, 0xF1B002, 0, 0, 0xF1B000, 4},
    {"dsp loadb local", true, [](Program &p) { p.loadb(1, 2); }, 0xF1CFFF, 0, 0, 0xF1CFFC, 4},
    // Elsewhere bytes and words come zero-extended from the bus.
    {"gpu loadb main", false, [](Program &p) { p.loadb(1, 2); }, 0x1001, 0, 0, 0x1001, 1},
    {"gpu loadw main", false, [](Program &p) { p.loadw(1, 2); }, 0x1002, 0, 0, 0x1002, 2},
    {"dsp loadw main odd", true, [](Program &p) { p.loadw(1, 2); }, 0x1003, 0, 0, 0x1002, 2},
    {"dsp loadb main", true, [](Program &p) { p.loadb(1, 2); }, 0x1003, 0, 0, 0x1003, 1},
    // LOAD clears the low two bits.
    {"gpu load main", false, [](Program &p) { p.load(1, 2); }, 0x1007, 0, 0, 0x1004, 4},
    {"gpu load local", false, [](Program &p) { p.load(1, 2); }, 0xF03103, 0, 0, 0xF03100, 4},
    {"dsp load main", true, [](Program &p) { p.load(1, 2); }, 0x1007, 0, 0, 0x1004, 4},
    {"dsp load local", true, [](Program &p) { p.load(1, 2); }, 0xF1C102, 0, 0, 0xF1C100, 4},
    // (R14+n), n = 1..32 longs; the GPU keeps the base's low bits, the DSP
    // clears them first.
    {"gpu load (r14+1) unaligned", false, [](Program &p) { p.load14n(1, 2); }, 0, 0x2001, 0, 0x2005, 4},
    {"dsp load (r14+1) unaligned", true, [](Program &p) { p.load14n(1, 2); }, 0, 0x2001, 0, 0x2004, 4},
    {"gpu load (r15+32)", false, [](Program &p) { p.load15n(0, 2); }, 0, 0, 0x2000, 0x2080, 4},
    {"dsp load (r15+32)", true, [](Program &p) { p.load15n(0, 2); }, 0, 0, 0x2000, 0x2080, 4},
    {"gpu load (r14+n) local", false, [](Program &p) { p.load14n(3, 2); }, 0, 0xF03202, 0, 0xF0320C, 4},
    // (R14+Rn): the sum, then the DSP clears the low bits.
    {"gpu load (r14+r1)", false, [](Program &p) { p.load14r(1, 2); }, 0x11, 0x3000, 0, 0x3011, 4},
    {"dsp load (r14+r1)", true, [](Program &p) { p.load14r(1, 2); }, 0x11, 0x3000, 0, 0x3010, 4},
    {"gpu load (r15+r1) local", false, [](Program &p) { p.load15r(1, 2); }, 0x7, 0, 0xF03300, 0xF03304, 4},
    {"dsp load (r15+r1) local", true, [](Program &p) { p.load15r(1, 2); }, 0x7, 0, 0xF1B300, 0xF1B304, 4},
};

TEST_F(MemoryTest, Loads)
{
    for (const LoadCase &c : kLoads) {
        SCOPED_TRACE(c.name);
        uint32_t *reg = c.dsp ? dsp_reg : gpu_reg;
        reg[1] = c.rs;
        reg[14] = c.r14;
        reg[15] = c.r15;
        reg[2] = 0xDEADDEAD;
        uint32_t want = MemBE(c.from, c.size);
        if (c.dsp)
            RunOne<DspRun>(c.emit);
        else
            RunOne<GpuRun>(c.emit);
        EXPECT_EQ(reg[2], want);
    }
}

TEST_F(MemoryTest, LoadsRecordThePendingSlotOnlyOutsideTheirWindow)
{
    // The slot is consumed by the loop; executing alone leaves it visible.
    struct Case { bool dsp; uint32_t address; bool late; };
    const Case cases[] = {
        {false, 0x001000, true},   {false, 0xF03000, false}, {false, 0xF02104, false}, {false, 0xF02000, false},
        {false, 0xF01FFC, true},   {false, 0xF04000, true},  {false, 0xFFF03000, false},
        {true, 0x001000, true},    {true, 0xF1B000, false},  {true, 0xF1A104, false},  {true, 0xF1A000, false},
        {true, 0xF1DFFC, false},   {true, 0xF19FFC, true},   {true, 0xF1E000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.dsp ? "DSP $" : "GPU $") << std::hex << c.address);
        if (c.dsp) {
            dsp_ldx_slot = nullptr;
            dsp_reg[1] = c.address;
            dsp_opcode_first_parameter = 1;
            dsp_opcode_second_parameter = 2;
            dsp_executeOpcode(41);
            EXPECT_EQ(dsp_ldx_slot, c.late ? &dsp_reg[2] : nullptr);
        } else {
            gpu_ldx_slot = nullptr;
            gpu_reg[1] = c.address;
            gpu_opcode_first_parameter = 1;
            gpu_opcode_second_parameter = 2;
            executeOpcode(41);
            EXPECT_EQ(gpu_ldx_slot, c.late ? &gpu_reg[2] : nullptr);
        }
    }
}

TEST_F(MemoryTest, GpuLoadSeesTheBankWindowAndRegisters)
{
    for (uint32_t i = 0; i < 32; i++) {
        gpu_reg_bank_0[i] = 0x10000000u + i;
        gpu_reg_bank_1[i] = 0x20000000u + i;
    }
    gpu_hidata = 0x0BADCAFE;
    struct Case { uint32_t address, want; };
    const Case cases[] = {{0xF02014, 0x10000005}, {0xF02088, 0x20000002}, {0xF02118, 0x0BADCAFE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        gpu_reg[1] = c.address;
        RunOne<GpuRun>([](Program &p) { p.load(1, 3); });
        EXPECT_EQ(gpu_reg[3], c.want);
    }
}

TEST_F(MemoryTest, DspLoadSeesTheAccumulatorHighBits)
{
    dsp_acc = 0xFF00000001ull;
    dsp_reg[1] = 0xF1A120;
    RunOne<DspRun>([](Program &p) { p.load(1, 3); });
    EXPECT_EQ(dsp_reg[3], 0xFFFFFFFFu);
    dsp_acc = 0x7F00000001ull;
    RunOne<DspRun>([](Program &p) { p.load(1, 3); });
    EXPECT_EQ(dsp_reg[3], 0x7Fu);
}

TEST_F(MemoryTest, GpuLoadp)
{
    struct Case { uint32_t address, high, low; };
    const Case cases[] = {
        {0xF03014, 0xF03010, 0xF03014},  // local: the phrase containing the address
        {0xF0301B, 0xF03018, 0xF0301C},
        {0x004004, 0x004004, 0x004008},  // elsewhere: the address as given
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        gpu_reg[1] = c.address;
        RunOne<GpuRun>([](Program &p) { p.loadp(1, 2); });
        EXPECT_EQ(gpu_hidata, MemBE(c.high, 4));
        EXPECT_EQ(gpu_reg[2], MemBE(c.low, 4));
    }
}

// ---------------------------------------------------------------------------
// Stores

struct StoreCase
{
    const char *name;
    bool dsp;
    void (*emit)(Program &);
    uint32_t rs, r14, r15, value;  // registers 1, 14, 15 and 2 (the value)
    uint32_t at;                   // first byte written
    std::vector<uint8_t> bytes;    // bytes written from there; nothing else changes
};

const StoreCase kStores[] = {
    // Byte and word stores into local RAM write a zero-extended long: the
    // GPU at the byte (or even) address, the DSP at the long address.
    {"gpu storeb local", false, [](Program &p) { p.storeb(2, 1); }, 0xF03001, 0, 0, 0x123456AB, 0xF03001,
     {0, 0, 0, 0xAB}},
    {"dsp storeb local", true, [](Program &p) { p.storeb(2, 1); }, 0xF1B001, 0, 0, 0x123456AB, 0xF1B000,
     {0, 0, 0, 0xAB}},
    {"gpu storew local", false, [](Program &p) { p.storew(2, 1); }, 0xF03003, 0, 0, 0xAAAA1234, 0xF03002,
     {0, 0, 0x12, 0x34}},
    {"dsp storew local", true, [](Program &p) { p.storew(2, 1); }, 0xF1B003, 0, 0, 0xAAAA1234, 0xF1B000,
     {0, 0, 0x12, 0x34}},
    {"gpu store local", false, [](Program &p) { p.store(2, 1); }, 0xF03006, 0, 0, 0x11223344, 0xF03004,
     {0x11, 0x22, 0x33, 0x44}},
    {"dsp store local", true, [](Program &p) { p.store(2, 1); }, 0xF1CFFF, 0, 0, 0x11223344, 0xF1CFFC,
     {0x11, 0x22, 0x33, 0x44}},
    // Elsewhere: the bus at the address (the DSP aligns words and longs).
    {"gpu storeb main", false, [](Program &p) { p.storeb(2, 1); }, 0x3001, 0, 0, 0x123456AB, 0x3001, {0xAB}},
    {"dsp storeb main", true, [](Program &p) { p.storeb(2, 1); }, 0x3001, 0, 0, 0x123456AB, 0x3001, {0xAB}},
    {"gpu storew main", false, [](Program &p) { p.storew(2, 1); }, 0x3002, 0, 0, 0xAAAA1234, 0x3002, {0x12, 0x34}},
    {"dsp storew main odd", true, [](Program &p) { p.storew(2, 1); }, 0x3003, 0, 0, 0xAAAA1234, 0x3002,
     {0x12, 0x34}},
    {"gpu store main unaligned", false, [](Program &p) { p.store(2, 1); }, 0x3002, 0, 0, 0x11223344, 0x3002,
     {0x11, 0x22, 0x33, 0x44}},
    {"dsp store main unaligned", true, [](Program &p) { p.store(2, 1); }, 0x3002, 0, 0, 0x11223344, 0x3000,
     {0x11, 0x22, 0x33, 0x44}},
    // Indexed forms.
    {"gpu store (r14+2)", false, [](Program &p) { p.store14n(2, 2); }, 0, 0x3001, 0, 0x55667788, 0x3009,
     {0x55, 0x66, 0x77, 0x88}},
    {"dsp store (r14+2)", true, [](Program &p) { p.store14n(2, 2); }, 0, 0x3001, 0, 0x55667788, 0x3008,
     {0x55, 0x66, 0x77, 0x88}},
    {"gpu store (r15+32) local", false, [](Program &p) { p.store15n(2, 0); }, 0, 0, 0xF03402, 0x55667788, 0xF03480,
     {0x55, 0x66, 0x77, 0x88}},
    {"dsp store (r15+r1)", true, [](Program &p) { p.store15r(2, 1); }, 0x13, 0, 0xF1B400, 0x55667788, 0xF1B410,
     {0x55, 0x66, 0x77, 0x88}},
    {"gpu store (r14+r1)", false, [](Program &p) { p.store14r(2, 1); }, 0x13, 0x3000, 0, 0x55667788, 0x3013,
     {0x55, 0x66, 0x77, 0x88}},
    // Near the end of the GPU's RAM byte and word stores take the bus, which
    // splits the long into words and never writes past the array.
    {"gpu storeb at $F03FFD", false, [](Program &p) { p.storeb(2, 1); }, 0xF03FFD, 0, 0, 0xAB, 0xF03FFD, {0, 0}},
    {"gpu storew at $F03FFE", false, [](Program &p) { p.storew(2, 1); }, 0xF03FFF, 0, 0, 0x1234, 0xF03FFE, {0, 0}},
};

TEST_F(MemoryTest, Stores)
{
    for (const StoreCase &c : kStores) {
        SCOPED_TRACE(c.name);
        Fill();
        uint32_t *reg = c.dsp ? dsp_reg : gpu_reg;
        reg[1] = c.rs;
        reg[14] = c.r14;
        reg[15] = c.r15;
        reg[2] = c.value;
        std::vector<uint8_t> main(jaguarMainRAM, jaguarMainRAM + 0x10000);
        std::vector<uint8_t> gpu(gpu_ram_8, gpu_ram_8 + GPU_RAM_SIZE), dsp(dsp_ram_8, dsp_ram_8 + DSP_RAM_SIZE);
        if (c.dsp)
            RunOne<DspRun>(c.emit);
        else
            RunOne<GpuRun>(c.emit);
        for (size_t i = 0; i < c.bytes.size(); i++) {
            uint32_t a = c.at + (uint32_t)i;
            if (a - GPU_RAM_BASE < GPU_RAM_SIZE)
                gpu[a - GPU_RAM_BASE] = c.bytes[i];
            else if (a - DSP_RAM_BASE < DSP_RAM_SIZE)
                dsp[a - DSP_RAM_BASE] = c.bytes[i];
            else
                main[a] = c.bytes[i];
        }
        // The program itself sits at offset $800 of the processor's RAM.
        for (uint32_t o = 0x800; o < 0x802; o++) {
            gpu[o] = gpu_ram_8[o];
            dsp[o] = dsp_ram_8[o];
        }
        EXPECT_EQ(memcmp(main.data(), jaguarMainRAM, main.size()), 0) << "main RAM";
        EXPECT_EQ(memcmp(gpu.data(), gpu_ram_8, GPU_RAM_SIZE), 0) << "GPU RAM";
        EXPECT_EQ(memcmp(dsp.data(), dsp_ram_8, DSP_RAM_SIZE), 0) << "DSP RAM";
    }
}

// The loop reaches the blitter's registers on its own when a long only reads
// or stores them; the register file, the value loaded, TOM's last requester
// and the busy time charged end as through GPUWriteLong and GPUReadLong,
// with and without busy time left, for every long of the window but B_CMD
// (whose store launches: the blitter's own tests).
TEST_F(MemoryTest, GpuLoopReachesTheBlitterRegistersAsItsBusAccessorsDo)
{
    cxs.blitterBusTiming = 1;
    cxs.blitterTimingFull = 1;
    for (uint32_t busy : {0u, 500u}) {
        for (uint32_t o = 0; o <= BLITTER_WINDOW_LAST_LONG; o += 4) {
            if (o == BLIT_B_CMD)
                continue;
            SCOPED_TRACE(testing::Message() << "busy " << busy << std::hex << ", offset $" << o);
            const uint32_t a = BLITTER_WINDOW + o, v = 0x11223344u ^ (o * 0x01010101u);
            auto reset = [&] {
                for (uint32_t i = 0; i < BLITTER_RAM_SIZE; i++)
                    blitter_ram[i] = Pattern(i);
                BlitterTimingSetBusy(busy);
                tomLastRequester = 0;
                gpu_bus_stall = 0;
            };
            reset();
            GPUWriteLong(a, v, WHO_GPU);
            const uint32_t loaded = GPUReadLong(a, WHO_GPU);
            const std::vector<uint8_t> regs(blitter_ram, blitter_ram + BLITTER_RAM_SIZE);
            const uint32_t left = BlitterTimingGetBusy(), requester = tomLastRequester;

            reset();
            gpu_reg[1] = a;
            gpu_reg[2] = v;
            gpu_reg[3] = 0;
            Program p(GPU_RAM_BASE + 0x800);
            p.store(2, 1).load(1, 3);
            Load<GpuRun>(p);
            GpuRun::Run(2 + busy);
            EXPECT_EQ(std::vector<uint8_t>(blitter_ram, blitter_ram + BLITTER_RAM_SIZE), regs);
            EXPECT_EQ(gpu_reg[3], loaded);
            EXPECT_EQ(BlitterTimingGetBusy(), left);
            EXPECT_EQ(tomLastRequester, requester);
        }
    }
    BlitterReset();
    BlitterTimingSetBusy(0);
}

TEST_F(MemoryTest, GpuByteAndWordStoresAtTheEndOfLocalRamTakeTheBus)
{
    struct Case { bool word; uint32_t address; bool bus; };
    const Case cases[] = {
        {false, 0xF03FFC, false}, {false, 0xF03FFD, true}, {false, 0xF03FFF, true},
        {true, 0xF03FFC, false},  {true, 0xF03FFD, false}, {true, 0xF03FFE, true}, {true, 0xF03FFF, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.word ? "storew $" : "storeb $") << std::hex << c.address);
        tomLastRequester = 0;  // TOM notes every access the bus hands it
        gpu_reg[1] = c.address;
        gpu_reg[2] = 0x1234;
        if (c.word)
            RunOne<GpuRun>([](Program &p) { p.storew(2, 1); });
        else
            RunOne<GpuRun>([](Program &p) { p.storeb(2, 1); });
        EXPECT_EQ(tomLastRequester, c.bus ? (uint32_t)WHO_GPU : 0u);
    }
}

TEST_F(MemoryTest, GpuStorep)
{
    struct Case { uint32_t address, at; };
    const Case cases[] = {{0x004004, 0x004000}, {0x00400B, 0x004008}, {0xF03104, 0xF03100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        gpu_hidata = 0xA1A2A3A4;
        gpu_reg[1] = c.address;
        gpu_reg[2] = 0xB1B2B3B4;
        RunOne<GpuRun>([](Program &p) { p.storep(2, 1); });
        EXPECT_EQ(MemBE(c.at, 4), 0xA1A2A3A4u);
        EXPECT_EQ(MemBE(c.at + 4, 4), 0xB1B2B3B4u);
    }
}

TEST_F(MemoryTest, GpuPhraseCopyThroughLoadpAndStorep)
{
    gpu_reg[1] = 0x5000;
    gpu_reg[3] = 0xF03400;
    Program p(0xF03800);
    p.loadp(1, 2).storep(2, 3);
    Load<GpuRun>(p);
    GPUExec(2);
    EXPECT_EQ(MemBE(0xF03400, 4), PatternBE(0x5000, 4));
    EXPECT_EQ(MemBE(0xF03404, 4), PatternBE(0x5004, 4));
}

TEST_F(MemoryTest, StoresReachTheProcessorsRegisters)
{
    gpu_reg[1] = 0xF02104;  // G_MTXC
    gpu_reg[2] = 0x15;
    RunOne<GpuRun>([](Program &p) { p.store(2, 1); });
    EXPECT_EQ(gpu_matrix_control, 0x15u);

    dsp_reg[1] = 0xF1A118;  // D_MOD
    dsp_reg[2] = 0xFFFF0000;
    RunOne<DspRun>([](Program &p) { p.store(2, 1); });
    EXPECT_EQ(dsp_modulo, 0xFFFF0000u);
}

TEST_F(MemoryTest, BusAccessesCarryTheProcessorsId)
{
    tomLastRequester = 0;
    gpu_reg[1] = 0xF00100;
    RunOne<GpuRun>([](Program &p) { p.storew(2, 1); });
    EXPECT_EQ(tomLastRequester, (uint32_t)WHO_GPU);
    tomLastRequester = 0;
    dsp_reg[1] = 0xF00100;
    RunOne<DspRun>([](Program &p) { p.loadw(1, 2); });
    EXPECT_EQ(tomLastRequester, (uint32_t)WHO_DSP);
}

}  // namespace
