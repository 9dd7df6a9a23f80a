// The HLE read service: the read entry's registers, redirection, start
// phase and marker search, the stream into RAM at the drive's rate, the
// finish, the progress poll and the "HLE1" state block.
#include "tests/core/cd/cd_hle_fixture.h"

#include "chips/gpu.h"

#include <string.h>

namespace {

using namespace hletest;
using machinetest::RamLong;

// GPU RAM address named as the data area through entry $3000; the read publishes its progress
// pointer at +0, the window end at +4 and zero at +8.
constexpr uint32_t kGpuArea = 0xF03F00;

// Console-order text at byte `at` of sector `sector` of a track.
void PutText(disc_fixture::Track &t, uint32_t sector, uint32_t at, const std::string &text)
{
    // Each index is XORed with 1 so the text lands in the other byte of its 16-bit word, which is
    // where it appears once the console swaps BIN words; text at byte 6 is stored at byte 7.
    for (size_t i = 0; i < text.size(); i++)
        t.bytes[((size_t)sector * disc_fixture::kSector + at + i) ^ 1] = (uint8_t)text[i];
}

// n copies of group back to back; n of zero or less gives an empty string.
std::string Repeat(const std::string &group, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += group;
    return s;
}

// The four characters read as one big-endian long, the form the read entry takes as a marker in
// D1.
uint32_t Marker(const char *four) { return GetBE32((const uint8_t *)four); }

// Every test starts from a disc booted through the HLE strategy with the default stub, so the read
// and poll entries can be called at once.
class HleReadTest : public HleTest
{
protected:
    void SetUp() override
    {
        HleTest::SetUp();
        ASSERT_TRUE(Boot());
    }

