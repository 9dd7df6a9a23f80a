// Save states through retro_serialize/retro_unserialize: the layout of a
// version-17 stream, the tail, byte-identical round trips, refused streams
// that leave the machine alone, streams of older versions, the disc identity
// and replays of real homebrew from a state.
#include "tests/support/libretro_fixture.h"

#include "blitter/blitter.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/shadowfb.h"
#include "machine/crc32.h"
#include "machine/dac.h"
#include "machine/eeprom.h"
#include "tests/support/frame_crc.h"
#include "ports/inputdev.h"
#include "cartridges/jaggd_fs.h"
#include "libretro/libretro_state.h"
#include "cartridges/nvmbios.h"
#include "ports/paddle.h"
#include "link/uart.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

using namespace libretrotest;
using machinetest::RamWord;

namespace {

constexpr size_t kSize = 0x280000;
constexpr uint32_t kPayload = 0x24A9E1;
constexpr uint32_t kEventsAt = 0x2175CD;

typedef std::vector<uint8_t> Stream;

class SaveStateTest : public LibretroTest
{
protected:
    void TearDown() override
    {
        jaguar_cd_mode = 0;
        disk_num_images = 0;
        disk_index = 0;
        BlitterHungStateReset();
        UARTSetWireSpeedupIntent(0);
        LibretroTest::TearDown();
    }

    static Stream Save(uint8_t fill = 0xAA)
    {
        Stream s(kSize, fill);
        EXPECT_TRUE(retro_serialize(s.data(), s.size()));
        return s;
    }
    static uint32_t MainRamCRC() { return crc32_calcCheckSum(jaguarMainRAM, JAG_RAM_SIZE); }
    static void RunFields(unsigned n)
    {
        for (unsigned i = 0; i < n; i++)
            retro_run();
    }
    // The main-list slot of the half-line event in a stream's event block.
    static uint8_t *HalflineSlot(Stream &s)
    {
        for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++) {
            uint8_t *slot = s.data() + kEventsAt + 12 + 14 * i;
            if (slot[0] && slot[1] == 1)
                return slot;
        }
        return nullptr;
    }
};

struct BlockPlace
{
    StateBlockId id;
    uint32_t offset, size;
};

TEST_F(SaveStateTest, VersionSeventeenLayout)
{
    START_WITH_CART();
    RunFields(3);
    EXPECT_EQ(retro_serialize_size(), kSize);
    const Stream s = Save();
    EXPECT_EQ(memcmp(s.data(), "SSXC", 4), 0);
    EXPECT_EQ(GetLE32(s.data() + 4), 17u);
    EXPECT_EQ(GetLE64(s.data() + 8), 0u);
    EXPECT_EQ(memcmp(s.data() + 0x10, jaguarMainRAM, JAG_RAM_SIZE), 0);
    EXPECT_EQ(memcmp(s.data() + 0x200010, tomRam8, 0x4000), 0);
    EXPECT_EQ(memcmp(s.data() + 0x204010, jerry_ram_8, 0x10000), 0);
    EXPECT_EQ(s[0x214010], lowerField);

    const BlockPlace kPlaces[] = {
        {STATE_M68K, 0x214011, 148},          {STATE_GPU, 0x2140A5, 4416},
        {STATE_DSP, 0x2151E5, 8729},          {STATE_BLITTER, 0x2173FE, 463},
        {STATE_EVENTS, 0x2175CD, 908},        {STATE_EEPROM, 0x217959, 146},
        {STATE_JERRY, 0x2179EB, 40},          {STATE_TOM, 0x217A13, 30},
        {STATE_CDROM, 0x217A31, 5379},        {STATE_JOYSTICK, 0x218F34, 48},
        {STATE_MEMTRACK, 0x218F64, 131075},   {STATE_NVMBIOS, 0x238F67, 33},
        {STATE_DAC, 0x238F88, 65587},         {STATE_UART, 0x248FBB, 277},
        {STATE_BUS_COUNTERS, 0x2490D0, 16},   {STATE_BLITTER_BUSY, 0x2490E0, 4},
        {STATE_GAMEDRIVE, 0x2490E4, 540},     {STATE_HIRES_EPOCH, 0x249300, 4},
        {STATE_INPUTDEV, 0x249304, 65},       {STATE_PADDLE, 0x249345, 2},
        {STATE_TEAMTAP, 0x249347, 126},       {STATE_WIRE_SPEEDUP, 0x2493C5, 4},
        {STATE_DISC_IDENTITY, 0x2493C9, 16},  {STATE_CD_HLE, 0x2493D9, 2447},
        {STATE_CD_BIOS, 0x249D68, 5},         {STATE_CDROM_EXT, 0x249D6D, 9},
        {STATE_BLITTER_HUNG, 0x249D76, 7},    {STATE_JGDFS, 0x249D7D, 3172},
    };
    StateLayout layout;
    ASSERT_TRUE(state_layout(s.data(), (uint32_t)s.size(), 17, &layout));
    for (const BlockPlace &p : kPlaces) {
        EXPECT_EQ(layout.offset[p.id], p.offset) << p.id;
        EXPECT_EQ(layout.size[p.id], p.size) << p.id;
    }
    EXPECT_EQ(layout.payload, kPayload);

    // Contents at their places.
    uint8_t block[EEPROM_STATE_SIZE];
    EepromStateSave(block);
    EXPECT_EQ(memcmp(s.data() + 0x217959, block, sizeof block), 0);
    EXPECT_EQ(memcmp(s.data() + 0x2493D9, "HLE1", 4), 0);
    EXPECT_EQ(memcmp(s.data() + 0x249D68, "CDB1", 4), 0);
    EXPECT_EQ(memcmp(s.data() + 0x249D6D, "CDX1", 4), 0);
    EXPECT_EQ(memcmp(s.data() + 0x249D76, "BLH1", 4), 0);
    EXPECT_EQ(GetLE32(s.data() + 0x249D7D), 0x4A474631u);
    EXPECT_EQ(GetLE32(s.data() + 0x2493C5), 1u) << "wire speed-up factor";
    EXPECT_EQ(GetLE32(s.data() + 0x2493C9), 0u) << "no disc";
    EXPECT_NE(HalflineSlot(const_cast<Stream &>(s)), nullptr);
    for (size_t i = kPayload; i < kSize; i++)
        ASSERT_EQ(s[i], 0) << i;
}

