// Crash watchdog: GO pages, the per-field checks against the real GPU and
// DSP, the in-frame blit checks through the real blitter, rate limits, the
// heartbeat and the events the front-end receives.
#include "machine/crash_detect.h"
#include "libretro/cx_frontend_ext.h"
#include "chips/shadowfb.h"
#include "tests/support/jrisc.h"
#include "tests/support/libretro_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using jrisc::Program;

namespace {

struct CrashEvent
{
    int32_t value;
    uint32_t a, b;
    std::string text;
};

class WatchdogTest : public libretrotest::LibretroTest
{
protected:
    void SetUp() override
    {
        LibretroTest::SetUp();
        fe.Handle(CX_ENV_HANDSHAKE, [](void *data) {
            ((CXExtHandshake *)data)->flags = CX_EXT_CAP_PARTICIPATE;
            return true;
        });
        fe.Handle(CX_ENV_EVENT, [this](void *data) {
            const CXExtEvent *e = (const CXExtEvent *)data;
            if (e->kind == CX_EVENT_WATCHDOG)
                events.push_back({e->value, e->a, e->b, e->text ? e->text : ""});
            return true;
        });
        Start();
        CrashDetectSetMode(1);
        // The watchdog starts from a count of 0 on both processors.
        gpu_exec_opcode_count = dsp_exec_opcode_count = 0;
        picture.assign(320 * 240, 0xFF000000u);
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] |= (uint32_t)(i * 2654435761u) & 0xFFFFFF;
    }
    void TearDown() override
    {
        CrashDetectSetMode(1);
        LibretroTest::TearDown();
    }

    // Field ticks with the same picture; gpu/dsp cycles are run before each.
    void Fields(int n, int32_t gpuCycles = 0, int32_t dspCycles = 0)
    {
        for (int i = 0; i < n; i++) {
            if (gpuCycles)
                GPUExec(gpuCycles);
            if (dspCycles)
                DSPExec(dspCycles);
            CrashDetectFrameTick(picture.data(), 320, 240, 320);
        }
    }
    static void Load(const Program &p)
    {
        std::vector<uint16_t> w = p.words();
        for (size_t i = 0; i < w.size(); i++)
            JaguarWriteWord(p.base() + 2 * (uint32_t)i, w[i], WHO_M68K);
    }
    static Program Spin(uint32_t base)
    {
        Program p(base);
        p.jrTo(jrisc::T, base).nop();
        return p;
    }
    static void GpuGo(uint32_t pc)
    {
        GPUWriteLong(0xF02110, pc, WHO_M68K);
        GPUWriteLong(0xF02114, 1, WHO_M68K);
    }
    static void DspGo(uint32_t pc)
    {
        DSPWriteLong(0xF1A110, pc, WHO_M68K);
        DSPWriteLong(0xF1A114, 1, WHO_M68K);
    }
    std::vector<const fakefe::LogLine *> Reports(const std::string &name) const
    {
        std::vector<const fakefe::LogLine *> out;
        for (const auto &l : fe.logs)
            if (l.text.rfind("[CRASH-DETECT] " + name + " ", 0) == 0)
                out.push_back(&l);
        return out;
    }
    size_t Crashes() const { return fe.CountLogs("[CRASH-DETECT]"); }

    std::vector<uint32_t> picture;
    std::vector<CrashEvent> events;
};

