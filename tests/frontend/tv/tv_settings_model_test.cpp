// The setting row model: every builder, the custom entries of values off
// the regular choices, stepping through a row and back to its value, and
// the groups of the settings rail. One table per function.
#include "tv/tv_settings_model.h"

#include "host/core_options.h"
#include "video/aspect_choices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using cx::tv::SettingRow;

namespace {

using TvChoices = std::vector<std::string>;

// One row of the slider table. what names the case in failure output; value, min, max, step and
// format go straight to sliderRow; choices and index are the list and the selected position it
// must produce.
struct TvSliderCase {
    const char *what;
    float value, min, max, step;
    const char *format;
    TvChoices choices;
    int index;
};

// Builds an option whose desc is key + " text" and whose values carry empty labels. The default is
// the first value, and stays unset when values is empty. The expected labels in the category test,
// such as "jag_bios text", come from this desc.
cx::OptionDef tvOption(const std::string &key, const std::string &category, std::vector<std::string> values)
{
    cx::OptionDef def;
    def.key = key;
    def.desc = key + " text";
    def.category = category;
    for (const std::string &v : values)
        def.values.push_back(cx::OptionValue{v, ""});
    if (!def.values.empty())
        def.defaultValue = def.values[0].value;
    return def;
}

// These are handed to coreOptionRows and coreCustomPos through the typed-option callback. kTvWhole
// and kTvPercent let off-list numbers be placed in order among the allowed values. kTvHost makes a
// row locked with the Desktop settings note.
const cx::TypedOption kTvWhole = {"whole", 0, 0, 100, "", "0 to 100"};
const cx::TypedOption kTvHost = {"host", 1, 0, 0, "", "a host"};
const cx::TypedOption kTvPercent = {"percent", 2, 0, 1000, "%", "0 to 1000"};

// Makes a row with no choices whose label is also its group label, so the groupsOf output shows
// which row first named each group.
SettingRow tvRowIn(const std::string &groupKey, const std::string &label)
{
    return cx::tv::choiceRow("k", label, groupKey, label, {}, 0);
}

}  // namespace

TEST(TvSettingRows, ChoiceAndOnOffRowsHoldWhatTheyAreGiven)
{
    const SettingRow row = cx::tv::choiceRow("region", "Region", "core:", "General", {"NTSC", "PAL"}, 1);
    EXPECT_EQ(row.key, "region");
    EXPECT_EQ(row.label, "Region");
    EXPECT_EQ(row.groupKey, "core:");
    EXPECT_EQ(row.groupLabel, "General");
    EXPECT_EQ(row.choices, (TvChoices{"NTSC", "PAL"}));
    EXPECT_EQ(row.index, 1);
    EXPECT_FALSE(row.locked);
    EXPECT_TRUE(row.note.empty());

    // onOffRow always offers "Off", "On", so false maps to index 0 and true to index 1.
    for (bool on : {false, true}) {
        const SettingRow sw = cx::tv::onOffRow("mute", "Mute", "sound", "Sound", on);
        EXPECT_EQ(sw.choices, (TvChoices{"Off", "On"}));
        EXPECT_EQ(sw.index, on ? 1 : 0);
        EXPECT_EQ(sw.groupKey, "sound");
    }
}

