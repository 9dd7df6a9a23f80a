// Reading of every core option, in a fixed order, into the settings record,
// the module switches and the restart notices.
#include "libretro/libretro_options.h"

#include "ports/axistune.h"
#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/shadowfb.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "ports/inputdev.h"
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "machine/jaguar.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_input.h"
#include "libretro/libretro_option_defs.h"
#include "libretro/libretro_options_link.h"
#include "machine/log.h"
#include "machine/settings.h"
#include "content/titlehook.h"
#include "link/voicechat.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Set once a boot ROM restart notice has been logged, so the notice is not repeated on every
// options read.
uint8_t bios_restart_noted = 0;
uint8_t pal_restart_noted = 0;
// The boot ROM and PAL values as read while no content was loaded, kept to 31 characters. Later
// reads are compared with these.
char bios_option_at_load[32];
char ntsc_option_at_load[32];

struct JagButtonName
{
    const char *name;
    int32_t id;
};

// Button names that remap option values are matched against, each paired with the id stored in
// jag_retropad. The name "---" maps to id 21.
const JagButtonName jag_map[22] = {
    {"up", 0},      {"down", 1},    {"left", 2},    {"right", 3},  {"star", 4},    {"num_7", 5},
    {"num_4", 6},   {"num_1", 7},   {"num_0", 8},   {"num_8", 9},  {"num_5", 10},  {"num_2", 11},
    {"hash", 12},   {"num_9", 13},  {"num_6", 14},  {"num_3", 15}, {"btn_a", 16},  {"btn_b", 17},
    {"btn_c", 18},  {"option", 19}, {"pause", 20},  {"---", 21},
};

struct RetropadOption
{
    const char *suffix;
    int32_t slot;
};

// Maps each retropad option suffix to a slot of jag_retropad. Slots 0 to 15 follow the libretro
// joypad ids (B 0, Y 1, Select 2, Start 3, Up 4 through R3 15), and slots 16 to 23 are the analog
// stick directions.
const RetropadOption retropad_option_map[JAG_RETROPAD_ENTRIES] = {
    {"_retropad_up", 4},          {"_retropad_down", 5},        {"_retropad_left", 6},
    {"_retropad_right", 7},       {"_retropad_b", 0},           {"_retropad_y", 1},
    {"_retropad_select", 2},      {"_retropad_start", 3},       {"_retropad_a", 8},
    {"_retropad_x", 9},           {"_retropad_l1", 10},         {"_retropad_r1", 11},
    {"_retropad_l2", 12},         {"_retropad_r2", 13},         {"_retropad_l3", 14},
    {"_retropad_r3", 15},         {"_retropad_analog_lu", 16},  {"_retropad_analog_ld", 17},
    {"_retropad_analog_ll", 18},  {"_retropad_analog_lr", 19},  {"_retropad_analog_ru", 20},
    {"_retropad_analog_rd", 21},  {"_retropad_analog_rl", 22},  {"_retropad_analog_rr", 23},
};

// The value of an option, through the per-title reader or straight from the
// front-end; NULL when there is none.
static const char *PerTitle(const char *key)
{
    struct retro_variable var = {key, nullptr};
    // get_variable_pertitle chooses between the per-title value and the front-end's; a false
    // result yields NULL.
    return get_variable_pertitle(&var) ? var.value : nullptr;
}

// Without a value from the front-end, the option's default.
static const char *Direct(const char *key)
{
    struct retro_variable var = {key, nullptr};
    // Any failure, including a null value, falls back to option_default_value.
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var) || !var.value)
        return option_default_value(key);
    return var.value;
}

static bool Is(const char *value, const char *what) { return value && !strcmp(value, what); }

// A value of 1-4 decimal digits; -1 otherwise.
static long SmallDecimal(const char *text, bool allowPercent)
{
    if (!text)
        return -1;
    size_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9')
        digits++;
    if (digits < 1 || digits > 4)
        return -1;
    const char *rest = text + digits;
    // After the digits, only an exact "%" may follow, and only when allowPercent is set.
    if (*rest && !(allowPercent && !strcmp(rest, "%")))
        return -1;
    return strtol(text, nullptr, 10);
}

