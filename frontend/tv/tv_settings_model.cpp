/*
 * Builds the rows of TV mode's settings screen from plain values: the builders turn a setting's
 * current value and its possible values into a SettingRow through rowOf, and the slider, theme,
 * shader and core option builders add an extra choice ending in kCustomSuffix when the value
 * matches none of the regular ones. Numeric ranges go through sliderCount, which caps the grid,
 * and formatSuffix, which makes the custom text read like its neighbours. Core options go through
 * coreOptionRows, which groups them and asks coreCustomPos where their custom choice belongs.
 * stepIndex and stepValue map a gamepad step back to an index and a number, and groupsOf derives
 * the rail from the rows' group keys.
 */
#include "tv/tv_settings_model.h"

#include "desktop/settings_reset.h"
#include "host/core_options.h"
#include "host/paths.h"
#include "video/aspect_choices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cx {
namespace tv {

namespace {

const char kInterfaceKey[] = "interface";
const char kInterfaceLabel[] = "Interface";
const char kPictureKey[] = "picture";
const char kPictureLabel[] = "Picture";
const char kCoreGroupPrefix[] = "core:";
const char kCustomThemePrefix[] = "custom:";
const char kCustomThemeLabel[] = "Custom: ";

// A numeric row never offers more choices than this: a range that would
// need more (a step of 1e-9, say) gets the single choice min instead of
// millions of texts.
constexpr int kMaxSliderChoices = 1000;

// Every row is built here, so locked stays false and note stays empty unless a caller such as
// coreRow sets them afterwards.
SettingRow rowOf(const std::string &key, const std::string &label, const std::string &groupKey,
                 const std::string &groupLabel, std::vector<std::string> choices, int index)
{
    SettingRow row;
    row.key = key;
    row.label = label;
    row.groupKey = groupKey;
    row.groupLabel = groupLabel;
    row.choices = std::move(choices);
    row.index = index;
    return row;
}

// stepValue uses this to find a row's custom choice by its text alone, since SettingRow has no
// field that marks it.
bool endsWithCustom(const std::string &choice)
{
    const size_t n = sizeof kCustomSuffix - 1;
    return choice.size() >= n && choice.compare(choice.size() - n, n, kCustomSuffix) == 0;
}

// What follows the first conversion of a printf format ("%.0f %%" gives
// " %"), so that a custom value reads like the regular choices; empty
// without a complete conversion.
std::string formatSuffix(const char *format)
{
    if (!format)
        return {};
    // Skips literal "%%" pairs two characters at a time and stops at the first '%' that starts a
    // real conversion; a '%' at the very end also stops here and then yields empty below.
    const char *p = format;
    while (*p && !(p[0] == '%' && p[1] != '%'))
        p += p[0] == '%' ? 2 : 1;
    if (!*p)
        return {};
    ++p;
    while (*p && !std::strchr("fgeEdiu", *p))
        ++p;
    if (!*p)
        return {};
    std::string out;
    // Copies everything after the conversion letter and collapses each "%%" to one '%', because
    // the result is appended to text, not passed to printf: "%.0f %%" becomes " %".
    for (++p; *p; ++p) {
        out += *p;
        if (p[0] == '%' && p[1] == '%')
            ++p;
    }
    return out;
}

int sliderCount(float min, float max, float step)
{
    if (!(step > 0.0f) || !(min <= max))
        return 1;
    const float steps = (max - min) / step;
    // The check is written as a negated less-than so that NaN and infinity, for which every
    // comparison is false, also fall back to one choice. Example: min 0, max 100, step 10 gives
    // steps 10 and 11 choices.
    if (!(steps < (float)kMaxSliderChoices - 0.5f)) // also infinite and NaN
        return 1;
    return (int)lroundf(steps) + 1;
}

// A text read as a number of a typed option's kind: whole numbers are an
// optional '-' and 1 to 9 digits, percentages 1 to 4 digits and at most one
// trailing '%'.
bool typedNumber(int32_t kind, std::string text, long &out)
{
    size_t digitsFrom = 0;
    size_t maxDigits = 0;
    // Kind 0 is a whole number and kind 2 a percentage; any other kind, including 1, is never read
    // as a number, so coreCustomPos puts its custom choice last.
    if (kind == 0) {
        digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
        maxDigits = 9;
    } else if (kind == 2) {
        // text is a copy, so removing the '%' does not touch the caller's string; "%" alone is
        // left with zero digits and is rejected below.
        if (!text.empty() && text.back() == '%')
            text.pop_back();
        maxDigits = 4;
    } else {
        return false;
    }
    const size_t digits = text.size() - digitsFrom;
    if (digits < 1 || digits > maxDigits)
        return false;
    for (size_t i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    // At most nine digits and a sign always fit in a long, so strtol cannot overflow here.
    out = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

SettingRow coreRow(const OptionDef &def, const std::string &groupKey, const std::string &groupLabel,
                   const std::string &current, bool over, const TypedOption *typed)
{
    std::vector<std::string> choices;
    int index = 0;
    for (size_t i = 0; i < def.values.size(); ++i) {
        const OptionValue &v = def.values[i];
        choices.push_back(v.label.empty() ? v.value : v.label);
        // When several values match, the last one is chosen; an inserted custom choice below
        // replaces that index.
        if (v.value == current)
            index = (int)i;
    }
    const int custom = coreCustomPos(def, current, typed);
    if (custom >= 0) {
        choices.insert(choices.begin() + custom, current + kCustomSuffix);
        index = custom;
    }
    SettingRow row = rowOf(kCoreGroupPrefix + def.key, def.descCategorized.empty() ? def.desc : def.descCategorized,
                           groupKey, groupLabel, std::move(choices), index);
    // The override lock comes first, so an overridden option never gets the restart note, and a
    // kind 1 option is locked even when it needs a restart.
    if (over) {
        row.locked = true;
        row.note = "Set by Netplay or --option for this session";
    } else if (typed && typed->kind == 1) {
        row.locked = true;
        row.note = "Type it in Desktop settings";
    } else if (optionNeedsRestart(def)) {
        row.note = "Applies when the game next starts";
    }
    return row;
}

}  // namespace

SettingRow choiceRow(const std::string &key, const std::string &label, const std::string &groupKey,
                     const std::string &groupLabel, std::vector<std::string> choices, int index)
{
    return rowOf(key, label, groupKey, groupLabel, std::move(choices), index);
}

SettingRow onOffRow(const std::string &key, const std::string &label, const std::string &groupKey,
                    const std::string &groupLabel, bool on)
{
    return rowOf(key, label, groupKey, groupLabel, {"Off", "On"}, on ? 1 : 0);
}

SettingRow sliderRow(const std::string &key, const std::string &label, const std::string &groupKey,
                     const std::string &groupLabel, float value, float min, float max, float step,
                     const char *format)
{
    // An infinite or NaN step offers min alone, like a step of 0.
    if (!std::isfinite(step))
        step = 0.0f;
    const int n = sliderCount(min, max, step);
    const char *fmt = format ? format : "";
    std::vector<std::string> choices;
    // One slot more than the grid, for the custom choice that may be inserted below.
    choices.reserve((size_t)n + 1);
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, fmt, (double)(min + (float)i * step));
        choices.emplace_back(buf);
    }