TEST(TvSettingRows, SliderRowOffersTheGridAndPlacesOffGridValuesInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The grid runs from min in steps of step up to max, each point printed with format. A value
    // near a grid point selects it: 0.50002 is 0.00002 from 0.50, far under the 0.25 step, so it
    // selects index 2. Otherwise the value is inserted in order as "<value> (custom)". For
    // example, 0.6 lands between "0.50" and "0.75" at index 3. The custom text keeps the format's
    // text after the conversion ("2.25 ms", "0.5%") but not the text before it. A zero, negative,
    // NaN or infinite step, or an infinite max, leaves min alone.
    const TvSliderCase cases[] = {
        {"on the grid", 0.5f, 0.0f, 1.0f, 0.25f, "%.2f", {"0.00", "0.25", "0.50", "0.75", "1.00"}, 2},
        {"within 0.001 step", 0.50002f, 0.0f, 1.0f, 0.25f, "%.2f", {"0.00", "0.25", "0.50", "0.75", "1.00"}, 2},
        {"off the grid", 0.6f, 0.0f, 1.0f, 0.25f, "%.2f",
         {"0.00", "0.25", "0.50", "0.6 (custom)", "0.75", "1.00"}, 3},
        {"below min", -1.0f, 0.0f, 2.0f, 1.0f, "%.0f", {"-1 (custom)", "0", "1", "2"}, 0},
        {"above max", 5.0f, 0.0f, 2.0f, 1.0f, "%.0f", {"0", "1", "2", "5 (custom)"}, 3},
        {"far above max", 1e30f, 0.0f, 2.0f, 1.0f, "%.0f", {"0", "1", "2", "1e+30 (custom)"}, 3},
        {"suffix of the format", 2.25f, 0.0f, 2.0f, 1.0f, "%.1f ms", {"0.0 ms", "1.0 ms", "2.0 ms", "2.25 ms (custom)"},
         3},
        {"percent signs", 0.5f, 0.0f, 1.0f, 1.0f, "%%%.0f%%", {"%0%", "0.5% (custom)", "%1%"}, 1},
        {"no conversion", 0.5f, 0.0f, 1.0f, 1.0f, "level", {"level", "0.5 (custom)", "level"}, 1},
        {"step 0 at min", 3.0f, 3.0f, 10.0f, 0.0f, "%g", {"3"}, 0},
        {"step 0 above min", 4.0f, 3.0f, 10.0f, 0.0f, "%g", {"3", "4 (custom)"}, 1},
        {"step 0 below min", 2.0f, 3.0f, 10.0f, 0.0f, "%g", {"2 (custom)", "3"}, 0},
        {"min above max", 5.0f, 5.0f, 1.0f, 1.0f, "%g", {"5"}, 0},
        {"negative step", 2.0f, 1.0f, 5.0f, -1.0f, "%g", {"1", "2 (custom)"}, 1},
        {"NaN step", 1.0f, 1.0f, 5.0f, nan, "%g", {"1"}, 0},
        {"infinite step", 3.0f, 1.0f, 5.0f, inf, "%g", {"1", "3 (custom)"}, 1},
        {"infinite max", 0.0f, 0.0f, inf, 1.0f, "%g", {"0"}, 0},
        {"NaN value", nan, 0.0f, 2.0f, 1.0f, "%g", {"0", "1", "2", "nan (custom)"}, 3},
        {"+infinite value", inf, 0.0f, 2.0f, 1.0f, "%g", {"0", "1", "2", "inf (custom)"}, 3},
        {"-infinite value", -inf, 0.0f, 2.0f, 1.0f, "%g", {"-inf (custom)", "0", "1", "2"}, 0},
        {"no format", 1.0f, 0.0f, 1.0f, 1.0f, nullptr, {"", ""}, 1},
    };
    // The key is checked in every case to show it passes through unchanged whatever the numbers.
    for (const TvSliderCase &c : cases) {
        const SettingRow row = cx::tv::sliderRow("k", "K", "g", "G", c.value, c.min, c.max, c.step, c.format);
        EXPECT_EQ(row.choices, c.choices) << c.what;
        EXPECT_EQ(row.index, c.index) << c.what;
        EXPECT_EQ(row.key, "k") << c.what;
    }
}

TEST(TvSettingRows, SliderRowNeverBuildsAHugeList)
{
    // A thousand choices are made; a range that needs more gets min alone.
    EXPECT_EQ(cx::tv::sliderRow("k", "K", "g", "G", 0.0f, 0.0f, 999.0f, 1.0f, "%.0f").choices.size(), 1000u);
    // The range 0..1000 needs 1001 points, over the limit, so only "0" is offered. A value of 0
    // matches it, so no custom entry follows.
    EXPECT_EQ(cx::tv::sliderRow("k", "K", "g", "G", 0.0f, 0.0f, 1000.0f, 1.0f, "%.0f").choices.size(), 1u);
    // A 1e-9 step over 0..1 would need about a billion points, so the row holds min and then 0.5
    // inserted as custom.
    const SettingRow tiny = cx::tv::sliderRow("k", "K", "g", "G", 0.5f, 0.0f, 1.0f, 1e-9f, "%g");
    EXPECT_EQ(tiny.choices, (TvChoices{"0", "0.5 (custom)"}));
    // This range is far too wide, so min alone is offered. The value 0 is off that single point
    // and is added as custom, giving 2 entries.
    const SettingRow huge = cx::tv::sliderRow("k", "K", "g", "G", 0.0f, -3e38f, 3e38f, 1.0f, "%g");
    EXPECT_EQ(huge.choices.size(), 2u);
}