// Named multipliers map to fixed percentages, and plain or percent numbers are clamped by
// JaguarClampClockScalePct. Null and unrecognised text give 100. "3x" counts only with allow3x;
// otherwise it is not a number and gives 100.
uint32_t option_clock_scale_pct(const char *value, bool allow3x)
{
    if (!value)
        return 100;
    if (!strcmp(value, "0.5x"))
        return 50;
    if (!strcmp(value, "1.5x"))
        return 150;
    if (!strcmp(value, "2x"))
        return 200;
    if (allow3x && !strcmp(value, "3x"))
        return 300;
    const long pct = SmallDecimal(value, true);
    if (pct < 0)
        return 100;
    return JaguarClampClockScalePct((uint32_t)pct);
}

// A change that only takes effect at the next load: noted once, re-armed when
// the value returns to the one in force.
static void RestartNotice(bool differs, uint8_t *noted, const char *fmt, const char *value)
{
    // Returning to the value in force clears the flag, so a later change logs again.
    if (!differs) {
        *noted = 0;
        return;
    }
    if (*noted)
        return;
    *noted = 1;
    // The formatted notice is cut at 159 characters.
    char text[160];
    snprintf(text, sizeof text, fmt, value);
    cx_log(RETRO_LOG_INFO, "%s\n", text);
}

static void ClearAudioBufferStatus(void)
{
    retro_audio_buff_active = false;
    retro_audio_buff_occupancy = 0;
    retro_audio_buff_underrun = false;
}

// Registers the audio buffer status callback while frame skipping or the
// automatic profile's overrun watch needs it.
static void UpdateAudioBufferStatus(void)
{
    // Holds the last registered settings. frameskip_init_done being clear also forces the first
    // call through.
    static uint32_t lastType = 0xFFFFFFFFu, lastThreshold = 0, lastWatch = 0;
    // The watch needs the automatic profile (0), applied per-title enhancements, no demotion yet,
    // and a position within the first 600 fields counted by WatchPerformanceProfile.
    const uint32_t watch = enhancement_profile_opt == 0 && titledb_enhancement_applied && !enhancement_auto_demoted &&
                           enhancement_watch_frames <= 599;
    if (frameskip_init_done && lastType == frameskip_type && lastThreshold == frameskip_threshold &&
        lastWatch == watch)
        return;
    frameskip_init_done = 1;
    lastType = frameskip_type;
    lastThreshold = frameskip_threshold;
    lastWatch = watch;
    // The cached values are updated even without a callback, so a later call with the same
    // settings does nothing.
    if (!environ_cb)
        return;

    bool accepted;
    enhancement_watch_registered = watch;
    if (watch || frameskip_type) {
        struct retro_audio_buffer_status_callback cb = {retro_audio_buff_status_cb};
        accepted = environ_cb(RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK, &cb);
    } else {
        // When nothing needs the callback, a null pointer unregisters it. The cached status is
        // then cleared so frame skipping sees no stale underrun.
        environ_cb(RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK, nullptr);
        ClearAudioBufferStatus();
        frameskip_audio_latency = 0;
        update_audio_latency = 1;
        return;
    }
    if (accepted) {
        // 128 is the minimum audio latency asked for while frame skipping; without frame skipping,
        // 0 is asked for.
        frameskip_audio_latency = frameskip_type ? 128 : 0;
    } else {
        if (frameskip_type)
            cx_log(RETRO_LOG_WARN, "[frameskip] frontend does not support the audio buffer status callback -- "
                                   "automatic frameskip disabled\n");
        else
            cx_log(RETRO_LOG_INFO, "[perf] frontend does not support the audio buffer status callback -- "
                                   "enhancement profile 'auto' keeps the per-title enhancement defaults\n");
        ClearAudioBufferStatus();
        frameskip_audio_latency = 0;
    }
    // Makes retro_run send frameskip_audio_latency with SET_MINIMUM_AUDIO_LATENCY at the next
    // field.
    update_audio_latency = 1;
}