TEST_F(SaveStateTest, RunAheadLeavesTheTailUnwritten)
{
    START_WITH_CART();
    const struct
    {
        int context;
        bool answer;
        uint8_t tail;
    } kCases[] = {{0, true, 0}, {1, true, 0xAA}, {2, true, 0xAA}, {3, true, 0}, {1, false, 0}};
    for (const auto &c : kCases) {
        fe.savestateContext = c.context;
        if (c.answer)
            fe.Accept(RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT);
        else
            fe.Refuse(RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT);
        const Stream s = Save(0xAA);
        EXPECT_EQ(s[kPayload], c.tail) << c.context;
        EXPECT_EQ(s[kSize - 1], c.tail) << c.context;
        // The payload is written whole in every context: a second save over
        // another fill agrees with it up to the payload's last byte.
        const Stream other = Save(0x55);
        EXPECT_EQ(other[kPayload - 1], s[kPayload - 1]) << c.context;
        EXPECT_TRUE(std::equal(s.begin(), s.begin() + kPayload, other.begin())) << c.context;
    }
}

TEST_F(SaveStateTest, SmallBuffersAreRefused)
{
    START_WITH_CART();
    Stream s(kSize - 1, 0xAA);
    EXPECT_FALSE(retro_serialize(s.data(), s.size()));
    EXPECT_EQ(s[0], 0xAA) << "nothing written";
    EXPECT_FALSE(retro_serialize(nullptr, kSize));
    Stream big(kSize + 16, 0xAA);
    EXPECT_TRUE(retro_serialize(big.data(), big.size()));
    EXPECT_EQ(big[kSize], 0xAA) << "only the stream's size is used";
}

TEST_F(SaveStateTest, SaveLoadSaveIsByteIdentical)
{
    START_WITH_CART();
    InputDevSetType(1, INPUTDEV_MOUSE_ST);
    InputDevFeed(1, 7, -3, 1);
    RunFields(10);
    const Stream a = Save();
    const uint16_t counter = RamWord(synthcart::kCounter);
    RunFields(5);
    ASSERT_NE(RamWord(synthcart::kCounter), counter);
    ASSERT_TRUE(retro_unserialize(a.data(), a.size()));
    EXPECT_EQ(RamWord(synthcart::kCounter), counter);
    const Stream b = Save();
    EXPECT_TRUE(a == b);
    RunFields(5);
    EXPECT_EQ(RamWord(synthcart::kCounter), (counter + 5) & 0xFF) << "the machine runs on from the state";
}

TEST_F(SaveStateTest, PayloadLineIsLoggedOnce)
{
    START_WITH_CART();
    Save();
    Save();
    EXPECT_EQ(fe.CountLogs("[state] v17 payload 2402785 / 2621440 bytes (218655 free)\n"), 1u);
}

