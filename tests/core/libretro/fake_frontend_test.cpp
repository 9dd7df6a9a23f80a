// The scripted front-end that the core's tests go through: its script and
// the records of what the core hands over.
#include "tests/support/fake_frontend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using fakefe::FakeFrontend;

// FakeFrontend's callbacks are static, yet what they record lands in the FakeFrontend each test
// creates, so every test makes one before calling them.
bool Env(unsigned cmd, void *data) { return FakeFrontend::Environment(cmd, data); }

TEST(FakeFrontendTest, ScriptDecidesTheAnswer)
{
    FakeFrontend fe;
    int av = 0;
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &av));
    // The built-in answer 3 sets bits 0 and 1, which libretro reads as video and audio both
    // enabled.
    EXPECT_EQ(av, 3);

    // Refuse makes the command answer false without touching data. Handle below replaces the
    // answer with a function, and Accept goes back to the built-in one.
    fe.Refuse(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE);
    av = 77;
    EXPECT_FALSE(Env(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &av));
    EXPECT_EQ(av, 77);  // refused: data untouched

    fe.Handle(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, [](void *data) {
        *static_cast<int *>(data) = 2;
        return true;
    });
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &av));
    EXPECT_EQ(av, 2);

    fe.Accept(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE);
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &av));
    EXPECT_EQ(av, 3);

    EXPECT_FALSE(Env(0x25600, &av));  // no built-in answer
    // Every command is recorded, refused and unknown ones too. 0x1002F is the value of the
    // audio/video command, asked four times above.
    const std::vector<unsigned> expected = {0x1002F, 0x1002F, 0x1002F, 0x1002F, 0x25600};
    EXPECT_EQ(fe.commands, expected);
    EXPECT_EQ(fe.Count(0x1002F), 4u);
}

TEST(FakeFrontendTest, VariablesAndTheirUpdateFlag)
{
    FakeFrontend fe;
    retro_variable var = {"corvane_pal", nullptr};
    // An unset variable answers false and leaves value null.
    EXPECT_FALSE(Env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_EQ(var.value, nullptr);

    fe.SetVariable("corvane_pal", "enabled");
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_STREQ(var.value, "enabled");

    bool updated = false;
    // SetVariable raised the update flag and reading it clears it, so only the first query sees
    // true.
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated));
    EXPECT_TRUE(updated);
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated));
    EXPECT_FALSE(updated);  // read once
}

// Like a real front-end, the options the core declared answer with their
// defaults until one is set.
TEST(FakeFrontendTest, DeclaredOptionsAnswerTheirDefaults)
{
    FakeFrontend fe;
    // Three zeroed entries: the third one's null key ends the table the front-end reads.
    retro_core_option_v2_definition defs[3] = {};
    defs[0].key = "corvane_a";
    defs[0].values[0] = {"off", nullptr};
    defs[0].values[1] = {"on", nullptr};
    defs[0].default_value = "on";
    defs[1].key = "corvane_b";  // no default: the first value
    defs[1].values[0] = {"x", nullptr};
    retro_core_options_v2 table = {nullptr, defs};
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &table));

    const std::pair<const char *, const char *> cases[] = {{"corvane_a", "on"}, {"corvane_b", "x"}};
    for (const auto &[key, value] : cases) {
        retro_variable var = {key, nullptr};
        EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_VARIABLE, &var)) << key;
        EXPECT_STREQ(var.value, value) << key;
    }
    fe.SetVariable("corvane_a", "off");
    retro_variable var = {"corvane_a", nullptr};
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_STREQ(var.value, "off");
    // ClearVariable drops the set value, so the declared default answers again. A key that was
    // never declared still answers false.
    fe.ClearVariable("corvane_a");
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_STREQ(var.value, "on");
    var = {"corvane_undeclared", nullptr};
    EXPECT_FALSE(Env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_EQ(var.value, nullptr);
}