TEST_F(WatchdogTest, GoPagesAreRecordedOutsideLocalRam)
{
    GPUWriteLong(0xF02110, 0xF03000, WHO_M68K);
    EXPECT_EQ(CrashDetectGOPageCount(), 0u);
    GpuGo(0x004000);
    EXPECT_EQ(CrashDetectGOPageCount(), 1u);
    GPUWriteLong(0xF02114, 0, WHO_M68K);
    GpuGo(0xFF004ABC);  // the same 4 KB page once the top byte goes
    EXPECT_EQ(CrashDetectGOPageCount(), 1u);

    const struct
    {
        uint32_t pc;
        int inside;
    } cases[] = {{0x003FFE, 0}, {0x004000, 1}, {0x00A000, 1}, {0x013FFC, 1}, {0x014000, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(CrashDetectInGOPage(c.pc), c.inside) << std::hex << c.pc;
}

TEST_F(WatchdogTest, FullGoTableWarnsOncePerRateWindow)
{
    for (uint32_t i = 0; i < 32; i++)
        GPUWriteLong(0xF02110, 0x100000 + 0x1000 * i, WHO_M68K);
    EXPECT_EQ(CrashDetectGOPageCount(), 32u);
    EXPECT_EQ(Crashes(), 0u);
    GPUWriteLong(0xF02110, 0x200000, WHO_M68K);  // before the first field
    GPUWriteLong(0xF02110, 0x201000, WHO_M68K);
    EXPECT_EQ(CrashDetectGOPageCount(), 32u);
    ASSERT_EQ(Crashes(), 1u);
    EXPECT_EQ(fe.logs.back().text, "[CRASH-DETECT] gpu_go_pages full (32); later GO $00200000 dropped\n");
    EXPECT_EQ(fe.logs.back().level, RETRO_LOG_WARN);
    EXPECT_TRUE(events.empty());

    Fields(599);
    GPUWriteLong(0xF02110, 0x202000, WHO_M68K);
    EXPECT_EQ(Crashes(), 1u);
    Fields(2);  // field 601: more than 599 after the mark (1)
    GPUWriteLong(0xF02110, 0x203000, WHO_M68K);
    EXPECT_EQ(Crashes(), 2u);
    EXPECT_EQ(CrashDetectGOPageCount(), 32u);
}

TEST_F(WatchdogTest, StartedProcessorWithoutProgressWedgesOnce)
{
    const struct
    {
        bool dsp;
        uint32_t ram;
        int fields;
        const char *name, *text;
    } cases[] = {
        {false, 0xF03000, 180, "gpu_wedge",
         "[CRASH-DETECT] gpu_wedge frame=180 pc=$00F03000 running but 0 opcodes for 180 frames\n"},
        {true, 0xF1B000, 600, "dsp_wedge",
         "[CRASH-DETECT] dsp_wedge frame=600 pc=$00F1B000 running but 0 opcodes for 600 frames\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CrashDetectReset();
        events.clear();
        c.dsp ? DspGo(c.ram) : GpuGo(c.ram);  // started but never given a slice
        Fields(c.fields - 1);
        EXPECT_TRUE(Reports(c.name).empty());
        Fields(1);
        auto wedge = Reports(c.name);
        ASSERT_EQ(wedge.size(), 1u);
        EXPECT_EQ(wedge[0]->text, c.text);
        EXPECT_EQ(wedge[0]->level, RETRO_LOG_WARN);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().text, c.name);
        Fields(1000);
        EXPECT_EQ(Reports(c.name).size(), 1u);

        // Progress resets the streak; a new one is reported when the rate
        // limit allows it.
        Load(Spin(c.ram));
        Fields(1, c.dsp ? 0 : 200, c.dsp ? 200 : 0);
        Fields(c.fields);
        EXPECT_EQ(Reports(c.name).size(), 2u);
        GPUWriteLong(0xF02114, 0, WHO_M68K);
        DSPWriteLong(0xF1A114, 0, WHO_M68K);
    }
}

TEST_F(WatchdogTest, StillPictureOfABusyDspIsNoStall)
{
    Load(Spin(0xF1B000));
    DspGo(0xF1B000);
    Fields(700, 0, 200);
    EXPECT_EQ(Crashes(), 0u) << fe.logs.back().text;
    EXPECT_TRUE(events.empty());
}

TEST_F(WatchdogTest, GpuSpinningOutsideItsGoPageRunsAwayAndStalls)
{
    // Moved there from outside (as a debugger would), not by a jump of its
    // own code: nothing trusts the page.
    Load(Spin(0xF03000));
    Load(Spin(0x100000));
    GpuGo(0xF03000);
    GPUSetPC(0x100000);
    Fields(1, 200);
    ASSERT_EQ(GPUGetPC() & 0xFFFFF0, 0x100000u);
    auto runaway = Reports("gpu_runaway");
    ASSERT_EQ(runaway.size(), 1u);
    EXPECT_EQ(runaway[0]->level, RETRO_LOG_ERROR);
    EXPECT_EQ(runaway[0]->text.rfind("[CRASH-DETECT] gpu_runaway frame=1 pc=$0010000", 0), 0u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "gpu_runaway");
    EXPECT_EQ(events[0].value, 1);
    EXPECT_EQ(events[0].a & 0xFFFFF0, 0x100000u);

    // The first field only sets the reference hash: the same picture counts
    // from the second field and reaches 300 at field 301.
    Fields(299, 200);
    EXPECT_TRUE(Reports("video_stall").empty());
    Fields(1, 200);
    auto stall = Reports("video_stall");
    ASSERT_EQ(stall.size(), 1u);
    const uint32_t hash = CrashDetectPictureHash(picture.data(), 320, 240);
    char want[96];
    snprintf(want, sizeof want, "[CRASH-DETECT] video_stall frame=301 fb_hash=$%08X unchanged for 300 frames", hash);
    EXPECT_EQ(stall[0]->text.rfind(want, 0), 0u) << stall[0]->text;
    EXPECT_EQ(events.back().text, "video_stall");
    EXPECT_EQ(events.back().a, hash);

    // The runaway is reported again once 600 fields passed since field 1.
    Fields(299, 200);
    EXPECT_EQ(Reports("gpu_runaway").size(), 1u);
    Fields(1, 200);
    EXPECT_EQ(Reports("gpu_runaway").size(), 2u);
    EXPECT_TRUE(Reports("gpu_wedge").empty());
}

// A program may start the GPU in its local RAM (or a GO page) and jump into
// code it put in main RAM: the jump trusts the page it lands on. A jump into
// memory nothing was written to, or code that runs on into zeroed memory past
// the trusted window, is still a runaway.
TEST_F(WatchdogTest, AJumpOfTheGpusOwnCodeTrustsWrittenMemoryOnly)
{
    using namespace jrisc;
    struct Case
    {
        const char *name;
        uint32_t start;  // where the GPU starts: a jump to $100000 there
        int code;        // at $100000: 0 nothing, 1 a spin, 2 four NOPs then zeroes
        int32_t cycles;  // per field
        bool runaway;
    };
    const Case cases[] = {
        {"from local RAM into a spin", 0xF03000, 1, 200, false},
        {"from a GO page into a spin", 0x004000, 1, 200, false},
        {"from local RAM into zeroed RAM", 0xF03000, 0, 200, true},
        {"from local RAM into code that runs on into zeroes", 0xF03000, 2, 20000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GPUWriteLong(0xF02114, 0, WHO_M68K);
        CrashDetectReset();
        fe.ClearRecords();
        events.clear();
        memset(jaguarMainRAM + 0x100000, 0, 0x100000);
        Program start(c.start);
        start.movei(0x100000, 1).jump(T, 1).nop();
        Load(start);
        if (c.code == 1)
            Load(Spin(0x100000));
        if (c.code == 2) {
            Program straight(0x100000);
            straight.nop().nop().nop().nop();
            Load(straight);
        }
        GpuGo(c.start);
        Fields(20, c.cycles);
        const uint32_t pc = GPUGetPC() & 0xFFFFFF;
        EXPECT_EQ(Reports("gpu_runaway").size(), c.runaway ? 1u : 0u) << std::hex << pc;
        EXPECT_TRUE(Reports("gpu_pc_escape").empty());
        if (c.runaway) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events[0].text, "gpu_runaway");
        } else {
            EXPECT_EQ(pc & 0xFFFFF0, 0x100000u) << "the GPU spins in main RAM";
            EXPECT_EQ(CrashDetectInGOPage(0x100000), 1);
            EXPECT_TRUE(events.empty());
        }
        if (c.code == 2) {
            EXPECT_GE(pc, 0x110000u) << "ran past the window of the trusted page";
        }
    }
    GPUWriteLong(0xF02114, 0, WHO_M68K);
}

// Code outside every trusted window is not the program's own, however it
// was reached (here by running on past the window of a GO page): a jump it
// makes trusts nothing, even into written memory, so the GPU spinning there
// is a runaway.
TEST_F(WatchdogTest, AJumpFromUntrustedCodeDoesNotTrustItsTarget)
{
    using namespace jrisc;
    GPUWriteLong(0xF02114, 0, WHO_M68K);
    // The GO page at $4000 trusts up to $13FFF. Its code jumps to $13FF8,
    // four NOPs lead into $14000, and the code there jumps to a spin.
    Program start(0x004000);
    start.movei(0x013FF8, 1).jump(T, 1).nop();
    Load(start);
    Program edge(0x013FF8);
    edge.nop().nop().nop().nop().movei(0x100000, 2).jump(T, 2).nop();
    Load(edge);
    Load(Spin(0x100000));
    GpuGo(0x004000);
    Fields(20, 200);
    EXPECT_EQ(GPUGetPC() & 0xFFFFF0, 0x100000u) << "the GPU spins in main RAM";
    EXPECT_EQ(CrashDetectInGOPage(0x100000), 0);
    EXPECT_EQ(CrashDetectGOPageCount(), 1u) << "the GO page alone";
    const auto runaways = Reports("gpu_runaway");
    ASSERT_EQ(runaways.size(), 1u);
    EXPECT_EQ(runaways[0]->text.rfind("[CRASH-DETECT] gpu_runaway frame=1 pc=$001000", 0), 0u) << runaways[0]->text;
    GPUWriteLong(0xF02114, 0, WHO_M68K);
}

TEST_F(WatchdogTest, ProgramCounterRanges)
{
    struct Case
    {
        bool dsp;
        uint32_t pc;
        const char *finding;  // none: nothing reported
    } cases[] = {
        {false, 0xF03FFE, nullptr},       {false, 0xF03000, nullptr},     {false, 0xE40000, "gpu_pc_escape"},
        {false, 0xF02FFE, "gpu_pc_escape"}, {false, 0xE3FFFC, "gpu_runaway"}, {true, 0xF1B000, nullptr},
        {true, 0xF1CFFE, nullptr},        {true, 0xF1D000, "dsp_pc_escape"}, {true, 0xE3FFFE, nullptr},
        {true, 0x01F1B000, "dsp_pc_escape"},  // the DSP's PC is checked whole
    };
    for (const Case &c : cases) {
        CrashDetectReset();
        GPUWriteLong(0xF02114, 0, WHO_M68K);
        DSPWriteLong(0xF1A114, 0, WHO_M68K);
        fe.ClearRecords();
        events.clear();
        if (c.dsp) {
            DspGo(0xF1B000);
            DSPSetPC(c.pc);
        } else {
            GpuGo(0xF03000);
            GPUSetPC(c.pc);
        }
        Fields(1);
        if (!c.finding) {
            EXPECT_EQ(Crashes(), 0u) << std::hex << c.pc;
            continue;
        }
        auto found = Reports(c.finding);
        ASSERT_EQ(found.size(), 1u) << std::hex << c.pc;
        EXPECT_EQ(found[0]->level, RETRO_LOG_ERROR);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].text, c.finding);
        EXPECT_EQ(events[0].a, c.dsp ? c.pc : c.pc & 0xFFFFFF);
    }
}