static void ReadFrameSkip(void)
{
    const char *type = Direct("corvane_frameskip");
    frameskip_type = 0;
    if (Is(type, "auto")) {
        frameskip_type = 1;
    } else if (type && !strncmp(type, "auto_threshold_", 15)) {
        frameskip_type = 2;
        frameskip_threshold = (uint32_t)strtoul(type + 15, nullptr, 10);
    }
    // Anything outside 1 to 4, or not a plain number, falls back to 3 consecutive skipped fields.
    frameskip_max = 3;
    const long max = SmallDecimal(Direct("corvane_frameskip_max"), false);
    if (max >= 1 && max <= 4)
        frameskip_max = (uint32_t)max;
    // Runs after frameskip_type and frameskip_threshold are set, because it compares them with the
    // registered ones.
    UpdateAudioBufferStatus();
}

static void ReadVideoOptions(void)
{
    const char *fast = PerTitle("corvane_usefastblitter");
    // With no value, the fast-blitter setting is left untouched.
    if (fast)
        cxs.fastBlitter = Is(fast, "enabled");
    // The memo engine gets 0 when the fast blitter is on and 1 otherwise.
    BlitMemoNotifyEngine(cxs.fastBlitter ? 0 : 1);

    TexReplaceSetEnabled(Is(Direct("corvane_texture_replace"), "enabled"));
    if (Is(PerTitle("corvane_true_color"), "enabled")) {
        ShadowFBSetEnabled(1);
        ShadowFBSetPrecision(1);
    } else {
        // Without true color, the shadow frame buffer follows texReplaceEnabled and stays at
        // precision 0.
        ShadowFBSetEnabled(texReplaceEnabled ? 1 : 0);
        ShadowFBSetPrecision(0);
    }

    const char *hires = PerTitle("corvane_internal_resolution");
    if (content_loaded) {
        // Only 1x and 2x are told apart: any N above 1 counts as 2, and any request other than
        // "2x" counts as 1. For example, "2x" requested while shadowHiresN is 1 logs a notice
        // once.
        const int32_t inForce = shadowHiresN > 1 ? 2 : 1;
        RestartNotice((Is(hires, "2x") ? 2 : 1) != inForce, &hires_restart_noted,
                      "[HIRES] internal resolution change to %s takes effect on restart", hires ? hires : "1x");
    }

    const uint8_t wide = Is(Direct("corvane_widescreen"), "enabled");
    // A changed widescreen setting makes FollowGeometry send the geometry at the next field.
    if (wide != widescreen_enabled)
        widescreen_geometry_pending = 1;
    widescreen_enabled = wide;
}

static void ReadEngineOptions(void)
{
    const char *hooks = Direct("corvane_enhancement_hooks");
    // The hooks state in force comes from TitleHookGetEnabled; a different request only logs a
    // notice.
    if (content_loaded)
        RestartNotice(Is(hooks, "enabled") != (TitleHookGetEnabled() != 0), &hooks_restart_noted,
                      "[hooks] enhancement hooks %s takes effect on restart", Is(hooks, "enabled") ? "enabled" : "disabled");

    const char *memo = PerTitle("corvane_blit_memo");
    // "enabled" gives 1, "verify" gives 2, and anything else gives 0. The mode reaches the engine
    // only once content is loaded.
    blit_memo_requested = Is(memo, "enabled") ? 1 : Is(memo, "verify") ? 2 : 0;
    if (content_loaded)
        BlitMemoSetMode((int)blit_memo_requested);

    TexDumpSetEnabled(Is(Direct("corvane_texture_dump"), "enabled"));
    const char *preview = Direct("corvane_texdump_16bpp");
    // With no value, the 16 bpp dump mode is left unchanged.
    if (preview)
        TexDumpSet16bppMode(Is(preview, "rgb") ? 1 : Is(preview, "both") ? 2 : 0);

    CDTraceSetEnabled(Is(PerTitle("corvane_cd_trace"), "enabled"));

    const char *blitTiming = PerTitle("corvane_blitter_timing");
    // "m68k" turns on blitter bus timing but not full timing; "enabled" turns on both.
    cxs.blitterBusTiming = Is(blitTiming, "enabled") || Is(blitTiming, "m68k");
    cxs.blitterTimingFull = Is(blitTiming, "enabled");

    const uint8_t pipeline = Is(PerTitle("corvane_gpu_pipeline_timing"), "enabled");
    // GPU and DSP pipeline timing state is reset only when the setting actually changes.
    if (pipeline != cxs.riscPipelineTiming) {
        cxs.riscPipelineTiming = pipeline;
        GPUPipeTimingReset();
        DSPPipeTimingReset();
    }
    cxs.riscIdleSkip = Is(PerTitle("corvane_risc_idle_skip"), "enabled");

    busArbiter.enabled = Is(PerTitle("corvane_dram_timing"), "enabled");
    // Turning the arbiter off drops its carried counts. A stall owed is kept while blitter bus
    // timing is on.
    if (!busArbiter.enabled) {
        busArbiter.m68kRemainder = 0;
        busArbiter.refreshRemainder = 0;
        busArbiter.opSlots = 0;
        if (!cxs.blitterBusTiming)
            busArbiter.stallOwed = 0;
    }
    const char *scale = getenv("CX_DRAM_SCALE");
    const long dramScale = scale && *scale ? strtol(scale, nullptr, 10) : 0;
    // CX_DRAM_SCALE is clamped to 1..16. For example, "40" gives 16, while "0", "-3" or an unset
    // variable give 1.
    busArbiter.scale = dramScale > 0 ? (uint8_t)(dramScale > 16 ? 16 : dramScale) : 1;

    // Both scales are read, and their chips reset, on every options read, not only when they
    // change.
    m68kClockScalePct = option_clock_scale_pct(PerTitle("corvane_m68k_clock_scale"), true);
    M68KClockScaleReset();
    riscClockScalePct = option_clock_scale_pct(PerTitle("corvane_risc_clock_scale"), false);
    GPUClockScaleReset();
    DSPClockScaleReset();
    if (m68kClockScalePct != 100 || riscClockScalePct != 100) {
        cx_log(RETRO_LOG_INFO,
               "[CLOCK] Non-stock clock scales active: M68K %u%%, RISC %u%% (enhancement mode; timing-sensitive bug "
               "reports are only valid at 1x)\n",
               m68kClockScalePct, riscClockScalePct);
        if (content_loaded)
            perf_warn_idle_skip_suppressed();
    }
}