struct RefusedCase
{
    const char *name;
    void (*corrupt)(Stream &s, size_t *size);
    const char *why = "its event times are out of range or the line event is missing";  // the log line's reason
};

void SetTime(Stream &s, double t)
{
    for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++) {
        uint8_t *slot = s.data() + kEventsAt + 12 + 14 * i;
        if (slot[0] && slot[1] == 1)
            PutLEDouble(slot + 6, t);
    }
}

const RefusedCase kRefused[] = {
    {"Magic", [](Stream &s, size_t *) { s[3] = 'D'; }, "not a Corvane state (no SSXC mark)"},
    {"VersionZero", [](Stream &s, size_t *) { PutLE32(s.data() + 4, 0); }, "version 0, this build reads 1 to 17"},
    {"Version18", [](Stream &s, size_t *) { PutLE32(s.data() + 4, 18); }, "version 18, this build reads 1 to 17"},
    {"Short", [](Stream &, size_t *size) { *size = 0x25FFFF; }, "2490367 bytes, fewer than any version holds"},
    {"V9Short", [](Stream &s, size_t *size) {
         PutLE32(s.data() + 4, 9);
         *size = 0x260000;
     }, "2490368 bytes, fewer than version 9 holds"},
    {"V17Short", [](Stream &, size_t *size) { *size = 0x27FFFF; }, "2621439 bytes, fewer than version 17 holds"},
    {"NaNTime", [](Stream &s, size_t *) { SetTime(s, NAN); }},
    {"InfiniteTime", [](Stream &s, size_t *) { SetTime(s, INFINITY); }},
    {"HalflineAboveASecond", [](Stream &s, size_t *) { SetTime(s, 1.5e6); }},
    {"HugeNegativeTime", [](Stream &s, size_t *) { SetTime(s, -1e300); }},
    {"TimerBeyondAnyPeriod", [](Stream &s, size_t *) {
         // A TOM timer (id 2) further away than 65536 x 65536 RISC cycles.
         uint8_t *slot = s.data() + kEventsAt + 12 + 14 * 31;
         slot[0] = 1;
         slot[1] = 2;
         PutLEDouble(slot + 6, 3e8);
     }},
    {"NoHalfline", [](Stream &s, size_t *) {
         for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++) {
             uint8_t *slot = s.data() + kEventsAt + 12 + 14 * i;
             if (slot[1] == 1)
                 slot[0] = 0;
         }
     }},
    {"HalflineOnJerryList", [](Stream &s, size_t *) {
         uint8_t *main = s.data() + kEventsAt + 12, *jerry = main + 32 * 14;
         for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++)
             if (main[14 * i] && main[14 * i + 1] == 1) {
                 memcpy(jerry + 14 * 31, main + 14 * i, 14);
                 main[14 * i] = 0;
             }
     }},
};

TEST_F(SaveStateTest, RefusedStreamsLeaveTheMachineAlone)
{
    START_WITH_CART();
    RunFields(2);
    for (const RefusedCase &c : kRefused) {
        Stream s = Save();
        memset(s.data() + 0x10, 0x5A, 0x1000);  // would show in RAM if applied
        size_t size = s.size();
        c.corrupt(s, &size);
        const uint32_t ram = MainRamCRC();
        const uint32_t eeprom0 = eeprom_ram[0];
        fe.ClearRecords();
        EXPECT_FALSE(retro_unserialize(s.data(), size)) << c.name;
        EXPECT_EQ(fe.CountLogs(std::string("[state] refusing savestate: ") + c.why +
                               " -- the running machine is left as it was\n"),
                  1u)
            << c.name;
        EXPECT_EQ(MainRamCRC(), ram) << c.name;
        EXPECT_EQ(eeprom_ram[0], eeprom0) << c.name;
    }
    EXPECT_FALSE(retro_unserialize(nullptr, kSize));
    RunFields(1);  // still runs
}

TEST_F(SaveStateTest, AnotherDiscIsRefusedBeforeAnythingIsApplied)
{
    START_WITH_CART();
    Stream s = Save();
    PutLE32(s.data() + 0x2493C9, 1);    // sessions
    PutLE32(s.data() + 0x2493CD, 2);    // tracks
    PutLE32(s.data() + 0x2493D1, 300);  // sectors
    memset(s.data() + 0x10, 0x5A, 0x1000);
    const uint32_t ram = MainRamCRC();
    jaguar_cd_mode = 1;  // running a CD title, no disc mounted
    EXPECT_FALSE(retro_unserialize(s.data(), s.size()));
    EXPECT_EQ(MainRamCRC(), ram);
    EXPECT_EQ(fe.CountLogs("[CD] refusing savestate: taken on a different disc (state: 1 sessions / 2 tracks / 300 "
                           "sectors; mounted: 0 / 0 / 0)\n"),
              1u);
    jaguar_cd_mode = 0;
    EXPECT_TRUE(retro_unserialize(s.data(), s.size())) << "no CD title: not compared";
}