TEST_F(WatchdogTest, BlitSizeTest)
{
    const struct
    {
        uint32_t bCount;
        int absurd;
    } cases[] = {
        {0x00010001, 0}, {0xFFFF0101, 1},  // 16777216 / 257 = 65281 < 65535
        {0xFFFF0100, 0},                   // 65536 >= 65535
        {0x00000100, 0},                   // outer 0 is 65536: 65536 >= 65536
        {0x00000101, 1}, {0x12340000, 0},  // inner 0 is never absurd
        {0x01000001, 0}, {0x0101FFFF, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CrashDetectBlitIsAbsurd(c.bCount), c.absurd) << std::hex << c.bCount;
}

TEST_F(WatchdogTest, HungAndAbsurdBlitsAreReportedBeforeTheyRun)
{
    // A phrase-mode 4-bit blit whose inner counter never ends.
    SetBE32(blitter_ram + BLIT_A1_BASE, 0x10000);
    SetBE32(blitter_ram + BLIT_A1_FLAGS, 2 << 3);
    SetBE32(blitter_ram + BLIT_A1_PIXEL, 0);
    SetBE32(blitter_ram + BLIT_B_COUNT, 0x00010008);
    BlitterWriteLong(0xF02200 + BLIT_B_CMD, BLIT_LFU(12), WHO_M68K);
    auto hang = Reports("inframe_hang");
    ASSERT_EQ(hang.size(), 1u);
    EXPECT_EQ(hang[0]->level, RETRO_LOG_ERROR);
    EXPECT_EQ(hang[0]->text.rfind("[CRASH-DETECT] inframe_hang frame=1 where=blitter b_count=$00010008 never_ends=1 "
                                  "dst_flags=$00000010 dst_x=0 b_cmd=$01800000 a1_base=$00010000 ",
                                  0),
              0u)
        << hang[0]->text;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "inframe_hang");
    EXPECT_EQ(events[0].value, 1);
    EXPECT_EQ(events[0].a, 0x00010008u);

    // An absurd size, reported once field 601 is reached (the mark is 1).
    CrashDetectNoteBlit(0xFFFF0101, 0, 0x20000, 4 << 3, 0);
    Fields(600);
    CrashDetectNoteBlit(0xFFFF0101, 0, 0x20000, 4 << 3, 0);
    EXPECT_EQ(Reports("inframe_hang").size(), 1u);
    Fields(1);
    CrashDetectNoteBlit(0xFFFF0101, 0, 0x20000, 4 << 3, 0);
    hang = Reports("inframe_hang");
    ASSERT_EQ(hang.size(), 2u);
    EXPECT_EQ(hang[1]->text.rfind("[CRASH-DETECT] inframe_hang frame=602 where=blitter b_count=$FFFF0101 "
                                  "pixels=16842495 b_cmd=$00000000 a1_base=$00020000 ",
                                  0),
              0u)
        << hang[1]->text;
}