// The volume 0..1 is shown as 0 % to 100 % in 11 steps of ten. 0.333 is off the grid, so "33.3 %
// (custom)" goes between 30 and 40 at index 4, making 12 entries. 0.05 likewise lands at 1. Values
// below 0 or above 1 are held to the ends, and NaN falls to index 0, all without a custom entry.
TEST(TvSettingRows, VolumeRowShowsPercentInStepsOfTen)
{
    const struct {
        float volume;
        size_t count;
        int index;
        const char *custom; // the custom choice, or null
    } cases[] = {
        {0.5f, 11, 5, nullptr},  {0.333f, 12, 4, "33.3 % (custom)"},
        {0.05f, 12, 1, "5 % (custom)"}, {0.0f, 11, 0, nullptr},
        {1.0f, 11, 10, nullptr}, {-0.5f, 11, 0, nullptr}, // held to 0..1
        {2.0f, 11, 10, nullptr}, {std::nanf(""), 11, 0, nullptr},
    };
    for (const auto &c : cases) {
        const SettingRow row = cx::tv::volumeRow(c.volume);
        EXPECT_EQ(row.key, "volume");
        EXPECT_EQ(row.label, "Volume");
        EXPECT_EQ(row.groupKey, "sound");
        EXPECT_EQ(row.groupLabel, "Sound");
        ASSERT_EQ(row.choices.size(), c.count) << c.volume;
        EXPECT_EQ(row.index, c.index) << c.volume;
        if (c.custom) {
            EXPECT_EQ(row.choices[(size_t)c.index], c.custom) << c.volume;
        }
    }
    // The step entries are whole percents with a space before the sign.
    const SettingRow half = cx::tv::volumeRow(0.5f);
    EXPECT_EQ(half.choices.front(), "0 %");
    EXPECT_EQ(half.choices[5], "50 %");
    EXPECT_EQ(half.choices.back(), "100 %");
}

TEST(TvSettingRows, AspectRowChoosesTheLastMatchingEntry)
{
    // Two entries with the same ratio, used to show that the later match wins.
    const cx::AspectChoice twins[] = {{"A", 1.0f}, {"B", 1.0f}};
    const struct {
        float current;
        const cx::AspectChoice *table;
        int count;
        TvChoices choices;
        int index;
    } cases[] = {
        {4.0f / 3.0f, cx::kAspectChoices, cx::kAspectChoiceCount, {"Core default", "4:3", "16:9", "8:7 (square pixels)"}, 1},
        {16.0f / 9.0f, cx::kAspectChoices, cx::kAspectChoiceCount, {"Core default", "4:3", "16:9", "8:7 (square pixels)"}, 2},
        {8.0f / 7.0f + 0.0005f, cx::kAspectChoices, 4, {"Core default", "4:3", "16:9", "8:7 (square pixels)"}, 3},
        {0.0f, cx::kAspectChoices, 4, {"Core default", "4:3", "16:9", "8:7 (square pixels)"}, 0},
        {1.5f, cx::kAspectChoices, 4, {"Core default", "4:3", "16:9", "8:7 (square pixels)"}, 0},
        {16.0f / 9.0f, cx::kAspectChoices, 2, {"Core default", "4:3"}, 0},
        {1.0f, twins, 2, {"A", "B"}, 1},
        {1.0f, nullptr, 4, {}, 0},
        {1.0f, twins, -1, {}, 0},
    };
    for (const auto &c : cases) {
        const SettingRow row = cx::tv::aspectRow(c.current, c.table, c.count);
        EXPECT_EQ(row.choices, c.choices) << c.current;
        EXPECT_EQ(row.index, c.index) << c.current;
        EXPECT_EQ(row.key, "aspect");
        EXPECT_EQ(row.label, "Aspect ratio");
        EXPECT_EQ(row.groupKey, "picture");
        EXPECT_EQ(row.groupLabel, "Picture");
    }
}