TEST_F(SaveStateTest, CartridgeStreamsApplyAnInRangeDiscIndex)
{
    START_WITH_CART();
    Stream s = Save();
    ASSERT_EQ(GetLE32(s.data() + 0x2493C9), 0u);
    jaguar_cd_mode = 1;  // any disc set-up
    disk_num_images = 3;
    const struct
    {
        uint32_t stored, before, after;
    } kCases[] = {{2, 0, 2}, {3, 1, 1}, {0xFFFFFFFF, 1, 1}, {0, 2, 0}};
    for (const auto &c : kCases) {
        PutLE32(s.data() + 0x2493D5, c.stored);
        disk_index = c.before;
        EXPECT_TRUE(retro_unserialize(s.data(), s.size())) << c.stored;
        EXPECT_EQ(disk_index, c.after) << c.stored;
    }
}

TEST_F(SaveStateTest, WrongTagTakesOnlyFourBytes)
{
    START_WITH_CART();
    const uint8_t hung[7] = {'B', 'L', 'H', '1', 1, 5, 0};
    BlitterHungStateLoad(hung);
    ASSERT_EQ(BlitterIsHung(), 1);
    Stream s = Save();
    BlitterHungStateReset();
    ASSERT_TRUE(retro_unserialize(s.data(), s.size()));
    EXPECT_EQ(BlitterIsHung(), 1) << "restored from its block";

    // A foreign HLE tag shifts every later tagged block by 2443 bytes: the
    // blitter block is then read from zeros and resets its module.
    memcpy(s.data() + 0x2493D9, "XXXX", 4);
    ASSERT_TRUE(retro_unserialize(s.data(), s.size()));
    EXPECT_EQ(BlitterIsHung(), 0);
}

// Old streams are built from a new one: the same header, memory images and
// first eight blocks, then each later block at the place its version gives.
struct OldStream
{
    Stream s;
    uint32_t at;
    OldStream(const Stream &v17, uint32_t version, size_t size) : s(size, 0), at(0x217A31)
    {
        memcpy(s.data(), v17.data(), at);
        PutLE32(s.data() + 4, version);
    }
    void Zeros(uint32_t n) { at += n; }
    void Copy(const Stream &from, uint32_t offset, uint32_t n)
    {
        memcpy(s.data() + at, from.data() + offset, n);
        at += n;
    }
    void Put32(uint32_t v)
    {
        PutLE32(s.data() + at, v);
        at += 4;
    }
};

// Module state the later blocks carry, set away from its reset values.
void DirtyLaterModules()
{
    busArbiter.m68kRemainder = 1;
    busArbiter.refreshRemainder = 2;
    busArbiter.opSlots = 3;
    busArbiter.stallOwed = 4;
    BlitterTimingSetBusy(9);
    ShadowHiresSetEpoch(5);
    InputDevFeed(1, 5, 0, 0);
    PaddleWriteWord(0xF17C00, 0x5);
    joypad0Buttons[JOY_SOCKET_BYTES + 3] = 1;
    UARTSetWireSpeedupIntent(1);
    UARTSetWireSpeedupEffective(3);
    const uint8_t hung[7] = {'B', 'L', 'H', '1', 1, 5, 0};
    BlitterHungStateLoad(hung);
}