TEST_F(WatchdogTest, HeartbeatOnlyWhenVerbose)
{
    Fields(1200);
    EXPECT_EQ(fe.CountLogs("heartbeat"), 0u);

    CrashDetectReset();
    CrashDetectSetMode(2);
    Fields(599);
    EXPECT_EQ(fe.CountLogs("heartbeat"), 0u);
    Fields(1);
    ASSERT_EQ(fe.CountLogs("heartbeat"), 1u);
    EXPECT_NE(fe.FindLog("[CRASH-DETECT] heartbeat frame=600 gpu_pc=", RETRO_LOG_INFO), nullptr);
    Fields(599);
    EXPECT_EQ(fe.CountLogs("heartbeat"), 1u);
    Fields(1);
    EXPECT_EQ(fe.CountLogs("heartbeat"), 2u);
    EXPECT_NE(fe.FindLog("[CRASH-DETECT] heartbeat frame=1200 "), nullptr);
}

TEST_F(WatchdogTest, HeartbeatCarriesTheResolveStatistics)
{
    const int32_t savedActive = shadowHiresActive, savedN = shadowHiresN;
    struct Window
    {
        uint64_t hits, value, epoch, nopage;
        const char *line;
    } windows[] = {
        {90, 5, 3, 2,
         "[CRASH-DETECT] hires_resolve frame=600 N=2x hits=90 misses=10 (epoch=3 value=5 nopage=2) rate=90.0% "
         "window_rate=n/a (first window)\n"},
        {150, 25, 3, 2,  // 60 more hits, 20 more misses
         "[CRASH-DETECT] hires_resolve frame=1200 N=2x hits=150 misses=30 (epoch=3 value=25 nopage=2) rate=83.3% "
         "window_rate=75.0%\n"},
        {10, 25, 3, 2,  // the statistics were reset: no window
         "[CRASH-DETECT] hires_resolve frame=1800 N=2x hits=10 misses=30 (epoch=3 value=25 nopage=2) rate=25.0% "
         "window_rate=n/a (first window)\n"},
    };
    CrashDetectSetMode(2);
    shadowHiresActive = 1;
    shadowHiresN = 2;
    for (const Window &w : windows) {
        shadowHiresResolveHits = w.hits;
        shadowHiresResolveMissValue = w.value;
        shadowHiresResolveMissEpoch = w.epoch;
        shadowHiresResolveMissNoPage = w.nopage;
        Fields(600);
        EXPECT_EQ(fe.logs.back().text, w.line);
    }
    shadowHiresActive = savedActive;
    shadowHiresN = savedN;
    shadowHiresResolveHits = shadowHiresResolveMissValue = shadowHiresResolveMissEpoch = 0;
    shadowHiresResolveMissNoPage = 0;
}