    uint32_t Gpu(uint32_t a) { return GPUReadLong(a, WHO_M68K); }
};

TEST_F(HleReadTest, AudioBitStartsAudioAndNoStream)
{
    // Bit 31 of D0 selects audio; 00:02:00 is minute 0, second 2, frame 0, which MsfD0 gives for
    // LBA 0.
    ASSERT_TRUE(Call(0x303C, 0x80000200, 0, 0x10000, 0x14000));  // 00:02:00
    EXPECT_EQ(hle_post_read_lba, 0u);
    EXPECT_TRUE(cdPlaying);
    EXPECT_EQ(block, 0u);
    EXPECT_FALSE(JaguarCDHLEStreamActive());
    EXPECT_EQ(JaguarCDHLEStreamArmCount(), 0u);
    EXPECT_EQ(hle_read_pending, 0);
}

TEST_F(HleReadTest, TwoSpeedStreamDeliversAtTheDriveRate)
{
    // Naming the GPU data area first makes the read publish its progress there.
    Call(0x3000, 0, 0, kGpuArea);
    Call(0x303C, MsfD0(kGameTrack), 0, 0x10000, 0x14000);
    const uint32_t dest = 0x10000, length = 0x4000;
    EXPECT_EQ(Reg(A0), dest - 4);
    ASSERT_TRUE(JaguarCDHLEStreamActive());
    EXPECT_EQ(JaguarCDHLEStreamDest(), dest);
    EXPECT_EQ(JaguarCDHLEStreamBytes(), length);
    EXPECT_EQ(Gpu(kGpuArea), dest - 4);
    EXPECT_EQ(Gpu(kGpuArea + 4), dest + length);
    EXPECT_EQ(Gpu(kGpuArea + 8), 0u);

    // The head travels from LBA 0: one half-line per 72 sectors.
    const uint32_t seek = kGameTrack / 72;
    // 11520 / 72 = 160 half-lines before the first byte arrives.
    EXPECT_EQ(hleStream.startDelay, seek);
    for (uint32_t i = 0; i < seek; i++)
        JaguarCDHLEStreamTick();
    EXPECT_EQ(hleStream.delivered, 0u);

    // 150 sectors of 2352 bytes per second at 31468.5 half-lines per second:
    // 11.21 bytes per half-line, 1121 after 100.
    uint32_t last = Gpu(kGpuArea);
    for (uint32_t i = 0; i < 100; i++) {
        JaguarCDHLEStreamTick();
        const uint32_t now = Gpu(kGpuArea);
        // The published pointer only moves in whole 32-byte steps, even though delivery runs at
        // about 11 bytes a half-line.
        EXPECT_EQ((now - last) % 32, 0u);
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_EQ(hleStream.delivered, 1121u);
    EXPECT_EQ(hle_read_progress, 1121u);
    // (1121 + 4) & ~31 = 1120, so the pointer stands at dest + 1116: it trails the data by four
    // bytes and rounds down to 32.
    EXPECT_EQ(Gpu(kGpuArea), dest + ((1121 + 4) & ~31u) - 4);

    const uint32_t rest = RunStream();
    EXPECT_NEAR(100 + rest, 1462, 1);  // 16384 / 11.21
    EXPECT_EQ(RamBytes(dest, length), DiscBytes(kGameTrack, 0, length));
    EXPECT_EQ(hle_read_pending, 1);
    // 16384 = 6 * 2352 + 2272, so sector 6 of the track is partly read and the next position is 7
    // sectors past the start.
    EXPECT_EQ(hle_post_read_lba, kGameTrack + length / 2352 + 1);  // the last sector was begun
    // Published as finished.
    EXPECT_EQ(Gpu(kGpuArea), dest + ((length + 4) & ~31u) + 28);
    EXPECT_EQ(Gpu(kGpuArea + 4), dest + length);
}

TEST_F(HleReadTest, RateFollowsTheVideoStandard)
{
    // after100 is the byte count after 100 half-lines with no seek; the 1x case is half the 2x one
    // and 8x is four times it.
    struct Case { uint8_t ntsc; uint32_t rate, after100; };
    // PAL: 32 µs half-lines, 11.29 bytes each at 2x.
    const Case cases[] = {{1, 1, 560}, {1, 2, 1121}, {0, 2, 1128}, {1, 8, 4484}};
    for (const Case &c : cases) {
        cxs.ntsc = c.ntsc;
        cxs.cdReadSpeed = c.rate;
        hle_post_read_lba = kGameTrack;  // no seek
        // Each case gets its own destination, so no two cases make the same request.
        Call(0x303C, MsfD0(kGameTrack), 0, 0x10000 + c.rate * 16 + c.ntsc, 0x30000);
        for (int i = 0; i < 100; i++)
            JaguarCDHLEStreamTick();
        EXPECT_EQ(hleStream.delivered, c.after100) << c.rate << " ntsc " << (int)c.ntsc;
        // Stopping the stream by hand lets the next case start a new one.
        hleStream.active = 0;
    }
}

TEST_F(HleReadTest, InstantReadFillsTheWindowInOneHalfline)
{
    cxs.cdReadSpeed = 0;
    Call(0x303C, MsfD0(kGameTrack + 3), 0, 0x20000, 0x28000);
    // Speed 0 also drops the seek delay, so the first tick moves the whole window.
    EXPECT_EQ(hleStream.startDelay, 0u);
    JaguarCDHLEStreamTick();
    EXPECT_FALSE(JaguarCDHLEStreamActive());
    EXPECT_EQ(RamBytes(0x20000, 0x8000), DiscBytes(kGameTrack + 3, 0, 0x8000));
    EXPECT_EQ(hle_read_pending, 1);
}

TEST_F(HleReadTest, FinishLeavesFillSyncAndTheGameSessionStart)
{
    cxs.cdReadSpeed = 0;
    // 0x406 is not a multiple of four, so delivery rounds up to 0x408 and the fill starts there.
    Call(0x303C, MsfD0(kGameTrack), 0, 0x20000, 0x20406);  // 0x406 bytes, 0x408 delivered
    RunStream();
    const uint32_t e = 0x20000 + 0x408;
    EXPECT_EQ(RamBytes(0x20406, 2), DiscBytes(kGameTrack, 0x406, 2)) << "whole longs are delivered";
    const std::string sync = Repeat("ATRI", 16);
    EXPECT_EQ(std::string((const char *)jaguarMainRAM + e, 64), sync);
    EXPECT_EQ(std::string((const char *)jaguarMainROM + e, 64), sync);
    // After the 64-byte sync run the ROM copy continues with the first sector of session 2, the
    // boot track at LBA 11500.
    EXPECT_EQ(std::vector<uint8_t>(jaguarMainROM + e + 64, jaguarMainROM + e + 64 + 2352), DiscBytes(kBootTrack, 0, 2352));
}

TEST_F(HleReadTest, FinishNearTheTopOfRamKeepsToRam)
{
    // Only the fill fits after the data; nothing lands past main RAM.
    uint8_t spare[16];
    memcpy(spare, jaguarMainRAM + 0x200000, sizeof spare);
    cxs.cdReadSpeed = 0;
    // 0xD4 is a whole number of longs, so the window end e is also where the fill begins, 0x2C
    // bytes below the top of RAM.
    Call(0x303C, MsfD0(kGameTrack), 0, 0x1FFF00, 0x1FFFD4);
    RunStream();
    const uint32_t e = 0x1FFF00 + 0xD4;
    EXPECT_EQ(RamLong(e), 0xFFFFFFFFu);
    EXPECT_EQ(RamLong(e + 4), 0xFFFFFFFFu);
    EXPECT_EQ(memcmp(jaguarMainRAM + 0x200000, spare, sizeof spare), 0);

    // A default-length read at the top: the bytes past RAM are dropped.
    Call(0x303C, MsfD0(kGameTrack), 0, 0x1FFF00, 0);
    // The default length is reported in full even though only 0x100 bytes of it lie below $200000.
    EXPECT_EQ(JaguarCDHLEStreamBytes(), 0x5BC00u);
    RunStream();
    EXPECT_EQ(memcmp(jaguarMainRAM + 0x200000, spare, sizeof spare), 0);
    EXPECT_EQ(RamBytes(0x1FFF00, 0x100), DiscBytes(kGameTrack, 0, 0x100));
}

TEST_F(HleReadTest, RequestsThatOnlyPositionOrLieOutsideRam)
{
    struct Case { const char *name; uint32_t a0, a1; bool traced; uint32_t postLba; };
    // The first two only move the head, so the next position is recorded untraced; a zero or
    // GPU-RAM destination is refused and traced, leaving the position unset.
    const Case cases[] = {
        {"A0 = A1: position only", 0x10000, 0x10000, false, kGameTrack + 5},
        {"A0 above A1", 0x10000, 0x8000, false, kGameTrack + 5},
        {"A0 zero", 0, 0x10000, true, HLE_NO_LBA},
        {"A0 in GPU RAM", 0xF03000, 0, true, HLE_NO_LBA},
    };
    for (const Case &c : cases) {
        CDTraceSetEnabled(1);
        CDTraceReset();
        // Presetting these shows which values the call itself writes: pending is cleared in every
        // case.
        hle_post_read_lba = HLE_NO_LBA;
        hle_read_pending = 1;
        Call(0x303C, MsfD0(kGameTrack + 5), 0, c.a0, c.a1);
        EXPECT_FALSE(JaguarCDHLEStreamActive()) << c.name;
        EXPECT_EQ(JaguarCDHLEStreamArmCount(), 0u) << c.name;
        EXPECT_EQ(hle_read_pending, 0) << c.name;
        EXPECT_EQ(hle_post_read_lba, c.postLba) << c.name;
        EXPECT_EQ(cdTraceCount, c.traced ? 1u : 0u) << c.name;
        if (c.traced) {
            EXPECT_EQ(cdTrace[0].kind, CD_TRACE_HLE_READ) << c.name;
            EXPECT_EQ(cdTrace[0].value, 0xFFFF) << c.name << ": the default length does not fit";
        }
    }
}

TEST_F(HleReadTest, RepeatIsIgnoredAndANewRequestReplacesTheStream)
{
    Call(0x303C, MsfD0(kGameTrack), 0, 0x10000, 0x14000);
    // Skipping the seek makes all 50 ticks deliver data.
    hleStream.startDelay = 0;
    for (int i = 0; i < 50; i++)
        JaguarCDHLEStreamTick();
    const uint32_t delivered = hleStream.delivered;
    ASSERT_GT(delivered, 0u);

    // The same request again while it streams changes nothing and arms no new stream.
    Call(0x303C, MsfD0(kGameTrack), 0, 0x10000, 0x14000);
    EXPECT_EQ(hleStream.delivered, delivered);
    EXPECT_EQ(JaguarCDHLEStreamArmCount(), 1u);

    // A different request replaces the stream and logs how far the old one got.
    Call(0x303C, MsfD0(kGameTrack + 2), 0, 0x30000, 0x31000);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN, content_test::Format("[CD-HLE] CD_read armed over in-flight stream: %u/16384 bytes "
                                                            "delivered (16384 requested), dest $010000 -- tail discarded",
                                                            delivered)))
        << content_test::DumpLog();
    EXPECT_EQ(JaguarCDHLEStreamArmCount(), 2u);
    EXPECT_EQ(JaguarCDHLEStreamDest(), 0x30000u);
    EXPECT_EQ(hleStream.delivered, 0u);
    // The seek starts where the replaced stream stood.
    EXPECT_EQ(hleStream.startDelay, 0u);
}