TEST_F(SaveStateTest, VersionOneResetsEveryLaterModule)
{
    START_WITH_CART();
    InputDevSetType(1, INPUTDEV_MOUSE_ST);
    InputDevSetType(0, INPUTDEV_PADDLE);
    RunFields(2);
    const Stream v17 = Save();
    OldStream old(v17, 1, 0x260000);
    old.Zeros(8004);                       // CD controller, old layout
    old.Copy(v17, 0x218F34, 48);           // joypads
    old.Zeros(131074);                     // Memory Track without its last byte
    old.Copy(v17, 0x238F88, 9);            // DAC, first fields only
    uint8_t joy[JOYSTICK_STATE_SIZE];
    JoystickStateSave(joy);

    DirtyLaterModules();
    nvm_initialized = 1;
    nvm_search_location = 7;
    ASSERT_TRUE(retro_unserialize(old.s.data(), old.s.size()));
    EXPECT_EQ(nvm_initialized, 0) << "the Memory Track BIOS is reset";
    EXPECT_EQ(nvm_search_location, 0);
    EXPECT_EQ(busArbiter.m68kRemainder + busArbiter.refreshRemainder + busArbiter.opSlots + busArbiter.stallOwed, 0u);
    EXPECT_EQ(BlitterTimingGetBusy(), 0u);
    EXPECT_EQ(ShadowHiresGetEpoch(), 0u);
    EXPECT_EQ(inputdev_ports[1].quadX.steps, 0);
    EXPECT_EQ(paddle_mux, 0);
    EXPECT_EQ(joypad0Buttons[JOY_SOCKET_BYTES + 3], 0);
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    EXPECT_EQ(BlitterIsHung(), 0);
    uint8_t joyAfter[JOYSTICK_STATE_SIZE];
    JoystickStateSave(joyAfter);
    EXPECT_EQ(memcmp(joy, joyAfter, sizeof joy), 0) << "the joypad block was read at its old place";
    RunFields(2);
}

TEST_F(SaveStateTest, VersionEightHasNoBusyWordVersionTenDoes)
{
    START_WITH_CART();
    RunFields(2);
    const Stream v17 = Save();
    for (uint32_t version : {8u, 10u}) {
        SCOPED_TRACE(version);
        OldStream old(v17, version, version == 8 ? 0x260000 : kSize);
        old.Zeros(5377);                                 // CD controller
        old.Copy(v17, 0x218F34, 48);                     // joypads
        old.Zeros(131075 + 33);                          // Memory Track and its BIOS
        old.Copy(v17, 0x238F88, version == 8 ? 51 : 65587);  // DAC
        old.Zeros(277);                                  // UART
        EXPECT_EQ(old.at, version == 8 ? 0x2390CEu : 0x2490CEu);
        for (uint32_t v : {5u, 6u, 7u, 8u})
            old.Put32(v);
        if (version == 10)
            old.Put32(7);  // blitter busy count
        DirtyLaterModules();
        ASSERT_TRUE(retro_unserialize(old.s.data(), old.s.size()));
        EXPECT_EQ(busArbiter.m68kRemainder, 5u);
        EXPECT_EQ(busArbiter.stallOwed, 8u);
        EXPECT_EQ(BlitterTimingGetBusy(), version == 10 ? 7u : 0u);
        EXPECT_EQ(ShadowHiresGetEpoch(), 0u);
        EXPECT_EQ(UARTWireSpeedup(), 1u);
    }
}

// jag_ball from the homebrew test data, loaded through retro_load_game.
class HomebrewStateTest : public SaveStateTest
{
protected:
    bool LoadBall()
    {
        const std::string path = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fe.keepAudioSamples = false;
        Start();
        info = {path.c_str(), content.data(), content.size(), nullptr};
        return retro_load_game(&info);
    }
    void Fields(unsigned n)
    {
        for (unsigned i = 0; i < n; i++) {
            retro_run();
            fe.frames.clear();
            fe.audio.clear();
        }
    }
    std::vector<uint8_t> content;
    retro_game_info info = {};
};

#define LOAD_BALL()                                                                                 \
    do {                                                                                            \
        if (!std::filesystem::exists(std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64"))     \
            GTEST_SKIP() << "test data missing: homebrew/jag_ball.j64 (../shared/testdata)";        \
        ASSERT_TRUE(LoadBall());                                                                    \
    } while (0)

TEST_F(HomebrewStateTest, StateAtField120ReplaysTheSameRun)
{
    LOAD_BALL();
    Fields(120);
    const Stream a = Save();
    Fields(180);
    const uint32_t frame = FrameCRC(), ram = RamCRC();

    ASSERT_TRUE(retro_unserialize(a.data(), a.size()));
    const Stream b = Save();
    EXPECT_TRUE(a == b) << "save, load, save is byte-identical";
    Fields(180);
    EXPECT_EQ(FrameCRC(), frame);
    EXPECT_EQ(RamCRC(), ram);
    retro_unload_game();
}

TEST_F(HomebrewStateTest, PipelineModelRestartsAtEveryLoad)
{
    LOAD_BALL();
    cxs.riscPipelineTiming = 1;
    GPUPipeTimingReset();
    DSPPipeTimingReset();
    Fields(120);
    const Stream a = Save();
    uint32_t frames[2], rams[2];
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(retro_unserialize(a.data(), a.size()));
        Fields(60);
        frames[i] = FrameCRC();
        rams[i] = RamCRC();
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(rams[0], rams[1]);
    retro_unload_game();
}

}  // namespace
