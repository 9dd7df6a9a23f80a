// Option state of the libretro layer and the port device options.
#include "libretro/libretro_options.h"

#include "ports/axistune.h"

#include <string.h>

// Holds the option state that option reading, retro_run and content loading share, maps the two
// port device options to device type numbers, and resets that state in two steps.
// options_unload_reset clears only what belongs to one loaded title: the skip run, the preset
// flags and the performance-profile watch. options_deinit_reset does that too, then returns each
// setting it touches to the initializer given here. It also empties the explanation list and
// resets the axis tuning and visibility state. The initializers and the values set in
// options_deinit_reset must match, or a core reused after retro_deinit would start differently
// from a new process.
uint32_t frameskip_type = 0;
uint32_t frameskip_threshold = 0;
uint32_t frameskip_max = 3;
uint32_t frameskip_counter = 0;
uint32_t frameskip_this_frame = 0;
uint32_t frameskip_init_done = 0;
uint32_t frameskip_audio_latency = 0;
uint8_t update_audio_latency = 0;

uint8_t pertitle_enabled = 0;
uint32_t enhancement_profile_opt = 0;
uint32_t enhancement_auto_demoted = 0;
uint32_t titledb_enhancement_applied = 0;
uint32_t hires_from_titledb = 0;
uint32_t enhancement_watch_frames = 0;
uint32_t enhancement_underrun_run = 0;
uint32_t enhancement_watch_registered = 0;

uint32_t blit_memo_requested = 0;
uint8_t opt_memory_track = 1;  // the option's default is "enabled"

uint32_t negative_warned_count = 0;
uint8_t perf_conflict_noted = 0;
uint8_t enhancement_suppress_noted = 0;
uint8_t hires_restart_noted = 0;
uint8_t hooks_restart_noted = 0;

uint32_t explain_obs_count = 0;
uint32_t explain_load_notice_done = 0;
uint32_t explain_suppress_notice_done = 0;

uint32_t checkVariablesCalls = 0;
uint32_t explainUpdateCalls = 0;

// One accepted value of a port device option and the device type number it selects.
struct DeviceName
{
    const char *value;
    uint32_t type;
};

// Reads through get_variable_pertitle, so a per-title preset or the table default can answer when
// the front-end gives nothing; with no value at all the port gets type 0. *teamTap is cleared
// first so every return leaves it set, and "teamtap" is checked before the table, giving type 0
// with the Team Tap reported only through *teamTap.
static uint32_t DeviceFromOption(const char *key, const DeviceName *names, size_t count, int *teamTap)
{
    *teamTap = 0;
    struct retro_variable var = {key, nullptr};
    if (!get_variable_pertitle(&var))
        return 0;
    if (!strcmp(var.value, "teamtap")) {
        *teamTap = 1;
        return 0;
    }
    for (size_t i = 0; i < count; i++)
        if (!strcmp(var.value, names[i].value))
            return names[i].type;
    return 0;  // "auto", "pad", "pad_pro" and anything unknown
}

uint32_t p1_device_from_option(int *teamTap)
{
    // Port 1 lists no mouse types 1-3, so a "mouse_*" value on this port gives 0 like any unknown
    // value.
    static const DeviceName kNames[] = {
        {"rotary", 4}, {"analog", 5}, {"driving", 6}, {"lightgun", 7}, {"paddle", 8}, {"6d", 9},
    };
    return DeviceFromOption("corvane_p1_device", kNames, sizeof kNames / sizeof kNames[0], teamTap);
}

uint32_t p2_device_from_option(int *teamTap)
{
    // Port 2 adds the three mouse types and lacks the lightgun, type 7; "lightgun" here gives 0.
    static const DeviceName kNames[] = {
        {"mouse_st", 1}, {"mouse_amiga_adapter", 2}, {"mouse_amiga", 3}, {"rotary", 4},
        {"analog", 5},   {"driving", 6},             {"paddle", 8},      {"6d", 9},
    };
    return DeviceFromOption("corvane_p2_device", kNames, sizeof kNames / sizeof kNames[0], teamTap);
}

// The option settings themselves, such as frameskip_type and the profile choice, are left as read,
// so only the per-title run and watch counters start over.
void options_unload_reset(void)
{
    frameskip_counter = 0;
    frameskip_this_frame = 0;
    enhancement_auto_demoted = 0;
    titledb_enhancement_applied = 0;
    hires_from_titledb = 0;
    enhancement_watch_frames = 0;
    enhancement_underrun_run = 0;
}

// The unload reset runs first so both resets clear the per-title state the same way; clearing
// explain_cur_n means the next explain_update compares against an empty list.
void options_deinit_reset(void)
{
    options_unload_reset();
    frameskip_type = 0;
    frameskip_threshold = 0;
    frameskip_max = 3;
    frameskip_init_done = 0;
    frameskip_audio_latency = 0;
    update_audio_latency = 0;
    pertitle_enabled = 0;
    enhancement_profile_opt = 0;
    enhancement_watch_registered = 0;
    blit_memo_requested = 0;
    opt_memory_track = 1;
    explain_obs_count = 0;
    explain_load_notice_done = 0;
    explain_suppress_notice_done = 0;
    explain_cur_n = 0;
    explain_pushed = 0;
    axistune_reset_options();
    option_visibility_deinit();
}