// Boot ROM and PAL: taken only while no content is loaded.
static void ReadLoadTimeOption(const char *key, char *atLoad, uint8_t *noted, const char *fmt)
{
    const char *value = PerTitle(key);
    if (!content_loaded) {
        // Before loading, the value is recorded (a null value as "") and the notice is re-armed.
        snprintf(atLoad, 32, "%s", value ? value : "");
        *noted = 0;
        return;
    }
    // After loading, a restart notice is logged only when the value differs from the recorded one.
    RestartNotice(strcmp(value ? value : "", atLoad) != 0, noted, fmt, value ? value : "");
}

static void ReadMachineOptions(void)
{
    ReadLoadTimeOption("corvane_bios", bios_option_at_load, &bios_restart_noted,
                       "[BIOS] boot ROM option change to %s takes effect on restart");
    if (!content_loaded)
        cxs.useBootRom = Is(bios_option_at_load, "enabled");
    const char *romType = PerTitle("corvane_bios_type");
    if (romType)
        cxs.cartBootRomType = Is(romType, "m") ? 1 : Is(romType, "custom") ? 4 : 0;
    ReadLoadTimeOption("corvane_pal", ntsc_option_at_load, &pal_restart_noted,
                       "[VIDEO] PAL option change to %s takes effect on restart");
    if (!content_loaded)
        cxs.ntsc = !Is(ntsc_option_at_load, "enabled");

    const char *track = PerTitle("corvane_memory_track");
    if (track)
        opt_memory_track = !Is(track, "disabled");
    JGDSetMode(JGDModeFromOption(PerTitle("corvane_jgd")));
    JGDFSSetAccess(JGDFSAccessFromOption(PerTitle("corvane_jgd_sd")));

    cxs.cdBiosType = Is(PerTitle("corvane_cd_bios_type"), "dev");
    const char *boot = PerTitle("corvane_cd_boot_mode");
    if (boot)
        cxs.cdBootMode = Is(boot, "hle") ? 1 : Is(boot, "bios") ? 2 : 0;
    const char *speed = PerTitle("corvane_cd_read_speed");
    // Any value not listed, including none, gives 2; "instant" gives 0.
    cxs.cdReadSpeed = Is(speed, "1x") ? 1 : Is(speed, "4x") ? 4 : Is(speed, "8x") ? 8 : Is(speed, "instant") ? 0 : 2;
}