TEST(TvSettingRows, ThemeRowListsCustomThemesAndKeepsAnUnlistedOne)
{
    const TvChoices builtIn = {"System", "Dark", "Light"};
    const TvChoices two = {"System", "Dark", "Light", "Custom: Nord", "Custom: Ocean"};
    const struct {
        const char *current;
        std::vector<std::string> names;
        TvChoices choices;
        int index;
    } cases[] = {
        {"system", {}, builtIn, 0},
        {"dark", {}, builtIn, 1},
        {"light", {"Nord", "Ocean"}, two, 2},
        {"custom:Nord", {"Nord", "Ocean"}, two, 3},
        {"custom:Ocean", {"Nord", "Ocean"}, two, 4},
        {"custom:x", {}, {"System", "Dark", "Light", "Custom: x"}, 3},
        {"custom:Sand", {"Nord", "Ocean"}, {"System", "Dark", "Light", "Custom: Nord", "Custom: Ocean", "Custom: Sand"}, 5},
        {"Dark", {}, builtIn, 0},
        {"custom", {}, builtIn, 0},
        {"", {}, builtIn, 0},
    };
    for (const auto &c : cases) {
        const SettingRow row = cx::tv::themeRow(c.current, c.names);
        EXPECT_EQ(row.choices, c.choices) << c.current;
        EXPECT_EQ(row.index, c.index) << c.current;
        EXPECT_EQ(row.key, "theme");
        EXPECT_EQ(row.groupKey, "interface");
        EXPECT_EQ(row.groupLabel, "Interface");
    }
}

