// The libretro entry points other than loading, the field and save states:
// what they ask the front-end, in which order, and what they answer.
#include "libretro/cx_frontend_ext.h"
#include "tests/support/libretro_fixture.h"

#include "common/file_path.h"
#include "common/file_stream.h"
#include "common/vfs_implementation.h"
#include "machine/dac.h"
#include "ports/joystick.h"
#include "machine/log.h"
#include "link/voicechat.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace libretrotest;
using namespace machinetest;

namespace {

// Commands that publish the option table; their number depends on the
// front-end's option API version.
bool IsOptionPublishing(unsigned cmd)
{
    // Covers every option-publishing command, so the order test passes whichever option API the
    // fake front-end offers.
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
    case RETRO_ENVIRONMENT_GET_LANGUAGE:
    case RETRO_ENVIRONMENT_SET_VARIABLES:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY:
        return true;
    }
    return false;
}

// The sequence without the commands of `skip`, and the positions of those
// commands relative to the kept ones (index of the kept command they follow).
std::vector<unsigned> Without(const std::vector<unsigned> &cmds, bool (*skip)(unsigned),
                              std::vector<size_t> *after = nullptr)
{
    // Each skipped command records how many commands were kept before it. For {A, P, B, P} with P
    // skipped, the result is {A, B} and after gets {1, 2}.
    std::vector<unsigned> kept;
    for (unsigned c : cmds) {
        if (skip(c)) {
            if (after)
                after->push_back(kept.size());
        } else {
            kept.push_back(c);
        }
    }
    return kept;
}

bool IsInitExtra(unsigned cmd)
{
    // The commands that retro_init may add around its fixed sequence. They are removed before the
    // order comparison and their positions are checked on their own.
    return cmd == RETRO_ENVIRONMENT_GET_PERF_INTERFACE || (cmd >= 0x25600 && cmd <= 0x25604);
}

class EntryPointTest : public LibretroTest
{
};

TEST_F(EntryPointTest, ApiVersionAndSystemInfo)
{
    EXPECT_EQ(retro_api_version(), 1u);
    retro_system_info info;
    // 0xA5 fills the struct so a field the call leaves unwritten shows as garbage instead of
    // passing by chance.
    memset(&info, 0xA5, sizeof info);
    retro_get_system_info(&info);
    EXPECT_STREQ(info.library_name, "Corvane");
    EXPECT_STREQ(info.library_version, "v3.13.1 unknown");
    EXPECT_STREQ(info.valid_extensions, "j64|jag|rom|abs|cof|bin|prg|cue|cdi|chd");
    EXPECT_FALSE(info.need_fullpath);
    EXPECT_FALSE(info.block_extract);

    Start();
    // Only the disc extensions get a content override. They need a full path and no persistent
    // data.
    ASSERT_EQ(fe.contentOverrides.size(), 1u);
    EXPECT_EQ(fe.contentOverrides[0].extensions, "cue|cdi|chd");
    EXPECT_TRUE(fe.contentOverrides[0].needFullpath);
    EXPECT_FALSE(fe.contentOverrides[0].persistentData);
    EXPECT_TRUE(fe.supportsAchievements);
    EXPECT_TRUE(fe.supportsNoGame);
    EXPECT_FALSE(retro_load_game_special(1, nullptr, 0));
    // The state size is fixed and is answered before any content is loaded.
    EXPECT_EQ(retro_serialize_size(), 0x280000u);
}

// framesPerField gives the audio rate as fps times that count: 60.0544... * 800 is about
// 48043.559, and 50.0801... * 960 is about 48076.923. n scales both the base 320x240 and the
// maximum 704x256.
struct AvCase
{
    const char *name;
    bool ntsc;
    bool widescreen;
    uint32_t n;
    double fps;
    unsigned framesPerField;
    float aspect;
    unsigned region;
};

class AvInfoTest : public LibretroTest, public ::testing::WithParamInterface<AvCase>
{
};

TEST_P(AvInfoTest, ReportsTimingGeometryAndRegion)
{
    const AvCase &c = GetParam();
    testload::LoadOptions o;
    o.ntsc = c.ntsc;
    o.hiresN = c.n;
    START_WITH_CART(o);
    // Widescreen is set after loading. The aspect ratio is therefore read from the global at the
    // time of the query.
    widescreen_enabled = c.widescreen;

    retro_system_av_info av;
    memset(&av, 0xA5, sizeof av);
    retro_get_system_av_info(&av);
    EXPECT_DOUBLE_EQ(av.timing.fps, c.fps);
    EXPECT_DOUBLE_EQ(av.timing.sample_rate, c.fps * c.framesPerField);
    EXPECT_NEAR(av.timing.sample_rate, c.ntsc ? 48043.559 : 48076.923, 0.001);
    EXPECT_EQ(av.geometry.base_width, 320 * c.n);
    EXPECT_EQ(av.geometry.base_height, 240 * c.n);
    EXPECT_EQ(av.geometry.max_width, 704 * c.n);
    EXPECT_EQ(av.geometry.max_height, 256 * c.n);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, c.aspect);
    // Region 0 is NTSC and 1 is PAL, as libretro numbers them.
    EXPECT_EQ(retro_get_region(), c.region);
}