TEST_F(HleReadTest, PollReportsProgressCompletionThenTheDataArea)
{
    cxs.cdReadSpeed = 0;
    Call(0x303C, MsfD0(kGameTrack), 0, 0x10000, 0x10100);
    // Before any tick the poll returns dest - 4, the same start value the read publishes.
    Call(0x304E);
    EXPECT_EQ(Reg(A0), 0x10000u - 4) << "nothing delivered yet";
    RunStream();

    // A0 and A1 are preset to nonzero values to show that the poll after completion clears both
    // and ends the pending read.
    Call(0x304E, 0, 0, 0x1234, 0x5678);
    EXPECT_EQ(Reg(A0), 0u);
    EXPECT_EQ(Reg(A1), 0u);
    EXPECT_EQ(hle_read_pending, 0);

    // No data area was named (it outlives resets): one is set up in GPU RAM.
    hle_gpu_data_base = 0;
    const uint32_t end = 0x10100;
    Call(0x304E);
    // With no area named, the poll picks $F03B00, stores that address at RAM $3074 and writes end
    // + 28 and end there, as the finished read does.
    EXPECT_EQ(Reg(A0), end + 28);
    EXPECT_EQ(RamLong(0x3074), 0xF03B00u);
    EXPECT_EQ(Gpu(0xF03B00), end + 28);
    EXPECT_EQ(Gpu(0xF03B04), end);

    // A named one is read back.
    Call(0x3000, 0, 0, kGpuArea);
    GPUWriteLong(kGpuArea, 0x11111111, WHO_M68K);
    GPUWriteLong(kGpuArea + 8, 0x22222222, WHO_M68K);
    // With a named area the poll hands back its first and third longs unchanged, here the values
    // written by hand.
    Call(0x304E);
    EXPECT_EQ(Reg(A0), 0x11111111u);
    EXPECT_EQ(Reg(A1), 0x22222222u);
}