TEST(TvSettingRows, ThemeKeyAtTurnsAChoiceBackIntoAThemeKey)
{
    const std::vector<std::string> names = {"Nord", "Ocean"};
    const struct {
        int index;
        std::vector<std::string> names;
        const char *want;
    } cases[] = {
        {0, {}, "system"},         {1, {}, "dark"},          {2, names, "light"},
        {3, names, "custom:Nord"}, {4, names, "custom:Ocean"}, {5, names, ""},
        {3, {}, ""},               {-1, names, ""},          {INT_MAX, names, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::themeKeyAt(c.index, c.names), c.want) << c.index;
}

TEST(TvSettingRows, TvModeRowAndItsAutoSwitches)
{
    const struct {
        cx::tv::TvSetting setting;
        int index;
        size_t autoRows;
    } cases[] = {
        {cx::tv::TvSetting::Off, 0, 0},
        {cx::tv::TvSetting::Manual, 1, 0},
        {cx::tv::TvSetting::Auto, 2, 2},
        {(cx::tv::TvSetting)7, 0, 0},
    };
    for (const auto &c : cases) {
        const SettingRow row = cx::tv::tvModeRow(c.setting);
        EXPECT_EQ(row.key, "tv_mode");
        EXPECT_EQ(row.label, "TV mode");
        EXPECT_EQ(row.choices, (TvChoices{"Off", "Manual", "Auto"}));
        EXPECT_EQ(row.index, c.index);
        EXPECT_EQ(row.groupKey, "interface");
        EXPECT_EQ(cx::tv::tvAutoRows(c.setting, true, false).size(), c.autoRows);
    }
    // The two flags set the two auto rows in order. true turns the fullscreen row On at index 1;
    // false leaves the controller row Off at index 0.
    const std::vector<SettingRow> rows = cx::tv::tvAutoRows(cx::tv::TvSetting::Auto, true, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "tv_auto_fs");
    EXPECT_EQ(rows[0].label, "Auto: in fullscreen");
    EXPECT_EQ(rows[0].index, 1);
    EXPECT_EQ(rows[1].key, "tv_auto_pad");
    EXPECT_EQ(rows[1].label, "Auto: when a controller is used");
    EXPECT_EQ(rows[1].index, 0);
    EXPECT_EQ(rows[1].choices, (TvChoices{"Off", "On"}));
    EXPECT_EQ(rows[1].groupLabel, "Interface");
}

TEST(TvSettingRows, ShaderRowNamesPresetsByTheirStems)
{
    // Each stem is the text after the last '/' or '\', minus its last extension. "b.c.d" gives
    // "b.c". A leading dot is not treated as an extension, so ".hidden" stays whole. A dot in a
    // directory name is ignored, so "dir.v2/noext" gives "noext".
    const std::vector<std::string> presets = {"/usr/share/cx/scanlines.slangp", "C:\\presets\\crt-mask.slangp",
                                              "a/b.c.d", "x/.hidden", "dir.v2/noext"};
    const TvChoices stems = {"Off", "scanlines", "crt-mask", "b.c", ".hidden", "noext"};
    const struct {
        const char *current;
        bool enabled;
        std::vector<std::string> presets;
        TvChoices choices;
        int index;
    } cases[] = {
        {"C:\\presets\\crt-mask.slangp", true, presets, stems, 2},
        {"a/b.c.d", true, presets, stems, 3},
        {"a/b.c.d", false, presets, stems, 0},
        {"", true, presets, stems, 0},
        {"/home/me/mine.slangp", false, presets, stems, 0},
        {"/home/me/mine.slangp", true, {}, {"Off", "mine (custom)"}, 1},
        {"C:\\presets\\CRT-MASK.slangp", true, presets,
         {"Off", "scanlines", "crt-mask", "b.c", ".hidden", "noext", "CRT-MASK (custom)"}, 6},
        {"/p/twin.slangp", true, {"/p/twin.slangp", "/p/twin.slangp"}, {"Off", "twin", "twin"}, 2},
    };
    for (const auto &c : cases) {
        const SettingRow row = cx::tv::shaderRow(c.current, c.enabled, c.presets);
        EXPECT_EQ(row.choices, c.choices) << c.current;
        EXPECT_EQ(row.index, c.index) << c.current;
        EXPECT_EQ(row.key, "shader");
        EXPECT_EQ(row.label, "Shader");
        EXPECT_EQ(row.groupKey, "picture");
    }
}

TEST(TvSettingRows, CoreOptionRowsGoGeneralFirstThenByCategory)
{
    // Only these two categories are known, so "nowhere" counts as unknown.
    const std::vector<cx::OptionCategory> categories = {{"video", "Video", ""}, {"audio", "Audio", ""}};
    // Options with an empty or unknown category come first under "core:" and "General". Then each
    // known category follows in list order, with its options in the order of defs. jag_novalues
    // has no values and yields no row.
    std::vector<cx::OptionDef> defs = {
        tvOption("jag_bios", "", {"real", "hle"}),
        tvOption("jag_frameskip", "video", {"0", "1"}),
        tvOption("jag_orphan", "nowhere", {"a"}),
        tvOption("jag_novalues", "", {}),
        tvOption("jag_dsp", "audio", {"fast", "exact"}),
        tvOption("jag_hidden", "audio", {"x"}),
        tvOption("jag_blend", "video", {"off", "on"}),
    };
    // A value label replaces the value in choices, and descCategorized replaces desc as the row
    // label.
    defs[0].values[0].label = "Real BIOS";
    defs[1].descCategorized = "Frameskip";

    // Keys and group keys get the "core:" prefix. With no callbacks each row selects its default,
    // which tvOption set to the first value.
    const std::vector<SettingRow> plain = cx::tv::coreOptionRows(categories, defs);
    const struct {
        const char *key;
        const char *label;
        const char *groupKey;
        const char *groupLabel;
    } want[] = {
        {"core:jag_bios", "jag_bios text", "core:", "General"},
        {"core:jag_orphan", "jag_orphan text", "core:", "General"},
        {"core:jag_frameskip", "Frameskip", "core:video", "Video"},
        {"core:jag_blend", "jag_blend text", "core:video", "Video"},
        {"core:jag_dsp", "jag_dsp text", "core:audio", "Audio"},
        {"core:jag_hidden", "jag_hidden text", "core:audio", "Audio"},
    };
    ASSERT_EQ(plain.size(), std::size(want));
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].key, want[i].key) << i;
        EXPECT_EQ(plain[i].label, want[i].label) << i;
        EXPECT_EQ(plain[i].groupKey, want[i].groupKey) << i;
        EXPECT_EQ(plain[i].groupLabel, want[i].groupLabel) << i;
        EXPECT_EQ(plain[i].index, 0) << i; // the defaults
    }
    EXPECT_EQ(plain[0].choices, (TvChoices{"Real BIOS", "hle"}));

    // The callbacks: current values, hidden options, a whole-number option
    // with an off-list value.
    const std::vector<SettingRow> rows = cx::tv::coreOptionRows(
        categories, defs,
        [](const cx::OptionDef &def) -> std::string {
            if (def.key == "jag_bios")
                return "hle";
            if (def.key == "jag_frameskip")
                return "7";
            return def.defaultValue;
        },
        [](const std::string &key) { return key != "jag_hidden"; }, {},
        [](const std::string &key) { return key == "jag_frameskip" ? &kTvWhole : nullptr; });
    // jag_hidden is filtered out, leaving 5 rows. This shifts jag_dsp to index 4.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].index, 1);
    EXPECT_EQ(rows[2].key, "core:jag_frameskip");
    EXPECT_EQ(rows[2].choices, (TvChoices{"0", "1", "7 (custom)"}));
    EXPECT_EQ(rows[2].index, 2);
    EXPECT_EQ(rows[4].key, "core:jag_dsp");
}

