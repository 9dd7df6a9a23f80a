// Option values with per-title presets: the title database may answer for an
// option the user left at its default, values known to break the title are
// refused or flagged, and what happened is recorded for the explanations.
#include "libretro/libretro_options.h"

#include "libretro/libretro_core.h"
#include "libretro/libretro_option_defs.h"
#include "machine/log.h"
#include "content/titledb.h"

#include <stdio.h>
#include <string.h>

// Answers option reads for the rest of the core. get_variable_pertitle asks the front-end and lets
// a title database preset replace a value still at its default. When nothing answers, it falls
// back to the table default. Each preset decision is recorded in explain_obs, one slot per key
// reused across reads, as applied (kind 1), suppressed by the performance profile (kind 2) or
// forgotten (kind 0); explain_update builds notices and help sentences from it. Known-bad values
// are logged once per key per load through negative_warned.
ExplainObs explain_obs[EXPLAIN_OBS_MAX];

// Keys already warned about this load; only the first eight are remembered.
static char negative_warned[8][64];

static const char *TitleOr(const char *fallback)
{
    const char *title = TitleDBTitleName();
    return title ? title : fallback;
}

static ExplainObs *ObsFind(const char *key)
{
    for (uint32_t i = 0; i < explain_obs_count && i < EXPLAIN_OBS_MAX; i++)
        if (!strcmp(explain_obs[i].key, key))
            return &explain_obs[i];
    return nullptr;
}

// Keeps the slot and its key but marks it kind 0, so the key reuses the slot later and
// explanations skip it.
static void ObsForget(const char *key)
{
    ExplainObs *obs = ObsFind(key);
    if (!obs)
        return;
    obs->kind = 0;
    obs->cls = 0;
    obs->value[0] = 0;
    obs->reason[0] = 0;
}

// Reuses the key's slot or takes the next free one; with all eight slots used, a new key is not
// recorded. A null value or reason is stored as empty.
static void ObsRecord(const char *key, const char *value, const char *reason, int32_t kind, int32_t cls)
{
    ExplainObs *obs = ObsFind(key);
    if (!obs) {
        if (explain_obs_count >= EXPLAIN_OBS_MAX)
            return;
        obs = &explain_obs[explain_obs_count++];
        snprintf(obs->key, sizeof obs->key, "%s", key);
    }
    snprintf(obs->value, sizeof obs->value, "%s", value ? value : "");
    snprintf(obs->reason, sizeof obs->reason, "%s", reason ? reason : "");
    obs->kind = kind;
    obs->cls = cls;
}

// True the first time this load for the key; beyond the list's size always.
static bool FirstNegativeWarning(const char *key)
{
    const uint32_t n = negative_warned_count < 8 ? negative_warned_count : 8;
    for (uint32_t i = 0; i < n; i++)
        if (!strcmp(negative_warned[i], key))
            return false;
    if (negative_warned_count < 8)
        snprintf(negative_warned[negative_warned_count++], sizeof negative_warned[0], "%s", key);
    return true;
}

// Only these two keys are held back by the performance profile and mark
// titledb_enhancement_applied.
static bool IsEnhancementKey(const char *key)
{
    return !strcmp(key, "corvane_internal_resolution") || !strcmp(key, "corvane_true_color");
}

// has is true only when the front-end answered with a non-null value. Without a key, or with
// per-title presets off, that answer stands and any observation for the key is forgotten.
static bool PerTitleLookup(struct retro_variable *var)
{
    var->value = nullptr;
    const bool has = environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, var) && var->value;
    if (!has)
        var->value = nullptr;
    const char *key = var->key;
    if (!key)
        return has;
    if (!pertitle_enabled) {
        ObsForget(key);
        return has;
    }

    const char *def = option_default_value(key);
    // No answer counts as at default, so a preset applies when the front-end gives nothing; with
    // no table default, only a missing answer counts.
    const bool atDefault = !has || (def && !strcmp(var->value, def));
    const char *preset = TitleDBOverride(key);
    if (preset) {
        const int32_t cls = TitleDBOverrideClass(key);
        const bool performance = enhancement_profile_opt == 2;
        const bool demoted = enhancement_profile_opt == 0 && enhancement_auto_demoted;
        // Enhancement presets outside compatibility class 1 are held back under the performance
        // profile, or under the auto profile once it has demoted; the front-end's value stays, and
        // the suppression is recorded only while the user has not chosen a value.
        if (IsEnhancementKey(key) && cls != 1 && (performance || demoted)) {
            const char *reason = performance ? "performance profile selected" : "measured frame-budget overrun";
            if (!enhancement_suppress_noted) {
                enhancement_suppress_noted = 1;
                cx_log(performance ? RETRO_LOG_INFO : RETRO_LOG_WARN,
                       "[perf] enhancement profile '%s': not applying %s's per-title enhancement defaults (%s). "
                       "Options you set yourself are honored as always.\n",
                       performance ? "performance" : "auto", TitleOr("this title"), reason);
            }
            if (atDefault)
                ObsRecord(key, preset, reason, 2, cls);
            else
                ObsForget(key);
        } else if (atDefault) {
            // A preset the database flags as unsafe is refused; the front-end's answer, or null,
            // is returned and the caller's default fallback applies.
            if (TitleDBUnsafeValue(key, preset, def)) {
                if (FirstNegativeWarning(key))
                    cx_log(RETRO_LOG_WARN,
                           "[titledb] %s: %s=%s is known-bad for this title -- refusing the per-title default, "
                           "staying at %s\n",
                           TitleOr("this title"), key, preset, def ? def : "(unset)");
                ObsForget(key);
                return has;
            }
            cx_log(RETRO_LOG_INFO, "[titledb] %s: %s=%s (option at default)\n", TitleOr("this title"), key, preset);
            var->value = preset;
            // A preset equal to the default changes nothing visible, so no explanation is kept.
            if (def && !strcmp(preset, def))
                ObsForget(key);
            else
                ObsRecord(key, preset, "", 1, cls);
            if (IsEnhancementKey(key) && cls != 1)
                titledb_enhancement_applied = 1;
            // True even when the front-end gave nothing, since the preset is now the value.
            return true;
        } else {
            ObsForget(key);
        }
    } else {
        ObsForget(key);
    }

    if (!has)
        return false;
    // A value the user chose is honored even when known-bad; it is only warned about, once per
    // key.
    if (TitleDBUnsafeValue(key, var->value, def) && FirstNegativeWarning(key))
        cx_log(RETRO_LOG_WARN, "[titledb] %s: %s=%s is known-bad for this title (explicit user choice honored)\n",
               TitleOr("this title"), key, var->value);
    return true;
}

// Falls back to option_default_value when the lookup gives nothing, a refused preset included; a
// null or unknown key yields false with a null value.
bool get_variable_pertitle(struct retro_variable *var)
{
    if (PerTitleLookup(var))
        return true;
    // Without a value from the front-end the option stands at its default,
    // as a front-end that knows the option tables would answer.
    var->value = var->key ? option_default_value(var->key) : nullptr;
    return var->value != nullptr;
}