TEST_F(HleReadTest, ReadsBelowTheGameSessionGoToItsLongestTrack)
{
    // Marker "GAME" run in sector 3 of the game track and 8 copies in track 1.
    disc_fixture::Track game = disc_fixture::MakeTrack(0, 2, kGameSectors, 0, 3);
    PutText(game, 3, 101, Repeat("GAME", 3));
    ASSERT_TRUE(Boot({0x60, 0xFE}, &game));
    cxs.cdReadSpeed = 0;

    struct Case { const char *name; uint32_t lba, d1; uint8_t mode; uint32_t startLba, pos; };
    // Reads below session 2 or past the disc go to the game track, the longest in that session;
    // with a marker the data starts just after the whole run, 101 + 3 * 4 = 113.
    const Case cases[] = {
        {"no marker, session 1", 10, 0, 0xFF, kGameTrack, 0},
        {"marker search in the game track", kGameTrack, Marker("GAME"), 0xFF, kGameTrack + 3, 113},
        {"marker absent below: redirected, then found", 10, Marker("GAME"), 0xFF, kGameTrack + 3, 113},
        {"beyond the disc", 20000, 0, 0xFF, kGameTrack, 0},
        {"inside the game session", kGameTrack + 7, 0, 0xFF, kGameTrack + 7, 0},
    };
    for (const Case &c : cases) {
        // The mode byte at $3072 is set to 0xFF before every case.
        jaguarMainRAM[0x3072] = c.mode;
        hleStream.active = 0;
        Call(0x303C, MsfD0(c.lba), c.d1, 0x10000, 0x10800);
        EXPECT_EQ(hleStream.lba, c.startLba) << c.name;
        EXPECT_EQ(hleStream.pos, c.pos) << c.name;
        RunStream();
        // The expected data is found by turning the start sector and position into a byte offset
        // inside the game track.
        const uint64_t from = (uint64_t)(c.startLba - kGameTrack) * 2352 + c.pos;
        EXPECT_EQ(RamBytes(0x10000, 0x800), DiscBytes(kGameTrack, from, 0x800)) << c.name;
    }
}

