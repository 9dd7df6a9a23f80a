// Option publishing and reading for the libretro layer, with the settings
// the field reads from them: frame skipping and the automatic performance
// profile watch.
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

// Frame skipping (set by option reading, used by retro_run).
extern uint32_t frameskip_type;       // 0 off, 1 on underrun risk, 2 below the occupancy threshold
extern uint32_t frameskip_threshold;  // percent
extern uint32_t frameskip_max;        // most fields skipped in a row; initially 3
extern uint32_t frameskip_counter;    // fields skipped in a row so far
extern uint32_t frameskip_this_frame;  // this field's picture is not sent
extern uint32_t frameskip_init_done;
extern uint32_t frameskip_audio_latency;  // ms, sent with SET_MINIMUM_AUDIO_LATENCY
extern uint8_t update_audio_latency;      // send it at the next field

// Per-title enhancement bookkeeping and the automatic profile watch.
extern uint8_t pertitle_enabled;
extern uint32_t enhancement_profile_opt;      // 0 auto, 1 quality, 2 performance
extern uint32_t enhancement_auto_demoted;     // the auto profile dropped the presets
extern uint32_t titledb_enhancement_applied;  // an enhancement preset was applied
extern uint32_t hires_from_titledb;           // the internal resolution came from a preset
extern uint32_t enhancement_watch_frames;     // fields watched since loading, up to 600
extern uint32_t enhancement_underrun_run;     // consecutive fields with underrun risk
extern uint32_t enhancement_watch_registered;

// Settings option reading leaves for content loading.
extern uint32_t blit_memo_requested;  // 0 off, 1 enabled, 2 verify
extern uint8_t opt_memory_track;      // a Memory Track goes with CD boots

// Once-per-load notes and restart notices; content loading clears (or
// re-arms) them at every load.
extern uint32_t negative_warned_count;      // known-bad values already warned about
extern uint8_t perf_conflict_noted;         // the idle-skip conflict note was logged
extern uint8_t enhancement_suppress_noted;  // the suppressed-preset note was logged
extern uint8_t hires_restart_noted;         // internal resolution change notice shown
extern uint8_t hooks_restart_noted;         // enhancement hooks change notice shown
extern uint8_t bios_restart_noted;          // boot ROM option change notice shown
extern uint8_t pal_restart_noted;           // PAL option change notice shown
// Values of the boot ROM and PAL options taken while no content was loaded.
extern char bios_option_at_load[32];
extern char ntsc_option_at_load[32];

// Option explanations: observations of this load and the two once-per-load
// notices.
#define EXPLAIN_OBS_MAX 8
struct ExplainObs
{
    char key[64];
    char value[32];
    char reason[64];
    int32_t kind;  // 0 none, 1 preset applied, 2 preset suppressed
    int32_t cls;   // 1 compatibility preset, otherwise enhancement
};
extern ExplainObs explain_obs[EXPLAIN_OBS_MAX];
extern uint32_t explain_obs_count;
extern uint32_t explain_load_notice_done;
extern uint32_t explain_suppress_notice_done;

// Placeholder recorders: how often the options were read, and how often the
// explanations were refreshed.
extern uint32_t checkVariablesCalls;
extern uint32_t explainUpdateCalls;

// Publishes the option table in the form the front-end supports.
void publish_core_options(void);
// Shows or hides option groups; true when any visibility was sent. Also the
// front-end's display-update callback. Only groups whose state changed are
// sent; the first refusal by the front-end stops all further calls.
bool update_option_visibility(void);
// The front-end accepts visibility calls (cleared by its first refusal).
extern uint8_t option_display_supported;
// The next visibility update sends every group (after a republish).
void option_visibility_resend_all(void);
// Back to a fresh process: visibility calls allowed, nothing sent yet.
void option_visibility_deinit(void);
// The legacy variable text of a row: "label; default|other|values".
// Returns its length (cut to size - 1).
#define CX_OPTION_LEGACY_TEXT_SIZE 2048
struct retro_core_option_v2_definition;
size_t option_legacy_text(const struct retro_core_option_v2_definition *def, char *buf, size_t size);
// Reads and applies every option.
void check_variables(void);
// Asks the front-end for var->key; a per-title preset may answer for an
// option left at its default. true when a value is available.
bool get_variable_pertitle(struct retro_variable *var);
// The device type the port's device option selects (0-9); *teamTap is 1
// when it asks for a Team Tap.
uint32_t p1_device_from_option(int *teamTap);
uint32_t p2_device_from_option(int *teamTap);
// Option explanations: at unload, republish the plain table when the
// explanations were merged into it.
void explain_unload(void);
// Rebuilds the explanations and their notices, publishing on change.
void explain_update(void);
// Adds text for the option at rowIndex to a list of at most 8 entries kept
// in row order; a second text for a row is appended after a blank.
#define EXPLAIN_MAX 8
#define EXPLAIN_TEXT_SIZE 384
struct ExplainEntry
{
    int32_t row;
    char text[EXPLAIN_TEXT_SIZE];
};
void explain_add(ExplainEntry *list, uint32_t *count, int32_t rowIndex, const char *text);
extern ExplainEntry explain_cur[EXPLAIN_MAX];
extern uint32_t explain_cur_n;
extern uint32_t explain_pushed;
// Publishes the option table with the stored explanations merged into the
// help texts; the front-end's answer.
bool core_options_push(void);
// Clock option value in percent: named values, or 1-4 digits with an
// optional "%" clamped to 25..400; anything else 100.
uint32_t option_clock_scale_pct(const char *value, bool allow3x);
// The idle-skip conflict note, once per load.
void perf_warn_idle_skip_suppressed(void);

// Back to the state after an unload: frame-skip run, per-title warnings and
// the performance-profile watch.
void options_unload_reset(void);
// Back to the state of a fresh process (retro_deinit).
void options_deinit_reset(void);
