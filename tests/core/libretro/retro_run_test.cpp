// retro_run: one field per call, with the synthetic cartridge running on the
// real 68000, seen from a scripted front-end.
#include "tests/support/libretro_fixture.h"

#include "tests/support/alloc_counter.h"
#include "tests/support/gdb_client.h"
#include "cd/cdrom.h"
#include "machine/eeprom.h"

#include <string>
#include <vector>

using namespace libretrotest;
using namespace machinetest;

namespace {

// Fixture helpers on top of LibretroTest: report audio status before each field, and detect writes
// to the video buffer with a sentinel colour.
class RetroRunTest : public LibretroTest
{
protected:
    // Runs `fields` fields, reporting the audio buffer before each one.
    void RunReporting(uint32_t fields, bool active, unsigned occupancy, bool underrun)
    {
        // The status is reported before each retro_run, so the frameskip decision for that field
        // sees the reported occupancy and underrun flag.
        for (uint32_t f = 0; f < fields; f++) {
            retro_audio_buff_status_cb(active, occupancy, underrun);
            retro_run();
        }
    }

    // Row-major with game_width as the stride. This holds while the pitch equals game_width, which
    // GeometryTest checks (pitch = gameW * 4 bytes).
    uint32_t Pixel(uint32_t x, uint32_t y) const { return videoBuffer[(size_t)y * game_width + x]; }

    // A word write to VMODE gives TOM its geometry (352 x 240 from the reset
    // registers), so that it draws rows.
    static void ShowPicture() { TOMWriteWord(0xF00028, TomWord(0xF00028), WHO_M68K); }