static void ReadPortDevices(void)
{
    for (uint32_t port = 0; port < 2; port++) {
        int teamTap = 0;
        uint32_t type = port == 0 ? p1_device_from_option(&teamTap) : p2_device_from_option(&teamTap);
        // A device forced by the front-end replaces both the option's type and its team tap flag.
        if (port_device_forced[port]) {
            type = port_device_frontend[port];
            teamTap = port_teamtap_frontend[port];
        }
        apply_port_device(port, type, teamTap);
        const char *value = PerTitle(port == 0 ? "corvane_p1_device" : "corvane_p2_device");
        // The pro controller needs device type 0 active with no team tap, as left by
        // apply_port_device, and the option set to "pad_pro".
        pro_controller[port] = port_device_active[port] == 0 && !port_teamtap_active[port] && Is(value, "pad_pro");
    }
}

static void ReadRemapping(void)
{
    const char *alt = PerTitle("corvane_alt_inputs");
    if (alt)
        enable_alt_inputs = Is(alt, "enabled");
    for (int port = 0; port < 2; port++) {
        for (int e = 0; e < JAG_RETROPAD_ENTRIES; e++)
            jag_retropad[port][e] = JAG_RETROPAD_NONE;
        char key[64];
        snprintf(key, sizeof key, "corvane_p%d_numpad_to_kb", port + 1);
        const char *numpad = PerTitle(key);
        // A missing or unrecognised numpad value leaves numpad_to_kb unchanged.
        if (Is(numpad, "disabled"))
            numpad_to_kb[port] = 0;
        else if (Is(numpad, "numbers"))
            numpad_to_kb[port] = 1;
        else if (Is(numpad, "keypad"))
            numpad_to_kb[port] = 2;
        for (const RetropadOption &option : retropad_option_map) {
            // Builds keys such as "corvane_p1_retropad_up" from the port number and the suffix.
            snprintf(key, sizeof key, "corvane_p%d%s", port + 1, option.suffix);
            const char *name = PerTitle(key);
            int32_t id = JAG_RETROPAD_NONE;
            // The whole table is scanned, and an unknown name leaves the slot at NONE.
            for (const JagButtonName &button : jag_map)
                if (Is(name, button.name))
                    id = button.id;
            jag_retropad[port][option.slot] = id;
        }
    }
}

// Reads and applies every option. WatchPerformanceProfile also calls it after a demotion.
void check_variables(void)
{
    checkVariablesCalls++;
    const char *pertitle = Direct("corvane_pertitle_defaults");
    // Per-title defaults stay on unless the option reads exactly "disabled".
    pertitle_enabled = !Is(pertitle, "disabled");
    const char *profile = Direct("corvane_enhancement_profile");
    // The profile is read before ReadFrameSkip, whose audio buffer watch depends on
    // enhancement_profile_opt.
    enhancement_profile_opt = Is(profile, "quality") ? 1 : Is(profile, "performance") ? 2 : 0;

    ReadVideoOptions();
    ReadFrameSkip();
    ReadEngineOptions();
    read_watchdog_and_link_options();
    voicechat_apply_options();
    ReadMachineOptions();
    ReadPortDevices();
    axistune_read_options();
    ReadRemapping();

    // Visibility comes after port devices and the other options have been applied.
    update_option_visibility();
    if (content_loaded)
        explain_update();
}

void perf_warn_idle_skip_suppressed(void)
{
    // Logs at most once, because perf_conflict_noted stays set.
    if (perf_conflict_noted || !cxs.riscIdleSkip)
        return;
    const bool dram = busArbiter.enabled != 0;
    const bool pipeline = cxs.riscPipelineTiming != 0;
    if (!dram && !pipeline)
        return;
    perf_conflict_noted = 1;
    cx_log(RETRO_LOG_WARN,
           "[perf] corvane_risc_idle_skip is enabled but suppressed by: %s -- the GPU/DSP idle-loop fast-forward is "
           "doing nothing, so this combination can run slower than idle-skip alone. Your settings are honored, not "
           "overridden.\n",
           dram && pipeline ? "corvane_dram_timing, corvane_gpu_pipeline_timing"
           : dram           ? "corvane_dram_timing"
                            : "corvane_gpu_pipeline_timing");
}