TEST_F(HleReadTest, MarkerSearchRunsOncePerDiscSectorAndMarker)
{
    // Four copies of "ABCD" at byte 2344 end at 2360 = 2352 + 8, so the data starts at byte 8 of
    // sector 6.
    disc_fixture::Track game = disc_fixture::MakeTrack(0, 2, kGameSectors, 0, 3);
    // The run crosses into the next sector; the data follows it there.
    PutText(game, 5, 2344, Repeat("ABCD", 4));
    ASSERT_TRUE(Boot({0x60, 0xFE}, &game));
    cxs.cdReadSpeed = 0;
    hleMarkerSearches = 0;
    for (int i = 0; i < 3; i++) {
        hleStream.active = 0;
        Call(0x303C, MsfD0(kGameTrack), Marker("ABCD"), 0x10000, 0x10100);
        EXPECT_EQ(hleStream.lba, kGameTrack + 6);
        EXPECT_EQ(hleStream.pos, 8u);
    }
    // Three identical requests cost one search; only the new marker below searches again.
    EXPECT_EQ(hleMarkerSearches, 1u);
    Call(0x303C, MsfD0(kGameTrack), Marker("ABCE"), 0x10000, 0x10100);
    EXPECT_EQ(hleMarkerSearches, 2u);
}

TEST_F(HleReadTest, MissingMarkerOnARedirectedReadZeroFillsAtOnce)
{
    memset(jaguarMainRAM + 0x10000, 0xAA, 0x2000);
    Call(0x3000, 0, 0, kGpuArea);
    jaguarMainRAM[0x3072] = 0xFF;
    // The window $10004 to $11001 is 0xFFD bytes and rounds up to 0x1000; the long before it must
    // keep its 0xAA fill.
    Call(0x303C, MsfD0(10), Marker("ZZZZ"), 0x10004, 0x11001);
    EXPECT_FALSE(JaguarCDHLEStreamActive());
    EXPECT_EQ(JaguarCDHLEStreamArmCount(), 1u);
    EXPECT_EQ(hle_read_pending, 1);
    EXPECT_EQ(RamLong(0x10000), 0xAAAAAAAAu);
    EXPECT_EQ(RamBytes(0x10004, 0x1000), std::vector<uint8_t>(0x1000, 0));
    // The window rounded up to whole longs, then the sync run.
    EXPECT_EQ(std::string((const char *)jaguarMainRAM + 0x11004, 4), "ATRI");
    // The data area still reports the requested end, not the rounded one.
    EXPECT_EQ(Gpu(kGpuArea + 4), 0x11001u);
}

TEST_F(HleReadTest, UnreadableSectorsStreamAsZeros)
{
    cxs.cdReadSpeed = 0;
    // The game track's file loses its second half.
    std::filesystem::resize_file(dir + "/disc (Track 03).bin", 30 * 2352);
    memset(jaguarMainRAM + 0x40000, 0xAA, 4 * 2352);
    // Sectors 29, 30 and 31 of the track: only 29 is left in the file after the cut.
    Call(0x303C, MsfD0(kGameTrack + 29), 0, 0x40000, 0x40000 + 3 * 2352);
    RunStream();
    EXPECT_EQ(RamBytes(0x40000, 2352), DiscBytes(kGameTrack + 29, 0, 2352));
    EXPECT_EQ(RamBytes(0x40000 + 2352, 2 * 2352), std::vector<uint8_t>(2 * 2352, 0));
}