TEST_F(WatchdogTest, ModeZeroWatchesNothingButStillRecordsPages)
{
    const struct
    {
        uint32_t set, got;
    } modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {99, 1}};
    for (const auto &m : modes) {
        CrashDetectSetMode(m.set);
        EXPECT_EQ(CrashDetectMode(), m.got) << m.set;
    }
    CrashDetectSetMode(0);
    GpuGo(0xE40000);
    EXPECT_EQ(CrashDetectGOPageCount(), 1u);
    Fields(700);
    CrashDetectNoteBlit(0xFFFF0101, 0, 0, 0, 0);
    EXPECT_EQ(Crashes(), 0u);
    EXPECT_TRUE(events.empty());
}

// Reference picture hash, sampling every `step`th pixel of n.
uint32_t RefHash(const std::vector<uint32_t> &px, uint32_t step)
{
    uint32_t h = 0x9E3779B9u;
    for (size_t i = 0; i < px.size(); i += step)
        h ^= (h << 6) + (h >> 2) + 0x9E3779B9u + (px[i] & 0xFFFFFF);
    return h;
}

TEST_F(WatchdogTest, PictureHashSamples)
{
    EXPECT_EQ(CrashDetectPictureHash(nullptr, 320, 240), 0u);
    EXPECT_EQ(CrashDetectPictureHash(picture.data(), 0, 240), 0u);
    EXPECT_EQ(CrashDetectPictureHash(picture.data(), 320, 0), 0u);

    // 320 x 240: every 300th pixel (76800 >> 8).
    const uint32_t h = CrashDetectPictureHash(picture.data(), 320, 240);
    EXPECT_EQ(h, RefHash(picture, 300));
    picture[301] ^= 0x00123456;
    picture[600] ^= 0xFF000000;  // alpha is ignored
    EXPECT_EQ(CrashDetectPictureHash(picture.data(), 320, 240), h);
    picture[600] ^= 0x00000001;
    EXPECT_NE(CrashDetectPictureHash(picture.data(), 320, 240), h);

    // Below 512 pixels every pixel counts.
    std::vector<uint32_t> small(picture.begin(), picture.begin() + 16 * 16);
    const uint32_t hs = CrashDetectPictureHash(small.data(), 16, 16);
    EXPECT_EQ(hs, RefHash(small, 1));
    small[1] ^= 1;
    EXPECT_NE(CrashDetectPictureHash(small.data(), 16, 16), hs);
}