const AvCase kAvCases[] = {
    {"NTSC", true, false, 1, 60.054449368896336, 800, 1.3333334f, 0},
    {"PAL", false, false, 1, 50.080128205128204, 960, 1.3333334f, 1},
    {"NTSCWide", true, true, 1, 60.054449368896336, 800, 1.7777778f, 0},
    {"PALWide2x", false, true, 2, 50.080128205128204, 960, 1.7777778f, 1},
    {"NTSC2x", true, false, 2, 60.054449368896336, 800, 1.3333334f, 0},
};

INSTANTIATE_TEST_SUITE_P(Standards, AvInfoTest, ::testing::ValuesIn(kAvCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Before any content the core reports 320x240 and a positive sample rate, so a front-end never
// sees a zero rate.
TEST_F(EntryPointTest, AvInfoBeforeContentReportsTheLoadSize)
{
    retro_system_av_info av;
    retro_get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 320u);
    EXPECT_EQ(av.geometry.base_height, 240u);
    EXPECT_GT(av.timing.sample_rate, 0.0);
}

TEST_F(EntryPointTest, EntryPointsAskInTheirOrder)
{
    fe.Connect();
    std::vector<size_t> optionsAt;
    // The option commands are stripped. optionsAt records how many kept commands came before each
    // of them.
    const std::vector<unsigned> env = Without(fe.commands, IsOptionPublishing, &optionsAt);
    const std::vector<unsigned> expectedEnv = {
        RETRO_ENVIRONMENT_SET_NETPACKET_INTERFACE,
        RETRO_ENVIRONMENT_GET_LOG_INTERFACE,
        RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK,
        RETRO_ENVIRONMENT_GET_VFS_INTERFACE,
        RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE,
        RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS,
        RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME,
        RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE,
    };
    EXPECT_EQ(env, expectedEnv);
    // Option publishing sits between the log interface and the display callback.
    for (size_t at : optionsAt)
        EXPECT_EQ(at, 2u);
    EXPECT_EQ(fe.vfsAskedVersion, 1u);

    // Only commands issued by retro_init are compared below.
    const size_t initFrom = fe.commands.size();
    retro_init();
    std::vector<size_t> extrasAt;
    const std::vector<unsigned> init = Without(CommandsSince(initFrom), IsInitExtra, &extrasAt);
    const std::vector<unsigned> expectedInit = {
        RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL,
        RETRO_ENVIRONMENT_GET_INPUT_BITMASKS,
        RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK,
        RETRO_ENVIRONMENT_SET_CONTROLLER_INFO,
    };
    EXPECT_EQ(init, expectedInit);
    // The performance interface and the extension handshake come right
    // after the performance level.
    for (size_t at : extrasAt)
        EXPECT_EQ(at, 1u);
    EXPECT_EQ(fe.performanceLevel, 18u);
    EXPECT_EQ(libretro_supports_bitmasks, 1);
    EXPECT_EQ(kb_callback_registered, 1);
    // Counts calls to the crash-detection init hook. Exactly one comes from this retro_init.
    EXPECT_EQ(crashDetectInitCalls, 1u);
}

TEST_F(EntryPointTest, HandsOverItsInterfaces)
{
    Start();
    ASSERT_TRUE(fe.hasNetpacket);
    EXPECT_STREQ(fe.netpacket.protocol_version, "corv-netlink-2");
    EXPECT_NE(fe.netpacket.start, nullptr);
    EXPECT_NE(fe.netpacket.receive, nullptr);
    EXPECT_NE(fe.netpacket.stop, nullptr);
    EXPECT_NE(fe.netpacket.poll, nullptr);
    // Only start, receive, stop and poll are provided. The connection callbacks stay null.
    EXPECT_EQ(fe.netpacket.connected, nullptr);
    EXPECT_EQ(fe.netpacket.disconnected, nullptr);
    EXPECT_NE(fe.updateDisplayCallback, nullptr);
    ASSERT_NE(fe.keyboardCallback, nullptr);

    // The flag rises on the first key event through the callback. That event is what turns on the
    // keyboard keypads.
    EXPECT_EQ(kb_event_seen, 0);
    EXPECT_TRUE(fe.SendKey(true, RETROK_a));
    EXPECT_EQ(kb_event_seen, 1);
}

// The extension protocol lives from retro_init to retro_deinit: a front-end
// that takes part sees it active in between, and nothing after.
TEST_F(EntryPointTest, ExtensionProtocolFollowsInitAndDeinit)
{
    // Setting the participate flag in the handshake answer makes the extension active from init
    // on.
    fe.Handle(CX_ENV_HANDSHAKE, [](void *data) {
        static_cast<CXExtHandshake *>(data)->flags = CX_EXT_CAP_PARTICIPATE;
        return true;
    });
    Start();
    EXPECT_TRUE(CXExtActive());
    retro_deinit();
    EXPECT_FALSE(CXExtActive());
    // After deinit, an emit must leave the sent count unchanged.
    uint32_t sent = CXExtSentCount();
    CXExtEmit(1, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(CXExtSentCount(), sent) << "nothing is sent while inactive";
}

TEST_F(EntryPointTest, ControllerTable)
{
    Start();
    // Ids follow RETRO_DEVICE_SUBCLASS: the low byte is the base device (1 joypad, 2 mouse, 4
    // light gun, 5 analog) and the high byte is the subclass plus one. Port 1 lists the light gun
    // but no mice, port 2 the mice but no light gun, and ports 3 and 4 only the joypad.
    const std::vector<std::vector<fakefe::ControllerType>> expected = {
        {{"Standard Joypad", 1},
         {"Team Tap (4-player adaptor)", 0x101},
         {"Rotary (Tempest)", 0x402},
         {"Analog Joystick (bank-switching)", 0x105},
         {"Driving Controller (bank-switching)", 0x205},
         {"Analog Stick (paddle ADC)", 0x305},
         {"6D Controller (bank-switching)", 0x405},
         {"Light Gun", 4}},
        {{"Standard Joypad", 1},
         {"Team Tap (4-player adaptor)", 0x101},
         {"Atari ST / PS2 Mouse", 0x102},
         {"Amiga Mouse (ST adapter)", 0x202},
         {"Amiga Mouse (Amiga adapter)", 0x302},
         {"Rotary (Tempest)", 0x402},
         {"Analog Joystick (bank-switching)", 0x105},
         {"Driving Controller (bank-switching)", 0x205},
         {"Analog Stick (paddle ADC)", 0x305},
         {"6D Controller (bank-switching)", 0x405}},
        {{"Standard Joypad", 1}},
        {{"Standard Joypad", 1}},
    };
    ASSERT_EQ(fe.controllerInfo.size(), expected.size());
    for (size_t port = 0; port < expected.size(); port++) {
        ASSERT_EQ(fe.controllerInfo[port].size(), expected[port].size()) << "port " << port + 1;
        for (size_t i = 0; i < expected[port].size(); i++) {
            EXPECT_EQ(fe.controllerInfo[port][i].desc, expected[port][i].desc) << "port " << port + 1;
            EXPECT_EQ(fe.controllerInfo[port][i].id, expected[port][i].id) << expected[port][i].desc;
        }
    }
}

TEST_F(EntryPointTest, RefusedInitAnswersLeaveTheFallbacks)
{
    fe.Refuse(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS);
    fe.Refuse(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK);
    fe.Refuse(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO);
    // The performance level is refused too, and initialisation must still complete.
    fe.Refuse(RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL);
    Start();
    EXPECT_EQ(libretro_supports_bitmasks, 0);
    EXPECT_EQ(kb_callback_registered, 0);
    // The bitmask and keyboard flags stay 0 and no controller table is recorded.
    EXPECT_TRUE(fe.controllerInfo.empty());
}

TEST_F(EntryPointTest, NoEnvironmentCallbackAtAll)
{
    // With a null environment, init must not call through it. No command is recorded and no log
    // callback is set.
    retro_set_environment(nullptr);
    retro_init();
    EXPECT_EQ(libretro_supports_bitmasks, 0);
    EXPECT_EQ(kb_callback_registered, 0);
    EXPECT_EQ(cx_log_cb, nullptr);
    EXPECT_TRUE(fe.commands.empty());
}

TEST_F(EntryPointTest, LogLinesGoToTheFrontEndWithTheirLevel)
{
    Start();
    ASSERT_NE(cx_log_cb, nullptr);
    cx_log(RETRO_LOG_WARN, "[test] warned %d\n", 7);
    const fakefe::LogLine *line = fe.FindLog("[test] warned 7\n");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->level, RETRO_LOG_WARN);
}

TEST_F(EntryPointTest, WithoutALogInterfaceLinesGoToStandardError)
{
    fe.Refuse(RETRO_ENVIRONMENT_GET_LOG_INTERFACE);
    Start();
    EXPECT_EQ(cx_log_cb, nullptr);
    ::testing::internal::CaptureStderr();
    cx_log(RETRO_LOG_ERROR, "[test] to stderr %s\n", "plain");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The stderr fallback writes the formatted text alone.
    EXPECT_EQ(err, "[test] to stderr plain\n");  // no level, no prefix
    EXPECT_TRUE(fe.logs.empty());
}

// A front-end VFS that counts what it is asked.
struct VfsCounts
{
    int opens = 0;
    int stats = 0;
};
// A global, because the VFS callbacks are plain function pointers with no user data to carry the
// counts.
VfsCounts g_vfs;

// Forwards to the library's own implementation, so the file really opens while the call is
// counted.
retro_vfs_file_handle *CountingOpen(const char *path, unsigned mode, unsigned hints)
{
    g_vfs.opens++;
    return retro_vfs_file_open_impl(path, mode, hints);
}

int CountingStat(const char *path, int32_t *size)
{
    g_vfs.stats++;
    return retro_vfs_stat_impl(path, size);
}

// Every slot uses the library's implementation. Only open and stat are wrapped, since the cases
// count just those two.
retro_vfs_interface CountingVfs()
{
    retro_vfs_interface vfs = {};
    vfs.get_path = retro_vfs_file_get_path_impl;
    vfs.open = CountingOpen;
    vfs.close = retro_vfs_file_close_impl;
    vfs.size = retro_vfs_file_size_impl;
    vfs.tell = retro_vfs_file_tell_impl;
    vfs.seek = retro_vfs_file_seek_impl;
    vfs.read = retro_vfs_file_read_impl;
    vfs.write = retro_vfs_file_write_impl;
    vfs.flush = retro_vfs_file_flush_impl;
    vfs.remove = retro_vfs_file_remove_impl;
    vfs.rename = retro_vfs_file_rename_impl;
    vfs.truncate = retro_vfs_file_truncate_impl;
    vfs.stat = CountingStat;
    vfs.mkdir = retro_vfs_mkdir_impl;
    vfs.opendir = retro_vfs_opendir_impl;
    vfs.readdir = retro_vfs_readdir_impl;
    vfs.dirent_get_name = retro_vfs_dirent_get_name_impl;
    vfs.dirent_is_dir = retro_vfs_dirent_is_dir_impl;
    vfs.closedir = retro_vfs_closedir_impl;
    return vfs;
}

struct VfsCase
{
    const char *name;
    unsigned version;  // 0: refused
    int opens;         // through the front-end per file opened
    int stats;
};

class VfsTest : public LibretroTest, public ::testing::WithParamInterface<VfsCase>
{
};

TEST_P(VfsTest, FileAccessFollowsTheFrontEndAnswer)
{
    const VfsCase &c = GetParam();
    retro_vfs_interface vfs = CountingVfs();
    // Version 0 leaves the fake front-end without an interface, so the query is refused.
    if (c.version) {
        fe.vfsVersion = c.version;
        fe.vfsInterface = &vfs;
    }
    // Counts are reset before Start so that only calls made after the interface is handed over are
    // measured.
    g_vfs = VfsCounts{};
    Start();

    const std::string path = fe.systemDir + "/probe.bin";
    // Writing the file makes one stream open and path_is_valid makes one stat, each through the
    // front-end only when the version allows it.
    ASSERT_TRUE(filestream_write_file(path.c_str(), "abc", 3));
    EXPECT_TRUE(path_is_valid(path.c_str()));
    EXPECT_EQ(g_vfs.opens, c.opens);
    EXPECT_EQ(g_vfs.stats, c.stats);

    // After shutdown the core is back on its own file system.
    retro_deinit();
    g_vfs = VfsCounts{};
    EXPECT_EQ(filestream_exists(path.c_str()), 1);
    EXPECT_TRUE(path_is_valid(path.c_str()));
    EXPECT_EQ(g_vfs.opens, 0);
    EXPECT_EQ(g_vfs.stats, 0);
}

// Streams need version 2, stat and mkdir version 3.
const VfsCase kVfsCases[] = {
    {"Refused", 0, 0, 0},
    {"Version1", 1, 0, 0},
    {"Version2", 2, 1, 0},
    {"Version3", 3, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Answers, VfsTest, ::testing::ValuesIn(kVfsCases),
                         [](const auto &info) { return std::string(info.param.name); });

// device is the libretro id and type is the core's number read back by InputDevGetType. The order
// differs: 0x302 gives type 2 and 0x202 gives type 3, and a plain mouse (2) gives type 1 like
// 0x102.
struct PortCase
{
    const char *name;
    unsigned port;
    unsigned device;
    uint32_t type;
    int teamTap;
};

class PortDeviceTest : public LibretroTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(PortDeviceTest, FrontEndChoiceOverridesTheOption)
{
    const PortCase &c = GetParam();
    // The options name devices of their own, so a matching type can only come from the front-end's
    // choice.
    fe.SetVariable("corvane_p1_device", "rotary");
    fe.SetVariable("corvane_p2_device", "analog");
    Start();
    retro_set_controller_port_device(c.port, c.device);
    EXPECT_EQ(InputDevGetType(c.port), c.type);
    EXPECT_EQ(port_device_active[c.port], c.type);
    EXPECT_EQ(port_device_frontend[c.port], c.type);
    EXPECT_EQ(port_teamtap_frontend[c.port], c.teamTap);
    EXPECT_EQ(port_device_forced[c.port], 1);
    EXPECT_EQ(JoystickGetTeamTap(c.port), c.teamTap);
    // The other port reads type 0 here even though its option names a device.
    EXPECT_EQ(InputDevGetType(1 - c.port), 0u) << "the other port keeps its joypad";
}

const PortCase kPortCases[] = {
    {"TeamTapPort2", 1, 0x101, 0, 1},     {"TeamTapPort1", 0, 0x101, 0, 1},
    {"Mouse", 1, 2, 1, 0},                {"StMouse", 1, 0x102, 1, 0},
    {"AmigaAdapterMouse", 1, 0x302, 2, 0}, {"AmigaStMouse", 1, 0x202, 3, 0},
    {"Rotary", 0, 0x402, 4, 0},           {"Analog", 0, 0x105, 5, 0},
    {"Driving", 1, 0x205, 6, 0},          {"LightGun", 0, 4, 7, 0},
    {"Paddle", 1, 0x305, 8, 0},           {"SixD", 0, 0x405, 9, 0},
};

INSTANTIATE_TEST_SUITE_P(Devices, PortDeviceTest, ::testing::ValuesIn(kPortCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct OptionPortCase
{
    const char *name;
    unsigned port;
    const char *value;  // null: option absent
    uint32_t type;
    int teamTap;
};

class PortOptionTest : public LibretroTest, public ::testing::WithParamInterface<OptionPortCase>
{
};

TEST_P(PortOptionTest, JoypadHandsThePortBackToItsOption)
{
    const OptionPortCase &c = GetParam();
    if (c.value)
        fe.SetVariable(c.port == 0 ? "corvane_p1_device" : "corvane_p2_device", c.value);
    Start();
    // Forcing 6D first makes the return to RetroPad undo a forced state rather than a default one.
    retro_set_controller_port_device(c.port, 0x405);  // forced first
    ASSERT_EQ(port_device_forced[c.port], 1);
    // RetroPad clears the front-end choice. The port then takes the device its option names.
    retro_set_controller_port_device(c.port, RETRO_DEVICE_JOYPAD);
    EXPECT_EQ(InputDevGetType(c.port), c.type);
    EXPECT_EQ(JoystickGetTeamTap(c.port), c.teamTap);
    EXPECT_EQ(port_device_frontend[c.port], 0u);
    EXPECT_EQ(port_teamtap_frontend[c.port], 0);
    EXPECT_EQ(port_device_forced[c.port], 0);
}

// Port 1 refuses mice and port 2 refuses the light gun. pad_pro, unknown values and an absent
// option all give type 0. teamtap gives type 0 with the tap on.
const OptionPortCase kOptionPortCases[] = {
    {"P1Auto", 0, "auto", 0, 0},         {"P1Absent", 0, nullptr, 0, 0},
    {"P1TeamTap", 0, "teamtap", 0, 1},   {"P1ProPad", 0, "pad_pro", 0, 0},
    {"P1Rotary", 0, "rotary", 4, 0},     {"P1LightGun", 0, "lightgun", 7, 0},
    {"P1NoMouse", 0, "mouse_st", 0, 0},  {"P1SixD", 0, "6d", 9, 0},
    {"P2TeamTap", 1, "teamtap", 0, 1},   {"P2StMouse", 1, "mouse_st", 1, 0},
    {"P2AmigaAdapter", 1, "mouse_amiga_adapter", 2, 0},
    {"P2Amiga", 1, "mouse_amiga", 3, 0}, {"P2NoLightGun", 1, "lightgun", 0, 0},
    {"P2Paddle", 1, "paddle", 8, 0},     {"P2Driving", 1, "driving", 6, 0},
    {"P2Unknown", 1, "joystick", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Options, PortOptionTest, ::testing::ValuesIn(kOptionPortCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EntryPointTest, PortsAboveTwoAreIgnored)
{
    Start();
    // Ports 2 and above change neither real port nor either forced flag.
    retro_set_controller_port_device(2, 0x101);
    retro_set_controller_port_device(7, 0x405);
    EXPECT_EQ(InputDevGetType(0), 0u);
    EXPECT_EQ(InputDevGetType(1), 0u);
    EXPECT_EQ(JoystickGetTeamTap(0), 0);
    EXPECT_EQ(JoystickGetTeamTap(1), 0);
    EXPECT_EQ(port_device_forced[0], 0);
    EXPECT_EQ(port_device_forced[1], 0);
}

TEST_F(EntryPointTest, TeamTapComesOffWhenThePortReturnsToAPad)
{
    fe.SetVariable("corvane_p2_device", "pad");
    Start();
    retro_set_controller_port_device(1, 0x101);
    EXPECT_EQ(JoystickGetTeamTap(1), 1);
    // The tap came from the front-end, so going back to RetroPad removes it even though the option
    // says pad.
    retro_set_controller_port_device(1, RETRO_DEVICE_JOYPAD);
    EXPECT_EQ(JoystickGetTeamTap(1), 0);
}

struct SaveRamCase
{
    const char *name;
    bool loaded;
    testload::LoadOptions load;
    size_t size;
    // where indexes the places list in SizeAndPlace.
    int where;  // 0 none, 1 the save buffer, 2 the Memory Track flash
};

class SaveRamTest : public LibretroTest, public ::testing::WithParamInterface<SaveRamCase>
{
};

TEST_P(SaveRamTest, SizeAndPlace)
{
    const SaveRamCase &c = GetParam();
    if (c.loaded)
        START_WITH_CART(c.load);
    else
        Start();
    EXPECT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), c.size);
    void *data = retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    void *const places[] = {nullptr, eeprom_save_buf, mtMem};
    EXPECT_EQ(data, places[c.where]);
}

testload::LoadOptions Load(bool cdMode, uint32_t crc, bool noGame, bool memTrack)
{
    testload::LoadOptions o;
    o.cdMode = cdMode;
    o.romCRC = crc;
    o.noGame = noGame;
    o.memTrack = memTrack;
    return o;
}

// A cartridge gets 128 bytes in eeprom_save_buf. CD content with a Memory Track gets 0x20100
// bytes, which is 0x100 plus 0x20000, also in that buffer. The CRC of the MemoryTrackCartridge row
// exposes mtMem directly, at 0x20000 bytes.
const SaveRamCase kSaveRamCases[] = {
    {"NothingLoaded", false, {}, 0, 0},
    {"Cartridge", true, Load(false, 0x12345678, false, false), 128, 1},
    {"CdContent", true, Load(true, 0, false, true), 0x20100, 1},
    {"MemoryTrackCartridge", true, Load(false, 0xFDF37F47, false, false), 0x20000, 2},
    {"NoContentNoMemoryTrack", true, Load(false, 0, true, false), 0, 0},
    {"NoContentCdBiosWithMemoryTrack", true, Load(true, 0, true, true), 0x20100, 1},
};

INSTANTIATE_TEST_SUITE_P(Content, SaveRamTest, ::testing::ValuesIn(kSaveRamCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EntryPointTest, SystemRamAndOtherIds)
{
    Start();
    struct Case
    {
        unsigned id;
        void *data;
        size_t size;
    };
    // Only system RAM is exposed, at 0x200000 bytes. RTC, video RAM and an unknown id all give
    // null and 0.
    const Case cases[] = {
        {RETRO_MEMORY_SYSTEM_RAM, jaguarMainRAM, 0x200000},
        {RETRO_MEMORY_RTC, nullptr, 0},
        {RETRO_MEMORY_VIDEO_RAM, nullptr, 0},
        {0x100, nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(retro_get_memory_data(c.id), c.data) << c.id;
        EXPECT_EQ(retro_get_memory_size(c.id), c.size) << c.id;
    }
}

TEST_F(EntryPointTest, SaveRamRequestRefreshesAChangedFlash)
{
    START_WITH_CART(Load(true, 0, false, true));
    // The pattern makes the flash differ from the copy already in the save buffer.
    for (uint32_t i = 0; i < MT_FLASH_SIZE; i++)
        mtMem[i] = (uint8_t)(i * 7 + 1);
    uint8_t *buf = (uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    // The flash copy starts 256 bytes into the save buffer.
    EXPECT_NE(memcmp(buf + 256, mtMem, MT_FLASH_SIZE), 0);  // not marked changed: stale copy stays

    mt_mark_save_dirty();
    // Once marked changed, the request copies the flash into the buffer and clears the dirty flag.
    buf = (uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    EXPECT_EQ(memcmp(buf + 256, mtMem, MT_FLASH_SIZE), 0);
    EXPECT_EQ(mt_save_buf_dirty, 0);
}

TEST_F(EntryPointTest, ResetRestartsTheMachineAndBlanksTheWholeFrame)
{
    START_WITH_CART(Load(false, 0, false, true));
    for (int f = 0; f < 3; f++)
        retro_run();
    // The test cartridge adds one to its counter each frame, so three runs give 3.
    ASSERT_EQ(RamWord(synthcart::kCounter), 3);
    for (uint32_t i = 0; i < video_buffer_alloc_pixels; i++)
        videoBuffer[i] = 0x00123456u + i;
    const uint32_t resetsBefore = crashDetectResetCalls;
    // The Memory Track state is faked so the reset can be seen to clear it.
    nvm_initialized = 1;
    nvm_handles[1] = {9, 100};

    retro_reset();
    EXPECT_EQ(RamWord(synthcart::kCounter), 0);  // RAM cleared by the machine reset
    EXPECT_EQ(regs.pc, synthcart::kCode);
    uint32_t notBlack = 0;
    for (uint32_t i = 0; i < video_buffer_alloc_pixels; i++)
        notBlack += videoBuffer[i] != 0xFF000000u;
    EXPECT_EQ(notBlack, 0u);
    EXPECT_EQ(crashDetectResetCalls, resetsBefore + 1);
    EXPECT_EQ(nvm_initialized, 0) << "the Memory Track BIOS starts over";
    EXPECT_EQ(nvm_handles[1].firstBlock, 0);
    EXPECT_EQ(memcmp(jaguarMainRAM + 0x2400, "_NVM", 4), 0);  // a Memory Track is inserted
    EXPECT_EQ(RamWord(0x2404), 0x4E75);

    // One frame after the reset the counter is 1, so the machine runs again from the start.
    retro_run();
    EXPECT_EQ(RamWord(synthcart::kCounter), 1);
}

TEST_F(EntryPointTest, ResetWithoutContentTouchesNoFrame)
{
    Start();
    synthcart::Insert();
    retro_reset();
    // Without content no frame buffers exist, and reset must not create them.
    EXPECT_EQ(videoBuffer, nullptr);
    EXPECT_EQ(screenBuffer, nullptr);
    EXPECT_EQ(regs.pc, synthcart::kCode);  // the machine was reset all the same
    EXPECT_EQ(RamWord(0x2400), 0u);        // no Memory Track: nothing installed
}

TEST_F(EntryPointTest, UnloadUndoesTheLoadAndTwiceIsHarmless)
{
    START_WITH_CART();
    retro_run();
    gdb_stub_enabled = true;
    gdb_stub_socket_open = true;
    gdb_stub_port = 3333;
    gdb_stub_wait_at_boot = true;
    widescreen_enabled = 1;
    eeprom_save_buf[5] = 0x77;
    disk_num_images = 2;
    strcpy(disk_image_path[1], "/discs/b.cue");
    strcpy(cd_image_path, "/discs/a.cue");
    cx_cheats.count = 1;
    cx_cheats.entries[0] = {0x4000, 1, 1, 0, 1};

    // A second unload must find everything already cleared and change nothing.
    for (int i = 0; i < 2; i++) {
        retro_unload_game();
        EXPECT_EQ(content_loaded, 0);
        EXPECT_EQ(no_game_active, 0);
        EXPECT_EQ(videoBuffer, nullptr);
        EXPECT_EQ(sampleBuffer, nullptr);
        EXPECT_EQ(screenBuffer, nullptr);
        EXPECT_EQ(game_width, 0u);
        EXPECT_EQ(game_height, 0u);
        EXPECT_EQ(videoWidth, 0u);
        // The allocation size returns to 0x80000 pixels rather than to 0.
        EXPECT_EQ(video_buffer_alloc_pixels, 0x80000u);
        EXPECT_FALSE(gdb_stub_enabled);
        EXPECT_FALSE(gdb_stub_socket_open);
        EXPECT_EQ(gdb_stub_port, 2345);
        EXPECT_FALSE(gdb_stub_wait_at_boot);
        EXPECT_EQ(widescreen_enabled, 0);
        EXPECT_EQ(eeprom_save_buf[5], 0);
        EXPECT_EQ(disk_num_images, 0u);
        EXPECT_EQ(disk_image_path[1][0], 0);
        EXPECT_EQ(cd_image_path[0], 0);
        EXPECT_EQ(cx_cheats.count, 0u);
        EXPECT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), 0u);
    }
    const size_t framesBefore = fe.frames.size();
    // With nothing loaded, retro_run hands the front-end no frame.
    retro_run();  // nothing loaded: nothing happens
    EXPECT_EQ(fe.frames.size(), framesBefore);
}

TEST_F(EntryPointTest, CheatEntryPointsEditTheCoreList)
{
    Start();
    cx_cheats.count = 3;
    cx_cheats.entries[0] = {0x1000, 1, 1, 3, 1};
    cx_cheats.entries[1] = {0x1002, 2, 2, 4, 1};
    cx_cheats.entries[2] = {0x1004, 3, 4, 3, 1};
    // Entries whose index field is 3 are removed, which here means slots 0 and 2. The entry with
    // index 4 moves into slot 0.
    retro_cheat_set(3, false, "00100000");
    ASSERT_EQ(cx_cheats.count, 1u);
    EXPECT_EQ(cx_cheats.entries[0].index, 4);
    retro_cheat_reset();
    EXPECT_EQ(cx_cheats.count, 0u);
}

TEST_F(EntryPointTest, AudioBufferReportIsKept)
{
    Start();
    // Each report is stored as given, overwriting the previous one.
    retro_audio_buff_status_cb(true, 42, true);
    EXPECT_TRUE(retro_audio_buff_active);
    EXPECT_EQ(retro_audio_buff_occupancy, 42u);
    EXPECT_TRUE(retro_audio_buff_underrun);
    retro_audio_buff_status_cb(false, 7, false);
    EXPECT_FALSE(retro_audio_buff_active);
    EXPECT_EQ(retro_audio_buff_occupancy, 7u);
    EXPECT_FALSE(retro_audio_buff_underrun);
}

TEST_F(EntryPointTest, DeinitThenInitIsLikeAFreshProcess)
{
    START_WITH_CART();
    retro_set_controller_port_device(1, 0x101);
    retro_set_controller_port_device(0, 0x402);
    fe.SendKey(true, RETROK_a);
    retro_audio_buff_status_cb(true, 10, true);
    frameskip_type = 2;
    frameskip_max = 1;
    enhancement_auto_demoted = 1;
    widescreen_enabled = 1;
    retro_run();
    // The microphone interface has been asked once so far.
    ASSERT_EQ(fe.Count(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE), 1u);

    // Deinit clears callbacks, flags, forced ports, taps and frame-skip settings. frameskip_max
    // returns to 3.
    retro_deinit();
    EXPECT_EQ(libretro_supports_bitmasks, 0);
    EXPECT_EQ(kb_callback_registered, 0);
    EXPECT_EQ(kb_event_seen, 0);
    EXPECT_EQ(environ_cb, nullptr);
    EXPECT_EQ(video_cb, nullptr);
    EXPECT_EQ(audio_batch_cb, nullptr);
    EXPECT_EQ(input_poll_cb, nullptr);
    EXPECT_EQ(input_state_cb, nullptr);
    EXPECT_EQ(cx_log_cb, nullptr);
    EXPECT_FALSE(retro_audio_buff_active);
    for (unsigned port = 0; port < 2; port++) {
        EXPECT_EQ(port_device_frontend[port], 0u);
        EXPECT_EQ(port_teamtap_frontend[port], 0);
        EXPECT_EQ(port_device_forced[port], 0);
        EXPECT_EQ(JoystickGetTeamTap(port), 0);
    }
    EXPECT_EQ(frameskip_type, 0u);
    EXPECT_EQ(frameskip_max, 3u);
    EXPECT_EQ(enhancement_auto_demoted, 0u);
    EXPECT_EQ(widescreen_enabled, 0);
    EXPECT_EQ(content_loaded, 0);
    EXPECT_EQ(videoBuffer, nullptr);

    // A new session asks everything again, at once (no waiting out the
    // microphone query's two seconds).
    fe.Refuse(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS);
    Start();
    // The second query comes at once because deinit reset the two-second wait.
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE), 2u);
    EXPECT_EQ(libretro_supports_bitmasks, 0);
    EXPECT_EQ(kb_callback_registered, 1);
    EXPECT_EQ(kb_event_seen, 0);
    EXPECT_EQ(crashDetectInitCalls, 2u);
}

TEST_F(EntryPointTest, MicrophoneInterfaceIsQueriedAtMostEveryTwoSeconds)
{
    retro_microphone_interface mic = {};
    mic.interface_version = 1;
    fe.Connect();
    // The fake front-end has no microphone yet, so the first query is refused.
    EXPECT_EQ(voicechat_mic_iface_ok, 0);  // refused
    voicechat_query_mic_iface();            // too soon after the first query
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE), 1u);

    retro_deinit();  // re-arms the query
    fe.microphone = &mic;
    fe.Connect();
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE), 2u);
    // An interface without open_mic is not accepted.
    EXPECT_EQ(voicechat_mic_iface_ok, 0);  // answered, but without an open function

    retro_deinit();
    mic.open_mic = [](const retro_microphone_params_t *) -> retro_microphone_t * { return nullptr; };
    fe.Connect();
    EXPECT_EQ(voicechat_mic_iface_ok, 1);
    // Once accepted, the interface is not asked for again, so the count stays at 3.
    voicechat_query_mic_iface();  // known good: not asked again
    EXPECT_EQ(fe.Count(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE), 3u);
}