// want is the offset returned; phase and phaseTrack are what hle_align_phase and
// hle_align_phase_track hold afterwards.
struct AlignCase
{
    const char *name;
    uint32_t lba, dest, marker;
    bool useMarker;
    uint32_t want, phase, phaseTrack;
};

TEST_F(HleReadTest, StartPhaseFromRecognisableData)
{
    disc_fixture::Track game = disc_fixture::MakeTrack(0, 2, kGameSectors, 0, 3);
    PutText(game, 8, 6, Repeat("WXYZ", 16));      // text 8 sectors into the track
    PutText(game, 40, 9, Repeat("MARK", 8));      // a marker run
    // The group sits at sector 57, one sector before the one 8 sectors past the read at sector 50.
    PutText(game, 50 + 8 - 1, 6, Repeat("QQQQ", 16));  // equal bytes after a different one
    ASSERT_TRUE(Boot({0x60, 0xFE}, &game));

    const AlignCase cases[] = {
        // The boot header's sync run starts at byte 2.
        {"sync run, dest on a long", kBootTrack, 0x10000, 0, false, 2, 2, 2},
        {"sync run, dest + 2", kBootTrack, 0x10002, 0, false, 0, 2, 2},
        {"marker run at byte 9", kGameTrack + 35, 0x10001, Marker("MARK"), true, 2, 1, 3},
        {"text probe 8 sectors in", kGameTrack, 0x10000, 0, false, 2, 2, 3},
        {"text probe, odd landing passed over", kGameTrack, 0x10001, 0, false, 0, 0, 0},
        {"equal-byte group one sector early", kGameTrack + 50, 0x10000, 0, false, 2, 2, 3},
    };
    for (const AlignCase &c : cases) {
        // Cleared so each case shows only the phase it found itself.
        hle_align_phase = hle_align_phase_track = 0;
        EXPECT_EQ(HLERawStreamAlignOffset(c.lba, c.dest, c.marker, c.useMarker), c.want) << c.name;
        EXPECT_EQ(hle_align_phase, c.phase) << c.name;
        EXPECT_EQ(hle_align_phase_track, c.phaseTrack) << c.name;
    }

    // Nothing recognisable: the remembered phase holds inside its track only.
    hle_align_phase = 2;
    // Track 3 is the game track, the one holding LBA kGameTrack + 20.
    hle_align_phase_track = 3;
    EXPECT_EQ(HLERawStreamAlignOffset(kGameTrack + 20, 0x10000, 0, false), 2u);
    EXPECT_EQ(HLERawStreamAlignOffset(kGameTrack + 20, 0x10002, 0, false), 0u);
    hle_align_phase_track = 1;
    // A phase remembered for another track is not applied, so no offset is added.
    EXPECT_EQ(HLERawStreamAlignOffset(kGameTrack + 20, 0x10000, 0, false), 0u);
}

// ---------------------------------------------------------------------------
// State block

TEST_F(HleReadTest, StateBlockRoundTripsAndResumes)
{
    ASSERT_EQ(JaguarCDHLEStateSize(), 2447u);
    Call(0x3000, 0, 0, kGpuArea);
    Call(0x303C, MsfD0(kGameTrack), 0, 0x10000, 0x13000);
    for (int i = 0; i < 400; i++)
        JaguarCDHLEStreamTick();
    ASSERT_TRUE(JaguarCDHLEStreamActive());

    // Both buffers start as 0xEE, so any byte the save leaves unwritten would show in the
    // comparison.
    std::vector<uint8_t> saved(2447, 0xEE), again(2447, 0xEE);
    ASSERT_EQ(JaguarCDHLEStateSave(saved.data()), 2447u);
    EXPECT_EQ(std::string((const char *)saved.data(), 4), "HLE1");
    EXPECT_EQ(GetLE32(saved.data() + 35 + 8), 0x10000u) << "dest";
    // The first 128 KB of RAM, covering the window, is kept so the machine can be rewound to this
    // moment.
    const std::vector<uint8_t> ram = RamBytes(0, 0x20000);
    RunStream();
    const std::vector<uint8_t> finished = RamBytes(0x10000, 0x3000);

    memcpy(jaguarMainRAM, ram.data(), ram.size());
    // Resetting the strategy first shows that the loaded block alone carries the stream to the
    // same bytes.
    cd_boot_strategy_hle.reset();
    ASSERT_EQ(JaguarCDHLEStateLoad(saved.data()), 2447u);
    JaguarCDHLEStateSave(again.data());
    // Saving straight after loading must give the identical block.
    EXPECT_EQ(again, saved);
    RunStream();
    EXPECT_EQ(RamBytes(0x10000, 0x3000), finished);
    EXPECT_EQ(finished, DiscBytes(kGameTrack, 0, 0x3000));
}

