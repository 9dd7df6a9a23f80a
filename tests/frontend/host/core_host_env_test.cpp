// The core host's environment callback: every published command it answers,
// the refusals, the requests allowed while options are probed, and the file
// system it hands the core.
#include "tests/frontend/host/core_host_fixture.h"

#include "common/vfs_implementation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class CoreHostEnvTest : public CoreHostTest
{
};

// Callbacks with the signatures the core-side structs expect. The cases only compare their
// addresses with what the host stored, so their bodies do nothing.
bool noUpdate() { return true; }
void noKeys(bool, unsigned, uint32_t, uint16_t) {}
void noStatus(bool, unsigned, bool) {}

// ORed onto a base command number to form the experimental commands; the loop's trace label also
// tests for this bit.
constexpr unsigned kExp = RETRO_ENVIRONMENT_EXPERIMENTAL;

TEST_F(CoreHostEnvTest, EachCommandIsAnsweredWithAndWithoutData)
{
    // Gives the host its folders before any case runs, so the system and save folder commands have
    // paths to hand out.
    host().setDirectories(Path("sys/"), Path("save/"));
    // Static, like the tables below, so the capture-free prep lambdas can name it. The zeroed
    // second entry ends the list, which is why the options v2 check expects exactly one
    // definition.
    static retro_core_option_v2_definition defs[2] = {};
    defs[0].key = "env_opt";
    defs[0].values[0] = {"a", nullptr};
    defs[0].values[1] = {"b", nullptr};
    defs[0].default_value = "b";
    static retro_core_options_v2 table = {nullptr, defs};
    static retro_core_options_v2_intl intl = {&table, nullptr};
    // Only get_num_images is set. The disc control check calls it through the host's stored copy
    // and expects the 7 it returns.
    static const retro_disk_control_ext_callback dc = {nullptr, nullptr, nullptr, nullptr,
                                                       [] { return 7u; }, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Two descriptors with lengths 16 and 32. The memory map check reads the second one's 32 back
    // from the host's copy.
    static const retro_memory_descriptor descs[2] = {{0, nullptr, 0, 0x1000, 0, 0, 16, "ram"},
                                                     {0, nullptr, 0, 0x2000, 0, 0, 32, "rom"}};

    // Each case fills buf before the call (prep) and checks what the host
    // stored after it (check); "none" is the result without data.
    struct Case {
        unsigned cmd;
        const char *what;
        std::function<void(void *)> prep;
        // Expected return value when buf is passed.
        bool withData;
        bool none;
        std::function<void(const void *)> check;
    };
    // Rows whose check returns early on null only verify stored state when data was passed. Pixel
    // format is answered only for XRGB8888. For keyboard, audio buffer status, update display and
    // memory maps, the null pass must clear what the data pass stored.
    const std::vector<Case> cases = {
        {8, "performance level", nullptr, true, true, nullptr},
        {9, "system folder", nullptr, true, false,
         [](const void *d) { if (!d) return; EXPECT_EQ(*(const char *const *)d, cx::g_systemDirStr.c_str()); }},
        {10, "XRGB8888", [](void *d) { *(int *)d = RETRO_PIXEL_FORMAT_XRGB8888; }, true, false, nullptr},
        {10, "0RGB1555", [](void *d) { *(int *)d = RETRO_PIXEL_FORMAT_0RGB1555; }, false, false, nullptr},
        {10, "RGB565", [](void *d) { *(int *)d = RETRO_PIXEL_FORMAT_RGB565; }, false, false, nullptr},
        {11, "input descriptors", nullptr, true, true, nullptr},
        {12, "keyboard callback", [](void *d) { ((retro_keyboard_callback *)d)->callback = noKeys; }, true, true,
         [](const void *d) { EXPECT_EQ(host().keyboardCallback, d ? noKeys : nullptr); }},
        {17, "variables updated", [](void *) { host().variablesUpdated = true; }, true, false,
         [](const void *d) {
             // With data, prep sets the flag and the host answers true and clears it. Without
             // data, the loop presets the flag and the host must leave it set. Either way it is
             // reset afterwards for the next pass.
             if (d) {
                 EXPECT_TRUE(*(const bool *)d);
             }
             EXPECT_EQ(host().variablesUpdated, d == nullptr) << "cleared only when answered";
             host().variablesUpdated = false;
         }},
        {18, "no game", [](void *d) { *(bool *)d = true; }, true, true,
         [](const void *d) { EXPECT_EQ(host().supportsNoGame, d != nullptr); }},
        {27, "log interface", nullptr, true, false,
         [](const void *d) { if (!d) return; EXPECT_EQ(((const retro_log_callback *)d)->log, &cx::logCb); }},
        {31, "save folder", nullptr, true, false,
         [](const void *d) { if (!d) return; EXPECT_STREQ(*(const char *const *)d, cx::g_saveDirStr.c_str()); }},
        {32, "av info",
         [](void *d) {
             // Stored in host().avInfo. The geometry row later relies on this timing still being
             // there.
             retro_system_av_info *i = (retro_system_av_info *)d;
             i->geometry = {256, 200, 512, 400, 1.5f};
             i->timing = {50.0, 44100.0};
         },
         true, false,
         [](const void *d) {
             if (!d)
                 return;
             // 512 and 1.5 are the max_width and aspect ratio written by prep.
             EXPECT_EQ(host().avInfo.geometry.max_width, 512u);
             EXPECT_FLOAT_EQ(host().avInfo.geometry.aspect_ratio, 1.5f);
             EXPECT_DOUBLE_EQ(host().avInfo.timing.sample_rate, 44100.0);
         }},
        {35, "controller info", nullptr, true, true, nullptr},
        {37, "geometry", [](void *d) { *(retro_game_geometry *)d = {320, 240, 640, 480, 0.75f}; }, true, false,
         [](const void *d) {
             // The fps of 50.0 comes from the av info row. This row must therefore stay after it,
             // and setting geometry must replace only the geometry part.
             if (!d)
                 return;
             EXPECT_EQ(host().avInfo.geometry.base_height, 240u);
             EXPECT_FLOAT_EQ(host().avInfo.geometry.aspect_ratio, 0.75f);
             EXPECT_DOUBLE_EQ(host().avInfo.timing.fps, 50.0) << "timing kept";
         }},
        {44, "serialization quirks", nullptr, true, true, nullptr},
        {52, "options version", nullptr, true, false, [](const void *d) { if (!d) return; EXPECT_EQ(*(const unsigned *)d, 2u); }},
        {55, "option display", [](void *d) { *(retro_core_option_display *)d = {"env_opt", false}; }, true, false,
         [](const void *d) {
             if (!d)
                 return;
             // The host records the flag per key; prep asked to hide env_opt.
             EXPECT_FALSE(host().visibility.at("env_opt"));
         }},
        {57, "disc interface version", nullptr, true, false,
         [](const void *d) { if (!d) return; EXPECT_EQ(*(const unsigned *)d, 1u); }},
        {58, "disc control", [](void *d) { *(retro_disk_control_ext_callback *)d = dc; }, true, false,
         [](const void *d) {
             // Reset at the end of the data pass, so the null pass starts from false and must not
             // set it.
             EXPECT_EQ(host().diskControlSet, d != nullptr);
             if (!d)
                 return;
             EXPECT_EQ(host().diskControl.get_num_images(), 7u);
             host().diskControlSet = false;
         }},
        {62, "audio buffer status", [](void *d) { ((retro_audio_buffer_status_callback *)d)->callback = noStatus; },
         true, true, [](const void *d) { EXPECT_EQ(host().audioBufferCb, d ? noStatus : nullptr); }},
        {63, "minimum audio latency", nullptr, true, true, nullptr},
        {65, "content info",
         [](void *d) {
             // Only entries with need_fullpath true are joined, and the null extensions entry ends
             // the list. So "cue" plus "chd|cdi" gives "cue|chd|cdi", and "bin" is left out.
             static const retro_system_content_info_override o[] = {
                 {"cue", true, false}, {"bin", false, false}, {"chd|cdi", true, false}, {nullptr, true, false}};
             // Four entries fit easily in the 512-byte buffer.
             memcpy(d, o, sizeof o);
         },
         true, true,
         [](const void *d) { EXPECT_EQ(host().fullpathExtensions, d ? "cue|chd|cdi" : ""); }},
        {67, "options v2", [](void *d) { memcpy(d, &table, sizeof table); }, true, false,
         [](const void *d) {
             if (!d)
                 return;
             // One definition, because defs[1] is the zeroed terminator.
             ASSERT_EQ(host().defs.size(), 1u);
         }},
        {68, "options v2 intl", [](void *d) { memcpy(d, &intl, sizeof intl); }, true, false,
         [](const void *d) {
             if (!d)
                 return;
             // The intl struct reaches the same table through its first pointer, so default "b"
             // comes from defs[0].
             EXPECT_EQ(host().defs.at(0).defaultValue, "b");
         }},
        {69, "update display callback",
         [](void *d) { ((retro_core_options_update_display_callback *)d)->callback = noUpdate; }, true, true,
         [](const void *d) { EXPECT_EQ(host().updateDisplayCallback, d ? noUpdate : nullptr); }},
        {36 | kExp, "memory maps", [](void *d) { *(retro_memory_map *)d = {descs, 2}; }, true, true,
         [](const void *d) {
             // The null pass runs after the data pass, so the expected 0 shows that a null call
             // empties the stored map.
             ASSERT_EQ(host().memoryMap.num_descriptors, d ? 2u : 0u);
             if (d) {
                 EXPECT_NE(host().memoryMap.descriptors, descs) << "the host keeps its own copy";
                 EXPECT_EQ(host().memoryMap.descriptors[1].len, 32u);
             }
         }},
        {42 | kExp, "achievements", nullptr, true, true, nullptr},
        {47 | kExp, "audio and video", nullptr, true, false, [](const void *d) { if (!d) return; EXPECT_EQ(*(const int *)d, 3); }},
        {51 | kExp, "input bitmasks", nullptr, true, true, nullptr},
        {72 | kExp, "savestate context", [](void *d) { *(int *)d = 5; }, true, false,
         [](const void *d) { if (!d) return; EXPECT_EQ(*(const int *)d, 0); }},
    };
    // Data first, then null. Checks that expect the null call to clear state depend on this order.
    for (const Case &c : cases) {
        for (bool withData : {true, false}) {
            // Masking with 0xFFFF drops the experimental bit and "+exp" marks it, so 36 | kExp is
            // labelled "36+exp memory maps with data".
            SCOPED_TRACE(std::to_string(c.cmd & 0xFFFF) + (c.cmd & kExp ? "+exp " : " ") + c.what +
                         (withData ? " with data" : " without data"));
            // Zeroed so a command reading a struct sees nulls wherever prep wrote nothing. Aligned
            // for the struct casts done in prep.
            alignas(16) unsigned char buf[512];
            memset(buf, 0, sizeof buf);
            void *data = withData ? buf : nullptr;
            if (withData && c.prep)
                c.prep(buf);
            else if (!withData && c.cmd == 17)
                host().variablesUpdated = true;
            EXPECT_EQ(host().env(c.cmd, data), withData ? c.withData : c.none);
            if (c.check)
                c.check(data);
        }
    }
}

// The refused list also holds experimental and out-of-range numbers; each must return false both
// with a buffer and with null.
TEST_F(CoreHostEnvTest, CommandsOutsideTheTableAreRefusedWithoutEffect)
{
    // 0 to 7, the old option and disc commands, and what the real core asks
    // beyond the table (language, performance, netplay, microphone).
    const unsigned refused[] = {0,  1,  2,  3,  4,  5,  6,  7,  13,      16,      28,
                                39, 53, 54, 59, 78, 75 | kExp, 0x25605, 0x255FF, 45, 47};
    for (unsigned cmd : refused) {
        alignas(16) unsigned char buf[256];
        // Filled with 0xAB so that any byte the host writes shows up in the loop below.
        memset(buf, 0xAB, sizeof buf);
        EXPECT_FALSE(host().env(cmd, buf)) << cmd;
        EXPECT_FALSE(host().env(cmd, nullptr)) << cmd;
        for (unsigned char b : buf)
            ASSERT_EQ(b, 0xAB) << "command " << cmd << " wrote into its data";
    }
}

TEST_F(CoreHostEnvTest, WhileProbingOnlyTheOptionRequestsAreAnswered)
{
    host().probing = true;
    // Commands 0 to 79, with the few that read their data given valid contents first.
    for (unsigned cmd = 0; cmd < 80; cmd++) {
        alignas(16) unsigned char buf[256];
        memset(buf, 0, sizeof buf);
        static retro_core_options_v2 empty = {nullptr, nullptr};
        if (cmd == 55)
            *(retro_core_option_display *)buf = {"probe_key", true};
        // An intl struct pointing at a table with no definitions, so the request has something to
        // read.
        if (cmd == 68)
            *(retro_core_options_v2_intl *)buf = {&empty, nullptr};
        if (cmd == 15)
            continue; // needs a key, below
        const bool answered = host().env(cmd, buf);
        // The answered set matches the option commands of the first test: version, display, v2, v2
        // intl and update display callback.
        const bool option = cmd == 52 || cmd == 55 || cmd == 67 || cmd == 68 || cmd == 69;
        EXPECT_EQ(answered, option) << cmd;
    }
    // Experimental commands and an out-of-range number stay refused while probing, even when their
    // data starts with a non-zero value.
    for (unsigned cmd : {36 | kExp, 45 | kExp, 47 | kExp, 0x25600u}) {
        alignas(16) unsigned char buf[64] = {};
        *(int32_t *)buf = 1;
        EXPECT_FALSE(host().env(cmd, buf)) << cmd;
    }
    // Cleared so later code using this host does not stay in probing mode.
    host().probing = false;
}

TEST_F(CoreHostEnvTest, AVariableIsItsOptionsDefaultAndUnknownKeysGetNothing)
{
    std::string error;
    // The session loads the option table, which is where scripted_speed and its default come from.
    ASSERT_TRUE(host().startSession(error)) << error;
    retro_variable var = {"scripted_speed", "stale"};
    // The stale text is replaced by the option's default "off".
    ASSERT_TRUE(host().env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_STREQ(var.value, "off");
    const char *first = var.value;
    // A second read returns the very same pointer, not a fresh string.
    ASSERT_TRUE(host().env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_EQ(var.value, first) << "an unchanged value keeps its text";

    var = {"no_such_option", "stale"};
    // An unknown key is refused and also has its value set to null.
    EXPECT_FALSE(host().env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_EQ(var.value, nullptr);
    var = {nullptr, "stale"};
    EXPECT_FALSE(host().env(RETRO_ENVIRONMENT_GET_VARIABLE, &var));
    EXPECT_FALSE(host().env(RETRO_ENVIRONMENT_GET_VARIABLE, nullptr));

    // The display flag counts as a table change only when it changes.
    const uint32_t version = host().tableVersion;
    // Sending the same flag twice raises tableVersion by one; flipping it to true raises it again.
    retro_core_option_display d = {"scripted_speed", false};
    host().env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &d);
    host().env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &d);
    EXPECT_EQ(host().tableVersion, version + 1);
    d.visible = true;
    host().env(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &d);
    EXPECT_EQ(host().tableVersion, version + 2);
}

// Matching is exact against the value strings. The label "On" is not accepted, and neither is an
// empty string, even though "off" has an empty label.
TEST_F(CoreHostEnvTest, ValidValuesAreTheListedOnes)
{
    cx::OptionDef def;
    def.key = "k";
    def.values = {{"on", "On"}, {"off", ""}};
    EXPECT_TRUE(cx::validFor(def, "on"));
    EXPECT_TRUE(cx::validFor(def, "off"));
    EXPECT_FALSE(cx::validFor(def, "On"));
    EXPECT_FALSE(cx::validFor(def, ""));
}

TEST_F(CoreHostEnvTest, TheFileSystemForwardsToTheCoresOwn)
{
    // Version 4 is refused and the struct is left as it was. Version 1 is answered, with 3 written
    // back and a pointer to cx::g_vfs.
    retro_vfs_interface_info info = {4, nullptr};
    EXPECT_FALSE(host().env(RETRO_ENVIRONMENT_GET_VFS_INTERFACE, &info));
    EXPECT_EQ(info.required_interface_version, 4u);
    EXPECT_EQ(info.iface, nullptr);

    info = {1, nullptr};
    ASSERT_TRUE(host().env(RETRO_ENVIRONMENT_GET_VFS_INTERFACE, &info));
    EXPECT_EQ(info.required_interface_version, 3u);
    ASSERT_EQ(info.iface, &cx::g_vfs);

    const retro_vfs_interface &v = *info.iface;
    const std::string file = Path("vfs/data.bin");
    ASSERT_EQ(v.mkdir(Path("vfs").c_str()), 0);
    // A second mkdir on an existing folder returns -2 rather than 0.
    EXPECT_EQ(v.mkdir(Path("vfs").c_str()), -2);
    retro_vfs_file_handle *f = v.open(file.c_str(), RETRO_VFS_FILE_ACCESS_WRITE, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(v.get_path(f), file.c_str());
    // After 8 bytes written, tell gives 8. Truncating to 4 leaves "corv" on disk.
    EXPECT_EQ(v.write(f, "corvane!", 8), 8);
    EXPECT_EQ(v.tell(f), 8);
    EXPECT_EQ(v.flush(f), 0);
    EXPECT_EQ(v.truncate(f, 4), 0);
    EXPECT_EQ(v.size(f), 4);
    EXPECT_EQ(v.close(f), 0);
    EXPECT_EQ(ReadFile(file), "corv");

    f = v.open(file.c_str(), RETRO_VFS_FILE_ACCESS_READ, 0);
    ASSERT_NE(f, nullptr);
    char got[4] = {};
    EXPECT_EQ(v.seek(f, 2, RETRO_VFS_SEEK_POSITION_START), 0);
    // Seeking to 2 in the 4-byte file leaves two bytes, so a 4-byte read returns 2 ("rv").
    EXPECT_EQ(v.read(f, got, 4), 2);
    EXPECT_EQ(std::string(got, 2), "rv");
    v.close(f);

    int32_t size = 0;
    // stat reports the valid flag and fills in the size, 4.
    EXPECT_EQ(v.stat(file.c_str(), &size), RETRO_VFS_STAT_IS_VALID);
    EXPECT_EQ(size, 4);
    retro_vfs_dir_handle *dir = v.opendir(Path("vfs").c_str(), true);
    ASSERT_NE(dir, nullptr);
    bool seen = false;
    // seen is set from the data.bin entry and is true only when that entry is not a folder.
    while (v.readdir(dir))
        if (std::string(v.dirent_get_name(dir)) == "data.bin")
            seen = !v.dirent_is_dir(dir);
    EXPECT_EQ(v.closedir(dir), 0);
    EXPECT_TRUE(seen);
    // Rename, then remove. The file must be gone from its new name afterwards.
    EXPECT_EQ(v.rename(file.c_str(), Path("vfs/moved.bin").c_str()), 0);
    EXPECT_EQ(v.remove(Path("vfs/moved.bin").c_str()), 0);
    EXPECT_FALSE(Exists(Path("vfs/moved.bin")));
}

}  // namespace