TEST(FakeFrontendTest, DirectoriesAreFreshFoldersRemovedAfterwards)
{
    // Copied out of the front-end so they can be checked after it is destroyed.
    std::string system, save;
    {
        FakeFrontend fe;
        const char *dir = nullptr;
        ASSERT_TRUE(Env(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &dir));
        ASSERT_NE(dir, nullptr);
        system = dir;
        ASSERT_TRUE(Env(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &dir));
        save = dir;
        EXPECT_NE(system, save);
        EXPECT_TRUE(std::filesystem::is_directory(system));
        EXPECT_TRUE(std::filesystem::is_directory(save));

        // An empty systemDir still answers true, but with a null path.
        fe.systemDir.clear();
        ASSERT_TRUE(Env(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &dir));
        EXPECT_EQ(dir, nullptr);
    }
    // Destroying the FakeFrontend removed both folders.
    EXPECT_FALSE(std::filesystem::exists(system));
    EXPECT_FALSE(std::filesystem::exists(save));
}

TEST(FakeFrontendTest, JoypadKeyboardAndOtherInput)
{
    FakeFrontend fe;
    // Port 1 holds A and L2 as a bitmask indexed by joypad id. Analog values are set per port,
    // device, index and id.
    fe.SetJoypad(1, (1 << RETRO_DEVICE_ID_JOYPAD_A) | (1 << RETRO_DEVICE_ID_JOYPAD_L2));
    fe.SetKey(RETROK_KP5, true);
    fe.SetInput(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, -20001);
    struct Case
    {
        unsigned port, device, index, id;
        int16_t value;
    };
    // A is id 8 and L2 is id 12, so the mask query returns (1 << 8) | (1 << 12). A subclassed
    // joypad device answers like a plain one, and anything not set reads 0.
    const Case cases[] = {
        {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK, (1 << 8) | (1 << 12)},
        {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, 1},
        {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, 0},
        {1, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0), 0, RETRO_DEVICE_ID_JOYPAD_L2, 1},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK, 0},
        {0, RETRO_DEVICE_KEYBOARD, 0, RETROK_KP5, 1},
        {0, RETRO_DEVICE_KEYBOARD, 0, RETROK_KP6, 0},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, -20001},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FakeFrontend::InputState(c.port, c.device, c.index, c.id), c.value)
            << c.port << "/" << c.device << "/" << c.index << "/" << c.id;
    // Each query is logged in order, the mask query first.
    EXPECT_EQ(fe.inputQueries.size(), sizeof cases / sizeof cases[0]);
    EXPECT_EQ(fe.inputQueries[0].id, (unsigned)RETRO_DEVICE_ID_JOYPAD_MASK);
}

TEST(FakeFrontendTest, CapturesInterfacesTheCoreHandsOver)
{
    FakeFrontend fe;
    // Only the address is compared, so the bytes are left unset.
    uint8_t ram[16];
    const retro_memory_descriptor desc = {RETRO_MEMDESC_BIGENDIAN | RETRO_MEMDESC_SYSTEM_RAM, ram, 0, 0, 0, 0,
                                          sizeof ram, "RAM"};
    const retro_memory_map map = {&desc, 1};
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, const_cast<retro_memory_map *>(&map)));
    ASSERT_EQ(fe.memoryMaps.size(), 1u);
    // BIGENDIAN is bit 1 and SYSTEM_RAM is bit 2 of the libretro flags, giving 6. The name comes
    // back as a std::string.
    EXPECT_EQ(fe.memoryMaps[0].flags, 6u);
    EXPECT_EQ(fe.memoryMaps[0].ptr, ram);
    EXPECT_EQ(fe.memoryMaps[0].len, sizeof ram);
    EXPECT_EQ(fe.memoryMaps[0].addrspace, "RAM");

    unsigned version = 0;
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION, &version));
    EXPECT_EQ(version, 1u);
    // The extended disk interface is stored with the command that gave it. A later basic one
    // replaces it, and the members the basic record lacks read null.
    retro_disk_control_ext_callback ext = {};
    ext.get_num_images = []() -> unsigned { return 3; };
    ext.get_image_label = [](unsigned, char *, size_t) { return true; };
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE, &ext));
    EXPECT_EQ(fe.diskControlCommand, (unsigned)RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE);
    ASSERT_NE(fe.diskControl.get_num_images, nullptr);
    EXPECT_EQ(fe.diskControl.get_num_images(), 3u);
    EXPECT_NE(fe.diskControl.get_image_label, nullptr);

    retro_disk_control_callback basic = {};
    basic.get_num_images = []() -> unsigned { return 5; };
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE, &basic));
    EXPECT_EQ(fe.diskControlCommand, (unsigned)RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE);
    EXPECT_EQ(fe.diskControl.get_num_images(), 5u);
    EXPECT_EQ(fe.diskControl.get_image_label, nullptr);  // the basic record has no such member

    // The returned perf interface counts start and stop calls per counter ident. Register marks a
    // counter registered only while acceptRegistrations is true.
    retro_perf_callback perf = {};
    ASSERT_TRUE(Env(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, &perf));
    retro_perf_counter counter = {"cx_test", 0, 0, 0, false};
    perf.perf_register(&counter);
    EXPECT_TRUE(counter.registered);
    perf.perf_start(&counter);
    perf.perf_stop(&counter);
    perf.perf_start(&counter);
    EXPECT_EQ(fe.perf.registered.size(), 1u);
    EXPECT_EQ(fe.perf.starts["cx_test"], 2u);
    EXPECT_EQ(fe.perf.stops["cx_test"], 1u);
    fe.perf.acceptRegistrations = false;
    retro_perf_counter refused = {"cx_other", 0, 0, 0, false};
    perf.perf_register(&refused);
    EXPECT_FALSE(refused.registered);
}