// clearsGpu means both the data area and the stream's progress address end up zero; clearsWindow
// means both the read's end and destination do.
struct LoadCase
{
    const char *name;
    uint32_t offset, value;
    bool keepsStream, clearsGpu, clearsWindow;
};

TEST_F(HleReadTest, StateLoadDropsWhatDoesNotFit)
{
    // Offsets: 5 window start, 9 window end, 17 GPU data area; the stream's
    // longs from 35: +4 pos, +8 dest, +16 requested, +20 delivered, +32 GPU
    // progress address. The saved stream: $3000 bytes at $10000.
    const LoadCase cases[] = {
        {"untouched", 0, 0, true, false, false},
        {"GPU base in GPU RAM", 17, 0xF03000, true, false, false},
        {"GPU base in main RAM", 17, 0x1FFFF4, true, false, false},
        {"GPU base unaligned", 17, 0xF03002, false, true, false},
        {"GPU base in TOM registers", 17, 0xF00000, false, true, false},
        {"progress address past GPU RAM", 35 + 32, 0xF03FF8, false, true, false},
        {"pos past the sector", 35 + 4, 2353, false, false, false},
        {"total below delivered", 35 + 20, 0x10000, false, false, false},
        {"total below requested", 35 + 16, 0x4000, false, false, false},
        {"dest above RAM", 35 + 8, 0x200000, false, false, false},
        {"dest + total past RAM", 35 + 8, 0x1FF000, false, false, false},
        {"window end before its start", 9, 0x100, false, false, true},
        {"window end past RAM", 9, 0x200001, false, false, true},
    };
    Call(0x3000, 0, 0, kGpuArea);
    Call(0x303C, MsfD0(kGameTrack), 0, 0x10000, 0x13000);
    std::vector<uint8_t> saved(2447);
    JaguarCDHLEStateSave(saved.data());
    for (const LoadCase &c : cases) {
        // Each case patches one long of a fresh copy of the same saved block.
        std::vector<uint8_t> b = saved;
        if (c.offset)
            PutLE32(b.data() + c.offset, c.value);
        // Set before each load so that dropping the stream can be seen clearing it.
        hle_read_pending = 1;
        ASSERT_EQ(JaguarCDHLEStateLoad(b.data()), 2447u) << c.name;
        EXPECT_EQ(JaguarCDHLEStreamActive(), c.keepsStream) << c.name;
        if (!c.keepsStream) {
            EXPECT_EQ(hle_read_pending, 0) << c.name;
            EXPECT_EQ(hle_read_progress, 0u) << c.name;
        }
        EXPECT_EQ(hle_gpu_data_base == 0, c.clearsGpu) << c.name;
        EXPECT_EQ(hleStream.gpuProgressAddr == 0, c.clearsGpu) << c.name;
        EXPECT_EQ(hle_read_end_addr == 0 && hle_read_dest == 0, c.clearsWindow) << c.name;
    }

    std::vector<uint8_t> b = saved;
    memcpy(b.data(), "HLE0", 4);
    hle_read_pending = 1;
    // A block whose tag is not "HLE1" is consumed only as far as its four tag bytes and drops the
    // stream and the pending read.
    EXPECT_EQ(JaguarCDHLEStateLoad(b.data()), 4u);
    EXPECT_FALSE(JaguarCDHLEStreamActive());
    EXPECT_EQ(hle_read_pending, 0);
}

}  // namespace