    if (step > 0.0f) {
        const float steps = (value - min) / step;
        // The range check keeps lroundf away from huge or NaN quotients. Example: value 30.0001,
        // step 10 gives steps 3.00001 and h 3, and the distance 0.0001 is within 0.01, so the row
        // snaps to index 3.
        if (steps > -1.0f && steps < (float)n) {
            const int h = (int)lroundf(steps);
            if (h >= 0 && h < n && std::fabs(value - (min + (float)h * step)) <= 0.001f * step)
                return rowOf(key, label, groupKey, groupLabel, std::move(choices), h);
        }
    } else if (std::fabs(value - min) <= 0.001f * step) {
        return rowOf(key, label, groupKey, groupLabel, std::move(choices), 0);
    }

    // Off the grid: one custom choice between its numeric neighbours (NaN
    // compares above nothing and goes last).
    int at = n;
    // Example: min 0, step 10 and value 35 stop at i 4 (40), so "35 (custom)" plus the format
    // suffix sits between 30 and 40.
    for (int i = 0; i < n; ++i)
        if (min + (float)i * step > value) {
            at = i;
            break;
        }
    char number[32];
    std::snprintf(number, sizeof number, "%g", (double)value);
    choices.insert(choices.begin() + at, number + formatSuffix(format) + kCustomSuffix);
    return rowOf(key, label, groupKey, groupLabel, std::move(choices), at);
}

SettingRow volumeRow(float volume)
{
    // Negative values and NaN become 0, because the comparison with 0 fails for them.
    const float v = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    // Rounds to a tenth of a percent: 0.456 gives 45.6, which is off the 10-step grid and shows as
    // "45.6 % (custom)" at index 5.
    const float percent = roundf(v * 1000.0f) / 10.0f;
    return sliderRow("volume", "Volume", "sound", "Sound", percent, 0.0f, 100.0f, 10.0f, "%.0f %%");
}

SettingRow aspectRow(float current, const AspectChoice *table, int count)
{
    std::vector<std::string> choices;
    int index = 0;
    // A null table or a count of 0 or less gives a row with no choices. When several aspects lie
    // within 0.001 of current the last one is chosen, and when none do index stays 0.
    for (int i = 0; table && i < count; ++i) {
        choices.emplace_back(table[i].label);
        if (std::fabs(table[i].aspect - current) < 0.001f)
            index = i;
    }
    return rowOf("aspect", "Aspect ratio", kPictureKey, kPictureLabel, std::move(choices), index);
}

SettingRow themeRow(const std::string &current, const std::vector<std::string> &customNames)
{
    std::vector<std::string> choices = {"System", "Dark", "Light"};
    for (const std::string &name : customNames)
        choices.push_back(kCustomThemeLabel + name);
    int index = 0;
    // Any other value that is not "custom:" prefixed, "system" included, selects index 0.
    if (current == "dark") {
        index = 1;
    } else if (current == "light") {
        index = 2;
    } else if (current.rfind(kCustomThemePrefix, 0) == 0) {
        const std::string name = current.substr(sizeof kCustomThemePrefix - 1);
        const auto it = std::find(customNames.begin(), customNames.end(), name);
        if (it != customNames.end()) {
            index = 3 + (int)(it - customNames.begin());
        } else {
            // A theme that is not among the files still shows as chosen.
            choices.push_back(kCustomThemeLabel + name);
            // This appended choice lies past customNames, so themeKeyAt returns "" for it and
            // choosing it gives no key.
            index = (int)choices.size() - 1;
        }
    }
    return rowOf("theme", "Theme", kInterfaceKey, kInterfaceLabel, std::move(choices), index);
}

std::string themeKeyAt(int index, const std::vector<std::string> &customNames)
{
    static const char *const kBuiltIn[] = {"system", "dark", "light"};
    if (index >= 0 && index < 3)
        return kBuiltIn[index];
    // Index 3 maps to customNames[0], matching the order in which themeRow appends them.
    if (index >= 3 && (size_t)(index - 3) < customNames.size())
        return kCustomThemePrefix + customNames[(size_t)(index - 3)];
    return {};
}

SettingRow tvModeRow(TvSetting setting)
{
    const int index = (int)setting;
    // An enum value outside 0..2 shows as Off.
    return rowOf("tv_mode", "TV mode", kInterfaceKey, kInterfaceLabel, {"Off", "Manual", "Auto"},
                 index >= 0 && index <= 2 ? index : 0);
}

std::vector<SettingRow> tvAutoRows(TvSetting setting, bool autoFullscreen, bool autoController)
{
    if (setting != TvSetting::Auto)
        return {};
    return {onOffRow("tv_auto_fs", "Auto: in fullscreen", kInterfaceKey, kInterfaceLabel, autoFullscreen),
            onOffRow("tv_auto_pad", "Auto: when a controller is used", kInterfaceKey, kInterfaceLabel,
                     autoController)};
}

SettingRow shaderRow(const std::string &current, bool enabled, const std::vector<std::string> &presets)
{
    std::vector<std::string> choices = {"Off"};
    int index = 0;
    for (size_t i = 0; i < presets.size(); ++i) {
        choices.push_back(pathStem(presets[i]));
        // A preset is selected only while enabled; when disabled the row stays on "Off" even if
        // current names a preset.
        if (enabled && presets[i] == current)
            index = (int)i + 1;
    }
    // An enabled path that is not among the presets still shows as chosen, as its stem with the
    // custom suffix at the end.
    if (enabled && index == 0 && !current.empty()) {
        choices.push_back(pathStem(current) + kCustomSuffix);
        index = (int)choices.size() - 1;
    }
    return rowOf("shader", "Shader", kPictureKey, kPictureLabel, std::move(choices), index);
}

std::vector<SettingRow> coreOptionRows(const std::vector<OptionCategory> &categories,
                                       const std::vector<OptionDef> &defs, const OptionValueOf &valueOf,
                                       const OptionKeyTest &visible, const OptionKeyTest &overridden,
                                       const TypedOf &typedOf)
{
    std::vector<SettingRow> rows;
    const auto add = [&](const OptionDef &def, const std::string &groupKey, const std::string &groupLabel) {
        if (def.values.empty() || (visible && !visible(def.key)))
            return;
        const TypedOption *typed = typedOf ? typedOf(def.key) : nullptr;
        const bool over = overridden && overridden(def.key);
        // Without valueOf every option shows its default as current.
        const std::string current = valueOf ? valueOf(def) : def.defaultValue;
        rows.push_back(coreRow(def, groupKey, groupLabel, current, over, typed));
    };
    const auto known = [&](const std::string &key) {
        return std::any_of(categories.begin(), categories.end(),
                           [&](const OptionCategory &c) { return c.key == key; });
    };
    // Options without a category or with one not in categories form the "General" group under the
    // bare "core:" key, ahead of every listed category.
    for (const OptionDef &def : defs)
        if (def.category.empty() || !known(def.category))
            add(def, kCoreGroupPrefix, "General");
    for (size_t c = 0; c < categories.size(); ++c) {
        const OptionCategory &cat = categories[c];
        // Options without a category are already under "General", and a
        // category listed twice would repeat its rows under one key.
        const bool repeated = std::any_of(categories.begin(), categories.begin() + (long)c,
                                          [&](const OptionCategory &o) { return o.key == cat.key; });
        if (cat.key.empty() || repeated)
            continue;
        // Options keep the order of defs within each category, and categories keep their listed
        // order.
        for (const OptionDef &def : defs)
            if (def.category == cat.key)
                add(def, kCoreGroupPrefix + cat.key, cat.desc);
    }
    return rows;
}

int coreCustomPos(const OptionDef &def, const std::string &value, const TypedOption *typed)
{
    if (value.empty())
        return -1;
    // An allowed value never needs a custom choice, whether or not it is numeric.
    for (const OptionValue &v : def.values)
        if (v.value == value)
            return -1;
    const int n = (int)def.values.size();
    long number = 0;
    if (!typed || !typedNumber(typed->kind, value, number))
        return n;
    // Only an ascending list of numbers has a place in between.
    int at = n;
    long previous = 0;
    // Example: allowed "10", "20", "30" and value "25" return 2; "40" returns 3, after the last.
    // Any non-numeric or descending entry sends the value to the end.
    for (int i = 0; i < n; ++i) {
        long allowed = 0;
        if (!typedNumber(typed->kind, def.values[(size_t)i].value, allowed) || (i > 0 && allowed < previous))
            return n;
        previous = allowed;
        if (at == n && allowed > number)
            at = i;
    }
    return at;
}

SettingRow moreRow()
{
    // No choices, so stepIndex leaves its index at 0 and nothing steps.
    return rowOf("more", "Desktop settings\u2026", kInterfaceKey, kInterfaceLabel, {}, 0);
}

int stepIndex(const SettingRow &row, int delta, bool wrap)
{
    // 64-bit arithmetic keeps index + delta from overflowing for any int delta.
    const int64_t count = (int64_t)row.choices.size();
    if (count == 0)
        return row.index;
    const int64_t target = (int64_t)row.index + delta;
    // The double modulo makes negative targets wrap: index 0, delta -1 and count 3 give -1 % 3 =
    // -1, then (-1 + 3) % 3 = 2.
    if (wrap)
        return (int)(((target % count) + count) % count);
    return (int)std::clamp<int64_t>(target, 0, count - 1);
}

float stepValue(const SettingRow &row, int index, float min, float step, float fallback)
{
    const int count = (int)row.choices.size();
    if (index < 0 || index >= count)
        return fallback;
    int custom = -1;
    // Only the last choice ending in the custom suffix counts as the custom one.
    for (int i = 0; i < count; ++i)
        if (endsWithCustom(row.choices[(size_t)i]))
            custom = i;
    if (custom < 0)
        return min + (float)index * step;
    if (index == custom)
        return fallback;
    // Regular choices after the custom one shift down by one. Example: 12 choices with the custom
    // one at 4 and index 5 give regular 4, that is min + 4 * step.
    const int regular = index > custom ? index - 1 : index;
    return regular < count - 1 ? min + (float)regular * step : fallback;
}

std::vector<SettingGroup> groupsOf(const std::vector<SettingRow> &rows)
{
    std::vector<SettingGroup> groups;
    // Groups appear in the order of their first rows and take those rows' labels; later rows with
    // the same key but another label change nothing.
    for (const SettingRow &row : rows) {
        const bool seen = std::any_of(groups.begin(), groups.end(),
                                      [&](const SettingGroup &g) { return g.key == row.groupKey; });
        if (!seen)
            groups.push_back(SettingGroup{row.groupKey, row.groupLabel});
    }
    return groups;
}

}  // namespace tv
}  // namespace cx
