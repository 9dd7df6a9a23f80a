// Option reading: every option of the table changes what it names, per-title
// presets, clock parsing, frame skipping and the restart notices.
#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdrom_internal.h"
#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "machine/jaguar.h"
#include "tests/support/libretro_fixture.h"
#include "libretro/libretro_option_defs.h"
#include "machine/settings.h"
#include "content/titledb.h"
#include "content/titlehook.h"
#include "link/voicechat.h"

#include <functional>
#include <set>
#include <string>

namespace {

using libretrotest::LibretroTest;

// One option check: the value to set, the number expected afterwards, and a probe that reads the
// core state the option controls.
struct ReadRow
{
    const char *key;
    const char *value;
    int64_t expected;
    std::function<int64_t()> probe;
};

// Read at load by their own module, only producing a log line or a restart
// notice, or (texture replacement) needing a texture pack: covered by their
// own tests.
const std::set<std::string> kNotProbedHere = {
    "corvane_enhancement_hooks", "corvane_internal_resolution", "corvane_texdump_16bpp",
    "corvane_netlink",           "corvane_uart_device",         "corvane_netlink_host",
    "corvane_netlink_port",      "corvane_netlink_wait",        "corvane_netlink_speed",
    "corvane_voice_chat_gate",   "corvane_voice_chat_ptt_key",  "corvane_voice_chat_volume",
    "corvane_voice_chat_vad",    "corvane_gdb_stub",            "corvane_gdb_bind",
    "corvane_gdb_port",          "corvane_gdb_wait",            "corvane_gdb_halt_timeout",
    "corvane_texture_replace",
};

// Each value must differ from the option's default, because the coverage test also expects the
// probe to change. Enumerations are checked by the number the value maps to; for example, analog
// on port 1 reads as 5. Exponents follow the same q8 rule as sensitivity: 200 reads as 512, 50 as
// 128, 300 as 768 and 800 as 2048.
std::vector<ReadRow> Rows()
{
    return {
        {"corvane_pertitle_defaults", "disabled", 0, [] { return (int64_t)pertitle_enabled; }},
        {"corvane_enhancement_profile", "performance", 2, [] { return (int64_t)enhancement_profile_opt; }},
        {"corvane_usefastblitter", "enabled", 1, [] { return (int64_t)cxs.fastBlitter; }},
        {"corvane_true_color", "enabled", 1, [] { return (int64_t)shadowFBActive; }},
        {"corvane_widescreen", "enabled", 1, [] { return (int64_t)widescreen_enabled; }},
        {"corvane_frameskip", "auto", 1, [] { return (int64_t)frameskip_type; }},
        {"corvane_frameskip_max", "2", 2, [] { return (int64_t)frameskip_max; }},
        {"corvane_blit_memo", "verify", 2, [] { return (int64_t)blit_memo_requested; }},
        {"corvane_texture_dump", "enabled", 1, [] { return (int64_t)texDumpEnabled; }},
        {"corvane_crash_detect", "verbose", 2, [] { return (int64_t)CrashDetectMode(); }},
        {"corvane_cd_trace", "enabled", 1, [] { return (int64_t)cdTraceEnabled; }},
        {"corvane_blitter_timing", "m68k", 10, [] { return (int64_t)cxs.blitterBusTiming * 10 + cxs.blitterTimingFull; }},
        {"corvane_gpu_pipeline_timing", "enabled", 1, [] { return (int64_t)cxs.riscPipelineTiming; }},
        {"corvane_risc_idle_skip", "disabled", 0, [] { return (int64_t)cxs.riscIdleSkip; }},
        {"corvane_dram_timing", "enabled", 1, [] { return (int64_t)busArbiter.enabled; }},
        {"corvane_m68k_clock_scale", "3x", 300, [] { return (int64_t)m68kClockScalePct; }},
        {"corvane_risc_clock_scale", "0.5x", 50, [] { return (int64_t)riscClockScalePct; }},
        {"corvane_voice_chat", "enabled", 1, [] { return (int64_t)VoiceChatEnabled(); }},
        {"corvane_voice_chat_monitor", "enabled", 1, [] { return (int64_t)VoiceChatMonitor(); }},
        {"corvane_bios", "enabled", 1, [] { return (int64_t)cxs.useBootRom; }},
        {"corvane_bios_type", "m", 1, [] { return (int64_t)cxs.cartBootRomType; }},
        {"corvane_pal", "enabled", 0, [] { return (int64_t)cxs.ntsc; }},
        {"corvane_memory_track", "disabled", 0, [] { return (int64_t)opt_memory_track; }},
        {"corvane_jgd", "enabled", 2, [] { return (int64_t)JGDGetMode(); }},
        {"corvane_jgd_sd", "readonly", 1, [] { return (int64_t)JGDFSGetAccess(); }},
        {"corvane_cd_bios_type", "dev", 1, [] { return (int64_t)cxs.cdBiosType; }},
        {"corvane_cd_boot_mode", "bios", 2, [] { return (int64_t)cxs.cdBootMode; }},
        {"corvane_cd_read_speed", "8x", 8, [] { return (int64_t)cxs.cdReadSpeed; }},
        {"corvane_alt_inputs", "enabled", 1, [] { return (int64_t)enable_alt_inputs; }},
        {"corvane_p1_device", "analog", 5, [] { return (int64_t)port_device_active[0]; }},
        {"corvane_p2_device", "mouse_amiga", 3, [] { return (int64_t)port_device_active[1]; }},
        {"corvane_p1_numpad_to_kb", "keypad", 2, [] { return (int64_t)numpad_to_kb[0]; }},
        {"corvane_p2_numpad_to_kb", "numbers", 1, [] { return (int64_t)numpad_to_kb[1]; }},
        // 150 % of 256, 200 % of 256, and the raw dead zones and offsets.
        {"corvane_mouse_sensitivity", "150", 384, [] { return (int64_t)mouse_scale_q8; }},
        {"corvane_rotary_sensitivity", "200", 512, [] { return (int64_t)rotary_scale_q8; }},
        {"corvane_mouse_deadzone_x", "5", 5, [] { return (int64_t)mouse_deadzone[0]; }},
        {"corvane_mouse_deadzone_y", "6", 6, [] { return (int64_t)mouse_deadzone[1]; }},
        {"corvane_mouse_offset_x", "-3", -3, [] { return (int64_t)mouse_offset[0]; }},
        {"corvane_mouse_offset_y", "4", 4, [] { return (int64_t)mouse_offset[1]; }},
        {"corvane_mouse_exponent_x", "200", 512, [] { return (int64_t)mouse_exponent_q8[0]; }},
        {"corvane_mouse_exponent_y", "50", 128, [] { return (int64_t)mouse_exponent_q8[1]; }},
        {"corvane_rotary_deadzone", "7", 7, [] { return (int64_t)rotary_deadzone; }},
        {"corvane_rotary_offset", "2", 2, [] { return (int64_t)rotary_offset; }},
        {"corvane_rotary_exponent", "150", 384, [] { return (int64_t)rotary_exponent_q8; }},
        {"corvane_rotary_id", "rotary", 1, [] { return (int64_t)inputdev_ports[0].rotaryId; }},
        {"corvane_analog_deadzone_x", "8", 8, [] { return (int64_t)analog_deadzone[0]; }},
        {"corvane_analog_deadzone_y", "9", 9, [] { return (int64_t)analog_deadzone[1]; }},
        {"corvane_analog_offset_x", "1", 1, [] { return (int64_t)analog_offset[0]; }},
        {"corvane_analog_offset_y", "-1", -1, [] { return (int64_t)analog_offset[1]; }},
        {"corvane_analog_exponent_x", "300", 768, [] { return (int64_t)analog_exponent_q8[0]; }},
        {"corvane_analog_exponent_y", "800", 2048, [] { return (int64_t)analog_exponent_q8[1]; }},
    };
}

// Front-end pad slot of each RetroPad option suffix.
const std::pair<const char *, int> kRemapSlots[] = {
    {"b", 0},          {"y", 1},          {"select", 2},     {"start", 3},      {"up", 4},         {"down", 5},
    {"left", 6},       {"right", 7},      {"a", 8},          {"x", 9},          {"l1", 10},        {"r1", 11},
    {"l2", 12},        {"r2", 13},        {"l3", 14},        {"r3", 15},        {"analog_lu", 16}, {"analog_ld", 17},
    {"analog_ll", 18}, {"analog_lr", 19}, {"analog_ru", 20}, {"analog_rd", 21}, {"analog_rl", 22}, {"analog_rr", 23},
};

class OptionReadingTest : public LibretroTest
{
protected:
    // Clearing the title database in both SetUp and TearDown keeps a CRC or preset from another
    // test out of the readings.
    void SetUp() override
    {
        LibretroTest::SetUp();
        TitleDBSetContent(nullptr, 0);
        TitleDBClearOverrides();
    }
    void TearDown() override
    {
        TitleDBSetContent(nullptr, 0);
        TitleDBClearOverrides();
        LibretroTest::TearDown();
    }
    // Every option at its default, as a front-end shows them.
    void SetAllDefaults()
    {
        // Sets each option to its own table default, the values a front-end reports before any
        // user change.
        for (int i = 0; option_defs_us[i].key; i++)
            fe.SetVariable(option_defs_us[i].key, option_defs_us[i].default_value);
    }
};

TEST_F(OptionReadingTest, EveryOptionOfTheTableChangesWhatItNames)
{
    Start();
    const std::vector<ReadRow> rows = Rows();
    // Starts from the excluded keys, so a key counts as covered if it is either excluded or has a
    // row.
    std::set<std::string> covered(kNotProbedHere);
    for (const ReadRow &row : rows)
        covered.insert(row.key);

    for (int i = 0; option_defs_us[i].key; i++) {
        const std::string key = option_defs_us[i].key;
        // Remap options are exercised by RemapOptionsFillTheirSlots, so they need no row here.
        const bool remap = key.find("_retropad_") != std::string::npos;
        EXPECT_TRUE(remap || covered.count(key)) << key << " has no reading row";
    }

    for (const ReadRow &row : rows) {
        SCOPED_TRACE(row.key);
        // Each row starts from all defaults and a fresh read, so a value set by an earlier row
        // cannot make the probe pass or fail.
        SetAllDefaults();
        check_variables();
        const int64_t atDefault = row.probe();
        fe.SetVariable(row.key, row.value);
        check_variables();
        EXPECT_EQ(row.probe(), row.expected);
        // This check catches a row whose value equals the default, which would pass the previous
        // check without showing that the option has any effect.
        EXPECT_NE(row.probe(), atDefault) << "the option changed nothing";
    }
}

TEST_F(OptionReadingTest, RemapOptionsFillTheirSlots)
{
    Start();
    // 2 ports times 24 slots gives 48 keys, and each key must exist in the option table before it
    // is read.
    for (int port = 1; port <= 2; port++) {
        for (const auto &slot : kRemapSlots) {
            const std::string key = "corvane_p" + std::to_string(port) + "_retropad_" + slot.first;
            SCOPED_TRACE(key);
            ASSERT_NE(option_def_find(key.c_str()), nullptr);
            SetAllDefaults();
            // btn_c reads as 18 in the slot. An unknown button name reads as JAG_RETROPAD_NONE
            // rather than keeping the previous value.
            fe.SetVariable(key, "btn_c");
            check_variables();
            EXPECT_EQ(jag_retropad[port - 1][slot.second], 18);
            fe.SetVariable(key, "no_such_button");
            check_variables();
            EXPECT_EQ(jag_retropad[port - 1][slot.second], JAG_RETROPAD_NONE);
        }
    }
}

TEST_F(OptionReadingTest, ClockValuesAreParsedAndClamped)
{
    // Each value is read for the 68000 (true) and the RISC (false). From the table: 10 reads as 25
    // and 999 as 400 for both. 3x gives 300 only for the 68000 and 100 for the RISC. 12345, -50,
    // the empty string and 5%% all give 100.
    const struct
    {
        const char *value;
        uint32_t m68k, risc;
    } cases[] = {
        {"75%", 75, 75},  {"10", 25, 25},   {"12345", 100, 100}, {"1x", 100, 100}, {"3x", 300, 100},
        {"2x", 200, 200}, {"400%", 400, 400}, {"999", 400, 400}, {"5%%", 100, 100}, {"", 100, 100},
        {"-50", 100, 100}, {"1.5x", 150, 150},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(option_clock_scale_pct(c.value, true), c.m68k);
        EXPECT_EQ(option_clock_scale_pct(c.value, false), c.risc);
    }
    EXPECT_EQ(option_clock_scale_pct(nullptr, true), 100u);
}

TEST_F(OptionReadingTest, FrameSkipSettings)
{
    // auto_threshold_30 gives type 2 with threshold 30, auto gives type 1, and an unknown type
    // gives 0. A maximum of 0, 5 or x falls back to 3.
    const struct
    {
        const char *type, *max;
        uint32_t wantType, wantThreshold, wantMax;
    } cases[] = {
        {"auto_threshold_30", "2", 2, 30, 2}, {"auto", "4", 1, 0, 4},     {"disabled", "0", 0, 0, 3},
        {"bogus", "5", 0, 0, 3},              {"auto", "x", 1, 0, 3},
    };
    Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The threshold is cleared before each case, so a value left by an earlier case cannot
        // satisfy the check.
        frameskip_threshold = 0;
        fe.SetVariable("corvane_frameskip", c.type);
        fe.SetVariable("corvane_frameskip_max", c.max);
        check_variables();
        EXPECT_EQ(frameskip_type, c.wantType);
        // The threshold is checked only for type 2, the only type here that sets one.
        if (c.wantType == 2) {
            EXPECT_EQ(frameskip_threshold, c.wantThreshold);
        }
        EXPECT_EQ(frameskip_max, c.wantMax);
    }
}