    // Sentinel colour. It differs from the opaque black 0xFF000000 that the blanking paints, so
    // rendered, blanked and untouched pixels can be told apart.
    static constexpr uint32_t kMark = 0x00ABCDEF;
    // Fills the whole allocation, not just the visible picture, so writes beyond game_width x
    // game_height are also seen.
    static void MarkFrame()
    {
        for (uint32_t i = 0; i < video_buffer_alloc_pixels; i++)
            videoBuffer[i] = kMark;
    }
    // True as soon as any pixel of the allocation differs from kMark.
    static bool FrameTouched()
    {
        for (uint32_t i = 0; i < video_buffer_alloc_pixels; i++)
            if (videoBuffer[i] != kMark)
                return true;
        return false;
    }
};

struct RetroRunStandard
{
    const char *name;
    bool ntsc;
    size_t audioFrames;
    // From the half-line ranges below kRetroRunStandards: NTSC 31-510 is 480 half-lines, so 240
    // rows; PAL 67-578 is 512 half-lines, so 256 rows.
    uint32_t rows;  // rows of the reset registers' output window
};

class FieldTest : public RetroRunTest, public ::testing::WithParamInterface<RetroRunStandard>
{
};

// Five calls give five fields: the cartridge's counter rises by one per call. Each field sends one
// 320x240 frame from videoBuffer with a pitch of 1280 bytes, one silent audio batch of 800 (NTSC)
// or 960 (PAL) frames, and one crash-detect tick.
TEST_P(FieldTest, OneFieldPerCallWithItsPictureAndAudio)
{
    const RetroRunStandard &c = GetParam();
    testload::LoadOptions o;
    o.ntsc = c.ntsc;
    START_WITH_CART(o);
    for (uint32_t f = 1; f <= 5; f++) {
        // Marks where this field's environment commands begin, so that only this field's commands
        // are compared.
        const size_t from = fe.commands.size();
        retro_run();
        ASSERT_EQ(RamWord(synthcart::kCounter), f);
        // A plain field asks for changed options, then for the video switch.
        const std::vector<unsigned> asked = {RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE,
                                             RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE};
        EXPECT_EQ(CommandsSince(from), asked) << "field " << f;
    }
    ASSERT_EQ(fe.frames.size(), 5u);
    for (const fakefe::VideoFrame &v : fe.frames) {
        EXPECT_EQ(v.data, videoBuffer);
        EXPECT_EQ(v.width, 320u);
        EXPECT_EQ(v.height, 240u);
        EXPECT_EQ(v.pitch, 320u * 4);
    }
    ASSERT_EQ(fe.audio.size(), 5u);
    for (const fakefe::AudioBatch &a : fe.audio) {
        EXPECT_EQ(a.frames, c.audioFrames);
        EXPECT_TRUE(a.silent);
    }
    EXPECT_EQ(cxDebugFrame, 5u);
    EXPECT_EQ(crashDetectTickCalls, 5u);
    EXPECT_EQ(crashDetectLastPicture, videoBuffer);
    EXPECT_EQ(crashDetectLastWidth, 320u);
    EXPECT_EQ(crashDetectLastHeight, 240u);
    EXPECT_EQ(crashDetectLastPitch, 320u);
    // Rows are counted even before the geometry lets TOM draw them.
    EXPECT_EQ(TOMGetWrittenRowExtent(), c.rows);
}

// NTSC: half-lines 31-510 (VDE $206 with VDB $26 keeps the default bottom);
// PAL: half-lines 67-578.
const RetroRunStandard kRetroRunStandards[] = {{"NTSC", true, 800, 240}, {"PAL", false, 960, 256}};

// Test names are taken from the case names, NTSC and PAL.
INSTANTIATE_TEST_SUITE_P(Standards, FieldTest, ::testing::ValuesIn(kRetroRunStandards),
                         [](const auto &info) { return std::string(info.param.name); });

// Without loaded content retro_run returns at once: no environment commands, frames, audio, debug
// frame count or crash-detect tick.
TEST_F(RetroRunTest, BeforeALoadNothingHappens)
{
    Start();
    const size_t from = fe.commands.size();
    retro_run();
    retro_run();
    EXPECT_EQ(fe.commands.size(), from);
    EXPECT_TRUE(fe.frames.empty());
    EXPECT_TRUE(fe.audio.empty());
    EXPECT_EQ(cxDebugFrame, 0u);
    EXPECT_EQ(crashDetectTickCalls, 0u);
}

// Only the environment callback is set. Fields still run (the counter reaches 3), but no frame is
// recorded and input is never polled or queried.
TEST_F(RetroRunTest, NoCallbacksBesidesTheEnvironment)
{
    retro_set_environment(fakefe::FakeFrontend::Environment);
    retro_init();
    ASSERT_TRUE(testload::LoadSyntheticCart());
    for (int f = 0; f < 3; f++)
        retro_run();
    EXPECT_EQ(RamWord(synthcart::kCounter), 3);
    EXPECT_TRUE(fe.frames.empty());
    EXPECT_EQ(fe.polls, 0u);
    EXPECT_TRUE(fe.inputQueries.empty());
}

// Even with a null environment callback the core runs fields. With no answer to the audio/video
// query, video presentation is not skipped.
TEST_F(RetroRunTest, NoCallbacksAtAll)
{
    retro_set_environment(nullptr);
    retro_init();
    ASSERT_TRUE(testload::LoadSyntheticCart());
    for (int f = 0; f < 3; f++)
        retro_run();
    EXPECT_EQ(RamWord(synthcart::kCounter), 3);
    EXPECT_EQ(tomSkipVideoPresent, 0u);  // no answer: video stays on
}

// The case names call frameskip type 0 off, 1 auto and 2 threshold. The audio status fields are
// reported before every field.
struct SkipCase
{
    const char *name;
    uint32_t type, threshold, max;
    bool active;
    unsigned occupancy;
    bool underrun;
    const char *pattern;  // per field: 's' skipped (NULL picture), 'v' shown
};

class FrameSkipTest : public RetroRunTest, public ::testing::WithParamInterface<SkipCase>
{
};

// Each field marks the buffer, reports status and runs. A NULL frame must leave the buffer
// untouched, a shown one must have drawn, and the counter and the audio batches advance on every
// field either way.
TEST_P(FrameSkipTest, SkipsPicturesButNotFields)
{
    const SkipCase &c = GetParam();
    START_WITH_CART();
    frameskip_type = c.type;
    frameskip_threshold = c.threshold;
    frameskip_max = c.max;
    ShowPicture();
    const std::string pattern = c.pattern;
    std::string seen;
    for (size_t f = 0; f < pattern.size(); f++) {
        MarkFrame();
        RunReporting(1, c.active, c.occupancy, c.underrun);
        seen += fe.frames.back().data ? 'v' : 's';
        // A skipped picture is not rendered either; the field runs anyway.
        EXPECT_EQ(FrameTouched(), fe.frames.back().data != nullptr) << "field " << f + 1;
        EXPECT_EQ(RamWord(synthcart::kCounter), f + 1);
    }
    EXPECT_EQ(seen, pattern);
    EXPECT_EQ(fe.audio.size(), pattern.size());
}

// Auto with max 3 under constant underrun skips three, shows one, and repeats ("sssv sssv ss");
// with max 1 it alternates. No underrun, or an inactive report, never skips. Threshold 30 skips at
// occupancy 29 even without underrun, but not at 30 even with underrun. Off never skips.
const SkipCase kSkipCases[] = {
    {"AutoUnderrunTenFields", 1, 0, 3, true, 50, true, "sssvsssvss"},
    {"AutoNoUnderrun", 1, 0, 3, true, 50, false, "vvvvv"},
    {"AutoReportInactive", 1, 0, 3, false, 50, true, "vvvvv"},
    {"AutoMaxOne", 1, 0, 1, true, 50, true, "svsvsv"},
    {"ThresholdBelow", 2, 30, 3, true, 29, false, "sssvsss"},
    {"ThresholdReached", 2, 30, 3, true, 30, true, "vvvv"},
    {"Off", 0, 30, 3, true, 0, true, "vvvv"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameSkipTest, ::testing::ValuesIn(kSkipCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The first field renders normally. With only audio enabled, the next four fields draw nothing,
// yet every frame sent still points at videoBuffer, so the last picture is resent instead of a
// NULL frame. Crash detection gets no picture, and audio keeps one batch per field.
TEST_F(RetroRunTest, VideoDisabledRendersNothingButResendsTheLastPicture)
{
    START_WITH_CART();
    frameskip_type = 1;
    ShowPicture();
    MarkFrame();
    retro_run();
    ASSERT_TRUE(FrameTouched());

    fe.avEnable = RETRO_AV_ENABLE_AUDIO;
    MarkFrame();
    RunReporting(4, true, 0, true);  // underrun risk: no skipping while video is off
    EXPECT_FALSE(FrameTouched());
    EXPECT_EQ(TOMGetWrittenRowExtent(), 240u);  // rows are still counted
    EXPECT_EQ(tomSkipVideoPresent, 1u);
    for (size_t f = 1; f < fe.frames.size(); f++)
        EXPECT_EQ(fe.frames[f].data, videoBuffer) << f;
    EXPECT_EQ(crashDetectLastPicture, nullptr);
    EXPECT_EQ(fe.audio.size(), 5u);

    fe.Refuse(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE);  // no answer: video on
    frameskip_type = 0;
    retro_run();
    EXPECT_EQ(tomSkipVideoPresent, 0u);
    EXPECT_TRUE(FrameTouched());
}

// A pending widescreen flag gives exactly one geometry report (16:9, base 320x240). The following
// field sends none, so the first report consumes the pending state.
TEST_F(RetroRunTest, WidescreenSendsOneGeometryReport)
{
    START_WITH_CART();
    retro_run();
    EXPECT_TRUE(fe.geometries.empty());

    widescreen_enabled = 1;  // as the option reader does on a change
    widescreen_geometry_pending = 1;
    retro_run();
    ASSERT_EQ(fe.geometries.size(), 1u);
    EXPECT_FLOAT_EQ(fe.geometries[0].aspect_ratio, 16.0f / 9.0f);
    EXPECT_EQ(fe.geometries[0].base_width, 320u);
    EXPECT_EQ(fe.geometries[0].base_height, 240u);
    retro_run();
    EXPECT_EQ(fe.geometries.size(), 1u);
}

struct GeometryCase
{
    const char *name;
    uint32_t n;
    uint32_t tomW, tomH;
    bool reported;
    uint32_t gameW, gameH;  // output size afterwards
};

class GeometryTest : public RetroRunTest, public ::testing::WithParamInterface<GeometryCase>
{
};

// TOM's output size is set after loading, then one field runs. A reported change sets
// game_width/height, the frame size and pitch, screenPitch and max_width = 704 * n. Example Hires:
// 320x224 with n = 2 gives 640x448. A second field with the same size sends no report.
TEST_P(GeometryTest, FollowsTomsOutputSize)
{
    const GeometryCase &c = GetParam();
    testload::LoadOptions o;
    o.hiresN = c.n;
    START_WITH_CART(o);
    tomWidth = c.tomW;
    tomHeight = c.tomH;
    retro_run();
    ASSERT_EQ(fe.geometries.size(), c.reported ? 1u : 0u);
    EXPECT_EQ(game_width, c.gameW);
    EXPECT_EQ(game_height, c.gameH);
    EXPECT_EQ(fe.frames.back().width, c.gameW);
    EXPECT_EQ(fe.frames.back().height, c.gameH);
    EXPECT_EQ(fe.frames.back().pitch, (size_t)c.gameW * 4);
    if (c.reported) {
        EXPECT_EQ(fe.geometries[0].base_width, c.gameW);
        EXPECT_EQ(fe.geometries[0].base_height, c.gameH);
        EXPECT_EQ(fe.geometries[0].max_width, 704 * c.n);
        EXPECT_FLOAT_EQ(fe.geometries[0].aspect_ratio, 4.0f / 3.0f);
        EXPECT_EQ(screenPitch, c.gameW);
    }
    retro_run();  // unchanged size: no second report
    EXPECT_EQ(fe.geometries.size(), c.reported ? 1u : 0u);
}

// No report in these cases: an unchanged size, a zero width or height, or a size too large for the
// frame. The output then stays at the load size of 320x240.
const GeometryCase kGeometryCases[] = {
    {"Shorter", 1, 320, 224, true, 320, 224},
    {"Wider", 1, 352, 240, true, 352, 240},
    {"Hires", 2, 320, 224, true, 640, 448},
    {"Same", 1, 320, 240, false, 320, 240},
    {"WidthUnknown", 1, 0, 224, false, 320, 240},
    {"HeightUnknown", 1, 320, 0, false, 320, 240},
    {"TooLargeForTheFrame", 1, 4000, 4000, false, 320, 240},
};

INSTANTIATE_TEST_SUITE_P(Sizes, GeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct StaleRowCase
{
    const char *name;
    uint32_t n;
    uint32_t tomH;      // 0: the load size (240)
    uint32_t extent;    // rows the field's output window holds
    uint32_t firstBlack;  // first painted output row, or the height when none
};

class StaleRowTest : public RetroRunTest, public ::testing::WithParamInterface<StaleRowCase>
{
};

// The field's last half-line VP bounds the rows TOM writes: with the default
// top half-line 31 and VP odd, e rows end at VP = 2e + 31. TOM draws no
// pixel in the marked field (no width), so only the blanking paints.
TEST_P(StaleRowTest, RowsBelowAShortPictureArePaintedBlack)
{
    // Example: extent 224 writes VP = 2 * 224 + 31 = 479. The first field sets the size (the load
    // size, or tomH when given). The second runs with tomWidth 0 on a marked buffer, so only the
    // blanking can change pixels.
    const StaleRowCase &c = GetParam();
    testload::LoadOptions o;
    o.hiresN = c.n;
    START_WITH_CART(o);
    SetTomWord(0xF0003E, (uint16_t)(2 * c.extent + 31));
    if (c.tomH) {
        tomWidth = 320;
        tomHeight = c.tomH;
    }
    retro_run();
    tomWidth = 0;
    MarkFrame();
    retro_run();
    // The row extent is capped at the 240-row picture, as in LongerFieldStillFull with extent 300.
    ASSERT_EQ(TOMGetWrittenRowExtent(), c.extent < 240 ? c.extent : 240u);

    // Rows from firstBlack down must be opaque black, and every row above must still hold the
    // sentinel.
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < game_height; y++)
        for (uint32_t x = 0; x < game_width; x++)
            wrong += Pixel(x, y) != (y >= c.firstBlack ? 0xFF000000u : kMark);
    EXPECT_EQ(wrong, 0u);
    // Nothing outside the picture is written.
    EXPECT_EQ(videoBuffer[(size_t)game_width * game_height], kMark);
}

// The cases show the rows below the picture are painted only when the shortfall is at most 32 rows
// and the extent is at least three quarters of the height. For 240 rows: 208 is painted, 207 and
// 200 are not. For 100 rows: 75 is painted, 74 is not. Hires doubles the rows: 224 becomes 448 of
// 480.
const StaleRowCase kStaleRowCases[] = {
    {"From240To224", 1, 0, 224, 224},
    {"From240To200LeftAlone", 1, 0, 200, 240},
    {"ThirtyTwoRowsShort", 1, 0, 208, 208},
    {"ThirtyThreeRowsShort", 1, 0, 207, 240},
    {"NothingWritten", 1, 0, 0, 240},
    {"FullPicture", 1, 0, 240, 240},
    {"LongerFieldStillFull", 1, 0, 300, 240},
    {"Hires", 2, 0, 224, 448},
    {"SmallPictureThreeQuarters", 1, 100, 75, 75},
    {"SmallPictureBelowThreeQuarters", 1, 100, 74, 100},
};

INSTANTIATE_TEST_SUITE_P(Extents, StaleRowTest, ::testing::ValuesIn(kStaleRowCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct SaveDataCase
{
    const char *name;
    bool cdMode;
    uint32_t crc;
    bool eepromUnpacked;
    bool flashUnpacked;
};

// A byte pattern that changes with the offset (0 -> 5, 1 -> 18), so a misplaced copy shows up.
// Example: word(0) = 0x0512.
uint8_t FilledByte(uint32_t offset) { return (uint8_t)(offset * 13 + 5); }

class SaveDataTest : public RetroRunTest, public ::testing::WithParamInterface<SaveDataCase>
{
};

// Save buffer layout: bytes 0-127 fill eeprom_ram's 64 words, 128-255 fill cdrom_eeprom_ram, and
// 256 onward fill mtMem. The unpack happens at the first field, not at load. The cartridge case
// unpacks only EEPROM, CD content with memory track unpacks both, and the memory-track cartridge
// CRC unpacks neither.
TEST_P(SaveDataTest, FrontEndSaveDataReachesTheMachineAtTheFirstField)
{
    const SaveDataCase &c = GetParam();
    testload::LoadOptions o;
    o.cdMode = c.cdMode;
    o.romCRC = c.crc;
    o.memTrack = c.cdMode;
    START_WITH_CART(o);
    // 0xFFFF and 0xFF mark memory the unpack has not touched.
    for (uint32_t i = 0; i < 64; i++)
        eeprom_ram[i] = cdrom_eeprom_ram[i] = 0xFFFF;
    memset(mtMem, 0xFF, MT_FLASH_SIZE);

    // The front-end fills the save buffer after loading.
    for (uint32_t i = 0; i < CX_SAVE_BUF_SIZE; i++)
        eeprom_save_buf[i] = FilledByte(i);
    EXPECT_EQ(eeprom_ram[0], 0xFFFF);  // nothing read during loading

    retro_run();
    uint32_t eepromWrong = 0, flashWrong = 0;
    // Words are stored high byte first.
    auto word = [](uint32_t offset) { return (uint16_t)(FilledByte(offset) << 8 | FilledByte(offset + 1)); };
    for (uint32_t i = 0; i < 64; i++) {
        eepromWrong += eeprom_ram[i] != (c.eepromUnpacked ? word(2 * i) : 0xFFFF);
        eepromWrong += cdrom_eeprom_ram[i] != (c.eepromUnpacked ? word(128 + 2 * i) : 0xFFFF);
    }
    for (uint32_t i = 0; i < MT_FLASH_SIZE; i++)
        flashWrong += mtMem[i] != (c.flashUnpacked ? FilledByte(256 + i) : 0xFF);
    EXPECT_EQ(eepromWrong, 0u);
    EXPECT_EQ(flashWrong, 0u);
    EXPECT_EQ(save_data_needs_unpack, 0);

    // Later changes of the buffer stay in the buffer.
    eeprom_save_buf[0] ^= 0xFF;
    const uint16_t before = eeprom_ram[0];
    retro_run();
    // After the first unpack the buffer is no longer read into the machine.
    EXPECT_EQ(eeprom_ram[0], before);
}

const SaveDataCase kSaveDataCases[] = {
    {"Cartridge", false, 0x11111111, true, false},
    {"CdContent", true, 0, true, true},
    {"MemoryTrackCartridge", false, 0xFDF37F47, false, false},
};

INSTANTIATE_TEST_SUITE_P(Content, SaveDataTest, ::testing::ValuesIn(kSaveDataCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Flash is copied back into the save buffer at offset 256 only after mt_mark_save_dirty. The copy
// clears mt_save_buf_dirty.
TEST_F(RetroRunTest, ChangedFlashIsCopiedToTheSaveBufferAfterTheField)
{
    testload::LoadOptions o;
    o.cdMode = true;
    o.memTrack = true;
    START_WITH_CART(o);
    retro_run();  // the unpack of the (empty) buffer is done
    for (uint32_t i = 0; i < MT_FLASH_SIZE; i++)
        mtMem[i] = (uint8_t)(i ^ (i >> 8));
    retro_run();
    EXPECT_NE(memcmp(eeprom_save_buf + 256, mtMem, MT_FLASH_SIZE), 0);  // not marked: not copied
    mt_mark_save_dirty();
    retro_run();
    EXPECT_EQ(memcmp(eeprom_save_buf + 256, mtMem, MT_FLASH_SIZE), 0);
    EXPECT_EQ(mt_save_buf_dirty, 0);
}

// The socket binds port 0 and the client connects to the port actually bound. With the stub off,
// fields neither accept the client nor show anything. Once it is enabled, two fields accept it and
// post exactly one OSD notification plus one info log. Socket and target are closed at the end.
TEST_F(RetroRunTest, DebuggerClientAttachIsAnnouncedOnce)
{
    START_WITH_CART();
    ASSERT_EQ(GDBSockOpen(0), 0);
    GDBTargetOpen();
    gdbclient::Client client;
    ASSERT_TRUE(client.Connect(GDBSockBoundPort()));
    retro_run();  // stub off: not serviced, nothing shown
    EXPECT_FALSE(GDBSockHasClient());
    EXPECT_TRUE(fe.messages.empty());

    gdb_stub_enabled = true;
    gdb_stub_socket_open = true;
    retro_run();
    retro_run();
    EXPECT_TRUE(GDBSockHasClient());
    ASSERT_EQ(fe.messages.size(), 1u);
    const fakefe::Message &m = fe.messages[0];
    EXPECT_EQ(m.command, (unsigned)RETRO_ENVIRONMENT_SET_MESSAGE_EXT);
    EXPECT_EQ(m.text, "GDB client attached -- halts will freeze this frontend");
    EXPECT_EQ(m.duration, 4000u);
    EXPECT_EQ(m.priority, 2u);
    EXPECT_EQ(m.level, RETRO_LOG_INFO);
    EXPECT_EQ(m.target, RETRO_MESSAGE_TARGET_OSD);
    EXPECT_EQ(m.type, RETRO_MESSAGE_TYPE_NOTIFICATION);
    EXPECT_EQ(m.progress, -1);
    EXPECT_NE(fe.FindLog("[GDB] client attached\n", RETRO_LOG_INFO), nullptr);
    GDBSockClose();
    GDBTargetClose();
}

// Options are reread only when the front-end reports an update, and only once per report. If the
// update query is refused, a pending update is never read.
TEST_F(RetroRunTest, ChangedOptionsAreReadOnce)
{
    START_WITH_CART();
    retro_run();
    EXPECT_EQ(checkVariablesCalls, 0u);
    fe.SetVariable("corvane_widescreen", "enabled");
    retro_run();
    retro_run();
    EXPECT_EQ(checkVariablesCalls, 1u);

    fe.Refuse(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE);
    fe.variablesUpdated = true;
    retro_run();
    EXPECT_EQ(checkVariablesCalls, 1u);
}

// The latency request is sent once and update_audio_latency is cleared, so the second field sends
// nothing.
TEST_F(RetroRunTest, MinimumAudioLatencyIsSentWhenAsked)
{
    START_WITH_CART();
    frameskip_audio_latency = 128;
    update_audio_latency = 1;
    retro_run();
    retro_run();
    ASSERT_EQ(fe.minimumAudioLatency.size(), 1u);
    EXPECT_EQ(fe.minimumAudioLatency[0], 128u);
    EXPECT_EQ(update_audio_latency, 0);
}

// Enabled cheats are written into main RAM after every field, so a value overwritten by the game
// (here cleared by hand) comes back at the next field. The disabled entry leaves its word at 0.
TEST_F(RetroRunTest, CheatsAreWrittenAfterEveryField)
{
    START_WITH_CART();
    cx_cheats.count = 3;
    cx_cheats.entries[0] = {0x3000, 0xAB, 1, 0, 1};
    cx_cheats.entries[1] = {0x3002, 0x1234, 2, 1, 0};  // disabled
    cx_cheats.entries[2] = {0x3004, 0xCAFEF00D, 4, 2, 1};
    retro_run();
    EXPECT_EQ(jaguarMainRAM[0x3000], 0xAB);
    EXPECT_EQ(RamWord(0x3002), 0u);
    EXPECT_EQ(RamLong(0x3004), 0xCAFEF00Du);
    jaguarMainRAM[0x3000] = 0;
    retro_run();
    EXPECT_EQ(jaguarMainRAM[0x3000], 0xAB);
}

struct InputCase
{
    const char *name;
    bool bitmasks;
    bool keyboardCallback;
    bool keyEventSent;
    size_t padQueries;       // per field, both ports
    size_t keyboardQueries;  // per field
};

class InputReadTest : public RetroRunTest, public ::testing::WithParamInterface<InputCase>
{
};

// With bitmasks, each port makes one mask query (2 pad queries per field); without them, 16 button
// queries per port (32). The keyboard, 24 queries on port 0, is read always if the keyboard
// callback is refused, or else only after a key event. '1' and ']' map to keypad bits of ports 1
// and 2.
TEST_P(InputReadTest, PadsAndKeyboardAreAskedAsTheFrontEndAllows)
{
    const InputCase &c = GetParam();
    if (!c.bitmasks)
        fe.Refuse(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS);
    if (!c.keyboardCallback)
        fe.Refuse(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK);
    START_WITH_CART();
    if (c.keyEventSent)
        fe.SendKey(true, RETROK_1);
    // Port 0 holds Start and A, port 1 holds Up and R3; hostPadMask must carry these bits
    // unchanged.
    const uint16_t pad0 = (1 << RETRO_DEVICE_ID_JOYPAD_START) | (1 << RETRO_DEVICE_ID_JOYPAD_A);
    const uint16_t pad1 = (1 << RETRO_DEVICE_ID_JOYPAD_UP) | (1 << RETRO_DEVICE_ID_JOYPAD_R3);
    fe.SetJoypad(0, pad0);
    fe.SetJoypad(1, pad1);
    fe.SetKey(RETROK_1, true);
    fe.SetKey(RETROK_RIGHTBRACKET, true);

    for (int f = 0; f < 2; f++) {
        fe.inputQueries.clear();
        const unsigned polls = fe.polls;
        retro_run();
        EXPECT_EQ(fe.polls, polls + 1);
        size_t pad = 0, keyboard = 0, masks = 0;
        for (const fakefe::InputQuery &q : fe.inputQueries) {
            if (q.device == RETRO_DEVICE_JOYPAD) {
                pad++;
                masks += q.id == RETRO_DEVICE_ID_JOYPAD_MASK;
            } else if (q.device == RETRO_DEVICE_KEYBOARD) {
                keyboard++;
                EXPECT_EQ(q.port, 0u);
            }
        }
        EXPECT_EQ(pad, c.padQueries);
        EXPECT_EQ(masks, c.bitmasks ? 2u : 0u);
        EXPECT_EQ(keyboard, c.keyboardQueries);
    }
    EXPECT_EQ(hostPadMask[0], pad0);
    EXPECT_EQ(hostPadMask[1], pad1);
    const bool keys = c.keyboardQueries != 0;
    EXPECT_EQ(hostKeypadKeys[0], keys ? 1u << 1 : 0u);   // '1' is keypad 1 of port 1
    EXPECT_EQ(hostKeypadKeys[1], keys ? 1u << 11 : 0u);  // ']' is '#' of port 2
}

const InputCase kInputCases[] = {
    {"Bitmasks", true, true, true, 2, 24},
    {"ButtonByButton", false, true, true, 32, 24},
    {"KeyboardBeforeTheFirstKeyEvent", true, true, false, 2, 0},
    {"NoKeyboardCallbackReadsKeysAlways", true, false, false, 2, 24},
};

INSTANTIATE_TEST_SUITE_P(Answers, InputReadTest, ::testing::ValuesIn(kInputCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct WatchCase
{
    const char *name;
    uint32_t profile;     // 0 auto, 1 quality, 2 performance
    bool presetApplied;
    uint32_t cleanField;  // a field without underrun risk (0: none)
    uint32_t firstUnderrun;  // fields before it report no risk
    uint32_t fields;
    uint32_t demotedAt;   // field of the warning, 0: never
};

class ProfileWatchTest : public RetroRunTest, public ::testing::WithParamInterface<WatchCase>
{
};

// Underrun danger on 180 consecutive fields demotes the auto profile once: one warning, one option
// reread and the demoted flag set. This happens only with profile 0 and a per-title preset
// applied.
TEST_P(ProfileWatchTest, SustainedUnderrunDropsThePresets)
{
    const WatchCase &c = GetParam();
    START_WITH_CART();
    titledb_enhancement_applied = c.presetApplied;
    enhancement_profile_opt = c.profile;
    const char *kWarning = "[perf] enhancement profile 'auto': the audio buffer reported underrun danger for 180 "
                           "consecutive frames -- dropping the per-title enhancement defaults";
    uint32_t warnedAt = 0;
    for (uint32_t f = 1; f <= c.fields; f++) {
        // Risk is reported from firstUnderrun on, except on the one clean field, which restarts
        // the run.
        const bool risk = f >= c.firstUnderrun && f != c.cleanField;
        RunReporting(1, true, 0, risk);
        if (!warnedAt && fe.FindLog(kWarning, RETRO_LOG_WARN))
            warnedAt = f;
    }
    EXPECT_EQ(warnedAt, c.demotedAt);
    EXPECT_EQ(fe.CountLogs("[perf] enhancement profile 'auto'"), c.demotedAt ? 1u : 0u);
    EXPECT_EQ(checkVariablesCalls, c.demotedAt ? 1u : 0u);
    EXPECT_EQ(enhancement_auto_demoted, c.demotedAt ? 1u : 0u);
}

// Interrupted: the clean field 100 restarts the count, so fields 101-280 make 180. Starting at 419
// reaches 180 at field 598 and demotes. Starting at 421 would reach it at field 600 and never
// demotes, so the watch ends before then.
const WatchCase kWatchCases[] = {
    {"From the first field", 0, true, 0, 1, 200, 180},
    {"Interrupted", 0, true, 100, 1, 300, 280},
    {"Too late in the session", 0, true, 0, 421, 650, 0},
    {"Just in time", 0, true, 0, 419, 650, 598},
    {"Quality profile", 1, true, 0, 1, 200, 0},
    {"Performance profile", 2, true, 0, 1, 200, 0},
    {"No preset applied", 0, false, 0, 1, 200, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWatchTest, ::testing::ValuesIn(kWatchCases),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so spaces
                             // become underscores.
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// When the per-title preset also set 2x resolution, the demotion after 180 underrun fields logs a
// warning and drops shadowHiresN to 1. It zeroes videoWidth and videoHeight and rereads the
// options once.
TEST_F(RetroRunTest, ProfileWatchAlsoDropsAPerTitleResolution)
{
    testload::LoadOptions o;
    o.hiresN = 2;
    START_WITH_CART(o);
    titledb_enhancement_applied = 1;
    hires_from_titledb = 1;
    RunReporting(180, true, 0, true);
    const fakefe::LogLine *line = fe.FindLog("[perf] internal resolution: per-title default 2x -> 1x\n");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, RETRO_LOG_WARN);
    EXPECT_EQ(shadowHiresN, 1);
    EXPECT_EQ(videoWidth, 0u);
    EXPECT_EQ(videoHeight, 0u);
    EXPECT_EQ(checkVariablesCalls, 1u);
}

// Thirty fields must allocate nothing. Counting is suspended inside front-end callbacks so that
// the fake front-end's own recording is not counted, and audio samples are not kept. The warm-up
// field runs the pending geometry report and the 320x224 size change before counting begins.
// Alternating underrun flags exercise both frameskip branches, and the counter reaches 31 (warm-up
// plus 30).
TEST_F(RetroRunTest, RunAllocatesNothing)
{
    if (!alloccount::Available())
        GTEST_SKIP() << "allocation counting needs the GNU C library";
    START_WITH_CART();
    fe.keepAudioSamples = false;
    fe.onCallbackEnter = alloccount::Suspend;
    fe.onCallbackLeave = alloccount::Resume;
    frameskip_type = 1;
    widescreen_geometry_pending = 1;
    tomWidth = 320;
    tomHeight = 224;
    retro_run();  // warm-up

    alloccount::Start();
    for (int f = 0; f < 30; f++) {
        retro_audio_buff_status_cb(true, 0, (f & 1) != 0);
        retro_run();
    }
    const size_t allocations = alloccount::Stop();
    fe.onCallbackEnter = fe.onCallbackLeave = nullptr;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(RamWord(synthcart::kCounter), 31);
}

}  // namespace
