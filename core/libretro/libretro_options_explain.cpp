// Option explanations: when a per-title preset changes an option behind the
// user's back, or a setting cancels another, an on-screen notice says so once
// per load and a sentence goes in front of the option's help text.
#include "libretro/libretro_options.h"

#include "machine/bus_arbiter.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_link.h"
#include "libretro/libretro_option_defs.h"
#include "machine/settings.h"
#include "content/titledb.h"

#include <stdio.h>
#include <string.h>

// Builds, once per load, the on-screen notices and the sentences placed in front of option help
// texts, from the observations the per-title lookup records in explain_obs. explain_update shows
// the applied-preset notice once per load and the suppressed-preset notice until one is shown. It
// then builds a row-ordered list from the observations plus the idle-skip conflict. Only when that
// list differs from explain_cur does it store the list and republish: the plain table for an empty
// list, otherwise a copy of the table whose help texts carry the sentences. Publishing needs
// option version 2 or more and is followed by resending every group's visibility; explain_unload
// clears it all and restores the plain table.
#define EXPLAIN_DEFS_ROWS 144
// Size of each merged help text: the explanation, a blank and the row's own info, cut to fit.
#define EXPLAIN_INFO_SIZE 3072

ExplainEntry explain_cur[EXPLAIN_MAX];
uint32_t explain_cur_n = 0;
uint32_t explain_pushed = 0;

// Copy of option_defs_us whose info pointers are redirected to explain_info_buf; both are static,
// so the table and texts outlive the publishing call.
static struct retro_core_option_v2_definition explain_defs[EXPLAIN_DEFS_ROWS];
// Slot i of explain_cur writes buffer i, so each explanation owns one buffer.
static char explain_info_buf[EXPLAIN_MAX][EXPLAIN_INFO_SIZE];
static struct retro_core_options_v2 explain_opts;

// core_options_push copies all of option_defs_us, the keyless terminator included, into
// explain_defs.
static_assert(CX_OPTION_COUNT + 1 <= EXPLAIN_DEFS_ROWS, "the explanation copy holds the whole table");

// Appends src to dst (of size bytes), cut to fit.
static void AppendCut(char *dst, size_t size, const char *src)
{
    // dst must already be terminated; when it is full nothing is written, otherwise snprintf cuts
    // src and keeps the terminator.
    const size_t used = strlen(dst);
    if (used + 1 >= size)
        return;
    snprintf(dst + used, size - used, "%s", src);
}

// An entry that already exists for the row gets a blank and the new text only while two characters
// of room remain; otherwise the text is dropped. A new row goes after every entry with a lower
// row, keeping ascending order, and is dropped when the list is full. E.g. rows 3 and 9 with new
// row 5: at stops at 1, entry 9 moves to index 2 and 5 takes index 1.
void explain_add(ExplainEntry *list, uint32_t *count, int32_t rowIndex, const char *text)
{
    for (uint32_t i = 0; i < *count; i++) {
        if (list[i].row != rowIndex)
            continue;
        if (strlen(list[i].text) + 2 <= EXPLAIN_TEXT_SIZE - 1) {
            AppendCut(list[i].text, sizeof list[i].text, " ");
            AppendCut(list[i].text, sizeof list[i].text, text);
        }
        return;
    }
    if (*count >= EXPLAIN_MAX)
        return;
    uint32_t at = 0;
    while (at < *count && list[at].row <= rowIndex)
        at++;
    // count is below EXPLAIN_MAX here, so shifting the tail up one slot stays inside the array.
    memmove(&list[at + 1], &list[at], (*count - at) * sizeof list[0]);
    list[at].row = rowIndex;
    snprintf(list[at].text, sizeof list[at].text, "%s", text);
    (*count)++;
}

// The index in option_defs_us equals the row index in explain_defs; each caller skips -1.
static int32_t RowOf(const char *key)
{
    const struct retro_core_option_v2_definition *def = option_def_find(key);
    return def ? (int32_t)(def - option_defs_us) : -1;
}

// The label without a trailing " (...)", at most 63 characters.
static void ShortLabel(const char *key, char out[64])
{
    const struct retro_core_option_v2_definition *def = option_def_find(key);
    const char *label = def && def->desc ? def->desc : key;
    size_t len = strlen(label);
    if (len && label[len - 1] == ')') {
        for (size_t i = len - 1; i > 0; i--) {
            if (label[i] == '(' && label[i - 1] == ' ') {
                len = i - 1;
                break;
            }
        }
    }
    if (len > 63)
        len = 63;
    memcpy(out, label, len);
    out[len] = 0;
}