TEST(TvSettingRows, CoreOptionRowsAreLockedOrNotedByFirstMatch)
{
    const struct {
        const char *what;
        const char *desc;
        const char *info;
        const char *infoCategorized;
        bool overridden;
        const cx::TypedOption *typed;
        bool locked;
        const char *note;
    } cases[] = {
        {"override beats restart", "Region", "Restart required.", "", true, nullptr, true,
         "Set by Netplay or --option for this session"},
        {"override beats host", "Peer", "", "", true, &kTvHost, true, "Set by Netplay or --option for this session"},
        {"host address", "Peer", "", "", false, &kTvHost, true, "Type it in Desktop settings"},
        {"restart required", "Region", "Restart required: the console boots again.", "", false, nullptr, false,
         "Applies when the game next starts"},
        {"categorised restart", "Region", "", "RESTART REQUIRED", false, nullptr, false,
         "Applies when the game next starts"},
        {"restart in the label", "PAL (Restart)", "", "", false, nullptr, false, "Applies when the game next starts"},
        {"no restart needed", "Blend", "Takes effect immediately, no restart needed.", "", false, nullptr, false, ""},
        {"plain", "Blend", "Mixes fields.", "", false, &kTvWhole, false, ""},
    };
    for (const auto &c : cases) {
        cx::OptionDef def = tvOption("opt", "", {"0", "1"});
        def.desc = c.desc;
        def.info = c.info;
        def.infoCategorized = c.infoCategorized;
        // The fields are copied into locals so the lambdas below capture plain values.
        const bool over = c.overridden;
        const cx::TypedOption *typed = c.typed;
        const std::vector<SettingRow> rows = cx::tv::coreOptionRows(
            {}, {def}, {}, {}, [over](const std::string &) { return over; },
            [typed](const std::string &) { return typed; });
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].locked, c.locked) << c.what;
        EXPECT_EQ(rows[0].note, c.note) << c.what;
    }
}

TEST(TvSettingRows, CoreCustomPosPlacesOffListValuesByNumber)
{
    const std::vector<std::string> steps = {"0", "5", "10", "20"};
    const struct {
        std::vector<std::string> allowed;
        const char *value;
        const cx::TypedOption *typed;
        int want;
    } cases[] = {
        {steps, "7", &kTvWhole, 2},
        {steps, "5", &kTvWhole, -1}, // allowed: nothing to insert
        {steps, "", &kTvWhole, -1},
        {steps, "-3", &kTvWhole, 0},
        {steps, "25", &kTvWhole, 4},
        {steps, "007", &kTvWhole, 2},
        {steps, "abc", &kTvWhole, 4},
        {steps, "-", &kTvWhole, 4},
        {steps, "1234567890", &kTvWhole, 4}, // ten digits
        {steps, "+7", &kTvWhole, 4},
        {steps, "7", nullptr, 4},
        {steps, "7", &kTvHost, 4},
        {{"20", "10", "5"}, "7", &kTvWhole, 3}, // descending
        {{"0", "auto", "10"}, "7", &kTvWhole, 3},
        {{"5", "5", "10"}, "7", &kTvWhole, 2},
        {{"50%", "100%"}, "75", &kTvPercent, 1},
        {{"50%", "100%"}, "75%", &kTvPercent, 1},
        {{"50", "75", "100"}, "75%", &kTvPercent, 2},
        {{"50", "100"}, "7.5", &kTvPercent, 2},
        {{"50", "100"}, "12345", &kTvPercent, 2},
        {{"50", "100"}, "75%%", &kTvPercent, 2},
        {{"50", "100"}, "-75", &kTvPercent, 2},
        {{}, "7", &kTvWhole, 0},
    };
    for (const auto &c : cases) {
        cx::OptionDef def = tvOption("opt", "", c.allowed);
        EXPECT_EQ(cx::tv::coreCustomPos(def, c.value, c.typed), c.want) << c.value;
    }
}