TEST(CrashDetectSeekWedge, FieldRule)
{
    const struct
    {
        uint32_t starts, dones, drains, prev;
        int32_t runs;
        uint8_t butch, i2s;
        int counts;
    } cases[] = {
        {3, 2, 10, 10, 1, 0, 0, 1},     // a seek outstanding, no drain
        {3, 2, 11, 10, 1, 0, 0, 0},     // the FIFO drained
        {0, 0, 10, 10, 1, 3, 4, 0},     // no seek yet
        {3, 2, 10, 10, 0, 0, 0, 0},     // no processor runs
        {3, 3, 10, 10, 1, 3, 4, 1},     // all done, interrupts armed, I2S on
        {3, 3, 10, 10, 1, 1, 4, 0},     // BUTCH bit 1 clear
        {3, 3, 10, 10, 1, 3, 0, 0},     // I2S bit 2 clear
        {3, 3, 10, 10, 1, 0xFF, 0xFF, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CrashDetectCDSeekWedgeFrame(c.starts, c.dones, c.drains, c.prev, c.runs, c.butch, c.i2s), c.counts)
            << c.starts << ' ' << c.dones << ' ' << c.drains << ' ' << c.prev << ' ' << c.runs;
}

// A 1 MB cartridge that spins at its entry $802000.
std::vector<uint8_t> SpinCart()
{
    std::vector<uint8_t> b(0x100000, 0);
    SetBE32(b.data() + 0x400, 0x04040404);
    SetBE32(b.data() + 0x404, 0x802000);
    SetBE16(b.data() + 0x2000, 0x60FE);
    return b;
}

// Content loading reads the watchdog's option.
TEST_F(WatchdogTest, OptionSetsTheModeAtLoad)
{
    const struct
    {
        const char *value;
        uint32_t mode;
    } cases[] = {{"disabled", 0}, {"verbose", 2}, {"enabled", 1}, {"bogus", 1}};
    const std::vector<uint8_t> cart = SpinCart();
    for (const auto &c : cases) {
        CrashDetectSetMode(c.mode == 1 ? 0 : 1);
        fe.SetVariable("corvane_crash_detect", c.value);
        const retro_game_info info = {"/games/spin.j64", cart.data(), cart.size(), nullptr};
        ASSERT_TRUE(retro_load_game(&info));
        EXPECT_EQ(CrashDetectMode(), c.mode) << c.value;
        retro_unload_game();
    }
}

}  // namespace