// Prefers the row's own label for the value; a value missing from the row, or without a label,
// falls back to "on"/"off" for enabled/disabled and otherwise to the raw value.
static const char *ValueLabel(const char *key, const char *value)
{
    const struct retro_core_option_v2_definition *def = option_def_find(key);
    for (int i = 0; def && i < RETRO_NUM_CORE_OPTION_VALUES_MAX && def->values[i].value; i++)
        if (!strcmp(def->values[i].value, value) && def->values[i].label)
            return def->values[i].label;
    if (!strcmp(value, "enabled"))
        return "on";
    if (!strcmp(value, "disabled"))
        return "off";
    return value;
}

// Joins item to a list of at most size - 1 characters with ", "; an item
// without room for the separator is dropped, one without room for itself cut.
static void ListAppend(char *list, size_t size, const char *item)
{
    if (*list) {
        if (strlen(list) + 2 >= size - 1)
            return;
        AppendCut(list, size, ", ");
    }
    AppendCut(list, size, item);
}

// Splits applied presets (kind 1) with a known row into compatibility (class 1) and enhancement
// lists of "label value" items and shows one notice. The plural follows each group's count, which
// includes items ListAppend dropped for lack of room; nothing is shown when neither group has an
// item.
static void AppliedPresetNotice(const char *title)
{
    char enhancement[160] = "", compatibility[160] = "";
    uint32_t nEnh = 0, nCompat = 0;
    for (uint32_t i = 0; i < explain_obs_count && i < EXPLAIN_OBS_MAX; i++) {
        const ExplainObs &obs = explain_obs[i];
        if (obs.kind != 1 || RowOf(obs.key) < 0)
            continue;
        char label[64], item[96];
        ShortLabel(obs.key, label);
        snprintf(item, sizeof item, "%s %s", label, ValueLabel(obs.key, obs.value));
        if (obs.cls == 1) {
            ListAppend(compatibility, sizeof compatibility, item);
            nCompat++;
        } else {
            ListAppend(enhancement, sizeof enhancement, item);
            nEnh++;
        }
    }
    const char *sEnh = nEnh > 1 ? "s" : "", *sCompat = nCompat > 1 ? "s" : "";
    if (nEnh && nCompat)
        netlink_osd("%s: %s (enhancement preset%s); %s (compatibility preset%s)", title, enhancement, sEnh,
                    compatibility, sCompat);
    else if (nEnh)
        netlink_osd("%s: %s (enhancement preset%s)", title, enhancement, sEnh);
    else if (nCompat)
        netlink_osd("%s: %s (compatibility preset%s)", title, compatibility, sCompat);
}

// Shows only the first suppressed observation; the done flag is set only when a notice is shown,
// so later explain_update calls keep checking until a suppression is recorded.
static void SuppressedPresetNotice(const char *title)
{
    for (uint32_t i = 0; i < explain_obs_count && i < EXPLAIN_OBS_MAX; i++) {
        if (explain_obs[i].kind != 2)
            continue;
        netlink_osd("%s: per-title enhancement presets not applied (%s)", title, explain_obs[i].reason);
        explain_suppress_notice_done = 1;
        return;
    }
}

// Reads the live settings, so the sentence follows their state at each explain_update and names
// only the timing options that are on.
static void IdleSkipConflict(ExplainEntry *list, uint32_t *count)
{
    const bool dram = busArbiter.enabled != 0;
    const bool pipeline = cxs.riscPipelineTiming != 0;
    const int32_t row = RowOf("corvane_risc_idle_skip");
    if (!cxs.riscIdleSkip || (!dram && !pipeline) || row < 0)
        return;
    char names[192] = "", label[64];
    if (dram) {
        ShortLabel("corvane_dram_timing", label);
        ListAppend(names, sizeof names, label);
    }
    if (pipeline) {
        ShortLabel("corvane_gpu_pipeline_timing", label);
        ListAppend(names, sizeof names, label);
    }
    char text[EXPLAIN_TEXT_SIZE];
    snprintf(text, sizeof text, "Inactive: suppressed by %s.", names);
    explain_add(list, count, row, text);
}

