// Core options on the host side: the core's table copied at registration,
// the user's values, run-time overrides and the application's locks, which
// of them the core gets, and how changes travel between the UI thread and
// the owner thread.
#include "host/core_host.h"

#include <cstdio>
#include <utility>

namespace cx {

namespace {

using TextMap = std::map<std::string, std::string>;

// Turns a C string from the core's table into a std::string, giving an empty string when the
// pointer is null, so a missing description, label or category key becomes "".
std::string text(const char *s)
{
    return s ? s : "";
}

// The lock, else a valid override, else a valid user value, else the
// default; source tells which ("locked", "override", "saved", null).
std::string pick(const OptionDef &def, const TextMap *locks, const TextMap &overrides, const TextMap &userValues,
                 const char *&source)
{
    // Locks win and are returned without a validFor check, because lockedValue already reduced
    // each one to a listed value or the default when it was stored.
    if (locks) {
        auto it = locks->find(def.key);
        if (it != locks->end()) {
            source = "locked";
            return it->second;
        }
    }
    auto it = overrides.find(def.key);
    // An override or user value that fails validFor is skipped rather than used. For example, a
    // saved "fast" for an option that lists only "on" and "off" falls through to the default with
    // a null source.
    if (it != overrides.end() && validFor(def, it->second)) {
        source = "override";
        return it->second;
    }
    it = userValues.find(def.key);
    if (it != userValues.end() && validFor(def, it->second)) {
        source = "saved";
        return it->second;
    }
    source = nullptr;
    return def.defaultValue;
}

}  // namespace

// Returns 1 when the caller is the owner thread, 0 when another thread calls while an owner is
// set, and 2 when no owner is set. Every option setter below branches on these three cases.
int CoreHost::callerKind() const
{
    const std::thread::id o = owner.load();
    if (o == std::thread::id())
        return 2;
    return o == std::this_thread::get_id() ? 1 : 0;
}

// --- capture ---

void CoreHost::captureOptions(const retro_core_options_v2 *table)
{
    // A null table returns early, leaving the previous capture, its locks and both counters
    // unchanged.
    if (!table)
        return;
    // Each capture replaces the categories, definitions and visibility wholesale instead of
    // merging them with the previous table.
    categories.clear();
    defs.clear();
    visibility.clear();
    if (table->categories)
        for (const retro_core_option_v2_category *c = table->categories; c->key; c++)
            categories.push_back({c->key, text(c->desc), text(c->info)});
    if (table->definitions) {
        for (const retro_core_option_v2_definition *d = table->definitions; d->key; d++) {
            OptionDef def;
            def.key = d->key;
            def.desc = text(d->desc);
            def.descCategorized = text(d->desc_categorized);
            def.info = text(d->info);
            def.infoCategorized = text(d->info_categorized);
            def.category = text(d->category_key);
            def.defaultValue = text(d->default_value);
            // The structure holds RETRO_NUM_CORE_OPTION_VALUES_MAX (128)
            // slots; a null value ends the list early.
            for (const retro_core_option_value &v : d->values) {
                if (!v.value)
                    break;
                def.values.push_back({v.value, text(v.label)});
            }
            // An empty default takes the first listed value. A definition with no values at all
            // keeps an empty default.
            if (def.defaultValue.empty() && !def.values.empty())
                def.defaultValue = def.values.front().value;
            defs.push_back(std::move(def));
        }
    }
    // Locks are rebuilt from the policy for the new definitions. A key the policy declines gets no
    // lock.
    locks.clear();
    if (lockPolicy) {
        for (const OptionDef &def : defs) {
            std::string wanted;
            if (lockPolicy(def.key, wanted))
                locks[def.key] = lockedValue(def, wanted);
        }
    }
    // Both counters advance on every non-null capture. tableVersion also advances in refreshLocks
    // when a lock value changes.
    captureCount++;
    tableVersion++;
}

// A wanted value that is not among the definition's values falls back to the default. For example,
// wanted "2x" with values {"1x","4x"} yields defaultValue.
std::string CoreHost::lockedValue(const OptionDef &def, const std::string &wanted)
{
    for (const OptionValue &v : def.values)
        if (v.value == wanted)
            return wanted;
    return def.defaultValue;
}

// --- values ---

std::string CoreHost::resolveOption(const OptionDef &def, const char *&source) const
{
    // Reads the live maps whatever thread calls, and hands back the source through the reference
    // parameter.
    return pick(def, &locks, overrides, userValues, source);
}

std::string CoreHost::optionValue(const OptionDef &def) const
{
    const char *source = nullptr;
    // On the owner, or with no owner, the live locks, overrides and user values are read; the
    // source is discarded.
    if (callerKind() != 0)
        return pick(def, &locks, overrides, userValues, source);
    // Off the owner: the pinned locks and the UI copies, never live state.
    return pick(def, pinned.table ? &pinned.table->locks : nullptr, uiOverrides, uiUserValues, source);
}

std::string CoreHost::optionValueFor(const std::string &key, const std::string &fallback) const
{
    // Unlike optionValue, this consults no definition, lock or validity check. The override wins,
    // then the user value, then the fallback.
    const bool live = callerKind() != 0;
    const TextMap &ov = live ? overrides : uiOverrides;
    const TextMap &uv = live ? userValues : uiUserValues;
    auto it = ov.find(key);
    if (it != ov.end())
        return it->second;
    it = uv.find(key);
    return it != uv.end() ? it->second : fallback;
}

// Overwrites the given keys and keeps all others. It writes userValues directly, without setting
// variablesUpdated or touching the UI copies.
void CoreHost::loadUserOptions(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    for (const auto &p : pairs)
        userValues[p.first] = p.second;
}

// --- changes ---

void CoreHost::deferChange(std::function<void()> fn)
{
    deferredChanges.push_back(std::move(fn));
}

void CoreHost::runDeferredChanges()
{
    // A debugger halt serves commands inside retro_run: changes made there
    // wait here instead of being lost.
    while (!deferredChanges.empty() && !inRetroRun) {
        // The list is swapped out before running, so a change that queues further changes is
        // handled on the next pass. The loop stops if inRetroRun becomes true.
        std::vector<std::function<void()>> pending;
        pending.swap(deferredChanges);
        for (std::function<void()> &fn : pending)
            fn();
    }
}

void CoreHost::setOptionValue(const std::string &key, const std::string &value)
{
    // Off the owner (0), the UI copy and the listener change at once and the live change is queued
    // to the owner. On the owner (1), a kind-2 event carries the change to the UI copies. With no
    // owner, the listener and live state change directly.
    switch (callerKind()) {
    case 0:
        uiUserValues[key] = value;
        if (valueListener)
            valueListener(key, value, false);
        queue([this, key, value] { applyUserValue(key, &value); });
        return;
    case 1: {
        // Inside retro_run the whole call is deferred, so the UI event and the live change happen
        // together later.
        if (inRetroRun)
            return deferChange([this, key, value] { setOptionValue(key, value); });
        CoreEvent e;
        e.kind = 2;
        e.text = key;
        e.value = value;
        emitUi(std::move(e));
        applyUserValue(key, &value);
        return;
    }
    default:
        if (inRetroRun)
            return deferChange([this, key, value] { setOptionValue(key, value); });
        if (valueListener)
            valueListener(key, value, false);
        applyUserValue(key, &value);
    }
}

void CoreHost::resetOptionToDefault(const std::string &key)
{
    // Follows the same three paths as setOptionValue. The erased flag makes applyUiEvent drop the
    // key from uiUserValues, so the UI falls back to the default.
    switch (callerKind()) {
    case 0:
        uiUserValues.erase(key);
        if (valueListener)
            valueListener(key, std::string(), true);
        queue([this, key] { applyUserValue(key, nullptr); });
        return;
    case 1: {
        if (inRetroRun)
            return deferChange([this, key] { resetOptionToDefault(key); });
        CoreEvent e;
        e.kind = 2;
        e.text = key;
        e.erased = true;
        emitUi(std::move(e));
        applyUserValue(key, nullptr);
        return;
    }
    default:
        if (inRetroRun)
            return deferChange([this, key] { resetOptionToDefault(key); });
        if (valueListener)
            valueListener(key, std::string(), true);
        applyUserValue(key, nullptr);
    }
}

void CoreHost::overrideOption(const std::string &key, const std::string &value)
{
    switch (callerKind()) {
    case 0:
        // Overrides never reach valueListener; kind-3 events only update uiOverrides in
        // applyUiEvent.
        uiOverrides[key] = value;
        queue([this, key, value] { applyOverride(key, &value); });
        return;
    case 1: {
        if (inRetroRun)
            return deferChange([this, key, value] { overrideOption(key, value); });
        CoreEvent e;
        e.kind = 3;
        e.text = key;
        e.value = value;
        emitUi(std::move(e));
        applyOverride(key, &value);
        return;
    }
    default:
        // With no owner, no UI copy is updated here. applyOverride defers by itself if called
        // inside retro_run.
        applyOverride(key, &value);
    }
}

void CoreHost::clearOverride(const std::string &key)
{
    switch (callerKind()) {
    case 0:
        uiOverrides.erase(key);
        queue([this, key] { applyOverride(key, nullptr); });
        return;
    case 1: {
        if (inRetroRun)
            return deferChange([this, key] { clearOverride(key); });
        CoreEvent e;
        e.kind = 3;
        e.text = key;
        e.erased = true;
        emitUi(std::move(e));
        applyOverride(key, nullptr);
        return;
    }
    default:
        applyOverride(key, nullptr);
    }
}

void CoreHost::applyUserValue(const std::string &key, const std::string *value)
{
    // The value is copied into the lambda rather than keeping the pointer, and set distinguishes
    // an erase from an empty string.
    if (inRetroRun) {
        const bool set = value != nullptr;
        const std::string v = set ? *value : std::string();
        return deferChange([this, key, set, v] { applyUserValue(key, set ? &v : nullptr); });
    }
    if (value)
        userValues[key] = *value;
    else
        userValues.erase(key);
    // Marked updated even when the value is unchanged, and the display callback runs on every
    // application.
    variablesUpdated = true;
    if (updateDisplayCallback)
        updateDisplayCallback();
}

void CoreHost::applyOverride(const std::string &key, const std::string *value)
{
    if (inRetroRun) {
        const bool set = value != nullptr;
        const std::string v = set ? *value : std::string();
        return deferChange([this, key, set, v] { applyOverride(key, set ? &v : nullptr); });
    }
    if (value) {
        overrides[key] = *value;
        variablesUpdated = true;
    } else if (overrides.erase(key)) {
        variablesUpdated = true;
    }
}

// --- locks and traces ---

void CoreHost::refreshLocks()
{
    // Locks are refreshed only on the owner and outside retro_run. An off-owner call is queued,
    // and the queued call may then be deferred in turn.
    if (callerKind() == 0)
        return queue([this] { refreshLocks(); });
    if (inRetroRun)
        return deferChange([this] { refreshLocks(); });
    if (!lockPolicy)
        return;
    bool changed = false;
    // Only keys already locked at the last capture are revisited. A key the policy starts locking
    // only now waits for the next capture.
    for (const OptionDef &def : defs) {
        auto it = locks.find(def.key);
        if (it == locks.end())
            continue;
        std::string wanted;
        if (!lockPolicy(def.key, wanted))
            continue; // keeps its value until the next capture
        const std::string value = lockedValue(def, wanted);
        if (value != it->second) {
            it->second = value;
            changed = true;
        }
    }
    if (!changed)
        return;
    // A changed lock bumps tableVersion, marks the variables updated and publishes a snapshot.
    tableVersion++;
    variablesUpdated = true;
    publishSnapshot();
}

void CoreHost::traceOption(const std::string &key, const std::string &value, const char *source)
{
    // Trace lines are printed only when verbose is on and no probe is running.
    if (!verbose || probing)
        return;
    auto it = traced.find(key);
    // A key seen for the first time with an empty value is not printed, and after that only
    // changes are. For example, "on" then "on" prints once, and a later "off" prints again.
    if (it == traced.end() ? value.empty() : it->second == value)
        return;
    traced[key] = value;
    fprintf(stderr, "[app] option %s=%s (%s)\n", key.c_str(), value.c_str(), source);
}

}  // namespace cx