TEST_F(OptionReadingTest, RefusedAudioStatusCallbackTurnsFrameSkipOff)
{
    // With the callback refused, automatic frameskip logs a warning, leaves the latency at 0 and
    // keeps the buffer status inactive.
    fe.Refuse(RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK);
    Start();
    fe.SetVariable("corvane_frameskip", "auto");
    check_variables();
    EXPECT_NE(fe.FindLog("[frameskip] frontend does not support the audio buffer status callback -- automatic "
                         "frameskip disabled",
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_EQ(frameskip_audio_latency, 0u);
    EXPECT_FALSE(retro_audio_buff_active);
}

TEST_F(OptionReadingTest, AcceptedAudioStatusCallbackSets128msLatency)
{
    Start();
    // With the callback accepted, a threshold mode sets a 128 ms latency and raises
    // update_audio_latency.
    fe.SetVariable("corvane_frameskip", "auto_threshold_40");
    check_variables();
    EXPECT_EQ(frameskip_audio_latency, 128u);
    EXPECT_EQ(update_audio_latency, 1);
}

TEST_F(OptionReadingTest, IdleSkipPresetEqualToTheDefaultRecordsNoObservation)
{
    // The preset value equals idle skip's default, which reads as enabled. The test expects the
    // value read to be enabled and every recorded observation to have kind 0.
    static const TitlePreset presets[] = {{"corvane_risc_idle_skip", "enabled", 0, nullptr}};
    Start();
    TitleDBSetCRC(0x6B2B95AD);
    TitleDBSetPairsForTest(presets, 1);
    // pertitle_enabled and explain_obs_count are set directly, because get_variable_pertitle is
    // called here without a load.
    pertitle_enabled = 1;
    explain_obs_count = 0;
    struct retro_variable var = {"corvane_risc_idle_skip", nullptr};
    ASSERT_TRUE(get_variable_pertitle(&var));
    EXPECT_STREQ(var.value, "enabled");
    for (uint32_t i = 0; i < explain_obs_count; i++)
        EXPECT_EQ(explain_obs[i].kind, 0) << explain_obs[i].key;
}

TEST_F(OptionReadingTest, DoomPresetAppliesAtDefaultButNotOverAUserChoiceOrUnderPerformance)
{
    Start();
    // The CRC must select a title with an internal-resolution preset; without one, the test is
    // skipped.
    TitleDBSetCRC(0x5E2CDBC0);
    const char *title = TitleDBTitleName();
    ASSERT_NE(title, nullptr);
    if (!TitleDBOverride("corvane_internal_resolution"))
        GTEST_SKIP() << "no internal-resolution preset for Doom in this database";
    pertitle_enabled = 1;
    enhancement_suppress_noted = 0;

    // Under profiles 0 and 1, the preset 2x replaces a user value of 1x or a missing value. Under
    // profile 2, the user's value stands, whether it is 1x or 2x.
    struct Case
    {
        const char *user;  // NULL: no value
        uint32_t profile;
        const char *want;
    } cases[] = {{"1x", 0, "2x"}, {nullptr, 0, "2x"}, {"1x", 2, "1x"}, {"2x", 2, "2x"}, {"1x", 1, "2x"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "(none)") + " profile " + std::to_string(c.profile));
        enhancement_profile_opt = c.profile;
        if (c.user)
            fe.SetVariable("corvane_internal_resolution", c.user);
        else
            fe.ClearVariable("corvane_internal_resolution");
        struct retro_variable var = {"corvane_internal_resolution", nullptr};
        const bool has = get_variable_pertitle(&var);
        if (!c.user && c.profile == 2) {
            EXPECT_FALSE(has);
            continue;
        }
        ASSERT_TRUE(has);
        EXPECT_STREQ(var.value, c.want);
    }
    // The preset is logged as applied with the option at default. The performance notice appears
    // once across both profile-2 cases, because enhancement_suppress_noted was cleared before the
    // loop.
    EXPECT_NE(fe.FindLog(std::string("[titledb] ") + title + ": corvane_internal_resolution=2x (option at default)"),
              nullptr);
    EXPECT_EQ(fe.CountLogs("[perf] enhancement profile 'performance': not applying"), 1u);
}

TEST_F(OptionReadingTest, KnownBadPresetIsRefusedAndWarnedOnce)
{
    // The preset says enabled, but the negative list marks enabled as bad for this title. With the
    // user at disabled, both reads stay disabled and the warning is logged only once.
    static const TitlePreset presets[] = {{"corvane_usefastblitter", "enabled", 1, nullptr}};
    static const TitleNegative bad[] = {{"corvane_usefastblitter", "enabled"}};
    Start();
    TitleDBSetCRC(0x6B2B95AD);
    TitleDBSetPairsForTest(presets, 1);
    TitleDBSetNegativeForTest(bad, 1);
    pertitle_enabled = 1;
    negative_warned_count = 0;
    fe.SetVariable("corvane_usefastblitter", "disabled");
    for (int i = 0; i < 2; i++) {
        struct retro_variable var = {"corvane_usefastblitter", nullptr};
        ASSERT_TRUE(get_variable_pertitle(&var));
        EXPECT_STREQ(var.value, "disabled");
    }
    EXPECT_EQ(fe.CountLogs("is known-bad for this title -- refusing the per-title default, staying at disabled"), 1u);
    // An explicit user choice of the known-bad value is still honoured.
    fe.SetVariable("corvane_usefastblitter", "enabled");
    struct retro_variable var = {"corvane_usefastblitter", nullptr};
    ASSERT_TRUE(get_variable_pertitle(&var));
    EXPECT_STREQ(var.value, "enabled");
}

TEST_F(OptionReadingTest, PalChangeDuringPlayIsNotedOnceAndReArmedByTheValueInForce)
{
    START_WITH_CART();
    SetAllDefaults();
    // The first read runs with content_loaded at 0, so it counts as load time. Setting it to 1
    // makes the later PAL change a change during play.
    content_loaded = 0;
    check_variables();
    content_loaded = 1;
    const std::string notice = "[VIDEO] PAL option change to enabled takes effect on restart";
    fe.SetVariable("corvane_pal", "enabled");
    check_variables();
    // Two reads of the same pending change give one notice, and cxs.ntsc stays 1.
    check_variables();
    EXPECT_EQ(fe.CountLogs(notice), 1u);
    EXPECT_EQ(cxs.ntsc, 1) << "not applied live";
    // Returning to the value in force re-arms the notice, so enabling PAL again logs it a second
    // time.
    fe.SetVariable("corvane_pal", "disabled");
    check_variables();
    fe.SetVariable("corvane_pal", "enabled");
    check_variables();
    EXPECT_EQ(fe.CountLogs(notice), 2u);
}

TEST_F(OptionReadingTest, NonStockClockIsNotedAndDramScaleComesFromTheEnvironment)
{
    Start();
    // 150% for the 68000, with the RISC left at 100%, must be logged as a non-stock clock.
    fe.SetVariable("corvane_m68k_clock_scale", "150%");
    // The DRAM scale is read from the environment: 40 is expected to read as 16 and -2 as 1. The
    // variable is removed at the end so later tests do not see it.
    setenv("CX_DRAM_SCALE", "40", 1);
    check_variables();
    EXPECT_NE(fe.FindLog("[CLOCK] Non-stock clock scales active: M68K 150%, RISC 100%"), nullptr);
    EXPECT_EQ(busArbiter.scale, 16);
    setenv("CX_DRAM_SCALE", "-2", 1);
    check_variables();
    EXPECT_EQ(busArbiter.scale, 1);
    unsetenv("CX_DRAM_SCALE");
}

TEST_F(OptionReadingTest, IdleSkipConflictIsNotedOnceNamingBothSuppressors)
{
    Start();
    fe.SetVariable("corvane_risc_idle_skip", "enabled");
    fe.SetVariable("corvane_dram_timing", "enabled");
    fe.SetVariable("corvane_gpu_pipeline_timing", "enabled");
    check_variables();
    // The flag is cleared after the read, so the two direct calls below decide the count. The
    // second call must add no line.
    perf_conflict_noted = 0;
    perf_warn_idle_skip_suppressed();
    perf_warn_idle_skip_suppressed();
    EXPECT_EQ(fe.CountLogs("[perf] corvane_risc_idle_skip is enabled but suppressed by: corvane_dram_timing, "
                           "corvane_gpu_pipeline_timing"),
              1u);
}

TEST_F(OptionReadingTest, UnknownValuesTakeTheDocumentedFallback)
{
    Start();
    // Unknown values fall back to fixed values; for example, bogus crash detection reads as 1 and
    // a bogus CD read speed as 2. A mouse sensitivity of -20 gives 256 (100%), 5000 gives 4096,
    // and an analog exponent of 5000 gives 2048.
    const std::vector<ReadRow> rows = {
        {"corvane_usefastblitter", "bogus", 0, [] { return (int64_t)cxs.fastBlitter; }},
        {"corvane_blit_memo", "bogus", 0, [] { return (int64_t)blit_memo_requested; }},
        {"corvane_crash_detect", "bogus", 1, [] { return (int64_t)CrashDetectMode(); }},
        {"corvane_blitter_timing", "bogus", 0, [] { return (int64_t)cxs.blitterBusTiming; }},
        {"corvane_m68k_clock_scale", "fast", 100, [] { return (int64_t)m68kClockScalePct; }},
        {"corvane_bios_type", "bogus", 0, [] { return (int64_t)cxs.cartBootRomType; }},
        {"corvane_memory_track", "bogus", 1, [] { return (int64_t)opt_memory_track; }},
        {"corvane_jgd", "bogus", 1, [] { return (int64_t)JGDGetMode(); }},
        {"corvane_jgd_sd", "bogus", 2, [] { return (int64_t)JGDFSGetAccess(); }},
        {"corvane_cd_boot_mode", "bogus", 0, [] { return (int64_t)cxs.cdBootMode; }},
        {"corvane_cd_read_speed", "bogus", 2, [] { return (int64_t)cxs.cdReadSpeed; }},
        {"corvane_p1_device", "bogus", 0, [] { return (int64_t)port_device_active[0]; }},
        {"corvane_mouse_sensitivity", "-20", 256, [] { return (int64_t)mouse_scale_q8; }},
        {"corvane_mouse_sensitivity", "5000", 4096, [] { return (int64_t)mouse_scale_q8; }},
        {"corvane_analog_exponent_x", "5000", 2048, [] { return (int64_t)analog_exponent_q8[0]; }},
    };
    for (const ReadRow &row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        SetAllDefaults();
        fe.SetVariable(row.key, row.value);
        check_variables();
        EXPECT_EQ(row.probe(), row.expected);
    }
}

TEST_F(OptionReadingTest, AutoDemotionSuppressesEnhancementPresetsWithAWarning)
{
    Start();
    TitleDBSetCRC(0x4471BFA0);
    ASSERT_NE(TitleDBOverride("corvane_true_color"), nullptr);
    pertitle_enabled = 1;
    enhancement_profile_opt = 0;
    // Auto demotion is forced on under profile 0, so the title's true-colour preset is not
    // applied. The user's disabled value stands, a warning states the reason, and one observation
    // of kind 2 records it.
    enhancement_auto_demoted = 1;
    enhancement_suppress_noted = 0;
    explain_obs_count = 0;
    fe.SetVariable("corvane_true_color", "disabled");
    struct retro_variable var = {"corvane_true_color", nullptr};
    ASSERT_TRUE(get_variable_pertitle(&var));
    EXPECT_STREQ(var.value, "disabled");
    EXPECT_NE(fe.FindLog("[perf] enhancement profile 'auto': not applying " + std::string(TitleDBTitleName()) +
                             "'s per-title enhancement defaults (measured frame-budget overrun).",
                         RETRO_LOG_WARN),
              nullptr);
    ASSERT_EQ(explain_obs_count, 1u);
    EXPECT_EQ(explain_obs[0].kind, 2);
    EXPECT_STREQ(explain_obs[0].reason, "measured frame-budget overrun");
    // Reset because it is global state that would otherwise suppress presets in later tests.
    enhancement_auto_demoted = 0;
}

}  // namespace

// A front-end that answers no option leaves every option at its default:
// each row reads the same as with the defaults set explicitly.
TEST_F(OptionReadingTest, OptionsWithoutAValueReadAsTheirDefaults)
{
    Start();
    const std::vector<ReadRow> rows = Rows();
    // Probes are taken once with every default set explicitly, to compare against the readings
    // when the front-end gives no answers.
    std::vector<int64_t> atDefault;
    SetAllDefaults();
    check_variables();
    for (const ReadRow &row : rows)
        atDefault.push_back(row.probe());

    // Away from the defaults first, then the front-end stops answering.
    for (const ReadRow &row : rows)
        fe.SetVariable(row.key, row.value);
    check_variables();
    // With every GET_VARIABLE refused, each option must return to its default rather than keep the
    // value set just before.
    fe.Refuse(RETRO_ENVIRONMENT_GET_VARIABLE);
    check_variables();
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(rows[i].probe(), atDefault[i]) << rows[i].key;
    // Idle skip reads as 1 at its default, while its row sets it to 0, so this confirms the
    // refused read did not keep the earlier value.
    EXPECT_EQ(cxs.riscIdleSkip, 1);
}