// Both lists are built in row order by explain_add, so equal content compares equal entry by
// entry.
static bool SameList(const ExplainEntry *list, uint32_t count)
{
    if (count != explain_cur_n)
        return false;
    for (uint32_t i = 0; i < count; i++)
        if (list[i].row != explain_cur[i].row || strcmp(list[i].text, explain_cur[i].text) != 0)
            return false;
    return true;
}

// 0 without an environment callback or when the query is refused, so such front-ends are treated
// as pre-v2 and never get a republish.
static unsigned OptionsVersion(void)
{
    unsigned version = 0;
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version))
        return 0;
    return version;
}

static void PublishPlainTable(void)
{
    environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options_us);
}

void explain_update(void)
{
    explainUpdateCalls++;
    if (!environ_cb)
        return;
    const char *title = TitleDBTitleName();
    if (!title)
        title = "This title";

    // The flag is set before the notice, so it is attempted once per load even when it shows
    // nothing.
    if (!explain_load_notice_done) {
        explain_load_notice_done = 1;
        AppliedPresetNotice(title);
    }
    if (!explain_suppress_notice_done)
        SuppressedPresetNotice(title);

    ExplainEntry list[EXPLAIN_MAX];
    uint32_t count = 0;
    // Forgotten observations (kind 0) and keys without a row produce no sentence.
    for (uint32_t i = 0; i < explain_obs_count && i < EXPLAIN_OBS_MAX; i++) {
        const ExplainObs &obs = explain_obs[i];
        const int32_t row = RowOf(obs.key);
        if (obs.kind == 0 || row < 0)
            continue;
        char text[EXPLAIN_TEXT_SIZE];
        if (obs.kind == 1)
            snprintf(text, sizeof text, "This game: set to %s by its per-title preset. Choose a value to override.",
                     ValueLabel(obs.key, obs.value));
        else
            snprintf(text, sizeof text,
                     "This game's per-title preset (%s) is not applied: %s. Choose it yourself to use it anyway.",
                     ValueLabel(obs.key, obs.value), obs.reason);
        explain_add(list, &count, row, text);
    }
    IdleSkipConflict(list, &count);

    // Unchanged explanations publish nothing, so repeated calls with the same observations cost no
    // republish.
    if (SameList(list, count))
        return;
    memcpy(explain_cur, list, count * sizeof list[0]);
    explain_cur_n = count;
    // Set even when the front-end is pre-v2 and nothing is published; explain_unload checks the
    // version again before republishing.
    explain_pushed = count > 0;
    if (OptionsVersion() < 2)
        return;
    // An empty list republishes the plain table so sentences from an earlier list disappear.
    if (count == 0)
        PublishPlainTable();
    else
        core_options_push();
    // After republishing, every group's visibility is sent, not only the changed ones.
    option_visibility_resend_all();
    update_option_visibility();
}

// Rows outside the table are skipped. For each other stored explanation, the slot's buffer gets
// the sentence, a blank and the row's info, and the row's info points there. info_categorized is
// cleared so the merged text is the one shown in the categorized view as well.
bool core_options_push(void)
{
    if (!environ_cb)
        return false;
    memcpy(explain_defs, option_defs_us, sizeof option_defs_us);
    for (uint32_t i = 0; i < explain_cur_n && i < EXPLAIN_MAX; i++) {
        const int32_t row = explain_cur[i].row;
        if (row < 0 || row >= CX_OPTION_COUNT)
            continue;
        struct retro_core_option_v2_definition &def = explain_defs[row];
        char *buf = explain_info_buf[i];
        snprintf(buf, EXPLAIN_INFO_SIZE, "%s", explain_cur[i].text);
        if (def.info) {
            AppendCut(buf, EXPLAIN_INFO_SIZE, " ");
            AppendCut(buf, EXPLAIN_INFO_SIZE, def.info);
        }
        def.info = buf;
        def.info_categorized = nullptr;
    }
    explain_opts.categories = option_cats_us;
    explain_opts.definitions = explain_defs;
    return environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &explain_opts);
}

void explain_unload(void)
{
    // Decided before the flags are cleared, since clearing explain_pushed would otherwise lose it.
    const bool republish = explain_pushed && environ_cb;
    explain_obs_count = 0;
    explain_load_notice_done = 0;
    explain_suppress_notice_done = 0;
    explain_cur_n = 0;
    explain_pushed = 0;
    if (!republish || OptionsVersion() < 2)
        return;
    PublishPlainTable();
    option_visibility_resend_all();
    update_option_visibility();
}