TEST_F(EntryPointTest, SettingsLoadDefaults)
{
    // A fresh struct with non-default values shows which fields CoreSettingsLoadDefaults
    // overwrites and which it keeps.
    cxs = CoreSettings{};
    cxs.ntsc = 0;
    cxs.useBootRom = 1;
    cxs.fastBlitter = 1;
    cxs.blitterBusTiming = 1;
    cxs.riscPipelineTiming = 1;
    cxs.blitterTimingFull = 1;
    cxs.cartBootRomType = 4;
    cxs.cdBiosType = 1;
    cxs.cdBootMode = 2;
    cxs.cdReadSpeed = 8;
    cxs.riscIdleSkip = 1;
    CoreSettingsLoadDefaults();
    struct Field
    {
        const char *name;
        uint32_t value, expected;
    };
    // The values are read when the array is built, after the load.
    const Field fields[] = {
        {"ntsc", cxs.ntsc, 1},
        {"useBootRom", cxs.useBootRom, 0},
        {"cartBootRomType", cxs.cartBootRomType, 0},
        {"cdBiosType", cxs.cdBiosType, 0},
        {"cdBootMode", cxs.cdBootMode, 1},
        {"cdReadSpeed", cxs.cdReadSpeed, 2},
        // Kept from before the load.
        {"fastBlitter", cxs.fastBlitter, 1},
        {"blitterBusTiming", cxs.blitterBusTiming, 1},
        {"riscPipelineTiming", cxs.riscPipelineTiming, 1},
        {"blitterTimingFull", cxs.blitterTimingFull, 1},
        {"riscIdleSkip", cxs.riscIdleSkip, 1},
    };
    for (const Field &f : fields)
        EXPECT_EQ(f.value, f.expected) << f.name;
}

}  // namespace
