// Settings as TV mode shows them: every setting is one row holding a short
// list of choices that a gamepad steps through with left and right. The
// builders turn settings of each shape (switches, fixed lists, numeric
// ranges, theme, shader, aspect, TV mode, the core's options) into rows; a
// current value outside the regular choices gets one extra choice ending in
// " (custom)". Pure functions: rows are plain values, built fresh on every
// request, and nothing here keeps state or reaches into the application.
#pragma once

#include "desktop/settings_reset.h"
#include "tv/tv_mode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx {

struct AspectChoice;
struct OptionCategory;
struct TypedOption;

namespace tv {

struct SettingRow {
    std::string key;   // "volume", "theme", "core:" + option key, "more"...
    std::string label;
    std::vector<std::string> choices; // empty for an action row
    int32_t index = 0;                // the current choice; 0 without choices
    bool locked = false;              // cannot be changed from TV mode
    std::string note;                 // shown under the value; may be empty
    std::string groupKey;
    std::string groupLabel;
};

// One entry of the settings rail.
struct SettingGroup {
    std::string key;
    std::string label;
};

// What ends a choice that stands for a value outside the regular choices.
inline constexpr char kCustomSuffix[] = " (custom)";

SettingRow choiceRow(const std::string &key, const std::string &label, const std::string &groupKey,
                     const std::string &groupLabel, std::vector<std::string> choices, int index);
// "Off", "On".
SettingRow onOffRow(const std::string &key, const std::string &label, const std::string &groupKey,
                    const std::string &groupLabel, bool on);
// min, min + step ... max, each formatted with the printf format; a value
// off that grid adds one custom choice in numeric order. A range that is
// empty, reversed, has no usable step or would need more than 1000 choices
// gives the single choice min.
SettingRow sliderRow(const std::string &key, const std::string &label, const std::string &groupKey,
                     const std::string &groupLabel, float value, float min, float max, float step,
                     const char *format);
// Volume 0..1 (held to that range) as 0 % to 100 % in steps of 10.
SettingRow volumeRow(float volume);
SettingRow aspectRow(float current, const AspectChoice *table, int count);
// "System", "Dark", "Light", then "Custom: " and each custom theme's name.
SettingRow themeRow(const std::string &current, const std::vector<std::string> &customNames);
// The theme choice key a choice of themeRow stands for; "" for none.
std::string themeKeyAt(int index, const std::vector<std::string> &customNames);
SettingRow tvModeRow(TvSetting setting);
// The two Auto switches, only while the setting is Auto.
std::vector<SettingRow> tvAutoRows(TvSetting setting, bool autoFullscreen, bool autoController);
// "Off" and each preset's file name without extension.
SettingRow shaderRow(const std::string &current, bool enabled, const std::vector<std::string> &presets);

using OptionValueOf = std::function<std::string(const OptionDef &)>;
using TypedOf = std::function<const TypedOption *(const std::string &key)>;

// One row per shown core option with allowed values: first those without a
// known category ("General"), then each category's in its order. Empty
// callbacks: every option shown, none overridden, none typed, defaults as
// current values.
std::vector<SettingRow> coreOptionRows(const std::vector<OptionCategory> &categories,
                                       const std::vector<OptionDef> &defs, const OptionValueOf &valueOf = {},
                                       const OptionKeyTest &visible = {}, const OptionKeyTest &overridden = {},
                                       const TypedOf &typedOf = {});
// Where the custom choice of a core option row sits: -1 when the value is
// empty or allowed; among the allowed values by number for whole-number and
// percentage options with an ascending list; else after the last.
int coreCustomPos(const OptionDef &def, const std::string &value, const TypedOption *typed);
// The action row that opens the desktop settings.
SettingRow moreRow();

// The index after stepping by delta: wrapped around or held at the ends.
int stepIndex(const SettingRow &row, int delta, bool wrap);
// The number a choice of a sliderRow row stands for (same min and step);
// fallback for the custom choice or an index outside the row.
float stepValue(const SettingRow &row, int index, float min, float step, float fallback);
// The groups in the order of their first rows, with those rows' labels.
std::vector<SettingGroup> groupsOf(const std::vector<SettingRow> &rows);

}  // namespace tv
}  // namespace cx