TEST(FakeFrontendTest, EventsTowardTheCoreNeedItsCallbacks)
{
    FakeFrontend fe;
    // Keys and buffer reports reach the core only through callbacks it registered, so both return
    // false before that.
    EXPECT_FALSE(fe.SendKey(true, RETROK_a));
    EXPECT_FALSE(fe.ReportAudioBuffer(true, 10, true));

    // Captureless callbacks count in statics, set afresh for each run of the test.
    static int keys;
    static unsigned lastOccupancy;
    keys = 0;
    lastOccupancy = 0;
    // Captureless lambdas convert to the plain function pointers the libretro records hold, which
    // is why the counters are statics.
    const retro_keyboard_callback kb = {[](bool, unsigned, uint32_t, uint16_t) { keys++; }};
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, const_cast<retro_keyboard_callback *>(&kb)));
    const retro_audio_buffer_status_callback status = {[](bool, unsigned o, bool) { lastOccupancy = o; }};
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK,
                    const_cast<retro_audio_buffer_status_callback *>(&status)));
    EXPECT_TRUE(fe.SendKey(true, RETROK_a));
    EXPECT_TRUE(fe.ReportAudioBuffer(true, 10, true));
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(lastOccupancy, 10u);

    // A null record unregisters the status callback, and reports fail again.
    EXPECT_TRUE(Env(RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK, nullptr));  // unregistered
    EXPECT_FALSE(fe.ReportAudioBuffer(true, 20, true));
}

TEST(FakeFrontendTest, VideoAudioAndHooks)
{
    FakeFrontend fe;
    static int enters, leaves;
    enters = 0;
    leaves = 0;
    // The hooks run around each static callback, so two video and two audio calls give four of
    // each.
    fe.onCallbackEnter = [] { enters++; };
    fe.onCallbackLeave = [] { leaves++; };
    const uint32_t pixels[4] = {};
    // A null frame is still recorded, with its null data.
    FakeFrontend::Video(pixels, 2, 2, 8);
    FakeFrontend::Video(nullptr, 2, 2, 8);
    const int16_t quiet[4] = {0, 0, 0, 0}, loud[4] = {0, 5, 0, 0};
    // The batch callback returns the frame count, 2 here for four interleaved samples. A batch is
    // marked silent only when every sample is zero.
    EXPECT_EQ(FakeFrontend::AudioBatchCb(quiet, 2), 2u);
    EXPECT_EQ(FakeFrontend::AudioBatchCb(loud, 2), 2u);
    ASSERT_EQ(fe.frames.size(), 2u);
    EXPECT_EQ(fe.frames[0].data, pixels);
    EXPECT_EQ(fe.frames[1].data, nullptr);
    ASSERT_EQ(fe.audio.size(), 2u);
    EXPECT_TRUE(fe.audio[0].silent);
    EXPECT_FALSE(fe.audio[1].silent);
    EXPECT_EQ(fe.audio[1].samples[1], 5);
    EXPECT_EQ(enters, 4);
    EXPECT_EQ(leaves, 4);

    // ClearRecords empties frames and audio in place.
    fe.ClearRecords();
    EXPECT_TRUE(fe.frames.empty());
    EXPECT_TRUE(fe.audio.empty());
}

}  // namespace