TEST(TvSettingRows, MoreRowIsAnActionWithARealEllipsis)
{
    // The more row is an action: it has no choices and stays at index 0.
    const SettingRow row = cx::tv::moreRow();
    EXPECT_EQ(row.key, "more");
    EXPECT_EQ(row.label, "Desktop settings\xE2\x80\xA6");
    // The label is compared byte for byte with the encoded ellipsis character.
    EXPECT_TRUE(row.choices.empty());
    EXPECT_EQ(row.index, 0);
    EXPECT_EQ(row.groupKey, "interface");
}

TEST(TvSettingRows, StepIndexWrapsOrHoldsAtTheEnds)
{
    const SettingRow five = cx::tv::choiceRow("k", "K", "g", "G", {"a", "b", "c", "d", "e"}, 0);
    SettingRow empty = cx::tv::choiceRow("k", "K", "g", "G", {}, 3);
    // wrap=true wraps around the choice count; wrap=false holds at the ends. For example, 1 + 7 in
    // five choices is 8, which wraps to 3. INT_MAX and INT_MIN clamp to 4 and 0 without overflow.
    // With wrap, 2 + INT_MIN is -2147483646, which is congruent to 4 mod 5. A row with no choices
    // returns its index unchanged.
    const struct {
        const SettingRow *row;
        int index, delta;
        bool wrap;
        int want;
    } cases[] = {
        {&five, 0, -1, true, 4},  {&five, 0, -1, false, 0}, {&five, 4, 1, true, 0},
        {&five, 4, 1, false, 4},  {&five, 1, 7, true, 3},   {&five, 2, 1, false, 3},
        {&five, 2, INT_MAX, false, 4}, {&five, 2, INT_MIN, false, 0}, {&five, 2, INT_MIN, true, 4},
        {&empty, 3, 1, true, 3},  {&empty, 3, -1, false, 3},
    };
    for (const auto &c : cases) {
        SettingRow row = *c.row;
        row.index = c.index;
        EXPECT_EQ(cx::tv::stepIndex(row, c.delta, c.wrap), c.want) << c.index << " + " << c.delta;
    }
}

TEST(TvSettingRows, StepValueTurnsAChoiceBackIntoItsNumber)
{
    const SettingRow plain = cx::tv::volumeRow(0.5f);      // 0 .. 100, no custom entry
    const SettingRow custom = cx::tv::volumeRow(0.333f);   // custom entry at 4
    // The arguments after the index are min 0, step 10 and fallback -1. In the custom row the
    // entries after the custom one shift back by one: index 5 gives 40 and index 11 gives 100. The
    // custom entry itself, and any index outside the list, gives the fallback.
    const struct {
        const SettingRow *row;
        int index;
        float want;
    } cases[] = {
        {&plain, 0, 0.0f},    {&plain, 5, 50.0f},   {&plain, 10, 100.0f},
        {&plain, 11, -1.0f},  {&plain, -1, -1.0f},  {&custom, 3, 30.0f},
        {&custom, 4, -1.0f},  {&custom, 5, 40.0f},  {&custom, 11, 100.0f},
        {&custom, 12, -1.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(cx::tv::stepValue(*c.row, c.index, 0.0f, 10.0f, -1.0f), c.want) << c.index;
}

TEST(TvSettingRows, GroupsOfKeepsFirstAppearancesWithTheirLabels)
{
    // The rows give one group per distinct groupKey, in order of first appearance, labelled by the
    // first row with that key. The empty key forms a group like any other. An empty row list gives
    // no groups.
    const std::vector<SettingRow> rows = {tvRowIn("A", "A first"), tvRowIn("B", "B first"), tvRowIn("A", "A again"),
                                          tvRowIn("C", "C first"), tvRowIn("", "Empty"), tvRowIn("", "Empty again")};
    const std::vector<cx::tv::SettingGroup> groups = cx::tv::groupsOf(rows);
    ASSERT_EQ(groups.size(), 4u);
    const char *keys[] = {"A", "B", "C", ""};
    const char *labels[] = {"A first", "B first", "C first", "Empty"};
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].key, keys[i]);
        EXPECT_EQ(groups[i].label, labels[i]);
    }
    EXPECT_TRUE(cx::tv::groupsOf({}).empty());
}
